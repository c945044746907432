#include "base/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow {
namespace {

using namespace std::string_literals;

// A text and its UTF-16 little-endian bytes, written out by hand.
struct EncodedText {
  std::string utf8;
  std::string utf16le;
};

const std::vector<EncodedText> kEncodings = {
    {"", ""},
    {"A~", "A\0~\0"s},
    {"\xc3\xb6", "\xf6\0"s},                    // U+00F6, two UTF-8 bytes
    {"\xdf\xbf", "\xff\x07"s},                  // U+07FF, largest of two bytes
    {"\xe0\xa0\x80", "\x00\x08"s},              // U+0800, smallest of three
    {"\xe2\x82\xac", "\xac\x20"s},              // U+20AC
    {"\xef\xbf\xbf", "\xff\xff"s},              // U+FFFF, largest in the BMP
    {"\xf0\x9f\x98\x80", "\x3d\xd8\x00\xde"s},  // U+1F600, a surrogate pair
    {"\xf0\x90\x80\x80", "\x00\xd8\x00\xdc"s},  // U+10000, first pair
    {"\xf4\x8f\xbf\xbf", "\xff\xdb\xff\xdf"s},  // U+10FFFF, last pair
    {"t\xc3\xb6k\xe2\x82\xacn-\xf0\x9f\x98\x80", "t\0\xf6\0k\0\xac\x20n\0-\0\x3d\xd8\x00\xde"s},
    {"a\0b"s, "a\0\0\0b\0"s},  // NUL is an ordinary character
};

TEST(Utf16, EncodesAndDecodesBothWays) {
  for (const auto& [utf8, utf16le] : kEncodings) {
    const auto encoded = utf8_to_utf16le(utf8);
    ASSERT_TRUE(encoded) << "text: " << utf8;
    EXPECT_EQ(*encoded, utf16le) << "text: " << utf8;

    const auto decoded = utf16le_to_utf8(utf16le);
    ASSERT_TRUE(decoded) << "text: " << utf8;
    EXPECT_EQ(*decoded, utf8);

    std::u16string units;
    for (std::size_t i = 0; i < utf16le.size(); i += 2) {
      units += static_cast<char16_t>(static_cast<unsigned char>(utf16le[i]) |
                                     static_cast<unsigned char>(utf16le[i + 1]) << 8);
    }
    const auto from_units = utf16_to_utf8(units);
    ASSERT_TRUE(from_units) << "text: " << utf8;
    EXPECT_EQ(*from_units, utf8);
  }
}

TEST(Utf16, RefusesInvalidUtf8) {
  const std::vector<std::string> invalid = {
      "\x80",                  // continuation byte without a lead
      "\xc3",                  // truncated two-byte sequence
      "\xe2\x82",              // truncated three-byte sequence
      "\xc3(",                 // lead followed by a non-continuation byte
      "\xc0\xaf",              // overlong '/'
      "\xe0\x80\xaf",          // overlong '/' in three bytes
      "\xf0\x8f\xbf\xbf",      // overlong U+FFFF in four bytes
      "\xed\xa0\x80",          // encoded high surrogate U+D800
      "\xed\xbf\xbf",          // encoded low surrogate U+DFFF
      "\xf4\x90\x80\x80",      // U+110000, above the last code point
      "\xf8\x88\x80\x80\x80",  // five-byte form
      "\xff",
  };
  for (const auto& text : invalid) {
    const auto encoded = utf8_to_utf16le("ok" + text);
    ASSERT_FALSE(encoded)
        << "bytes: " << testing::PrintToString(text);
    EXPECT_EQ(encoded.error().description, "invalid UTF-8 at byte 2");
  }
}

TEST(Utf16, RefusesOddLengthAndUnpairedSurrogates) {
  const std::vector<std::pair<std::string, std::string>> invalid = {
      {"a", "UTF-16 data of odd length (1 bytes)"},
      {"a\0b"s, "UTF-16 data of odd length (3 bytes)"},
      {"a\0\x3d\xd8"s, "unpaired UTF-16 surrogate at code unit 1"},  // high at the end
      {"\x3d\xd8"
       "a\0"s,
       "unpaired UTF-16 surrogate at code unit 0"},                               // high, then BMP
      {"\x3d\xd8\x3d\xd8\x00\xde"s, "unpaired UTF-16 surrogate at code unit 0"},  // high, high, low
      {"\x00\xde"s, "unpaired UTF-16 surrogate at code unit 0"},                  // low alone
      {"\x3d\xd8\x00\xde\x00\xde"s, "unpaired UTF-16 surrogate at code unit 2"},  // pair, then low
  };
  for (const auto& [bytes, description] : invalid) {
    const auto decoded = utf16le_to_utf8(bytes);
    ASSERT_FALSE(decoded) << description;
    EXPECT_EQ(decoded.error().description, description);
  }
}

}  // namespace
}  // namespace quarrow
