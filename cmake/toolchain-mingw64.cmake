# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix-thread compilers, which
# std::thread needs). The runtime is linked statically, so Blobs.scr needs no DLL beside it.
#
#   cmake -S . -B build-win -G Ninja --toolchain cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BLOBS_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BLOBS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BLOBS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BLOBS_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${BLOBS_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${BLOBS_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the mingw sysroot only; programs (the packer, Python) from
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BLOBS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static libgcc, libstdc++ and winpthreads: the program and the test programs run as they are.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine (64-bit).
find_program(BLOBS_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT BLOBS_WINE64)
  find_program(BLOBS_WINE64 NAMES wine64 wine)
endif()
if(BLOBS_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BLOBS_WINE64})
endif()
