#include "net/cookies/CookieManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::wstring kFuture = L"Fri, 01 Jan 2100 00:00:00 GMT";
const std::wstring kPast = L"Thu, 01 Jan 1998 00:00:00 GMT";

std::wstring Keys(TCookieManager& store) {
  TLockedCookieList list(store);
  std::wstring text;
  for (size_t i = 0; i < list->Count(); ++i) text += list->Item(i).Domain + list->Item(i).Path + L"|";
  return text;
}

}  // namespace

TEST(CookieStore, SetCookieLinesBuildRecordsAndTheRequestLine) {
  TCookieManager store;
  StoreSetCookies(L"www.x.com", L"/dir/a.zip",
                  {L"Content-Type: text/html", L"Set-Cookie: c=3; expires=" + kFuture + L"; path=/",
                   L"Set-Cookie: a=1; expires=" + kFuture, L"set-cookie:b=2; expires=" + kFuture,
                   L"X-Set-Cookie: z=9; expires=" + kFuture},
                  store);
  // Without a domain the host is taken, without a path the folder of the request path.
  EXPECT_EQ(L"www.x.com/|www.x.com/dir/|", Keys(store));
  EXPECT_EQ(L"Cookie: a=1; b=2; c=3;", CookieHeaderFor(L"http://www.x.com/dir/b.zip", store));
  EXPECT_EQ(L"Cookie: c=3;", CookieHeaderFor(L"http://www.x.com/other/", store));
  EXPECT_EQ(L"", CookieHeaderFor(L"http://x.com/dir/", store));
}

TEST(CookieStore, SessionCookieOnlyUpdatesARecordWithExpiry) {
  TCookieManager store;
  StoreSetCookies(L"x.com", L"/", {L"Set-Cookie: id=5; path=/"}, store);
  EXPECT_EQ(L"", Keys(store));

  StoreSetCookies(L"x.com", L"/", {L"Set-Cookie: a=1; path=/; expires=" + kFuture}, store);
  StoreSetCookies(L"x.com", L"/", {L"Set-Cookie: id=5; path=/"}, store);
  EXPECT_EQ(L"Cookie: a=1; id=5;", CookieHeaderFor(L"http://x.com/", store));
}

TEST(CookieStore, PastExpiryDeletesTheRecord) {
  TCookieManager store;
  StoreSetCookies(L"x.com", L"/d/f", {L"Set-Cookie: id=5; expires=" + kFuture}, store);
  StoreSetCookies(L"x.com", L"/", {L"Set-Cookie: keep=1; expires=" + kFuture}, store);
  EXPECT_EQ(L"x.com/|x.com/d/|", Keys(store));
  StoreSetCookies(L"x.com", L"/d/g", {L"Set-Cookie: id=5; expires=" + kPast}, store);
  EXPECT_EQ(L"x.com/|", Keys(store));
  // Deleting what is not there stores nothing either.
  StoreSetCookies(L"x.com", L"/d/g", {L"Set-Cookie: id=5; expires=" + kPast}, store);
  EXPECT_EQ(L"x.com/|", Keys(store));
}

TEST(CookieStore, MaxAgeIsKeptAsAPairAndSentBack) {
  TCookieManager store;
  StoreSetCookies(L"x.com", L"/", {L"Set-Cookie: a=1; expires=" + kFuture + L"; Max-Age=60"}, store);
  EXPECT_EQ(L"Cookie: a=1; Max-Age=60;", CookieHeaderFor(L"http://x.com/", store));
}

TEST(CookieStore, DomainAttributeMustCoverTheHost) {
  const struct {
    const wchar_t* domain;
    bool stored;
  } cases[] = {
      {L".x.com", true},       {L"x.com", true},      {L"www.x.com", true},
      {L"evil.com", false},    {L"ww.x.com", false},  {L"a.www.x.com", false},
      {L"com", false},         {L".com", false},      {L"com.", false},
      {L"X.com", false},       {L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    TCookieManager store;
    StoreSetCookies(L"www.x.com", L"/",
                    {L"Set-Cookie: a=1; path=/; expires=" + kFuture + L"; domain=" + c.domain}, store);
    EXPECT_EQ(c.stored ? std::wstring(c.domain) + L"/|" : L"", Keys(store));
  }
}

TEST(CookieStore, SharedDomainCookieReachesSiblingHostsOnly) {
  TCookieManager store;
  StoreSetCookies(L"www.x.com", L"/", {L"Set-Cookie: s=1; domain=.x.com; path=/; expires=" + kFuture}, store);
  EXPECT_EQ(L"Cookie: s=1;", CookieHeaderFor(L"http://dl.x.com/file", store));
  EXPECT_EQ(L"", CookieHeaderFor(L"http://x.com/file", store));
  EXPECT_EQ(L"", CookieHeaderFor(L"http://evilx.com/file", store));
}

TEST(CookieStore, ForeignSiteCannotDeleteOrOverwrite) {
  TCookieManager store;
  StoreSetCookies(L"x.com", L"/", {L"Set-Cookie: a=1; expires=" + kFuture}, store);
  StoreSetCookies(L"evil.com", L"/",
                  {L"Set-Cookie: a=; domain=x.com; path=/; expires=" + kPast,
                   L"Set-Cookie: a=2; domain=x.com; path=/; expires=" + kFuture},
                  store);
  EXPECT_EQ(L"Cookie: a=1;", CookieHeaderFor(L"http://x.com/", store));
}

// Transfer threads store and look up at once while another thread walks the list: every thread
// must see its own latest value and the list must stay sorted without duplicates.
TEST(CookieStore, ThreadsStoreAndLookUpAtOnce) {
  TCookieManager store;
  std::atomic<int> failures{0};
  std::atomic<bool> writersDone{false};
  const int kThreads = 4, kIterations = 2500;

  auto writer = [&](int t) {
    const std::wstring host = L"h" + std::to_wstring(t) + L".example.com";
    for (int i = 0; i < kIterations; ++i) {
      const std::wstring path = L"/p" + std::to_wstring(i % 7) + L"/";
      const std::wstring pair = L"n" + std::to_wstring(i % 5) + L"=v" + std::to_wstring(i);
      StoreSetCookies(host, path + L"f", {L"Set-Cookie: " + pair + L"; expires=" + kFuture}, store);
      const std::wstring url = L"http://" + host + path + L"f";
      if (CookieHeaderFor(url, store).find(pair + L";") == std::wstring::npos) ++failures;
      if (i % 97 == 0) {
        StoreSetCookies(host, path + L"f", {L"Set-Cookie: x=; expires=" + kPast}, store);
        if (!CookieHeaderFor(url, store).empty()) ++failures;
      }
    }
  };
  auto walker = [&] {
    while (!writersDone) {
      TLockedCookieList list(store);
      for (size_t i = 1; i < list->Count(); ++i) {
        const TCookie& a = list->Item(i - 1);
        const TCookie& b = list->Item(i);
        if (CompareCookieText(a.Domain + a.Path, b.Domain + b.Path) >= 0) ++failures;
      }
    }
  };

  std::thread walking(walker);
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) writers.emplace_back(writer, t);
  for (auto& thread : writers) thread.join();
  writersDone = true;
  walking.join();

  EXPECT_EQ(0, failures.load());
  TLockedCookieList list(store);
  EXPECT_EQ(static_cast<size_t>(kThreads * 7), list->Count());
  for (size_t i = 0; i < list->Count(); ++i) EXPECT_LE(list->Item(i).Pairs().size(), 5u);
}

// As browsers do: a cookie for a public suffix would reach every site registered under it.
TEST(CookieStore, PublicSuffixAndAddressDomainsAreIgnored) {
  const struct {
    const wchar_t* host;
    const wchar_t* domain;
    bool stored;
  } cases[] = {
      {L"www.example.co.jp", L"co.jp", false},
      {L"www.example.co.jp", L".co.jp", false},
      {L"www.example.co.jp", L"example.co.jp", true},
      {L"user.github.io", L"github.io", false},
      {L"user.github.io", L".github.io", false},
      {L"a.user.github.io", L"user.github.io", true},
      {L"www.example.com", L"com", false},
      {L"a.b.kawasaki.jp", L"b.kawasaki.jp", false},
      {L"www.city.kawasaki.jp", L"city.kawasaki.jp", true},
      {L"www.xn--85x722f.xn--55qx5d.cn", L"xn--55qx5d.cn", false},
      {L"www.xn--85x722f.xn--55qx5d.cn", L"xn--85x722f.xn--55qx5d.cn", true},
      // The host that is itself a public suffix keeps a cookie of its own.
      {L"github.io", L"github.io", true},
      // An address has no domains above it.
      {L"127.0.0.1", L"0.0.1", false},
      {L"127.0.0.1", L".0.0.1", false},
      {L"127.0.0.1", L"127.0.0.1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.host) + L" " + c.domain);
    TCookieManager store;
    StoreSetCookies(c.host, L"/", {L"Set-Cookie: a=1; path=/; expires=" + kFuture + L"; domain=" + c.domain},
                    store);
    EXPECT_EQ(c.stored ? std::wstring(c.domain) + L"/|" : L"", Keys(store));
  }
}

TEST(CookieStore, PublicSuffixHostKeepsItsCookieToItself) {
  TCookieManager store;
  StoreSetCookies(L"github.io", L"/", {L"Set-Cookie: own=1; expires=" + kFuture + L"; path=/"}, store);
  StoreSetCookies(L"github.io", L"/",
                  {L"Set-Cookie: named=2; expires=" + kFuture + L"; path=/; domain=github.io"}, store);
  EXPECT_EQ(L"Cookie: named=2; own=1;", CookieHeaderFor(L"http://github.io/x", store));
  EXPECT_EQ(L"", CookieHeaderFor(L"http://user.github.io/x", store));
}

// A URL with an IPv6 literal names the host the engine stored the cookie for.
TEST(CookieStore, IPv6LiteralHostGetsItsCookiesBack) {
  TCookieManager store;
  StoreSetCookies(L"::1", L"/dl/a.zip", {L"Set-Cookie: sid=7; expires=" + kFuture}, store);
  EXPECT_EQ(L"Cookie: sid=7;", CookieHeaderFor(L"http://[::1]:8080/dl/b.zip", store));
  EXPECT_EQ(L"", CookieHeaderFor(L"http://[::2]:8080/dl/b.zip", store));
}
