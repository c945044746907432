#pragma once

#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace quarrow::test {

struct PemCertificate {
  std::string certificate;  // PEM certificate
  std::string private_key;  // PEM private key (PKCS#8, unencrypted)
};

// A certificate authority made in memory for one test run (EC P-256, SHA-256, valid from an hour
// ago for a day). Failures of OpenSSL throw std::runtime_error.
class TestCa {
 public:
  explicit TestCa(const std::string& common_name = "Quarrow Test Root CA");

  const std::string& certificate_pem() const { return certificate_pem_; }

  // A TLS server certificate signed by this authority; the defaults suit loopback servers.
  PemCertificate issue_server_certificate(const std::vector<std::string>& dns_names = {"localhost"},
                                          const std::vector<std::string>& ip_addresses = {"127.0.0.1"}) const;

 private:
  struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
  };

  std::unique_ptr<EVP_PKEY, KeyDeleter> key_;
  std::unique_ptr<X509, CertificateDeleter> certificate_;
  std::string certificate_pem_;
};

}  // namespace quarrow::test
