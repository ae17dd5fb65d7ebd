/*
 * Collects the URLs an HTML document refers to, in document order: FindPageReferences runs the
 * tokenizer and hands each start tag to a TReferenceCollector, and the text right after a style
 * start tag to it as CSS. The collector appends to one TPageReferences each reference attribute
 * with its kind, the URLs FindCssReferences finds in style attributes and style elements, the
 * first base href with its byte offset, and the first charset a meta tag names. Values are kept
 * undecoded and unresolved.
 */
#include "archive/PageReferences.h"

#include <cstddef>

#include "archive/CssReferences.h"
#include "archive/HtmlTokenizer.h"

namespace {

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Only these five ASCII bytes count as blanks; no byte above ASCII does.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// True when the blank-separated list `value` holds `word` (ignoring case).
bool HasWord(const std::string& value, const std::string& word) {
  std::string lower = AsciiLower(value);
  size_t at = 0;
  while (at < lower.size()) {
    while (at < lower.size() && IsBlank(lower[at])) ++at;
    size_t start = at;
    while (at < lower.size() && !IsBlank(lower[at])) ++at;
    // A word matches only as a whole: "Alternate StyleSheet" holds "stylesheet", while
    // "stylesheets" does not.
    if (lower.compare(start, at - start, word) == 0 && at - start == word.size()) return true;
  }
  return false;
}

// Writes straight into the caller's TPageReferences through a reference, so that result must
// outlive the collector.
class TReferenceCollector {
public:
  explicit TReferenceCollector(TPageReferences& result) : result_(result) {}

  // One tag can give several items: an img gives its src, each srcset candidate, its background
  // and its style's URLs, in that order.
  void StartTag(const THtmlToken& tag) {
    const std::string& name = tag.Name;
    if (name == "img") {
      Add(tag, "src", TReferenceKind::Image);
      SourceSet(tag);
    } else if (name == "source") {
      SourceSet(tag);  // inside picture: the browser picks one of these instead of the img
    } else if (name == "input") {
      const std::string* type = tag.Attribute("type");
      if (type && AsciiLower(*type) == "image") Add(tag, "src", TReferenceKind::Image);
    } else if (name == "link") {
      const std::string* rel = tag.Attribute("rel");
      // A rel holding both words counts as a style sheet only; "shortcut icon" holds "icon".
      if (rel && HasWord(*rel, "stylesheet")) Add(tag, "href", TReferenceKind::StyleSheet);
      else if (rel && HasWord(*rel, "icon")) Add(tag, "href", TReferenceKind::Icon);
    } else if (name == "script") {
      Add(tag, "src", TReferenceKind::Script);
    } else if (name == "frame" || name == "iframe") {
      Add(tag, "src", TReferenceKind::Frame);
    } else if (name == "base") {
      Base(tag);
    } else if (name == "meta") {
      Meta(tag);
    }
    // Any element may carry a background image or a style with url() in it.
    Add(tag, "background", TReferenceKind::Image);
    if (const std::string* style = tag.Attribute("style")) Css(*style);
  }

  // An @import target is a style sheet whose own references get queued later; every other url() is
  // taken as an image.
  void Css(const std::string& css) {
    for (const TCssReference& reference : FindCssReferences(css))
      result_.Items.push_back(
          TPageReference{reference.Url, reference.Import ? TReferenceKind::StyleSheet : TReferenceKind::Image});
  }

private:
  void Add(const THtmlToken& tag, const char* attribute, TReferenceKind kind) {
    const std::string* value = tag.Attribute(attribute);
    // An absent or empty value adds nothing, so src="" never becomes a part.
    if (value && !value->empty()) result_.Items.push_back(TPageReference{*value, kind});
  }

  // "url [descriptor], url [descriptor], ...": a browser may pick any candidate, so all are
  // parts. A URL ends at a blank; commas glued to its end belong to the list.
  void SourceSet(const THtmlToken& tag) {
    const std::string* value = tag.Attribute("srcset");
    if (!value) return;
    const std::string& list = *value;
    size_t at = 0;
    while (at < list.size()) {
      while (at < list.size() && (IsBlank(list[at]) || list[at] == ',')) ++at;
      size_t start = at;
      while (at < list.size() && !IsBlank(list[at])) ++at;
      std::string url = list.substr(start, at - start);
      bool listGoesOn = false;
      while (!url.empty() && url.back() == ',') {
        url.pop_back();
        listGoesOn = true;
      }
      if (!url.empty()) result_.Items.push_back(TPageReference{url, TReferenceKind::Image});
      if (!listGoesOn)
        while (at < list.size() && list[at] != ',') ++at;  // the descriptors
    }
  }

  // Only the first base element with an href counts, as in the browser.
  void Base(const THtmlToken& tag) {
    if (result_.BaseHrefStart != std::string::npos) return;
    for (const THtmlAttribute& attribute : tag.Attributes) {
      // An href without a value is passed over, so a later href of the same tag may still count;
      // the offset lets the caller replace the value in place.
      if (attribute.Name != "href" || attribute.ValueStart == std::string::npos) continue;
      result_.BaseHref = attribute.Value;
      result_.BaseHrefStart = attribute.ValueStart;
      return;
    }
  }

  void Meta(const THtmlToken& tag) {
    // The first meta that names a character set wins; later ones are ignored.
    if (!result_.Charset.empty()) return;
    if (const std::string* charset = tag.Attribute("charset")) {
      result_.Charset = *charset;
      return;
    }
    const std::string* equiv = tag.Attribute("http-equiv");
    const std::string* content = tag.Attribute("content");
    // From http-equiv="Content-Type" content="text/html; charset=utf-8" this takes "utf-8"; a
    // content without charset leaves it empty, so a later meta may still set it.
    if (equiv && content && AsciiLower(*equiv) == "content-type") result_.Charset = CharsetOfContentType(*content);
  }

  TPageReferences& result_;
};

}  // namespace

TPageReferences FindPageReferences(const std::string& html) {
  TPageReferences result;
  TReferenceCollector collector(result);
  THtmlTokenizer tokenizer(html);
  THtmlToken token;
  // True only right after a style start tag: the next token, when it is text, is the style sheet,
  // and any other token ends that.
  bool inStyle = false;
  while (tokenizer.Next(token)) {
    switch (token.Type) {
      case THtmlToken::TType::StartTag:
        collector.StartTag(token);
        inStyle = token.Name == "style";
        break;
      case THtmlToken::TType::Text:
        if (inStyle) collector.Css(token.Text);
        inStyle = false;
        break;
      default:
        inStyle = false;
        break;
    }
  }
  return result;
}

std::string CharsetOfContentType(const std::string& contentType) {
  std::string lower = AsciiLower(contentType);
  // Positions come from the lower-cased copy, which has the same length, so the value is cut from
  // the original with its case kept: "text/html; Charset = \"UTF-8\"" gives "UTF-8".
  size_t at = lower.find("charset");
  while (at != std::string::npos) {
    size_t equals = at + 7;
    while (equals < lower.size() && IsBlank(lower[equals])) ++equals;
    if (equals < lower.size() && lower[equals] == '=') {
      size_t start = equals + 1;
      while (start < lower.size() && IsBlank(lower[start])) ++start;
      bool quoted = start < lower.size() && (lower[start] == '"' || lower[start] == '\'');
      if (quoted) ++start;
      size_t end = start;
      while (end < lower.size() && !IsBlank(lower[end]) && lower[end] != ';' && lower[end] != '"' &&
             lower[end] != '\'')
        ++end;
      return contentType.substr(start, end - start);
    }
    // A "charset" not followed by "=" is passed over, and the search goes on after it; none found
    // gives an empty string.
    at = lower.find("charset", at + 7);
  }
  return std::string();
}
