#include "audio/oggvorbis.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "xbox360/xaudio.h"

// The declarations only: the decoder's implementation lives in a translation
// unit of its own (stbvorbis.c), since its macros break other stb headers.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace Qv {

namespace {

constexpr u8 kContinuedPacket = 1;

// The bytes of one Ogg packet, read across its segments and pages without
// copying. A page that is not whole, or a packet that goes on in a page
// without the continued flag, ends the packet as damaged.
class PacketReader {
public:
    PacketReader(const u8* data, s32 size) : m_data(data), m_size(size) {}

    // Starts the packet at the start of the page at the position; false when
    // no whole page stands there or the page continues an earlier packet.
    bool startAt(s32 position)
    {
        m_pagePosition = position;
        return openPage() && (m_flags & kContinuedPacket) == 0;
    }
    // Past the page the packet ended in (valid once it ended).
    s32 nextPage() const { return m_pageEnd; }
    // Moves to the packet after the one just finished: the page's next
    // segment, else the start of the next page; false when no whole page
    // stands there or it continues an earlier packet.
    bool nextPacket()
    {
        if (m_segment < m_segmentCount) {
            m_segmentLeft = 0;
            m_lastSegment = false;
            return true;
        }
        return startAt(m_pageEnd);
    }

    bool byte(u8& value)
    {
        if (!ensure())
            return false;
        value = m_data[m_cursor++];
        --m_segmentLeft;
        return true;
    }
    bool word(u32& value)
    {
        u8 b[4];
        for (u8& x : b)
            if (!byte(x))
                return false;
        value = u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
        return true;
    }
    // Skips count bytes of the packet; false when it holds fewer.
    bool skip(u32 count)
    {
        while (count > 0) {
            if (!ensure())
                return false;
            const u32 n = count < u32(m_segmentLeft) ? count : u32(m_segmentLeft);
            m_cursor += s32(n);
            m_segmentLeft -= s32(n);
            count -= n;
        }
        return true;
    }
    // Reads to the end of the packet; false when it is cut short.
    bool finish()
    {
        for (;;) {
            m_cursor += m_segmentLeft;
            m_segmentLeft = 0;
            if (m_lastSegment)
                return true;
            if (!nextSegment())
                return false;
        }
    }

private:
    bool openPage()
    {
        const s32 p = m_pagePosition;
        if (p < 0 || m_size - p < 27 || std::memcmp(m_data + p, "OggS", 4) != 0 || m_data[p + 4] != 0)
            return false;
        m_flags = m_data[p + 5];
        m_segmentCount = m_data[p + 26];
        if (m_size - (p + 27) < m_segmentCount)
            return false;
        s32 body = 0;
        for (s32 i = 0; i < m_segmentCount; ++i)
            body += m_data[p + 27 + i];
        m_cursor = p + 27 + m_segmentCount;
        if (m_size - m_cursor < body)
            return false;
        m_pageEnd = m_cursor + body;
        m_segment = 0;
        m_segmentLeft = 0;
        m_lastSegment = false;
        return true;
    }
    // Moves to the packet's next segment, on the next page when this one has
    // no more.
    bool nextSegment()
    {
        if (m_segment == m_segmentCount) {
            m_pagePosition = m_pageEnd;
            if (!openPage() || (m_flags & kContinuedPacket) == 0)
                return false;
        }
        if (m_segment == m_segmentCount)
            return false;
        m_segmentLeft = m_data[m_pagePosition + 27 + m_segment++];
        m_lastSegment = m_segmentLeft < 255;
        return true;
    }
    // A byte is available in the packet.
    bool ensure()
    {
        while (m_segmentLeft == 0) {
            if (m_segment > 0 && m_lastSegment)
                return false;
            if (!nextSegment())
                return false;
        }
        return true;
    }

    const u8* m_data;
    s32 m_size;
    s32 m_pagePosition = 0;
    s32 m_pageEnd = 0;
    s32 m_cursor = 0;
    u8 m_flags = 0;
    s32 m_segmentCount = 0;
    s32 m_segment = 0;
    s32 m_segmentLeft = 0;
    bool m_lastSegment = false;
};

bool isVorbisHeader(PacketReader& packet, u8 type)
{
    u8 b[7];
    for (u8& x : b)
        if (!packet.byte(x))
            return false;
    return b[0] == type && std::memcmp(b + 1, "vorbis", 6) == 0;
}

// The bits of a packet, least significant first, read exactly as the
// decoder reads them: a read that meets the end of the packet gives 0, and
// so does every read after it.
class PacketBits {
public:
    explicit PacketBits(PacketReader& packet) : m_packet(packet) {}

    u32 bits(s32 count)
    {
        if (m_valid < 0)
            return 0;
        if (m_valid < count) {
            if (count > 24) {
                const u32 low = bits(24);
                return low + (bits(count - 24) << 24);
            }
            if (m_valid == 0)
                m_accumulator = 0;
            while (m_valid < count) {
                u8 b = 0;
                if (!m_packet.byte(b)) {
                    m_valid = -1;
                    return 0;
                }
                m_accumulator += u32(b) << m_valid;
                m_valid += 8;
            }
        }
        const u32 value = m_accumulator & ((1u << count) - 1u);
        m_accumulator >>= count;
        m_valid -= count;
        return value;
    }
    bool ended() const { return m_valid < 0; }

private:
    PacketReader& m_packet;
    u32 m_accumulator = 0;
    s32 m_valid = 0;
};

// The number of bits of the value (0 for 0).
s32 bitWidth(s64 value)
{
    s32 n = 0;
    while (value > 0) {
        ++n;
        value >>= 1;
    }
    return n;
}

constexpr s64 kLookupRefused = -1;  // the decoder refuses the codebook itself
constexpr s64 kLookupOverflow = -2; // the decoder's computation leaves the int range

// The lookup values of a lookup-type-1 codebook, computed step by step as
// the decoder does (in float and double, as its C code promotes them), where
// each value the decoder turns into an int is first checked to fit one: a
// long codebook dimension makes the decoder's powers overflow it.
s64 lookup1Values(s64 entries, s64 dimensions)
{
    const float perDimension = float(std::log(double(float(entries)))) / float(dimensions);
    s64 r = s64(std::floor(std::exp(double(perDimension))));
    const double above = std::floor(std::pow(double(float(r) + 1.0f), double(dimensions)));
    if (!(above < 2147483648.0))
        return kLookupOverflow;
    if (s64(above) <= entries)
        ++r;
    if (std::pow(double(float(r) + 1.0f), double(dimensions)) <= double(entries))
        return kLookupRefused;
    const double at = std::floor(std::pow(double(float(r)), double(dimensions)));
    if (!(at < 2147483648.0))
        return kLookupOverflow;
    if (s64(at) > entries)
        return kLookupRefused;
    return r;
}

// Walks the setup header's codebooks as the decoder reads them, up to the
// first one the decoder refuses by itself (or the end of the packet); false
// when a codebook's lookup values cannot be computed within the decoder's
// int range.
bool codebookLookupsFit(PacketReader& packet)
{
    PacketBits in(packet);
    const s32 count = s32(in.bits(8)) + 1;
    for (s32 i = 0; i < count; ++i) {
        if (in.bits(8) != 0x42 || in.bits(8) != 0x43 || in.bits(8) != 0x56)
            return true;
        const u32 dimensionsLow = in.bits(8);
        const s64 dimensions = (s64(in.bits(8)) << 8) + dimensionsLow;
        const u32 entries0 = in.bits(8);
        const u32 entries1 = in.bits(8);
        const s64 entries = (s64(in.bits(8)) << 16) + (s64(entries1) << 8) + entries0;
        const bool ordered = in.bits(1) != 0;
        const bool sparse = ordered ? false : in.bits(1) != 0;
        if (dimensions == 0 && entries != 0)
            return true;
        if (ordered) {
            s64 current = 0;
            s32 length = s32(in.bits(5)) + 1;
            while (current < entries) {
                const s64 n = in.bits(bitWidth(entries - current));
                if (length >= 32 || current + n > entries)
                    return true;
                current += n;
                ++length;
            }
        } else {
            for (s64 j = 0; j < entries && !in.ended(); ++j) {
                const bool present = sparse ? in.bits(1) != 0 : true;
                if (present && in.bits(5) + 1 == 32)
                    return true;
            }
        }
        // Past the end every field reads 0: lookup type 0, then no sync.
        const u32 lookupType = in.bits(4);
        if (in.ended() || lookupType > 2)
            return true;
        if (lookupType == 0)
            continue;
        in.bits(32); // minimum value
        in.bits(32); // delta value
        const s32 valueBits = s32(in.bits(4)) + 1;
        in.bits(1); // sequence flag
        s64 values;
        if (lookupType == 1) {
            values = lookup1Values(entries, dimensions);
            if (values == kLookupOverflow)
                return false;
            if (values == kLookupRefused)
                return true;
        } else {
            values = entries * dimensions;
            if (values > INT_MAX)
                return false;
        }
        if (values == 0)
            return true;
        for (s64 j = 0; j < values; ++j) {
            in.bits(valueBits);
            if (in.ended())
                return true;
        }
    }
    return true;
}

struct ArenaDeleter {
    void operator()(u8* arena) const { delete[] arena; }
};

// The arena a decoder of the bytes needs: what the open in the largest arena
// reported, checked by opening in an arena of exactly that size; 0 when the
// bytes cannot be decoded within the limit.
s32 measureDecoderMemory(const u8* data, s32 size, stb_vorbis_info& info, s32& frames, int& error)
{
    std::unique_ptr<u8[], ArenaDeleter> arena(new u8[vorbisDecoderMemoryLimit]);
    stb_vorbis* decoder = openVorbisDecoder(data, size, arena.get(), vorbisDecoderMemoryLimit, &error);
    if (!decoder)
        return 0;
    info = stb_vorbis_get_info(decoder);
    const unsigned length = stb_vorbis_stream_length_in_samples(decoder);
    frames = length > unsigned(INT_MAX) ? INT_MAX : static_cast<s32>(length);
    stb_vorbis_close(decoder);
    // The setup tables and the decoder stay; the temporary tables of the
    // setup and the work space of a decode come and go above them.
    const u64 wanted = u64(info.setup_memory_required) + u64(info.setup_temp_memory_required) * 2 +
                       u64(info.temp_memory_required) + 4096;
    s32 needed = wanted < u64(vorbisDecoderMemoryLimit) ? s32((wanted + 7) & ~u64(7)) : vorbisDecoderMemoryLimit;
    decoder = openVorbisDecoder(data, size, arena.get(), needed, &error);
    if (!decoder) {
        needed = vorbisDecoderMemoryLimit;
        decoder = openVorbisDecoder(data, size, arena.get(), needed, &error);
        if (!decoder)
            return 0;
    }
    stb_vorbis_close(decoder);
    return needed;
}

} // namespace

bool checkVorbisHeaders(const u8* data, s32 size)
{
    if (!data || size <= 0)
        return false;
    PacketReader packet(data, size);
    // The identification header: one page of one packet.
    if (!packet.startAt(0) || !isVorbisHeader(packet, 1) || !packet.finish())
        return false;
    // The comment header starts on the next page and may span pages.
    if (!packet.startAt(packet.nextPage()) || !isVorbisHeader(packet, 3))
        return false;
    u32 length = 0;
    u32 count = 0;
    if (!packet.word(length) || !packet.skip(length) || !packet.word(count))
        return false;
    for (u32 i = 0; i < count; ++i)
        if (!packet.word(length) || !packet.skip(length))
            return false;
    u8 framing = 0;
    if (!packet.byte(framing) || (framing & 1) == 0)
        return false;
    // The setup header is the next packet.
    if (!packet.finish() || !packet.nextPacket() || !isVorbisHeader(packet, 5))
        return false;
    return codebookLookupsFit(packet);
}

stb_vorbis* openVorbisDecoder(const u8* data, s32 size, u8* arena, s32 arenaSize, int* error)
{
    if (error)
        *error = -1;
    if (!arena || arenaSize <= 0 || !checkVorbisHeaders(data, size))
        return nullptr;
    // A cleared arena: what a failing setup leaves for the clean-up to walk
    // is null, never an earlier decoder's pointers.
    std::memset(arena, 0, static_cast<size_t>(arenaSize));
    stb_vorbis_alloc alloc;
    alloc.alloc_buffer = reinterpret_cast<char*>(arena);
    alloc.alloc_buffer_length_in_bytes = arenaSize;
    int code = 0;
    stb_vorbis* decoder = stb_vorbis_open_memory(data, size, &code, &alloc);
    if (error)
        *error = code;
    return decoder;
}

OggVorbis::~OggVorbis()
{
    destroy();
}

bool OggVorbis::load(InputStream& stream)
{
    s64 size = 0;
    if (!stream.getSize(size))
        return false;
    return load(stream, size);
}

bool OggVorbis::load(InputStream& stream, s64 size)
{
    if (size < 0 || size > INT_MAX)
        return false;
    if (!m_data || m_dataSize != size) {
        destroy();
        m_data = new u8[static_cast<size_t>(size)];
        m_dataSize = static_cast<s32>(size);
    }
    if (stream.read(m_data, m_dataSize) != m_dataSize) {
        destroy();
        return false;
    }
    int error = 0;
    stb_vorbis_info info{};
    s32 frames = 0;
    const s32 memory = measureDecoderMemory(m_data, m_dataSize, info, frames, error);
    if (memory == 0) {
        destroy();
        return false;
    }
    m_channels = info.channels;
    m_sampleRate = info.sample_rate > unsigned(INT_MAX) ? INT_MAX : static_cast<s32>(info.sample_rate);
    m_frameCount = frames;
    m_decoderMemory = memory;
    return true;
}

void OggVorbis::destroy()
{
    delete[] m_data;
    m_data = nullptr;
    m_dataSize = 0;
    m_decoderMemory = 0;
}

bool LoadableOggVorbis::loadableLoad(const PureString& name, InputStream& stream, LoadEvents*)
{
    if (!load(stream) && log_audio.isLogging(LogWarning))
        log_audio.log_(LogWarning, "Ogg Vorbis file %n refused: cannot be read or decoded; the sound stays silent",
                       name);
    return true;
}

void LoadableOggVorbis::loadableDestroy()
{
    destroy();
}

} // namespace Qv
