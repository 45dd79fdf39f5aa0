# Two commands do everything on a fresh Debian machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
RELEASE := build/release
TESTING := build/test

.PHONY: all setup setup-test setup-bench build run test test-slow bench format clean fuzz \
	fuzz-build fuzz-short install uninstall deb

all: build

# Each purpose installs only what it needs: building and running, then the tests, then the
# benchmarks.
setup:
	@scripts/setup.sh run

setup-test:
	@scripts/setup.sh test

setup-bench:
	@scripts/setup.sh bench

$(RELEASE)/Makefile: CMakeLists.txt | setup
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCRTCARD_TESTS=OFF

build: setup $(RELEASE)/Makefile
	cmake --build $(RELEASE) -j $(JOBS)

# ---- Installing ----
# `make install` puts the release build under PREFIX (default /usr/local), below DESTDIR when
# that is set; `make uninstall` (with the same DESTDIR) removes what the last install wrote; `make deb` builds the
# Debian package in $(PACKAGING), from a release build made for /usr (with the window module
# in /usr/lib/<triplet>/crtcard, as Debian keeps private libraries).
PREFIX ?= /usr/local
PACKAGING := build/deb

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake --build $(RELEASE) --target uninstall

# With Debian's hardening of the C library's checks and of the linking (bind now), as
# dpkg-buildflags gives them.
PACKAGE_CPPFLAGS = $(shell dpkg-buildflags --get CPPFLAGS 2>/dev/null)
PACKAGE_LDFLAGS = $(shell DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS \
	2>/dev/null)

$(PACKAGING)/Makefile: CMakeLists.txt | setup
	cmake -S . -B $(PACKAGING) -DCMAKE_BUILD_TYPE=Release -DCRTCARD_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$(PACKAGE_CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(PACKAGE_LDFLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$(PACKAGE_LDFLAGS)"

deb: setup $(PACKAGING)/Makefile
	cmake --build $(PACKAGING) -j $(JOBS)
	cd $(PACKAGING) && cpack -G DEB

run: build
	@scripts/run.sh $(RELEASE)/crtcard $(ARGS)

$(TESTING)/Makefile: CMakeLists.txt | setup-test
	cmake -S . -B $(TESTING) -DCMAKE_BUILD_TYPE=Debug -DCRTCARD_SANITIZE=ON

test: setup-test $(TESTING)/Makefile
	cmake --build $(TESTING) -j $(JOBS)
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS) -LE slow
	@if scripts/setup.sh fuzz-ready; then \
	  $(MAKE) --no-print-directory fuzz-short; \
	else \
	  echo "crtcard: the fuzz stage is skipped: clang++ with its libFuzzer runtime is not installed"; \
	fi

# The long runs that `make test` leaves out: the window in every mode and layout.
test-slow: setup-test $(TESTING)/Makefile
	cmake --build $(TESTING) -j $(JOBS)
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS) -L slow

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
