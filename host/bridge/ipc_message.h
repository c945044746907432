#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quarrow {

// One call from the page: {"token": "...", "operation": "...", "args": {...}}.
struct IpcMessage {
  std::string token;
  std::string operation;
  nlohmann::json arguments;  // null when the page sent none
};

// nullopt when the text is not a well-formed call.
std::optional<IpcMessage> parse_ipc_message(std::string_view text);

// How a settled call travels back to the page: one marker character, then the JSON value.
std::string encode_ipc_reply(bool ok, std::string_view json);

// A call sent on a channel of one-way messages: "<tag> <call>", the tag 1 to 16 decimal digits.
struct TaggedCall {
  std::string_view tag;
  std::string_view call;
};
// nullopt when `message` does not start with a tag and one space.
std::optional<TaggedCall> split_tagged_call(std::string_view message);
// The reply to the call tagged `tag`: "<tag> <reply>".
std::string tag_reply(std::string_view tag, std::string_view reply);

}  // namespace quarrow
