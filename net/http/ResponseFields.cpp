#include "net/http/ResponseFields.h"

#include <limits>
#include <vector>

#include "common/Exceptions.h"
#include "common/TextCodec.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool ParseDecimal(const std::wstring& text, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  if (i == text.size()) return false;
  uint64_t magnitude = 0;
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    const uint64_t digit = static_cast<uint64_t>(text[i] - L'0');
    if (magnitude > (limit - digit) / 10) return false;  // checked before it could wrap
    magnitude = magnitude * 10 + digit;
  }
  value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::wstring Unquoted(const std::wstring& value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

bool IsFileNameKey(const std::wstring& name) { return LowerCase(name) == L"filename"; }

// "C:name" and "name:stream" are no plain names on this system either, so ":" cuts as well.
std::wstring LastPathElement(const std::wstring& name) {
  size_t cut = name.find_last_of(L"/\\:");
  std::wstring last = cut == std::wstring::npos ? name : name.substr(cut + 1);
  if (last == L"." || last == L"..") return L"";
  return last;
}

}  // namespace

bool TryParseDecimal64(const std::wstring& text, int64_t& value) { return ParseDecimal(text, value); }

bool IsStatusLine(const std::string& line) {
  static const char prefix[] = "http/";
  if (line.size() < 5) return false;
  for (size_t i = 0; i < 5; ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

TStatusLine ParseStatusLine(const std::string& line) {
  TStatusLine status;
  size_t first = line.find(' ');
  if (first == std::string::npos) return status;
  size_t second = line.find(' ', first + 1);
  std::string code = line.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                        : second - first - 1);
  int64_t value = 0;
  if (ParseDecimal(AnsiToWide(code), value) && value >= std::numeric_limits<int>::min() &&
      value <= std::numeric_limits<int>::max())
    status.Code = static_cast<int>(value);
  if (second != std::string::npos) status.ReasonPhrase = line.substr(second + 1);
  return status;
}

int64_t ParseContentLength(const std::wstring& value) {
  std::wstring text = value;
  if (!text.empty() && !IsDigit(text.back())) text.back() = L' ';
  int64_t length = 0;
  return ParseDecimal(Trim(text), length) ? length : -1;
}

int64_t ParseContentRangeTotal(const std::wstring& value) {
  size_t slash = value.find(L'/');
  std::wstring total = slash == std::wstring::npos ? L"" : Trim(value.substr(slash + 1));
  int64_t length = 0;
  if (!ParseDecimal(total, length)) throw EConvertError(total + L" は数値に変換できません");
  return length;
}

int64_t ParseChunkSize(const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  size_t end = line.find_first_of(" \t;", start);
  if (end == std::string::npos) end = line.size();
  if (end == start) return 0;
  while (start + 1 < end && line[start] == '0') ++start;
  if (end - start > 15) return 0;  // 15 digits stay far inside 64 bits
  int64_t size = 0;
  for (size_t i = start; i < end; ++i) {
    int digit = HexDigit(line[i]);
    if (digit < 0) return 0;
    size = size * 16 + digit;
  }
  return size;
}

std::wstring SuggestedFileName(const std::wstring& contentDisposition) {
  size_t start = 0;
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
