/*
 * Turns the argument list into a CommandLine, or into the text of the first problem met. A single
 * pass takes each argument, splits off an inline value if it has one, and lets the option's name
 * choose the branch that stores it. Whether both PEM paths were given can only be judged after the
 * loop. A repeated option keeps its last value.
 */
#include "command_line.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace quarrow::demo {
namespace {

// Accepts the text only if all of it is one decimal number within the limits. from_chars skips no
// white space and takes no "+", so " 80" and "+80" give none, and "80x" fails the test on where
// parsing ended. A number too large for Integer comes back as an error, not wrapped around.
template <typename Integer>
std::optional<Integer> parse_integer(std::string_view text, Integer minimum, Integer maximum) {
  Integer value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

const char* const kUsage =
    "usage: quarrow-demo-service --cert PEM --key PEM [options]\n"
    "\n"
    "Serves the Quarrow trading API over HTTPS on 127.0.0.1 with generated demo data.\n"
    "\n"
    "  --cert PATH                     server certificate (PEM, leaf first, then the chain)\n"
    "  --key PATH                      its private key (PEM)\n"
    "  --port N                        port to listen on; 0 (the default) picks a free one\n"
    "  --ready-file PATH               written with the port once the service accepts connections\n"
    "  --state-seed N                  seed of market data, trades and signals (default 7)\n"
    "  --access-token-lifetime SECONDS lifetime of access tokens (default 300)\n"
    "  --release-feed PATH             JSON file served at /v1/releases/latest.json, with the files beside it\n"
    "  --test-mode                     enable the fault switches and request log under /_test/\n"
    "  --help                          show this text\n";

std::variant<CommandLine, std::string> parse_command_line(std::span<const char* const> arguments) {
  CommandLine result;
  bool have_certificate = false;
  bool have_key = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    std::string_view name = argument;
    std::optional<std::string_view> inline_value;
    // Splits at the first "=" only, so --cert=a=b.pem has the name --cert and the value a=b.pem.
    if (const std::size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      inline_value = argument.substr(equals + 1);
    }
    // Call this once per option: without an inline value it advances i and consumes the next
    // argument, whatever that looks like. In "--port --test-mode" the second word is taken as the
    // port and then refused.
    auto value = [&]() -> std::optional<std::string_view> {
      if (inline_value) return inline_value;
      if (i + 1 < arguments.size()) return std::string_view(arguments[++i]);
      return std::nullopt;
    };
    auto missing = [&] { return std::string(name) + " needs a value"; };

    if (name == "--help" || name == "-h") {
      result.show_help = true;
    } else if (name == "--test-mode") {
      if (inline_value) return std::string("--test-mode takes no value");
      result.service.test_mode = true;
    } else if (name == "--cert" || name == "--key" || name == "--ready-file" || name == "--release-feed") {
      const auto text = value();
      // An empty path, as in "--cert=", counts as missing. The numeric options leave empty text to
      // parse_integer, which refuses it.
      if (!text || text->empty()) return missing();
      if (name == "--cert") {
        result.service.certificate_path = *text;
        have_certificate = true;
      } else if (name == "--key") {
        result.service.private_key_path = *text;
        have_key = true;
      } else if (name == "--ready-file") {
        result.ready_file = std::string(*text);
      } else {
        result.service.release_feed_path = std::string(*text);
      }
    } else if (name == "--port") {
      const auto text = value();
      if (!text) return missing();
      const auto port = parse_integer<int>(*text, 0, 65535);
      if (!port) return std::string("--port must be a number from 0 to 65535");
      result.service.port = *port;
    } else if (name == "--state-seed") {
      const auto text = value();
      if (!text) return missing();
      const auto seed = parse_integer<std::uint64_t>(*text, 0, UINT64_MAX);
      if (!seed) return std::string("--state-seed must be a non-negative whole number");
      result.service.seed = *seed;
    } else if (name == "--access-token-lifetime") {
      const auto text = value();
      if (!text) return missing();
      // The upper limit is 30 * 86400 = 2592000, the figure repeated in the message below.
      const auto lifetime = parse_integer<std::int64_t>(*text, 1, 30 * 86400);
      if (!lifetime) return std::string("--access-token-lifetime must be between 1 and 2592000 seconds");
      result.service.access_token_lifetime = *lifetime;
    } else {
      return "Unknown option " + std::string(argument);
    }
  }
  // Help can be asked for without a certificate or key.
  if (!result.show_help && !(have_certificate && have_key)) return std::string("--cert and --key are required");
  return result;
}

}  // namespace quarrow::demo
