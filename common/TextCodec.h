// Text in two forms: wide (UTF-16, std::wstring) for everything the user sees or names, and 8-bit
// (std::string) in a code page for what goes over the wire or into old files. Conversions go
// through the system's code pages; the charset numbers are those of the text streams:
// 0 ANSI (system code page), 1 EUC-JP, 2 UTF-8, 3 UTF-16 big-endian, 4 UTF-16 little-endian.
#pragma once
#include <cstddef>
#include <string>

enum TCharset : int {
  csAnsi = 0,
  csEucJp = 1,
  csUtf8 = 2,
  csUtf16BE = 3,
  csUtf16LE = 4,
};

constexpr unsigned cpEucJp = 20932;

std::wstring CodePageToWide(unsigned codePage, const char* bytes, size_t count);
std::string WideToCodePage(unsigned codePage, const wchar_t* text, size_t count);

std::wstring AnsiToWide(const std::string& bytes);
std::string WideToAnsi(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& bytes);
std::string WideToUtf8(const std::wstring& text);
std::wstring EucJpToWide(const std::string& bytes);
std::string WideToEucJp(const std::wstring& text);

// Bytes of a text stream in `charset` to wide text and back. UTF-16 input of an odd byte count
// loses its last byte; writing charset 3 is not supported (EStreamError).
std::wstring DecodeCharset(int charset, const char* bytes, size_t count);
std::string EncodeCharset(int charset, const std::wstring& text);

// Blanks are every character up to U+0020, as the settings and XML readers define them.
inline bool IsBlank(wchar_t c) { return c <= L' '; }
std::wstring Trim(const std::wstring& s);
std::wstring TrimLeft(const std::wstring& s);
std::wstring TrimRight(const std::wstring& s);

std::wstring LowerCase(std::wstring s);

// Name comparison of the settings tree: whole strings, ignoring case, by the user's locale.
// Returns <0, 0 or >0.
int CompareTextIgnoringCase(const std::wstring& a, const std::wstring& b);
