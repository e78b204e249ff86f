// tmptbl/export.h: TMPTBL_API marks what the library exports: the classes
// CTovTempTable, CTovOrder and CTovOrderCriterias, nothing else. Everything
// else is hidden (the build compiles with hidden visibility by default).
// TMPTBL_STATIC is for programs that link the library's objects themselves
// (its own tests): on Windows they must not import what they contain.
#pragma once

#if defined(_WIN32)
#if defined(TMPTBL_BUILDING)
#define TMPTBL_API __declspec(dllexport)
#elif defined(TMPTBL_STATIC)
#define TMPTBL_API
#else
#define TMPTBL_API __declspec(dllimport)
#endif
#else
#define TMPTBL_API __attribute__((visibility("default")))
#endif
