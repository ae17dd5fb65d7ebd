// The text rules of requests and responses: URL splitting, the status line, Content-Length,
// Content-Range, chunk sizes and the server's suggested file name.
#include <gtest/gtest.h>

#include "net/http/RequestURL.h"
#include "net/http/ResponseFields.h"

// The rows show the rules: the scheme defaults to http and is lowered, the port defaults to 80,
// 443 or 21 by scheme, an empty host becomes localhost, the path is kept as written, and brackets
// come off an IPv6 host. Everything from "#" on is dropped, even a "?" after it.
TEST(RequestURL, SplitsWhatARequestNeeds) {
  const struct {
    std::wstring url, scheme, user, password, host, port, path, query;
  } cases[] = {
      {L"http://example.com/a/b.zip?x=1&y=2", L"http", L"", L"", L"example.com", L"80", L"/a/b.zip", L"x=1&y=2"},
      {L"example.com", L"http", L"", L"", L"example.com", L"80", L"/", L""},
      {L"HTTPS://u:p:w@h:8443", L"https", L"u", L"p:w", L"h", L"8443", L"/", L""},
      {L"https://h/", L"https", L"", L"", L"h", L"443", L"/", L""},
      {L"ftp://h/f", L"ftp", L"", L"", L"h", L"21", L"/f", L""},
      {L"http:///x//y/../z", L"http", L"", L"", L"localhost", L"80", L"/x//y/../z", L""},
      {L"http://[::1]:81/p?q#frag", L"http", L"", L"", L"::1", L"81", L"/p", L"q"},
      {L"http://[::1]/p#a?b", L"http", L"", L"", L"::1", L"80", L"/p", L""},
      {L"http://h?only=query", L"http", L"", L"", L"h", L"80", L"/", L"only=query"},
      {L"http://a@b@h/x@y", L"http", L"a@b", L"", L"h", L"80", L"/x@y", L""},
  };
  // User info ends at the last "@" before the path, so "a@b@h" gives user "a@b", and the password
  // is all after the first ":", so "u:p:w" gives "p:w".
  for (const auto& c : cases) {
    TRequestURL parts = SplitRequestURL(c.url);
    EXPECT_EQ(c.scheme, parts.Scheme) << c.url;
    EXPECT_EQ(c.user, parts.User) << c.url;
    EXPECT_EQ(c.password, parts.Password) << c.url;
    EXPECT_EQ(c.host, parts.Host) << c.url;
    EXPECT_EQ(c.port, parts.Port) << c.url;
    EXPECT_EQ(c.path, parts.Path) << c.url;
    EXPECT_EQ(c.query, parts.Query) << c.url;
  }
  // HostForHeader puts the brackets back around an IPv6 host, and Target joins path and query with
  // "?".
  EXPECT_EQ(L"[::1]", SplitRequestURL(L"http://[::1]/").HostForHeader());
  EXPECT_EQ(L"/p?q", SplitRequestURL(L"http://h/p?q").Target());
}

// User info goes only when its "@" comes before the first "/" or "?", and a URL without a scheme
// loses it too.
TEST(RequestURL, UserInfoLeavesTheText) {
  EXPECT_EQ(L"http://h/a/", UrlWithoutUserInfo(L"http://user:secret@h/a/"));
  EXPECT_EQ(L"h/x", UrlWithoutUserInfo(L"u@h/x"));
  EXPECT_EQ(L"http://h/a@b", UrlWithoutUserInfo(L"http://h/a@b"));
  EXPECT_EQ(L"http://h?mail=a@b", UrlWithoutUserInfo(L"http://h?mail=a@b"));
}

// IsStatusLine only asks for a case-insensitive "HTTP/" prefix. ParseStatusLine also needs digits
// after it and a code of exactly three digits followed by the end or one blank, the rest being the
// reason; "HTTP/2 200 " gives an empty reason.
TEST(ResponseFields, StatusLine) {
  const struct {
    std::string line;
    bool isStatus;  // the server meant to answer in HTTP
    bool readable;
    int code;
    std::string reason;
  } cases[] = {
      {"HTTP/1.1 404 Not Found", true, true, 404, "Not Found"},
      {"http/1.0 200 OK", true, true, 200, "OK"},
      {"HTTP/1.1 206", true, true, 206, ""},
      {"HTTP/2 200 ", true, true, 200, ""},
      {"HTTP/1.1 2x0 Odd", true, false, 0, ""},
      {"HTTP/1.1  200 Two blanks", true, false, 0, ""},
      {"HTTP/1.1 2000 Four digits", true, false, 0, ""},
      {"HTTP/1.1 -20 Negative", true, false, 0, ""},
      {"HTTP/1.1 200OK", true, false, 0, ""},
      {"HTTP/x.1 200 OK", true, false, 0, ""},
      {"HTTP/", true, false, 0, ""},
      {"HTTX/1.1 200 OK", false, false, 0, ""},
      {"THIS IS NOT HTTP", false, false, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.isStatus, IsStatusLine(c.line)) << c.line;
    TStatusLine status;
    // A line that fails leaves Code 0 and the reason empty.
    EXPECT_EQ(c.readable, ParseStatusLine(c.line, status)) << c.line;
    EXPECT_EQ(c.code, status.Code) << c.line;
    EXPECT_EQ(c.reason, status.ReasonPhrase) << c.line;
  }
}

// -1 means unreadable. Blanks around the number and one trailing ";" are allowed, but not two, nor
// hex, letters or a value past the int64 range, while values past 32 bits such as 3221225472 are
// kept.
TEST(ResponseFields, ContentLength) {
  const struct {
    std::wstring value;
    int64_t length;
  } cases[] = {
      {L"1234", 1234},       {L"1234;", 1234},      {L" 77 ", 77},         {L"0", 0},
      {L"3221225472", 3221225472LL},                {L"12a4", -1},         {L"1234;;", -1},
      {L"", -1},             {L"x", -1},            {L"abc", -1},          {L"0x10", -1},
      {L"99999999999999999999", -1},                {L"-5", -5},           {L"+5", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.length, ParseContentLength(c.value)) << c.value;
}

// The unit "bytes" is matched ignoring case, with blanks allowed around the parts, and a total of
// "*" gives Total -1. The total is required and last must lie between first and total - 1, so
// "0-100/100" fails; a failure leaves First and Last 0 and Total -1.
TEST(ResponseFields, ContentRange) {
  const struct {
    std::wstring value;
    bool readable;
    int64_t first, last, total;
  } cases[] = {
      {L"bytes 100-199/1000", true, 100, 199, 1000},
      {L"Bytes  4294967296-5368709119/ 5368709120 ", true, 4294967296LL, 5368709119LL, 5368709120LL},
      {L"bytes 0-9/*", true, 0, 9, -1},
      {L"bytes 0-9", false, 0, 0, -1},
      {L"", false, 0, 0, -1},
      {L"bytes 0-9/1e3", false, 0, 0, -1},
      {L"bytes 9-0/100", false, 0, 0, -1},
      {L"bytes 0-100/100", false, 0, 0, -1},
      {L"bytes -5-9/100", false, 0, 0, -1},
      {L"bytes */100", false, 0, 0, -1},
      {L"items 0-9/100", false, 0, 0, -1},
      {L"bytes=0-9/100", false, 0, 0, -1},
      {L"bytes 0-99999999999999999999/*", false, 0, 0, -1},
  };
  for (const auto& c : cases) {
    TContentRange range;
    EXPECT_EQ(c.readable, ParseContentRange(c.value, range)) << c.value;
    EXPECT_EQ(c.first, range.First) << c.value;
    EXPECT_EQ(c.last, range.Last) << c.value;
    EXPECT_EQ(c.total, range.Total) << c.value;
  }
}

// Only one range with a first byte is read; "bytes=100-" leaves Last -1 for an open end, while
// suffix ranges, lists and reversed ranges fail.
TEST(ResponseFields, RequestedRange) {
  const struct {
    std::wstring value;
    bool readable;
    int64_t first, last;
  } cases[] = {
      {L"bytes=100-", true, 100, -1},     {L"bytes=0-99", true, 0, 99},
      {L"bytes=-500", false, 0, -1},      {L"bytes=0-9,20-29", false, 0, -1},
      {L"bytes=9-0", false, 0, -1},       {L"", false, 0, -1},
  };
  for (const auto& c : cases) {
    TRequestedRange range;
    EXPECT_EQ(c.readable, ParseRequestedRange(c.value, range)) << c.value;
    EXPECT_EQ(c.first, range.First) << c.value;
    EXPECT_EQ(c.last, range.Last) << c.value;
  }
}

// Hex digits of either case with blanks around them, optionally followed by a ";" extension:
// "c0000000" is 12 × 16^7 = 3221225472. Leading zeros are fine but a "0x" prefix is not, and
// anything above 7fffffffffffffff fails, so size stays 0.
TEST(ResponseFields, ChunkSize) {
  const struct {
    std::string line;
    bool readable;
    int64_t size;
  } cases[] = {
      {"1a", true, 26},   {"1A ", true, 26},   {"  ff", true, 255},  {"10;name=value", true, 16},
      {"10 ; name", true, 16},                 {"0", true, 0},       {"0000000000000000001a", true, 26},
      {"c0000000", true, 3221225472LL},        {"7fffffffffffffff", true, INT64_MAX},
      {"zz", false, 0},   {"1g", false, 0},    {"", false, 0},       {"   ", false, 0},
      {"1a zz", false, 0},                     {"0x1a", false, 0},   {";ext", false, 0},
      {"8000000000000000", false, 0},          {"10000000000000000", false, 0},
      {"-1", false, 0},
  };
  for (const auto& c : cases) {
    int64_t size = 0;
    EXPECT_EQ(c.readable, ParseChunkSize(c.line, size)) << c.line;
    EXPECT_EQ(c.size, size) << c.line;
  }
}

// The first filename parameter wins, its name matched ignoring case and its quotes stripped. Only
// the part after the last "/", "\" or ":" is kept, so paths and drive letters go; ".", ".." and a
// trailing separator give "", and an unmatched quote stays in the name.
TEST(ResponseFields, SuggestedFileNameNeverLeavesTheFolder) {
  const struct {
    std::wstring value, name;
  } cases[] = {
      {L"attachment; filename=\"suggested name.txt\"", L"suggested name.txt"},
      {L"attachment; FileName = 'single.zip' ; size=3", L"single.zip"},
      {L"inline; name=x; filename=plain.bin; filename=second.bin", L"plain.bin"},
      {L"attachment", L""},
      {L"attachment; filename=\"../../etc/passwd\"", L"passwd"},
      {L"attachment; filename=\"..\\\\..\\\\Windows\\\\evil.exe\"", L"evil.exe"},
      {L"attachment; filename=C:\\autoexec.bat", L"autoexec.bat"},
      {L"attachment; filename=C:drive-relative.txt", L"drive-relative.txt"},
      {L"attachment; filename=file.txt:stream", L"stream"},
      {L"attachment; filename=\"..\"", L""},
      {L"attachment; filename=.", L""},
      {L"attachment; filename=\"dir/\"", L""},
      {L"attachment; filename=\"a.txt", L"\"a.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, SuggestedFileName(c.value)) << c.value;
}
