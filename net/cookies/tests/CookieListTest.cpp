#include "net/cookies/CookieList.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const wchar_t* const kFuture = L"Fri, 01 Jan 2100 00:00:00 GMT";
const wchar_t* const kPast = L"Thu, 01 Jan 1998 00:00:00 GMT";

std::unique_ptr<TCookie> Record(const std::wstring& domain, const std::wstring& path,
                                const std::wstring& pairName = L"n", const std::wstring& pairValue = L"v",
                                TDateTime expires = 73051 /* 2100-01-01 */) {
  auto cookie = std::make_unique<TCookie>();
  cookie->Domain = domain;
  cookie->Path = path;
  cookie->Expires = expires;
  cookie->SetValue(pairName, pairValue);
  return cookie;
}

std::wstring Keys(const TCookieList& list) {
  std::wstring text;
  for (size_t i = 0; i < list.Count(); ++i) text += list.Item(i).Domain + list.Item(i).Path + L"|";
  return text;
}

std::wstring MatchText(const std::vector<TCookie*>& matches) {
  std::wstring text;
  for (const TCookie* cookie : matches) text += L" " + cookie->PairsText();
  return text;
}

}  // namespace

TEST(Cookie, PairsStaySortedAndNamesReplaceIgnoringCase) {
  TCookie cookie;
  EXPECT_EQ(L"", cookie.PairsText());
  cookie.SetValue(L"b", L"2");
  cookie.SetValue(L"A", L"1");
  cookie.SetValue(L"c", L"");
  cookie.SetValue(L"a", L"3");
  EXPECT_EQ(L"A=3; b=2; c=;", cookie.PairsText());
  EXPECT_EQ(L"2", cookie.GetValue(L"B"));
  EXPECT_FALSE(cookie.HasName(L"d"));
}

TEST(Cookie, ParseSetCookieReadsEveryKindOfPart) {
  TCookie cookie;
  ASSERT_TRUE(cookie.ParseSetCookie(std::wstring(L" id = 5 ;Secure; HttpOnly; EXPIRES=") + kFuture +
                                    L"; Path=/dir/; DOMAIN=.x.com; Max-Age=60; Version=1; =odd;;"));
  EXPECT_TRUE(cookie.Secure);
  EXPECT_EQ(L"/dir/", cookie.Path);
  EXPECT_EQ(L".x.com", cookie.Domain);
  EXPECT_NEAR(EncodeDateTime(2100, 1, 1, 0, 0, 0, 0), cookie.Expires, 1.0);
  EXPECT_EQ(L"=odd; id=5; Max-Age=60; Version=1;", cookie.PairsText());
}

TEST(Cookie, ParseSetCookieResult) {
  const struct {
    std::wstring value;
    bool kept;
  } cases[] = {
      {std::wstring(L"a=1; domain=x.com; path=/; expires=") + kFuture, true},
      {L"a=1; domain=x.com; path=/", false},                                         // no expiry
      {std::wstring(L"a=1; path=/; expires=") + kFuture, false},                     // no domain
      {std::wstring(L"a=1; domain=x.com; expires=") + kFuture, false},               // no path
      {std::wstring(L"a=1; domain=x.com; path=/; expires=") + kPast, false},
      {L"a=1; domain=x.com; path=/; expires=someday", false},                        // unreadable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TCookie cookie;
    EXPECT_EQ(c.kept, cookie.ParseSetCookie(c.value));
  }
}

TEST(Cookie, PastExpiryStopsParsing) {
  TCookie cookie;
  EXPECT_FALSE(cookie.ParseSetCookie(std::wstring(L"a=1; expires=") + kPast + L"; b=2; path=/p"));
  EXPECT_EQ(L"a=1;", cookie.PairsText());
  EXPECT_EQ(L"", cookie.Path);
}

TEST(Cookie, UnreadableExpiryKeepsTheOldOne) {
  TCookie cookie;
  cookie.Domain = L"x.com";
  cookie.Path = L"/";
  cookie.Expires = 60000;
  EXPECT_TRUE(cookie.ParseSetCookie(L"a=1; expires=soon", 50000));
  EXPECT_EQ(60000, cookie.Expires);
}

TEST(CookieList, KeepsRecordsSortedAndReplacesSameDomainAndPath) {
  TCookieList list;
  list.Add(Record(L"b.com", L"/"));
  list.Add(Record(L"a.com", L"/z/"));
  list.Add(Record(L"a-b.com", L"/"));
  list.Add(Record(L"ab.com", L"/"));
  list.Add(Record(L"a.com", L"/"));
  EXPECT_EQ(L"a-b.com/|a.com/|a.com/z/|ab.com/|b.com/|", Keys(list));

  list.Add(Record(L"A.COM", L"/Z/", L"new", L"1"));
  EXPECT_EQ(5u, list.Count());
  size_t index = 99;
  ASSERT_TRUE(list.Find(L"a.com", L"/z/", index));
  EXPECT_EQ(L"new=1;", list.Item(index).PairsText());
  EXPECT_EQ(L"A.COM", list.Item(index).Domain);

  ASSERT_TRUE(list.Find(L"ab.com", L"/", index));
  EXPECT_EQ(3u, index);
  EXPECT_FALSE(list.Find(L"aa.com", L"/", index));
  EXPECT_EQ(3u, index);  // where it would go
  EXPECT_FALSE(list.Find(L"a.com", L"/z", index));
}

TEST(CookieList, LookupMatchesDomainAtDotBoundaryAndPathPrefix) {
  const struct {
    const wchar_t* domain;
    const wchar_t* path;
    const wchar_t* url;
    bool matches;
  } cases[] = {
      {L".b.c", L"/", L"http://a.b.c/", true},
      {L".b.c", L"/", L"http://b.c/", false},
      {L".b.c", L"/", L"http://x.a.b.c/", true},
      {L"b.c", L"/", L"http://b.c/", true},
      {L"b.c", L"/", L"http://a.b.c/", true},
      {L"b.c", L"/", L"http://ab.c/", false},
      {L".b.c", L"/", L"http://ab.c/", false},
      {L"b.c", L"/", L"http://b.cc/", false},
      {L"B.c", L"/", L"http://b.c/", false},         // hosts keep their case
      {L"b.c", L"/", L"http://b.c:8080/x", true},
      {L"b.c", L"/a", L"http://b.c/ab/c", true},      // a path prefix, not a folder
      {L"b.c", L"/a/", L"http://b.c/a", false},
      {L"b.c", L"/a/", L"http://b.c/b/?x=/a/", false},
      {L"b.c", L"/A/", L"http://b.c/a/", false},
      {L"b.c", L"/a/", L"http://b.c/a/x.zip?q=1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.domain) + c.path + L" " + c.url);
    TCookieList list;
    list.Add(Record(c.domain, c.path));
    std::vector<TCookie*> matches;
    EXPECT_EQ(c.matches, list.FindCookies(c.url, matches));
    EXPECT_EQ(c.matches ? 1u : 0u, matches.size());
  }
}

TEST(CookieList, LookupReturnsRecordsFromLastToFirst) {
  TCookieList list;
  list.Add(Record(L"x.com", L"/", L"c", L"3"));
  auto deeper = Record(L"x.com", L"/dir/", L"a", L"1");
  deeper->SetValue(L"b", L"2");
  list.Add(std::move(deeper));
  list.Add(Record(L"other.com", L"/", L"z", L"9"));
  std::vector<TCookie*> matches;
  ASSERT_TRUE(list.FindCookies(L"http://www.x.com/dir/file.zip", matches));
  EXPECT_EQ(L" a=1; b=2; c=3;", MatchText(matches));
}

TEST(CookieList, ExpiredRecordGoesAtFirstLookupAfterExpiry) {
  TCookieList list;
  const TDateTime expires = 50000.5;
  list.Add(Record(L"x.com", L"/", L"gone", L"1", expires));
  list.Add(Record(L"x.com", L"/a/", L"kept", L"1", expires + 1));
  list.Add(Record(L"y.com", L"/", L"elsewhere", L"1", expires - 1));
  std::vector<TCookie*> matches;

  EXPECT_TRUE(list.FindCookies(L"http://x.com/a/", matches, expires - 0.001));
  EXPECT_EQ(L" kept=1; gone=1;", MatchText(matches));
  EXPECT_EQ(2u, list.Count());  // the y.com record expired too, though it did not match

  EXPECT_TRUE(list.FindCookies(L"http://x.com/a/", matches, expires + 0.001));
  EXPECT_EQ(L" kept=1;", MatchText(matches));
  EXPECT_EQ(L"x.com/a/|", Keys(list));
}
