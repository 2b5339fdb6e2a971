# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX
# threads flavour, which C++ threads need). Libraries are found under
# BRIXO_WINDOWS_PREFIX (tools/windows_libs.sh's prefix) and the compiler's own
# sysroot only, never in the build machine's /usr. Tests run under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BRIXO_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${BRIXO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIXO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIXO_MINGW_TRIPLE}-windres)

# The libraries' prefix comes from the environment, so that the checks CMake
# compiles on its own (which read this file again) see it too.
set(CMAKE_FIND_ROOT_PATH /usr/${BRIXO_MINGW_TRIPLE} $ENV{BRIXO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine's 64-bit loader sits in its library folder, not on PATH.
find_program(BRIXO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(BRIXO_WINE64)
  # The build's own Wine prefix (tools/windows.sh makes it before the test
  # programs are listed); Wine's notes on what it has not implemented stay
  # out of the output.
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine
    ${BRIXO_WINE64})
endif()

# pkg-config reads the Windows libraries' .pc files only.
if(DEFINED ENV{BRIXO_WINDOWS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} $ENV{BRIXO_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# zlib and the compiler's runtimes go into each program, so the program's
# folder holds brixo.exe and SDL2.dll only.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Release programs without their symbol tables (a third of their size).
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Standard streams and files in binary mode: printed lines end in "\n"
# exactly as on Linux, never "\r\n".
set(CMAKE_EXE_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT} /usr/${BRIXO_MINGW_TRIPLE}/lib/binmode.o")
