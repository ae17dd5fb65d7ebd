// Writes its own command line (after the program name) as UTF-16 into "arguments.txt" of its
// working folder, and each argument CommandLineToArgvW finds on its own line into "argv.txt".
#include <windows.h>
#include <shellapi.h>

#include <string>

static void WriteText(const wchar_t* name, const std::wstring& text) {
  HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
}

int wmain() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring lines;
  for (int i = 1; i < count; ++i) lines += std::wstring(argv[i]) + L"\n";
  LocalFree(argv);
  WriteText(L"argv.txt", lines);
  return 0;
}
