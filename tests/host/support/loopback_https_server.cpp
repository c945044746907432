#include "support/loopback_https_server.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <chrono>
#include <stdexcept>

#include "support/system.h"

namespace quarrow::test {
namespace {

// Where the counters live: on the SSL_CTX (the server's), and a mark on each SSL once counted.
int counters_index() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

int counted_mark_index() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

void on_tls_state(const SSL* ssl, int where, int) {
  if ((where & SSL_CB_HANDSHAKE_DONE) == 0) return;
  // OpenSSL may report the end of a handshake again after post-handshake messages.
  if (SSL_get_ex_data(ssl, counted_mark_index()) != nullptr) return;
  SSL_set_ex_data(const_cast<SSL*>(ssl), counted_mark_index(), const_cast<SSL*>(ssl));
  auto* counters = static_cast<LoopbackHttpsServer::HandshakeCounters*>(
      SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), counters_index()));
  ++counters->completed;
  if (SSL_session_reused(ssl) != 0) ++counters->resumed;
}

bool configure(SSL_CTX& context, const PemCertificate& certificate, LoopbackHttpsServer::HandshakeCounters& counters) {
  BIO* certificate_bio = BIO_new_mem_buf(certificate.certificate.data(), static_cast<int>(certificate.certificate.size()));
  X509* x509 = PEM_read_bio_X509(certificate_bio, nullptr, nullptr, nullptr);
  BIO_free(certificate_bio);
  BIO* key_bio = BIO_new_mem_buf(certificate.private_key.data(), static_cast<int>(certificate.private_key.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
  BIO_free(key_bio);
  const bool configured = x509 != nullptr && key != nullptr && SSL_CTX_use_certificate(&context, x509) == 1 &&
                          SSL_CTX_use_PrivateKey(&context, key) == 1 &&
                          SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) == 1 &&
                          SSL_CTX_set_ex_data(&context, counters_index(), &counters) == 1;
  X509_free(x509);
  EVP_PKEY_free(key);
  if (configured) SSL_CTX_set_info_callback(&context, on_tls_state);
  return configured;
}

}  // namespace

LoopbackHttpsServer::LoopbackHttpsServer(const PemCertificate& certificate)
    : server_([&](SSL_CTX& context) { return configure(context, certificate, counters_); }) {
  if (!server_.is_valid()) throw std::runtime_error("loopback HTTPS server: invalid certificate or key");
  // Clients reuse one connection for many requests in the tests.
  server_.set_keep_alive_max_count(1000);
  // Headers and body go out in separate writes; without this each answer waits for a delayed ACK.
  server_.set_tcp_nodelay(true);
}

LoopbackHttpsServer::~LoopbackHttpsServer() { stop(); }

void LoopbackHttpsServer::start() {
  // A peer that has gone away must not end the test process while a handler writes.
  ignore_broken_pipes();
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ < 0) throw std::runtime_error("loopback HTTPS server: cannot bind to 127.0.0.1");
  listener_ = std::thread([this] {
    server_.listen_after_bind();
    listen_returned_ = true;
  });
  // stop() only takes effect once the accept loop runs; connections made before then wait in
  // the listen backlog.
  while (!server_.is_running() && !listen_returned_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackHttpsServer::stop() {
  if (!listener_.joinable()) return;
  server_.stop();
  listener_.join();
}

std::string LoopbackHttpsServer::url(std::string_view path, std::string_view host) const {
  return "https://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
}

}  // namespace quarrow::test
