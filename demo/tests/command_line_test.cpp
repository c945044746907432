/*
 * Checks how parse_command_line turns an argument list into either a filled CommandLine or an
 * error text, both held in one std::variant. The tests send arguments through a small helper,
 * first ask which alternative came back and then read it. They cover both ways of writing a value,
 * the defaults and the refusals.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrow::demo {
namespace {

std::variant<CommandLine, std::string> parse(std::vector<const char*> arguments) {
  return parse_command_line(arguments);
}

TEST(CommandLine, ReadsEveryOptionInBothForms) {
  const auto parsed =
      parse({"--cert", "c.pem", "--key=k.pem", "--port", "8443", "--state-seed=42", "--access-token-lifetime", "45",
             "--test-mode", "--ready-file", "ready", "--release-feed=feed.json"});
  // The error text is read only when the assertion fails, so its std::get cannot throw on success.
  // Stopping here also protects the std::get<CommandLine> below.
  ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<std::string>(parsed);
  const CommandLine& line = std::get<CommandLine>(parsed);
  EXPECT_EQ(line.service.certificate_path, "c.pem");
  EXPECT_EQ(line.service.private_key_path, "k.pem");
  EXPECT_EQ(line.service.port, 8443);
  EXPECT_EQ(line.service.seed, 42u);
  EXPECT_EQ(line.service.access_token_lifetime, 45);
  EXPECT_TRUE(line.service.test_mode);
  EXPECT_EQ(line.ready_file, "ready");
  EXPECT_EQ(line.service.release_feed_path, "feed.json");
}

TEST(CommandLine, DefaultsToAnyFreePortWithoutTestMode) {
  const auto parsed = parse({"--cert", "c.pem", "--key", "k.pem"});
  ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
  const CommandLine& line = std::get<CommandLine>(parsed);
  EXPECT_EQ(line.service.port, 0);
  EXPECT_EQ(line.service.access_token_lifetime, 300);
  EXPECT_FALSE(line.service.test_mode);
  EXPECT_FALSE(line.ready_file.has_value());
  EXPECT_FALSE(line.service.release_feed_path.has_value());
}

TEST(CommandLine, RefusesInvalidOptions) {
  // The first two rows each lack one required path. Port 65536 is one above the 16-bit maximum of
  // 65535, and --test-mode=yes shows that the switch takes no value.
  const std::vector<std::vector<const char*>> cases = {
      {"--key", "k.pem"},
      {"--cert", "c.pem"},
      {"--cert", "c.pem", "--key", "k.pem", "--port", "65536"},
      {"--cert", "c.pem", "--key", "k.pem", "--port", "-1"},
      {"--cert", "c.pem", "--key", "k.pem", "--port"},
      {"--cert", "c.pem", "--key", "k.pem", "--access-token-lifetime", "0"},
      {"--cert", "c.pem", "--key", "k.pem", "--state-seed", "x"},
      {"--cert", "c.pem", "--key", "k.pem", "--test-mode=yes"},
      {"--cert", "c.pem", "--key", "k.pem", "--host", "0.0.0.0"},
  };
  for (const auto& arguments : cases) {
    const auto parsed = parse(arguments);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << arguments.back();
    // A refusal without a reason fails too.
    EXPECT_FALSE(std::get<std::string>(parsed).empty());
  }
}

}  // namespace
}  // namespace quarrow::demo
