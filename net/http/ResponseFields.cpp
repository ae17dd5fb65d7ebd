/*
 * Readers built on the shared decimal, hex and trim helpers. The status-line and range readers
 * write their output only after every check has passed (the ranges through a local TContentRange
 * or TRequestedRange), so a failed call leaves the caller's value as it was. SuggestedFileName
 * walks the ";"-separated parameters of the value in order and stops at the first filename key.
 */
#include "net/http/ResponseFields.h"

#include "common/TextCodec.h"
#include "common/TextParsing.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Only a matching pair of the same quote character is removed; a lone quote character is kept as
// it is.
std::wstring Unquoted(const std::wstring& value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

bool IsFileNameKey(const std::wstring& name) { return LowerCase(name) == L"filename"; }

// "C:name" and "name:stream" are no plain names on this system either, so ":" cuts as well.
std::wstring LastPathElement(const std::wstring& name) {
  // "dir/sub\a.txt" gives "a.txt"; a name that ends in a separator gives "".
  size_t cut = name.find_last_of(L"/\\:");
  std::wstring last = cut == std::wstring::npos ? name : name.substr(cut + 1);
  if (last == L"." || last == L"..") return L"";
  return last;
}

// "first-last" with both numbers, or "first-" when an open end is allowed (last := -1).
bool ParseSpan(const std::wstring& text, bool openEnd, int64_t& first, int64_t& last) {
  size_t dash = text.find(L'-');
  if (dash == std::wstring::npos || !ParseDecimal(text.substr(0, dash), first) || first < 0)
    return false;
  std::wstring tail = text.substr(dash + 1);
  // Content-Range passes openEnd false, so "bytes 5-/10" is refused there, while a request's
  // "bytes=5-" is accepted.
  if (tail.empty() && openEnd) {
    last = -1;
    return true;
  }
  return ParseDecimal(tail, last) && last >= first;
}

}  // namespace

bool IsStatusLine(const std::string& line) { return StartsWithNoCase(line, "HTTP/"); }

bool ParseStatusLine(const std::string& line, TStatusLine& status) {
  if (!IsStatusLine(line)) return false;
  size_t blank = line.find(' ');
  if (blank == std::string::npos) return false;
  // The version: digits, optionally a point and more digits ("1.1", "1.0", "2").
  std::string version = line.substr(5, blank - 5);
  size_t point = version.find('.');
  int major = 0, minor = 0;
  if (!ParseDecimal(version.substr(0, point), major) || major < 0 ||
      (point != std::string::npos &&
       (!ParseDecimal(version.substr(point + 1), minor) || minor < 0)))
    return false;
  std::string code = line.substr(blank + 1, 3);
  int value = 0;
  // A line that ends after one or two digits gives a code shorter than three; a leading "-" is
  // refused before ParseDecimal could read it as a sign.
  if (code.size() != 3 || code[0] == '-' || !ParseDecimal(code, value)) return false;
  // "HTTP/1.1 200 OK": the blank is at 8, the version "1.1", the code "200", position 12 holds a
  // blank and the reason is "OK"; "HTTP/1.1 2000" fails because position 12 is a digit.
  size_t after = blank + 4;
  if (after < line.size() && line[after] != ' ') return false;
  status.Code = value;
  status.ReasonPhrase = after < line.size() ? line.substr(after + 1) : "";
  return true;
}

int64_t ParseContentLength(const std::wstring& value) {
  std::wstring text = value;
  // "1234;" becomes "1234 " and reads as 1234; only the last character is dropped, so "12a4" gives
  // -1.
  if (!text.empty() && !IsDigit(text.back())) text.back() = L' ';
  int64_t length = 0;
  return ParseDecimal(Trim(text), length) ? length : -1;
}

bool ParseContentRange(const std::wstring& value, TContentRange& range) {
  std::wstring text = Trim(value);
  // The unit must be followed by a blank: "bytes 0-99/100" passes, "bytes=0-99/100" does not.
  if (!StartsWithNoCase(text, L"bytes") || text.size() < 6 || !IsBlank(text[5])) return false;
  text = Trim(text.substr(5));
  size_t slash = text.find(L'/');
  if (slash == std::wstring::npos) return false;
  TContentRange parsed;
  if (!ParseSpan(Trim(text.substr(0, slash)), false, parsed.First, parsed.Last)) return false;
  std::wstring total = Trim(text.substr(slash + 1));
  // Last is a zero-based byte index, so the total must exceed it: "0-99/100" passes, "0-99/99"
  // fails.
  if (total != L"*" && (!ParseDecimal(total, parsed.Total) || parsed.Total <= parsed.Last))
    return false;
  range = parsed;
  return true;
}

bool ParseRequestedRange(const std::wstring& value, TRequestedRange& range) {
  std::wstring text = Trim(value);
  if (!StartsWithNoCase(text, L"bytes=")) return false;
  TRequestedRange parsed;
  if (!ParseSpan(Trim(text.substr(6)), true, parsed.First, parsed.Last)) return false;
  range = parsed;
  return true;
}

bool ParseChunkSize(const std::string& line, int64_t& size) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  size_t end = line.find_first_of(" \t;", start);
  if (end == std::string::npos) end = line.size();
  // After the size only blanks may come, and then only the end or an extension.
  size_t rest = line.find_first_not_of(" \t", end);
  if (rest != std::string::npos && line[rest] != ';') return false;
  return ParseHex(line.substr(start, end - start), size);
}

std::wstring SuggestedFileName(const std::wstring& contentDisposition) {
  size_t start = 0;
  // Running while start <= size examines the text after the last ";" too; "attachment;
  // filename="a.txt"" yields "a.txt". A "filename*" key does not match IsFileNameKey.
  while (start <= contentDisposition.size()) {
    size_t end = contentDisposition.find(L';', start);
    if (end == std::wstring::npos) end = contentDisposition.size();
    std::wstring part = contentDisposition.substr(start, end - start);
    size_t equals = part.find(L'=');
    if (equals != std::wstring::npos && IsFileNameKey(Trim(part.substr(0, equals))))
      return LastPathElement(Unquoted(Trim(part.substr(equals + 1))));
    start = end + 1;
  }
  return L"";
}
