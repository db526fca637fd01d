# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads: std::thread
# and std::mutex need them). Programs such as moc and rcc come from the build machine;
# libraries, headers and CMake packages only from the target's roots.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CVTLOG_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CVTLOG_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CVTLOG_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${CVTLOG_MINGW}-windres)

# The cross-built Qt and simdjson live outside the system root; CMAKE_PREFIX_PATH names them.
set(CMAKE_FIND_ROOT_PATH /usr/${CVTLOG_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
