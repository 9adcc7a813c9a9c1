#pragma once
// The server's own certificate authority and its TLS certificate, both made
// on first start in the data folder and reused afterwards. The server
// certificate is made again when its names change, when it has expired or
// when it was not issued by the folder's CA.
#include <string>

namespace GameServerTool {

struct CertificateFiles {
    std::string caCertificate; // what clients trust
    std::string caKey;
    std::string certificate;   // the server's chain: its certificate, then the CA's
    std::string key;
};

// The file names inside the data folder.
CertificateFiles certificateFiles(const std::string& folder);

// names: subjectAltName entries in OpenSSL's form ("IP:127.0.0.1,DNS:localhost").
// False with the reason (naming the file) in error.
bool ensureCertificates(const std::string& folder, const std::string& names, CertificateFiles& files,
                        std::string& error);

} // namespace GameServerTool
