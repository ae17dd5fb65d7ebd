#include "archive/HtmlTokenizer.h"

namespace {

bool IsHtmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Elements whose content is not markup.
bool HasRawText(const std::string& name) {
  return name == "script" || name == "style" || name == "textarea" || name == "title" || name == "xmp";
}

bool StartsWithAt(const std::string& text, size_t at, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (at + i >= text.size() || AsciiLower(text[at + i]) != prefix[i]) return false;
  return true;
}

}  // namespace

const std::string* THtmlToken::Attribute(const std::string& name) const {
  for (const THtmlAttribute& attribute : Attributes)
    if (attribute.Name == name) return &attribute.Value;
  return nullptr;
}

bool THtmlTokenizer::Next(THtmlToken& token) {
  token = THtmlToken();
  if (at_ >= html_.size()) return false;
  if (!rawTextEnd_.empty()) {
    ReadRawText(token);
    return true;
  }
  if (html_[at_] == '<' && ReadMarkup(token)) return true;
  // Text runs to the next "<" that starts markup; a "<" that does not is text itself.
  size_t start = at_++;
  while (at_ < html_.size() && html_[at_] != '<') ++at_;
  token.Type = THtmlToken::TType::Text;
  token.Text = html_.substr(start, at_ - start);
  return true;
}

// At a "<": false when it starts nothing (the "<" is then text).
bool THtmlTokenizer::ReadMarkup(THtmlToken& token) {
  size_t next = at_ + 1;
  if (next >= html_.size()) return false;
  char c = html_[next];
  if (IsAsciiLetter(c)) {
    at_ = next;
    ReadTag(token, false);
    return true;
  }
  if (c == '/' && next + 1 < html_.size() && IsAsciiLetter(html_[next + 1])) {
    at_ = next + 1;
    ReadTag(token, true);
    return true;
  }
  if (StartsWithAt(html_, next, "!--")) {
    at_ = next + 3;
    ReadComment(token, "-->");
    return true;
  }
  if (c == '!' || c == '?' || c == '/') {
    at_ = next + 1;
    ReadComment(token, ">");
    return true;
  }
  return false;
}

void THtmlTokenizer::ReadTag(THtmlToken& token, bool end) {
  token.Type = end ? THtmlToken::TType::EndTag : THtmlToken::TType::StartTag;
  while (at_ < html_.size() && !IsHtmlBlank(html_[at_]) && html_[at_] != '/' && html_[at_] != '>')
    token.Name += AsciiLower(html_[at_++]);
  ReadAttributes(token);
  if (at_ < html_.size()) ++at_;  // the ">"
  if (!end && HasRawText(token.Name)) rawTextEnd_ = token.Name;
  if (end) token.Attributes.clear();  // an end tag has none, whatever was written there
}

void THtmlTokenizer::ReadAttributes(THtmlToken& token) {
  for (;;) {
    while (at_ < html_.size() && (IsHtmlBlank(html_[at_]) || html_[at_] == '/')) ++at_;
    if (at_ >= html_.size() || html_[at_] == '>') return;
    THtmlAttribute attribute;
    // The first character may be anything but a blank, "/" or ">", even "=".
    attribute.Name += AsciiLower(html_[at_++]);
    while (at_ < html_.size() && !IsHtmlBlank(html_[at_]) && html_[at_] != '/' && html_[at_] != '>' &&
           html_[at_] != '=')
      attribute.Name += AsciiLower(html_[at_++]);
    SkipBlanks();
    if (at_ < html_.size() && html_[at_] == '=') {
      ++at_;
      SkipBlanks();
      if (at_ < html_.size() && (html_[at_] == '"' || html_[at_] == '\'')) {
        char quote = html_[at_++];
        attribute.ValueStart = at_;
        size_t close = html_.find(quote, at_);
        if (close == std::string::npos) close = html_.size();
        attribute.Value = html_.substr(at_, close - at_);
        at_ = close < html_.size() ? close + 1 : close;
      } else {
        size_t start = at_;
        while (at_ < html_.size() && !IsHtmlBlank(html_[at_]) && html_[at_] != '>') ++at_;
        attribute.ValueStart = start;
        attribute.Value = html_.substr(start, at_ - start);
      }
    }
    token.Attributes.push_back(std::move(attribute));
  }
}

void THtmlTokenizer::SkipBlanks() {
  while (at_ < html_.size() && IsHtmlBlank(html_[at_])) ++at_;
}

// Comments ("<!--" up to "-->") and declarations ("<!DOCTYPE ...>", "<?xml ...?>", "</ ...>",
// up to the next ">"): skipped as one token, up to the end of the input when unclosed.
void THtmlTokenizer::ReadComment(THtmlToken& token, const char* close) {
  token.Type = THtmlToken::TType::Comment;
  size_t end = html_.find(close, at_);
  if (end == std::string::npos) end = html_.size();
  token.Text = html_.substr(at_, end - at_);
  at_ = end < html_.size() ? end + std::char_traits<char>::length(close) : end;
}

// Raw text ends at "</name" followed by a blank, "/" or ">", in any case; the end tag itself
// is the next token.
void THtmlTokenizer::ReadRawText(THtmlToken& token) {
  token.Type = THtmlToken::TType::Text;
  size_t start = at_;
  size_t end = html_.size();
  for (size_t at = html_.find("</", at_); at != std::string::npos; at = html_.find("</", at + 2)) {
    size_t after = at + 2 + rawTextEnd_.size();
    if (!StartsWithAt(html_, at + 2, rawTextEnd_.c_str())) continue;
    if (after < html_.size() && !IsHtmlBlank(html_[after]) && html_[after] != '/' && html_[after] != '>')
      continue;
    end = at;
    break;
  }
  token.Text = html_.substr(start, end - start);
  at_ = end;
  rawTextEnd_.clear();
}
