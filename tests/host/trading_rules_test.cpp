/*
 * Checks the trading rules as plain functions, with no server or session. Tables of inputs pin the
 * limits of chart requests and bot settings, and fixed bodies pin how invitations are decoded. The
 * JSON validator is tested twice: against nlohmann's parser on randomly edited documents, and on
 * hand-picked texts whose verdict is known.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "trading/account_invites.h"
#include "trading/bot_control.h"
#include "trading/chart_request.h"
#include "trading/json_validation.h"

namespace quarrow {
namespace {

TEST(ChartRequest, BuildsThePathOnlyWhenEveryRuleHolds) {
  struct Case {
    const char* bot_id;
    const char* symbol;
    const char* timeframe;
    std::optional<std::int64_t> focus;
    const char* path;  // nullptr: refused
  };
  // A symbol may have 24 characters but not 25. The characters ^ and = go into the query
  // unescaped, while & is refused, as it would begin another parameter. A slash in the bot id
  // would alter the path. An empty bot id passes and leaves a double slash.
  const Case cases[] = {
      {"v2", "AAPL", "1m", std::nullopt, "/v1/trading/bots/v2/candles?symbol=AAPL&timeframe=1m"},
      {"v2", "ES=F", "5m", std::nullopt, "/v1/trading/bots/v2/candles?symbol=ES=F&timeframe=5m"},
      {"v2", "^GSPC", "15m", 0, "/v1/trading/bots/v2/candles?symbol=^GSPC&timeframe=15m&focus=0"},
      {"alpha-9", "BRK.B", "1h", 1718000000, "/v1/trading/bots/alpha-9/candles?symbol=BRK.B&timeframe=1h&focus=1718000000"},
      {"", "A_B-C", "1d", std::nullopt, "/v1/trading/bots//candles?symbol=A_B-C&timeframe=1d"},
      {"v2", "ABCDEFGHIJKLMNOPQRSTUVWX", "1m", std::nullopt,
       "/v1/trading/bots/v2/candles?symbol=ABCDEFGHIJKLMNOPQRSTUVWX&timeframe=1m"},
      {"v2", "ABCDEFGHIJKLMNOPQRSTUVWXY", "1m", std::nullopt, nullptr},
      {"v2", "", "1m", std::nullopt, nullptr},
      {"v2", "ES F", "1m", std::nullopt, nullptr},
      {"v2", "ES/F", "1m", std::nullopt, nullptr},
      {"v2", "ES&x=1", "1m", std::nullopt, nullptr},
      {"v2", "AAPL", "1H", std::nullopt, nullptr},
      {"v2", "AAPL", "", std::nullopt, nullptr},
      {"v2", "AAPL", "30m", std::nullopt, nullptr},
      {"v2", "AAPL", "1m", -1, nullptr},
      {"v_2", "AAPL", "1m", std::nullopt, nullptr},
      {"v\xc3\xa9", "AAPL", "1m", std::nullopt, nullptr},
      {"v2/../x", "AAPL", "1m", std::nullopt, nullptr},
      {"v 2", "AAPL", "1m", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    auto path = chart_request_path(c.bot_id, c.symbol, c.timeframe, c.focus);
    if (c.path == nullptr) {
      EXPECT_FALSE(path) << c.bot_id << " " << c.symbol << " " << c.timeframe;
    } else {
      // The placeholder turns an unexpected refusal into a readable mismatch instead of a read
      // from an empty optional.
      EXPECT_EQ(path.value_or("<refused>"), c.path);
    }
  }
}

TEST(BotSettingsRules, BoundsAreInclusiveAndTheLossIsCheckedAgainstCapital) {
  struct Case {
    BotSettingsChange settings;
    bool valid;
  };
  // Each ordered comparison with NaN is false, so a check that only looks for values below the
  // minimum or above the maximum would let it through.
  const double nan = std::nan("");
  const double inf = INFINITY;
  // Members are capital, daily loss, daily win and multiplier. Capital runs from 100 to 10,000,000
  // and the multiplier from 0.5 to 2. A loss equal to the capital passes and 150 against 100
  // fails, but a loss of 500 without a capital has nothing to be compared with and passes.
  const Case cases[] = {
      {{100, 100, std::nullopt, 2}, true},
      {{std::nullopt, std::nullopt, std::nullopt, 1}, true},
      {{10'000'000, 1'000'000, 1'000'000, 0.5}, true},
      {{std::nullopt, 500, std::nullopt, 1}, true},
      {{std::nullopt, std::nullopt, 1, 1}, true},
      {{99.99, std::nullopt, std::nullopt, 1}, false},
      {{10'000'000.01, std::nullopt, std::nullopt, 1}, false},
      {{std::nullopt, 0.5, std::nullopt, 1}, false},
      {{std::nullopt, std::nullopt, 1'000'001, 1}, false},
      {{std::nullopt, std::nullopt, 0, 1}, false},
      {{std::nullopt, std::nullopt, std::nullopt, 2.01}, false},
      {{std::nullopt, std::nullopt, std::nullopt, 0.49}, false},
      {{100, 150, std::nullopt, 1}, false},
      {{nan, std::nullopt, std::nullopt, 1}, false},
      {{std::nullopt, std::nullopt, inf, 1}, false},
      {{std::nullopt, std::nullopt, std::nullopt, nan}, false},
  };
  for (const Case& c : cases) {
    // An absent value is printed as -1 in the failure text.
    EXPECT_EQ(are_valid_bot_settings(c.settings), c.valid)
        << c.settings.capital.value_or(-1) << " " << c.settings.max_daily_loss.value_or(-1) << " "
        << c.settings.max_daily_win.value_or(-1) << " " << c.settings.risk_multiplier;
  }
}

TEST(InviteResponse, KeepsExactlyThreeKeysAndRefusesBadTypes) {
  auto invite = decode_invite_response(R"({"expiresAt":1718000000,"extra":{"a":1},"role":"viewer","code":"Q-7K2P"})");
  ASSERT_TRUE(invite);
  // The key order is part of the check: an object that sorts its keys would put expiresAt before
  // role.
  EXPECT_EQ(invite->dump(), R"({"code":"Q-7K2P","role":"viewer","expiresAt":1718000000})");
  // "-0" is the integer 0, not a negative number.
  auto zero = decode_invite_response(R"({"code":"c","role":"viewer","expiresAt":-0})");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->dump(), R"({"code":"c","role":"viewer","expiresAt":0})");

  // The expiry must be written as an integer, so 1e3 is refused although its value is whole. The
  // explicit length 5 in the last body keeps the leading NUL, which would otherwise end the
  // literal at once.
  for (const std::string& body : std::initializer_list<std::string>{
           R"({"code":"c","role":"viewer","expiresAt":"1718000000"})",
           R"({"code":"c","role":"viewer","expiresAt":1.5})",
           R"({"code":"c","role":"viewer","expiresAt":-1})",
           R"({"code":"c","role":"viewer","expiresAt":1e3})",
           R"({"role":"viewer","expiresAt":1})", R"({"code":7,"role":"viewer","expiresAt":1})",
           R"({"code":"c","expiresAt":1})", R"([])", "null", "not json", "",
           // Text after a NUL byte is still text after the value.
           std::string(R"({"code":"c","role":"viewer","expiresAt":1})") + std::string("\0junk", 5)}) {
    EXPECT_FALSE(decode_invite_response(body)) << body;
  }
}

TEST(JsonPassthrough, AgreesWithAFullParserOnMutatedDocuments) {
  // Random edits of valid documents from an alphabet without 'd'/'D', so that no \uD800-style
  // lone surrogate escape arises (which the reference parser refuses and JavaScript accepts).
  const std::string seeds[] = {
      R"({"bots":[{"id":"v2","equity":1.5e3,"open":null,"live":true,"tags":["a\n","\u00e9"]}],"x":-0.25})",
      R"([0,-1,2.50,3e+2,4E-1,"\"",{},[],{"":[{}]}])", R"("caf\u00e9 \/ \\")", "  [ [ [ ] ] ] \n",
      "{\"k\":\"\xc3\xa9\xe2\x82\xac\"}"};
  const std::string alphabet = "{}[]:,\" \\/0123456789.-+eEtrufalsnbu \n\t\xc3\xa9\x01";
  // A fixed seed and plain remainders give the same edits on each run, so a failure can be
  // repeated.
  std::mt19937 random(20261215);
  int compared = 0, valid = 0;
  for (const std::string& seed : seeds) {
    for (int round = 0; round < 3000; ++round) {
      std::string text = seed;
      // One to three edits keep many texts close to valid, where two parsers are most likely to
      // disagree.
      for (int edits = 1 + random() % 3; edits > 0; --edits) {
        // The position may be one past the end, which suits an insertion; erasing and replacing
        // skip that case.
        std::size_t at = random() % (text.size() + 1);
        switch (random() % 3) {
          case 0: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
          case 1: if (at < text.size()) text.erase(at, 1); break;
          default: if (at < text.size()) text[at] = alphabet[random() % alphabet.size()];
        }
      }
      bool expected = nlohmann::json::accept(text);
      // Stops at the first disagreement and prints the text that caused it.
      ASSERT_EQ(is_valid_json(text), expected) << text;
      ++compared;
      valid += expected ? 1 : 0;
    }
  }
  // Five seeds with 3000 rounds each make 15000 comparisons, so more than 750 must be valid.
  // Otherwise a validator that refused nearly everything would hardly be tested.
  EXPECT_GT(valid, compared / 20) << "the corpus must hold valid documents too";
}

TEST(JsonPassthrough, AcceptsAnyJsonValueAndNothingElse) {
  // The last number is one more than an unsigned 64-bit integer can hold; it is still valid, as
  // the grammar sets no limit on size.
  for (std::string_view text : {"null", "0", "-1.5e3", "[]", "[1,{\"a\":[null,true]}]", "\"text\"",
                           "{\"bots\":[],\"marketDate\":\"2026-12-15\"}", " {\"a\":1} \n", "18446744073709551616"}) {
    EXPECT_TRUE(is_valid_json(text)) << text;
  }
  // Covers texts cut short, a second value after the first, and a byte that is not UTF-8 inside a
  // string.
  for (std::string text : std::initializer_list<std::string>{"", " ", "{", "{\"a\":1", "{\"a\":1}}", "[1,]", "nul", "{'a':1}", "<html>502</html>",
                           "{\"a\":1} {\"b\":2}", std::string("\"\xff\""), "NaN"}) {
    EXPECT_FALSE(is_valid_json(text)) << text;
  }
}

}  // namespace
}  // namespace quarrow
