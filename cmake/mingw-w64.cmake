# Cross build of the Win32 program with MinGW-w64 (the -posix flavour, whose
# libstdc++ has std::thread and std::mutex). LINKTRAIL_MINGW_ARCH picks the
# target: x86_64 (default) or i686. Everything is linked statically, so the
# program imports only KERNEL32.dll and msvcrt.dll. Tests run under Wine.
if(NOT LINKTRAIL_MINGW_ARCH)
  set(LINKTRAIL_MINGW_ARCH x86_64)
endif()
set(triplet ${LINKTRAIL_MINGW_ARCH}-w64-mingw32)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${LINKTRAIL_MINGW_ARCH})
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine runs the test programs, in the prefix LINKTRAIL_WINEPREFIX when it is
# set (scripts/wine-prefix.sh prepares one), else in the environment's;
# wine-run.sh starts a run again that Wine could not start at all.
find_program(LINKTRAIL_WINE wine)
if(LINKTRAIL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR /bin/sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
    /usr/bin/env WINEDEBUG=-all)
  if(LINKTRAIL_WINEPREFIX)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR WINEPREFIX=${LINKTRAIL_WINEPREFIX})
  endif()
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR ${LINKTRAIL_WINE})
endif()
