/*
 * Provides a server certificate signed by a local certificate authority kept in the same folder.
 * ensureCertificates() settles the authority first, because both the reuse check and the signing
 * of the server certificate depend on it; a new authority therefore also leads to a new server
 * certificate. A file that is missing or cannot be parsed reads as null and is treated like one
 * that no longer fits: the pair is made again.
 */
#include "certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "crypto.h"

namespace GameServerTool {

namespace {

// Lets unique_ptr release OpenSSL objects on each return path.
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct KeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using CertPtr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

// Lifetimes in days. makeCertificate() converts them to seconds: 3650 days are 315360000, which
// fits even a 32-bit long.
const long kCaDays = 3650;
const long kServerDays = 365;

// Reads only the first certificate in the file. In the server's file that is its own, as the
// authority's is written after it.
CertPtr readCertificate(const std::string& path)
{
    std::string pem;
    if (!readWholeFile(path, pem))
        return nullptr;
    // The BIO reads straight from pem without copying, so pem must outlive it.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return CertPtr(cert);
}

KeyPtr readKey(const std::string& path)
{
    std::string pem;
    if (!readWholeFile(path, pem))
        return nullptr;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return KeyPtr(key);
}

std::string pemOf(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer, so it is copied before the BIO is freed.
    std::string out(data, static_cast<size_t>(n));
    BIO_free(bio);
    return out;
}

// No cipher is given, so the key is written unencrypted. The BIO's buffer is wiped after the copy
// is taken, as freeing alone might leave the key in memory.
std::string pemOf(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<size_t>(n));
    OPENSSL_cleanse(data, static_cast<size_t>(n));
    BIO_free(bio);
    return out;
}

// The context supplies the certificates from which values such as "hash" and "keyid:always" are
// worked out. X509_add_ext stores a copy, so the extension is freed here either way. A value
// OpenSSL cannot parse gives false.
bool addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for key, signed by issuerKey (self-signed when issuer is null).
CertPtr makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long days,
                        const std::string& names)
{
    CertPtr cert(X509_new());
    if (!cert)
        return nullptr;
    uint64_t serial = 0;
    randomBytes(&serial, sizeof serial);
    // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    // The shift drops one bit, keeping the serial within 63 bits.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serial >> 1);
    // Starting an hour in the past lets clients whose clocks run slightly behind accept a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    X509* signer = issuer ? issuer : cert.get();
    // Comes after the subject is filled in, because a self-signed certificate copies its own
    // subject here.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    // The order matters: the subject identifier is a hash of the public key set above, and a
    // self-signed certificate takes its authority identifier from that extension.
    bool ok = addExtension(cert.get(), signer, NID_subject_key_identifier, "hash") &&
              addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (!issuer) {
        // pathlen:0 lets this authority sign end certificates but no further authorities.
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
             addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // names must be in OpenSSL's own form, such as "DNS:localhost"; text it cannot parse makes
        // the whole call return null.
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature") &&
             addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
             addExtension(cert.get(), signer, NID_subject_alt_name, names);
    }
    // Signing comes last because the signature covers all the fields set before it.
    if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

// With 23 hours left a certificate counts as expired, with 25 it is kept. The comparison returns 0
// for a time it cannot read, which fails these tests as well.
bool stillValid(X509* cert)
{
    // Renewed a day before it runs out.
    return X509_cmp_time(X509_get0_notAfter(cert), nullptr) > 0 &&
           X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 &&
           [&] {
               time_t tomorrow = time(nullptr) + 24 * 3600;
               return X509_cmp_time(X509_get0_notAfter(cert), &tomorrow) > 0;
           }();
}

} // namespace

CertificateFiles certificateFiles(const std::string& folder)
{
    CertificateFiles f;
    f.caCertificate = folder + "/ca.pem";
    f.caKey = folder + "/ca-key.pem";
    f.certificate = folder + "/server.pem";
    f.key = folder + "/server-key.pem";
    return f;
}

// files is filled in even when the result is false; error then names the file concerned.
bool ensureCertificates(const std::string& folder, const std::string& names, CertificateFiles& files,
                        std::string& error)
{
    files = certificateFiles(folder);
    std::string why;

    CertPtr ca = readCertificate(files.caCertificate);
    KeyPtr caKey = readKey(files.caKey);
    // Key and certificate are replaced together if either is missing, they do not match, or the
    // certificate is about to expire.
    if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1 || !stillValid(ca.get())) {
        caKey.reset(EVP_EC_gen("P-256"));
        if (!caKey) {
            error = "cannot make a key for " + files.caKey;
            return false;
        }
        ca = makeCertificate(caKey.get(), "zoruzoz local game server CA", nullptr, caKey.get(), kCaDays, "");
        if (!ca) {
            error = "cannot make the certificate " + files.caCertificate;
            return false;
        }
        // The key is written first. If the certificate then fails to be written, the next run
        // finds a pair that does not match and makes a new one.
        if (!writePrivateFile(files.caKey, pemOf(caKey.get()), why)) {
            error = files.caKey + ": " + why;
            return false;
        }
        if (!writePrivateFile(files.caCertificate, pemOf(ca.get()), why)) {
            error = files.caCertificate + ": " + why;
            return false;
        }
    }

    // Holds the names the current certificate was issued for. They are compared as text, so merely
    // reordering them brings a new certificate.
    const std::string namesFile = folder + "/server-names.txt";
    std::string storedNames;
    readWholeFile(namesFile, storedNames);
    CertPtr cert = readCertificate(files.certificate);
    KeyPtr key = readKey(files.key);
    // X509_check_issued compares names and key identifiers, while X509_verify checks the signature
    // itself against the authority's public key.
    const bool reuse = cert && key && storedNames == names && X509_check_private_key(cert.get(), key.get()) == 1 &&
                       stillValid(cert.get()) && X509_check_issued(ca.get(), cert.get()) == X509_V_OK &&
                       [&] {
                           EVP_PKEY* caPublic = X509_get0_pubkey(ca.get());
                           return caPublic && X509_verify(cert.get(), caPublic) == 1;
                       }();
    if (reuse)
        return true;

    key.reset(EVP_EC_gen("P-256"));
    if (!key) {
        error = "cannot make a key for " + files.key;
        return false;
    }
    cert = makeCertificate(key.get(), "zoruzoz local game server", ca.get(), caKey.get(), kServerDays, names);
    if (!cert) {
        error = "cannot make the certificate " + files.certificate + " for \"" + names + "\"";
        return false;
    }
    if (!writePrivateFile(files.key, pemOf(key.get()), why)) {
        error = files.key + ": " + why;
        return false;
    }
    // The server's certificate goes first, followed by its issuer, the order TLS uses for a chain
    // and the one readCertificate() relies on.
    if (!writePrivateFile(files.certificate, pemOf(cert.get()) + pemOf(ca.get()), why)) {
        error = files.certificate + ": " + why;
        return false;
    }
    // Written last: if the run stops before this, the old names remain and a changed list is still
    // seen as changed next time.
    if (!writePrivateFile(namesFile, names, why)) {
        error = namesFile + ": " + why;
        return false;
    }
    return true;
}

} // namespace GameServerTool
