# Two commands do everything on a fresh Debian machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
RELEASE := build/release
TESTING := build/test

.PHONY: all setup build run test test-slow bench format clean fuzz fuzz-build fuzz-short

all: build

setup:
	@scripts/setup.sh

$(RELEASE)/Makefile: CMakeLists.txt | setup
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCRTCARD_TESTS=OFF -DCRTCARD_BENCH=ON

build: setup $(RELEASE)/Makefile
	cmake --build $(RELEASE) -j $(JOBS)

run: build
	@scripts/run.sh $(RELEASE)/crtcard $(ARGS)

$(TESTING)/Makefile: CMakeLists.txt | setup
	cmake -S . -B $(TESTING) -DCMAKE_BUILD_TYPE=Debug -DCRTCARD_SANITIZE=ON

test: setup $(TESTING)/Makefile
	cmake --build $(TESTING) -j $(JOBS)
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS) -LE slow
	@if command -v clang++ >/dev/null 2>&1; then \
	  $(MAKE) --no-print-directory fuzz-short; \
	else \
	  echo "crtcard: clang++ is not installed, so the fuzz stage is skipped (make setup installs it)"; \
	fi

# The long runs that `make test` leaves out: the window in every mode and layout.
test-slow: setup $(TESTING)/Makefile
	cmake --build $(TESTING) -j $(JOBS)
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS) -L slow

# ---- Fuzzing (libFuzzer, clang only) ----
# `make test` runs each fuzz target for a few seconds; `make fuzz` runs each one for
# FUZZ_SECONDS on FUZZ_WORKERS cores, keeping what it learns in $(FUZZING)/corpus.
FUZZING := build/fuzz
FUZZ_SECONDS ?= 600
FUZZ_WORKERS ?= $(JOBS)
FUZZ_TARGETS := graphics select options size capture

$(FUZZING)/Makefile: CMakeLists.txt | setup
	cmake -S . -B $(FUZZING) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCRTCARD_SANITIZE=ON -DCRTCARD_FUZZ=ON

fuzz-build: setup $(FUZZING)/Makefile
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
bench: setup $(RELEASE)/Makefile
	cmake -S . -B $(RELEASE) -DCRTCARD_BENCH=ON >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)
	$(RELEASE)/bench/crtcard_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
