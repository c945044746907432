/*
 * Creates a self-signed root and server certificates under it, using OpenSSL in memory. Both kinds
 * start from the same unsigned template with subject, serial, validity and public key; the caller
 * then adds the issuer and extensions and signs last, because the signature covers everything
 * before it. Each OpenSSL result passes through a check that turns failure into an exception. The
 * root's key and certificate stay in the object, since each server certificate is signed with
 * them.
 */
#include "support/test_ca.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace quarrow::test {
namespace {

// Both offsets count from now, not from each other, so a certificate spans 25 hours: one behind
// and 24 ahead.
constexpr long kValidFromSeconds = -3600;
constexpr long kValidForSeconds = 24 * 3600;

// Reports the earliest error in OpenSSL's queue, or "unknown error" when the queue is empty.
[[noreturn]] void fail(const std::string& step) {
  char reason[256] = "unknown error";
  if (const unsigned long code = ERR_get_error(); code != 0) ERR_error_string_n(code, reason, sizeof reason);
  // Left-over entries would otherwise show up as the reason for a later, unrelated failure.
  ERR_clear_error();
  throw std::runtime_error("test CA: " + step + ": " + reason);
}

// Hands a non-null pointer straight back, so a creating call can be wrapped where its result is
// used.
template <typename T>
T* check(T* value, const std::string& step) {
  if (value == nullptr) fail(step);
  return value;
}

// OpenSSL's failures are 0 or negative. Success need not be 1: X509_sign returns the signature's
// size, for example.
void check(int result, const std::string& step) {
  if (result <= 0) fail(step);
}

// The caller owns the key and must free it.
EVP_PKEY* generate_key() { return check(EVP_EC_gen("P-256"), "generate key"); }

// Returns a certificate owned by the caller, still without issuer, extensions or signature. The
// key stays the caller's: the certificate stores the public part and takes no ownership of the
// pointer.
X509* new_certificate(const std::string& common_name, EVP_PKEY* key) {
  X509* certificate = check(X509_new(), "new certificate");
  check(X509_set_version(certificate, X509_VERSION_3), "set version");
  BIGNUM* serial = check(BN_new(), "new serial");
  // The top bit is forced to one, so the serial is positive and exactly 64 bits long.
  check(BN_rand(serial, 64, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY), "random serial");
  // X509_get_serialNumber returns the certificate's own field, so the number is written in place
  // and the BIGNUM can be freed afterwards.
  check(BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(certificate)) != nullptr ? 1 : 0, "set serial");
  BN_free(serial);
  check(X509_gmtime_adj(X509_getm_notBefore(certificate), kValidFromSeconds) != nullptr ? 1 : 0, "set not before");
  check(X509_gmtime_adj(X509_getm_notAfter(certificate), kValidForSeconds) != nullptr ? 1 : 0, "set not after");
  // This points into the certificate, so added entries take effect directly and the name must not
  // be freed.
  X509_NAME* subject = X509_get_subject_name(certificate);
  check(X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("Quarrow tests"), -1, -1, 0),
        "set organisation");
  check(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0),
        "set common name");
  check(X509_set_pubkey(certificate, key), "set public key");
  return certificate;
}

// `value` uses OpenSSL's configuration syntax, such as "critical,CA:TRUE". The context supplies
// the certificates from which key identifiers are derived: the subject's for "hash", the issuer's
// for "keyid".
void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = check(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()), "make extension " + value);
  // X509_add_ext stores a copy, so the extension is freed here whatever the result, and before the
  // check can throw. Position -1 appends.
  const int added = X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
  check(added, "add extension " + value);
}

// `write` takes the BIO and returns a positive number on success.
template <typename Write>
std::string to_pem(Write write) {
  BIO* bio = check(BIO_new(BIO_s_mem()), "new memory BIO");
  if (write(bio) <= 0) {
    BIO_free(bio);
    fail("write PEM");
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // `data` points into the BIO's buffer, so it must be copied before the BIO is freed.
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

std::string certificate_to_pem(X509* certificate) {
  return to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
}

}  // namespace

// The certificate's initializer uses key_, which works because key_ is declared first and so is
// initialised first.
TestCa::TestCa(const std::string& common_name)
    : key_(generate_key()), certificate_(new_certificate(common_name, key_.get())) {
  X509* certificate = certificate_.get();
  // A root names itself as issuer.
  check(X509_set_issuer_name(certificate, X509_get_subject_name(certificate)), "set issuer");
  add_extension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  // The identifier is a hash of the public key, which must already be set; server certificates
  // refer to it later.
  add_extension(certificate, certificate, NID_subject_key_identifier, "hash");
  check(X509_sign(certificate, key_.get(), EVP_sha256()), "sign CA certificate");
  certificate_pem_ = certificate_to_pem(certificate);
}

PemCertificate TestCa::issue_server_certificate(const std::vector<std::string>& dns_names,
                                                const std::vector<std::string>& ip_addresses) const {
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(generate_key());
  // The first DNS name becomes the common name, or the first address if there is none. With both
  // lists empty, at(0) throws std::out_of_range.
  const std::string common_name = dns_names.empty() ? ip_addresses.at(0) : dns_names.front();
  std::unique_ptr<X509, CertificateDeleter> certificate(new_certificate(common_name, key.get()));
  // Verifiers find the issuing certificate by this name, so it must equal the root's subject.
  check(X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate_.get())), "set issuer");

  std::string alternative_names;
  for (const auto& name : dns_names) alternative_names += (alternative_names.empty() ? "" : ",") + ("DNS:" + name);
  for (const auto& address : ip_addresses) alternative_names += (alternative_names.empty() ? "" : ",") + ("IP:" + address);
  add_extension(certificate.get(), certificate_.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(certificate.get(), certificate_.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(certificate.get(), certificate_.get(), NID_ext_key_usage, "serverAuth");
  add_extension(certificate.get(), certificate_.get(), NID_subject_alt_name, alternative_names);
  add_extension(certificate.get(), certificate_.get(), NID_subject_key_identifier, "hash");
  // "always" makes this fail unless the issuer has a subject key identifier, which the constructor
  // gave the root.
  add_extension(certificate.get(), certificate_.get(), NID_authority_key_identifier, "keyid:always");
  check(X509_sign(certificate.get(), key_.get(), EVP_sha256()), "sign server certificate");

  return PemCertificate{
      .certificate = certificate_to_pem(certificate.get()),
      .private_key = to_pem([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
      }),
  };
}

}  // namespace quarrow::test
