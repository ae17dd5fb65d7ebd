/*
 * Runs shell file operations through SHFileOperationW. ShellDeleteQuietly and ShellMoveToFolder
 * each hand a verb and flags to RunFileOperation, which builds the double-null path lists the call
 * takes. It reports success only when the call returns zero and no operation was aborted.
 */
#include "app/scheduler/ShellFiles.h"

#include <windows.h>
#include <shellapi.h>

namespace {

// The shell takes lists of paths, each ended by a null and the list by another.
std::wstring PathList(const std::wstring& path) { return path + L'\0'; }

bool RunFileOperation(UINT function, const std::wstring& from, const std::wstring& to, FILEOP_FLAGS flags) {
  std::wstring source = PathList(from), target = PathList(to);
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = function;
  operation.pFrom = source.c_str();
  operation.pTo = to.empty() ? nullptr : target.c_str();
  operation.fFlags = flags;
  return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

}  // namespace

bool ShellDeleteQuietly(const std::wstring& path) {
  return RunFileOperation(FO_DELETE, path, L"", FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI);
}

bool ShellMoveToFolder(const std::wstring& path, const std::wstring& folder) {
  return RunFileOperation(FO_MOVE, path, folder, FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR);
}
