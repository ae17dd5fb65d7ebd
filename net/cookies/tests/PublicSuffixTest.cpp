#include "net/cookies/PublicSuffix.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/TextCodec.h"

TEST(PublicSuffix, RulesOfEveryKind) {
  const struct {
    const wchar_t* name;
    bool suffix;
  } cases[] = {
      {L"com", true},
      {L"example.com", false},
      {L"co.jp", true},
      {L"CO.JP", true},
      {L"example.co.jp", false},
      {L"github.io", true},  // from the list's private part
      {L"user.github.io", false},
      {L"x.kawasaki.jp", true},  // "*.kawasaki.jp": any label in front
      {L"city.kawasaki.jp", false},  // "!city.kawasaki.jp": the exception
      {L"www.city.kawasaki.jp", false},
      {L"xn--55qx5d.cn", true},  // 公司.cn, as hosts arrive
      {L"公司.cn", true},
      {L"xn--85x722f.xn--55qx5d.cn", false},
      {L"localhost", true},  // unknown names end in a suffix of one label
      {L"example.localdomain", false},
      {L"", true},
      {L".com", true},
      {L"example..com", true},
      {L"example.com.", true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.suffix, IsPublicSuffix(c.name)) << c.name;
}

// The list's own test cases, as the package ships them: checkPublicSuffix('host', 'registrable')
// with null for a host that is a public suffix (or malformed).
TEST(PublicSuffix, PackageTestCases) {
  std::ifstream file("Z:\\usr\\share\\doc\\publicsuffix\\examples\\test_psl.txt", std::ios::binary);
  if (!file) GTEST_SKIP() << "the publicsuffix package's test_psl.txt is not installed";
  std::string line;
  int checked = 0;
  while (std::getline(file, line)) {
    const std::string call = "checkPublicSuffix(";
    if (line.compare(0, call.size(), call) != 0) continue;
    std::string arguments = line.substr(call.size(), line.rfind(')') - call.size());
    const size_t comma = arguments.find(", ");
    ASSERT_NE(std::string::npos, comma) << line;
    std::string host = arguments.substr(0, comma), expected = arguments.substr(comma + 2);
    if (host == "null") continue;  // no host at all: nothing to ask
    auto unquoted = [](const std::string& text) {
      return text == "null" ? std::wstring() : Utf8ToWide(text.substr(1, text.size() - 2));
    };
    EXPECT_EQ(unquoted(expected), RegistrableDomain(unquoted(host))) << line;
    ++checked;
  }
  EXPECT_GT(checked, 60);
}
