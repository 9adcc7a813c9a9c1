/*
 * Makes a small certificate authority with OpenSSL and signs server certificates with it. One
 * builder serves both kinds: without an issuer the certificate is self-signed, otherwise it takes
 * the issuer's name and key. The object owns every certificate and key it makes and frees them in
 * its destructor, so users of an issued pair must finish first.
 */
#include "support/net/testcerts.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace zztest {

namespace {

EVP_PKEY* newKey()
{
    return EVP_EC_gen("P-256");
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    // No configuration database is needed, as the values are given in full.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext) {
        // X509_add_ext stores a copy, so the extension is still freed here; -1 appends it at the
        // end.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

X509* newCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca, long serial,
                     const char* names = nullptr)
{
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // Naming itself as issuer is what makes the root self-issued.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    if (ca) {
        addExtension(cert, issuer ? issuer : cert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, issuer ? issuer : cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // This branch needs a non-null issuer and names, which issue() supplies.
        addExtension(cert, issuer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, issuer, NID_subject_alt_name, names);
        addExtension(cert, issuer, NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers all fields and extensions set above.
    X509_sign(cert, issuerKey, EVP_sha256());
    return cert;
}

} // namespace

TestCertificates::TestCertificates(const std::string& commonName)
{
    m_caKey = newKey();
    // The CA takes serial 1, and issued certificates count on from 2, so no two share a number
    // under this issuer.
    m_caCert = newCertificate(m_caKey, commonName.c_str(), nullptr, m_caKey, true, m_serial++);
}

TestCertificates::~TestCertificates()
{
    for (Issued& issued : m_issued) {
        X509_free(issued.certificate);
        EVP_PKEY_free(issued.key);
    }
    X509_free(m_caCert);
    EVP_PKEY_free(m_caKey);
    if (!m_folder.empty()) {
        // Taking an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

TestCertificates::Issued TestCertificates::issue(const std::string& names)
{
    Issued issued;
    issued.key = newKey();
    issued.certificate =
        newCertificate(issued.key, "zoruzoz test server", m_caCert, m_caKey, false, m_serial++, names.c_str());
    // Keeps the pointers for the destructor; the returned copy must not be freed by the caller.
    m_issued.push_back(issued);
    return issued;
}

const std::string& TestCertificates::caFile()
{
    if (!m_caFile.empty())
        return m_caFile;
    // Process ID and counter together keep folders apart, both between test programs running at
    // once and between objects in one of them.
    static std::atomic<int> counter{0};
    m_folder = (std::filesystem::temp_directory_path() /
                ("zztls-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1))))
                   .string();
    std::filesystem::create_directories(m_folder);
    const std::string path = m_folder + "/ca.pem";
    FILE* f = fopen(path.c_str(), "w");
    if (f) {
        // The path is kept only after a successful write, so an empty result means there is no
        // file.
        if (PEM_write_X509(f, m_caCert) == 1)
            m_caFile = path;
        fclose(f);
    }
    return m_caFile;
}

} // namespace zztest
