#pragma once
// A throwaway self-signed certificate for TLS tests.

#include <string>

namespace server_test {

// Writes a certificate valid for a day for "localhost" and 127.0.0.1, and its private key, as PEM
// files. Throws std::runtime_error on failure.
void WriteSelfSignedCertificate(const std::string& cert_path, const std::string& key_path);

}  // namespace server_test
