# make run   installs what is missing, builds, makes data/ if needed, starts the show
# make test  installs what is missing, builds, runs every test through CTest
# make stills  remakes the README's stills in docs/ from a capture of the show (needs ffmpeg)
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all run test build configure deps deps-test data stills clean

all: build

deps:
	@bash scripts/deps.sh run

deps-test:
	@bash scripts/deps.sh test

configure:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

data:
	@if [ ! -d data ] && [ -x $(BUILD)/molvaren-tool ] && $(BUILD)/molvaren-tool 2>&1 | grep -q make-data; then \
	  echo "Making the data set in data/"; \
	  $(BUILD)/molvaren-tool make-data data.tmp && mv data.tmp data; \
	fi

run: deps build data
	./$(BUILD)/molvaren

test: deps deps-test build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

stills: build data
	bash docs/make-stills.sh $(BUILD) data

clean:
	rm -rf $(BUILD)
