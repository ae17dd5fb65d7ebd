/*
 * Builds a TXMLNode tree from XML-like text with a lenient scanner, and offers escaping helpers
 * for writing XML. TXMLParser jumps from one '<' to the next and keeps current_, the element that
 * takes new children; start tags descend into it and end tags climb back. An element's text is the
 * trimmed text directly after its start tag, plus text that follows comments inside it. Parsing
 * stops once the document element closes, and anything after that is ignored. LoadFromStream
 * samples the stream to pick a charset, rewinds, decodes the whole stream and then parses it.
 */
#include "common/XMLTree.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwchar>

#include "common/Exceptions.h"
#include "common/FileStream.h"
#include "common/HtmlCharRefs.h"
#include "common/StringReader.h"
#include "common/TextCodec.h"

// ---- nodes ----

static bool SameAscii(const std::wstring& a, const std::wstring& b) {
  // CompareStringOrdinal with TRUE ignores case. Attribute names keep their source spelling, so
  // this is how they are matched.
  return a.size() == b.size() &&
         CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
             CSTR_EQUAL;
}

// The first attribute that matches wins. A missing attribute and an empty value both give "".
std::wstring TXMLNode::Attribute(const std::wstring& name) const {
  for (const auto& attribute : attributes_)
    if (SameAscii(attribute.first, name)) return attribute.second;
  return L"";
}

// name_ is lowercased, so `name` must be passed in lowercase. Only direct children are searched,
// and the first match is returned.
const TXMLNode* TXMLNode::FindChild(const std::wstring& name) const {
  for (const auto& child : children_)
    if (child->name_ == name) return child.get();
  return nullptr;
}

// ---- parser ----

class TXMLParser {
public:
  // text_ is a reference, so the text must outlive the parser. The root is a nameless holder,
  // never an element of the document.
  TXMLParser(const std::wstring& text, TXMLNode& root) : text_(text), current_(&root), root_(&root) {}
  void Run();

private:
  bool StartsAt(size_t at, const wchar_t* prefix) const { return text_.compare(at, wcslen(prefix), prefix) == 0; }
  std::wstring TextUntilNextTag(size_t from) const;
  void Comment(size_t lt);
  void CData(size_t lt);
  void Tag(size_t lt);
  void StartTag(const std::wstring& token, size_t after);
  bool EndTag(const std::wstring& token);
  void Childless(const std::wstring& token);
  TXMLNode* AddElement(const std::wstring& body);
  [[noreturn]] void SyntaxError(const std::wstring& detail) const;

  const std::wstring& text_;
  TXMLNode* current_;
  TXMLNode* root_;
  size_t pos_ = 0;
  // Counts every '<' seen, so syntax errors can name the token, counting from 1.
  int tokenNumber_ = 0;
  int depth_ = 0;
  // Set when the document element's end tag is read; Run then stops scanning.
  bool done_ = false;
};

// Text before the first '<' is never read, because text is collected only by the tag and comment
// handlers.
void TXMLParser::Run() {
  while (!done_) {
    size_t lt = text_.find(L'<', pos_);
    if (lt == std::wstring::npos) break;
    ++tokenNumber_;
    // Comments are tested first because "<!--" also begins with '!' and would otherwise be taken
    // as a childless declaration.
    if (StartsAt(lt + 1, L"!--"))
      Comment(lt);
    else if (StartsAt(lt + 1, L"!["))
      CData(lt);
    else
      Tag(lt);
  }
}

// For example, "<a>  x  </a>" gives "x". DecodeHTMLCharRefs runs only when the text contains '&'.
std::wstring TXMLParser::TextUntilNextTag(size_t from) const {
  size_t end = std::min(text_.find(L'<', from), text_.size());
  while (from < end && IsBlank(text_[from])) ++from;
  while (end > from && IsBlank(text_[end - 1])) --end;
  std::wstring text = text_.substr(from, end - from);
  return text.find(L'&') == std::wstring::npos ? text : DecodeHTMLCharRefs(text);
}

// A comment runs to "-->" (to the end of the text when unterminated); the text after it still
// belongs to the element it interrupted.
void TXMLParser::Comment(size_t lt) {
  // The search starts after "<!--", so "<!-->" does not end itself.
  size_t end = text_.find(L"-->", lt + 4);
  pos_ = end == std::wstring::npos ? text_.size() : end + 3;
  // For example, "<a>x<!--c-->y</a>" leaves a with the text "xy".
  if (current_ != root_) current_->text_ += TextUntilNextTag(pos_);
}

void TXMLParser::CData(size_t lt) {
  size_t start = lt + 2;
  // Only "<![CDATA[" is skipped whole. Any other "<![" keeps its '[' at the start of the content.
  if (StartsAt(lt + 1, L"![CDATA[")) start = lt + 9;
  size_t end = text_.find(L"]]>", start);
  size_t stop = end == std::wstring::npos ? text_.size() : end;
  // The section's content replaces the element's text, unescaped; text after "]]>" is not added.
  if (current_ != root_) current_->text_ = text_.substr(start, stop - start);
  pos_ = end == std::wstring::npos ? text_.size() : end + 3;
}

void TXMLParser::Tag(size_t lt) {
  size_t gt = text_.find(L'>', lt + 1);
  // A tag without '>' runs to the end of the text.
  size_t end = gt == std::wstring::npos ? text_.size() : gt;
  std::wstring token = text_.substr(lt + 1, end - lt - 1);
  pos_ = gt == std::wstring::npos ? text_.size() : gt + 1;
  if (!token.empty() && (token[0] == L'!' || token[0] == L'?'))
    Childless(token);
  else if (!token.empty() && token[0] == L'/')
    done_ = EndTag(token);
  else
    StartTag(token, pos_);
}

// Names end at a blank or '='; values are quoted, or bare up to the next blank. For example, `a="x
// y" b=c d` gives (a, "x y"), (b, "c") and (d, ""). An unterminated quote runs to the end.
static void ParseAttributes(const std::wstring& s, size_t at,
                            std::vector<std::pair<std::wstring, std::wstring>>& out) {
  while (at < s.size()) {
    while (at < s.size() && IsBlank(s[at])) ++at;
    size_t nameStart = at;
    while (at < s.size() && !IsBlank(s[at]) && s[at] != L'=') ++at;
    std::wstring name = s.substr(nameStart, at - nameStart);
    while (at < s.size() && IsBlank(s[at])) ++at;
    std::wstring value;
    if (at < s.size() && s[at] == L'=') {
      ++at;
      while (at < s.size() && IsBlank(s[at])) ++at;
      if (at < s.size() && (s[at] == L'"' || s[at] == L'\'')) {
        wchar_t quote = s[at++];
        size_t close = std::min(s.find(quote, at), s.size());
        value = s.substr(at, close - at);
        at = close + 1;
      } else {
        size_t valueStart = at;
        while (at < s.size() && !IsBlank(s[at])) ++at;
        value = s.substr(valueStart, at - valueStart);
      }
    }
    // Skips pieces without a name, such as a stray "=x".
    if (!name.empty()) out.emplace_back(name, DecodeHTMLCharRefs(value));
  }
}

// Adds an element for a tag body "name attributes..." under the current element.
TXMLNode* TXMLParser::AddElement(const std::wstring& body) {
  size_t nameEnd = 0;
  while (nameEnd < body.size() && !IsBlank(body[nameEnd])) ++nameEnd;
  auto node = std::make_unique<TXMLNode>();
  // sourceName_ keeps the spelling from the source. name_ is lowercased for end-tag matching and
  // FindChild.
  node->sourceName_ = body.substr(0, nameEnd);
  node->name_ = LowerCase(node->sourceName_);
  ParseAttributes(body, nameEnd, node->attributes_);
  node->parent_ = current_;
  current_->children_.push_back(std::move(node));
  // The node lives on the heap through its unique_ptr, so this pointer stays valid as siblings are
  // added.
  return current_->children_.back().get();
}

void TXMLParser::StartTag(const std::wstring& token, size_t after) {
  std::wstring body = TrimRight(token);
  // "<br/>" and "<br />" both give the body "br".
  bool empty = !body.empty() && body.back() == L'/';
  if (empty) body.pop_back();
  TXMLNode* element = AddElement(Trim(body));
  // This is also done for empty elements. In "<a><b/>t</a>" the text "t" goes to b, and a's text
  // is empty.
  element->text_ = TextUntilNextTag(after);
  if (empty) return;
  // Only elements that can take children count toward depth. The limit is checked before current_
  // descends.
  if (++depth_ > TXMLTree::kMaxDepth) SyntaxError(L"入れ子が深すぎます");
  element->closed_ = false;
  current_ = element;
}

// Returns true when the document element has ended.
bool TXMLParser::EndTag(const std::wstring& token) {
  // Names compare in lowercase. An end tag at the top level, or one that names a different
  // element, raises an error showing both names.
  std::wstring name = LowerCase(Trim(token.substr(1)));
  if (current_ == root_ || current_->name_ != name) SyntaxError(current_->name_ + L" != " + name);
  current_->closed_ = true;
  current_ = current_->parent_;
  --depth_;
  // In "<a><b></b></a>", closing b returns false and closing a returns true, which ends Run.
  return current_ == root_;
}

// Declarations and processing instructions: childless elements named "!doctype", "?xml"...
void TXMLParser::Childless(const std::wstring& token) {
  std::wstring body = token;
  // "?xml version="1.0"?" loses its closing '?', giving an element named "?xml" with a version
  // attribute. The caller ensures the token is not empty.
  if (body[0] == L'?' && body.size() > 1 && body.back() == L'?') body.pop_back();
  AddElement(Trim(body));
}

void TXMLParser::SyntaxError(const std::wstring& detail) const {
  throw EXMLTree(TreeErrorText(L"TXMLTree", L"LoadFromStream",
                               L"No." + std::to_wstring(tokenNumber_) + L": " + detail + L"\r\nSyntax Error"));
}

// ---- tree ----

TXMLTree::TXMLTree() : root_(std::make_unique<TXMLNode>()) {}

TXMLTree::~TXMLTree() { Clear(); }

// Each node's children are moved onto the stack before the node is destroyed, so no destructor
// recurses, however deep the tree. The root itself stays.
void TXMLTree::Clear() {
  // Flattened teardown: a deeply nested document must not recurse once per level.
  std::vector<std::unique_ptr<TXMLNode>> pending = std::move(root_->children_);
  root_->children_.clear();
  while (!pending.empty()) {
    std::unique_ptr<TXMLNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children_) pending.push_back(std::move(child));
    node->children_.clear();
  }
}

void TXMLTree::LoadFromText(const std::wstring& text) {
  // If parsing fails, the tree keeps the nodes built before the error.
  Clear();
  TXMLParser(text, *root_).Run();
}

void TXMLTree::LoadFromStream(TStream& stream) {
  // DetectXMLCharset restores the stream position, so the reader starts where the sample began.
  int charset = DetectXMLCharset(stream);
  TStringReader reader;
  reader.Open(stream);
  reader.SetCharset(charset);
  LoadFromText(reader.ReadToEnd());
}

void TXMLTree::LoadFromFile(const std::wstring& path) {
  TFileStream file(path, TFileMode::OpenRead);
  LoadFromStream(file);
}

// ---- charset of an XML text ----

static int CharsetOfName(std::string name) {
  // Unknown names give csAnsi, and "utf-16" is taken as little-endian.
  std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(tolower(c)); });
  if (name == "euc-jp") return csEucJp;
  if (name == "utf-8") return csUtf8;
  if (name == "utf-16") return csUtf16LE;
  return csAnsi;
}

// The value after `key` (searched ignoring case), without quotes, up to a delimiter.
static bool FindDeclaredName(const std::string& lowerSample, const std::string& sample, const char* key,
                             std::string& name) {
  // The key is found in the lowered copy and the name is read from the original at the same
  // offset; per-byte tolower keeps the offsets equal. For example, `encoding="UTF-8"?>` gives
  // "UTF-8". An empty name still returns true.
  size_t at = lowerSample.find(key);
  if (at == std::string::npos) return false;
  at += strlen(key);
  while (at < sample.size() && (sample[at] == '"' || sample[at] == '\'' || sample[at] == ' ')) ++at;
  size_t end = at;
  while (end < sample.size() && !strchr("\"'; \t\r\n>/?", sample[end])) ++end;
  name = sample.substr(at, end - at);
  return true;
}

// For text the reader leaves to the ANSI code page: UTF-16 without a mark shows as "<" followed by
// a zero byte; otherwise a meta charset or the declaration's encoding names the charset.
static int RefineAnsiGuess(const std::string& fullSample) {
  std::string head = fullSample.substr(0, 256);
  size_t open = head.find(std::string("<\0", 2));
  size_t close = head.find(std::string(">\0", 2));
  // A "<" followed by a zero byte, ahead of any ">" followed by a zero byte, marks UTF-16.
  if (open != std::string::npos && (close == std::string::npos || open < close)) return csUtf16LE;
  std::string sample = fullSample.substr(0, 4096);
  std::string lower = sample;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(tolower(c)); });
  std::string name;
  // A meta charset is checked first, searching only from the first "<meta" on, and wins over the
  // declaration's encoding.
  size_t meta = lower.find("<meta");
  if (meta != std::string::npos) {
    std::string fromMeta = lower.substr(meta);
    if (FindDeclaredName(fromMeta, sample.substr(meta), "charset=", name)) return CharsetOfName(name);
  }
  if (FindDeclaredName(lower, sample, "encoding=", name)) return CharsetOfName(name);
  return csAnsi;
}

int DetectXMLCharset(TStream& stream) {
  int64_t start = stream.Position();
  std::string sample(60000, '\0');
  size_t got = 0;
  // Read may return less than asked, so the loop fills the sample up to 60000 bytes or until the
  // stream ends.
  while (got < sample.size()) {
    size_t n = stream.Read(&sample[got], sample.size() - got);
    if (n == 0) break;
    got += n;
  }
  sample.resize(got);
  stream.SetPosition(start);
  TCharsetGuess guess = GuessCharset(sample.data(), sample.size());
  // Any answer from GuessCharset other than csAnsi is taken as it is.
  if (guess.charset != csAnsi) return guess.charset;
  return RefineAnsiGuess(sample);
}

// ---- writing helpers ----

std::wstring EscapeXMLText(const std::wstring& text) {
  // Only '&' and '<' are escaped; '>' and quotes pass unchanged.
  if (text.find_first_of(L"&<") == std::wstring::npos) return text;
  std::wstring out;
  out.reserve(text.size() + 16);
  for (wchar_t c : text) {
    if (c == L'&')
      out += L"&amp;";
    else if (c == L'<')
      out += L"&lt;";
    else
      out += c;
  }
  return out;
}

// The name is not escaped. For example, (L"  ", L"size", L"a<b") gives "  <size>a&lt;b</size>".
std::wstring XMLElementLine(const std::wstring& indent, const std::wstring& name, const std::wstring& value) {
  return indent + L"<" + name + L">" + EscapeXMLText(value) + L"</" + name + L">";
}
