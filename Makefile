# Brivana's entry points. CMake does the building; this file adds the
# installation of missing Debian packages in front of it.
#   make          build build/brivana (release)
#   make run      build and open the program
#   make test     build and run every test: the release build, again under the
#                 sanitizers, then the Windows build's tests under Wine, then
#                 the web site's tests in headless Chromium
#   make windows  cross-build the 32-bit Windows program build/windows/Brivana.exe
#   make windows-package  the Windows zip and installer (in build/windows),
#                 signed when BRIVANA_SIGN_PKCS12 names a certificate (README)
#   make lint     static analysis with clang-tidy
#   make artwork  redraw the pictures into resources/data (then commit them)
#   make bench    measure start-up, memory, confirm latency and a long session,
#                 the Windows program under Wine and the web site in headless
#                 Chromium; writes docs/performance.md
#   make web      build Brivana for the browser: the static site build/web/site
#                 (emscripten; a page, its script, WebAssembly and pictures)
#   make package  build the Debian package build/release/brivana_<version>_<arch>.deb
#   make web-run  build the web site and serve it on this machine only, at
#                 http://127.0.0.1:8000/ (WEB_PORT=N for another port)
#   make release  the Debian package, Brivana.exe, the Windows zip and installer,
#                 the web site's zip and their SHA256SUMS, in
#                 build/release-artifacts: the same bytes on every build of one
#                 commit
#
# Building and opening the program configures build/release without its tests,
# so it needs only the packages of the build and run lists; make test turns the
# tests on in the same folder. Switching does not rebuild what is already built.

JOBS ?= $(shell nproc)
RELEASE := build/release
ASAN := build/asan
WINDOWS := build/windows
RELEASE_ARTIFACTS := build/release-artifacts
WEB := build/web
WEB_PORT ?= 8000

.PHONY: all build compile-release compile-release-tests run test test-release test-asan \
	test-windows windows compile-windows windows-package lint artwork bench package release \
	deps-build deps-run deps-test deps-windows deps-all-tests deps-lint deps-artwork deps-release \
	web compile-web deps-web \
	web-run test-web

all: build

deps-build:
	@scripts/install-deps build
deps-run:
	@scripts/install-deps run
deps-test:
	@scripts/install-deps test
deps-windows:
	@scripts/install-deps windows
deps-web:
	@scripts/install-deps web
# Everything make test (and make bench) needs, installed in one go; the
# release test builds the web site too.
deps-all-tests:
	@scripts/install-deps test windows web web-test
deps-lint:
	@scripts/install-deps lint
deps-artwork:
	@scripts/install-deps artwork
deps-release:
	@scripts/install-deps build windows web

build: deps-build compile-release

# Configures and builds a preset: $(1) the preset, $(2) ON or OFF for its
# tests, $(3) the targets to build (all when empty).
define cmake-build
	@cmake --preset $(1) -DBRIVANA_BUILD_TESTS=$(2) >/dev/null
	@cmake --build --preset $(1) -j $(JOBS) $(if $(3),--target $(3)) -- --no-print-directory
endef

# The release build without its tests; the program is linked to build/brivana.
compile-release:
	$(call cmake-build,release,OFF)
	@ln -sfn release/brivana build/brivana

# The release build with its tests.
compile-release-tests:
	$(call cmake-build,release,ON)
	@ln -sfn release/brivana build/brivana

run: deps-run build
	@scripts/run-brivana build/brivana

# Every stage runs even when an earlier one fails, so one run shows all failures.
test: deps-all-tests
	@$(MAKE) --no-print-directory --keep-going test-release test-asan test-windows test-web

test-release: compile-release-tests
	ctest --preset release -j $(JOBS)

test-asan:
	$(call cmake-build,asan,ON)
	ctest --preset asan -j $(JOBS)

test-windows:
	$(call cmake-build,windows,ON)
	ctest --preset windows -j $(JOBS)

# The site make web writes, served on 127.0.0.1 and used in Debian's headless
# Chromium by Playwright's test runner (tests/web); ends with "web: N passed,
# N failed".
test-web: compile-web
	tests/web/run-tests $(WEB)/site

windows: deps-windows compile-windows

compile-windows:
	$(call cmake-build,windows,OFF,brivana)
	@echo "The Windows program: $(WINDOWS)/Brivana.exe"

windows-package: deps-windows
	$(call cmake-build,windows,OFF,windows_zip windows_installer)
	@echo "The Windows zip and installer:"; ls -1 $(WINDOWS)/Brivana-*-win32.zip $(WINDOWS)/Brivana-*-win32-setup.exe

web: deps-web compile-web

# The browser build has no tests of its own to build: the shared code's
# tests run natively, the page's run in a browser against the site.
compile-web:
	$(call cmake-build,web,OFF,web_site)
	@echo "The web site: build/web/site"

# CPack gives the package's archive members the permissions the umask gives
# its own files: the umask of Debian's own package builds.
package: build
	@cd $(RELEASE) && umask 022 && cpack -G DEB

release: deps-release
	@JOBS=$(JOBS) packaging/make-release $(RELEASE) $(WINDOWS) $(WEB) $(RELEASE_ARTIFACTS)

# Python's own server sends .wasm files as application/wasm, which the
# browser's streaming WebAssembly compile requires. Bound to 127.0.0.1: the
# site is not offered to the network.
web-run: web
	@echo "Brivana in the browser: http://127.0.0.1:$(WEB_PORT)/  (Ctrl+C stops the server)"
	@/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory $(WEB)/site $(WEB_PORT)

bench: deps-all-tests build compile-web
	$(call cmake-build,windows,OFF,brivana floor_window_win32)
	bench/run-bench $(RELEASE) $(WINDOWS) $(WEB)/site

artwork: deps-artwork
	@cmake -S resources/artwork -B build/artwork -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build/artwork -j $(JOBS)
	build/artwork/brivana-artwork resources/data build/artwork/contact-sheet.png

# Static analysis with the repository's .clang-tidy (a few minutes), over the
# project's files that the release build compiles, tests included. The Windows
# backend is not compiled here and is left to the cross compiler's warnings.
lint: deps-lint compile-release-tests
	@grep -o '"file": "[^"]*"' $(RELEASE)/compile_commands.json | cut -d'"' -f4 | sort -u >$(RELEASE)/lint-files
	@git ls-files '*.cpp' ':!resources/artwork' | sed 's|^|$(CURDIR)/|' | grep -Fxf $(RELEASE)/lint-files >$(RELEASE)/lint-sources
	@# clang-tidy's findings go to standard output; its count of the compiler's
	@# own (suppressed) warnings per file is left out of standard error.
	@status=0; xargs clang-tidy -p $(RELEASE) --quiet <$(RELEASE)/lint-sources 2>$(RELEASE)/lint-errors || status=$$?; \
		grep -v '^[0-9]* warnings\? generated\.$$' $(RELEASE)/lint-errors >&2 || true; exit $$status
