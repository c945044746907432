// The page's calls: a message text is read as the bridge reads it (only a JSON text is a call),
// then its arguments are decoded as every call of the contract that takes arguments. Each decoding
// must accept exactly what the argument types allow (checked against the written JSON, not the
// decoder's types), give back the values as written, and otherwise name the first bad key. Decoded
// chart and bot calls then meet their rules, and an accepted chart request reaches the server with
// its values unchanged.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api_base_url.h"
#include "api/api_request.h"
#include "bridge/ipc_message.h"
#include "check.h"
#include "command/bridge_contract.h"
#include "command/command_table.h"
#include "trading/bot_control.h"
#include "trading/chart_request.h"
#include "trading/json_validation.h"

namespace {

using nlohmann::json;
namespace contract = quarrow::contract;

// The two optional kinds take a missing key or a JSON null as no value; the other four refuse
// both.
enum class Kind { kString, kBoolean, kNumber, kOptionalNumber, kInteger, kOptionalInteger };

// `key` is the JSON key as the page writes it, and also the text that a refusal has to quote.
struct Argument {
  const char* key;
  Kind kind;
};

// An integer written without fraction or exponent that fits 64 signed bits, read from its text.
std::optional<std::int64_t> written_integer(const json& value) {
  if (!value.is_number()) return std::nullopt;
  // Judges the number by its digits: 12 is written "12" and read to the end, while 12.0 is written
  // "12.0", so reading stops at the point and it is refused. 9223372036854775808 is one above the
  // largest signed value and fails with a range error.
  const std::string text = value.dump();
  std::int64_t result = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return result;
}

// What the argument types accept, as JSON: the decoded value (null for an absent optional), or
// nothing when the argument is refused.
std::optional<json> expected_value(const json& arguments, const Argument& argument) {
  // Stays null both for a missing key and for arguments that are no object at all, so such a call
  // is refused at its first required argument.
  const json* value = nullptr;
  if (arguments.is_object()) {
    const auto it = arguments.find(argument.key);
    if (it != arguments.end()) value = &*it;
  }
  const bool absent = value == nullptr || value->is_null();
  switch (argument.kind) {
    case Kind::kString:
      if (value != nullptr && value->is_string()) return *value;
      return std::nullopt;
    case Kind::kBoolean:
      if (value != nullptr && value->is_boolean()) return *value;
      return std::nullopt;
    case Kind::kOptionalNumber:
      // A value that is present falls through and has to meet the same rule as the required kind.
      if (absent) return json(nullptr);
      [[fallthrough]];
    case Kind::kNumber:
      // Goes through the written text instead of the library's conversion. An integer too wide for
      // a double is rounded to the nearest one: 9007199254740993 is expected as 9007199254740992.
      if (value != nullptr && value->is_number()) return json(std::strtod(value->dump().c_str(), nullptr));
      return std::nullopt;
    case Kind::kOptionalInteger:
      if (absent) return json(nullptr);
      [[fallthrough]];
    case Kind::kInteger:
      // Guards only the dereference. A JSON null passes this line and is refused by
      // `written_integer`, since it is no number.
      if (value == nullptr) return std::nullopt;
      if (const auto integer = written_integer(*value)) return json(*integer);
      return std::nullopt;
  }
  return std::nullopt;
}

// Gives an absent optional the same null that `expected_value` gives, so the two arrays can be
// compared entry by entry.
json optional_json(const auto& value) { return value ? json(*value) : json(nullptr); }

// Decodes `arguments` as `Call` and compares with the declared arguments; the decoded call when
// it was accepted.
template <typename Call>
std::optional<Call> check_decoding(const json& arguments, std::initializer_list<Argument> declared,
                                   json (*values)(const Call&)) {
  // Filled in the order of `declared`. `values` has to list the call's fields in that same order,
  // or a correct decoding would be reported as broken.
  json expected = json::array();
  const Argument* first_refused = nullptr;
  for (const Argument& argument : declared) {
    auto value = expected_value(arguments, argument);
    if (!value) {
      // Stopping here fixes which key the refusal must name. When `email` and `password` are both
      // missing, `email` is expected, so `declared` has to follow the order in which the decoder
      // reads its arguments. The pointer stays good because the list outlives this call.
      first_refused = &argument;
      break;
    }
    expected.push_back(std::move(*value));
  }

  auto decoded = quarrow::decode_call<Call>(arguments);
  if (first_refused != nullptr) {
    FUZZ_CHECK(!decoded, "arguments outside their types are refused");
    // There is an error to read only because the check above has ruled out a decoded value.
    const std::string& message = decoded.error();
    // The backticks are part of the search, so a key that merely occurs inside a longer word does
    // not count as named.
    FUZZ_CHECK(message.find("`" + std::string(first_refused->key) + "`") != std::string::npos,
               "the refusal names the first bad argument");
    FUZZ_CHECK(message.find("`" + std::string(Call::kName) + "`") != std::string::npos,
               "the refusal names the command");
    return std::nullopt;
  }
  FUZZ_CHECK(decoded, "arguments of their types are accepted");
  FUZZ_CHECK(values(*decoded) == expected, "decoded arguments keep their written values");
  return std::move(*decoded);
}

// Plain ASCII ranges, so neither the locale nor bytes above 0x7F can add letters.
bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// An empty id passes, since the loop finds nothing to refuse.
bool bot_id_allowed(std::string_view id) {
  for (const char c : id) {
    if (!is_letter_or_digit(c) && c != '-') return false;
  }
  return true;
}

bool chart_request_allowed(const contract::GetTradingCandles& call) {
  // The symbol's length is counted in bytes, 1 to 24, while the bot id has no limit here.
  if (!bot_id_allowed(call.bot_id) || call.symbol.empty() || call.symbol.size() > 24) return false;
  for (const char c : call.symbol) {
    if (!is_letter_or_digit(c) && std::string_view("-.=^_").find(c) == std::string_view::npos) return false;
  }
  const std::string_view timeframe = call.timeframe;
  if (timeframe != "1m" && timeframe != "5m" && timeframe != "15m" && timeframe != "1h" && timeframe != "1d") {
    return false;
  }
  // Both no focus time and a focus time of 0 are allowed; only a negative one is refused.
  return !call.focus_time || *call.focus_time >= 0;
}

// An absent value is within any bounds. Both ends belong to the range, and infinities and NaN are
// refused.
bool within(std::optional<double> value, double low, double high) {
  return !value || (std::isfinite(*value) && *value >= low && *value <= high);
}

bool bot_settings_allowed(const quarrow::BotSettingsChange& settings) {
  // The daily loss is held against the capital only when both are given: with a capital of 500 a
  // loss of 500 passes and 501 is refused, while without a capital only the loss's own bounds
  // count.
  return within(settings.capital, 100, 10'000'000) && within(settings.max_daily_loss, 1, 1'000'000) &&
         within(settings.max_daily_win, 1, 1'000'000) && within(settings.risk_multiplier, 0.5, 2) &&
         !(settings.capital && settings.max_daily_loss && *settings.max_daily_loss > *settings.capital);
}

// Follows one request from its rules to the resolved URL. Each check guards the next step: the
// path is dereferenced only when it was built, and the URL only after it resolved.
void check_chart_request(const contract::GetTradingCandles& call) {
  const auto path = quarrow::chart_request_path(call.bot_id, call.symbol, call.timeframe, call.focus_time);
  FUZZ_CHECK(path.has_value() == chart_request_allowed(call), "a chart request passes exactly when its rules hold");
  if (!path) return;
  // Read once and kept for later runs. The base has a path of its own, so the checks below also
  // show that `/base` is kept in front of the request's path.
  static const quarrow::Url base = *quarrow::validate_api_base_url("https://api.example.test/base/");
  const auto url = quarrow::api_url(base, *path);
  FUZZ_CHECK(url.has_value(), "an accepted chart request resolves");
  FUZZ_CHECK(url->path == "/base/v1/trading/bots/" + call.bot_id + "/candles",
             "the bot id reaches the server unchanged");
  // Built from the raw values, so any percent-encoding would break the match. Symbol "A=B",
  // timeframe "1h" and focus 0 have to give `symbol=A=B&timeframe=1h&focus=0`; the 0 is written
  // because presence is tested, not the value.
  std::string query = "symbol=" + call.symbol + "&timeframe=" + call.timeframe;
  if (call.focus_time) query += "&focus=" + std::to_string(*call.focus_time);
  FUZZ_CHECK(url->query == query && !url->fragment, "the chart query reaches the server unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto message = quarrow::parse_ipc_message(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!message) return 0;
  FUZZ_CHECK(quarrow::is_valid_json(std::string_view(reinterpret_cast<const char*>(data), size)),
             "only a JSON text is a call");
  // The same arguments are tried as every call below, whichever command the message names, so one
  // input exercises many decoders. `message` has to outlive this reference.
  const json& arguments = message->arguments;

  check_decoding<contract::AuthLogin>(arguments, {{"email", Kind::kString}, {"password", Kind::kString}},
                                      [](const contract::AuthLogin& c) { return json{c.email, c.password}; });
  check_decoding<contract::AuthRegister>(
      arguments,
      {{"displayName", Kind::kString}, {"email", Kind::kString}, {"password", Kind::kString},
       {"inviteCode", Kind::kString}},
      [](const contract::AuthRegister& c) { return json{c.display_name, c.email, c.password, c.invite_code}; });
  check_decoding<contract::CreateAccountInvite>(arguments, {{"role", Kind::kString}},
                                                [](const contract::CreateAccountInvite& c) { return json{c.role}; });
  // Sizes are integers as written: a width of 800 is taken, while 800.0 is refused and has to be
  // named as `width`.
  check_decoding<contract::WindowSetSize>(arguments, {{"width", Kind::kInteger}, {"height", Kind::kInteger}},
                                          [](const contract::WindowSetSize& c) { return json{c.width, c.height}; });
  check_decoding<contract::WindowSetResizable>(
      arguments, {{"resizable", Kind::kBoolean}},
      [](const contract::WindowSetResizable& c) { return json::array({c.resizable}); });

  // The decoded call is kept because right types are not yet a valid request; its values are
  // judged by `check_chart_request`.
  const auto candles = check_decoding<contract::GetTradingCandles>(
      arguments,
      {{"botId", Kind::kString}, {"symbol", Kind::kString}, {"timeframe", Kind::kString},
       {"focusTime", Kind::kOptionalInteger}},
      [](const contract::GetTradingCandles& c) {
        return json{c.bot_id, c.symbol, c.timeframe, optional_json(c.focus_time)};
      });
  if (candles) check_chart_request(*candles);

  const auto running = check_decoding<contract::SetTradingBotRunning>(
      arguments, {{"botId", Kind::kString}, {"running", Kind::kBoolean}},
      [](const contract::SetTradingBotRunning& c) { return json{c.bot_id, c.running}; });
  if (running) {
    FUZZ_CHECK(quarrow::is_valid_bot_id(running->bot_id) == bot_id_allowed(running->bot_id),
               "a bot id passes exactly when it is letters, digits and '-'");
  }

  // The risk multiplier is the one required number. A null there refuses the whole call, while a
  // null in the other three means that the setting is absent.
  const auto settings = check_decoding<contract::SetTradingBotSettings>(
      arguments,
      {{"botId", Kind::kString}, {"capital", Kind::kOptionalNumber}, {"maxDailyLoss", Kind::kOptionalNumber},
       {"maxDailyWin", Kind::kOptionalNumber}, {"riskMultiplier", Kind::kNumber}},
      [](const contract::SetTradingBotSettings& c) {
        return json{c.bot_id, optional_json(c.capital), optional_json(c.max_daily_loss), optional_json(c.max_daily_win),
                    c.risk_multiplier};
      });
  if (settings) {
    // Filled by position, so the order here has to match the fields of `BotSettingsChange`; all
    // are numbers, and a swap could compile unnoticed.
    const quarrow::BotSettingsChange change{settings->capital, settings->max_daily_loss, settings->max_daily_win,
                                            settings->risk_multiplier};
    FUZZ_CHECK(quarrow::are_valid_bot_settings(change) == bot_settings_allowed(change),
               "bot settings pass exactly when their bounds hold");
  }
  return 0;
}
