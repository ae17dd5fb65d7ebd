#include "common/RegExpr.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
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
    } catch (...) {
      j->failed = true;
    }
    return 0;
  };
  HANDLE thread = CreateThread(nullptr, 256 * 1024, run, &job, STACK_SIZE_PARAM_IS_A_RESERVATION,
                               nullptr);
  ASSERT_NE(nullptr, thread);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.found, TRegExpr::Matches(c.pattern, c.text, c.caseSensitive))
        << c.pattern << L" in " << c.text << " caseSensitive=" << c.caseSensitive;
  }
}

TEST(RegExpr, CompileErrorCarriesReadableMessage) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"(", L"unmatched parenthesis"},
      {L"a)", L"unmatched parenthesis"},
      {L"(()", L"unmatched parenthesis"},
      {L"[ab", L"missing ] of a character class"},
      {L"*.jpg", L"nothing to repeat before *, +, ? or {"},
      {L"a|+b", L"nothing to repeat before *, +, ? or {"},
      {L"[(]|*", L"nothing to repeat before *, +, ? or {"},
      {L"([)]", L"unmatched parenthesis"},
      {L"a{2", L"unmatched brace"},
      {L"[z-a]", L"invalid character range"},
      {L"a{2,1}", L"invalid repeat count in braces"},
      {L"ab\\", L"invalid escape sequence or trailing backslash"},
      {L"(a)\\2", L"back reference to a group that does not exist"},
  };
  for (const auto& c : cases) {
    try {
      TRegExpr regExpr(c.first);
      ADD_FAILURE() << "no error for " << c.first;
    } catch (const ERegExpr& e) {
      EXPECT_EQ(std::wstring(c.second), e.Message()) << c.first;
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

  TRegExpr word(L"\\bb");
  ASSERT_TRUE(word.Exec(L"b ab b"));
  ASSERT_TRUE(word.ExecNext());
  EXPECT_EQ(5u, word.MatchPos());  // not the "b" inside "ab"
}

// A leading character loop lets the search skip runs; it must still find exactly what a plain
// search finds.
TEST(RegExpr, SkippingRunsFindsTheSameMatchAsAPlainSearch) {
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
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(c.pos != TRegExpr::npos, regExpr.Exec(*c.text)) << c.pattern;
    EXPECT_EQ(c.pos, regExpr.MatchPos()) << c.pattern;
    EXPECT_EQ(c.len, regExpr.MatchLen()) << c.pattern;
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
    EXPECT_LT(seconds.count(), 5.0) << c.pattern;  // linear, not one try per start position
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
