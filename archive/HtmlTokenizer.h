// A small, tolerant HTML tokenizer for finding what a page refers to. It works on the page's
// bytes as they came: every character set a page may use here (Shift_JIS, EUC-JP, UTF-8 and
// the single-byte ones) keeps the markup characters < > = " ' and blanks as plain ASCII bytes,
// so names and attribute values can be cut out before anything is decoded.
//
// It never fails: a tag that is not closed ends the input, a stray "<" is text, comments and
// declarations are skipped, and the content of script, style, textarea, title and xmp is raw
// text up to the matching end tag (so markup inside a script is not taken for references).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct THtmlAttribute {
  std::string Name;   // lower case (ASCII)
  std::string Value;  // as written, quotes removed, character references not decoded
  size_t ValueStart = std::string::npos;  // where Value stands in the input; npos without a value
};

struct THtmlToken {
  enum class TType { Text, StartTag, EndTag, Comment };
  TType Type = TType::Text;
  std::string Name;  // tag name in lower case (ASCII)
  std::vector<THtmlAttribute> Attributes;
  std::string Text;  // text, raw text or comment content

  // The value of the first attribute of that (lower-case) name; null when it has none.
  const std::string* Attribute(const std::string& name) const;
};

class THtmlTokenizer {
public:
  explicit THtmlTokenizer(const std::string& html) : html_(html) {}

  // The next token; false at the end of the input.
  bool Next(THtmlToken& token);

private:
  bool ReadMarkup(THtmlToken& token);
  void ReadTag(THtmlToken& token, bool end);
  void ReadAttributes(THtmlToken& token);
  void SkipBlanks();
  void ReadComment(THtmlToken& token, const char* close);
  void ReadRawText(THtmlToken& token);

  const std::string& html_;
  size_t at_ = 0;
  std::string rawTextEnd_;  // the tag whose end closes the raw text that comes next
};
