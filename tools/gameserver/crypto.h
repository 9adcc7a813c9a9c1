#pragma once
// The server's small cryptographic helpers over OpenSSL: the AES link cipher
// (AES-128 on each 16-byte block by itself, no padding), user keys derived
// from the server secret, random bytes, and private files (mode 0600).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace GameServerTool {

using AesKey = std::array<uint8_t, 16>;

// The channel key of AES links unless the settings give another.
AesKey defaultChannelKey();
// Exactly 32 hexadecimal digits; false leaves key unchanged.
bool parseKeyHex(std::string_view text, AesKey& key);
std::string toHex(std::string_view bytes);
// The lower-case hexadecimal SHA-256 of the bytes (empty if OpenSSL fails).
std::string sha256Hex(std::string_view bytes);

// One direction pair of an AES link. The stream is a sequence of 16-byte
// blocks however the transport splits it: up to 15 bytes wait for the rest
// of their block.
class AesBlockCipher {
public:
    explicit AesBlockCipher(const AesKey& key);
    ~AesBlockCipher();
    AesBlockCipher(const AesBlockCipher&) = delete;
    AesBlockCipher& operator=(const AesBlockCipher&) = delete;

    bool valid() const { return m_encrypt && m_decrypt; }
    // Encrypts whole blocks in place; size must be a multiple of 16.
    void encrypt(uint8_t* data, size_t size);
    // Appends the plaintext of every block this input completes.
    void decryptStream(const uint8_t* data, size_t size, std::string& plain);

private:
    EVP_CIPHER_CTX* m_encrypt = nullptr;
    EVP_CIPHER_CTX* m_decrypt = nullptr;
    uint8_t m_carry[16] = {};
    size_t m_carried = 0;
};

// The user key of an account: the first 32 hexadecimal digits of
// HMAC-SHA256(secret, decimal user id). Keys are never stored.
std::string deriveUserKey(std::string_view secret, uint64_t userId);
// What the server keeps of a device account's password: the 64 hexadecimal
// digits of HMAC-SHA256(secret, "device" 0 id 0 password), so the database
// alone tells nothing of the password.
std::string devicePasswordProof(std::string_view secret, std::string_view authId, std::string_view password);
// Compares without an early exit on the first difference.
bool constantTimeEquals(std::string_view a, std::string_view b);
// Bytes from the system's random source; false when it failed.
bool randomBytes(void* out, size_t size);

// Writes a whole file through a temporary file and a rename, created with
// mode 0600; false with errno's text in error.
bool writePrivateFile(const std::string& path, std::string_view bytes, std::string& error);
// Makes the file (empty) when it is missing and gives it mode 0600, so a
// database opened on it afterwards, and its companion files, which take its
// mode, are private from the first byte. False when it cannot be made.
bool makePrivateFile(const std::string& path);
// Reads a whole file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes);

} // namespace GameServerTool
