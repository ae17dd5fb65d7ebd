/*
 * Reduces a reference to the text a browser would request. Blanks and the fragment go first, then
 * unsafe characters are percent-encoded, and only then does TURI parse the text; its host is
 * lowercased and its path loses dot segments. ResolvePartURL makes the base canonical before any
 * joining, so a relative reference never resolves against a base that is not web or has no host.
 * CodePageOfCharset supplies the code page EscapeURL uses for the query.
 */
#include "archive/PartURL.h"

#include <windows.h>

#include <vector>

#include "common/TextCodec.h"
#include "net/uri/URI.h"

namespace {

// Only ASCII letters change, so the result does not depend on the locale.
std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool IsUrlBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f'; }

// Browsers drop leading and trailing blanks and every tab and line break inside a URL.
std::wstring StripBlanks(const std::wstring& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsUrlBlank(text[first])) ++first;
  while (last > first && IsUrlBlank(text[last - 1])) --last;
  std::wstring kept;
  // Inside the URL only tab, CR and LF are dropped; a space or form feed stays for EscapeURL to
  // encode. For example, " a\tb c\n" becomes "ab c".
  for (size_t i = first; i < last; ++i)
    if (text[i] != L'\t' && text[i] != L'\n' && text[i] != L'\r') kept += text[i];
  return kept;
}

void AppendEscaped(std::wstring& out, const std::string& bytes) {
  static const wchar_t hex[] = L"0123456789ABCDEF";
  for (unsigned char b : bytes) {
    out += L'%';
    out += hex[b >> 4];
    out += hex[b & 15];
  }
}

// '%' is not in the list, so escapes already in the URL pass through unchanged and are never
// doubled.
bool NeedsEscape(wchar_t c) {
  return c <= 0x20 || c >= 0x7f || c == L'"' || c == L'<' || c == L'>' || c == L'`' || c == L'{' ||
         c == L'}' || c == L'|' || c == L'^';
}

// Characters a URL cannot carry as they are, percent-encoded; "%" stays (it is taken as an
// escape already made). In http URLs a backslash is a slash, as browsers read it.
std::wstring EscapeURL(const std::wstring& url, unsigned codePage) {
  std::wstring out;
  bool query = false;
  for (size_t i = 0; i < url.size(); ++i) {
    wchar_t c = url[i];
    // Everything from the first '?' on counts as query, so a backslash there stays a backslash.
    if (c == L'?') query = true;
    if (c == L'\\' && !query) {
      out += L'/';
      continue;
    }
    if (!NeedsEscape(c)) {
      out += c;
      continue;
    }
    // A high surrogate is taken together with the next character so the pair encodes as one code
    // point. In the path the bytes are UTF-8, so é gives %C3%A9; in the query they come from the
    // page's code page.
    size_t length = (c >= 0xd800 && c <= 0xdbff && i + 1 < url.size()) ? 2 : 1;
    AppendEscaped(out, query ? WideToCodePage(codePage, &url[i], length) : WideToUtf8(url.substr(i, length)));
    i += length - 1;
  }
  return out;
}

std::wstring SchemeOf(const std::wstring& url) {
  for (size_t i = 0; i < url.size(); ++i) {
    wchar_t c = url[i];
    // A letter must come first, with digits and + - . allowed only after it. ":x" and "a/b" both
    // give no scheme.
    if (c == L':') return i ? LowerCase(url.substr(0, i)) : std::wstring();
    bool allowed = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (i > 0 && ((c >= L'0' && c <= L'9') ||
                                                                                       c == L'+' || c == L'-' || c == L'.'));
    if (!allowed) return std::wstring();
  }
  return std::wstring();
}

bool IsWebScheme(const std::wstring& scheme) { return scheme == L"http" || scheme == L"https"; }

std::wstring WithoutFragment(const std::wstring& url) { return url.substr(0, url.find(L'#')); }

// "." and ".." steps of the path taken out, as a browser does before it asks for the URL.
void RemoveDotSegments(TURI& uri) {
  std::vector<std::wstring> kept;
  for (const std::wstring& segment : uri.Segments().Items()) {
    if (segment == L".") continue;
    if (segment == L"..") {
      // A ".." at the root is dropped instead of climbing above it, so /../b gives /b.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(segment);
  }
  std::wstring document = uri.Document();
  // The last step is held apart as the document. /a/b/.. ends as /a/ with an empty document.
  if (document == L"." || document == L"..") {
    if (document == L".." && !kept.empty()) kept.pop_back();
    document.clear();
  }
  // Steps are only ever removed, so an unchanged count means nothing changed and the URI is left
  // alone.
  if (kept.size() != uri.Segments().Count()) {
    uri.Segments().Clear();
    for (const std::wstring& segment : kept) uri.Segments().Add(segment);
  }
  if (document != uri.Document()) uri.SetDocument(document);
}

}  // namespace

std::wstring CanonicalPartURL(const std::wstring& url, unsigned codePage) {
  std::wstring text = EscapeURL(WithoutFragment(StripBlanks(url)), codePage);
  if (!IsWebScheme(SchemeOf(text))) return std::wstring();
  TURI uri(text);
  if (uri.Host().empty()) return std::wstring();
  // Host names compare case-blind, so the archive lowercases them.
  uri.SetHost(LowerCase(uri.Host()));
  RemoveDotSegments(uri);
  return uri.GetTextWithFlags(TURI::flagsNoFragment);
}

std::wstring ResolvePartURL(const std::wstring& base, const std::wstring& reference, unsigned codePage) {
  std::wstring relative = StripBlanks(reference);
  // An empty reference or a bare fragment means the page itself, which is never a separate part.
  if (relative.empty() || relative[0] == L'#') return std::wstring();  // the document itself
  std::wstring scheme = SchemeOf(relative);
  if (!scheme.empty()) return IsWebScheme(scheme) ? CanonicalPartURL(relative, codePage) : std::wstring();
  // Without a canonical web base, no relative reference resolves.
  std::wstring absoluteBase = CanonicalPartURL(base, codePage);
  if (absoluteBase.empty()) return std::wstring();
  if (relative.compare(0, 2, L"//") == 0 || relative.compare(0, 2, L"\\\\") == 0)
    return CanonicalPartURL(SchemeOf(absoluteBase) + L":" + relative, codePage);
  if (relative[0] == L'?')
    return CanonicalPartURL(absoluteBase.substr(0, absoluteBase.find(L'?')) + relative, codePage);
  // The query goes around the URL model, which would take a colon in it for a scheme.
  std::wstring escaped = EscapeURL(WithoutFragment(relative), codePage);
  size_t question = escaped.find(L'?');
  std::wstring path = escaped.substr(0, question);
  std::wstring query = question == std::wstring::npos ? std::wstring() : escaped.substr(question);
  TURI resolved;
  resolved.Resolve(absoluteBase, path.empty() ? L"./" : path);
  // The joined text goes through escaping again, which leaves existing %XX alone.
  return CanonicalPartURL(resolved.GetTextWithFlags(TURI::flagsNoFragment) + query, codePage);
}

unsigned CodePageOfCharset(const std::string& charset) {
  std::string name = AsciiLower(charset);
  if (name == "utf-8" || name == "utf8") return CP_UTF8;
  if (name == "shift_jis" || name == "shift-jis" || name == "sjis" || name == "x-sjis" || name == "windows-31j" ||
      name == "cp932" || name == "ms_kanji")
    return 932;
  if (name == "euc-jp" || name == "x-euc-jp" || name == "euc_jp") return cpEucJp;
  if (name == "iso-2022-jp") return 50220;
  // ISO-8859-1 and US-ASCII are read as Windows-1252, which contains them.
  if (name == "iso-8859-1" || name == "latin1" || name == "windows-1252" || name == "us-ascii") return 1252;
  // An empty or unknown name falls back to the system ANSI code page.
  return CP_ACP;
}
