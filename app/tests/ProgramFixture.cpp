/*
 * Runs copies of Quarrow.exe from a temporary folder and finds their windows and controls by
 * polling, with each wait bounded at 200 rounds of 50 ms. Start keeps a duplicate of each process
 * handle. WaitForMainWindow uses these to pick the newest process, and the destructor uses them to
 * end any process still running.
 */
#include "app/tests/ProgramFixture.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "app/main/CommandIds.h"
#include "common/FileSystem.h"

TProgramFolder::TProgramFolder() {
  EXPECT_TRUE(CopyFileW((AppFolder() + L"Quarrow.exe").c_str(), File(L"Quarrow.exe").c_str(), FALSE));
}

TProgramFolder::~TProgramFolder() {
  // A test that failed half-way must not leave a running instance to the next one.
  for (HANDLE process : started_) {
    // A process that has not exited at once is terminated, then waited on for up to 5 s before its
    // handle is closed.
    if (!WaitForExit(process, 0)) TerminateProcess(process, 1);
    WaitForExit(process, 5000);
    CloseHandle(process);
  }
}

UniqueHandle TProgramFolder::Start(const std::vector<std::wstring>& arguments) {
  std::wstring commandLine = L"\"" + File(L"Quarrow.exe") + L"\"";
  // Each argument is wrapped in quotes, so an empty one still passes as "".
  for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The temp folder is the working folder, so the program's relative files land there.
  EXPECT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder_.Path().c_str(), &startup, &process));
  CloseHandle(process.hThread);
  HANDLE kept = nullptr;
  // The caller owns the returned handle; the duplicate stays in started_.
  DuplicateHandle(GetCurrentProcess(), process.hProcess, GetCurrentProcess(), &kept, 0, FALSE, DUPLICATE_SAME_ACCESS);
  started_.push_back(kept);
  return UniqueHandle(process.hProcess);
}

HWND TProgramFolder::WaitForMainWindow() {
  for (int i = 0; i < 200; ++i) {
    // The newest start's window: one of a program killed a moment ago may linger.
    DWORD newest = started_.empty() ? 0 : GetProcessId(started_.back());
    for (HWND w = FindWindowExW(nullptr, nullptr, L"TformMain", nullptr); w; w = FindWindowExW(nullptr, w, L"TformMain", nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      // Takes only a window that carries property value 85200 and is owned by the newest start;
      // when nothing was started, any owner passes.
      if (reinterpret_cast<uintptr_t>(GetPropW(w, L"hQuarrow.appinst")) == 85200 && (owner == newest || newest == 0)) return w;
    }
    Sleep(50);
  }
  return nullptr;
}

bool TProgramFolder::WaitForRowCount(HWND window, int count) {
  for (int i = 0; i < 200; ++i) {
    // The window is found as soon as it exists; its controls may come a moment later.
    HWND list = GetDlgItem(window, idItemList);
    if (list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == count) return true;
    Sleep(50);
  }
  return false;
}

std::wstring WindowText(HWND window) {
  wchar_t text[4096] = {};
  DWORD_PTR ignored = 0;
  // The timeout keeps a hung window from blocking the test; the text is cut at 4096 units.
  SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000, &ignored);
  return text;
}

std::wstring TProgramFolder::LogPaneText(HWND window) { return WindowText(GetDlgItem(window, idLogPane)); }

bool TProgramFolder::WaitForLogLine(HWND window, const std::wstring& line) {
  for (int i = 0; i < 200; ++i) {
    // The line must be followed by CR LF, so a longer log line that merely starts with it does not
    // match.
    if (LogPaneText(window).find(line + L"\r\n") != std::wstring::npos) return true;
    Sleep(50);
  }
  return false;
}

bool WaitForExit(HANDLE process, DWORD milliseconds) { return WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0; }

DWORD TProgramFolder::Close(HWND window, HANDLE process) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  DWORD code = STILL_ACTIVE;
  // If the process still runs after 15 s, STILL_ACTIVE is returned.
  if (WaitForExit(process, 15000)) GetExitCodeProcess(process, &code);
  return code;
}

void TProgramFolder::Kill(HANDLE process) {
  TerminateProcess(process, 9);
  WaitForExit(process);
}
