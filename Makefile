# make run   installs what is missing, builds, makes data/ if needed, starts the show
# make test  installs what is missing, builds, runs every test through CTest
# make stills  remakes the README's stills in docs/ from a capture of the show (needs ffmpeg)
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all run test build build-show configure deps deps-test data stills clean

all: build

deps:
	@bash scripts/deps.sh run

deps-test:
	@bash scripts/deps.sh test

configure:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

# Builds run from make start a make of their own: MAKEFLAGS and MAKELEVEL are
# cleared so that it does not print a line for every directory it enters.
QUIET_BUILD = MAKEFLAGS= MAKELEVEL= cmake --build $(BUILD) -j $(JOBS)

# Everything: the show, the tool, the tests and the benchmarks.
build: configure
	@$(QUIET_BUILD)

# Only what make run needs: the show and the tool.
build-show: configure
	@$(QUIET_BUILD) --target molvaren molvaren-tool

data:
	@if [ ! -d data ] && [ -x $(BUILD)/molvaren-tool ] && $(BUILD)/molvaren-tool 2>&1 | grep -q make-data; then \
	  echo "Making the data set in data/"; \
	  $(BUILD)/molvaren-tool make-data data.tmp && mv data.tmp data; \
	fi

run: deps build-show data
	./$(BUILD)/molvaren

# The desktop test's findings (dropouts, memory, processor use) are printed
# after the results.
test: deps deps-test build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@cat $(BUILD)/show_desktop.txt 2>/dev/null || true

stills: build-show data
	bash docs/make-stills.sh $(BUILD) data

clean:
	rm -rf $(BUILD)
