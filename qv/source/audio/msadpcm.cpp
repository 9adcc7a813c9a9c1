/*
 * Expands blocks of 4-bit codes into 16-bit samples. decode turns the first frame into a block
 * number and an offset, sets up one ChannelState per channel from that block's header, and runs
 * the codes through next, moving block by block until count frames are written. Nothing carries
 * over between calls. initialize must come first, and since it copies only the data pointer, the
 * WAV's bytes must outlive the decoder.
 */
#include "audio/msadpcm.h"

#include <climits>
#include <cstring>

#include "audio/simplewav.h"

namespace Qv {

namespace {

// Step factors in 1/256, indexed by the unsigned code: code 0 turns a delta of 100 into 89 (100 *
// 230 >> 8), code 8 turns it into 300.
const s32 adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

// Above this a step of the delta would overflow; valid files stay far below.
constexpr s32 maximumDelta = INT_MAX / 768;

struct ChannelState {
    s32 coefficient1;
    s32 coefficient2;
    s32 delta;
    s32 newer;
    s32 older;

    s32 next(s32 code)
    {
        const s64 prediction = (s64(newer) * coefficient1 + s64(older) * coefficient2) >> 8;
        // The code is a 4-bit two's complement number, so 15 means -1. With coefficients 256 and
        // 0, newer 1000 and delta 16, code 15 gives 1000 - 16 = 984.
        const s32 signedCode = code >= 8 ? code - 16 : code;
        s64 sample = prediction + s64(signedCode) * delta;
        sample = sample < -32768 ? -32768 : (sample > 32767 ? 32767 : sample);
        older = newer;
        newer = static_cast<s32>(sample);
        delta = static_cast<s32>((s64(delta) * adaptation[code]) >> 8);
        // Without this floor the delta could shrink to 0, and later codes would no longer change
        // the sample.
        if (delta < 16)
            delta = 16;
        else if (delta > maximumDelta)
            delta = maximumDelta;
        return newer;
    }
};

s16 readS16(const u8* p)
{
    return static_cast<s16>(p[0] | (p[1] << 8));
}

} // namespace

void MsAdpcmDecoder::initialize(const SimpleWav& wav)
{
    m_data = wav.m_data;
    m_dataSize = wav.m_dataSize;
    m_blockAlign = wav.m_blockAlign;
    m_stereo = wav.m_stereo;
    m_samplesPerBlock = wav.m_samplesPerBlock;
    std::memcpy(m_coefficients, wav.m_coefficients, sizeof m_coefficients);
}

void MsAdpcmDecoder::decode(s16* output, s32 first, s32 count) const
{
    const s32 channels = m_stereo ? 2 : 1;
    if (count <= 0)
        return;
    if (m_samplesPerBlock <= 0 || first < 0) {
        std::memset(output, 0, sizeof(s16) * size_t(count) * size_t(channels));
        return;
    }
    s32 block = first / m_samplesPerBlock;
    s32 from = first - block * m_samplesPerBlock;
    while (count > 0) {
        const s32 to = m_samplesPerBlock - from < count ? m_samplesPerBlock : from + count;
        const s32 written = to - from;
        const s64 offset = s64(block) * m_blockAlign;
        // The block must hold its headers, lie whole within the data and have codes for its
        // frames: 256 mono bytes give (256 - 7) * 2 + 2 = 500 frames. Otherwise the whole rest of
        // the range becomes silence.
        if (m_blockAlign < 7 * channels || offset + m_blockAlign > m_dataSize ||
            s64(m_samplesPerBlock - 2) * channels > s64(m_blockAlign - 7 * channels) * 2) {
            std::memset(output, 0, sizeof(s16) * size_t(count) * size_t(channels));
            return;
        }
        const u8* p = m_data + offset;
        ChannelState state[2];
        for (s32 c = 0; c < channels; ++c) {
            const s32 predictor = p[c] > 6 ? 6 : p[c];
            state[c].coefficient1 = m_coefficients[predictor][0];
            state[c].coefficient2 = m_coefficients[predictor][1];
            state[c].delta = readS16(p + channels + 2 * c);
            state[c].newer = readS16(p + 3 * channels + 2 * c);
            state[c].older = readS16(p + 5 * channels + 2 * c);
        }
        const u8* codes = p + 7 * channels;
        s16* out = output;
        // Decoding starts at frame 0 even when from is larger, because each sample depends on the
        // ones before it.
        for (s32 frame = 0; frame < to; ++frame) {
            for (s32 c = 0; c < channels; ++c) {
                s32 value;
                if (frame == 0) {
                    value = state[c].older;
                } else if (frame == 1) {
                    value = state[c].newer;
                } else {
                    const s32 k = (frame - 2) * channels + c;
                    const u8 byte = codes[k >> 1];
                    value = state[c].next((k & 1) == 0 ? byte >> 4 : byte & 15);
                }
                if (frame >= from)
                    *out++ = static_cast<s16>(value);
            }
        }
        output += size_t(written) * size_t(channels);
        count -= written;
        from = 0;
        ++block;
    }
}

} // namespace Qv
