/*
 * Turns a Win32 error number into the system's message text, or a numbered fallback when the
 * system has none, and raises Exception carrying that text.
 */
#include "common/Win32Error.h"

#include "common/Exceptions.h"
#include "common/Handles.h"

std::wstring SystemErrorText(unsigned long errorCode) {
  std::wstring text = SystemMessageText(errorCode);
  return text.empty() ? L"エラー " + std::to_wstring(errorCode) : text;
}

std::wstring SystemMessageText(unsigned long errorCode) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  UniqueLocalMemory owner(buffer);
  std::wstring text = length ? std::wstring(buffer, length) : L"";
  // System messages end in a line break, so trailing CR, LF and spaces are stripped; a message
  // made only of these becomes empty.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return text;
}

void RaiseLastWin32Error(const std::wstring& what) {
  // GetLastError is read before any string is built, so no later call can replace the code.
  DWORD code = GetLastError();
  throw Exception(what + L": " + SystemErrorText(code));
}
