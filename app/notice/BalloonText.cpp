/*
 * Builds the balloon's text in three passes. PlainLines drops the tags and the content of hidden
 * elements and collapses white space, then character references are decoded, then TrimLines strips
 * blanks from both ends of each line. ReadBalloonTemplate supplies the template, which is empty
 * when the file is missing or unreadable.
 */
#include "app/notice/BalloonText.h"

#include <cwctype>

#include "common/FileStream.h"
#include "common/FileSystem.h"
#include "common/HtmlCharRefs.h"
#include "common/StringReader.h"
#include "common/TextCodec.h"

namespace {

std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
  // Searching on after the inserted text means a message that itself contains "%MESSAGE%" is not
  // replaced again.
  for (size_t at = 0; (at = text.find(from, at)) != std::wstring::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// The element name of a tag's inside ("br /" → "br", "/style" → "/style").
std::wstring TagName(const std::wstring& inside) {
  // A closing tag's search starts past its slash, so the slash stays in the name.
  size_t end = inside.find_first_of(L" \t\r\n/>", inside.empty() || inside[0] != L'/' ? 0 : 1);
  return LowerCase(inside.substr(0, end));
}

// Elements whose content is no text to show.
bool IsHiddenElement(const std::wstring& name) {
  return name == L"head" || name == L"style" || name == L"script" || name == L"title";
}

// Markup out, "<br>" as a line break, runs of white space as one blank (as a page shows them).
std::wstring PlainLines(const std::wstring& html) {
  std::wstring text, hiddenUntil;
  for (size_t at = 0; at < html.size();) {
    if (html[at] == L'<') {
      size_t close = html.find(L'>', at);
      if (close == std::wstring::npos) break;
      std::wstring name = TagName(html.substr(at + 1, close - at - 1));
      at = close + 1;
      // Inside a hidden element only its closing tag counts: "<style>p<b>x</b></style>" drops
      // everything up to "</style>".
      if (!hiddenUntil.empty()) { if (name == hiddenUntil) hiddenUntil.clear(); continue; }
      if (IsHiddenElement(name)) hiddenUntil = L"/" + name;
      else if (name == L"br") text += L'\n';
      continue;
    }
    wchar_t c = html[at++];
    if (!hiddenUntil.empty()) continue;
    // Blanks never start the text or a line: "a \n\t b" gives "a b".
    if (std::iswspace(c)) { if (!text.empty() && text.back() != L' ' && text.back() != L'\n') text += L' '; }
    else text += c;
  }
  return text;
}

std::wstring TrimLines(const std::wstring& text) {
  std::wstring result, line;
  auto flush = [&] {
    size_t first = line.find_first_not_of(L' ');
    if (!result.empty()) result += L'\n';
    // An all-blank line stays as an empty line.
    if (first != std::wstring::npos) result += line.substr(first, line.find_last_not_of(L' ') - first + 1);
    line.clear();
  };
  for (wchar_t c : text) {
    if (c == L'\n') flush();
    else line += c;
  }
  flush();
  return result;
}

}  // namespace

std::wstring BalloonText(const std::wstring& html, const std::wstring& message) {
  std::wstring page = html.empty() ? message : ReplaceAll(html, L"%MESSAGE%", message);
  // Decoding after stripping keeps "&lt;b&gt;" as visible text rather than a tag.
  return TrimLines(DecodeHTMLCharRefs(PlainLines(page)));
}

std::wstring ReadBalloonTemplate(const std::wstring& folder) {
  std::wstring path = folder + L"balloon.html";
  if (!FileExists(path)) return {};
  try {
    TFileStream file(path, TFileMode::OpenRead);
    TStringReader reader;
    reader.Open(file);
    return reader.ReadToEnd();
  } catch (const std::exception&) {
    return {};  // an unreadable template shows the message alone
  }
}
