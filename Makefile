# Brivana's entry points. CMake does the building; this file adds the
# installation of missing Debian packages in front of it.
#   make        build build/brivana (release)
#   make run    build and open the program
#   make test   build and run every test, then again under the sanitizers
#   make artwork  redraw the pictures into resources/data (then commit them)
#   make bench  measure start-up, memory, confirm latency and a long session;
#               writes docs/performance.md
#   make package  build the Debian package build/release/brivana_<version>_<arch>.deb

JOBS ?= $(shell nproc)
RELEASE := build/release
ASAN := build/asan

.PHONY: all build compile-release run test lint test-release test-asan deps-build deps-run deps-test \
	artwork deps-artwork bench package

all: build

deps-build:
	@scripts/install-deps build
deps-run:
	@scripts/install-deps run
deps-test:
	@scripts/install-deps test

build: deps-build compile-release

# Configures and builds the release preset; the program is linked to build/brivana.
compile-release:
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@ln -sfn release/brivana build/brivana

run: deps-run build
	@scripts/run-brivana build/brivana

test: deps-test
	@$(MAKE) --no-print-directory test-release test-asan

test-release: compile-release
	ctest --preset release -j $(JOBS)

test-asan:
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

package: build
	@cd $(RELEASE) && cpack -G DEB

bench: deps-test build
	bench/run-bench $(RELEASE)

deps-artwork:
	@scripts/install-deps artwork

artwork: deps-artwork
	@cmake -S resources/artwork -B build/artwork -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build/artwork -j $(JOBS)
	build/artwork/brivana-artwork resources/data build/artwork/contact-sheet.png

# Static analysis with the repository's .clang-tidy (a few minutes).
lint: build
	@git ls-files '*.cpp' ':!resources/artwork' | xargs clang-tidy -p $(RELEASE) --quiet
