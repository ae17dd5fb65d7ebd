#include "settings/proxy/ProxyPassword.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/TextCodec.h"

namespace {

std::wstring EnvironmentVariable(const wchar_t* name) {
  wchar_t buffer[512];
  DWORD length = GetEnvironmentVariableW(name, buffer, 512);
  return length > 0 && length < 512 ? std::wstring(buffer, length) : std::wstring();
}

}  // namespace

TEST(ProxyPassword, ComesBackOnThisMachineAndIsNotStoredPlain) {
  for (const std::wstring password : {L"secret", L"パスワード", L"a, b=c d", L"x"}) {
    std::wstring stored = EncryptProxyPassword(password);
    EXPECT_NE(password, stored);
    EXPECT_EQ(std::wstring::npos, stored.find(password));
    EXPECT_EQ(password, DecryptProxyPassword(stored));
  }
  EXPECT_EQ(L"", EncryptProxyPassword(L""));
  EXPECT_EQ(L"", DecryptProxyPassword(L""));
}

// Settings files written earlier must still decrypt: SHA-1 of the key text is the RC4 key, the
// password is in the ANSI code page (932 here), the result is Base64.
TEST(ProxyPassword, StoredFormUnderAFixedKey) {
  const std::string key = "WORKSTATIONtaro";
  const struct {
    const wchar_t* password;
    const wchar_t* stored;
  } cases[] = {
      {L"secret", L"wHDJ4P1p"},
      {L"パスワード", L"MGUpyhuStv2DMA=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.stored, EncryptProxyPasswordWithKey(c.password, key));
    EXPECT_EQ(c.password, DecryptProxyPasswordWithKey(c.stored, key));
  }
}

// Existing settings depend on the key text being the computer name directly followed by the
// user name; the environment gives both by another route.
TEST(ProxyPassword, MachineKeyIsComputerNameThenUserName) {
  std::wstring computer = EnvironmentVariable(L"COMPUTERNAME");
  std::wstring user = EnvironmentVariable(L"USERNAME");
  if (computer.empty() || user.empty() || computer.size() > 15)
    GTEST_SKIP() << "the environment does not name this computer and user the way the query does";
  EXPECT_EQ(EncryptProxyPasswordWithKey(L"secret", WideToAnsi(computer + user)),
            EncryptProxyPassword(L"secret"));
}

TEST(ProxyPassword, AnotherMachineReadsMeaninglessTextWithoutError) {
  std::wstring stored = EncryptProxyPasswordWithKey(L"secret", "WORKSTATIONtaro");
  EXPECT_NE(L"secret", DecryptProxyPasswordWithKey(stored, "LAPTOPhanako"));
  EXPECT_NO_THROW(DecryptProxyPassword(L"not base64 at all! ♪"));
}
