/*
 * Wraps OpenSSL and POSIX file calls for the server: a block cipher for links, hexadecimal and
 * SHA-256 text, HMAC values made from a secret, and files private to their owner. A cipher object
 * keys two contexts in its constructor, and decryption keeps the unfinished tail of its input
 * between calls, so the pieces of one stream must pass in order through one object. The digest and
 * HMAC helpers keep no state and turn their bytes into text through toHex.
 */
#include "crypto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace GameServerTool {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The caller owns the context; null means OpenSSL failed. Padding is off because with it
// decryption would hold back the last block, waiting for an end that a stream does not have.
EVP_CIPHER_CTX* newCipher(const AesKey& key, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return nullptr;
    if (EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

void runBlocks(EVP_CIPHER_CTX* ctx, const uint8_t* in, uint8_t* out, size_t size)
{
    // ECB without padding: each block maps to one block, nothing is held back.
    while (size > 0) {
        // EVP_CipherUpdate takes an int length, so large inputs go in pieces. 1 MiB is a multiple
        // of 16, so no piece ends inside a block.
        const int n = static_cast<int>(size > (1u << 20) ? (1u << 20) : size);
        int written = 0;
        EVP_CipherUpdate(ctx, out, &written, in, n);
        in += n;
        out += n;
        size -= static_cast<size_t>(n);
    }
}

} // namespace

AesKey defaultChannelKey()
{
    AesKey key{};
    parseKeyHex("7C29D0E4B81A6F35C0E97D2A4B6F1358", key);
    return key;
}

bool parseKeyHex(std::string_view text, AesKey& key)
{
    if (text.size() != 32)
        return false;
    // Filled apart from key, which is assigned only after all 16 pairs have parsed.
    AesKey parsed{};
    for (size_t i = 0; i < 16; ++i) {
        const int hi = hexDigit(text[2 * i]);
        const int lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // "a5" gives 10 * 16 + 5 = 165.
        parsed[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    key = parsed;
    return true;
}

std::string toHex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // char may be signed: without the cast a byte such as 0xE1 would be negative and index
        // before the table.
        out.push_back(digits[uint8_t(c) >> 4]);
        out.push_back(digits[uint8_t(c) & 15]);
    }
    return out;
}

std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return std::string();
    return toHex(std::string_view(reinterpret_cast<const char*>(digest), size));
}

AesBlockCipher::AesBlockCipher(const AesKey& key)
    : m_encrypt(newCipher(key, true)), m_decrypt(newCipher(key, false))
{
}

AesBlockCipher::~AesBlockCipher()
{
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

void AesBlockCipher::encrypt(uint8_t* data, size_t size)
{
    runBlocks(m_encrypt, data, data, size - size % 16);
}

void AesBlockCipher::decryptStream(const uint8_t* data, size_t size, std::string& plain)
{
    // Completes the block left by the last call before touching the rest. With 10 bytes and then
    // 30: the first call stores 10, the second takes 6 to finish that block, decrypts 16 of the
    // remaining 24 and stores 8.
    if (m_carried > 0) {
        const size_t n = std::min(size, 16 - m_carried);
        std::memcpy(m_carry + m_carried, data, n);
        m_carried += n;
        data += n;
        size -= n;
        if (m_carried < 16)
            return;
        uint8_t block[16];
        runBlocks(m_decrypt, m_carry, block, 16);
        plain.append(reinterpret_cast<const char*>(block), 16);
        m_carried = 0;
    }
    const size_t whole = size - size % 16;
    if (whole > 0) {
        const size_t at = plain.size();
        plain.resize(at + whole);
        runBlocks(m_decrypt, data, reinterpret_cast<uint8_t*>(plain.data() + at), whole);
    }
    m_carried = size - whole;
    std::memcpy(m_carry, data + whole, m_carried);
}

std::string deriveUserKey(std::string_view secret, uint64_t userId)
{
    const std::string id = std::to_string(userId);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(id.data()),
         id.size(), mac, &macSize);
    return toHex(std::string_view(reinterpret_cast<const char*>(mac), 16));
}

std::string devicePasswordProof(std::string_view secret, std::string_view authId, std::string_view password)
{
    std::string message("device");
    // For ids without a zero byte the separators keep "ab" with "c" and "a" with "bc" from forming
    // the same message.
    message.push_back('\0');
    message.append(authId);
    message.push_back('\0');
    message.append(password);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &macSize);
    // The buffer held the password in clear; a plain memset before destruction could be optimized
    // away.
    OPENSSL_cleanse(message.data(), message.size());
    return toHex(std::string_view(reinterpret_cast<const char*>(mac), macSize));
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // A length mismatch sets a bit that the later ORs cannot clear, so a mere prefix does not
    // compare equal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool randomBytes(void* out, size_t size)
{
    return RAND_bytes(static_cast<unsigned char*>(out), static_cast<int>(size)) == 1;
}

bool writePrivateFile(const std::string& path, std::string_view bytes, std::string& error)
{
    // Lies in the target's own directory, so the rename stays within one file system and replaces
    // the old file in one step.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);
    // write may accept fewer bytes than asked, so the loop continues from done until nothing is
    // left.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Comes after fsync, so that a crash does not leave the final name on contents that never
    // reached the disk.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool makePrivateFile(const std::string& path)
{
    // Opened without O_TRUNC, so an existing database keeps its contents. The mode given here
    // counts only on creation; fchmod applies it to an existing file.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file sets the fail bit on s, not on in, so it still succeeds with empty bytes.
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad())
        return false;
    bytes = s.str();
    return true;
}

} // namespace GameServerTool
