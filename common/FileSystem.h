// Paths and folders of the program: where it lives, where its settings file is, and the few
// file-system questions the settings code asks.
#pragma once
#include <string>

// True for an existing file, false for a folder or nothing.
bool FileExists(const std::wstring& path);
bool DirectoryExists(const std::wstring& path);
// True for an existing file or folder with the read-only attribute.
bool IsReadOnlyFile(const std::wstring& path);
// Creates every missing level of a folder path; drive roots ("C:\") and UNC roots
// ("\\server\share") are taken as they are. Raises Exception with the system's text on failure.
void ForceDirectories(const std::wstring& folder);

std::wstring ChangeFileExt(const std::wstring& path, const std::wstring& extension);
// The full path of a loaded module (null: the program file), with long names.
std::wstring ModuleFileName(void* module = nullptr);
// The program folder with a trailing backslash.
std::wstring AppFolder();
// The settings file: the module's file name with ".ini" (the plug-in passes its own module).
std::wstring SettingsFileName(void* module = nullptr);
