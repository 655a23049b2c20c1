# make run   installs what is missing, builds, makes data/ if needed, starts the show
# make test  installs what is missing, builds, runs every test through CTest
# make stills  remakes the README's stills in docs/ from a capture of the show (needs ffmpeg)
# make web   builds the show as a static web page in build/web/site (with emscripten)
# make install  installs the show, the tool, the data set, menu entry, icon and
#               man pages under PREFIX (default /usr/local; DESTDIR is honoured)
# make deb   builds the Debian package $(BUILD)/molvaren_VERSION_ARCH.deb
# make web-dist  packs the page of make web into $(BUILD)/molvaren-web-VERSION.tar.gz
BUILD ?= build
WEB_BUILD ?= $(BUILD)/web
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
WEB_CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all run test build build-show build-dist configure deps deps-test deps-web deps-install data stills web \
        install deb web-dist clean

all: build

deps:
	@bash scripts/deps.sh run

deps-test:
	@bash scripts/deps.sh test

deps-web:
	@bash scripts/deps.sh web

deps-install:
	@bash scripts/deps.sh install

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

# What an install holds: the programs, and the data set, icon and man pages
# made from them.
build-dist: configure
	@$(QUIET_BUILD) --target molvaren molvaren-tool molvaren-dist

install: deps-install build-dist
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

deb: deps-install build-dist
	@bash scripts/make-deb.sh $(BUILD)

data:
	@if [ ! -d data ] && [ -x $(BUILD)/molvaren-tool ] && $(BUILD)/molvaren-tool 2>&1 | grep -q make-data; then \
	  echo "Making the data set in data/"; \
	  $(BUILD)/molvaren-tool make-data data.tmp && mv data.tmp data; \
	fi

run: deps build-show data
	./$(BUILD)/molvaren

# The desktop test, the whole show in real time, starts first; the page is
# built and the other tests run beside it (scripts/run-tests.sh). Its findings
# (dropouts, memory, processor use) are printed after the results.
test: deps deps-test build
	@bash scripts/run-tests.sh $(BUILD) $(JOBS) $(MAKE) --no-print-directory web

stills: build-show data
	bash docs/make-stills.sh $(BUILD) data

# The page and the capture for node, built with emscripten; the page gets the
# data set of data/ (made first if missing).
web: deps-web configure
	@$(QUIET_BUILD) --target molvaren-tool
	@$(MAKE) --no-print-directory data
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(WEB_CMAKE_FLAGS) >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)
	@rm -rf $(WEB_BUILD)/site/data && cp -r data $(WEB_BUILD)/site/data
	@echo "The page is in $(WEB_BUILD)/site; to watch it: python3 -m http.server -d $(WEB_BUILD)/site, then open http://localhost:8000/"

# The page as one archive whose top folder any static host serves as it is.
web-dist: web
	@bash scripts/make-web-dist.sh $(BUILD) $(WEB_BUILD)/site

clean:
	rm -rf $(BUILD)
