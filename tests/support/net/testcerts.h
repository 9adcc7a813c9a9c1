#pragma once
// A test certificate authority made at run time (EC P-256 keys, valid from an
// hour ago for a day) and the server certificates it issues, for TLS peers of
// the tests. Clients trust the CA through its PEM file.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

namespace zztest {

class TestCertificates {
public:
    // commonName names the CA.
    explicit TestCertificates(const std::string& commonName = "zoruzoz test CA");
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    struct Issued {
        X509* certificate = nullptr; // owned by the TestCertificates
        EVP_PKEY* key = nullptr;
    };
    // A server certificate for the names (OpenSSL's subjectAltName form,
    // e.g. "IP:127.0.0.1,DNS:localhost").
    Issued issue(const std::string& names);

    X509* caCertificate() const { return m_caCert; }
    // The CA certificate as a PEM file in a folder of its own (made on first
    // call, removed with this object).
    const std::string& caFile();

private:
    X509* m_caCert = nullptr;
    EVP_PKEY* m_caKey = nullptr;
    std::vector<Issued> m_issued;
    std::string m_folder;
    std::string m_caFile;
    long m_serial = 1;
};

} // namespace zztest
