/*
 * Reads fault rules from JSON, keeps one per path, and tells each request which fault applies to
 * it. A parsed rule goes in through set, and take looks it up and spends one use of a limited
 * rule. One mutex guards the map, so lookup, countdown and removal form a single step and two
 * requests cannot spend the same use.
 */
#include "fault_injector.h"

namespace quarrow::demo {
namespace {

constexpr std::int64_t kMaxDelayMs = 60'000;
constexpr std::int64_t kMaxPaceMs = 5'000;

}  // namespace

std::variant<FaultRule, std::string> parse_fault_rule(const nlohmann::json& object) {
  if (!object.is_object()) return std::string("A fault must be a JSON object");
  FaultRule rule;
  auto path = object.find("path");
  if (path == object.end() || !path->is_string() || path->get<std::string>().empty() ||
      (path->get<std::string>() != "*" && path->get<std::string>().front() != '/')) {
    return std::string("path must be \"*\" or a path starting with \"/\"");
  }
  rule.path = path->get<std::string>();

  // The variant separates a refusal from success, and the optional inside it separates a member
  // that is absent or null from a given number. A number written as 5.0 is refused, since JSON
  // parsing stores it as floating point.
  auto integer = [&](const char* key, std::int64_t minimum,
                     std::int64_t maximum) -> std::variant<std::optional<std::int64_t>, std::string> {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::optional<std::int64_t>{};
    if (!it->is_number_integer() || it->get<std::int64_t>() < minimum || it->get<std::int64_t>() > maximum) {
      return std::string(key) + " must be an integer from " + std::to_string(minimum) + " to " +
             std::to_string(maximum);
    }
    return std::optional<std::int64_t>{it->get<std::int64_t>()};
  };
  auto flag = [&](const char* key) -> std::variant<bool, std::string> {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return false;
    if (!it->is_boolean()) return std::string(key) + " must be true or false";
    return it->get<bool>();
  };

  const auto delay = integer("delayMs", 0, kMaxDelayMs);
  const auto status = integer("status", 100, 599);
  const auto unauthorized = integer("unauthorizedNext", 0, 1'000'000);
  const auto times = integer("times", 1, 1'000'000);
  const auto truncate = flag("truncate");
  const auto pace = integer("paceMs", 0, kMaxPaceMs);
  const auto drop = flag("drop");
  const auto endless = flag("endless");
  // The order of this list decides which problem is reported when there are several. Past the loop
  // every result holds its success alternative, so the std::get calls below cannot throw.
  for (const auto* problem :
       {std::get_if<std::string>(&delay), std::get_if<std::string>(&status), std::get_if<std::string>(&unauthorized),
        std::get_if<std::string>(&times), std::get_if<std::string>(&truncate), std::get_if<std::string>(&pace),
        std::get_if<std::string>(&drop), std::get_if<std::string>(&endless)}) {
    if (problem != nullptr) return *problem;
  }
  rule.delay_ms = std::get<0>(delay).value_or(0);
  if (auto value = std::get<0>(status)) rule.status = static_cast<int>(*value);
  rule.unauthorized_next = static_cast<int>(std::get<0>(unauthorized).value_or(0));
  if (auto value = std::get<0>(times)) rule.times = static_cast<int>(*value);
  rule.truncate = std::get<bool>(truncate);
  rule.pace_ms = std::get<0>(pace).value_or(0);
  rule.drop = std::get<bool>(drop);
  rule.endless = std::get<bool>(endless);

  if (auto body = object.find("body"); body != object.end() && !body->is_null()) {
    if (!body->is_string()) return std::string("body must be text");
    rule.body = body->get<std::string>();
  }
  return rule;
}

// Unset status and times appear as null, which parse_fault_rule reads as absent, so the output can
// be sent back as a rule. For a stored rule the two counters show what is left, not what was first
// set.
nlohmann::json fault_rule_json(const FaultRule& rule) {
  nlohmann::json object{{"path", rule.path},
                        {"delayMs", rule.delay_ms},
                        {"truncate", rule.truncate},
                        {"paceMs", rule.pace_ms},
                        {"drop", rule.drop},
                        {"endless", rule.endless},
                        {"body", rule.body},
                        {"unauthorizedNext", rule.unauthorized_next},
                        {"status", nullptr},
                        {"times", nullptr}};
  if (rule.status) object["status"] = *rule.status;
  if (rule.times) object["times"] = *rule.times;
  return object;
}

void FaultInjector::set(FaultRule rule) {
  std::lock_guard lock(mutex_);
  // Copied first, because the rule, its path included, is moved from in the next call. Replacing a
  // rule also restarts its counters.
  std::string path = rule.path;
  rules_.insert_or_assign(std::move(path), std::move(rule));
}

void FaultInjector::clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

nlohmann::json FaultInjector::rules_json() const {
  std::lock_guard lock(mutex_);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [path, rule] : rules_) list.push_back(fault_rule_json(rule));
  return list;
}

std::optional<FaultAction> FaultInjector::take(std::string_view path, bool has_bearer_token) {
  std::lock_guard lock(mutex_);
  auto it = rules_.find(path);
  // "*" is consulted only if the path has no rule of its own, so the two are not combined.
  if (it == rules_.end()) it = rules_.find(std::string_view("*"));
  if (it == rules_.end()) return std::nullopt;
  FaultRule& rule = it->second;

  // While this counter runs, only the delay of the rule's other settings applies and times is not
  // counted. With unauthorizedNext 2, two requests with a token get 401 and the rule is then gone,
  // so its status or body is never used.
  if (rule.unauthorized_next > 0) {
    // A rule of this kind answers only requests that carry a bearer token.
    if (!has_bearer_token) return std::nullopt;
    FaultAction action;
    action.delay_ms = rule.delay_ms;
    action.unauthorized = true;
    if (--rule.unauthorized_next == 0) rules_.erase(it);
    return action;
  }
  // Filled in before the countdown, because erasing the entry destroys what rule refers to. With
  // times 1, this request still gets the action and the next one no longer finds the rule.
  FaultAction action{.delay_ms = rule.delay_ms,
                     .unauthorized = false,
                     .status = rule.status,
                     .body = rule.body,
                     .truncate = rule.truncate,
                     .pace_ms = rule.pace_ms,
                     .drop = rule.drop,
                     .endless = rule.endless};
  if (rule.times && --*rule.times == 0) rules_.erase(it);
  return action;
}

}  // namespace quarrow::demo
