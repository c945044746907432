#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Failures that tests switch on for a path ("*" for every path): a delay, a fixed answer, a
// truncated, slowly paced or endless body, a dropped connection, or 401 answers to the next requests that
// carry a bearer token. Only reachable in test mode.
namespace quarrow::demo {

struct FaultRule {
  std::string path;           // exact request path without query, or "*"
  std::int64_t delay_ms = 0;  // wait before answering
  std::optional<int> status;  // answer with this status instead of the real handler
  std::string body;           // body of that answer
  bool truncate = false;      // send only half of the body, then close the connection
  std::int64_t pace_ms = 0;   // send the body in kPacedParts parts with this pause before each
  bool drop = false;          // close the connection without answering
  bool endless = false;       // after the body, stream spaces without a length until the client goes
  int unauthorized_next = 0;  // answer 401 to this many requests with a bearer token, then retire
  std::optional<int> times;   // apply to this many requests, then retire; unlimited when absent
};

// What to do with one request.
struct FaultAction {
  std::int64_t delay_ms = 0;
  bool unauthorized = false;
  std::optional<int> status;
  std::string body;
  bool truncate = false;
  std::int64_t pace_ms = 0;
  bool drop = false;
  bool endless = false;
};

// The number of parts a paced body is sent in.
inline constexpr int kPacedParts = 16;

// {"path", "delayMs", "status", "body", "truncate", "paceMs", "drop", "endless", "unauthorizedNext", "times"}; the
// refusal text when the object is not a valid rule.
std::variant<FaultRule, std::string> parse_fault_rule(const nlohmann::json& object);
nlohmann::json fault_rule_json(const FaultRule& rule);

class FaultInjector {
 public:
  // Replaces the rule for the same path.
  void set(FaultRule rule);
  void clear();
  nlohmann::json rules_json() const;

  // The action for a request to `path`; the exact path's rule wins over "*". Counts it against
  // the rule's limits.
  std::optional<FaultAction> take(std::string_view path, bool has_bearer_token);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, FaultRule, std::less<>> rules_;
};

}  // namespace quarrow::demo
