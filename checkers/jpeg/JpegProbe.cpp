// jpegprobe.dll: the completeness checker for JPEG pictures. The download manager loads it from
// its "CompleteChecker\" folder, asks "IsSupported" about every finished download and, for the
// files it takes, "Check" whether the picture arrived whole. A file judged incomplete is deleted
// and fetched again, so every doubt here (unreadable, cut short) answers "incomplete".
#include <windows.h>

#include <string>
#include <string_view>

#include "checkers/jpeg/PicInfo.h"
#include "checkers/jpeg/ReadOnlyFile.h"

namespace {

// The text from the last "." of the file name; a "." in a folder name or a drive does not count.
std::wstring ExtensionOf(std::wstring_view path) {
  size_t dot = path.find_last_of(L".\\:");
  if (dot == std::wstring_view::npos || path[dot] != L'.') return {};
  return std::wstring(path.substr(dot));
}

// Only ASCII letters can lower-case into the accepted extensions, so folding them alone gives
// the same answers as a full lower-casing.
std::wstring LowerAscii(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return text;
}

bool IsJpegExtension(const std::wstring& extension) {
  return extension == L".jpg" || extension == L".jpeg" || extension == L".jpe";
}

// The comment block and the file handle are released on leaving, whatever the walk found.
bool IsWholeJpeg(const wchar_t* path) {
  TReadOnlyFile file(path);
  TPicInfo info;
  ReadJpegInfo(file, info);
  return info.frameFound;
}

}  // namespace

// Decides by the name alone: the host calls it for every download and the file stays unopened.
extern "C" __declspec(dllexport) BOOLEAN WINAPI IsSupported(const wchar_t* path) noexcept {
  try {
    return path && IsJpegExtension(LowerAscii(ExtensionOf(path)));
  } catch (...) {
    return FALSE;
  }
}

// The contract has no error channel and nothing may be thrown across it.
extern "C" __declspec(dllexport) BOOLEAN WINAPI Check(const wchar_t* path) noexcept {
  try {
    return path && IsWholeJpeg(path);
  } catch (...) {
    return FALSE;
  }
}
