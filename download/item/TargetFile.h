// The target file of a download as the file system sees it: the hidden mark that says "being
// downloaded, resume me", the archive-only attributes of a finished file, and its time. Small
// Win32 plumbing for the item's transfer control, kept apart so that reads as logic.
#pragma once
#include <cstdint>
#include <string>

#include "common/DateTime.h"

enum class TTargetKind { None, File, Folder };

struct TTargetState {
  TTargetKind Kind = TTargetKind::None;
  bool Hidden = false;
  bool ReadOnly = false;
  int64_t Size = 0;  // of a file
};

// What is at `path` now.
TTargetState InspectTarget(const std::wstring& path);

// A file being downloaded carries the hidden attribute; false when it could not be set.
bool MarkDownloading(const std::wstring& path);
// A finished file has the archive attribute only.
bool MarkFinished(const std::wstring& path);
// Deletes a file; false when it did not (a missing file included).
bool DeleteTargetFile(const std::wstring& path);
// Renames within the file system, never over an existing file; false when it did not.
bool RenameTargetFile(const std::wstring& from, const std::wstring& to);

// Sets the last-write time from a time given in UTC, at the two-second resolution that every
// file system the files may be moved to can keep. False when the file cannot be opened or the
// time not set.
bool SetLastWriteTimeUtc(const std::wstring& path, const TDateTimeParts& utc);
