// Reads lines "<input>\t<base>" where both fields are JSON values (base is null when absent) and
// prints, per line, one JSON object with the parsed URL's parts as the URL API's getters name them,
// or {"failure":true}.
#include <iostream>
#include <stdexcept>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/url.h"

namespace {

nlohmann::json describe(const quarrow::Url& url) {
  const auto prefixed = [](char prefix, const std::optional<std::string>& part) {
    return part && !part->empty() ? prefix + *part : std::string();
  };
  return {
      {"href", url.href()},
      {"origin", url.origin()},
      {"protocol", url.scheme + ':'},
      {"username", url.username},
      {"password", url.password},
      {"hostname", url.host.value_or("")},
      {"port", url.port ? std::to_string(*url.port) : std::string()},
      {"pathname", url.path},
      {"search", prefixed('?', url.query)},
      {"hash", prefixed('#', url.fragment)},
  };
}

nlohmann::json probe(const std::string& line) {
  const auto tab = line.find('\t');
  if (tab == std::string::npos) throw std::runtime_error("line without a tab: " + line);
  const auto input = nlohmann::json::parse(line.substr(0, tab)).get<std::string>();
  const auto base_field = nlohmann::json::parse(line.substr(tab + 1));
  std::optional<quarrow::Url> base;
  if (!base_field.is_null()) {
    base = quarrow::parse_url(base_field.get<std::string>());
    if (!base) return {{"failure", true}};
  }
  const auto url = quarrow::parse_url(input, base ? &*base : nullptr);
  if (!url) return {{"failure", true}};
  return describe(*url);
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << probe(line).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  return 0;
}
