// htmlprobe.dll: the completeness checker for HTML pages. The download manager loads it from its
// "CompleteChecker\" folder, asks "IsSupported" about every finished download and, for the pages
// it takes, "Check" whether the page arrived whole: a page is whole when both its opening and its
// closing html tag are there. A page judged incomplete is deleted and fetched again, so every
// doubt here (unreadable, cut short) answers "incomplete".
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/Handles.h"

namespace {

std::string ToAnsi(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  bytes.resize(static_cast<size_t>(size) - 1);  // the terminating zero
  return bytes;
}

// The text from the last "." after the last "\" or ":" of an ANSI path. The second byte of a
// double-byte character can equal "\" (as in Shift_JIS "表"), so it is stepped over with its
// lead byte.
std::string ExtensionOf(const std::string& path) {
  size_t start = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (IsDBCSLeadByte(static_cast<BYTE>(c)))
      ++i;
    else if (c == '.')
      start = i;
    else if (c == '\\' || c == ':')
      start = std::string::npos;
  }
  return start == std::string::npos ? std::string() : path.substr(start);
}

template <typename Bytes>
void LowerAscii(Bytes& bytes) {
  for (char& c : bytes)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

bool IsHtmlExtension(std::string extension) {
  LowerAscii(extension);
  return extension == ".html" || extension == ".htm" || extension == ".shtm" ||
         extension == ".shtml";
}

// The whole page in one block of its size, filled by one read loop: the searches below need it
// all at once, and a page that is shorter than its size said is not trusted.
std::vector<char> ReadWholeFile(const wchar_t* path) {
  UniqueFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) throw std::runtime_error("cannot open the page");
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) throw std::runtime_error("cannot size the page");

  std::vector<char> bytes(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    if (!ReadFile(file.Get(), bytes.data() + done, ask, &got, nullptr) || got == 0)
      throw std::runtime_error("cannot read the page");
    done += got;
  }
  return bytes;
}

// Tags are found by plain substring search, wherever they stand (a comment or a script included)
// and in whatever order.
bool HasBothHtmlTags(const wchar_t* path) {
  std::vector<char> bytes = ReadWholeFile(path);
  LowerAscii(bytes);
  std::string_view page(bytes.data(), bytes.size());
  return page.find("<html") != std::string_view::npos &&
         page.find("</html>") != std::string_view::npos;
}

}  // namespace

// Decides by the name alone: the host calls it for every download and the file stays unopened.
extern "C" __declspec(dllexport) BOOLEAN WINAPI IsSupported(const wchar_t* path) noexcept {
  try {
    return path && IsHtmlExtension(ExtensionOf(ToAnsi(path)));
  } catch (...) {
    return FALSE;
  }
}

// The contract has no error channel and nothing may be thrown across it.
extern "C" __declspec(dllexport) BOOLEAN WINAPI Check(const wchar_t* path) noexcept {
  try {
    return path && HasBothHtmlTags(path);
  } catch (...) {
    return FALSE;
  }
}
