# Cross-building the core, quillon-cli and their tests for 64-bit Windows
# with Debian's mingw-w64, and running what was built under Wine:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# scripts/build-windows does this, with GoogleTest cross-built first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLON_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix thread model: the default win32 one of GCC 12 has no std::thread,
# which the converted export shares its lines out to.
set(CMAKE_C_COMPILER ${QUILLON_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLON_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLON_MINGW_TRIPLET}-windres)

# Libraries and packages come from the mingw-w64 tree and from the prefixes
# given in CMAKE_PREFIX_PATH (the cross-built GoogleTest), never from the
# build machine's /usr; programs (moc and the like) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILLON_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe each: the C++ runtime and winpthreads linked in, so
# that only KERNEL32 and msvcrt are imported and no DLL has to travel along.
# Qt for Windows and the window program built against it share the runtime
# DLLs instead (QUILLON_WINDOWS_SHARED_RUNTIME, set by
# scripts/build-windows --window).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLON_WINDOWS_SHARED_RUNTIME)
if(NOT QUILLON_WINDOWS_SHARED_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# ctest and gtest_discover_tests run the .exe files through Wine, in a Wine
# prefix of the build folder's own (scripts/build-windows makes it before the
# first build) rather than the user's ~/.wine, and without Wine's debugging
# chatter, which test discovery would take for test names. No Mono or Gecko
# is wanted: the programs need neither.
set(CMAKE_CROSSCOMPILING_EMULATOR
  env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine)
