# Thin wrapper over CMake. `make demo` plays a round on the sample BBS;
# `make test` builds everything and runs every test, plain, under the
# sanitizers, and the fuzz targets.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 5

.PHONY: all windows demo test unit-test sanitize-test fuzz-test bench install clean deps

all: build/native/zentu

# zentu.exe (x86-64) and zentu286.exe (32-bit x86), with the stand-in game,
# cross-built with mingw-w64; `ctest` in either build directory runs the
# end-to-end suite under wine.
WINDOWS_BUILDS = win64:mingw-x86_64 win32:mingw-i686

windows:
	@sh scripts/ensure-deps.sh windows
	@for b in $(WINDOWS_BUILDS); do \
	  dir=build/$${b%%:*}; chain=cmake/$${b#*:}.cmake; \
	  cmake -S . -B $$dir -DCMAKE_TOOLCHAIN_FILE=$$chain -DCMAKE_BUILD_TYPE=Release \
	    -DZENTU_BUILD_TESTS=OFF -DZENTU_BUILD_286=OFF >/dev/null || exit 1; \
	  cmake --build $$dir -j $(JOBS) --target standin_game dud_game console_event || exit 1; \
	done
	@for b in $(WINDOWS_BUILDS); do \
	  cmake --build build/$${b%%:*} -j $(JOBS) --target zentu || exit 1; \
	done

deps:
	@sh scripts/ensure-deps.sh test

build/native/zentu: FORCE
	cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build/native -j $(JOBS)

demo:
	@sh scripts/ensure-deps.sh demo
	cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DZENTU_BUILD_TESTS=OFF -DZENTU_BUILD_286=OFF >/dev/null
	cmake --build build/demo -j $(JOBS) >/dev/null
	sh demo/run-demo.sh build/demo

test: deps
	cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build/native -j $(JOBS)
	cd build/native && ctest -j $(JOBS) --output-on-failure
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZENTU_SANITIZE=ON >/dev/null
	cmake --build build/sanitize -j $(JOBS)
	cd build/sanitize && ctest -j $(JOBS) --output-on-failure
	CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DZENTU_FUZZ=ON -DZENTU_BUILD_TESTS=OFF -DZENTU_BUILD_286=OFF >/dev/null
	cmake --build build/fuzz -j $(JOBS)
	sh tests/fuzz/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)

bench:
	sh bench/run.sh

install:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZENTU_BUILD_TESTS=OFF >/dev/null
	cmake --build build/release -j $(JOBS)
	cmake --install build/release

clean:
	rm -rf build

FORCE:
