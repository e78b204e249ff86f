# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, in the posix
# thread model: GoogleTest locks with std::mutex, which GCC 12's libstdc++
# lacks in the win32 model. The GCC runtime (winpthread included) links
# statically into every DLL and program, so they run under Wine (or on
# Windows) with nothing beside them but the project's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TMPTBL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TMPTBL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TMPTBL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TMPTBL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TMPTBL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine, in a prefix of the build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run ${CMAKE_BINARY_DIR}/wineprefix)
