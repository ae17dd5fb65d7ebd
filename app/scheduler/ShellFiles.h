// File operations through the shell, as Explorer does them: the scheduler deletes a file a
// checker judged incomplete and moves finished files by the destination rules this way.
#pragma once
#include <string>

// Deletes without asking, showing nothing and reporting no error; false when it failed.
bool ShellDeleteQuietly(const std::wstring& path);
// Moves `path` into `folder` (undo allowed, folders made without asking); false when it failed.
bool ShellMoveToFolder(const std::wstring& path, const std::wstring& folder);
