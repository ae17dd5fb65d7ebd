/*
 * Exercises the URL model and its two free helpers through their public calls only: splitting text
 * into parts, composing text under the flag bits, reading and writing parts by number, segment
 * edits and the Modified state, resolving references and cutting plain URL texts. Most tests are
 * tables of cases run in a loop, with SCOPED_TRACE naming the input so that a failing row shows
 * which one it was. A fresh TURI is built for each case, so no row depends on what an earlier one
 * left behind. The last test also bounds the time a few very long inputs take.
 */
#include "net/uri/URI.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// Puts "|" after every segment, so one table cell such as "..|b|" checks both the segments and
// their order. No segments gives the empty string.
std::wstring Joined(const TURISegments& segments) {
  std::wstring text;
  for (const auto& segment : segments.Items()) text += segment + L"|";
  return text;
}

// Measures a plain function pointer with steady_clock, which does not jump when the wall clock is
// changed. Only a lambda that captures nothing converts to this pointer type, so the timed block
// below captures nothing.
double SecondsFor(void (*work)()) {
  auto started = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

// Rows to read closely: "./" is dropped and "b/.." cancels b, which leaves only the segment a.
// Once a "?" has been seen, "#x" stays inside the query, and the fragment is filled only when
// there is no query. A port that is no number, or is too large, leaves Port empty. Runs of slashes
// give no empty segments. In "u:p:w@h@x:81" the user ends at the first colon and the user
// information ends at the first "@".
TEST(URI, ParseSplitsEveryPart) {
  const struct {
    const wchar_t* text;
    const wchar_t* scheme;
    const wchar_t* user;
    const wchar_t* password;
    const wchar_t* host;
    const wchar_t* port;
    const wchar_t* segments;  // each followed by "|"
    const wchar_t* document;
    const wchar_t* query;
    const wchar_t* fragment;
    const wchar_t* composed;
  } cases[] = {
      {L"http://Server:8080/a/./b/../c.html?q=1#x", L"http", L"", L"", L"Server", L"8080", L"a|",
       L"c.html", L"q=1#x", L"", L"http://Server:8080/a/c.html?q=1#x"},
      {L"http://user:pw@host/dir/file.zip", L"http", L"user", L"pw", L"host", L"", L"dir|",
       L"file.zip", L"", L"", L"http://user:pw@host/dir/file.zip"},
      {L"ftp://anon@h/", L"ftp", L"anon", L"", L"h", L"", L"", L"", L"", L"", L"ftp://anon@h/"},
      {L"ftp://h/pub/", L"ftp", L"", L"", L"h", L"", L"pub|", L"", L"", L"", L"ftp://h/pub/"},
      {L"h/x", L"", L"", L"", L"h", L"", L"", L"x", L"", L"", L"h"},
      {L"http://h", L"http", L"", L"", L"h", L"", L"", L"", L"", L"", L"http://h/"},
      {L"http://h:x/", L"http", L"", L"", L"h", L"", L"", L"", L"", L"", L"http://h/"},
      {L"http://h:99999999999/", L"http", L"", L"", L"h", L"", L"", L"", L"", L"", L"http://h/"},
      {L"http://h/a?x#y", L"http", L"", L"", L"h", L"", L"", L"a", L"x#y", L"", L"http://h/a?x#y"},
      {L"http://h/p#top", L"http", L"", L"", L"h", L"", L"", L"p", L"", L"top", L"http://h/p#top"},
      {L"HTTP://H/A/", L"http", L"", L"", L"H", L"", L"A|", L"", L"", L"", L"http://H/A/"},
      {L"http://h//a///b", L"http", L"", L"", L"h", L"", L"a|", L"b", L"", L"", L"http://h/a/b"},
      {L"http://h/a/../../b/", L"http", L"", L"", L"h", L"", L"..|b|", L"", L"", L"",
       L"http://h/../b/"},
      {L"http://h/a/..", L"http", L"", L"", L"h", L"", L"", L"", L"", L"", L"http://h/"},
      {L"http://h/a/.", L"http", L"", L"", L"h", L"", L"", L"a", L"", L"", L"http://h/a"},
      {L"http://u:p:w@h@x:81/", L"http", L"u", L"p:w", L"h@x", L"81", L"", L"", L"", L"",
       L"http://u:p:w@h@x:81/"},
      // Both sides of a split lose surrounding blanks and control characters.
      {L" \thttp://h/a \x01? q=1 \r\n", L"http", L"", L"", L"h", L"", L"", L"a", L"q=1", L"",
       L"http://h/a?q=1"},
      {L"http://h/a \r\n# f ", L"http", L"", L"", L"h", L"", L"", L"a", L"", L"f",
       L"http://h/a#f"},
      // The colons of an IPv6 literal are no port separator: the host is what stands in the
      // brackets, and the brackets come back in the text.
      {L"http://[::1]:8080/x/y.zip", L"http", L"", L"", L"::1", L"8080", L"x|", L"y.zip", L"", L"",
       L"http://[::1]:8080/x/y.zip"},
      {L"http://[::1]/", L"http", L"", L"", L"::1", L"", L"", L"", L"", L"", L"http://[::1]/"},
      {L"http://[::1]", L"http", L"", L"", L"::1", L"", L"", L"", L"", L"", L"http://[::1]/"},
      {L"http://[::1]:80/a", L"http", L"", L"", L"::1", L"80", L"", L"a", L"", L"", L"http://[::1]/a"},
      {L"http://[::1]:x/", L"http", L"", L"", L"::1", L"", L"", L"", L"", L"", L"http://[::1]/"},
      {L"https://[2001:DB8::7]:443/?q", L"https", L"", L"", L"2001:DB8::7", L"443", L"", L"", L"q", L"",
       L"https://[2001:DB8::7]/?q"},
      {L"ftp://u:p@[::ffff:127.0.0.1]:2121/pub/", L"ftp", L"u", L"p", L"::ffff:127.0.0.1", L"2121", L"pub|",
       L"", L"", L"", L"ftp://u:p@[::ffff:127.0.0.1]:2121/pub/"},
      {L"http://[fe80::1%25eth0]:81/", L"http", L"", L"", L"fe80::1%25eth0", L"81", L"", L"", L"", L"",
       L"http://[fe80::1%25eth0]:81/"},
  };
  // Each row also checks Modified around GetText: it is true right after parsing, because nothing
  // has been composed yet, and GetText composing the text clears it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TURI uri(c.text);
    EXPECT_EQ(c.scheme, uri.Scheme());
    EXPECT_EQ(c.user, uri.User());
    EXPECT_EQ(c.password, uri.Password());
    EXPECT_EQ(c.host, uri.Host());
    EXPECT_EQ(c.port, uri.Port());
    EXPECT_EQ(c.segments, Joined(uri.Segments()));
    EXPECT_EQ(c.document, uri.Document());
    EXPECT_EQ(c.query, uri.Query());
    EXPECT_EQ(c.fragment, uri.Fragment());
    EXPECT_TRUE(uri.Modified());
    EXPECT_EQ(c.composed, uri.GetText());
    EXPECT_FALSE(uri.Modified());
  }
}

// Bit 4 decides whether any port is written. Bit 8 only drops a port equal to the default of its
// scheme: 80 for http, 443 for https, 21 for ftp. The port is compared as text, so "080" stays.
// For example, flags 11 lack bit 4, so 8080 is left out even though it is not a default port.
TEST(URI, ComposeFollowsFlags) {
  const struct {
    const wchar_t* text;
    uint8_t flags;
    const wchar_t* composed;
  } cases[] = {
      {L"http://u:p@h:8080/a#f", 15, L"http://u:p@h:8080/a#f"},
      {L"http://u:p@h:8080/a#f", 13, L"http://u:p@h:8080/a"},
      {L"http://u:p@h:8080/a#f", 14, L"http://h:8080/a#f"},
      {L"http://u:p@h:8080/a#f", 11, L"http://u:p@h/a#f"},
      {L"http://u:p@h:8080/a#f", 0, L"http://h/a"},
      {L"http://h/p#top", 13, L"http://h/p"},
      {L"http://h/p?q#top", 13, L"http://h/p?q#top"},  // the "#" belongs to the query
      // Default ports go only with bits 4 and 8 together, and only for their own scheme.
      {L"http://h:80/", 15, L"http://h/"},
      {L"http://h:80/", 4, L"http://h:80/"},
      {L"http://h:80/", 8, L"http://h/"},
      {L"https://h:80/", 15, L"https://h:80/"},
      {L"https://h:443/a", 15, L"https://h/a"},
      {L"ftp://h:21/", 15, L"ftp://h/"},
      {L"ftp://h:80/", 15, L"ftp://h:80/"},
      {L"http://h:080/", 15, L"http://h:080/"},
      {L"http://h:8080/", 15, L"http://h:8080/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TURI uri(c.text);
    EXPECT_EQ(c.composed, uri.GetTextWithFlags(c.flags)) << int(c.flags);
  }
}

// GetTextWithFlags neither refreshes the cache nor clears Modified. SetFlags changes the flags
// used by GetText and marks the text stale.
TEST(URI, GetTextWithFlagsLeavesFlagsAndCacheAlone) {
  TURI uri(L"http://h/p#top");
  EXPECT_EQ(L"http://h/p", uri.GetTextWithFlags(TURI::flagsNoFragment));
  EXPECT_TRUE(uri.Modified());  // still to be composed
  EXPECT_EQ(15, uri.Flags());
  EXPECT_EQ(L"http://h/p#top", uri.GetText());
  EXPECT_EQ(L"http://h/p", uri.GetTextWithFlags(13));
  EXPECT_FALSE(uri.Modified());
  EXPECT_EQ(L"http://h/p#top", uri.GetTextWithFlags(15));

  uri.SetFlags(13);
  EXPECT_TRUE(uri.Modified());
  EXPECT_EQ(L"http://h/p", uri.GetText());
}

// With the fragment bit set, a fragment takes the place of the query in the text. With flags 13
// the query shows instead, although the fragment is still stored.
TEST(URI, FragmentWinsOverQueryOnlyWhenComposed) {
  TURI uri(L"http://h/a?q");
  uri.SetFragment(L"f");
  EXPECT_EQ(L"http://h/a#f", uri.GetText());
  EXPECT_EQ(L"http://h/a?q", uri.GetTextWithFlags(13));
}

// Part numbers follow TPart, 0 document through 7 user. Out-of-range numbers read as empty and are
// ignored when set. Setting a value equal to the stored one, after lower-casing in the case of the
// scheme, leaves Modified false.
TEST(URI, PartsByNumber) {
  TURI uri(L"http://u:p@h:81/d/doc.txt?q");
  const wchar_t* expected[] = {L"doc.txt", L"", L"h", L"p", L"81", L"http", L"q", L"u"};
  for (int part = 0; part < 8; ++part) EXPECT_EQ(expected[part], uri.GetPart(part)) << part;
  EXPECT_EQ(L"", uri.GetPart(8));
  EXPECT_EQ(L"", uri.GetPart(-1));

  // The text is composed once so that Modified starts false, and the no-op sets below can then be
  // seen to change nothing.
  uri.GetText();
  uri.SetPart(2, L"h");
  uri.SetPart(5, L"HTTP");  // stored lower-cased, so unchanged
  uri.SetPart(8, L"x");
  uri.SetPart(-1, L"x");
  EXPECT_FALSE(uri.Modified());

  uri.SetPart(5, L"FTP");
  EXPECT_EQ(L"ftp", uri.Scheme());
  const wchar_t* values[] = {L"new.txt", L"", L"other", L"", L"2121", L"ftp", L"", L"anon"};
  for (int part = 0; part < 8; ++part) uri.SetPart(part, values[part]);
  EXPECT_TRUE(uri.Modified());
  EXPECT_EQ(L"ftp://anon@other:2121/d/new.txt", uri.GetText());
}

// Setting a segment to its current value, or deleting an index that does not exist, does not count
// as a change. Add, Set with a new value, DeleteLast and Clear all do.
TEST(URI, SegmentChangesMarkModified) {
  TURI uri(L"http://h/a/doc");
  uri.GetText();
  uri.Segments().Set(0, L"a");
  uri.Segments().Delete(5);
  EXPECT_FALSE(uri.Modified());

  uri.Segments().Add(L"b");
  EXPECT_TRUE(uri.Modified());
  EXPECT_EQ(L"http://h/a/b/doc", uri.GetText());
  EXPECT_EQ(L"/a/b/doc", uri.GetPath());

  uri.Segments().Set(0, L"x");
  EXPECT_EQ(L"http://h/x/b/doc", uri.GetText());
  uri.Segments().DeleteLast();
  EXPECT_EQ(L"http://h/x/doc", uri.GetText());
  uri.Segments().Clear();
  EXPECT_TRUE(uri.Modified());
  EXPECT_EQ(L"http://h/doc", uri.GetText());
  EXPECT_EQ(L"/doc", uri.GetPath());

  // A copy carries its own pending change.
  uri.Segments().Add(L"c");
  // The copy takes over the changed flag of the segments. Composing the copy leaves the original
  // still marked as modified.
  TURI copy = uri;
  EXPECT_TRUE(copy.Modified());
  EXPECT_EQ(L"http://h/c/doc", copy.GetText());
  EXPECT_TRUE(uri.Modified());
}

// Clear resets the parts, the segments and Modified, and it also puts the flags back to 15. An
// empty model composes to "" but its path is "/".
TEST(URI, ClearRestoresTheEmptyModel) {
  TURI uri(L"http://u:p@h:81/d/doc?q");
  uri.SetFlags(13);
  uri.Clear();
  for (int part = 0; part < 8; ++part) EXPECT_EQ(L"", uri.GetPart(part)) << part;
  EXPECT_TRUE(uri.Segments().Empty());
  EXPECT_FALSE(uri.Modified());
  EXPECT_EQ(15, uri.Flags());
  EXPECT_EQ(L"", uri.GetText());
  EXPECT_EQ(L"/", uri.GetPath());
}

// An address needs a non-empty part before "@" and a dotted domain after it that does not start
// with a dot. Letter case does not matter, and the address may sit inside other text.
TEST(URI, IsEmailAddressAnywhereInText) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"user@example.com", true},
      {L"a.b-c_d@mail.example.co.jp", true},
      {L"write to user@host.jp today", true},
      {L"USER@HOST.JP", true},
      {L"user@localhost", false},
      {L"@example.com", false},
      {L"user@", false},
      {L"user@.jp", false},
      {L"http://h/a", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, TURI::IsEmailAddress(c.first)) << c.first;
}

// A relative reference joins the base's folders. The base's document, query and fragment are
// dropped, so "?q=1" against ".../a/b" gives ".../a/?q=1". A ".." above the root stops at the
// root, and blanks and control characters around the reference are trimmed.
TEST(URI, ResolveReferenceAgainstBase) {
  const struct {
    const wchar_t* base;
    const wchar_t* reference;
    const wchar_t* resolved;
  } cases[] = {
      {L"http://h/a/b/", L"../c/d.zip", L"http://h/a/c/d.zip"},
      {L"http://h/a/b/", L"/x", L"http://h/x"},
      {L"http://h/a/b/", L"ftp://f/y", L"ftp://f/y"},
      {L"http://h/x", L"../y", L"http://h/y"},
      {L"http://h/a/b.html?q#f", L"c.html", L"http://h/a/c.html"},
      {L"http://h/a/b.html", L"", L"http://h/a/b.html"},
      {L"http://h/a/b/", L"./c", L"http://h/a/b/c"},
      {L"http://h/a/b/", L"././../../../c", L"http://h/c"},
      {L"http://h/a/b/", L"c/../d", L"http://h/a/b/d"},
      {L"http://h/a/b/", L" \tsub/x.zip \r\n", L"http://h/a/b/sub/x.zip"},
      {L"http://u:p@h:8080/a/", L"b", L"http://u:p@h:8080/a/b"},
      {L"http://h/a/b", L"?q=1", L"http://h/a/?q=1"},
      {L"http://h/a/b", L"#top", L"http://h/a/#top"},
      // A colon anywhere makes the reference absolute, and so does an e-mail address.
      {L"http://h/dir/page.html", L"page?t=12:00", L"page?t=12:00"},
      {L"http://h/dir/", L"x@y.com", L"x@y.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.base) + L" + " + c.reference);
    TURI uri;
    uri.Resolve(c.base, c.reference);
    EXPECT_EQ(c.resolved, uri.GetText());
  }

  // A reference taken as absolute is parsed on its own, with no scheme from the base. Its first
  // element therefore becomes the host, "page" here, and what follows the "?" becomes the query.
  TURI absolute;
  absolute.Resolve(L"http://h/dir/page.html", L"page?t=12:00");
  EXPECT_EQ(L"page", absolute.Host());
  EXPECT_EQ(L"t=12:00", absolute.Query());
  EXPECT_EQ(L"", absolute.Scheme());
}

TEST(URI, UrlFolderAndFileName) {
  const struct {
    const wchar_t* url;
    const wchar_t* folder;
    const wchar_t* fileName;
  } cases[] = {
      {L"http://h/a/b.zip", L"http://h/a/", L"b.zip"},
      {L"http://h", L"http://", L"h"},
      {L"http://h/", L"http://h/", L""},
      {L"http://h/a/b.cgi?x=1", L"http://h/a/", L"b.cgi"},
      {L"http://h/a/b.cgi?x=1?y", L"http://h/a/", L"b.cgi?x=1"},
      {L"http://h/a?u=/x/y.zip", L"http://h/a?u=/x/", L"y.zip"},
      {L"abc", L"", L"abc"},
      {L"abc?d", L"", L"abc"},
      {L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.folder, UrlFolder(c.url)) << c.url;
    EXPECT_EQ(c.fileName, UrlFileName(c.url)) << c.url;
  }
}

// The host column shows how text that does not fit the bracket form ends up whole in Host.
// Composing each of these gives a fixed text rather than a failure.
TEST(URI, OddInputsGiveDefinedResults) {
  const struct {
    const wchar_t* text;
    const wchar_t* host;
    const wchar_t* composed;
  } cases[] = {
      {L"", L"", L""},
      {L"://", L"", L""},
      {L"?", L"", L""},
      {L"#", L"", L""},
      {L"http://", L"", L"http:///"},
      {L"http:///a/b", L"a", L"http://a/b"},  // a run of slashes is one separator
      {L"http://@/", L"", L"http:///"},
      {L"http://:/", L"", L"http:///"},
      {L"http://h/a\x01" L"b/c", L"h", L"http://h/a\x01" L"b/c"},
      {L"http://h/..", L"h", L"http://h/.."},
      // A broken bracket form is kept whole as a host that no name resolves to, never cut into
      // the host and port of something else.
      {L"http://[::1/x", L"[::1", L"http://[::1/x"},
      {L"http://[::1]x:80/", L"[::1]x:80", L"http://[::1]x:80/"},
      {L"http://[host]:80/", L"[host]:80", L"http://[host]:80/"},
      {L"http://[]:80/", L"[]:80", L"http://[]:80/"},
      {L"http://[:/", L"[:", L"http://[:/"},
      {L"http://[/", L"[", L"http://[/"},
      {L"http://[::1%]/", L"[::1%]", L"http://[::1%]/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TURI uri(c.text);
    EXPECT_EQ(c.host, uri.Host());
    EXPECT_EQ(c.composed, uri.GetText());
  }
}

// The brackets of an IPv6 literal come back whenever the host is composed, however it was set.
TEST(URI, IPv6LiteralHostsKeepTheirBrackets) {
  TURI uri(L"http://h:8080/a/b.zip");
  uri.SetHost(L"::1");
  EXPECT_EQ(L"http://[::1]:8080/a/b.zip", uri.GetText());
  uri.SetHost(L"[::2]");  // already in brackets: not put in a second pair
  EXPECT_EQ(L"http://[::2]:8080/a/b.zip", uri.GetText());

  // Resolving against a bracketed base keeps the host and port of the base for both relative and
  // root-relative paths. The host is stored without brackets and composed with them.
  TURI resolved;
  resolved.Resolve(L"http://[::1]:8080/a/b/", L"../c/d.zip");
  EXPECT_EQ(L"http://[::1]:8080/a/c/d.zip", resolved.GetText());
  resolved.Resolve(L"http://[::1]:8080/a/b/", L"/x");
  EXPECT_EQ(L"::1", resolved.Host());
  EXPECT_EQ(L"8080", resolved.Port());
  EXPECT_EQ(L"http://[::1]:8080/x", resolved.GetText());
}

// A 100K-character document, 50000 folders and 100K slashes each come back from GetText as
// expected. The run of slashes collapses to a single "/".
TEST(URI, LongUrlsStayFastAndIntact) {
  const std::wstring path(100 * 1024, L'a');
  TURI uri(L"http://h/" + path + L".zip");
  EXPECT_EQ(path + L".zip", uri.Document());
  EXPECT_EQ(L"http://h/" + path + L".zip", uri.GetText());

  std::wstring manyFolders = L"http://h/";
  for (int i = 0; i < 50000; ++i) manyFolders += L"d/";
  uri.Parse(manyFolders);
  EXPECT_EQ(50000u, uri.Segments().Count());
  EXPECT_EQ(manyFolders, uri.GetText());

  uri.Parse(L"http://h" + std::wstring(100 * 1024, L'/'));
  EXPECT_EQ(L"http://h/", uri.GetText());

  // Inside the timed block: 35000 "../" climb far above the root and end at "/x". A long "a...@b"
  // reference is joined as a relative path, because "b" has no dot and so is no address. A long
  // text with "@b.c" is recognised as an address.
  double seconds = SecondsFor([] {
    std::wstring up;
    for (int i = 0; i < 35000; ++i) up += L"../";
    TURI climbed;
    climbed.Resolve(L"http://h/a/b/", up + L"x");
    EXPECT_EQ(L"http://h/x", climbed.GetText());

    // A long relative reference with an "@" goes through the e-mail test on its way.
    std::wstring relative = std::wstring(100 * 1024, L'a') + L"@b";
    TURI joined;
    joined.Resolve(L"http://h/d/", relative);
    EXPECT_EQ(L"http://h/d/" + relative, joined.GetText());
    EXPECT_TRUE(TURI::IsEmailAddress(std::wstring(100 * 1024, L'a') + L"@b.c"));
  });
  // The bound covers the whole timed block, not each of its steps.
  EXPECT_LT(seconds, 5.0);
}
