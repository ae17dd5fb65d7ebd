/*
 * Checks that RequestFromParams turns positional wide-string fields into a request, and that
 * BuildRequestText and SplitRequestText give back the same argument list.
 */
#include <gtest/gtest.h>

#include "app/intake/MakeRequestDownloadItem.h"

TEST(RequestFromParams, SixFieldsMakeOnePostWithHeaderLines) {
  // The third field holds a literal backslash and n, which becomes CRLF, and the lowercase "post"
  // still selects rmPost.
  auto request = RequestFromParams({L"http://127.0.0.1/a", L"", L"X-A: 1\\nX-B: 2", L"post", L"", L"q=1"});
  ASSERT_TRUE(request);
  EXPECT_EQ(L"http://127.0.0.1/a", request->location);
  EXPECT_EQ(L"X-A: 1\r\nX-B: 2", request->headers);
  EXPECT_EQ(rmPost, request->methodType);
  EXPECT_EQ("q=1", request->postData);
  EXPECT_TRUE(request->client);
}

TEST(RequestFromParams, MissingFieldsAreEmptyAndMeanGet) {
  auto request = RequestFromParams({L"http://127.0.0.1/a"});
  ASSERT_TRUE(request);
  EXPECT_EQ(L"", request->fileName);
  EXPECT_EQ(L"", request->headers);
  EXPECT_EQ(rmGet, request->methodType);
  EXPECT_EQ("", request->postData);
}

TEST(RequestFromParams, UrlStartingWithDashIsNoRequest) {
  EXPECT_FALSE(RequestFromParams({L"-embedding"}));
  // A leading dash rejects the request even when more fields follow.
  EXPECT_FALSE(RequestFromParams({L"-", L"C:\\x"}));
}

TEST(RequestText, ArgumentsSurviveTheRoundTripIncludingEmptyOnes) {
  std::vector<std::wstring> arguments = {L"http://127.0.0.1/日本", L"", L"H: v", L"GET"};
  std::wstring text = BuildRequestText(arguments);
  // Each argument, empty ones too, ends with CRLF, so the empty second argument is a blank line.
  EXPECT_EQ(L"http://127.0.0.1/日本\r\n\r\nH: v\r\nGET\r\n", text);
  EXPECT_EQ(arguments, SplitRequestText(text));
}
