// MD5 against the test suite of RFC 1321.

#include <gtest/gtest.h>

#include <string>

#include "platform/net/md5.h"

namespace {

TEST(Md5, MatchesTheRfcTestSuite) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (auto [text, digest] : cases)
    EXPECT_EQ(cf::md5Hex(text), digest) << text;
}

// The padding takes a block of its own from 56 bytes left over in the last block, and a text of
// whole blocks still gets one: each side of those lengths.
TEST(Md5, PadsAtEveryBlockBoundary) {
  const std::pair<std::size_t, const char*> cases[] = {
      {55, "04364420e25c512fd958a70738aa8f72"},  {56, "668a72d5ba17f08e62dabcafad6db14b"},
      {63, "7dc2ca208106a2f703567bdff99d8981"},  {64, "c1bb4f81d892b2d57947682aeb252456"},
      {65, "1bc932052302d074bdec39795fe00cf6"},  {119, "ab347a5f68c8a443cfcddc633f12c24f"},
      {120, "fb98667f98096de92620b64f46e1c5b5"}, {128, "d69cb61a6ee87200676eb0d4b90edbcb"},
  };
  for (auto [length, digest] : cases)
    EXPECT_EQ(cf::md5Hex(std::string(length, 'x')), digest) << length << " bytes";
}

TEST(Md5, HashesTheUtf8BytesOfTheText) {
  EXPECT_EQ(cf::md5Hex("\xc3\xa9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");  // "é"
}

}  // namespace
