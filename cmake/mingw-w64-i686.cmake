# 32-bit Win32 program for older systems.
set(LINKTRAIL_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
