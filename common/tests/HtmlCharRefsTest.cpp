#include "common/HtmlCharRefs.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

struct TCodecCase {
  std::wstring input;
  std::wstring expected;
};

std::wstring Ref(const wchar_t* name) { return std::wstring(L"&") + name + L";"; }

}  // namespace

TEST(HtmlCharRefs, EncodeReplacesOnlyTheWritersCharacters) {
  const TCodecCase cases[] = {
      {L"a \"b\" & <c>", L"a &quot;b&quot; &amp; &lt;c&gt;"},
      {L"\x0099", L"&trade;"},     // Windows code page trade mark
      {L"\x2122", L"&trade;"},     // the real trade mark sign
      {L"\x00A0\x00FF", L"&nbsp;&yuml;"},
      {L"\x00C6\x00E6", L"&AElig;&aelig;"},
      {L"\x0391\x03A9\x03C9", L"&Alpha;&Omega;&omega;"},
      {L"\x2013\x20AC\x21D4\x2666", L"&ndash;&euro;&hArr;&diams;"},
      // Named in HTML 4 but outside the ranges the writer escapes.
      {L"\x0192\x0152\x0160\x02DC\x2002\x200D\x03D1\x03D6", L"\x0192\x0152\x0160\x02DC\x2002\x200D\x03D1\x03D6"},
      // Unnamed codes at the edges of the escaped ranges.
      {L"\x009F\x03A2\x2012\x2667", L"\x009F\x03A2\x2012\x2667"},
      {L"ダウンロード 設定 'x' = 1;", L"ダウンロード 設定 'x' = 1;"},
      {L"\xD83D\xDE00", L"\xD83D\xDE00"},
      {L"", L""},
  };
  for (const TCodecCase& c : cases) EXPECT_EQ(c.expected, EncodeHTMLCharRefs(c.input)) << c.input;
}

TEST(HtmlCharRefs, DecodeTurnsValidReferencesIntoCharacters) {
  const TCodecCase cases[] = {
      {L"&quot;&amp;&lt;&gt;", L"\"&<>"},
      {L"&Alpha;&alpha;", L"\x0391\x03B1"},
      {L"&fnof;&OElig;&ensp;&thetasym;", L"\x0192\x0152\x2002\x03D1"},  // decoded though never written
      {L"&trade;", L"\x2122"},
      {L"&amp;lt;", L"&lt;"},  // one level only
      {L"x&nbsp;y", L"x\x00A0y"},
      {L"&#65;&#x42;&#X43;&#x6a;&#0000068;", L"ABCjD"},
      {L"&#153;", L"\x0099"},
      {L"&#x1F600;&#128512;", L"\xD83D\xDE00\xD83D\xDE00"},
      {L"&#x10FFFF;", L"\xDBFF\xDFFF"},
      {L"&#xD83D;&#xDE00;", L"\xD83D\xDE00"},  // a pair written unit by unit
      {L"&&amp;&", L"&&&"},
  };
  for (const TCodecCase& c : cases) EXPECT_EQ(c.expected, DecodeHTMLCharRefs(c.input)) << c.input;
}

TEST(HtmlCharRefs, DecodeKeepsWhatIsNotAReference) {
  const wchar_t* const kept[] = {
      L"&", L"a & b", L"&;", L"&&", L"&amp", L"&amp ;", L"x&lt", L"&bogus;", L"&ALPHA;", L"&Amp;",
      L"&thetasymx;", L"&#;", L"&#x;", L"&#65", L"&#65 ;", L"&#x4G;", L"&#12a;", L"&#0;",
      L"&#x110000;", L"&#1114112;", L"&#99999999999999999999;", L"&# 65;", L"&nb\x00A0sp;",
  };
  for (const wchar_t* text : kept) EXPECT_EQ(text, DecodeHTMLCharRefs(text)) << text;
}

TEST(HtmlCharRefs, EveryEncodedCharacterDecodesBack) {
  int encoded = 0;
  for (wchar_t c = 1; c != 0; ++c) {
    const std::wstring text(1, c);
    const std::wstring written = EncodeHTMLCharRefs(text);
    if (written == text) continue;
    ++encoded;
    ASSERT_EQ(L'&', written.front()) << int(c);
    ASSERT_EQ(L';', written.back()) << int(c);
    // 153 shares the trade mark's name, so it reads back as the real trade mark sign.
    const std::wstring expected = c == 0x99 ? L"\x2122" : text;
    EXPECT_EQ(expected, DecodeHTMLCharRefs(written)) << int(c);
  }
  // markup 4 + code 153 + Latin-1 96 + named Greek 49 + named 8211..9830 85
  EXPECT_EQ(235, encoded);

  const std::wstring mixed = L"<a title=\"Æsop & Ωmega – 5€ → ∞\">ファイル \xD83D\xDE00</a>";
  EXPECT_EQ(mixed, DecodeHTMLCharRefs(EncodeHTMLCharRefs(mixed)));
}

TEST(HtmlCharRefs, TableHoldsEachHtml4EntityOnceSortedByName) {
  ASSERT_EQ(252u, HtmlEntityCount);  // 96 Latin-1 + 124 symbols and Greek + 32 special
  for (std::size_t i = 1; i < HtmlEntityCount; ++i)
    EXPECT_LT(std::wcscmp(HtmlEntities[i - 1].name, HtmlEntities[i].name), 0)
        << HtmlEntities[i - 1].name << " / " << HtmlEntities[i].name;

  // The binary search finds every entry, so no name is out of place for it.
  for (std::size_t i = 0; i < HtmlEntityCount; ++i) {
    const THtmlEntity& entity = HtmlEntities[i];
    EXPECT_EQ(std::wstring(1, static_cast<wchar_t>(entity.code)), DecodeHTMLCharRefs(Ref(entity.name)))
        << entity.name;
  }

  struct TKnown {
    const wchar_t* name;
    wchar_t code;
  };
  const TKnown known[] = {
      // Latin-1
      {L"nbsp", 160}, {L"iexcl", 161}, {L"shy", 173}, {L"frac34", 190}, {L"ETH", 208},
      {L"times", 215}, {L"szlig", 223}, {L"eth", 240}, {L"divide", 247}, {L"yuml", 255},
      // symbols and Greek
      {L"fnof", 402}, {L"Alpha", 913}, {L"Sigma", 931}, {L"sigmaf", 962}, {L"omega", 969},
      {L"upsih", 978}, {L"piv", 982}, {L"weierp", 8472}, {L"alefsym", 8501}, {L"crarr", 8629},
      {L"lArr", 8656}, {L"there4", 8756}, {L"sdot", 8901}, {L"lang", 9001}, {L"loz", 9674},
      {L"diams", 9830},
      // markup and special
      {L"quot", 34}, {L"amp", 38}, {L"lt", 60}, {L"gt", 62}, {L"OElig", 338}, {L"Yuml", 376},
      {L"circ", 710}, {L"tilde", 732}, {L"thinsp", 8201}, {L"rlm", 8207}, {L"sbquo", 8218},
      {L"permil", 8240}, {L"rsaquo", 8250}, {L"euro", 8364},
  };
  for (const TKnown& k : known)
    EXPECT_EQ(std::wstring(1, k.code), DecodeHTMLCharRefs(Ref(k.name))) << k.name;
}

TEST(HtmlCharRefs, MegabyteTextsWithManyAmpersands) {
  const std::size_t n = 1 << 20;

  const std::wstring ampersands(n, L'&');
  EXPECT_EQ(ampersands, DecodeHTMLCharRefs(ampersands));
  const std::wstring longDigits = L"&#" + std::wstring(n, L'1') + L";";
  EXPECT_EQ(longDigits, DecodeHTMLCharRefs(longDigits));
  const std::wstring longZeros = L"&#" + std::wstring(n, L'0') + L"65;";
  EXPECT_EQ(L"A", DecodeHTMLCharRefs(longZeros));
  const std::wstring longName = L"&" + std::wstring(n, L'a') + L";";
  EXPECT_EQ(longName, DecodeHTMLCharRefs(longName));

  std::wstring refs;
  for (std::size_t i = 0; i < n / 8; ++i) refs += L"&amp;&#x;";
  std::wstring expected;
  for (std::size_t i = 0; i < n / 8; ++i) expected += L"&&#x;";
  EXPECT_EQ(expected, DecodeHTMLCharRefs(refs));

  const std::wstring markup(n, L'<');
  const std::wstring written = EncodeHTMLCharRefs(markup);
  EXPECT_EQ(4 * n, written.size());
  EXPECT_EQ(markup, DecodeHTMLCharRefs(written));
}
