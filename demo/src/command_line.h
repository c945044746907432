#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

#include "service_config.h"

namespace quarrow::demo {

struct CommandLine {
  ServiceConfig service;
  std::optional<std::string> ready_file;  // receives the bound port once the service listens
  bool show_help = false;
};

// Options in the form "--name value" or "--name=value". The refusal text when they are invalid.
std::variant<CommandLine, std::string> parse_command_line(std::span<const char* const> arguments);

extern const char* const kUsage;

}  // namespace quarrow::demo
