#include "archive/CssReferences.h"

#include <cctype>
#include <cstddef>

namespace {

bool IsCssBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithAt(const std::string& text, size_t at, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (at + i >= text.size() || AsciiLower(text[at + i]) != prefix[i]) return false;
  return true;
}

std::string TrimBlanks(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsCssBlank(text[first])) ++first;
  while (last > first && IsCssBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

class TCssScanner {
public:
  explicit TCssScanner(const std::string& css) : css_(css) {}

  std::vector<TCssReference> Scan() {
    while (at_ < css_.size()) {
      char c = css_[at_];
      if (c == '/' && at_ + 1 < css_.size() && css_[at_ + 1] == '*') {
        SkipComment();
      } else if (c == '"' || c == '\'') {
        ReadString();
      } else if (c == '\\') {
        at_ += 2;  // an escaped character starts nothing
      } else if (c == '@' && StartsWithAt(css_, at_ + 1, "import")) {
        at_ += 7;
        ReadImport();
      } else if ((c == 'u' || c == 'U') && IsUrlStart()) {
        at_ += 4;
        Add(ReadUrlBody(), false);
      } else {
        ++at_;
      }
    }
    return std::move(found_);
  }

private:
  // "url(" not glued to a longer name ("myurl(" is another function).
  bool IsUrlStart() const {
    if (!StartsWithAt(css_, at_, "url(")) return false;
    if (at_ == 0) return true;
    char before = css_[at_ - 1];
    return !(std::isalnum(static_cast<unsigned char>(before)) || before == '-' || before == '_');
  }

  void SkipComment() {
    size_t close = css_.find("*/", at_ + 2);
    at_ = close == std::string::npos ? css_.size() : close + 2;
  }

  void SkipBlanksAndComments() {
    for (;;) {
      while (at_ < css_.size() && IsCssBlank(css_[at_])) ++at_;
      if (at_ + 1 < css_.size() && css_[at_] == '/' && css_[at_ + 1] == '*')
        SkipComment();
      else
        return;
    }
  }

  // At a quote: the string's value, escapes resolved; a line break or the end closes it.
  std::string ReadString() {
    char quote = css_[at_++];
    std::string value;
    while (at_ < css_.size()) {
      char c = css_[at_];
      if (c == quote) {
        ++at_;
        break;
      }
      if (c == '\n') break;
      if (c == '\\') {
        value += ReadEscape();
        continue;
      }
      value += c;
      ++at_;
    }
    return value;
  }

  // At a backslash: an escaped character. A line break after it continues the string; hex
  // escapes of ASCII characters are resolved, others are kept as written (the sheet's bytes
  // cannot hold a code point without knowing its character set).
  std::string ReadEscape() {
    ++at_;
    if (at_ >= css_.size()) return std::string();
    char c = css_[at_];
    if (c == '\n') {
      ++at_;
      return std::string();
    }
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      size_t start = at_;
      while (at_ < css_.size() && at_ - start < 6 && std::isxdigit(static_cast<unsigned char>(css_[at_]))) ++at_;
      unsigned long code = std::stoul(css_.substr(start, at_ - start), nullptr, 16);
      if (at_ < css_.size() && IsCssBlank(css_[at_])) ++at_;
      if (code > 0 && code < 0x80) return std::string(1, static_cast<char>(code));
      return "\\" + css_.substr(start, at_ - start);
    }
    ++at_;
    return std::string(1, c);
  }

  // After "url(": a quoted or a bare value up to ")".
  std::string ReadUrlBody() {
    SkipBlanksAndComments();
    std::string value;
    if (at_ < css_.size() && (css_[at_] == '"' || css_[at_] == '\'')) {
      value = ReadString();
      size_t close = css_.find(')', at_);
      at_ = close == std::string::npos ? css_.size() : close + 1;
      return value;
    }
    while (at_ < css_.size() && css_[at_] != ')') {
      if (css_[at_] == '\\') {
        value += ReadEscape();
        continue;
      }
      value += css_[at_++];
    }
    if (at_ < css_.size()) ++at_;
    return TrimBlanks(value);
  }

  // After "@import": a string or url(); anything else is no import.
  void ReadImport() {
    SkipBlanksAndComments();
    if (at_ >= css_.size()) return;
    if (css_[at_] == '"' || css_[at_] == '\'') {
      Add(ReadString(), true);
    } else if (StartsWithAt(css_, at_, "url(")) {
      at_ += 4;
      Add(ReadUrlBody(), true);
    }
  }

  void Add(const std::string& url, bool import) {
    std::string trimmed = TrimBlanks(url);
    if (!trimmed.empty()) found_.push_back(TCssReference{trimmed, import});
  }

  const std::string& css_;
  size_t at_ = 0;
  std::vector<TCssReference> found_;
};

}  // namespace

std::vector<TCssReference> FindCssReferences(const std::string& css) { return TCssScanner(css).Scan(); }
