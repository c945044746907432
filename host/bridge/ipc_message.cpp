#include "bridge/ipc_message.h"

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

}  // namespace quarrow
