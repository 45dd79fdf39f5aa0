# Two commands do everything on a fresh Debian machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
RELEASE := build/release
TESTING := build/test

.PHONY: all setup setup-test setup-bench setup-package setup-test-package setup-web build run \
	test test-slow test-package bench format clean fuzz fuzz-build fuzz-short install uninstall \
	deb web

all: build

# Each purpose installs only what it needs: building and running, then the tests, then the
# benchmarks, the Debian package's build and its checks.
setup:
	@scripts/setup.sh run

setup-test:
	@scripts/setup.sh test

setup-bench:
	@scripts/setup.sh bench

setup-package:
	@scripts/setup.sh package

setup-test-package:
	@scripts/setup.sh test-package

setup-web:
	@scripts/setup.sh web

$(RELEASE)/Makefile: CMakeLists.txt | setup
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCRTCARD_TESTS=OFF -DCRTCARD_PAGE=ON

build: setup $(RELEASE)/Makefile
	cmake --build $(RELEASE) -j $(JOBS)

# ---- Installing ----
# `make install` puts the release build under PREFIX (default /usr/local), below DESTDIR when
# that is set; `make uninstall` (with the same PREFIX and DESTDIR) removes what was installed
# there; `make deb` builds the Debian package in $(PACKAGING) as a distribution builds it (the
# window module in /usr/lib/<triplet>/crtcard, as Debian keeps private libraries).
PREFIX ?= /usr/local
PACKAGING := build/deb

# The release tree is configured for PREFIX, which the manual page names. Each install keeps
# a manifest of its own DESTDIR and PREFIX, which `make uninstall` with the same two reads.
install: setup $(RELEASE)/Makefile
	cmake -S . -B $(RELEASE) -DCMAKE_INSTALL_PREFIX="$(abspath $(PREFIX))" >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE)

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFESTS="$(abspath $(RELEASE))/install_manifests" \
	  -DPREFIX="$(abspath $(PREFIX))" -P cmake/uninstall.cmake

# The Debian package, built by dpkg-buildpackage from debian/ on a clean copy of the tree.
deb: setup-package
	scripts/build-package.sh $(PACKAGING) $(JOBS)

run: build
	@scripts/run.sh $(RELEASE)/crtcard $(ARGS)

# ---- The page ----
# `make web` builds $(WEB)/crtcard.html, the program as one self-contained web page, with
# Debian's emscripten (whose optimiser finds its acorn modules only through NODE_PATH).
WEB := build/web

$(WEB)/Makefile: CMakeLists.txt cmake/web.cmake | setup-web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release

web: setup-web $(WEB)/Makefile
	cmake --build $(WEB) -j $(JOBS)
	@echo "crtcard: the page is $(WEB)/crtcard.html ($$(wc -c <$(WEB)/crtcard.html) bytes)"

$(TESTING)/Makefile: CMakeLists.txt | setup-test
	cmake -S . -B $(TESTING) -DCMAKE_BUILD_TYPE=Debug -DCRTCARD_SANITIZE=ON -DCRTCARD_PAGE=ON

# The build, the tests and short fuzzing (scripts/test.sh), ending with a line that sums up
# every stage.
test: setup-test $(TESTING)/Makefile
	@scripts/test.sh $(TESTING) $(JOBS) "$(MAKE)"

# The long runs that `make test` leaves out: the window in every mode and layout.
test-slow: setup-test $(TESTING)/Makefile
	cmake --build $(TESTING) -j $(JOBS)
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS) -L slow

# The Debian package's checks: its build with lintian, two builds compared byte for byte, and
# autopkgtest, which installs the package on this machine and removes it again.
test-package: setup-test setup-test-package $(TESTING)/Makefile
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS) -L package

# ---- Fuzzing (libFuzzer, clang only) ----
# `make test` runs each fuzz target for a few seconds; `make fuzz` runs each one for
# FUZZ_SECONDS on FUZZ_WORKERS cores, keeping what it learns in $(FUZZING)/corpus.
FUZZING := build/fuzz
FUZZ_SECONDS ?= 600
FUZZ_WORKERS ?= $(JOBS)
# Every tests/fuzz/NAME_fuzz.cpp, as tests/fuzz/CMakeLists.txt finds them.
FUZZ_TARGETS := $(patsubst tests/fuzz/%_fuzz.cpp,%,$(wildcard tests/fuzz/*_fuzz.cpp))

$(FUZZING)/Makefile: CMakeLists.txt | setup-test
	cmake -S . -B $(FUZZING) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCRTCARD_SANITIZE=ON -DCRTCARD_FUZZ=ON

fuzz-build: setup-test $(FUZZING)/Makefile
	cmake --build $(FUZZING) --target crtcard_fuzz -j $(JOBS)

fuzz-short: fuzz-build
	cd $(FUZZING) && ctest -L fuzz --output-on-failure -j 4

fuzz: fuzz-build
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZING)/corpus/$$target $(FUZZING)/artifacts/$$target || exit 1; \
	  echo "crtcard: fuzzing $$target for $(FUZZ_SECONDS) s on $(FUZZ_WORKERS) workers"; \
	  $(FUZZING)/tests/fuzz/$${target}_fuzz -fork=$(FUZZ_WORKERS) \
	    -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -artifact_prefix=$(FUZZING)/artifacts/$$target/ \
	    $(FUZZING)/corpus/$$target tests/fuzz/corpus/$$target || exit 1; \
	done

# A release tree configured earlier without the benchmarks gets them switched on here.
bench: setup-bench $(RELEASE)/Makefile
	cmake -S . -B $(RELEASE) -DCRTCARD_BENCH=ON >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)
	$(RELEASE)/bench/crtcard_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
