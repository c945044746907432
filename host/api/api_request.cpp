/*
 * Turns API paths into requests and failed answers into messages. api_url resolves a path to a URL
 * on the base's origin, and build_request moves that URL, the method and the token into a request
 * and serialises the body. Once an answer is there, the status helpers classify it and
 * response_error_message combines the server's text, the caller's fallback and reason_phrase.
 * Nothing is kept between calls.
 */
#include "api/api_request.h"

#include <utility>

#include "base/json_document.h"
#include "base/unicode.h"

namespace quarrow {
namespace {

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// True when nothing remains of `text` once White_Space is trimmed from both ends.
bool is_blank(std::string_view text) {
  // The loop has no step of its own because next_code_point moves the index. The first code point
  // that is not White_Space settles the answer, bytes that do not decode count as content, and
  // empty text is blank.
  for (std::size_t index = 0; index < text.size();) {
    const auto code_point = next_code_point(text, index);
    if (!code_point || !is_white_space(*code_point)) return false;
  }
  return true;
}

}  // namespace

std::optional<Url> api_url(const Url& base, std::string_view path) {
  if (!is_valid_utf8(path)) return std::nullopt;
  const auto first_kept = path.find_first_not_of('/');
  // "//v1/x" loses two characters and becomes "v1/x". A path of slashes alone finds no other
  // character and is emptied whole, which resolves to the base URL itself.
  path.remove_prefix(first_kept == std::string_view::npos ? path.size() : first_kept);
  const auto url = parse_url(path, &base);
  // A path can still reach another host through what the parser drops or reads as a slash
  // (" //host", "\\host"); such a result is refused.
  if (!url || url->origin() != base.origin()) return std::nullopt;
  return url;
}

// No body and a JSON null differ: the first leaves json_body unset, the second sends the text
// "null".
HttpRequest build_request(std::string method, Url url, std::optional<std::string> bearer_token,
                          const std::optional<nlohmann::json>& body) {
  HttpRequest request{
      .method = std::move(method),
      .url = std::move(url),
      .bearer_token = std::move(bearer_token),
      .json_body = std::nullopt,
  };
  // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler would
  // throw. The indent of -1 gives the compact form.
  if (body) request.json_body = body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return request;
}

bool is_success_status(long status) { return status >= 200 && status <= 299; }

bool is_retryable_status(long status) { return status == 408 || status == 429 || (status >= 500 && status <= 599); }

// The views point at string literals, so they stay valid for the whole run. Codes without a case,
// such as 306 and 418, get the default text.
std::string_view reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Content";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

// Starts from the fallback and overwrites it only with a usable server text. A 503 with
// {"error":"Busy"} gives "Busy (503 Service Unavailable)", while a 404 with a blank error gives
// the bare fallback.
std::string response_error_message(const HttpResponse& response, std::string_view fallback) {
  std::string message(fallback);
  // An incomplete body is as unreadable as one that is not JSON.
  if (response.body_complete) {
    const auto body = parse_json_document(response.body);
    if (body.is_object()) {
      const auto error = body.find("error");
      // The order of the tests matters: get_ref throws on a value that is not a string.
      if (error != body.end() && error->is_string() && !is_blank(error->get_ref<const std::string&>())) {
        message = error->get<std::string>();
      }
    }
  }
  if (response.status >= 500 && response.status <= 599) {
    message.append(" (").append(std::to_string(response.status)).append(" ").append(reason_phrase(response.status)).append(")");
  }
  return message;
}

}  // namespace quarrow
