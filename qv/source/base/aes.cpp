/*
 * Encrypts and decrypts 16-byte blocks with AES-128, singly or chained in CBC, using lookup tables
 * built at compile time. A key is expanded into 44 round-key words. The schedule functions store
 * these as bytes in the caller's memory and the single-block functions load them back for each
 * block, while the CBC functions expand the key once per call and keep the words. The two
 * directions need different schedules, so each block function must get the schedule of its own
 * direction. The only shared state is the constant tables.
 */
#include "base/aes.h"

#include <cstring>
#include <string.h>

namespace Qv {

namespace {

// The shift runs in int, so bits pushed past bit 7 are dropped only by the cast, and the right
// shift brings them back at the bottom: rotl8(0x81, 1) is 0x03.
constexpr u8 rotl8(u8 x, int n)
{
    return u8((x << n) | (x >> (8 - n)));
}

// Shift-and-add product in the AES field: each set bit of b adds, by XOR, the matching doubling of
// a.
constexpr u8 gfMul(u8 a, u8 b)
{
    u8 r = 0;
    while (b != 0) {
        if (b & 1) {
            r ^= a;
        }
        // A doubling that carries out of bit 7 is reduced by XOR with 0x1B, as the cast has
        // already dropped the ninth bit. 0x80 doubles to 0x1B.
        a = u8((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
        b >>= 1;
    }
    return r;
}

// A count of 0 is handled apart because shifting a 32-bit value by 32 is undefined; the table
// builder does pass 0.
constexpr u32 rotr32(u32 x, int n)
{
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

struct AesTables {
    u8 sbox[256];
    u8 inverseSbox[256];
    u32 te[4][256]; // SubBytes + MixColumns per byte and row
    u32 td[4][256]; // InvSubBytes + InvMixColumns per byte and row
};

constexpr AesTables makeAesTables()
{
    AesTables t{};
    // Walk the multiplicative group by the generator 3 and its inverse to
    // pair every byte with its inverse, then apply the affine map.
    u8 p = 1;
    u8 q = 1;
    // p is multiplied by 3 and q divided by 3, so their product stays 1. The first pass gives p =
    // 0x03 and q = 0xF6, hence sbox[0x03] = 0x7B. The test comes last because p starts at 1 and
    // returns to 1 only after visiting all 255 nonzero bytes.
    do {
        p = u8(p ^ (p << 1) ^ ((p & 0x80) ? 0x1B : 0));
        q = u8(q ^ (q << 1));
        q = u8(q ^ (q << 2));
        q = u8(q ^ (q << 4));
        if (q & 0x80) {
            q ^= 0x09;
        }
        u8 x = u8(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4));
        t.sbox[p] = u8(x ^ 0x63);
    } while (p != 1);
    // Zero has no inverse and the walk never reaches it; the affine map of 0 is the constant
    // alone.
    t.sbox[0] = 0x63;
    for (int i = 0; i < 256; ++i) {
        t.inverseSbox[t.sbox[i]] = u8(i);
    }
    for (int i = 0; i < 256; ++i) {
        u8 s = t.sbox[i];
        // One MixColumns column, row 0 in the top byte: s times 2, 1, 1, 3. For i = 0, s is 0x63
        // and e is 0xC66363A5.
        u32 e = (u32(gfMul(s, 2)) << 24) | (u32(s) << 16) | (u32(s) << 8) | u32(gfMul(s, 3));
        u8 v = t.inverseSbox[i];
        u32 d = (u32(gfMul(v, 14)) << 24) | (u32(gfMul(v, 9)) << 16) | (u32(gfMul(v, 13)) << 8) | u32(gfMul(v, 11));
        for (int k = 0; k < 4; ++k) {
            // The column for row k is the row 0 column turned down by k bytes, so a rotation
            // replaces a new set of products.
            t.te[k][i] = rotr32(e, 8 * k);
            t.td[k][i] = rotr32(d, 8 * k);
        }
    }
    return t;
}

constexpr AesTables kAes = makeAesTables();
static_assert(kAes.sbox[0x00] == 0x63 && kAes.sbox[0x01] == 0x7C && kAes.sbox[0x53] == 0xED);
static_assert(kAes.inverseSbox[0x63] == 0x00);

// Successive doublings of 1 in the AES field, held in the top byte: 0x80 is followed by 0x1B, then
// 0x36.
constexpr u32 kAesRoundConstants[10] = {
    0x01000000u, 0x02000000u, 0x04000000u, 0x08000000u, 0x10000000u,
    0x20000000u, 0x40000000u, 0x80000000u, 0x1B000000u, 0x36000000u,
};

// Assembled byte by byte, so p needs no alignment and the result does not depend on the machine's
// byte order.
inline u32 loadBe32(const u8* p)
{
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

inline void storeBe32(u8* p, u32 v)
{
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}

// Round keys as 44 words, each four schedule bytes read big-endian.
struct RoundKeys {
    u32 w[44];
};

void loadSchedule(RoundKeys& rk, const void* schedule)
{
    const u8* p = static_cast<const u8*>(schedule);
    for (int i = 0; i < 44; ++i) {
        rk.w[i] = loadBe32(p + 4 * i);
    }
}

void storeSchedule(void* schedule, const RoundKeys& rk)
{
    u8* p = static_cast<u8*>(schedule);
    for (int i = 0; i < 44; ++i) {
        storeBe32(p + 4 * i, rk.w[i]);
    }
}

inline u32 subWord(u32 x)
{
    return (u32(kAes.sbox[x >> 24]) << 24) | (u32(kAes.sbox[(x >> 16) & 0xFF]) << 16)
        | (u32(kAes.sbox[(x >> 8) & 0xFF]) << 8) | u32(kAes.sbox[x & 0xFF]);
}

// The first four words are the key itself; each later word is the one four places back XORed with
// its predecessor, which is transformed first at every fourth word.
void expandCryptKey(RoundKeys& rk, const void* key)
{
    const u8* k = static_cast<const u8*>(key);
    for (int i = 0; i < 4; ++i) {
        rk.w[i] = loadBe32(k + 4 * i);
    }
    for (int i = 4; i < 44; ++i) {
        u32 temp = rk.w[i - 1];
        if (i % 4 == 0) {
            // Rotates left by one byte before substitution. The index runs from 0 at i = 4 to 9 at
            // i = 40, which uses the constants exactly once each.
            temp = subWord((temp << 8) | (temp >> 24)) ^ kAesRoundConstants[i / 4 - 1];
        }
        rk.w[i] = rk.w[i - 4] ^ temp;
    }
}

void expandDecryptKey(RoundKeys& rk, const void* key)
{
    RoundKeys enc;
    expandCryptKey(enc, key);
    // Round keys in reverse order; the inner ones pass through InvMixColumns.
    for (int r = 0; r <= 10; ++r) {
        for (int j = 0; j < 4; ++j) {
            u32 v = enc.w[4 * (10 - r) + j];
            if (r != 0 && r != 10) {
                // The td tables include the inverse S-box, so looking them up through sbox cancels
                // it and leaves InvMixColumns alone. The first and last round keys skip this, as
                // they meet the state outside the mixed rounds.
                v = kAes.td[0][kAes.sbox[v >> 24]] ^ kAes.td[1][kAes.sbox[(v >> 16) & 0xFF]]
                    ^ kAes.td[2][kAes.sbox[(v >> 8) & 0xFF]] ^ kAes.td[3][kAes.sbox[v & 0xFF]];
            }
            rk.w[4 * r + j] = v;
        }
    }
    std::memset(&enc, 0, sizeof enc);
}

void encryptBlock(u8* block, const RoundKeys& rk)
{
    const u32* k = rk.w;
    u32 s0 = loadBe32(block) ^ k[0];
    u32 s1 = loadBe32(block + 4) ^ k[1];
    u32 s2 = loadBe32(block + 8) ^ k[2];
    u32 s3 = loadBe32(block + 12) ^ k[3];
    const auto& te = kAes.te;
    for (int round = 1; round < 10; ++round) {
        k += 4;
        // Each new column takes its four rows from four different old columns, which performs
        // ShiftRows. All of t0 to t3 must be computed before s0 to s3 are replaced.
        u32 t0 = te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xFF] ^ te[2][(s2 >> 8) & 0xFF] ^ te[3][s3 & 0xFF] ^ k[0];
        u32 t1 = te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xFF] ^ te[2][(s3 >> 8) & 0xFF] ^ te[3][s0 & 0xFF] ^ k[1];
        u32 t2 = te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xFF] ^ te[2][(s0 >> 8) & 0xFF] ^ te[3][s1 & 0xFF] ^ k[2];
        u32 t3 = te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xFF] ^ te[2][(s1 >> 8) & 0xFF] ^ te[3][s2 & 0xFF] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    k += 4;
    // The last round has no MixColumns, so it uses the plain S-box instead of te. k now points at
    // words 40 to 43.
    const u8* S = kAes.sbox;
    u32 o0 = (u32(S[s0 >> 24]) << 24) ^ (u32(S[(s1 >> 16) & 0xFF]) << 16) ^ (u32(S[(s2 >> 8) & 0xFF]) << 8) ^ u32(S[s3 & 0xFF]);
    u32 o1 = (u32(S[s1 >> 24]) << 24) ^ (u32(S[(s2 >> 16) & 0xFF]) << 16) ^ (u32(S[(s3 >> 8) & 0xFF]) << 8) ^ u32(S[s0 & 0xFF]);
    u32 o2 = (u32(S[s2 >> 24]) << 24) ^ (u32(S[(s3 >> 16) & 0xFF]) << 16) ^ (u32(S[(s0 >> 8) & 0xFF]) << 8) ^ u32(S[s1 & 0xFF]);
    u32 o3 = (u32(S[s3 >> 24]) << 24) ^ (u32(S[(s0 >> 16) & 0xFF]) << 16) ^ (u32(S[(s1 >> 8) & 0xFF]) << 8) ^ u32(S[s2 & 0xFF]);
    storeBe32(block, o0 ^ k[0]);
    storeBe32(block + 4, o1 ^ k[1]);
    storeBe32(block + 8, o2 ^ k[2]);
    storeBe32(block + 12, o3 ^ k[3]);
}

void decryptBlock(u8* block, const RoundKeys& rk)
{
    const u32* k = rk.w;
    u32 s0 = loadBe32(block) ^ k[0];
    u32 s1 = loadBe32(block + 4) ^ k[1];
    u32 s2 = loadBe32(block + 8) ^ k[2];
    u32 s3 = loadBe32(block + 12) ^ k[3];
    const auto& td = kAes.td;
    for (int round = 1; round < 10; ++round) {
        k += 4;
        // The columns are taken in the opposite order to encryption (s0, s3, s2, s1), which undoes
        // ShiftRows. This round layout works only with keys prepared by expandDecryptKey.
        u32 t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xFF] ^ td[2][(s2 >> 8) & 0xFF] ^ td[3][s1 & 0xFF] ^ k[0];
        u32 t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xFF] ^ td[2][(s3 >> 8) & 0xFF] ^ td[3][s2 & 0xFF] ^ k[1];
        u32 t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xFF] ^ td[2][(s0 >> 8) & 0xFF] ^ td[3][s3 & 0xFF] ^ k[2];
        u32 t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xFF] ^ td[2][(s1 >> 8) & 0xFF] ^ td[3][s0 & 0xFF] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    k += 4;
    const u8* S = kAes.inverseSbox;
    u32 o0 = (u32(S[s0 >> 24]) << 24) ^ (u32(S[(s3 >> 16) & 0xFF]) << 16) ^ (u32(S[(s2 >> 8) & 0xFF]) << 8) ^ u32(S[s1 & 0xFF]);
    u32 o1 = (u32(S[s1 >> 24]) << 24) ^ (u32(S[(s0 >> 16) & 0xFF]) << 16) ^ (u32(S[(s3 >> 8) & 0xFF]) << 8) ^ u32(S[s2 & 0xFF]);
    u32 o2 = (u32(S[s2 >> 24]) << 24) ^ (u32(S[(s1 >> 16) & 0xFF]) << 16) ^ (u32(S[(s0 >> 8) & 0xFF]) << 8) ^ u32(S[s3 & 0xFF]);
    u32 o3 = (u32(S[s3 >> 24]) << 24) ^ (u32(S[(s2 >> 16) & 0xFF]) << 16) ^ (u32(S[(s1 >> 8) & 0xFF]) << 8) ^ u32(S[s0 & 0xFF]);
    storeBe32(block, o0 ^ k[0]);
    storeBe32(block + 4, o1 ^ k[1]);
    storeBe32(block + 8, o2 ^ k[2]);
    storeBe32(block + 12, o3 ^ k[3]);
}

} // namespace

void aes128CalculateCryptKey(const void* key, void* schedule)
{
    RoundKeys rk;
    expandCryptKey(rk, key);
    storeSchedule(schedule, rk);
    // Wipes the round keys from the stack with a call the compiler must keep, although rk is not
    // read again.
    explicit_bzero(&rk, sizeof rk);
}

// The stored schedule begins with the last encryption round key and ends with the original key.
void aes128CalculateDecryptKey(const void* key, void* schedule)
{
    RoundKeys rk;
    expandDecryptKey(rk, key);
    storeSchedule(schedule, rk);
    explicit_bzero(&rk, sizeof rk);
}

void aes128CryptWithCryptKey(void* block, const void* schedule)
{
    RoundKeys rk;
    loadSchedule(rk, schedule);
    encryptBlock(static_cast<u8*>(block), rk);
    explicit_bzero(&rk, sizeof rk);
}

void aes128DecryptWithDecryptKey(void* block, const void* schedule)
{
    RoundKeys rk;
    loadSchedule(rk, schedule);
    decryptBlock(static_cast<u8*>(block), rk);
    explicit_bzero(&rk, sizeof rk);
}

void aes128CbcCrypt(void* data, s32 length, const void* key)
{
    if (data == nullptr || length < 16) {
        return;
    }
    RoundKeys rk;
    expandCryptKey(rk, key);
    u8* p = static_cast<u8*>(data);
    // Starting from zeros leaves the first block unchanged by the XOR, so equal first blocks under
    // one key encrypt alike.
    u8 chain[16] = {};
    for (s32 n = length / 16; n > 0; --n) {
        for (int i = 0; i < 16; ++i) {
            p[i] ^= chain[i];
        }
        encryptBlock(p, rk);
        // The block just encrypted is mixed into the next one, so blocks must be processed in
        // order.
        std::memcpy(chain, p, 16);
        p += 16;
    }
    explicit_bzero(&rk, sizeof rk);
}

void aes128CbcDecrypt(void* data, s32 length, const void* key)
{
    if (data == nullptr || length < 16) {
        return;
    }
    RoundKeys rk;
    expandDecryptKey(rk, key);
    u8* p = static_cast<u8*>(data);
    u8 chain[16] = {};
    u8 cipher[16];
    for (s32 n = length / 16; n > 0; --n) {
        // decryptBlock overwrites p, yet the next block needs this ciphertext for its XOR, so it
        // is saved first.
        std::memcpy(cipher, p, 16);
        decryptBlock(p, rk);
        for (int i = 0; i < 16; ++i) {
            p[i] ^= chain[i];
        }
        std::memcpy(chain, cipher, 16);
        p += 16;
    }
    explicit_bzero(&rk, sizeof rk);
}

} // namespace Qv
