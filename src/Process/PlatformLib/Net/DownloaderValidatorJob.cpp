/*
 * Decides whether a downloaded file is the announced one, by reading it from disk and comparing
 * sizes and digests. Each job's OnRun passes its stored values to a static Check and turns the
 * answer into error code 0 or -1. The package check compares the header's statements with a
 * fingerprint computed over the file, then with the expected text; the generic check hashes the
 * content directly. The helpers at the top open, hash and compare, and a failure at any step
 * counts as a mismatch.
 */
#include "Process/PlatformLib/Net/DownloaderValidatorJob.h"

#include <vector>

#include "base/base64.h"
#include "base/fileinputstream.h"
#include "base/hexdigit.h"
#include "base/qvp.h"
#include "base/sha256.h"

namespace PlatformLib {

namespace {

constexpr Qv::s32 ReadBufferSize = 16 * 1024;

// size is meaningful only when this returns true; an empty path fails without touching the file
// system.
bool OpenForCheck(Qv::FileInputStream& stream, const Qv::PureString& path, Qv::s64& size)
{
    if (path.isEmpty() || !stream.open(Qv::ConstString(path)))
        return false;
    return stream.getSize(size);
}

// The SHA-256 of the stream's remaining bytes; false when fewer than size
// bytes could be read.
bool DigestOf(Qv::FileInputStream& stream, Qv::s64 size, Qv::u32 digest[8])
{
    Qv::Sha256 sha;
    // The file passes through this one buffer piece by piece, so memory use does not grow with the
    // file's size.
    std::vector<char> buffer(ReadBufferSize);
    Qv::s64 read = 0;
    for (;;) {
        const Qv::s32 n = stream.read(buffer.data(), ReadBufferSize);
        if (n <= 0)
            break;
        sha.add(buffer.data(), n);
        read += n;
    }
    // A read error ends the loop just like the end of the file, and only this comparison tells
    // them apart. A file that grew after its size was taken is refused as well.
    if (read != size)
        return false;
    sha.getValue(digest);
    return true;
}

// Whether the digest is the published one (64 hexadecimal digits, either
// case); no published digest asks for nothing.
bool DigestIs(const Qv::u32 digest[8], const Qv::PureString& expectedSha256)
{
    if (expectedSha256.isEmpty())
        return true;
    if (expectedSha256.length() != 64)
        return false;
    // Walks the text from the most significant digit of each word: i = 0 reads digest[0] >> 28, i
    // = 7 reads digest[0] >> 0, and i = 9 reads digest[1] >> 24.
    for (int i = 0; i < 64; ++i)
        if (Qv::hexValue(expectedSha256[i]) != static_cast<Qv::s32>((digest[i / 8] >> (28 - 4 * (i % 8))) & 0xF))
            return false;
    return true;
}

} // namespace

bool DownloadDigestMatches(const Qv::PureString& path, const Qv::PureString& expectedSha256)
{
    // Returns before the file is opened, so with no expected digest even a missing file matches.
    if (expectedSha256.isEmpty())
        return true;
    Qv::FileInputStream stream;
    Qv::s64 size = 0;
    Qv::u32 digest[8];
    // The order matters: each step fills in what the next one reads, and the first failure stops
    // the chain.
    return OpenForCheck(stream, path, size) && DigestOf(stream, size, digest) && DigestIs(digest, expectedSha256);
}

Qv::String FingerprintText(const Qv::u32 words[8])
{
    Qv::u8 bytes[32];
    for (int i = 0; i < 8; ++i) {
        // Explicit shifts fix the byte order on every host: the word 0x01020304 becomes the bytes
        // 1, 2, 3, 4.
        bytes[4 * i] = static_cast<Qv::u8>(words[i] >> 24);
        bytes[4 * i + 1] = static_cast<Qv::u8>(words[i] >> 16);
        bytes[4 * i + 2] = static_cast<Qv::u8>(words[i] >> 8);
        bytes[4 * i + 3] = static_cast<Qv::u8>(words[i]);
    }
    return Qv::getBase64Encoded(bytes, 32, 0);
}

// --- the package check

DownloaderQvpValidatorJob::DownloaderQvpValidatorJob(const Qv::PureString& path,
                                                     const Qv::PureString& expectedFingerprint,
                                                     const Qv::PureString& expectedSha256)
    : Job("DownloaderQvpValidatorJob", "DownloadCheck", CompletionDelegate()), m_Path(path),
      m_Fingerprint(expectedFingerprint), m_Sha256(expectedSha256)
{
    SetRunInPlace(false);
}

void DownloaderQvpValidatorJob::OnRun()
{
    // The digest is a separate pass over the file, made only once the package check has succeeded.
    SetError(Check(m_Path, m_Fingerprint) && DownloadDigestMatches(m_Path, m_Sha256) ? 0 : -1);
}

bool DownloaderQvpValidatorJob::Check(const Qv::PureString& path, const Qv::PureString& expectedFingerprint)
{
    Qv::QvpMeta stated;
    {
        // The inner scope ends this stream before the file is opened again, so the computation
        // below starts on a fresh stream and not where reading the header stopped.
        Qv::FileInputStream stream;
        Qv::s64 size = 0;
        if (!OpenForCheck(stream, path, size) || !Qv::readQvpMeta(stated, stream))
            return false;
        // A truncated or extended package is turned away here, before the cost of computing its
        // fingerprint.
        if (stated.packageSize != static_cast<Qv::u64>(size))
            return false;
    }
    Qv::QvpMeta computed;
    {
        Qv::FileInputStream stream;
        Qv::s64 size = 0;
        if (!OpenForCheck(stream, path, size) || !stream.allocateBuffer(ReadBufferSize))
            return false;
        if (!Qv::calculateQvpFingerprint(computed, stream))
            return false;
    }
    // Once both fingerprints are known to be equal, comparing the stated one with the expected
    // text below covers the computed one too.
    for (int i = 0; i < Qv::kQvpFingerprintWords; ++i)
        if (stated.fingerprint[i] != computed.fingerprint[i])
            return false;
    // A package that is only consistent with itself could come from anyone:
    // it must be the one the server announced.
    return FingerprintText(stated.fingerprint) == expectedFingerprint;
}

// --- the generic check

DownloaderGenericValidatorJob::DownloaderGenericValidatorJob(const Qv::PureString& path,
                                                             const Qv::PureString& expectedFingerprint,
                                                             Qv::s64 expectedSize, const Qv::PureString& expectedSha256)
    : Job("DownloaderGenericValidatorJob", "DownloadCheck", CompletionDelegate()), m_Path(path),
      m_Fingerprint(expectedFingerprint), m_Size(expectedSize), m_Sha256(expectedSha256)
{
    SetRunInPlace(false);
}

void DownloaderGenericValidatorJob::OnRun()
{
    SetError(Check(m_Path, m_Fingerprint, m_Size, m_Sha256) ? 0 : -1);
}

bool DownloaderGenericValidatorJob::Check(const Qv::PureString& path, const Qv::PureString& expectedFingerprint,
                                          Qv::s64 expectedSize, const Qv::PureString& expectedSha256)
{
    Qv::FileInputStream stream;
    Qv::s64 size = 0;
    // The size comparison comes first because it is cheap: a file of the wrong length is refused
    // without being hashed.
    if (!OpenForCheck(stream, path, size) || size != expectedSize)
        return false;
    // One pass over the file serves the fingerprint and the published digest.
    Qv::u32 digest[8];
    if (!DigestOf(stream, size, digest))
        return false;
    return FingerprintText(digest) == expectedFingerprint && DigestIs(digest, expectedSha256);
}

} // namespace PlatformLib
