// Win32 failures in the system's own words.
#pragma once
#include <string>

// The system's text for an error number (FormatMessageW), without the trailing line break;
// "エラー " + the number when the system has none.
std::wstring SystemErrorText(unsigned long errorCode);
// The same, but empty when the system has no text for the number.
std::wstring SystemMessageText(unsigned long errorCode);

// Raises an Exception whose message is what + ": " + the system's text for GetLastError().
[[noreturn]] void RaiseLastWin32Error(const std::wstring& what);
