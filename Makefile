# Korvan: `make` builds the runnable tree build/korvan/, `make run` starts it,
# `make test` builds with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test, `make bench` runs the benchmarks on the optimised build.
# `make install PREFIX=...` installs the optimised build (DESTDIR is honoured),
# `make package` makes a Debian package of it in build/.
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE := build
TESTBUILD := build/asan
PREFIX ?= /usr/local

.PHONY: all deps run demo test bench install package clean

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

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)"

package: all
	cmake --build $(RELEASE) -j $(JOBS) --target package

clean:
	rm -rf build
