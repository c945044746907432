#include "api/trusted_roots.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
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

// Read once per process: OpenSSL takes tens of milliseconds for the whole set.
const Certificates& built_in_roots() {
  static const Certificates roots = read_pem_certificates(built_in_root_certificates_pem());
  return roots;
}

}  // namespace

struct TrustedRoots::Store {
  X509_STORE* const certificates;
};

void TrustedRoots::StoreRelease::operator()(Store* store) const {
  X509_STORE_free(store->certificates);
  delete store;
}

Result<TrustedRoots> TrustedRoots::load(std::string_view extra_pem) {
  if (built_in_roots().empty()) return failed("the built-in root certificates could not be read");
  const Certificates extra = read_pem_certificates(extra_pem);
  if (extra.empty() && extra_pem.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    return failed("the extra root certificate is not a PEM certificate");
  }
  X509_STORE* store = X509_STORE_new();
  bool complete = store != nullptr;
  for (const Certificates* certificates : {&built_in_roots(), &extra}) {
    for (const auto& certificate : *certificates) {
      complete = complete && X509_STORE_add_cert(store, certificate.get()) == 1;
    }
  }
  if (!complete) {
    X509_STORE_free(store);
    return failed("could not build the trusted root store");
  }
  return TrustedRoots(new Store{store});
}

void TrustedRoots::apply_to(void* tls_context) const {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(tls_context), store_->certificates);
}

}  // namespace quarrow
