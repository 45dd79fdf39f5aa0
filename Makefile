# Two commands do everything on a fresh Debian machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
RELEASE := build/release
TESTING := build/test

.PHONY: all setup build run test bench format clean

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
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(RELEASE)/bench/crtcard_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
