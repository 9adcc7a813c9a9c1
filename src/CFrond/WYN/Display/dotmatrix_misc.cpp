/*
 * Keeps the display's object lists, reads its files and copies packed images into the dot buffer.
 * The list functions link nodes in place and destroy them through one shared template. Reads go
 * through readBytes, where the first failure sets a flag that makes later reads fail at once.
 * Drawing cuts the image to the clip rectangle and the screen, then copies each remaining row dot
 * by dot or four dots at a time through prepared tables.
 */
#include "dotmatrix_misc.h"

#include <cstring>

#include "Process/PlatformLib/BlockAllocator.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "dotmatrix_image.h"
#include "scene/modelcheck.h"

Qv::Log log_dotmatrix(Qv::log, Qv::PureString("dotmatrix"), Qv::LogNotice);

// ---------------------------------------------------------------- lists

namespace {

// Destroys the nodes from the head on; their memory goes back to the game
// allocator.
template<class N>
void liquidate(N*& head)
{
    N* node = head;
    while (node) {
        // The link is read first, because the node's memory must not be touched after the free.
        N* next = node->next;
        node->~N();
        // The node's own address is freed, so a listed object must have its Node at the very start
        // of its allocated block.
        gameAllocator.free(node);
        node = next;
    }
    head = nullptr;
}

} // namespace

DmxNodeBase::~DmxNodeBase() = default;

void DmxSafeDump::addNode(Node& node)
{
    node.next = head;
    head = &node;
}

void DmxSafeDump::liquidateNodes()
{
    liquidate(head);
}

void DmxProcessDump::addNode(Node& node)
{
    node.prev = nullptr;
    node.next = head;
    if (head)
        head->prev = &node;
    head = &node;
}

void DmxProcessDump::remNode(Node& node)
{
    if (node.prev)
        node.prev->next = node.next;
    else if (head == &node)
        head = node.next;
    if (node.next)
        node.next->prev = node.prev;
    node.prev = nullptr;
    node.next = nullptr;
}

void DmxProcessDump::liquidateNodes()
{
    liquidate(head);
}

// ---------------------------------------------------------------- file reader

DotMatrixFileReader::DotMatrixFileReader(Qv::InputStream& stream, const Qv::PureString& fileName)
    : m_stream(stream), m_fileName(fileName)
{
}

bool DotMatrixFileReader::readU16(Qv::s32& value)
{
    Qv::u8 b[2];
    if (!readBytes(b, 2))
        return false;
    value = b[0] | (b[1] << 8);
    return true;
}

bool DotMatrixFileReader::readBytes(void* destination, Qv::s64 count)
{
    if (m_damaged)
        return false;
    Qv::u8* to = static_cast<Qv::u8*>(destination);
    while (count > 0) {
        // The piece size is 32 bits wide, so a larger count is read in steps of at most 0x40000000
        // bytes.
        const Qv::s32 piece = count > 0x40000000 ? 0x40000000 : Qv::s32(count);
        const Qv::s32 got = m_stream.read(to, piece);
        // count still includes this piece: asking for 100 bytes and getting 30 reports 70 missing.
        // A negative result counts as nothing read.
        if (got != piece)
            return damaged("file ends early, bytes missing:", count - (got > 0 ? got : 0));
        to += piece;
        count -= piece;
    }
    return true;
}

Qv::s64 DotMatrixFileReader::bytesLeft()
{
    return Qv::Fp::modelBytesLeft(m_stream);
}

bool DotMatrixFileReader::damaged(const char* what, Qv::s64 value)
{
    noteDamage(what, value);
    m_damaged = true;
    return false;
}

void DotMatrixFileReader::noteDamage(const char* what, Qv::s64 value)
{
    if (m_logged)
        return;
    // Set even when the log level suppresses the line. A count noted earlier also silences a later
    // damaged call, which still stops the reads.
    m_logged = true;
    if (!log_dotmatrix.isLogging(Qv::LogWarning))
        return;
    Qv::EmbeddedString<256> text;
    text.format("damaged: %n %n", Qv::PureString(what), Qv::fs64(value));
    log_dotmatrix.log_(Qv::LogWarning, "%n: %n", m_fileName, text.view());
}

// ---------------------------------------------------------------- drawing

namespace {

// For every byte of four image dots: the four buffer bytes it writes (0 where
// a dot is transparent) and the mask of the buffer bytes it keeps.
struct ByteTables {
    Qv::u32 dots[256];
    Qv::u32 keep[256];

    ByteTables()
    {
        // Dot 0 sits in the lowest two bits. For b = 0xE4 the dots are 0, 1, 2, 3, which gives d =
        // 0, 1, 2, 0 and k = 0, 0, 0, 0xFF.
        for (Qv::u32 b = 0; b < 256; ++b) {
            Qv::u8 d[4];
            Qv::u8 k[4];
            for (Qv::u32 i = 0; i < 4; ++i) {
                const Qv::u8 v = Qv::u8((b >> (2 * i)) & 3);
                d[i] = v == dotTransparent ? 0 : v;
                k[i] = v == dotTransparent ? 0xFF : 0;
            }
            std::memcpy(&dots[b], d, 4);
            std::memcpy(&keep[b], k, 4);
        }
    }
};

const ByteTables byteTables;

// Dots k .. k + count - 1 of the image onto the buffer from to on.
void drawRunDots(Qv::u8* to, const Qv::u8* dots, Qv::s32 k, Qv::s32 count)
{
    for (Qv::s32 i = 0; i < count; ++i, ++k) {
        const Qv::u8 v = Qv::u8((dots[k >> 2] >> ((k & 3) * 2)) & 3);
        if (v != dotTransparent)
            to[i] = v;
    }
}

// The same, four dots at a time after the first partial byte.
void drawRunBytes(Qv::u8* to, const Qv::u8* dots, Qv::s32 k, Qv::s32 count)
{
    // Dots up to the next byte boundary: k = 5 gives 3, so dots 5, 6 and 7 go singly and the loop
    // starts at byte 2.
    const Qv::s32 lead = (4 - (k & 3)) & 3;
    if (lead > 0) {
        const Qv::s32 n = lead < count ? lead : count;
        drawRunDots(to, dots, k, n);
        to += n;
        k += n;
        count -= n;
    }
    const Qv::u8* from = dots + (k >> 2);
    for (; count >= 4; count -= 4, to += 4, k += 4) {
        const Qv::u8 b = *from++;
        if (b == 0xFF)
            continue;
        Qv::u32 word;
        // A bit is left only for a pair with both bits set, the value 3. 0xE4 leaves 0x40 and
        // takes the masked path; a byte without transparent dots overwrites the buffer without
        // reading it.
        if (((b & (b >> 1)) & 0x55) == 0) {
            word = byteTables.dots[b];
        } else {
            std::memcpy(&word, to, 4);
            word = (word & byteTables.keep[b]) | byteTables.dots[b];
        }
        std::memcpy(to, &word, 4);
    }
    drawRunDots(to, dots, k, count);
}

} // namespace

void drawDotMatrixImage(Qv::u8* buffer, const DotMatrixImage& image, Qv::s32 x, Qv::s32 y, Qv::s32 clipX,
                        Qv::s32 clipY, Qv::s32 clipWidth, Qv::s32 clipHeight, bool byteWise)
{
    // In 64 bits: positions and clip rectangles far off the screen must not
    // wrap around.
    Qv::s64 cx = clipX, cy = clipY, cw = clipWidth, ch = clipHeight;
    // The clip rectangle fitted to the screen.
    if (cy < 0) {
        // The part above the screen comes off the height: clipY -5 with height 20 becomes 0 with
        // height 15.
        ch += cy;
        cy = 0;
    }
    if (cy + ch > dotMatrixHeight)
        ch = dotMatrixHeight - cy;
    if (cx < 0) {
        cw += cx;
        cx = 0;
    }
    if (cx + cw > dotMatrixWidth)
        cw = dotMatrixWidth - cx;
    if (cw < 1 || ch < 1 || !image.dots)
        return;

    const Qv::s64 w = image.width;
    const Qv::s64 h = image.height;
    const Qv::s64 left = x > cx ? x : cx;
    const Qv::s64 right = x + w - 1 < cx + cw - 1 ? x + w - 1 : cx + cw - 1;
    const Qv::s64 top = y > cy ? y : cy;
    const Qv::s64 bottom = y + h - 1 < cy + ch - 1 ? y + h - 1 : cy + ch - 1;
    if (right < left || bottom < top)
        return;

    const Qv::s32 run = Qv::s32(right - left + 1);
    for (Qv::s64 r = top; r <= bottom; ++r) {
        Qv::u8* to = buffer + r * dotMatrixWidth + left;
        // Rows are packed without padding, so one can start inside a byte: with width 6, row 1
        // starts at dot 6, the third dot of byte 1.
        const Qv::s32 k = Qv::s32((r - y) * w + (left - x));
        if (byteWise)
            drawRunBytes(to, image.dots, k, run);
        else
            drawRunDots(to, image.dots, k, run);
    }
}
