# What only the Windows build has (cross-built with mingw-w64, cmake/toolchain-mingw64.cmake,
# and tested under Wine). Included by the top-level CMakeLists.txt on Windows.

enable_language(RC)

# Programs of the build machine that the cross build runs, from a Linux build of this tree
# (scripts/build_windows.sh and scripts/test.sh build them first): the packer makes
# DRVResource.dat, bannerart draws the dialog's banner, x_test_client drops files on the dialog
# and closes windows under Wine in the end-to-end tests.
set(BLOBS_HOST_PACKER "" CACHE FILEPATH "The packer built for the build machine")
set(BLOBS_HOST_BANNER "" CACHE FILEPATH "The banner tool built for the build machine")
set(BLOBS_HOST_X_TEST_CLIENT "" CACHE FILEPATH "x_test_client of the build machine's build")

# zlib linked into the program: Windows has no zlib1.dll, and the user copies Blobs.scr and
# DRVResource.dat only. Without this, FindZLIB takes mingw's import library libz.dll.a.
set(ZLIB_USE_STATIC_LIBS ON)
