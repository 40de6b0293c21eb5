# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix thread model: the win32 model lacks
# std::thread). Qt and the other libraries come from the prefix that scripts/build-windows-prefix.sh makes;
# pass it as CMAKE_PREFIX_PATH, with QT_HOST_PATH=/usr for Qt's host tools.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLORY_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLORY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLORY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLORY_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot and the prefix only, never from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${QUILLORY_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Binaries run through Wine when a build step or ctest needs them.
find_program(QUILLORY_WINE NAMES wine wine64)
if(QUILLORY_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLORY_WINE})
endif()
