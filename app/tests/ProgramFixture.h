// Runs the real Quarrow.exe from a program folder of its own (a temp folder with a copy of the
// program and whatever settings and queue files a test puts there) and reaches it only as
// another program can: process, FindWindow and the marker property, window messages, files.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "common/Handles.h"
#include "tests/support/TempFolder.h"

class TProgramFolder {
public:
  TProgramFolder();
  ~TProgramFolder();

  std::wstring File(const std::wstring& name) const { return folder_.File(name); }
  std::wstring QueueFile() const { return File(L"Quarrow.lst"); }
  std::wstring SettingsFile() const { return File(L"Quarrow.ini"); }

  // Starts the program with `arguments` (each quoted); returns the process.
  UniqueHandle Start(const std::vector<std::wstring>& arguments = {});
  // The main window (class and property 85200) of the last program started, waiting up to 10 s.
  HWND WaitForMainWindow();
  // Waits until the item list holds `count` rows (the queue is restored on the first tick).
  bool WaitForRowCount(HWND window, int count);
  std::wstring LogPaneText(HWND window);
  bool WaitForLogLine(HWND window, const std::wstring& line);
  // Closes the window as the user does and waits for the process to end; its exit code.
  DWORD Close(HWND window, HANDLE process);
  void Kill(HANDLE process);

private:
  TTempFolder folder_;
  std::vector<HANDLE> started_;
};

// Waits up to `milliseconds` for the process to end; false when it still runs.
bool WaitForExit(HANDLE process, DWORD milliseconds = 10000);
std::wstring WindowText(HWND window);
