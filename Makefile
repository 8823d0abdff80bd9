# Korvan: `make` builds the runnable tree build/korvan/, `make run` starts it,
# `make test` builds with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test, `make bench` runs the benchmarks on the optimised build.
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE := build
TESTBUILD := build/asan

.PHONY: all deps run demo test bench clean

all: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)

deps:
	@scripts/deps.sh

run: all
	cd $(RELEASE)/korvan && ./korvan DEMO.ATR

demo: all
	$(RELEASE)/demo/tvdemo

test: deps
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: all
	cmake --build $(RELEASE) -j $(JOBS) --target benchmarks
	@for b in $(RELEASE)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

clean:
	rm -rf build
