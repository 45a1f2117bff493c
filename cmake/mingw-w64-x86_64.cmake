# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the posix
# thread model, which std::thread and GoogleTest need):
#   cmake -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQMG2_WITH_QT=OFF
# Programs link statically, so they run without the MinGW run-time DLLs
# beside them (under Wine too); -DQMG2_MINGW_STATIC=OFF links them against
# those DLLs instead, as Qt for Windows and the program built on it do (one
# C++ run-time shared by the program and the Qt DLLs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QMG2_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QMG2_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QMG2_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QMG2_MINGW_PREFIX}-windres)

# Libraries and headers only from the MinGW sysroot (and the prefixes given
# in CMAKE_PREFIX_PATH, e.g. a GoogleTest built with this file); programs
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QMG2_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT DEFINED QMG2_MINGW_STATIC OR QMG2_MINGW_STATIC)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QMG2_MINGW_STATIC)

# Tests (CTest, gtest_discover_tests) run the programs under Wine.
# Debian keeps wine64 out of PATH; its "wine" wrapper warns about a missing
# 32-bit Wine on every start.
# An emulator given on the command line (scripts/windows.sh gives its wrapper) is kept.
find_program(QMG2_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QMG2_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QMG2_WINE})
endif()
