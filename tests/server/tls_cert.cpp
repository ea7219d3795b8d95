/*
 * Builds a P-256 key and an X.509 certificate signed with that same key, then writes both as PEM.
 * The steps run in order: fields and extension first, the signature over them, the files last.
 * Require turns a failed step into an exception, and the owning pointers free the OpenSSL objects
 * on the way out.
 */
#include "tls_cert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace server_test {
namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("making a test certificate: ") + what);
}

}  // namespace

void WriteSelfSignedCertificate(const std::string& cert_path, const std::string& key_path) {
  const Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Require(key != nullptr, "key");
  const Certificate cert(X509_new());
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  Require(cert && X509_set_version(cert.get(), 2) == 1, "certificate");
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 60 * 60);
  Require(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");
  // This pointer belongs to the certificate and must not be freed. Using the same name as issuer
  // makes the certificate self-issued.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  Require(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
  const Extension names(X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name,
                                            "DNS:localhost,IP:127.0.0.1"));
  Require(names && X509_add_ext(cert.get(), names.get(), -1) == 1, "alternative names");
  // The signature covers all the fields above, so any change to them belongs before this line.
  // X509_sign returns the signature's length, hence > 0.
  Require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

  FILE* key_file = std::fopen(key_path.c_str(), "w");
  Require(key_file != nullptr, "key file");
  // No cipher is given, so the key is stored unencrypted. The result is checked only after both
  // files are closed, so a failed write does not leave one open.
  const bool key_ok =
      PEM_write_PrivateKey(key_file, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(key_file);
  FILE* cert_file = std::fopen(cert_path.c_str(), "w");
  Require(cert_file != nullptr, "certificate file");
  const bool cert_ok = PEM_write_X509(cert_file, cert.get()) == 1;
  std::fclose(cert_file);
  Require(key_ok && cert_ok, "writing PEM");
}

}  // namespace server_test
