#include "common/Base64.h"

#include <gtest/gtest.h>

// The RFC 4648 test vectors cover every padding case; the credential pair is the form the
// Basic authentication lines carry.
TEST(Base64, KnownVectorsBothWays) {
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, Base64Encode(c.bytes)) << c.bytes;
    EXPECT_EQ(c.bytes, Base64Decode(c.text)) << c.text;
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (size_t cut = 253; cut <= 256; ++cut) {
    std::string part = bytes.substr(0, cut);
    EXPECT_EQ(part, Base64Decode(Base64Encode(part))) << cut;
  }
  EXPECT_EQ("+/8=", Base64Encode("\xfb\xff"));
}

TEST(Base64, DecodingSkipsLineBreaksAndStopsAtPadding) {
  EXPECT_EQ("foobar", Base64Decode("Zm9v\r\nYmFy"));
  EXPECT_EQ("fo", Base64Decode(" Zm8= trailing"));
}
