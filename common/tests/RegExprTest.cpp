#include "common/RegExpr.h"

#include "common/Handles.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

namespace {

struct MatchCase {
  const wchar_t* pattern;
  const wchar_t* text;
  bool caseSensitive;
  bool found;
};

// Runs `work` on a thread with a small stack, as a browser's worker thread might have.
void OnSmallStack(const std::function<void()>& work) {
  struct Job {
    const std::function<void()>* work;
    bool failed;
  } job{&work, false};
  auto run = [](void* param) -> DWORD {
    auto* j = static_cast<Job*>(param);
    try {
      (*j->work)();
    } catch (const std::exception& e) {
      ADD_FAILURE() << ExceptionMessage(e);
      j->failed = true;
    } catch (...) {
      j->failed = true;
    }
    return 0;
  };
  UniqueHandle thread(CreateThread(nullptr, 256 * 1024, run, &job, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                  nullptr));
  ASSERT_TRUE(thread);
  WaitForSingleObject(thread.Get(), INFINITE);
  EXPECT_FALSE(job.failed);
}

std::wstring LongUrl(size_t length, const std::wstring& tail) {
  std::wstring url = L"http://www.example.com/";
  while (url.size() + tail.size() < length) url += L"dir-name_01/";
  return url.substr(0, length - tail.size()) + tail;
}

}  // namespace

TEST(RegExpr, CaseInsensitiveUnlessAskedOtherwise) {
  const MatchCase cases[] = {
      {L".*\\.JPG", L"http://h/a.jpg", false, true},
      {L".*\\.JPG", L"http://h/a.jpg", true, false},
      {L"[A-Z]+://", L"http://h/", false, true},
      {L"[A-Z]+://", L"http://h/", true, false},
      {L"(([0-9a-f]+)[-~]([0-9a-fA-F]+))", L"[0A-1F]", true, false},
      {L"(([0-9a-f]+)[-~]([0-9a-fA-F]+))", L"[0A-1F]", false, true},
      {L"\\.zip$", L"http://h/a.zip?x=1", false, false},
      {L"^http", L"xhttp://", false, false},
      {L"b", L"abc", true, true},  // unanchored
      {L"", L"anything", false, true},
      // Beyond ASCII, letters fold as well: full-width, accented, Greek, Cyrillic, in classes too.
      {L"ａｂｃ", L"ＡＢＣ", false, true},
      {L"ａｂｃ", L"ＡＢＣ", true, false},
      {L"(?i)ａｂｃ", L"ＡＢＣ", true, true},
      {L"é", L"É", false, true},
      {L"É", L"é", true, false},
      {L"[à-ÿ]+\\.txt", L"ÀÉÎ.TXT", false, true},
      {L"ΣΟΦΙΑ", L"σοφια", false, true},
      {L"москва", L"МОСКВА", false, true},
      {L"[ｂ-ｄ]", L"Ｃ", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.found, TRegExpr::Matches(c.pattern, c.text, c.caseSensitive))
        << c.pattern << L" in " << c.text << " caseSensitive=" << c.caseSensitive;
  }
}

// Two characters are the same letter exactly when the system's own comparison without case says
// so: the same rule as for file names, for every user's locale alike.
TEST(RegExpr, CaseFoldingAgreesWithTheSystemsComparison) {
  auto systemSays = [](wchar_t a, wchar_t b) {
    return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
  };
  auto pattern = [](wchar_t c) {
    wchar_t escaped[16];
    swprintf(escaped, 16, L"^\\x{%04X}$", static_cast<unsigned>(c));
    return std::wstring(escaped);
  };
  // Pairs the system folds and pairs it keeps apart: a fold to lower case would join the Kelvin
  // sign with "k" and the long s with "s"; locale rules would join the dotless i with "I".
  const std::pair<wchar_t, wchar_t> pairs[] = {
      {L'a', L'A'},       {L'é', L'É'},       {L'ÿ', L'Ÿ'},       {L'ǆ', L'ǅ'},
      {L'σ', L'Σ'},       {L'ς', L'Σ'},       {L'ж', L'Ж'},       {L'ａ', L'Ａ'},
      {L'\u212A', L'k'},  {L'\u212A', L'K'},  {L'ſ', L's'},       {L'ı', L'I'},
      {L'i', L'\u0130'},  {L'ß', L's'},       {L'1', L'!'},       {L'\u00B5', L'\u039C'},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(pattern(p.first) + L" against " + pattern(p.second));
    EXPECT_EQ(systemSays(p.first, p.second),
              TRegExpr::Matches(pattern(p.first), std::wstring(1, p.second)));
    EXPECT_EQ(systemSays(p.first, p.second),
              TRegExpr::Matches(pattern(p.second), std::wstring(1, p.first)));
  }
  // And every letter of the blocks users write in, against its lower and upper case.
  for (unsigned c = 0xC0; c < 0x530; ++c) {
    wchar_t letter = static_cast<wchar_t>(c);
    for (DWORD mapping : {LCMAP_LOWERCASE, LCMAP_UPPERCASE}) {
      wchar_t other = 0;
      LCMapStringEx(LOCALE_NAME_INVARIANT, mapping, &letter, 1, &other, 1, nullptr, nullptr, 0);
      if (other == letter) continue;
      EXPECT_EQ(systemSays(letter, other), TRegExpr::Matches(pattern(letter), std::wstring(1, other)))
          << std::hex << c << L" against " << static_cast<unsigned>(other);
    }
  }
}

TEST(RegExpr, PerlSyntax) {
  const struct {
    const wchar_t* pattern;
    const wchar_t* text;
    const wchar_t* match;  // nullptr: no match
  } cases[] = {
      {L"\\Ahttp", L"http://h/", L"http"},
      {L"\\Ahttp", L"see http://h/", nullptr},
      {L"\\.zip\\z", L"http://h/a.zip", L".zip"},
      {L"\\.zip\\z", L"http://h/a.zip\n", nullptr},
      {L"\\.zip\\Z", L"http://h/a.zip\n", L".zip"},
      {L"\\.zip\\Z", L"http://h/a.zip?x", nullptr},
      {L"^b", L"a\nb", nullptr},  // "^" and "$" at the ends of the text only
      {L"(?m)^b", L"a\nb", L"b"},
      {L"a.b", L"a\nb", nullptr},
      {L"(?s)a.b", L"a\nb", L"a\nb"},
      {L"(?-i)ABC", L"abc", nullptr},
      {L"(?-i:A)bc", L"aBC", nullptr},
      {L"(?-i:a)bc", L"aBC", L"aBC"},
      {L"(?<=/)[^/]+\\.zip", L"http://h/dir/a.zip", L"a.zip"},
      {L"(?<!www\\.)example\\.com", L"http://www.example.com/", nullptr},
      {L"(?<!www\\.)example\\.com", L"http://cdn.example.com/", L"example.com"},
      {L"\\.(?!html?\\b)\\w+$", L"http://h/a.htm", nullptr},
      {L"\\.(?!html?\\b)\\w+$", L"http://h/a.zip", L".zip"},
      {L"(?<host>[^/]+)/\\k<host>", L"http://ab/ab", L"ab/ab"},
      {L"\\d{2,}+x", L"a123x", L"123x"},
      {L"(?>a+)a", L"aaa", nullptr},
      {L"\\Qa.b\\E", L"axb a.b", L"a.b"},
      {L"[[:alpha:]]+\\d", L"-- ab1", L"ab1"},
      {L"\\x{FF41}", L"Ａ", L"Ａ"},
  };
  for (const auto& c : cases) {
    TRegExpr regExpr(c.pattern);
    EXPECT_EQ(c.match != nullptr, regExpr.Exec(c.text)) << c.pattern << L" in " << c.text;
    if (c.match) {
      EXPECT_EQ(c.match, regExpr.Match()) << c.pattern;
    }
  }
}

// The user reads the engine's own reason, with the place it found the fault.
TEST(RegExpr, CompileErrorCarriesTheEnginesMessage) {
  const struct {
    const wchar_t* pattern;
    const wchar_t* reason;  // a part of the engine's text
    const wchar_t* place;
  } cases[] = {
      {L"(", L"parenthesis", L"At character 2: \"(>>>HERE>>>\"."},
      {L"ソフト)", L"parenthesis", L"At character 4: \"ソフト>>>HERE>>>)\"."},
      {L"[ab", L"Unmatched [", L"At character 4: \"[ab>>>HERE>>>\"."},
      {L"*.jpg", L"repeat", L"At character 1: \">>>HERE>>>*.jpg\"."},
      {L"a{2,1}", L"repeat range", L"At character 5: \"a{2,>>>HERE>>>1}\"."},
      {L"[z-a]", L"range", L""},
      {L"ab\\", L"escape", L""},
      {L"(a)\\2", L"back", L""},
      {L"(?<=a+)b", L"lookbehind", L""},
      {L"(?z)", L"(?", L""},
  };
  for (const auto& c : cases) {
    try {
      TRegExpr regExpr(c.pattern);
      ADD_FAILURE() << "no error for " << c.pattern;
    } catch (const ERegExpr& e) {
      EXPECT_NE(std::wstring::npos, e.Message().find(c.reason)) << c.pattern << L": " << e.Message();
      EXPECT_NE(std::wstring::npos, e.Message().find(c.place)) << c.pattern << L": " << e.Message();
    }
  }
}

TEST(RegExpr, FailedCompileLeavesNothingToSearchWith) {
  TRegExpr regExpr(L"a");
  ASSERT_TRUE(regExpr.Exec(L"a"));
  EXPECT_THROW(regExpr.Compile(L"("), ERegExpr);
  EXPECT_THROW(regExpr.Exec(L"a"), ERegExpr);
  EXPECT_EQ(L"(", regExpr.Expression());
}

TEST(RegExpr, SubMatchesPositionsAndTexts) {
  TRegExpr regExpr(L"(([0-9]+)[-~]([0-9]+))");
  ASSERT_TRUE(regExpr.Exec(L"pic[01~10].jpg"));
  EXPECT_EQ(3u, regExpr.SubExprCount());
  EXPECT_EQ(4u, regExpr.MatchPos());
  EXPECT_EQ(5u, regExpr.MatchLen());
  EXPECT_EQ(L"01~10", regExpr.Match(0));
  EXPECT_EQ(L"01~10", regExpr.Match(1));
  EXPECT_EQ(L"01", regExpr.Match(2));
  EXPECT_EQ(7u, regExpr.MatchPos(3));
  EXPECT_EQ(L"10", regExpr.Match(3));
  EXPECT_EQ(L"", regExpr.Match(4));
  EXPECT_EQ(TRegExpr::npos, regExpr.MatchPos(4));

  // A group outside the chosen alternative took no part.
  TRegExpr either(L"(a)|(b)");
  ASSERT_TRUE(either.Exec(L"xb"));
  EXPECT_EQ(TRegExpr::npos, either.MatchPos(1));
  EXPECT_EQ(L"", either.Match(1));
  EXPECT_EQ(1u, either.MatchPos(2));

  EXPECT_FALSE(either.Exec(L"xyz"));
  EXPECT_EQ(0u, either.SubExprCount());
  EXPECT_EQ(TRegExpr::npos, either.MatchPos());
  EXPECT_FALSE(either.ExecNext());
}

TEST(RegExpr, ExecNextContinuesAfterTheLastMatch) {
  TRegExpr numbers(L"[0-9]+");
  std::wstring seen;
  for (bool found = numbers.Exec(L"a1b22c333"); found; found = numbers.ExecNext())
    seen += numbers.Match() + L"@" + std::to_wstring(numbers.MatchPos()) + L" ";
  EXPECT_EQ(L"1@1 22@3 333@6 ", seen);

  // Empty matches advance by one character instead of repeating.
  TRegExpr empty(L"x*");
  seen.clear();
  for (bool found = empty.Exec(L"axx"); found; found = empty.ExecNext())
    seen += std::to_wstring(empty.MatchPos()) + L":" + empty.Match() + L" ";
  EXPECT_EQ(L"0: 1:xx 3: ", seen);
}

TEST(RegExpr, ExecNextSeesTheTextBeforeItsStart) {
  TRegExpr start(L"^a");
  ASSERT_TRUE(start.Exec(L"aa"));
  EXPECT_FALSE(start.ExecNext());  // "^" only at the very beginning

  TRegExpr bufferStart(L"\\Aa");
  ASSERT_TRUE(bufferStart.Exec(L"aa"));
  EXPECT_FALSE(bufferStart.ExecNext());

  TRegExpr word(L"\\bb");
  ASSERT_TRUE(word.Exec(L"b ab b"));
  ASSERT_TRUE(word.ExecNext());
  EXPECT_EQ(5u, word.MatchPos());  // not the "b" inside "ab"

  TRegExpr afterSlash(L"(?<=/)\\w");
  ASSERT_TRUE(afterSlash.Exec(L"/a/b"));
  ASSERT_TRUE(afterSlash.ExecNext());  // starts right after "a": the "/" before "b" is seen
  EXPECT_EQ(3u, afterSlash.MatchPos());
}

// Rules written for the former ECMAScript engine, in the syntax both share, find the same match.
TEST(RegExpr, RulesInTheSharedSyntaxMatchAsBefore) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L".*\\.jpg", L"http://h/a.jpg"},
      {L".*x", L"ab\ncdx"},  // "." stops at line ends: the match starts after one
      {L".*x", L"ab\r\ncd"},
      {L".*?b", L"aab aab"},
      {L"a+b", L"aaxaab"},
      {L"a*b", L"xxb"},
      {L"a*$", L"baa"},
      {L"a*b|c", L"aac"},
      {L"\\d+\\b", L"12a 34"},
      {L"[^/]*\\.zip", L"http://h/x.zip"},
      {L"[a-z]+://[^ ]*", L"see ttp://h/x and more"},
      {L"\\w+(@)\\w+", L"a.b@@c d@e"},
      {L"[_a-zA-Z\\d\\-\\.]+@[_a-zA-Z\\d\\-]+(\\.[_a-zA-Z\\d\\-]+)+", L"x@y mail: a.b@c.d.e"},
      {L"[[:alpha:]]+1", L"ab ab1"},
      {L"\\.+a", L"..b..a"},
      {L"b+", L""},
  };
  for (const auto& c : cases) {
    std::wstring text = c.second;
    std::wsmatch expected;
    bool found = std::regex_search(text, expected, std::wregex(c.first, std::regex_constants::icase));
    TRegExpr regExpr(c.first);
    ASSERT_EQ(found, regExpr.Exec(text)) << c.first << L" in " << text;
    if (!found) continue;
    EXPECT_EQ(static_cast<size_t>(expected.position(0)), regExpr.MatchPos()) << c.first;
    EXPECT_EQ(expected.str(0), regExpr.Match()) << c.first;
    for (size_t i = 1; i < expected.size(); ++i) EXPECT_EQ(expected.str(i), regExpr.Match(i));
  }
}

TEST(RegExpr, LongUrlsDoNotExhaustTheStack) {
  const std::wstring jpg = LongUrl(100 * 1024, L"photo.jpg");
  const std::wstring png = LongUrl(100 * 1024, L"photo.png");
  const std::wstring ab(100 * 1024, L'a');
  const struct {
    const wchar_t* pattern;
    const std::wstring* text;
    size_t pos;  // npos: no match
    size_t len;
  } cases[] = {
      {L".*\\.jpg", &jpg, 0, jpg.size()},
      {L".*\\.jpg", &png, TRegExpr::npos, 0},
      {L".*", &png, 0, png.size()},
      {L"(a|b)*", &ab, 0, ab.size()},
      {L"(a|b)*$", &ab, 0, ab.size()},
      {L"[a-z]+://[^ ]*", &jpg, 0, jpg.size()},
      {L"([a-z0-9_/.:-])+\\.jpg", &jpg, 0, jpg.size()},
      {L"[_a-zA-Z\\d\\-\\.]+@[_a-zA-Z\\d\\-]+(\\.[_a-zA-Z\\d\\-]+)+", &png, TRegExpr::npos, 0},
      {L"[a-z]+\\d", &ab, TRegExpr::npos, 0},
  };
  for (const auto& c : cases) {
    TRegExpr regExpr(c.pattern);
    EXPECT_EQ(c.pos != TRegExpr::npos, regExpr.Exec(*c.text)) << c.pattern;
    EXPECT_EQ(c.pos, regExpr.MatchPos()) << c.pattern;
    EXPECT_EQ(c.len, regExpr.MatchLen()) << c.pattern;
  }
}

TEST(RegExpr, MegabyteTextOnASmallStackThread) {
  OnSmallStack([] {
    const std::wstring jpg = LongUrl(1024 * 1024, L"photo.jpg");
    TRegExpr regExpr(L".*\\.JPG");
    EXPECT_TRUE(regExpr.Exec(jpg));
    EXPECT_EQ(jpg.size(), regExpr.MatchLen());
    EXPECT_FALSE(TRegExpr::Matches(L".*\\.jpg", LongUrl(1024 * 1024, L"photo.png")));
    EXPECT_TRUE(TRegExpr::Matches(L"(a|b)*$", std::wstring(1024 * 1024, L'b')));
  });
}

TEST(RegExpr, ShortTextsOnASmallStackThread) {
  OnSmallStack([] {
    for (size_t length : {10u, 100u, 1000u, 5000u}) {
      std::wstring text(length, L'a');
      TRegExpr regExpr(L"((a|b)(c|d)?)*$");
      EXPECT_TRUE(regExpr.Exec(text));
      EXPECT_EQ(length, regExpr.MatchLen());
    }
  });
}

// A pattern that backtracks without end, or a loop whose bookkeeping outgrows the engine's
// memory, is stopped and reported, on any thread, instead of hanging, overflowing the stack or
// passing for "no match".
TEST(RegExpr, ExhaustingTheEnginesLimitsIsAnError) {
  const std::wstring url = L"http://h/?q=" + std::wstring(100 * 1024, L'a');
  const std::wstring huge(4 * 1024 * 1024, L'b');
  const struct {
    const wchar_t* pattern;
    const std::wstring* text;
  } cases[] = {
      {L"(a*)*b", &url},
      {L"(a|aa)+$x", &url},
      {L"(.*a){12}x", &url},
      {L"(a|b)*$", &huge},
  };
  for (const auto& c : cases) {
    OnSmallStack([&] {
      TRegExpr regExpr(c.pattern);
      try {
        regExpr.Exec(*c.text);
        ADD_FAILURE() << "no error for " << c.pattern;
      } catch (const ERegExpr& e) {
        EXPECT_EQ(0u, e.Message().find(L"the search gave up: ")) << e.Message();
        EXPECT_GT(e.Message().size(), 40u) << c.pattern;  // and the engine's reason after it
      }
      EXPECT_EQ(TRegExpr::npos, regExpr.MatchPos());
      // The same object searches on afterwards.
      EXPECT_NO_THROW(regExpr.Exec(L"ab"));
    });
  }
}

// Compiling nests no deeper than the engine allows, so it fits a small stack too.
TEST(RegExpr, DeepNestingOnASmallStackThread) {
  OnSmallStack([] {
    const size_t allowed = 390;
    std::wstring deep = std::wstring(allowed, L'(') + L"a" + std::wstring(allowed, L')');
    EXPECT_TRUE(TRegExpr::Matches(deep, L"xa"));
    std::wstring deeper = std::wstring(4000, L'(') + L"a" + std::wstring(4000, L')');
    EXPECT_THROW(TRegExpr regExpr(deeper), ERegExpr);
  });
}
