/*
 * Checks the archive's parsing helpers through tables of cases: the HTML tokenizer, the CSS
 * reference finder, the page reference finder with its base and charset detection, and URL
 * resolution against a base in a given code page. Each helper's output is flattened into a vector
 * of strings, so one EXPECT_EQ compares a whole case and names the row that failed. The flattening
 * helpers fix the text shape the expectations are written in, so a change to a helper's output
 * shape means rewriting the expected lines too.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/CssReferences.h"
#include "archive/HtmlTokenizer.h"
#include "archive/PageReferences.h"
#include "archive/PartURL.h"

namespace {

// Every token as one line: "<name a=v ...>", "</name>", "text:...", "comment:...".
std::vector<std::string> Tokens(const std::string& html) {
  std::vector<std::string> lines;
  THtmlTokenizer tokenizer(html);
  THtmlToken token;
  // Next fills the one reused token on each pass, and the loop ends when it reports no further
  // token; each token becomes exactly one line.
  while (tokenizer.Next(token)) {
    // The switch has no default, so a token type without a case here adds no line and no
    // expectation can see it.
    switch (token.Type) {
      case THtmlToken::TType::StartTag: {
        std::string line = "<" + token.Name;
        // Attributes keep their source order and print as name=value without quotes, so a bare
        // attribute such as hidden shows as "hidden=" with an empty value.
        for (const THtmlAttribute& a : token.Attributes) line += " " + a.Name + "=" + a.Value;
        lines.push_back(line + ">");
        break;
      }
      case THtmlToken::TType::EndTag:
        lines.push_back("</" + token.Name + ">");
        break;
      case THtmlToken::TType::Text:
        lines.push_back("text:" + token.Text);
        break;
      case THtmlToken::TType::Comment:
        lines.push_back("comment:" + token.Text);
        break;
    }
  }
  return lines;
}

using Lines = std::vector<std::string>;

// One table row, shared by the tokenizer and CSS tests: a label for the failure message, the input
// text, and the lines the flattening helper must produce.
struct TTokenCase {
  const char* name;
  std::string html;
  Lines expected;
};

TEST(HtmlTokenizer, Cases) {
  // Traced rows: "a < b <3 c" gives three text tokens, because each "<" that starts no tag begins
  // a new text run; in the unclosed quote row the value runs to the end and takes the ">" with it,
  // hence "a.png>>"; "</styles>" is not the end tag of a style element, so it stays in the raw
  // text.
  const TTokenCase cases[] = {
      {"quoted, unquoted and bare attributes", "<IMG Src=\"a b.png\" alt='x\"y' width=10 hidden>",
       {"<img src=a b.png alt=x\"y width=10 hidden=>"}},
      {"blanks around the equals sign", "<a href = \"x\" >t</a>", {"<a href=x>", "text:t", "</a>"}},
      {"self-closing slash", "<br/><img src=x.png/>", {"<br>", "<img src=x.png/>"}},
      {"comment hides markup", "a<!-- <img src=c.png> -->b", {"text:a", "comment: <img src=c.png> ", "text:b"}},
      {"unclosed comment runs to the end", "<!-- <img src=c.png>", {"comment: <img src=c.png>"}},
      {"doctype and processing instruction", "<!DOCTYPE html><?xml x?>", {"comment:DOCTYPE html", "comment:xml x?"}},
      {"stray < is text", "a < b <3 c", {"text:a ", "text:< b ", "text:<3 c"}},
      {"script is raw text up to its end tag", "<script>if (a<b) x='<img src=s.png>';</SCRIPT >t",
       {"<script>", "text:if (a<b) x='<img src=s.png>';", "</script>", "text:t"}},
      {"a longer name does not end the raw text", "<style>a</styles>b</style>",
       {"<style>", "text:a</styles>b", "</style>"}},
      {"unterminated script runs to the end", "<script>x<img src=a>", {"<script>", "text:x<img src=a>"}},
      {"unclosed quote runs to the end", "<img src=\"a.png>", {"<img src=a.png>>"}},
      {"Shift_JIS bytes pass as they are", "<img alt=\"\x95\x5c\" src=\x83\x5c.png>",
       {"<img alt=\x95\x5c src=\x83\x5c.png>"}},
  };
  // The case label is streamed into the failure message, so a failing row is named even though all
  // rows share one test.
  for (const TTokenCase& c : cases) EXPECT_EQ(Tokens(c.html), c.expected) << c.name;
}

std::vector<std::string> CssUrls(const std::string& css) {
  std::vector<std::string> urls;
  // Imports get an "import:" prefix, so one list of strings tells @import targets apart from url()
  // values.
  for (const TCssReference& r : FindCssReferences(css)) urls.push_back((r.Import ? "import:" : "") + r.Url);
  return urls;
}

TEST(CssReferences, Cases) {
  // The html field of each row holds style sheet text here. In the escapes row "\7a" is a CSS hex
  // escape for the letter z, which is why "z.png" is expected.
  const TTokenCase cases[] = {
      {"url forms", "a{b:url(x.png)} c{d:URL( 'y z.png' )} e{f:url(\"w.png\")}", {"x.png", "y z.png", "w.png"}},
      {"imports", "@import 'a.css'; @import url(b.css) screen; @IMPORT \"c.css\";",
       {"import:a.css", "import:b.css", "import:c.css"}},
      {"comments and strings hide references", "/* url(a.png) */ a{content:\"url(b.png)\"} c{d:url(c.png)}",
       {"c.png"}},
      {"escapes", "a{b:url(x\\(1\\).png)} c{d:url('y\\'s.png')} e{f:url(\\7a.png)}", {"x(1).png", "y's.png", "z.png"}},
      {"a longer function name is no url", "a{b:myurl(x.png); c:-webkit-url(y.png)}", {}},
      {"empty url is nothing", "a{b:url()} c{d:url('')}", {}},
      {"unclosed url runs to the end", "a{b:url(x.png", {"x.png"}},
  };
  for (const TTokenCase& c : cases) EXPECT_EQ(CssUrls(c.html), c.expected) << c.name;
}

std::vector<std::string> PageUrls(const std::string& html) {
  // Names are picked by the integer value of the kind, so this order must match the order of the
  // kind enumeration, and only values 0 to 4 have a name.
  static const char* const kinds[] = {"image", "style", "script", "frame", "icon"};
  std::vector<std::string> urls;
  for (const TPageReference& r : FindPageReferences(html).Items)
    urls.push_back(std::string(kinds[static_cast<int>(r.Kind)]) + ":" + r.Url);
  return urls;
}

TEST(PageReferences, EveryKindOfReference) {
  // One page carries every reference form, and the expected list follows document order. A link
  // counts only when its rel names an icon or a stylesheet; an input counts only with type image
  // in any letter case; hyperlinks, an empty src and an img without src add nothing.
  std::string html =
      "<html><head><link rel=\"Shortcut Icon\" href=i.ico><link rel='alternate stylesheet' href=s.css>"
      "<link rel=next href=n.html><script src=j.js></script><style>@import 'x.css'; b{c:url(bg.png)}</style>"
      "</head><body background=body.png><img src=a.png><input type=IMAGE src=b.png><input type=text src=no.png>"
      "<table><td background=td.png style=\"background:url(st.png)\"></table><iframe src=f.html></iframe>"
      "<frameset><frame src=g.html></frameset><a href=link.html>x</a><img src=\"\"><img>"
      // A comma inside a URL is part of it; one after a URL or after descriptors separates.
      "<picture><source srcset=\"p1.png 1x,p2.png 2x\"><img src=p.png srcset=\"w,1.png 100w, w2.png,w3.png\"></picture>"
      "</body></html>";
  // An @import inside a style element comes out as a style reference and a url() in it as an
  // image, both at the place of that element. In the last candidate "w2.png,w3.png" has no
  // descriptor, so its inner comma stays in the URL.
  EXPECT_EQ(PageUrls(html), (Lines{"icon:i.ico", "style:s.css", "script:j.js", "style:x.css", "image:bg.png",
                                   "image:body.png", "image:a.png", "image:b.png", "image:td.png", "image:st.png",
                                   "frame:f.html", "frame:g.html", "image:p1.png", "image:p2.png", "image:p.png",
                                   "image:w,1.png", "image:w2.png,w3.png"}));
}

TEST(PageReferences, BaseAndCharset) {
  TPageReferences a = FindPageReferences(
      "<base href=\"http://h/x/\"><base href=other/><meta http-equiv=Content-Type content='text/html; "
      "charset=Shift_JIS'><meta charset=utf-8>");
  EXPECT_EQ(a.BaseHref, "http://h/x/");
  // 12 is the offset of the value's first character: "<base href=\"" is 12 characters long. Only
  // the first base element with an href counts, so "other/" is ignored.
  EXPECT_EQ(a.BaseHrefStart, 12u);
  // A base without href is passed over: the first tag is 18 characters and "<base href=" adds 11,
  // so the unquoted value starts at 29.
  EXPECT_EQ(FindPageReferences("<base target=_top><base href=b/>").BaseHrefStart, 29u);
  // The first declaration wins: the http-equiv Content-Type meta comes before the meta charset, so
  // Shift_JIS is kept, not utf-8.
  EXPECT_EQ(a.Charset, "Shift_JIS");
  EXPECT_EQ(FindPageReferences("<meta charset=\"EUC-JP\">").Charset, "EUC-JP");
  // The parameter name matches in any case, blanks around "=" and the quotes are dropped, and
  // later parameters are ignored; a content type without charset gives an empty string.
  EXPECT_EQ(CharsetOfContentType("text/html; Charset = \"utf-8\"; x=y"), "utf-8");
  EXPECT_EQ(CharsetOfContentType("text/html"), "");
}

// An empty expected string means the reference yields no part to fetch.
struct TResolveCase {
  const wchar_t* base;
  const wchar_t* reference;
  const wchar_t* expected;
};

TEST(PartURL, ResolvesAsBrowsersDo) {
  // All rows resolve with code page 932. The expectations show relative paths with dot segments
  // resolved, fragments dropped, surrounding blanks trimmed, spaces and non-ASCII path characters
  // percent-encoded as UTF-8, scheme and host lower-cased and default ports removed;
  // fragment-only, data, javascript, file and mailto references, and any reference against a file
  // base, give an empty result.
  const TResolveCase cases[] = {
      {L"http://h:81/a/b/page.html", L"img/x.png", L"http://h:81/a/b/img/x.png"},
      {L"http://h/a/b/page.html", L"../x.png", L"http://h/a/x.png"},
      {L"http://h/a/b/page.html", L"./img/../x.png#frag", L"http://h/a/b/x.png"},
      {L"http://h/a/b/page.html", L"/root.png", L"http://h/root.png"},
      {L"http://h/a/page.html?q=1", L"?q=2", L"http://h/a/page.html?q=2"},
      {L"https://h/a/page.html", L"//cdn.example/x.png", L"https://cdn.example/x.png"},
      {L"http://h/a/page.html", L"x.png?t=12:00", L"http://h/a/x.png?t=12:00"},
      {L"http://h/a/page.html", L"  sp ace.png\n", L"http://h/a/sp%20ace.png"},
      {L"http://h/a/page.html", L"\u65e5\u672c.png", L"http://h/a/%E6%97%A5%E6%9C%AC.png"},
      {L"http://h/a/page.html", L"HTTP://Other.Host:80/y.png", L"http://other.host/y.png"},
      {L"http://h/a/page.html", L"https://h:443/z.png", L"https://h/z.png"},
      {L"http://h/a/page.html", L"#top", L""},
      {L"http://h/a/page.html", L"data:image/gif;base64,R0lG", L""},
      {L"http://h/a/page.html", L"javascript:alert(1)", L""},
      {L"http://h/a/page.html", L"file:///C:/secret.png", L""},
      {L"http://h/a/page.html", L"mailto:a@b", L""},
      {L"file:///C:/page.html", L"x.png", L""},
  };
  // The base and the reference are streamed into the failure message, so the failing row can be
  // found.
  for (const TResolveCase& c : cases)
    EXPECT_EQ(ResolvePartURL(c.base, c.reference, 932), c.expected) << c.base << L" + " << c.reference;
}

TEST(PartURL, QueryInTheDocumentsCodePage) {
  // "日" is 93 FA in Shift_JIS: the query keeps the document's encoding, the path takes UTF-8.
  EXPECT_EQ(ResolvePartURL(L"http://h/p.html", L"\u65e5.png?k=\u65e5", 932), L"http://h/%E6%97%A5.png?k=%93%FA");
  // Charset names map to Windows code page numbers; UTF-8 maps to the CP_UTF8 constant rather than
  // to a number written out here.
  EXPECT_EQ(CodePageOfCharset("Shift_JIS"), 932u);
  EXPECT_EQ(CodePageOfCharset("EUC-JP"), 20932u);
  EXPECT_EQ(CodePageOfCharset("UTF-8"), static_cast<unsigned>(CP_UTF8));
}

}  // namespace
