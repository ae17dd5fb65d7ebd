// The rule for the default folder of new downloads, which the main window applies when a preset
// (or the "current folder" choice) is picked and stores as "DefaultFolder".
#pragma once
#include <string>

// The path with a trailing backslash; for an empty path, the program folder's "Downloads\".
std::wstring DefaultFolderFor(const std::wstring& path);
