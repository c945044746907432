/*
 * Exercises an HTTP client over real TLS connections to servers on the loopback interface,
 * covering connection reuse, headers, trust, redirects, proxies, time limits and body limits. The
 * shared fixture clears the proxy variables, issues a server certificate from a test CA and builds
 * clients that trust this CA. A test adds routes, starts the server, creates a client and sends
 * requests. The outcome is either a transport failure or a response that may be marked incomplete,
 * and small helpers turn it into something that one assertion can compare. Handlers record what
 * arrived, so the server's view is checked too.
 */
#include "api/http_client.h"
#include "base/ascii.h"
#include "base/version.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/gate.h"
#include "support/loopback_connect_proxy.h"
#include "support/loopback_https_server.h"
#include "support/system.h"
#include "support/test_ca.h"

namespace quarrow {
namespace {

using namespace std::chrono_literals;
using test::Gate;
using test::LoopbackConnectProxy;
using test::LoopbackHttpsServer;
using test::TestCa;

// A made-up token. The servers compare it and the tests assert on the outcome only, so that no
// token text reaches the test output.
const std::string kToken = "fake-access-token-3f9c1d";

// Both spellings are listed because they are separate variables where names are case-sensitive,
// and a leftover in either could route the loopback requests through a proxy of the machine.
constexpr const char* kProxyVariables[] = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy",
                                           "ALL_PROXY",   "all_proxy",   "NO_PROXY",   "no_proxy"};

// Sets or removes environment variables; the destructor restores what was there before.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  // A copy would hold the same saved values and restore them a second time, possibly over a later
  // change.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) apply(name, value);
  }

  // Only the first call for a name saves the old value. With X=a, setting b and then c still
  // restores a, not b.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
      const char* previous = std::getenv(name.c_str());
      // The text is copied because the pointer from getenv may become invalid once the environment
      // changes. A null pointer is kept as nullopt, so a variable that did not exist is removed
      // again instead of being restored as empty.
      saved_[name] = previous ? std::optional<std::string>(previous) : std::nullopt;
    }
    apply(name, value);
  }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    test::set_environment_variable(name, value);
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

// A port on 127.0.0.1 where the kernel completes TCP connections that nobody ever answers.
class SilentListener {
 public:
  std::string url(std::string_view scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(socket_.local_port()) + "/";
  }

  // Whether a client has connected since the last call (its connection waits in the backlog).
  bool was_connected() const {
    // A listening socket becomes readable when a connection waits in its backlog, so accept is
    // called only when there is one to take.
    const std::vector<bool> waiting = test::wait_readable({&socket_}, 0);
    if (waiting.empty() || !waiting[0]) return false;
    // Takes the connection off the backlog, so the next call does not report it again. One call
    // takes one connection: two waiting clients make two calls return true.
    socket_.accept();
    return true;
  }

 private:
  test::LoopbackSocket socket_ = test::LoopbackSocket::listening(8);
};

// A new directory under the system temporary directory, removed with everything in it.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::random_device random;
    // create_directory returns false for a name that already exists, and the loop then tries
    // another random one. Only a directory created here ends up in path_, so the destructor cannot
    // delete one that belongs to something else.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      auto candidate = std::filesystem::temp_directory_path() / ("quarrow-test-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = std::move(candidate);
    }
    // ADD_FAILURE marks the test as failed but lets the constructor finish. path_ then stays
    // empty, which the destructor checks before removing anything.
    if (path_.empty()) ADD_FAILURE() << "cannot make a temporary directory";
  }
  ~TemporaryDirectory() {
    // With an error_code, remove_all reports a file system error there instead of throwing it out
    // of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& content) {
  // Binary mode keeps line ends as given on all platforms. The temporary stream closes at the end
  // of the statement, so the content is written out before the function returns.
  std::ofstream(path, std::ios::binary) << content;
}

// The "<subject hash>.0" name under which OpenSSL looks a certificate up in a directory.
std::string hashed_certificate_name(const std::string& pem) {
  // The BIO reads straight from the string's memory without copying it, so pem must stay alive
  // until the certificate is parsed.
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  char name[16] = {};
  // Eight hex digits, ".0" and the terminator take 11 of the 16 bytes. Text that is no certificate
  // gives a null pointer and the name "00000000.0"; X509_free accepts null.
  std::snprintf(name, sizeof name, "%08lx.0", certificate ? X509_subject_name_hash(certificate) : 0UL);
  X509_free(certificate);
  return name;
}

// The url must be one that parse_url accepts, as its result is dereferenced at once. Leaving out
// the token or the body leaves the matching field of the request empty.
HttpRequest make_request(std::string method, std::string url, std::optional<std::string> bearer_token = std::nullopt,
                    std::optional<std::string> json_body = std::nullopt) {
  return HttpRequest{.method = std::move(method), .url = *parse_url(url), .bearer_token = std::move(bearer_token), .json_body = std::move(json_body)};
}

HttpRequest get(std::string url) { return make_request("GET", std::move(url)); }

std::unique_ptr<HttpClient> create_client(HttpClient::Options options) {
  auto created = HttpClient::create(std::move(options));
  if (!created) {
    // An ASSERT macro cannot be used in a function that returns a value, so the failure is
    // recorded and null returned. Callers stop with ASSERT_TRUE on the pointer before using it.
    ADD_FAILURE() << "HttpClient::create: " << created.error();
    return nullptr;
  }
  return std::move(*created);
}

// The response, or nullopt after reporting the transport failure.
std::optional<HttpResponse> response_of(const Result<HttpResponse, TransportFailure>& result) {
  // Only a missing response counts as a failure here. An error status or an incomplete body is
  // passed on for the caller to check.
  if (!result) {
    ADD_FAILURE() << "transport failure: " << result.error().detail;
    return std::nullopt;
  }
  return *result;
}

// The text of a complete 200 answer, or a description of what came instead.
std::string body_of_success(const Result<HttpResponse, TransportFailure>& result) {
  // Problems become text in angle brackets that matches no expected body, so a single EXPECT_EQ
  // checks transport, status and completeness and prints the reason. A 404 cut short, for example,
  // gives "<status 404, incomplete>".
  if (!result) return "<transport failure: " + result.error().detail + ">";
  const auto& response = *result;
  if (response.status != 200 || !response.body_complete) {
    return "<status " + std::to_string(response.status) + (response.body_complete ? "" : ", incomplete") + ">";
  }
  return response.body;
}

void reply_text(httplib::Response& response, const std::string& text) { response.set_content(text, "text/plain"); }

// The location goes out unchanged, so callers can pass a path such as "/check" or a full URL to
// test both forms.
void redirect(httplib::Response& response, int status, const std::string& location) {
  response.status = status;
  response.set_header("Location", location);
}

// Every test runs without proxy variables and against `server_`, which trusts the test CA;
// handlers that stall wait on `gate_`, opened before the servers stop.
class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() {
    for (const char* name : kProxyVariables) environment_.set(name, std::nullopt);
  }
  // A destructor body runs before the members are destroyed, so handlers still blocked on the gate
  // are released before server_ goes away, even when a failed ASSERT left the test early.
  ~HttpClientTest() override { gate_.open(); }

  // Limits that only a fault reaches, also under sanitizers; time limit tests set short ones.
  std::unique_ptr<HttpClient> make_client(long connect_timeout_ms = 5000, long total_timeout_ms = 10000) {
    return create_client({.extra_root_pem = ca_.certificate_pem(), .connect_timeout_ms = connect_timeout_ms, .total_timeout_ms = total_timeout_ms});
  }

  // The order of these members matters. The certificate is issued by ca_ and server_ is built from
  // the certificate, while gate_ comes before server_ so that it is destroyed after it, as
  // handlers may still use it.
  TestCa ca_;
  test::PemCertificate certificate_ = ca_.issue_server_certificate();
  ScopedEnvironment environment_;
  Gate gate_;
  LoopbackHttpsServer server_{certificate_};
};

TEST_F(HttpClientTest, ReusesOneConnectionForSequentialCallsFromSeveralThreads) {
  server_.routes().Get("/ping", [](const httplib::Request&, httplib::Response& response) { reply_text(response, "pong"); });
  server_.start();
  auto client = make_client();
  ASSERT_TRUE(client);
  const auto call = [&] { return body_of_success(client->send(get(server_.url("/ping")))); };

  for (int i = 0; i < 10; ++i) EXPECT_EQ(call(), "pong");
  // The lock keeps the calls from overlapping although they come from four threads. Two calls in
  // flight at once would need two connections and raise the handshake count.
  std::mutex one_at_a_time;
  std::atomic<int> answered = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        std::lock_guard lock(one_at_a_time);
        if (call() == "pong") ++answered;
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(answered, 20);
  // The 10 calls from this thread and the 20 from the others all went over the connection opened
  // by the first.
  EXPECT_EQ(server_.handshakes(), 1);
}

TEST_F(HttpClientTest, ACallWhileAnotherIsInFlightGetsItsOwnConnectionResumingTheTlsSession) {
  // Tells the test that the held request has reached the server. A promise can be set only once,
  // which fits because /hold is requested once.
  std::promise<void> hold_arrived;
  server_.routes().Get("/ping", [](const httplib::Request&, httplib::Response& response) { reply_text(response, "pong"); });
  server_.routes().Get("/hold", [&](const httplib::Request&, httplib::Response& response) {
    hold_arrived.set_value();
    gate_.wait();
    reply_text(response, "released");
  });
  server_.start();
  auto client = make_client();
  ASSERT_TRUE(client);
  // Opens the connection that the held call will occupy, and leaves a TLS session for the second
  // connection to resume.
  ASSERT_EQ(body_of_success(client->send(get(server_.url("/ping")))), "pong");

  std::string held;
  std::thread holder([&] { held = body_of_success(client->send(get(server_.url("/hold")))); });
  // The wait is bounded so that a request that never arrives fails the test instead of hanging it.
  // The result is only stored here: an ASSERT that returned before the join would destroy a
  // running thread and terminate the program.
  const bool holding = hold_arrived.get_future().wait_for(10s) == std::future_status::ready;
  const std::string meanwhile = body_of_success(client->send(get(server_.url("/ping"))));
  // The gate has to open before the join, as the holder thread ends only when /hold is answered or
  // its time limit runs out.
  gate_.open();
  holder.join();

  EXPECT_TRUE(holding);
  EXPECT_EQ(meanwhile, "pong");
  EXPECT_EQ(held, "released");
  // The held call kept the first connection; the other one opened a second, resuming the first
  // connection's TLS session.
  EXPECT_EQ(server_.handshakes(), 2);
  EXPECT_EQ(server_.resumed_handshakes(), 1);
}

TEST_F(HttpClientTest, SendsItsHeadersAndNoCompressionOrCookies) {
  struct Seen {
    std::string method;
    std::string version;
    std::string user_agent;
    std::string accept;
    std::optional<std::string> content_type;
    bool has_authorization = false;
    bool authorization_is_bearer_token = false;
    bool has_accept_encoding = false;
    bool has_cookie = false;
    std::string body;
  };
  std::mutex mutex;
  std::vector<Seen> seen;
  const auto record = [&](const httplib::Request& request, httplib::Response& response) {
    // Handlers run on server threads, so the list is guarded here. The test reads it only after
    // both calls have returned.
    std::lock_guard lock(mutex);
    seen.push_back({
        .method = request.method,
        .version = request.version,
        .user_agent = request.get_header_value("User-Agent"),
        .accept = request.get_header_value("Accept"),
        .content_type = request.has_header("Content-Type")
                            ? std::optional<std::string>(request.get_header_value("Content-Type"))
                            : std::nullopt,
        .has_authorization = request.has_header("Authorization"),
        .authorization_is_bearer_token = request.get_header_value("Authorization") == "Bearer " + kToken,
        .has_accept_encoding = request.has_header("Accept-Encoding"),
        .has_cookie = request.has_header("Cookie"),
        .body = request.body,
    });
    // Neither status is 200, which shows that any status line with its body arrives as a response
    // and not as a transport failure.
    response.status = request.method == "POST" ? 201 : 404;
    // Offers a cookie with the first answer, so a client that stored cookies would send it back
    // with the second request.
    response.set_header("Set-Cookie", "session=abc; Path=/");
    reply_text(response, "seen");
  };
  server_.routes().Post("/record", record);
  server_.routes().Get("/record", record);
  server_.start();
  auto client = make_client();
  ASSERT_TRUE(client);

  const std::string json = R"({"invite":"A-1","remember":true})";
  const auto created = response_of(client->send(make_request("POST", server_.url("/record"), kToken, json)));
  // Sent by the same client right after the POST but without token or body, so it also shows that
  // nothing of the earlier request is carried over.
  const auto missing = response_of(client->send(get(server_.url("/record"))));
  ASSERT_TRUE(created && missing);
  EXPECT_EQ(created->status, 201);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "seen");
  EXPECT_TRUE(missing->body_complete);

  ASSERT_EQ(seen.size(), 2u);
  const Seen& post = seen[0];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.version, "HTTP/1.1");
  EXPECT_EQ(post.user_agent, "Quarrow/" + std::string(kVersion));
  // The literal pins the version constant as well, so raising kVersion means changing it here and
  // in the check of the GET below.
  EXPECT_EQ(post.user_agent, "Quarrow/0.2.8");
  EXPECT_EQ(post.accept, "*/*");
  EXPECT_EQ(post.content_type, "application/json");
  EXPECT_EQ(post.body, json);
  EXPECT_TRUE(post.has_authorization);
  EXPECT_TRUE(post.authorization_is_bearer_token);
  EXPECT_FALSE(post.has_accept_encoding);
  EXPECT_FALSE(post.has_cookie);

  const Seen& plain_get = seen[1];
  EXPECT_EQ(plain_get.method, "GET");
  EXPECT_EQ(plain_get.user_agent, "Quarrow/0.2.8");
  EXPECT_EQ(plain_get.accept, "*/*");
  EXPECT_EQ(plain_get.content_type, std::nullopt);
  EXPECT_FALSE(plain_get.has_authorization);
  EXPECT_FALSE(plain_get.has_accept_encoding);
  EXPECT_FALSE(plain_get.has_cookie) << "the cookie set by the first answer came back";
}

TEST_F(HttpClientTest, RefusesATokenThatWouldBreakTheHeaderAndNeverShowsTokens) {
  std::atomic<int> requests = 0;
  server_.routes().Get("/ping", [&](const httplib::Request&, httplib::Response& response) {
    ++requests;
    reply_text(response, "pong");
  });
  server_.start();
  SilentListener silent;
  // The 300 ms are for the silent listener, where the TCP connection succeeds but the handshake
  // never ends. The connect limit covers the handshake too, so that call fails long before the
  // total limit of 10 s.
  auto client = make_client(300, 10000);
  ASSERT_TRUE(client);

  // The line break would end the Authorization header and turn the rest of the token into a header
  // of its own. The call has to fail before anything reaches the handler, which the request count
  // of 0 confirms.
  const auto injected = client->send(make_request("GET", server_.url("/ping"), kToken + "\r\nX-Injected: 1"));
  ASSERT_TRUE(!injected);
  // A comparison inside EXPECT_TRUE prints only true or false when it fails. Comparing the strings
  // with a string matcher would print the detail text, and the token with it.
  EXPECT_TRUE(injected.error().detail.find(kToken) == std::string::npos);
  EXPECT_EQ(requests, 0);

  const auto unanswered = client->send(make_request("GET", silent.url("https"), kToken));
  ASSERT_TRUE(!unanswered);
  EXPECT_TRUE(unanswered.error().detail.find(kToken) == std::string::npos);
}

TEST_F(HttpClientTest, TrustsOnlyTheBuiltInAndConfiguredRootsNeverTheSystemStore) {
  TestCa system_only_ca("System-only Test Root CA");
  LoopbackHttpsServer server(system_only_ca.issue_server_certificate());
  server.routes().Get("/ping", [](const httplib::Request&, httplib::Response& response) { reply_text(response, "pong"); });
  server.start();
  // OpenSSL's default store, as the environment can redirect it, holds only that CA.
  TemporaryDirectory store;
  write_file(store.path() / "roots.pem", system_only_ca.certificate_pem());
  write_file(store.path() / hashed_certificate_name(system_only_ca.certificate_pem()), system_only_ca.certificate_pem());
  // Both ways into the default store are prepared, the bundle file and the directory with hashed
  // names. A client that loaded either would trust this server, and the refusal below would not
  // happen.
  environment_.set("SSL_CERT_FILE", (store.path() / "roots.pem").string());
  environment_.set("SSL_CERT_DIR", store.path().string());

  {
    auto client = make_client();
    ASSERT_TRUE(client);
    const auto refused = client->send(get(server.url("/ping")));
    EXPECT_TRUE(!refused) << body_of_success(refused);
    // The client rejects the certificate before it completes its side of the handshake, so the
    // server counts none.
    EXPECT_EQ(server.handshakes(), 0);
  }
  {
    // The counterpart: the same server is accepted once its root is configured, so the refusal
    // above came from missing trust and not from a broken server or certificate.
    auto client = create_client({.extra_root_pem = system_only_ca.certificate_pem(), .connect_timeout_ms = 5000, .total_timeout_ms = 10000});
    ASSERT_TRUE(client);
    EXPECT_EQ(body_of_success(client->send(get(server.url("/ping")))), "pong");
    EXPECT_EQ(body_of_success(client->send(get(server.url("/ping", "localhost")))), "pong");
  }
}

TEST(HttpClientCreate, RefusesExtraRootsThatAreNotPemCertificates) {
  EXPECT_FALSE((HttpClient::create({.extra_root_pem = "not a certificate"})));
  // Well-formed PEM, but with a private key in it and no certificate, so a check for PEM markers
  // alone would let it pass.
  const std::string key_only = TestCa().issue_server_certificate().private_key;
  EXPECT_FALSE((HttpClient::create({.extra_root_pem = key_only})));
  // Text with nothing but a line break counts as no extra roots and is accepted.
  EXPECT_TRUE((HttpClient::create({.extra_root_pem = "\n"})));
}

TEST_F(HttpClientTest, FollowsUpToTenRedirectsToHttps) {
  LoopbackHttpsServer other(certificate_);
  other.routes().Get("/landing", [](const httplib::Request&, httplib::Response& response) { reply_text(response, "landed"); });
  other.start();
  std::atomic<int> arrivals = 0;
  // /hop/N redirects N times in a row before answering.
  server_.routes().Get(R"(/hop/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
    // The number in the path counts down to 0. A request for /hop/2 is sent to /hop/1, then to
    // /hop/0, which answers.
    const int remaining = std::stoi(request.matches[1]);
    if (remaining == 0) {
      ++arrivals;
      reply_text(response, "arrived");
    } else {
      redirect(response, 302, "/hop/" + std::to_string(remaining - 1));
    }
  });
  server_.routes().Get("/elsewhere", [&](const httplib::Request&, httplib::Response& response) {
    redirect(response, 301, other.url("/landing", "localhost"));
  });
  server_.routes().Get("/see-other", [](const httplib::Request&, httplib::Response& response) {
    response.status = 300;  // not a redirect that is followed
    response.set_header("Location", "/hop/0");
    reply_text(response, "choices");
  });
  server_.start();
  auto client = make_client();
  ASSERT_TRUE(client);

  EXPECT_EQ(body_of_success(client->send(get(server_.url("/hop/1")))), "arrived");
  EXPECT_EQ(body_of_success(client->send(get(server_.url("/hop/10")))), "arrived");
  EXPECT_EQ(arrivals, 2);
  // Ten redirects lead from /hop/11 to /hop/1, whose answer would be the eleventh. The client
  // gives up there, so /hop/0 is not reached and the arrivals stay at 2.
  const auto too_many = client->send(get(server_.url("/hop/11")));
  EXPECT_TRUE(!too_many) << body_of_success(too_many);
  EXPECT_EQ(arrivals, 2);
  EXPECT_EQ(body_of_success(client->send(get(server_.url("/elsewhere")))), "landed");
  const auto choices = response_of(client->send(get(server_.url("/see-other"))));
  ASSERT_TRUE(choices);
  EXPECT_EQ(choices->status, 300);
  // The Location sent along with the 300 was not requested, or the count would be 3.
  EXPECT_EQ(arrivals, 2);
}

TEST_F(HttpClientTest, RefusesRedirectsToPlainHttp) {
  SilentListener plain;
  server_.routes().Get("/downgrade", [&](const httplib::Request&, httplib::Response& response) {
    redirect(response, 302, plain.url("http"));
  });
  server_.start();
  auto client = make_client();
  ASSERT_TRUE(client);

  const auto result = client->send(get(server_.url("/downgrade")));
  EXPECT_TRUE(!result) << body_of_success(result);
  // The failure alone would not prove the refusal, since a client that did connect would also
  // fail, by timing out on the silent listener. No connection shows that the redirect was turned
  // down beforehand.
  EXPECT_FALSE(plain.was_connected());
}

TEST_F(HttpClientTest, SendsAuthorizationAfterRedirectsOnlyWithinTheRequestOrigin) {
  LoopbackHttpsServer other(certificate_);
  struct Seen {
    bool has_authorization = false;
    bool authorization_is_bearer_token = false;
  };
  std::mutex mutex;
  std::optional<Seen> last_check;
  const auto check = [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    // Presence and value are recorded separately, so a header that arrives with other content is
    // told apart from one that is missing.
    last_check = Seen{request.has_header("Authorization"), request.get_header_value("Authorization") == "Bearer " + kToken};
    reply_text(response, "checked");
  };
  server_.routes().Get("/check", check);
  other.routes().Get("/check", check);
  server_.routes().Get("/to-same-relative", [&](const httplib::Request&, httplib::Response& response) {
    redirect(response, 302, "/check");
  });
  server_.routes().Get("/to-same-absolute", [&](const httplib::Request&, httplib::Response& response) {
    redirect(response, 307, server_.url("/check"));
  });
  server_.routes().Get("/to-localhost", [&](const httplib::Request&, httplib::Response& response) {
    redirect(response, 302, server_.url("/check", "localhost"));
  });
  server_.routes().Get("/to-other-port", [&](const httplib::Request&, httplib::Response& response) {
    // Both servers use the same certificate and address, so the port alone makes this another
    // origin.
    redirect(response, 308, other.url("/check"));
  });
  server_.routes().Get("/to-other-and-back", [&](const httplib::Request&, httplib::Response& response) {
    redirect(response, 302, other.url("/back"));
  });
  other.routes().Get("/back", [&](const httplib::Request&, httplib::Response& response) {
    redirect(response, 302, server_.url("/check"));
  });
  server_.start();
  other.start();
  auto client = make_client();
  ASSERT_TRUE(client);

  struct Case {
    std::string path;
    bool authorization_sent;
  };
  const std::vector<Case> cases = {
      {"/check", true},
      {"/to-same-relative", true},
      {"/to-same-absolute", true},
      {"/to-localhost", false},
      {"/to-other-port", false},
      // Once the answer came from elsewhere, a redirect back does not restore the header.
      {"/to-other-and-back", false},
  };
  for (const auto& [path, authorization_sent] : cases) {
    // Clears the record of the previous case, so a request that never reaches /check cannot pass
    // on an old result.
    last_check.reset();
    EXPECT_EQ(body_of_success(client->send(make_request("GET", server_.url(path), kToken))), "checked") << path;
    ASSERT_TRUE(last_check) << path;
    EXPECT_EQ(last_check->has_authorization, authorization_sent) << path;
    EXPECT_EQ(last_check->authorization_is_bearer_token, authorization_sent) << path;
  }
}

TEST_F(HttpClientTest, RedirectsChangeAPostIntoAGetExceptFor307And308) {
  struct Seen {
    std::string method;
    std::string body;
    bool has_content_type = false;
  };
  std::mutex mutex;
  std::optional<Seen> arrived;
  const auto record = [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    arrived = Seen{request.method, request.body, request.has_header("Content-Type")};
    reply_text(response, "recorded");
  };
  server_.routes().Get("/target", record);
  // The target takes both methods, so a wrong method shows up in the recorded request instead of
  // as a 404.
  server_.routes().Post("/target", record);
  server_.routes().Post(R"(/redirect/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    redirect(response, std::stoi(request.matches[1]), "/target");
  });
  server_.start();
  auto client = make_client();
  ASSERT_TRUE(client);

  const std::string json = R"({"amount":5})";
  struct Case {
    int status;
    std::string method;
    std::string body;
  };
  const std::vector<Case> cases = {
      {301, "GET", ""}, {302, "GET", ""}, {303, "GET", ""}, {307, "POST", json}, {308, "POST", json},
  };
  for (const auto& [status, method, body] : cases) {
    arrived.reset();
    const auto answer = client->send(make_request("POST", server_.url("/redirect/" + std::to_string(status)), std::nullopt, json));
    EXPECT_EQ(body_of_success(answer), "recorded") << status;
    ASSERT_TRUE(arrived) << status;
    EXPECT_EQ(arrived->method, method) << status;
    EXPECT_EQ(arrived->body, body) << status;
    // The content type has to go together with the body: a GET made from a POST must not announce
    // JSON that it does not carry.
    EXPECT_EQ(arrived->has_content_type, !body.empty()) << status;
  }
}

TEST_F(HttpClientTest, ABodyIsNeverRedirectedToAnotherOrigin) {
  std::atomic<int> elsewhere = 0;
  const auto count = [&](const httplib::Request&, httplib::Response& response) {
    // Registered for POST and PUT only, the methods that would bring the body along. A GET to the
    // same path has its own handler and is not counted.
    ++elsewhere;
    reply_text(response, "leaked");
  };
  server_.routes().Post("/target", count);
  server_.routes().Put("/target", count);
  server_.routes().Get("/target", [](const httplib::Request&, httplib::Response& response) { reply_text(response, "got"); });
  // "localhost" is another origin than "127.0.0.1", the same server.
  const auto elsewhere_redirect = [&](const httplib::Request& request, httplib::Response& response) {
    redirect(response, std::stoi(request.matches[1]), server_.url("/target", "localhost"));
  };
  server_.routes().Post(R"(/redirect/(\d+))", elsewhere_redirect);
  server_.routes().Put(R"(/redirect/(\d+))", elsewhere_redirect);
  server_.start();
  auto client = make_client();
  ASSERT_TRUE(client);

  const std::string secret = R"({"refreshToken":"secret-refresh-token"})";
  // These are the pairs in which the redirected request would still carry the body. On 301 and 302
  // a POST becomes a GET, but a PUT stays a PUT, so those two statuses are listed for PUT alone.
  for (const auto& [method, status] : std::vector<std::pair<std::string, int>>{
           {"POST", 307}, {"POST", 308}, {"PUT", 301}, {"PUT", 302}, {"PUT", 307}, {"PUT", 308}}) {
    const auto answer = client->send(make_request(method, server_.url("/redirect/" + std::to_string(status)), kToken, secret));
    ASSERT_FALSE(answer) << method << " " << status << ": " << body_of_success(answer);
    // Comparing positions keeps the body out of the test output, as a failure prints two numbers
    // and not the text searched.
    EXPECT_EQ(answer.error().detail.find("secret-refresh-token"), std::string::npos);
  }
  EXPECT_EQ(elsewhere, 0) << "the other origin received a body";

  // Without a body (a POST turned into a GET) the redirect is followed.
  EXPECT_EQ(body_of_success(client->send(make_request("POST", server_.url("/redirect/302"), std::nullopt, secret))), "got");
}

TEST_F(HttpClientTest, TakesTheProxyFromTheEnvironment) {
  server_.routes().Get("/ping", [](const httplib::Request&, httplib::Response& response) { reply_text(response, "pong"); });
  server_.start();
  LoopbackConnectProxy proxy;
  const std::string dead_proxy = "http://127.0.0.1:1";  // nothing listens there: using it fails

  struct Case {
    std::vector<std::pair<std::string, std::string>> variables;
    bool tunnelled;
  };
  // Taken together the cases give the precedence: HTTPS_PROXY before https_proxy, and https_proxy
  // before ALL_PROXY. The dead proxy sits in the place that must lose, so picking it fails the
  // call. HTTP_PROXY is ignored for an https URL, and a NO_PROXY entry for the host, or "*", leads
  // to a direct connection.
  const std::vector<Case> cases = {
      {{{"HTTPS_PROXY", proxy.url()}}, true},
      {{{"https_proxy", proxy.url()}}, true},
      {{{"ALL_PROXY", proxy.url()}}, true},
      {{{"all_proxy", proxy.url()}}, true},
      {{{"HTTPS_PROXY", proxy.url()}, {"https_proxy", dead_proxy}}, true},
      {{{"https_proxy", proxy.url()}, {"ALL_PROXY", dead_proxy}}, true},
      {{{"HTTP_PROXY", dead_proxy}, {"http_proxy", dead_proxy}}, false},
      {{{"HTTPS_PROXY", dead_proxy}, {"NO_PROXY", "127.0.0.1"}}, false},
      {{{"https_proxy", dead_proxy}, {"ALL_PROXY", dead_proxy}, {"no_proxy", "localhost,127.0.0.1"}}, false},
      {{{"ALL_PROXY", dead_proxy}, {"NO_PROXY", "*"}}, false},
      {{}, false},
  };
  // Where names ignore case (Windows), HTTPS_PROXY and https_proxy are one variable.
  const auto names_one_variable_twice = [](const std::vector<std::pair<std::string, std::string>>& variables) {
    for (std::size_t i = 0; i < variables.size(); ++i) {
      for (std::size_t j = i + 1; j < variables.size(); ++j) {
        if (equals_ignoring_ascii_case(variables[i].first, variables[j].first)) return true;
      }
    }
    return false;
  };
  for (const auto& [variables, tunnelled] : cases) {
    // Here the second spelling would overwrite the first. With HTTPS_PROXY and https_proxy only
    // the dead proxy would remain set, and the case would fail for no fault of the client.
    if (!test::environment_names_are_case_sensitive() && names_one_variable_twice(variables)) continue;
    std::string description;
    // Lives for one pass of the loop, so its destructor removes the variables of this case before
    // the next one starts.
    ScopedEnvironment environment;
    for (const auto& [name, value] : variables) {
      environment.set(name, value);
      description += name + "=" + value + " ";
    }
    const int tunnels_before = proxy.tunnels();
    // A new client for each case has no open connection to reuse, so a case that uses the proxy
    // opens exactly one new tunnel.
    auto client = make_client();
    ASSERT_TRUE(client);
    EXPECT_EQ(body_of_success(client->send(get(server_.url("/ping")))), "pong") << description;
    EXPECT_EQ(proxy.tunnels() - tunnels_before, tunnelled ? 1 : 0) << description;
  }
}

TEST_F(HttpClientTest, NoStatusLineWithinTheTimeLimitsIsATransportFailure) {
  SilentListener silent;  // connects, but the TLS handshake never gets an answer
  server_.routes().Get("/ping", [](const httplib::Request&, httplib::Response& response) { reply_text(response, "pong"); });
  server_.routes().Get("/no-answer", [&](const httplib::Request&, httplib::Response& response) {
    // The gate stays shut for the whole test and opens only in the fixture's destructor, so the
    // client never sees this answer in time.
    gate_.wait();
    reply_text(response, "too late");
  });
  server_.start();
  auto short_connect = make_client(300, 10000);
  auto short_total = make_client(5000, 2000);
  ASSERT_TRUE(short_connect && short_total);
  // Shows that this client and server work together within the same limits, so the later failure
  // comes from the missing answer.
  ASSERT_EQ(body_of_success(short_total->send(get(server_.url("/ping")))), "pong");

  // The two calls run one after the other and should take about 0.3 s and 2 s. The bound of 10 s
  // leaves room for a slow machine but lies below the 25 s that both default limits would add up
  // to.
  const auto started = std::chrono::steady_clock::now();
  const auto handshake_stalled = short_connect->send(get(silent.url("https")));
  const auto answer_stalled = short_total->send(get(server_.url("/no-answer")));
  EXPECT_TRUE(!handshake_stalled) << body_of_success(handshake_stalled);
  EXPECT_TRUE(!answer_stalled) << body_of_success(answer_stalled);
  // The limits of the options applied, not the default 5 s and 20 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(HttpClientTest, AStatusLineWithoutTheWholeBodyIsAnIncompleteResponse) {
  const std::string partial = R"({"error":"Mai)";
  server_.routes().Get(R"(/stall/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
    response.status = std::stoi(request.matches[1]);
    // Announces 100 bytes but sends only the 13 of the partial text, then blocks. The client has
    // the status line and a piece of the body when its total limit of 2 s ends the call.
    response.set_content_provider(100, "application/json", [&](std::size_t, std::size_t, httplib::DataSink& sink) {
      sink.write(partial.data(), partial.size());
      gate_.wait();
      // Returning false makes the server drop the connection rather than wait for the bytes still
      // owed.
      return false;
    });
  });
  server_.start();
  auto client = make_client(5000, 2000);
  ASSERT_TRUE(client);

  // One successful and one failing status, as both must keep their status and the bytes that did
  // arrive.
  for (long status : {200L, 503L}) {
    const auto response = response_of(client->send(get(server_.url("/stall/" + std::to_string(status)))));
    ASSERT_TRUE(response) << status;
    EXPECT_EQ(response->status, status);
    EXPECT_FALSE(response->body_complete) << status;
    EXPECT_EQ(response->body, partial) << status;
  }
}


// A server streaming a body without a length: every answer stops at its kind's limit, long before
// the server would end the body on its own.
TEST_F(HttpClientTest, BodiesWithoutALengthStopAtTheLimitOfTheirKind) {
  // 8 MiB, eight times the client's limit of 1 MiB, yet finite so that the last request of the
  // test can read it to the end.
  constexpr std::size_t kStreamedBytes = 8 << 20;
  server_.routes().Get(R"(/endless/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    response.status = std::stoi(request.matches[1]);
    // The redirect answer itself has an oversized body. The call ends at the limit with the 302 as
    // its response, without following the Location.
    if (response.status / 100 == 3) response.set_header("Location", "/elsewhere");
    // The provider runs many times after this handler has returned, so the count lives on the heap
    // and is shared by any copies of the lambda. Each request starts its own count.
    auto sent = std::make_shared<std::size_t>(0);
    response.set_chunked_content_provider("application/json", [sent](std::size_t, httplib::DataSink& sink) {
      // Pieces of 16 KiB divide the total evenly: after 512 of them the count equals
      // kStreamedBytes, and the next call ends the body.
      const std::string piece(16 << 10, ' ');
      if (*sent >= kStreamedBytes) {
        sink.done();
        return true;
      }
      *sent += piece.size();
      // A failed write, as after the client has hung up, returns false and ends the stream early.
      return sink.write(piece.data(), piece.size());
    });
  });
  server_.start();
  auto client = create_client({.extra_root_pem = ca_.certificate_pem(), .max_body_bytes = 1 << 20});
  ASSERT_TRUE(client);

  struct Case {
    long status;
    std::optional<std::size_t> request_limit;
    std::size_t limit;
  };
  for (const Case& each : {
           Case{500, std::nullopt, kMaxUnsuccessfulBodyBytes},
           Case{404, std::nullopt, kMaxUnsuccessfulBodyBytes},
           Case{302, std::nullopt, kMaxUnsuccessfulBodyBytes},
           Case{200, std::nullopt, 1 << 20},
           Case{200, 256 << 10, 256 << 10},
       }) {
    HttpRequest request = get(server_.url("/endless/" + std::to_string(each.status)));
    // Left empty, the limit set on the client applies to a 200; the last case shows a request
    // lowering it from 1 MiB to 256 KiB.
    request.max_body_bytes = each.request_limit;
    const auto response = response_of(client->send(request));
    ASSERT_TRUE(response) << each.status;
    EXPECT_EQ(response->status, each.status);
    EXPECT_FALSE(response->body_complete) << each.status;
    // The size is only bounded from above, so the client may stop somewhat before the limit.
    EXPECT_LE(response->body.size(), each.limit) << each.status;
  }

  // Within its limit the same kind of body arrives whole.
  HttpRequest roomy = get(server_.url("/endless/200"));
  // A request can also raise the limit above the client's 1 MiB. The value equals the body size
  // exactly, so a body that just reaches its limit still counts as complete.
  roomy.max_body_bytes = kStreamedBytes;
  const auto whole = response_of(client->send(roomy));
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->body_complete);
  EXPECT_EQ(whole->body.size(), kStreamedBytes);
}

}  // namespace
}  // namespace quarrow
