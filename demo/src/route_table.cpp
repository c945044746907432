/*
 * Wraps each handler before it is registered with the server. Outside test mode the wrapper just
 * calls the handler. In test mode it takes at most one fault for the request and waits out its
 * delay, then drops the connection, answers in the handler's place or runs the handler. After
 * that, a fault may swap the finished body for a provider that cuts it short, paces it or never
 * ends it. Providers run only when the server writes the response, after the wrapper has returned
 * and the request has been recorded.
 */
#include "route_table.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "connection_drop.h"
#include "http_json.h"

namespace quarrow::demo {
namespace {

// Sends the status line, the headers with the full length and half of the body, then fails the
// write so that the connection closes mid-body.
void truncate_body(httplib::Response& response) {
  // The provider outlives this call, so it shares ownership of the body.
  auto body = std::make_shared<std::string>(std::move(response.body));
  const std::string content_type = response.get_header_value("Content-Type");
  response.body.clear();
  // The provider setter adds its own Content-Type, and headers can hold duplicates, so the old one
  // has to go first.
  response.headers.erase("Content-Type");
  response.set_content_provider(body->size(), content_type.empty() ? "application/octet-stream" : content_type,
                                [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                  // An 11-byte body announces 11 bytes and sends 5; returning
                                  // false then makes the server give up on the connection.
                                  sink.write(body->data(), body->size() / 2);
                                  return false;
                                });
}

// Sends the body in kPacedParts parts, pausing before each, as a slow network would.
void pace_body(httplib::Response& response, std::int64_t pause_ms) {
  auto body = std::make_shared<std::string>(std::move(response.body));
  const std::string content_type = response.get_header_value("Content-Type");
  response.body.clear();
  response.headers.erase("Content-Type");
  // Rounding up keeps the number of writes within kPacedParts: one byte over a multiple makes the
  // parts larger instead of adding a write. The minimum of 1 keeps a part from being empty.
  const std::size_t part = std::max<std::size_t>(1, (body->size() + kPacedParts - 1) / kPacedParts);
  response.set_content_provider(body->size(), content_type.empty() ? "application/octet-stream" : content_type,
                                [body, part, pause_ms](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                  std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
                                  // The last part may be shorter, so it is capped at what remains
                                  // after offset.
                                  return sink.write(body->data() + offset, std::min(part, body->size() - offset));
                                });
}

// Sends the body without a length, then spaces for as long as the client reads them.
void stream_endless_body(httplib::Response& response) {
  auto body = std::make_shared<std::string>(std::move(response.body));
  const std::string content_type = response.get_header_value("Content-Type");
  response.body.clear();
  response.headers.erase("Content-Type");
  response.set_chunked_content_provider(content_type.empty() ? "application/octet-stream" : content_type,
                                        [body](std::size_t offset, httplib::DataSink& sink) {
                                          // The whole body goes out in the first call, so every
                                          // later offset is at or past its size and gets padding.
                                          // The provider never reports that it is done; only a
                                          // failed write ends the stream.
                                          if (offset < body->size()) return sink.write(body->data(), body->size());
                                          static const std::string padding(64 << 10, ' ');
                                          return sink.write(padding.data(), padding.size());
                                        });
}

void send_fault_answer(httplib::Response& response, int status, const std::string& body) {
  response.status = status;
  // The type follows the text itself: an empty or malformed body is not JSON and goes out as plain
  // text.
  const bool is_json = nlohmann::json::accept(body);
  response.set_content(body, is_json ? "application/json" : "text/plain; charset=utf-8");
}

}  // namespace

RouteTable::RouteTable(httplib::Server& server, ServiceState& state) : server_(server), state_(state) {}

void RouteTable::get(const std::string& pattern, Handler handler) {
  server_.Get(pattern, with_faults_and_log(std::move(handler)));
}

void RouteTable::post(const std::string& pattern, Handler handler) {
  server_.Post(pattern, with_faults_and_log(std::move(handler)));
}

void RouteTable::put(const std::string& pattern, Handler handler) {
  server_.Put(pattern, with_faults_and_log(std::move(handler)));
}

// The returned handler refers to the state, which must outlive the server's use of it.
httplib::Server::Handler RouteTable::with_faults_and_log(Handler handler) {
  // The table is short-lived; the handlers keep only the state.
  return [&state = state_, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
    if (!state.config.test_mode) {
      handler(request, response);
      return;
    }
    const std::int64_t received_ms = state.clock->now_ms();
    const bool has_bearer_token = bearer_token(request).has_value();
    const std::optional<FaultAction> fault = state.faults.take(request.path, has_bearer_token);
    // The wait blocks this request's thread and comes before any other effect, so a handler that
    // runs afterwards sees the state as it is after the delay.
    if (fault && fault->delay_ms > 0) state.requests.hold(request.path, std::chrono::milliseconds(fault->delay_ms));

    if (fault && fault->drop) {
      drop_connection(request);
      state.requests.record({request.method, request.path, has_bearer_token, 0, received_ms});
      return;
    }
    // The first match wins: a fault with both unauthorized and a status answers 401, and the
    // handler runs only when neither is set.
    if (fault && fault->unauthorized) {
      response.set_header("WWW-Authenticate", "Bearer");
      send_error(response, 401, "Access token is not valid");
    } else if (fault && fault->status) {
      send_fault_answer(response, *fault->status, fault->body);
    } else {
      handler(request, response);
    }
    // These act on whatever answer now stands, including a fault's own. If several are set,
    // endless goes before truncate, and truncate before pacing.
    if (fault && fault->endless) stream_endless_body(response);
    else if (fault && fault->truncate) truncate_body(response);
    else if (fault && fault->pace_ms > 0) pace_body(response, fault->pace_ms);
    // The status is the one chosen above, so a truncated 200 is still logged as 200.
    state.requests.record({request.method, request.path, has_bearer_token, response.status, received_ms});
  };
}

}  // namespace quarrow::demo
