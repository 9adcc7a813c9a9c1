/*
 * Computes CRC-32 checksums of memory blocks and of streams. The kernel folds eight bytes a step
 * through tables built at compile time, while crc32b goes byte by byte through the separately
 * written public table. The kernel neither starts nor finishes a checksum: a caller begins with
 * 0xFFFFFFFF, passes each returned value into the next call and complements the last one. The
 * stream version relies on this to join its blocks into one checksum.
 */
#include "base/crc32.h"

#include <cstring>

#include "base/inputstream.h"

namespace Qv {

namespace {

// Table k gives the effect of a byte followed by k zero bytes, so that eight
// bytes fold in with eight independent lookups.
struct Crc32Tables {
    // First index is the number of zero bytes that follow, second is the byte value.
    u32 t[8][256];
};

// Runs at compile time. The first table has to be complete before the second loop, which derives
// the other seven from it.
constexpr Crc32Tables makeCrc32Tables()
{
    Crc32Tables tables{};
    for (u32 n = 0; n < 256; ++n) {
        u32 c = n;
        for (int k = 0; k < 8; ++k) {
            // One step per bit, lowest bit first; the polynomial is applied when a 1 is shifted
            // out. For n = 128 seven steps only shift it down to 1, and the eighth gives
            // 0xEDB88320.
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        }
        tables.t[0][n] = c;
    }
    for (u32 n = 0; n < 256; ++n) {
        for (int k = 1; k < 8; ++k) {
            u32 prev = tables.t[k - 1][n];
            // Feeds one more zero byte into the previous table's entry. For k = 1 and n = 128,
            // prev is 0xEDB88320, so the entry is t[0][0x20] ^ 0x00EDB883. Table k - 1 must be
            // filled for this n first, which the rising k ensures.
            tables.t[k][n] = tables.t[0][prev & 0xFF] ^ (prev >> 8);
        }
    }
    return tables;
}

constexpr Crc32Tables kTables = makeCrc32Tables();

// Reads four bytes so that the first one in memory lands in the low eight bits, whatever the byte
// order of the machine. The table choice in the kernel depends on that. The memcpy makes the read
// valid at any alignment.
inline u32 load32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

} // namespace

// constexpr lets the static_assert below read the entries, and extern gives the table the external
// linkage that the header's declaration and the inline Crc32 methods need.
extern constexpr u32 crc32Table[256] = {
    0x00000000u, 0x77073096u, 0xEE0E612Cu, 0x990951BAu, 0x076DC419u, 0x706AF48Fu,
    0xE963A535u, 0x9E6495A3u, 0x0EDB8832u, 0x79DCB8A4u, 0xE0D5E91Eu, 0x97D2D988u,
    0x09B64C2Bu, 0x7EB17CBDu, 0xE7B82D07u, 0x90BF1D91u, 0x1DB71064u, 0x6AB020F2u,
    0xF3B97148u, 0x84BE41DEu, 0x1ADAD47Du, 0x6DDDE4EBu, 0xF4D4B551u, 0x83D385C7u,
    0x136C9856u, 0x646BA8C0u, 0xFD62F97Au, 0x8A65C9ECu, 0x14015C4Fu, 0x63066CD9u,
    0xFA0F3D63u, 0x8D080DF5u, 0x3B6E20C8u, 0x4C69105Eu, 0xD56041E4u, 0xA2677172u,
    0x3C03E4D1u, 0x4B04D447u, 0xD20D85FDu, 0xA50AB56Bu, 0x35B5A8FAu, 0x42B2986Cu,
    0xDBBBC9D6u, 0xACBCF940u, 0x32D86CE3u, 0x45DF5C75u, 0xDCD60DCFu, 0xABD13D59u,
    0x26D930ACu, 0x51DE003Au, 0xC8D75180u, 0xBFD06116u, 0x21B4F4B5u, 0x56B3C423u,
    0xCFBA9599u, 0xB8BDA50Fu, 0x2802B89Eu, 0x5F058808u, 0xC60CD9B2u, 0xB10BE924u,
    0x2F6F7C87u, 0x58684C11u, 0xC1611DABu, 0xB6662D3Du, 0x76DC4190u, 0x01DB7106u,
    0x98D220BCu, 0xEFD5102Au, 0x71B18589u, 0x06B6B51Fu, 0x9FBFE4A5u, 0xE8B8D433u,
    0x7807C9A2u, 0x0F00F934u, 0x9609A88Eu, 0xE10E9818u, 0x7F6A0DBBu, 0x086D3D2Du,
    0x91646C97u, 0xE6635C01u, 0x6B6B51F4u, 0x1C6C6162u, 0x856530D8u, 0xF262004Eu,
    0x6C0695EDu, 0x1B01A57Bu, 0x8208F4C1u, 0xF50FC457u, 0x65B0D9C6u, 0x12B7E950u,
    0x8BBEB8EAu, 0xFCB9887Cu, 0x62DD1DDFu, 0x15DA2D49u, 0x8CD37CF3u, 0xFBD44C65u,
    0x4DB26158u, 0x3AB551CEu, 0xA3BC0074u, 0xD4BB30E2u, 0x4ADFA541u, 0x3DD895D7u,
    0xA4D1C46Du, 0xD3D6F4FBu, 0x4369E96Au, 0x346ED9FCu, 0xAD678846u, 0xDA60B8D0u,
    0x44042D73u, 0x33031DE5u, 0xAA0A4C5Fu, 0xDD0D7CC9u, 0x5005713Cu, 0x270241AAu,
    0xBE0B1010u, 0xC90C2086u, 0x5768B525u, 0x206F85B3u, 0xB966D409u, 0xCE61E49Fu,
    0x5EDEF90Eu, 0x29D9C998u, 0xB0D09822u, 0xC7D7A8B4u, 0x59B33D17u, 0x2EB40D81u,
    0xB7BD5C3Bu, 0xC0BA6CADu, 0xEDB88320u, 0x9ABFB3B6u, 0x03B6E20Cu, 0x74B1D29Au,
    0xEAD54739u, 0x9DD277AFu, 0x04DB2615u, 0x73DC1683u, 0xE3630B12u, 0x94643B84u,
    0x0D6D6A3Eu, 0x7A6A5AA8u, 0xE40ECF0Bu, 0x9309FF9Du, 0x0A00AE27u, 0x7D079EB1u,
    0xF00F9344u, 0x8708A3D2u, 0x1E01F268u, 0x6906C2FEu, 0xF762575Du, 0x806567CBu,
    0x196C3671u, 0x6E6B06E7u, 0xFED41B76u, 0x89D32BE0u, 0x10DA7A5Au, 0x67DD4ACCu,
    0xF9B9DF6Fu, 0x8EBEEFF9u, 0x17B7BE43u, 0x60B08ED5u, 0xD6D6A3E8u, 0xA1D1937Eu,
    0x38D8C2C4u, 0x4FDFF252u, 0xD1BB67F1u, 0xA6BC5767u, 0x3FB506DDu, 0x48B2364Bu,
    0xD80D2BDAu, 0xAF0A1B4Cu, 0x36034AF6u, 0x41047A60u, 0xDF60EFC3u, 0xA867DF55u,
    0x316E8EEFu, 0x4669BE79u, 0xCB61B38Cu, 0xBC66831Au, 0x256FD2A0u, 0x5268E236u,
    0xCC0C7795u, 0xBB0B4703u, 0x220216B9u, 0x5505262Fu, 0xC5BA3BBEu, 0xB2BD0B28u,
    0x2BB45A92u, 0x5CB36A04u, 0xC2D7FFA7u, 0xB5D0CF31u, 0x2CD99E8Bu, 0x5BDEAE1Du,
    0x9B64C2B0u, 0xEC63F226u, 0x756AA39Cu, 0x026D930Au, 0x9C0906A9u, 0xEB0E363Fu,
    0x72076785u, 0x05005713u, 0x95BF4A82u, 0xE2B87A14u, 0x7BB12BAEu, 0x0CB61B38u,
    0x92D28E9Bu, 0xE5D5BE0Du, 0x7CDCEFB7u, 0x0BDBDF21u, 0x86D3D2D4u, 0xF1D4E242u,
    0x68DDB3F8u, 0x1FDA836Eu, 0x81BE16CDu, 0xF6B9265Bu, 0x6FB077E1u, 0x18B74777u,
    0x88085AE6u, 0xFF0F6A70u, 0x66063BCAu, 0x11010B5Cu, 0x8F659EFFu, 0xF862AE69u,
    0x616BFFD3u, 0x166CCF45u, 0xA00AE278u, 0xD70DD2EEu, 0x4E048354u, 0x3903B3C2u,
    0xA7672661u, 0xD06016F7u, 0x4969474Du, 0x3E6E77DBu, 0xAED16A4Au, 0xD9D65ADCu,
    0x40DF0B66u, 0x37D83BF0u, 0xA9BCAE53u, 0xDEBB9EC5u, 0x47B2CF7Fu, 0x30B5FFE9u,
    0xBDBDF21Cu, 0xCABAC28Au, 0x53B39330u, 0x24B4A3A6u, 0xBAD03605u, 0xCDD70693u,
    0x54DE5729u, 0x23D967BFu, 0xB3667A2Eu, 0xC4614AB8u, 0x5D681B02u, 0x2A6F2B94u,
    0xB40BBE37u, 0xC30C8EA1u, 0x5A05DF1Bu, 0x2D02EF8Du,
};

// Compares two entries of the written table with the generated one at compile time; the other
// entries are not compared.
static_assert(crc32Table[1] == kTables.t[0][1] && crc32Table[255] == kTables.t[0][255]);

// Splitting the data does not change the outcome: folding 10 bytes at once equals folding 4 and
// then 6, when the first result is passed as running to the second call.
u32 crc32Kernel(const void* data, s32 length, u32 running)
{
    // With no bytes the running value comes back unchanged, so an empty piece in a sequence has no
    // effect.
    if (data == nullptr || length <= 0) {
        return running;
    }
    const u8* p = static_cast<const u8*>(data);
    size_t n = size_t(length);
    u32 c = running;
    // Single bytes up to a word boundary, then eight bytes a step.
    while (n > 0 && (reinterpret_cast<uintptr_t>(p) & 3) != 0) {
        c = kTables.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
        --n;
    }
    while (n >= 8) {
        // The running value is 32 bits wide, so it mixes with the first four bytes only; hi enters
        // unchanged.
        u32 lo = load32(p) ^ c;
        u32 hi = load32(p + 4);
        // Each byte uses the table numbered by how many bytes of this step come after it: the
        // first has seven behind it and takes t[7], the last has none and takes t[0].
        c = kTables.t[7][lo & 0xFF] ^ kTables.t[6][(lo >> 8) & 0xFF] ^ kTables.t[5][(lo >> 16) & 0xFF]
            ^ kTables.t[4][lo >> 24] ^ kTables.t[3][hi & 0xFF] ^ kTables.t[2][(hi >> 8) & 0xFF]
            ^ kTables.t[1][(hi >> 16) & 0xFF] ^ kTables.t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    // Handles the 0 to 7 bytes left over from the eight-byte steps.
    while (n > 0) {
        c = kTables.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
        --n;
    }
    return c;
}

// For empty input the kernel returns 0xFFFFFFFF unchanged, and its complement is the promised 0.
u32 crc32(const void* data, s32 length)
{
    return ~crc32Kernel(data, length, 0xFFFFFFFFu);
}

// Shares neither the kernel nor its tables, only the algorithm, so its result can serve as a
// cross-check of crc32.
u32 crc32b(const void* data, s32 length)
{
    if (data == nullptr || length <= 0) {
        return 0;
    }
    const u8* p = static_cast<const u8*>(data);
    u32 c = 0xFFFFFFFFu;
    for (s32 i = 0; i < length; ++i) {
        c = crc32Table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    }
    return ~c;
}

// Folds block after block into one running value. A length of 10000 is read as 4096, 4096 and 1808
// bytes.
bool crc32(InputStream& stream, s32 length, u32& result)
{
    if (length <= 0) {
        result = 0;
        return true;
    }
    u8 buffer[4096];
    u32 running = 0xFFFFFFFFu;
    while (length > 0) {
        s32 n = length < s32(sizeof buffer) ? length : s32(sizeof buffer);
        // Fewer bytes than asked for ends the call before result is written. Blocks read earlier
        // stay consumed, as the stream position is not put back.
        if (stream.read(buffer, n) != n) {
            return false;
        }
        running = crc32Kernel(buffer, n, running);
        length -= n;
    }
    result = ~running;
    return true;
}

} // namespace Qv
