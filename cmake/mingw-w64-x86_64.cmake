# Cross-build for 64-bit Windows with MinGW-w64 (Debian:
# g++-mingw-w64-x86-64-posix). Programs are linked statically, so they run
# under Wine or on Windows without the compiler's DLLs beside them.
#
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTOCKABELLE_CORE_ONLY=ON
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOCKABELLE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOCKABELLE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOCKABELLE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TOCKABELLE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOCKABELLE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
