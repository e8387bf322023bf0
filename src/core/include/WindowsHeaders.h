// <windows.h> for the few files that call the Win32 API, without its rarely
// used parts and without its min and max macros, which break std::min. It
// still turns many Win32 names into macros (ReplaceFile, CreateFile, ...):
// no function of ours may carry such a name.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
