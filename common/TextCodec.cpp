/*
 * Converts between wide text and code-page bytes through MultiByteToWideChar and
 * WideCharToMultiByte, splitting long input into pieces that fit an int. DecodeCharset and
 * EncodeCharset handle UTF-16 by hand and map the other charset numbers to code pages. It also
 * holds the trimming, lower-casing and locale comparison helpers.
 */
#include "common/TextCodec.h"

#include <windows.h>

#include <climits>

#include "common/Exceptions.h"

// MultiByteToWideChar takes int lengths: longer input is converted in pieces that end after a
// line feed, a byte that is never part of a multi-byte character in any of our code pages.
static size_t SafeCutForMultiByte(const char* bytes, size_t count, size_t limit) {
  if (count <= limit) return count;
  // It looks back at most half the limit for a line feed; with none in that range, the piece is
  // cut at the limit itself.
  for (size_t cut = limit; cut > limit / 2; --cut) {
    if (bytes[cut - 1] == '\n') return cut;
  }
  return limit;
}

std::wstring CodePageToWide(unsigned codePage, const char* bytes, size_t count) {
  std::wstring out;
  const size_t limit = INT_MAX / 2;
  while (count > 0) {
    size_t piece = SafeCutForMultiByte(bytes, count, limit);
    // The first call only measures: with a null buffer it returns the wide length. A piece that
    // cannot be converted returns 0 and adds nothing to the output.
    int needed = MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(piece), nullptr, 0);
    if (needed > 0) {
      size_t at = out.size();
      out.resize(at + needed);
      MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(piece), &out[at], needed);
    }
    bytes += piece;
    count -= piece;
  }
  return out;
}

std::string WideToCodePage(unsigned codePage, const wchar_t* text, size_t count) {
  std::string out;
  const size_t limit = INT_MAX / 4;
  while (count > 0) {
    size_t piece = count <= limit ? count : limit;
    // A high surrogate at the cut is left for the next piece, so a surrogate pair is never
    // converted in two halves.
    if (piece < count && IS_HIGH_SURROGATE(text[piece - 1])) --piece;
    int needed =
        WideCharToMultiByte(codePage, 0, text, static_cast<int>(piece), nullptr, 0, nullptr, nullptr);
    if (needed > 0) {
      size_t at = out.size();
      out.resize(at + needed);
      WideCharToMultiByte(codePage, 0, text, static_cast<int>(piece), &out[at], needed, nullptr,
                          nullptr);
    }
    text += piece;
    count -= piece;
  }
  return out;
}

// Each of these pairs fixes a code page: CP_ACP is the system's ANSI page, CP_UTF8 is UTF-8 and
// cpEucJp is EUC-JP.
std::wstring AnsiToWide(const std::string& b) { return CodePageToWide(CP_ACP, b.data(), b.size()); }
std::string WideToAnsi(const std::wstring& t) { return WideToCodePage(CP_ACP, t.data(), t.size()); }
std::wstring Utf8ToWide(const std::string& b) { return CodePageToWide(CP_UTF8, b.data(), b.size()); }
std::string WideToUtf8(const std::wstring& t) { return WideToCodePage(CP_UTF8, t.data(), t.size()); }
std::wstring EucJpToWide(const std::string& b) { return CodePageToWide(cpEucJp, b.data(), b.size()); }
std::string WideToEucJp(const std::wstring& t) { return WideToCodePage(cpEucJp, t.data(), t.size()); }

static std::wstring Utf16ToWide(const char* bytes, size_t count, bool bigEndian) {
  std::wstring out(count / 2, L'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    // The byte order decides which byte of each pair is the low one: LE bytes 42 30 and BE bytes
    // 30 42 both give U+3042.
    auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
    auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
    out[i] = static_cast<wchar_t>(lo | (hi << 8));
  }
  return out;
}

static unsigned CodePageOfCharset(int charset) {
  switch (charset) {
    case csEucJp: return cpEucJp;
    case csUtf8: return CP_UTF8;
    // Charset 0, and any number not listed, uses the system ANSI code page.
    default: return CP_ACP;
  }
}

std::wstring DecodeCharset(int charset, const char* bytes, size_t count) {
  if (charset == csUtf16LE) return Utf16ToWide(bytes, count, false);
  if (charset == csUtf16BE) return Utf16ToWide(bytes, count, true);
  return CodePageToWide(CodePageOfCharset(charset), bytes, count);
}

std::string EncodeCharset(int charset, const std::wstring& text) {
  if (charset == csUtf16LE) {
    std::string out(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
      // The low byte comes first, so U+3042 becomes 42 30. No mark is added here;
      // WriteByteOrderMark writes it.
      out[2 * i] = static_cast<char>(text[i] & 0xFF);
      out[2 * i + 1] = static_cast<char>((text[i] >> 8) & 0xFF);
    }
    return out;
  }
  if (charset == csUtf16BE) throw EStreamError(L"UTF-16 big-endian cannot be written");
  return WideToCodePage(CodePageOfCharset(charset), text.data(), text.size());
}

std::wstring TrimLeft(const std::wstring& s) {
  size_t first = 0;
  while (first < s.size() && IsBlank(s[first])) ++first;
  return s.substr(first);
}

std::wstring TrimRight(const std::wstring& s) {
  size_t end = s.size();
  while (end > 0 && IsBlank(s[end - 1])) --end;
  return s.substr(0, end);
}

std::wstring Trim(const std::wstring& s) {
  size_t first = 0, end = s.size();
  while (first < end && IsBlank(s[first])) ++first;
  while (end > first && IsBlank(s[end - 1])) --end;
  return s.substr(first, end - first);
}

std::wstring LowerCase(std::wstring s) {
  bool ascii = true;
  for (wchar_t& c : s) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    else if (c >= 0x80) ascii = false;
  }
  // Only text beyond ASCII needs the system's case tables.
  if (!ascii) CharLowerBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

int CompareTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  int result = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                              b.data(), static_cast<int>(b.size()));
  // CompareStringW returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN (1, 2, 3), so
  // subtracting CSTR_EQUAL gives -1, 0 or 1.
  return result - CSTR_EQUAL;
}
