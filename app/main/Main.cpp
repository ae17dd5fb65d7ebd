// Quarrow.exe: one running instance per session; a second start hands its arguments to it.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/Texts.h"
#include "app/instance/SecondStart.h"
#include "app/main/MainForm.h"
#include "common/Exceptions.h"
#include "common/Handles.h"

namespace {

std::vector<std::wstring> Arguments() {
  int count = 0;
  // On failure CommandLineToArgvW gives null, which the loop's argv test turns into no arguments;
  // argv[0], the program path, is skipped.
  UniqueLocalMemory memory(CommandLineToArgvW(GetCommandLineW(), &count));
  auto** argv = static_cast<wchar_t**>(memory.Get());
  std::vector<std::wstring> arguments;
  for (int i = 1; argv && i < count; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

// Registration belongs to the automation server: with its switches no window is made.
bool IsRegistrationSwitch(const std::vector<std::wstring>& arguments) {
  if (arguments.empty()) return false;
  const std::wstring& first = arguments[0];
  return CompareStringOrdinal(first.c_str(), -1, L"/regserver", -1, TRUE) == CSTR_EQUAL ||
         CompareStringOrdinal(first.c_str(), -1, L"/unregserver", -1, TRUE) == CSTR_EQUAL;
}

void ShowError(const std::exception& e) {
  MessageBoxW(nullptr, ExceptionMessage(e).c_str(), app_texts::kProgramTitle, MB_OK | MB_ICONERROR);
}

int RunMessageLoop(TformMain& form) {
  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 on failure; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Shortcuts are matched against the main window first; a translated key has already been
    // dispatched as a command, so it skips TranslateMessage.
    if (TranslateAcceleratorW(form.Handle(), form.Accelerators(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // After WM_QUIT, wParam holds the code given to PostQuitMessage, 0 from the window's WM_DESTROY.
  return static_cast<int>(message.wParam);
}

int RunMainWindow(const std::vector<std::wstring>& arguments) {
  INITCOMMONCONTROLSEX controls = {};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES;
  // The common control classes must be registered before the form creates its toolbar, status bar
  // and list.
  InitCommonControlsEx(&controls);
  TformMain form(arguments);
  form.FormCreate();
  form.ShowInitially();
  return RunMessageLoop(form);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::wstring> arguments = Arguments();
  UniqueHandle instanceMutex(CreateMutexW(nullptr, FALSE, L"hQuarrow"));
  try {
    // Checked straight after the create: ERROR_ALREADY_EXISTS means another process of the session
    // holds the named mutex, so this one only hands its arguments over and exits with 0.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      instanceMutex.Reset();
      HandOverToRunningInstance(arguments);
      return 0;
    }
    if (IsRegistrationSwitch(arguments)) return 0;
    return RunMainWindow(arguments);
  } catch (const std::exception& e) {
    ShowError(e);
    return 1;
  }
}
