/*
 * Reads and writes the texts exchanged with the page's script: JSON calls, replies with a marker
 * in front, and the tags that pair the two on a one-way channel.
 */
#include "bridge/ipc_message.h"

#include <algorithm>

#include "base/json_document.h"

namespace quarrow {

std::optional<IpcMessage> parse_ipc_message(std::string_view text) {
  nlohmann::json message = parse_json_document(text);
  if (!message.is_object()) return std::nullopt;
  auto token = message.find("token");
  auto operation = message.find("operation");
  if (token == message.end() || !token->is_string() || operation == message.end() || !operation->is_string()) {
    return std::nullopt;
  }
  // The arguments start as null and stay so if "args" is absent; other extra fields are ignored.
  IpcMessage result{token->get<std::string>(), operation->get<std::string>(), nullptr};
  if (auto arguments = message.find("args"); arguments != message.end()) {
    result.arguments = std::move(*arguments);
  }
  return result;
}

std::string encode_ipc_reply(bool ok, std::string_view json) {
  std::string reply;
  reply.reserve(json.size() + 1);
  reply.push_back(ok ? '+' : '-');
  reply.append(json);
  return reply;
}

std::optional<TaggedCall> split_tagged_call(std::string_view message) {
  constexpr std::size_t kLongestTag = 16;
  std::size_t space = message.find(' ');
  // "12 {}" has its space at 2 and splits into tag "12" and call "{}". A space at 0 means an empty
  // tag, and one beyond 16 a tag that is too long.
  if (space == 0 || space > kLongestTag || space == std::string_view::npos) return std::nullopt;
  std::string_view tag = message.substr(0, space);
  if (!std::all_of(tag.begin(), tag.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // Both parts are views into `message`, which must outlive them.
  return TaggedCall{tag, message.substr(space + 1)};
}

std::string tag_reply(std::string_view tag, std::string_view reply) {
  std::string tagged;
  tagged.reserve(tag.size() + 1 + reply.size());
  tagged.append(tag).append(1, ' ').append(reply);
  return tagged;
}

}  // namespace quarrow
