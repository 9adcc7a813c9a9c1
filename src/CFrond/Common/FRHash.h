#pragma once
// FRHash, the SHA-256 digest holder of the table logic's layout
// fingerprints: the savegame hash of the node graph and the layout hashes of
// the operator settings.
//
// The 32 digest bytes are the eight words of Qv::Sha256::getValue in order,
// each stored least significant byte first: the standard SHA-256 digest with
// every group of four bytes reversed. Writers copy these bytes into their
// buffers as they are. A hash to which nothing was added has the all-zero
// digest.
//
// The fingerprints describe property layouts only; they do not guard against
// changed contents.
#include "base/qvtypes.h"
#include "base/sha256.h"

class DataBufferIOHandler;

class FRHash {
public:
    enum { kDigestBytes = 32, kDigestWords = 8 };

    // Empty and writable, with the zero digest.
    FRHash();

    // Feeds the bytes to the SHA-256 state; the digest then covers every
    // byte added so far. Ignored once the hash is read-only.
    void Add(const char* data, int length);
    // Makes the hash read-only and takes its digest from the next 32 bytes at
    // the handler's position (those that are left when fewer remain; the rest
    // of the digest is zero), advancing past them.
    void Read(DataBufferIOHandler& handler);
    // Writes the 32 digest bytes when they fit.
    void Write(DataBufferIOHandler& handler) const;

    // The digests as eight unsigned 32-bit words in order: 1 when a's first
    // differing word is greater, -1 when smaller, 0 when all are equal.
    static int Compare(const FRHash& a, const FRHash& b);
    // The sum of the 32 digest bytes, each unsigned.
    int AsInt() const;

    // The digest bytes (32).
    const Qv::u8* GetDigest() const;
    // Digest word i (0 to 7), as Qv::Sha256::getValue gives it.
    Qv::u32 GetWord(int i) const;
    bool IsReadOnly() const { return m_ReadOnly; }

    bool operator==(const FRHash& other) const { return Compare(*this, other) == 0; }
    bool operator!=(const FRHash& other) const { return Compare(*this, other) != 0; }

private:
    // The digest is brought up to date when it is read, so that a long run of
    // small additions finishes the SHA-256 padding only once.
    void Refresh() const;

    bool m_ReadOnly;
    mutable bool m_Stale;
    mutable Qv::u8 m_Digest[kDigestBytes];
    Qv::Sha256 m_Sha;
};
