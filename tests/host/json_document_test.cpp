#include "base/json_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarrow {
namespace {

TEST(JsonDocument, ReadsExactlyOneValue) {
  const struct {
    std::string text;
    bool read;
  } cases[] = {
      {R"({"a":[1,"b"]})", true},
      {" null\n", true},
      {std::string("\"a\\u0000b\""), true},  // an escaped NUL inside a string
      {"", false},
      {"{} {}", false},
      {std::string("{}\0", 3), false},
      {std::string("{\"a\":1}\0junk", 12), false},  // nlohmann::json alone stops at the NUL and reads {"a":1}
      {std::string("\"a\0b\"", 5), false},
      // Nesting up to the limit, counted over arrays and objects but not brackets in strings.
      {std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'), true},
      {std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'), false},
      {"{\"a\":" + std::string(kMaxJsonDepth - 1, '[') + "\"[[[{{{\\\"[[\"" + std::string(kMaxJsonDepth - 1, ']') + "}", true},
      {std::string(100'000, '['), false},
  };
  for (const auto& [text, read] : cases) {
    EXPECT_EQ(!parse_json_document(text).is_discarded(), read) << text;
    EXPECT_EQ(!parse_json_document<nlohmann::ordered_json>(text).is_discarded(), read) << text;
  }
}

TEST(JsonDocument, NonNegativeIntegersAreWrittenAsIntegers) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"1718000000", 1718000000},
      {"18446744073709551615", 18446744073709551615u},
      {"-1", std::nullopt},
      {"-9223372036854775808", std::nullopt},
      {"18446744073709551616", std::nullopt},  // read as a float
      {"1.5", std::nullopt},
      {"2.0", std::nullopt},
      {"1e3", std::nullopt},
      {"-0.0", std::nullopt},
      {R"("1")", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(non_negative_integer(nlohmann::json::parse(text)), value) << text;
  }
}

}  // namespace
}  // namespace quarrow
