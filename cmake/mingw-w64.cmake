# Cross-compiles Pocorin for 64-bit Windows with Debian's mingw-w64 (posix
# threads model, so std::thread works):
#   cmake -S . -B build-win --toolchain cmake/mingw-w64.cmake
#   cmake --build build-win -j2        # -> build-win/pocorin.exe
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(POCORIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${POCORIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${POCORIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${POCORIN_MINGW_PREFIX}-windres)

# Libraries and headers come from the mingw-w64 sysroot only; programs (cmake
# scripts, icotool) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${POCORIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
