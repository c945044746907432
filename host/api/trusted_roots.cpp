#include "api/trusted_roots.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quarrow {

// Defined in the source generated at build time from the public root set.
std::string_view built_in_root_certificates_pem();

namespace {

struct CertificateRelease {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificates = std::vector<std::unique_ptr<X509, CertificateRelease>>;

Certificates read_pem_certificates(std::string_view pem) {
  Certificates certificates;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  STACK_OF(X509_INFO)* entries = bio != nullptr ? PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  for (int i = 0; entries != nullptr && i < sk_X509_INFO_num(entries); ++i) {
    X509* certificate = sk_X509_INFO_value(entries, i)->x509;
    if (certificate != nullptr && X509_up_ref(certificate) == 1) certificates.emplace_back(certificate);
  }
  sk_X509_INFO_pop_free(entries, X509_INFO_free);
  // The reader leaves "no start line" and the like behind, which later TLS calls would see.
  ERR_clear_error();
  return certificates;
}

// Read once per process, on a thread of its own from the first client on: OpenSSL takes tens of
// milliseconds for the whole set, which the program's start then does not wait for. The first TLS
// connection does.
const std::shared_future<Certificates>& built_in_roots() {
  static const std::shared_future<Certificates> roots =
      std::async(std::launch::async | std::launch::deferred,
                 [] { return read_pem_certificates(built_in_root_certificates_pem()); })
          .share();
  return roots;
}

// Null when a certificate could not be added or the built-in set could not be read.
X509_STORE* new_store(const Certificates& built_in, const Certificates& extra) {
  if (built_in.empty()) return nullptr;
  X509_STORE* store = X509_STORE_new();
  bool complete = store != nullptr;
  for (const Certificates* certificates : {&built_in, &extra}) {
    for (const auto& certificate : *certificates) {
      complete = complete && X509_STORE_add_cert(store, certificate.get()) == 1;
    }
  }
  if (complete) return store;
  X509_STORE_free(store);
  return nullptr;
}

}  // namespace

struct TrustedRoots::Store {
  explicit Store(Certificates extra) : extra(std::move(extra)) {}
  ~Store() { X509_STORE_free(certificates); }

  const Certificates extra;
  std::once_flag built;
  X509_STORE* certificates = nullptr;
};

void TrustedRoots::StoreRelease::operator()(Store* store) const { delete store; }

Result<TrustedRoots> TrustedRoots::load(std::string_view extra_pem) {
  Certificates extra = read_pem_certificates(extra_pem);
  if (extra.empty() && extra_pem.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    return failed("the extra root certificate is not a PEM certificate");
  }
  built_in_roots();  // starts reading them
  return TrustedRoots(new Store(std::move(extra)));
}

bool TrustedRoots::apply_to(void* tls_context) const {
  Store& store = *store_;
  std::call_once(store.built, [&store] { store.certificates = new_store(built_in_roots().get(), store.extra); });
  if (store.certificates == nullptr) return false;
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(tls_context), store.certificates);
  return true;
}

}  // namespace quarrow
