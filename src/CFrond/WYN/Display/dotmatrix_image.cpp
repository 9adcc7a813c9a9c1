/*
 * Decodes image records into packed two-bit dots and stores equal dot data once. A record is read
 * into scratch memory, completed there (a padded last byte or an outline), and then passed to the
 * repository, whose pointer the image keeps. Images may therefore share bytes, so the dots must
 * not be changed through an image. They become invalid when the repository is destroyed.
 */
#include "dotmatrix_image.h"

#include <cstring>
#include <memory>
#include <utility>

#include "Process/PlatformLib/BlockAllocator.h"
#include "base/jenkins.h"
#include "base/syserror.h"

DotMatrixImageRepository dotMatrixImageRepository;

namespace {

// Working bytes of one image: on the stack up to 16384 bytes, on the heap
// beyond.
class ScratchBytes {
public:
    // Neither buffer is cleared, so the user must fill the bytes it later reads.
    explicit ScratchBytes(Qv::s64 size)
    {
        if (size > Qv::s64(sizeof m_local)) {
            m_heap.reset(new Qv::u8[size_t(size)]);
            m_bytes = m_heap.get();
        }
    }
    Qv::u8* get() { return m_bytes; }

private:
    Qv::u8 m_local[16384];
    std::unique_ptr<Qv::u8[]> m_heap;
    Qv::u8* m_bytes = m_local;
};

Qv::u8 getDot(const Qv::u8* dots, Qv::s32 k)
{
    return Qv::u8((dots[k >> 2] >> ((k & 3) * 2)) & 3);
}

void setDot(Qv::u8* dots, Qv::s32 k, Qv::u8 value)
{
    // The old two bits are cleared before the new ones are set. The value must be 0..3, or it
    // would spill into the following dots.
    const Qv::s32 shift = (k & 3) * 2;
    dots[k >> 2] = Qv::u8((dots[k >> 2] & ~(3 << shift)) | (value << shift));
}

} // namespace

// ---------------------------------------------------------------- DotMatrixImage

DotMatrixImage::~DotMatrixImage() = default;

bool DotMatrixImage::loadableLoad(const Qv::PureString& name, Qv::InputStream& stream, Qv::LoadEvents*)
{
    DotMatrixFileReader reader(stream, name);
    readRecord(reader);
    return true;
}

void DotMatrixImage::loadableDestroy()
{
    Qv::fatalStop("a dot-matrix image is destroyed only with its device");
}

bool DotMatrixImage::readRecord(DotMatrixFileReader& reader)
{
    Qv::s32 w = 0;
    Qv::s32 h = 0;
    if (!reader.readU16(w) || !reader.readU16(h))
        return false;
    return border < 0 ? readPlain(reader, w, h) : readOutlined(reader, w, h);
}

bool DotMatrixImage::readPlain(DotMatrixFileReader& reader, Qv::s32 w, Qv::s32 h)
{
    // Computed in 64 bits because two 16-bit sizes can give 65535 * 65535 = 4294836225 dots, too
    // many for a signed 32-bit number.
    const Qv::s64 count = Qv::s64(w) * h;
    if (count > maxDots)
        return reader.damaged("image too large, dots:", count);
    // The file holds the whole bytes only; the dots of a last partial byte
    // are kept as transparent.
    const Qv::s64 fileBytes = count / 4;
    // Ten dots have 2 whole bytes in the file but need 3 in memory; the third is set to 0xFF
    // below, which makes dots 8 and 9 transparent.
    const Qv::s64 keptBytes = (count + 3) / 4;
    // Checked before the scratch memory is taken, so a damaged size cannot cause a large
    // allocation.
    if (fileBytes > reader.bytesLeft())
        return reader.damaged("image data beyond the end of the file, bytes:", fileBytes);
    ScratchBytes bytes(keptBytes);
    if (!reader.readBytes(bytes.get(), fileBytes))
        return false;
    if (keptBytes > fileBytes)
        bytes.get()[fileBytes] = 0xFF;
    dots = dotMatrixImageRepository.add(bytes.get(), Qv::s32(keptBytes));
    // The size is set last, so a failed read never leaves a size without dots to match.
    width = w;
    height = h;
    return true;
}

bool DotMatrixImage::readOutlined(DotMatrixFileReader& reader, Qv::s32 w, Qv::s32 h)
{
    const Qv::s32 fullWidth = w + 2;
    const Qv::s32 fullHeight = h + 2;
    const Qv::s64 count = Qv::s64(fullWidth) * fullHeight;
    if (count > maxDots)
        return reader.damaged("glyph too large, dots:", count);
    // Rounded up, unlike in a plain image: a glyph's last partial byte is present in the file.
    const Qv::s64 sourceBytes = (Qv::s64(w) * h + 3) / 4;
    if (sourceBytes > reader.bytesLeft())
        return reader.damaged("glyph data beyond the end of the file, bytes:", sourceBytes);
    ScratchBytes source(sourceBytes);
    if (!reader.readBytes(source.get(), sourceBytes))
        return false;

    const Qv::s64 keptBytes = (count + 3) / 4;
    ScratchBytes work(keptBytes);
    Qv::u8* out = work.get();
    std::memset(out, 0xFF, size_t(keptBytes));
    // The mask keeps the outline within a dot's two bits.
    const Qv::u8 outline = Qv::u8(border & 3);
    // The glyph lands one row down and one column right; every glyph dot
    // outlines its four edge neighbours that are still transparent. A later
    // glyph dot overwrites an earlier outline dot, never the reverse.
    Qv::s32 k = 0;
    // The source index k runs on across rows, as the packed rows have no padding; the target index
    // is computed anew from row and column.
    for (Qv::s32 r = 1; r <= h; ++r) {
        for (Qv::s32 c = 1; c <= w; ++c, ++k) {
            const Qv::u8 v = getDot(source.get(), k);
            if (v == dotTransparent)
                continue;
            const Qv::s32 at = r * fullWidth + c;
            setDot(out, at, v);
            // The one-dot frame keeps all four inside the buffer. For w = 5 the full width is 7,
            // so the first glyph dot lands at 8 and its neighbours are 9, 7, 15 and 1.
            const Qv::s32 neighbours[4] = {at + 1, at - 1, at + fullWidth, at - fullWidth};
            for (Qv::s32 n : neighbours)
                if (getDot(out, n) == dotTransparent)
                    setDot(out, n, outline);
        }
    }
    dots = dotMatrixImageRepository.add(out, Qv::s32(keptBytes));
    width = fullWidth;
    height = fullHeight;
    return true;
}

// ---------------------------------------------------------------- DotMatrixImageRepository

DotMatrixImageRepository::DotMatrixImageRepository()
{
    for (Qv::s32& b : buckets)
        b = -1;
}

DotMatrixImageRepository::~DotMatrixImageRepository() = default;

// The low eight bits of the hash choose a chain, and hash and length rule out most nodes cheaply.
// The byte comparison decides, so two different runs with the same hash are still kept apart.
Qv::u8* DotMatrixImageRepository::add(const Qv::u8* bytes, Qv::s32 length)
{
    const Qv::u32 hash = Qv::fastJenkinsHash(bytes, length);
    const Qv::s32 bucket = Qv::s32(hash & 0xFF);
    // Counted before the search, so adding the same 100 bytes twice gives 200 requested and 100
    // stored.
    requestedBytes += length;
    for (Qv::s32 i = buckets[bucket]; i >= 0; i = nodes[i].next) {
        const Node& node = nodes[i];
        if (node.hash == hash && node.length == length && std::memcmp(node.data, bytes, size_t(length)) == 0)
            return node.data;
    }
    storedBytes += length;
    Qv::u8* data = static_cast<Qv::u8*>(gameAllocator.allocate(length));
    if (length > 0)
        std::memcpy(data, bytes, size_t(length));
    // The new node takes the old chain head as its next before the bucket is pointed at it. Links
    // are indices rather than pointers, so they stay valid if the array moves its nodes.
    nodes.add(Node{hash, data, length, buckets[bucket]});
    buckets[bucket] = nodes.getCount() - 1;
    return data;
}

void DotMatrixImageRepository::swap(DotMatrixImageRepository& other)
{
    // Buckets and nodes must change places together, since the buckets hold indices into their own
    // node array.
    std::swap(buckets, other.buckets);
    std::swap(nodes, other.nodes);
    std::swap(requestedBytes, other.requestedBytes);
    std::swap(storedBytes, other.storedBytes);
}

void DotMatrixImageRepository::destroy()
{
    // Every dots pointer handed out by add dangles after this, so no image may be drawn from it
    // any more.
    for (const Node& node : nodes)
        gameAllocator.free(node.data);
    nodes.destroy();
    // Emptying the chains makes the repository ready for use again; old indices would point into
    // the destroyed node array.
    for (Qv::s32& b : buckets)
        b = -1;
    requestedBytes = 0;
    storedBytes = 0;
}
