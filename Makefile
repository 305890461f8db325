# Thin wrapper over CMake. `make demo` plays a round on the sample BBS;
# `make check` runs the unit and end-to-end tests with only cmake, a C++
# compiler, python3 and GoogleTest, installing nothing; `make test` installs
# what is missing, builds everything and runs every test: unit, end-to-end,
# under the sanitizers, the fuzz targets, the Debian package, and the Windows
# builds under wine.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 5

# Our own builds: warnings fatal, linked statically, and on x86 zentu286 is
# required (the configure fails when the compiler cannot build it).
OWN = -DZENTU_WERROR=ON -DZENTU_STATIC=ON -DZENTU_REQUIRE_286=ON

# $(call configure,BUILD_DIR,OPTIONS): configures quietly but for the lines
# that say what is built and how; the whole output on failure.
configure = mkdir -p $(1) && { cmake -S . -B $(1) $(2) >$(1)/configure.log 2>&1 \
	|| { cat $(1)/configure.log; exit 1; }; } \
	&& sed -n '/^-- \(zentu\|unit\|end-to-end\|man page\)/s,^-- ,$(1): ,p' $(1)/configure.log
NATIVE = $(call configure,build/native,-DCMAKE_BUILD_TYPE=RelWithDebInfo $(OWN))

# The package is built as a Debian packager would: the flags of
# dpkg-buildflags (hardening), build type None, linked dynamically.
PACKAGE_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all
C_FLAGS = $$($(PACKAGE_FLAGS) dpkg-buildflags --get CPPFLAGS) $$($(PACKAGE_FLAGS) dpkg-buildflags --get CXXFLAGS)
L_FLAGS = $$($(PACKAGE_FLAGS) dpkg-buildflags --get LDFLAGS)

.PHONY: all check demo test unit-test e2e-test sanitize-test fuzz-test package package-check \
	windows windows-test format-check bench install clean deps

all: build/native/zentu

deps:
	@sh scripts/ensure-deps.sh test

build/native/zentu: FORCE
	@$(NATIVE)
	cmake --build build/native -j $(JOBS)

demo:
	@sh scripts/ensure-deps.sh demo
	@$(call configure,build/demo,-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZENTU_BUILD_286=OFF)
	cmake --build build/demo -j $(JOBS) >/dev/null
	sh demo/run-demo.sh build/demo

# The inner loop: unit and end-to-end tests (zentu286's where the compiler
# builds it) and the version and notice checks, in build/check. It installs
# nothing; an end-to-end case that needs more (dosbox, nasm, setpriv) skips
# with the reason.
check:
	@$(call configure,build/check,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTU_WERROR=ON)
	cmake --build build/check -j $(JOBS)
	@test -x build/check/zentu_unit_tests || { \
		echo "make check: no unit tests, GoogleTest was not found (Debian: libgtest-dev)"; exit 1; }
	cd build/check && ctest -j $(JOBS) --output-on-failure --no-tests=error -L '^(unit|e2e|check)$$'

test: deps
	$(MAKE) --no-print-directory format-check
	$(MAKE) --no-print-directory unit-test
	$(MAKE) --no-print-directory e2e-test
	$(MAKE) --no-print-directory sanitize-test
	$(MAKE) --no-print-directory fuzz-test
	$(MAKE) --no-print-directory package-check
	$(MAKE) --no-print-directory windows-test

# The unit tests alone (GoogleTest), in the native build.
unit-test: deps
	@$(NATIVE)
	cmake --build build/native -j $(JOBS)
	cd build/native && ctest -j $(JOBS) --output-on-failure --no-tests=error -L '^unit$$'

# The rest of the native build's tests: end to end on each binary, and the
# checks that the copies of the version and the notice agree.
e2e-test: deps
	@$(NATIVE)
	cmake --build build/native -j $(JOBS)
	cd build/native && ctest -j $(JOBS) --output-on-failure --no-tests=error -L '^(e2e|check)$$'

# Unit and end-to-end tests built with AddressSanitizer and UBSan.
sanitize-test: deps
	@$(call configure,build/sanitize,-DCMAKE_BUILD_TYPE=Debug -DZENTU_SANITIZE=ON $(OWN))
	cmake --build build/sanitize -j $(JOBS)
	cd build/sanitize && ctest -j $(JOBS) --output-on-failure --no-tests=error -L '^(unit|e2e)$$'

# Every libFuzzer target for FUZZ_SECONDS seconds.
fuzz-test: deps
	@export CXX=clang++ && $(call configure,build/fuzz,-DCMAKE_BUILD_TYPE=Debug -DZENTU_FUZZ=ON -DBUILD_TESTING=OFF -DZENTU_BUILD_286=OFF)
	cmake --build build/fuzz -j $(JOBS)
	sh tests/fuzz/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)

# build/package/zentu_<version>-<revision>_<arch>.deb
package:
	@sh scripts/ensure-deps.sh package
	@export CXXFLAGS="$(C_FLAGS)" LDFLAGS="$(L_FLAGS)" && $(call configure,build/package,-DCMAKE_BUILD_TYPE=None \
		-DZENTU_STATIC=OFF -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr -DZENTU_REQUIRE_286=ON)
	cmake --build build/package -j $(JOBS)
	rm -f build/package/zentu_*.deb
	cd build/package && cpack -G DEB

# The package passes lintian without an error, and its unpacked zentu (and
# zentu286) plays the demo round.
package-check: package
	sh scripts/check-package.sh build/package

# zentu.exe (x86-64) and zentu286.exe (32-bit x86), with the stand-in game,
# cross-built with mingw-w64 (posix threads) and linked statically; with
# tests, the native build is the one whose output theirs must equal.
WINDOWS_TARGETS = zentu standin_game dud_game console_event hold_file pass_handle serial_runner
windows_configure = $(call configure,build/$(1),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$(2).cmake \
	-DCMAKE_BUILD_TYPE=Release $(OWN) -DZENTU_NATIVE_BUILD=$(CURDIR)/build/native $(3))

windows:
	@sh scripts/ensure-deps.sh windows
	@$(call windows_configure,win64,x86_64,-DBUILD_TESTING=OFF)
	cmake --build build/win64 -j $(JOBS) --target $(WINDOWS_TARGETS)
	@$(call windows_configure,win32,i686,-DBUILD_TESTING=OFF)
	cmake --build build/win32 -j $(JOBS) --target $(WINDOWS_TARGETS)

# Both Windows builds with their tests, run under wine: the unit tests (the
# Win32 host's among them) and every end-to-end group, each build in a wine
# prefix of its own.
windows-test:
	@sh scripts/ensure-deps.sh windows
	@$(NATIVE)
	cmake --build build/native -j $(JOBS) --target zentu standin_game
	@$(call windows_configure,win64,x86_64,-DBUILD_TESTING=ON)
	cmake --build build/win64 -j $(JOBS)
	@$(call windows_configure,win32,i686,-DBUILD_TESTING=ON)
	cmake --build build/win32 -j $(JOBS)
	cd build/win64 && ctest -j $(JOBS) --output-on-failure --no-tests=error
	cd build/win32 && ctest -j $(JOBS) --output-on-failure --no-tests=error

# Checks the C and C++ sources against .clang-format; changes nothing.
format-check:
	@sh scripts/ensure-deps.sh format
	find src tests demo bench \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' \) \
		-print0 | sort -z | xargs -0 $$(command -v clang-format-14 || command -v clang-format) --dry-run --Werror

bench:
	sh bench/run.sh

install:
	@$(call configure,build/release,-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
	cmake --build build/release -j $(JOBS)
	cmake --install build/release

clean:
	rm -rf build

FORCE:
