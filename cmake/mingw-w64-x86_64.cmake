# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX threading flavour, which the
# C++ standard library's threads need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARDEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARDEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARDEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VARDEL_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VARDEL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One self-contained executable: no libstdc++, libgcc or winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
