// One call into a completeness-checker plug-in. The plug-ins are foreign code loaded into the
// program; whatever goes wrong inside one (an access violation, an exception of its own language
// runtime escaping an entry point) ends at this call and never unwinds into the program.
// TCompleteChecker makes every plug-in call through here.
#pragma once
#include <windows.h>

// Both entry points of the plug-in contract: a full path in, a one-byte boolean out.
using TPluginPathQuery = BOOLEAN(WINAPI*)(const wchar_t* path);

struct TPluginAnswer {
  bool faulted = false;  // the plug-in raised an exception that it did not handle itself
  bool yes = false;      // the low byte of its result was non-zero (false after a fault)
};

TPluginAnswer CallPlugin(TPluginPathQuery entry, const wchar_t* path);
