# Cross build for Windows with Debian's mingw-w64, posix thread flavour,
# linked statically so that the .exe needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The runtime that mingw-w64 links in (libstdc++, libgcc, the CRT start-up)
# is built for the i686 and uses its instructions (cmov) whatever -march says,
# so i686 is the oldest processor an .exe from here can run on.
set(CMAKE_CXX_FLAGS_INIT "-march=i686")
set(CMAKE_C_FLAGS_INIT "-march=i686")
