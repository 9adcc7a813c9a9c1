#pragma once
// Dot-matrix images and the global store of their dot data.
//
// An image's dots are packed two bits each, four to a byte, lowest bits
// first: dot k = row * width + column sits in bits 2*(k mod 4) and
// 2*(k mod 4)+1 of byte k div 4, rows not padded. Images live inside fonts
// (outlined glyphs) and movies (plain frames); there is no image file.
#include "base/dynamicarray.h"
#include "base/loadable.h"
#include "dotmatrix_misc.h"

class DotMatrixImage : public DmxSafeDump::Node, public Qv::Loadable {
public:
    // A plain image without dots (border -1).
    DotMatrixImage() = default;
    // Only the loadable part goes: the dots belong to the image store.
    ~DotMatrixImage() override;

    // Reads one image record at the stream's position (plain or outlined by
    // border); always true: a damaged record is logged and leaves the image
    // as far as it got.
    bool loadableLoad(const Qv::PureString& name, Qv::InputStream& stream, Qv::LoadEvents* events) override;
    // Display resources go only with their device: the fatal stop.
    void loadableDestroy() override;

    // Reads one record through the reader. False when it is short or
    // damaged; the image then has no dots (0 by 0).
    bool readRecord(DotMatrixFileReader& reader);

    // The dot at (column, row), which must lie inside the image.
    Qv::u8 dotAt(Qv::s32 column, Qv::s32 row) const
    {
        const Qv::s32 k = row * width + column;
        return Qv::u8((dots[k >> 2] >> ((k & 3) * 2)) & 3);
    }

    // Shared, never changed or freed by the image.
    const Qv::u8* dots = nullptr;
    Qv::s32 width = 0;
    Qv::s32 height = 0;
    // -1 for a plain image; otherwise the dot value that outlines the image
    // as it is read (the glyphs of a font).
    Qv::s32 border = -1;

    // Images of more dots than this are damaged data.
    static constexpr Qv::s64 maxDots = Qv::s64(1) << 24;

private:
    bool readPlain(DotMatrixFileReader& reader, Qv::s32 w, Qv::s32 h);
    bool readOutlined(DotMatrixFileReader& reader, Qv::s32 w, Qv::s32 h);
};

// Keeps every distinct run of dot data once: movies repeat frames and fonts
// repeat glyph shapes. The data is allocated from the game allocator and
// lives until destroy (when a table goes).
class DotMatrixImageRepository {
public:
    DotMatrixImageRepository();
    // Frees the node array only.
    ~DotMatrixImageRepository();
    DotMatrixImageRepository(const DotMatrixImageRepository&) = delete;
    DotMatrixImageRepository& operator=(const DotMatrixImageRepository&) = delete;

    // Stored bytes equal to the given ones (a copy made on first sight).
    Qv::u8* add(const Qv::u8* bytes, Qv::s32 length);
    // Frees all stored data and the nodes; statistics back to 0.
    void destroy();
    // Exchanges what the two repositories hold (with the allocators their
    // data came from, which are exchanged alongside).
    void swap(DotMatrixImageRepository& other);
    // The distinct runs kept.
    Qv::s32 getCount() const { return nodes.getCount(); }

    // Statistics: all bytes ever passed to add, and the distinct bytes kept.
    Qv::s64 requestedBytes = 0;
    Qv::s64 storedBytes = 0;

private:
    struct Node {
        Qv::u32 hash;
        Qv::u8* data;
        Qv::s32 length;
        Qv::s32 next;
    };

    Qv::s32 buckets[256];
    Qv::DynamicArray<Node> nodes;
};

extern DotMatrixImageRepository dotMatrixImageRepository;
