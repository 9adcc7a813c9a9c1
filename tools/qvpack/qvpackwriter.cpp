/*
 * Lays out a whole package in memory and moves files between disk and byte vectors. buildPackage()
 * checks the names, has prepare() compress each member, writes the entry table with empty offsets,
 * and fills these in once the table's size is known. The header, table and member data then follow
 * each other in the output. In version 3 the table is scrambled, and the size and a SHA-256
 * fingerprint go in last. Failures return false, with a message if the caller gave a string for
 * it.
 */
#include "qvpackwriter.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <set>

#include "base/crc32.h"
#include "base/qvpformat.h"
#include "base/sha256.h"
#include "qvzcompressor.h"

namespace QvpTool {

namespace {

// Appends the lowest byte first: 0x01020304 becomes 04 03 02 01.
void put32(std::vector<u8>& out, u32 v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<u8>(v >> (8 * k)));
}

// Overwrites four bytes that must already exist; nothing checks that at + 3 lies inside the
// vector.
void set32(std::vector<u8>& out, size_t at, u32 v)
{
    for (int k = 0; k < 4; ++k)
        out[at + k] = static_cast<u8>(v >> (8 * k));
}

// Returns false so that callers can report and leave in one statement. The error pointer may be
// null.
bool failWith(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

// Borrows the caller's member through given, so the member list must stay in place while the
// package is built.
struct PreparedMember {
    const MemberDesc* given;
    std::vector<u8> stored; // compressed bytes (empty for stored members: given->data is written)
    u8 flags = 0;
    u32 size = 0;
    // Picks the bytes that go into the package. Plain members are read straight from the caller's
    // data, which saves a copy; verbatim ones come from stored whatever their flags say.
    const std::vector<u8>& bytes() const { return (flags & Qv::kQvpFlagKindMask) == 0 && !given->verbatim ? given->data : stored; }
};

// Settles a member's bytes, flags and plain size. Verbatim members skip the checks and the
// compressor, so their flags and size need not fit their data.
bool prepare(const MemberDesc& given, PreparedMember& out, std::string* error)
{
    out.given = &given;
    if (given.verbatim) {
        out.stored = given.data;
        out.flags = given.verbatimFlags;
        out.size = given.verbatimSize;
        return true;
    }
    if (given.data.size() > Qv::kQvpMaxMemberSize)
        return failWith(error, "member " + given.name + " is 2 GiB or larger");
    // Narrowing to 32 bits loses nothing after the limit above. This is the size before
    // compression; the packed size is taken from bytes() when the table is written.
    out.size = static_cast<u32>(given.data.size());
    if (given.mode == 0) {
        if (given.delta)
            return failWith(error, "member " + given.name + ": a delta member needs a compression mode");
        out.flags = 0;
        return true;
    }
    if (given.mode < 1 || given.mode > 4)
        return failWith(error, "member " + given.name + ": compression mode must be 0 to 4");
    QvzTool::Options options;
    options.mode = given.mode;
    options.checked = given.checked;
    options.level = given.level;
    options.delta = given.delta;
    if (given.delta) {
        options.reference = given.reference.data();
        options.referenceSize = given.reference.size();
    }
    QvzTool::Member member;
    std::string message;
    if (!QvzTool::compress(given.data.data(), given.data.size(), options, member, &message))
        return failWith(error, "member " + given.name + ": " + message);
    if (member.data.size() > Qv::kQvpMaxMemberSize)
        return failWith(error, "member " + given.name + " compresses to 2 GiB or more");
    out.stored = std::move(member.data);
    out.flags = member.flags;
    return true;
}

} // namespace

bool buildPackage(const std::vector<MemberDesc>& members, const PackOptions& options, std::vector<u8>& out,
                  std::string* error)
{
    out.clear();
    const u32 version = options.version;
    if (version < Qv::kQvpVersionMin || version > Qv::kQvpVersionMax)
        return failWith(error, "package version must be 1, 2 or 3");
    if (options.comment.size() > 0xFFFFu)
        return failWith(error, "comment too long");

    // Pointers are sorted rather than members, which leaves the caller's list untouched and moves
    // no file contents. Names are checked before the slow compression starts. Duplicates are found
    // byte for byte, so names that differ in case are both accepted.
    std::vector<const MemberDesc*> order;
    std::set<std::string> names;
    for (const MemberDesc& m : members) {
        if (m.name.empty() || m.name.size() > static_cast<size_t>(Qv::kQvpMaxNameLength))
            return failWith(error, "member name must be 1 to 255 bytes: '" + m.name + "'");
        if (!names.insert(m.name).second)
            return failWith(error, "member name given twice: " + m.name);
        order.push_back(&m);
    }
    if (options.sortByName)
        std::sort(order.begin(), order.end(), [](const MemberDesc* a, const MemberDesc* b) { return a->name < b->name; });

    std::vector<PreparedMember> prepared(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        if (!prepare(*order[i], prepared[i], error))
            return false;

    // Entry table (plain form).
    std::vector<u8> table;
    if (version == 3) {
        table.resize(Qv::kQvpPreambleUnused, 0);
        put32(table, static_cast<u32>(options.comment.size()));
        table.insert(table.end(), options.comment.begin(), options.comment.end());
        // The padding, here and after each name, keeps every entry starting at a multiple of 4
        // within the table.
        while (table.size() % 4 != 0)
            table.push_back(0);
        put32(table, options.reservedWord);
    }
    std::vector<size_t> offsetFields(prepared.size());
    for (size_t i = 0; i < prepared.size(); ++i) {
        const PreparedMember& p = prepared[i];
        // An offset depends on the size of the whole table, so its place is noted here and filled
        // in later. An entry with the name "a.cfg" takes 4 + 4 + 1 + 1 + 5 = 15 bytes, padded to
        // 16, and 4 more for the packed size if it is compressed.
        offsetFields[i] = table.size();
        put32(table, 0); // offset, set below
        put32(table, p.size);
        table.push_back(p.flags);
        table.push_back(static_cast<u8>(p.given->name.size()));
        table.insert(table.end(), p.given->name.begin(), p.given->name.end());
        while (table.size() % 4 != 0)
            table.push_back(0);
        if ((p.flags & Qv::kQvpFlagKindMask) != 0)
            put32(table, static_cast<u32>(p.bytes().size()));
    }

    // These sizes must equal the bytes written before the table below, or every member offset is
    // wrong.
    const size_t headerSize = version == 1 ? Qv::kQvpHeaderSizeV1
                              : version == 2 ? Qv::kQvpHeaderSizeV2
                                             : Qv::kQvpHeaderSizeV3;
    // Offsets count from the start of the file, and 64 bits let the sum pass the 32-bit limit so
    // that it can be tested. If header and table take 200 bytes, members of 50 and 30 bytes start
    // at 200 and 250, and the total is 280.
    u64 offset = headerSize + table.size();
    for (size_t i = 0; i < prepared.size(); ++i) {
        if (offset > 0xFFFFFFFFull)
            return failWith(error, "package larger than 4 GiB");
        set32(table, offsetFields[i], static_cast<u32>(offset));
        offset += prepared[i].bytes().size();
    }
    if (offset > 0xFFFFFFFFull)
        return failWith(error, "package larger than 4 GiB");
    const u64 total = offset;
    const u32 length = static_cast<u32>(table.size());
    // The CRC covers the plain table with its final offsets, so it must come after the loop above
    // and before the scrambling.
    const u32 tableCrc = Qv::crc32(table.data(), static_cast<s32>(table.size()));
    if (version == 3)
        Qv::qvpScrambleTable(table.data(), static_cast<s32>(table.size()));

    out.reserve(total);
    put32(out, Qv::kContainerMagic);
    put32(out, Qv::kContainerTypePackage);
    put32(out, version);
    if (version == 3) {
        out.resize(Qv::kQvpV3FixedSize, 0); // size and fingerprint, filled in last
    } else {
        put32(out, options.reservedWord);
    }
    put32(out, length);
    if (version >= 2) {
        // The length is repeated under three masks. Applying the same mask again gives it back, so
        // a reader can compare the copies.
        put32(out, length ^ Qv::kQvpCheckMask1);
        put32(out, length ^ Qv::kQvpCheckMask2);
        put32(out, length ^ Qv::kQvpCheckMask3);
        put32(out, options.reservedWord);
        put32(out, tableCrc);
    }
    out.insert(out.end(), table.begin(), table.end());
    for (const PreparedMember& p : prepared)
        out.insert(out.end(), p.bytes().begin(), p.bytes().end());

    if (version == 3) {
        // The fingerprint covers the file with its size and fingerprint zeroed.
        Qv::Sha256 sha;
        // Magic, type and version take 12 bytes. The 40 zeros stand for the 8 size bytes and 32
        // fingerprint bytes, which are still zero in the output here.
        sha.add(out.data(), 12);
        const u8 zeros[40] = {};
        sha.add(zeros, 40);
        size_t at = Qv::kQvpV3FixedSize;
        while (at < out.size()) {
            // The hash takes a signed 32-bit count, while a package can approach 4 GiB. Pieces of
            // at most 1 GiB fit: 2.5 GiB goes in as 1, 1 and 0.5.
            const size_t n = std::min<size_t>(out.size() - at, 1u << 30);
            sha.add(out.data() + at, static_cast<s32>(n));
            at += n;
        }
        u32 digest[8];
        sha.getValue(digest);
        for (int k = 0; k < 8; ++k)
            out[Qv::kQvpOffsetPackageSize + k] = static_cast<u8>(total >> (8 * k));
        // Digest words go in highest byte first, the usual SHA-256 order, unlike the size above:
        // 0x01020304 becomes 01 02 03 04.
        for (int w = 0; w < 8; ++w)
            for (int k = 0; k < 4; ++k)
                out[Qv::kQvpOffsetFingerprint + 4 * w + k] = static_cast<u8>(digest[w] >> (24 - 8 * k));
    }
    return true;
}

// Replaces an existing file. A failed write can leave a partial one behind.
bool writeWholeFile(const std::string& path, const std::vector<u8>& bytes, std::string* error)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return failWith(error, "cannot create " + path + ": " + std::strerror(errno));
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closed even after a failed write, so the handle is released. Buffered data may reach the
    // disk only now, so a full disk can first show up here.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed)
        return failWith(error, "cannot write " + path);
    return true;
}

// Reads until fread returns nothing, so the size need not be known beforehand. After a failed
// read, bytes holds what arrived before it.
bool readWholeFile(const std::string& path, std::vector<u8>& bytes, std::string* error)
{
    bytes.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return failWith(error, "cannot open " + path + ": " + std::strerror(errno));
    u8 chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // The end of the file and an error both end the loop, and the error flag must be read before
    // the file is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return failWith(error, "cannot read " + path);
    return true;
}

} // namespace QvpTool
