/*
 * Turns a second start's arguments into one CR LF text and back, and maps positional fields onto a
 * request. BuildRequestText and SplitRequestText undo each other, empty arguments included: {"a",
 * "", "b"} becomes "a\r\n\r\nb\r\n" and splits back into the same three.
 */
#include "app/intake/MakeRequestDownloadItem.h"

#include <windows.h>

#include "common/TextCodec.h"

namespace {

std::wstring Field(const std::vector<std::wstring>& fields, size_t position) {
  // Positions count from 1; a position past the end gives an empty field.
  return position <= fields.size() ? fields[position - 1] : std::wstring();
}

// Header lines travel on one command-line argument with backslash + "n" between them.
std::wstring HeaderLines(const std::wstring& text) {
  std::wstring result;
  for (size_t at = 0; at < text.size(); ++at) {
    // Only a backslash followed by n is replaced: "A: 1\nB: 2" written with a literal backslash
    // becomes two CR LF separated lines, and a trailing lone backslash stays as it is.
    if (text[at] == L'\\' && at + 1 < text.size() && text[at + 1] == L'n') {
      result += L"\r\n";
      ++at;
    } else {
      result += text[at];
    }
  }
  return result;
}

bool IsPost(const std::wstring& method) {
  return CompareStringOrdinal(method.c_str(), -1, L"POST", -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::optional<TMakeRequestDownloadItem> RequestFromParams(const std::vector<std::wstring>& fields) {
  TMakeRequestDownloadItem request;
  request.location = Field(fields, 1);
  if (!request.location.empty() && request.location[0] == L'-') return std::nullopt;
  request.fileName = Field(fields, 2);
  request.headers = HeaderLines(Field(fields, 3));
  request.methodType = IsPost(Field(fields, 4)) ? rmPost : rmGet;
  request.postData = WideToAnsi(Field(fields, 6));
  request.client = true;
  return request;
}

std::wstring BuildRequestText(const std::vector<std::wstring>& arguments) {
  std::wstring text;
  for (const std::wstring& argument : arguments) text += argument + L"\r\n";
  return text;
}

std::vector<std::wstring> SplitRequestText(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t from = 0;
  for (size_t end; (end = text.find(L"\r\n", from)) != std::wstring::npos; from = end + 2)
    lines.push_back(text.substr(from, end - from));
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}
