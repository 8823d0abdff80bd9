# Korvan: `make` builds the runnable tree build/korvan/, `make run` starts it,
# `make test` builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test, then builds the fuzz targets and runs each for FUZZ_TEST_SECONDS,
# `make bench` runs the benchmarks on the optimised build. `make fuzz` builds the
# fuzz targets (clang, libFuzzer) in build/fuzz; `make fuzz-long` runs each of
# them for FUZZ_SECONDS, FUZZ_JOBS at a time. `make install PREFIX=...` installs
# the optimised build (DESTDIR is honoured), `make uninstall` removes what it put,
# `make package` makes a Debian package of it in build/. Each step first has
# scripts/deps.sh install the packages it needs (`scripts/deps.sh --list STEP`).
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE := build
TESTBUILD := build/asan
FUZZBUILD := build/fuzz
FUZZ_SECONDS ?= 600
FUZZ_TEST_SECONDS ?= 20
FUZZ_JOBS ?= 2
PREFIX ?= /usr/local

.PHONY: all deps run demo test bench install uninstall package clean fuzz fuzz-long fuzz-run

all:
	@scripts/deps.sh build
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)

# Every step's packages.
deps:
	@scripts/deps.sh test

run: all
	cd $(RELEASE)/korvan && ./korvan DEMO.ATR

demo: all
	$(RELEASE)/demo/tvdemo

test:
	@scripts/deps.sh test
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZE=ON -DKORVAN_TESTS=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) --no-print-directory fuzz-run FUZZ_RUN_SECONDS=$(FUZZ_TEST_SECONDS)

bench:
	@scripts/deps.sh bench
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKORVAN_TESTS=ON
	cmake --build $(RELEASE) -j $(JOBS) --target benchmarks
	@for b in $(RELEASE)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(RELEASE)/install_manifest.txt -DPREFIX="$(PREFIX)" -P scripts/uninstall.cmake

package: all
	@scripts/deps.sh package
	cmake --build $(RELEASE) -j $(JOBS) --target package

fuzz:
	@scripts/deps.sh test
	cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DKORVAN_FUZZ=ON
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz

fuzz-long:
	$(MAKE) --no-print-directory fuzz-run FUZZ_RUN_SECONDS=$(FUZZ_SECONDS)

# Every fuzz target for FUZZ_RUN_SECONDS; a failure names its reproducer.
fuzz-run: fuzz
	cd $(FUZZBUILD) && FUZZ_SECONDS=$(FUZZ_RUN_SECONDS) ctest -L fuzz --output-on-failure -j $(FUZZ_JOBS) \
	  --timeout $$(( $(FUZZ_RUN_SECONDS) + 300 ))

clean:
	rm -rf build
