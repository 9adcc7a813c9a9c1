/*
 * Builds WAV files in memory as byte vectors and saves them in one go. writeWav puts the format
 * body, the sample data and the optional extras into chunks and has riff join them under one
 * header. For MS ADPCM the samples are cut into blocks, and each channel of a block is encoded
 * once with every predictor pair to find the best one. The functions share no state but two
 * constant tables, and the coefficient table serves both the encoder and the format chunk, so the
 * two agree.
 */
#include "wavwriter.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace WavTool {

namespace {

// Step size factors in 256ths, indexed by the low four bits of a code. Codes near zero shrink the
// step to about 0.9 of its size; -8, at index 8, triples it.
const int adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

int clip16(int v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// One channel of one block through the decoder's own arithmetic: the codes
// and the squared error of the samples they give back.
struct ChannelCode {
    std::vector<int> codes;
    double error = 0.0;
};

// Predicts from the samples the decoder will have rebuilt, not from the originals, so that both
// sides stay in step and errors don't pile up unseen. x needs at least two samples: the first two
// go into the block header as they are, and codes holds one entry for each of the others.
ChannelCode encodeChannel(const std::vector<int>& x, int predictor)
{
    ChannelCode result;
    const int c1 = adpcmCoefficients[predictor][0];
    const int c2 = adpcmCoefficients[predictor][1];
    int newer = x[1];
    int older = x[0];
    // Must equal the step size that encodeMsAdpcm writes into the block header, because the
    // decoder starts from that one.
    int delta = 16;
    for (size_t i = 2; i < x.size(); ++i) {
        // The coefficients are in 256ths. Pair 1 (512, -256) continues a line: after 90 and 100 it
        // predicts 110.
        const int prediction = (newer * c1 + older * c2) >> 8;
        const int error = x[i] - prediction;
        // Rounds to the nearest step, alike for both signs because the division works on the
        // magnitude: with delta 16 an error of 40 gives 3 and -40 gives -3.
        int code = error >= 0 ? (error + delta / 2) / delta : -((-error + delta / 2) / delta);
        // A code has four signed bits. An error of 200 at delta 16 would need 13 and gets 7; the
        // step then grows to 38, so the next samples can catch up.
        code = code < -8 ? -8 : (code > 7 ? 7 : code);
        const int sample = clip16(prediction + code * delta);
        result.error += double(x[i] - sample) * double(x[i] - sample);
        result.codes.push_back(code);
        older = newer;
        newer = sample;
        delta = (delta * adaptation[code & 15]) >> 8;
        // Without this floor the step would shrink towards zero, and the code is found by dividing
        // by it: 16 * 230 >> 8 is already 14.
        if (delta < 16)
            delta = 16;
        // Keeps the next multiplication by the largest factor, 768, within int.
        if (delta > INT_MAX / 768)
            delta = INT_MAX / 768;
    }
    return result;
}

} // namespace

// The order matters: a block names its pair by the index in this table.
const int adpcmCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

void putU16(Bytes& out, std::uint32_t value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void putU32(Bytes& out, std::uint32_t value)
{
    putU16(out, value & 0xFFFFu);
    putU16(out, value >> 16);
}

// The size field leaves out the pad byte: a body of 11 bytes makes a chunk of 20 that states 11.
// id must have at least four characters.
Bytes chunk(const char* id, const Bytes& body, bool pad)
{
    Bytes out(id, id + 4);
    putU32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (pad && body.size() % 2 == 1)
        out.push_back(0);
    return out;
}

Bytes riff(const std::vector<Bytes>& chunks)
{
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes out{'R', 'I', 'F', 'F'};
    putU32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes pcmFormat(int channels, int sampleRate, int bitsPerSample)
{
    Bytes out;
    const int blockAlign = channels * bitsPerSample / 8;
    putU16(out, 1);
    putU16(out, std::uint32_t(channels));
    putU32(out, std::uint32_t(sampleRate));
    putU32(out, std::uint32_t(sampleRate * blockAlign));
    putU16(out, std::uint32_t(blockAlign));
    putU16(out, std::uint32_t(bitsPerSample));
    return out;
}

// The 32 counts the bytes after it: two 16-bit fields and seven pairs of 4 bytes. A mono block of
// 1024 bytes holds 2036 frames, which at 44100 gives 22179 bytes per second. With no samples per
// block that rate is written as 0 instead of dividing by zero.
Bytes adpcmFormat(int channels, int sampleRate, int blockAlign, int samplesPerBlock)
{
    Bytes out;
    putU16(out, 2);
    putU16(out, std::uint32_t(channels));
    putU32(out, std::uint32_t(sampleRate));
    putU32(out, samplesPerBlock > 0 ? std::uint32_t(std::int64_t(sampleRate) * blockAlign / samplesPerBlock) : 0);
    putU16(out, std::uint32_t(blockAlign));
    putU16(out, 4);
    putU16(out, 32);
    putU16(out, std::uint32_t(samplesPerBlock));
    putU16(out, 7);
    for (const auto& pair : adpcmCoefficients) {
        putU16(out, std::uint32_t(pair[0]) & 0xFFFFu);
        putU16(out, std::uint32_t(pair[1]) & 0xFFFFu);
    }
    return out;
}

// Each channel's header takes 7 bytes and already holds two samples; every byte after the headers
// holds two codes. For 1024 bytes that makes 2036 frames in mono and 1012 in stereo.
int adpcmSamplesPerBlock(int channels, int blockAlign)
{
    return (blockAlign - 7 * channels) * 2 / channels + 2;
}

// blockAlign must be at least 7 bytes per channel, so that a block holds the two samples
// encodeChannel starts from and start moves forward. No samples give no blocks.
Bytes encodeMsAdpcm(const std::vector<std::int16_t>& samples, int channels, int blockAlign)
{
    Bytes out;
    const int perBlock = adpcmSamplesPerBlock(channels, blockAlign);
    const size_t frames = samples.size() / size_t(channels);
    for (size_t start = 0; start < frames; start += size_t(perBlock)) {
        const auto channelCount = static_cast<size_t>(channels);
        std::vector<ChannelCode> codes(channelCount);
        std::vector<int> predictors(channelCount);
        std::vector<std::vector<int>> x(channelCount);
        for (int c = 0; c < channels; ++c) {
            for (int i = 0; i < perBlock; ++i) {
                const size_t frame = start + size_t(i) < frames ? start + size_t(i) : frames - 1;
                x[size_t(c)].push_back(samples[frame * size_t(channels) + size_t(c)]);
            }
            // The first candidate is taken unconditionally, since the default error of 0 could not
            // be beaten. On a tie the lower index stays.
            for (int p = 0; p < 7; ++p) {
                ChannelCode candidate = encodeChannel(x[size_t(c)], p);
                if (p == 0 || candidate.error < codes[size_t(c)].error) {
                    codes[size_t(c)] = candidate;
                    predictors[size_t(c)] = p;
                }
            }
        }
        Bytes block;
        // The header is grouped by field, not by channel: all predictors, all step sizes, all
        // second samples, then all first samples.
        for (int c = 0; c < channels; ++c)
            block.push_back(std::uint8_t(predictors[size_t(c)]));
        for (int c = 0; c < channels; ++c)
            putU16(block, 16);
        for (int c = 0; c < channels; ++c)
            putU16(block, std::uint32_t(x[size_t(c)][1]) & 0xFFFFu);
        for (int c = 0; c < channels; ++c)
            putU16(block, std::uint32_t(x[size_t(c)][0]) & 0xFFFFu);
        // Codes in frame order, channels interleaved, high nibble first.
        std::vector<int> nibbles;
        for (int i = 0; i < perBlock - 2; ++i)
            for (int c = 0; c < channels; ++c)
                nibbles.push_back(codes[size_t(c)].codes[size_t(i)] & 15);
        // Codes 3 and -2 become the byte 0x3E.
        for (size_t i = 0; i < nibbles.size(); i += 2)
            block.push_back(std::uint8_t((nibbles[i] << 4) | (i + 1 < nibbles.size() ? nibbles[i + 1] : 0)));
        // Mono and stereo blocks are full by now. With three channels and 64 bytes the codes end
        // at byte 63, and one zero fills the block.
        block.resize(size_t(blockAlign), 0);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// The body takes 36 bytes plus 24 per loop, and each loop's first word is its index in the list.
Bytes sampleLoops(const std::vector<Loop>& loops)
{
    Bytes out;
    const std::uint32_t header[9] = {0, 0, 22675, 60, 0, 0, 0, std::uint32_t(loops.size()), 0};
    for (std::uint32_t word : header)
        putU32(out, word);
    for (size_t i = 0; i < loops.size(); ++i) {
        putU32(out, std::uint32_t(i));
        putU32(out, 0);
        putU32(out, loops[i].start);
        putU32(out, loops[i].end);
        putU32(out, 0);
        putU32(out, 0);
    }
    return out;
}

Bytes writeWav(const Sound& sound)
{
    std::vector<Bytes> chunks;
    Bytes data;
    if (sound.adpcm) {
        chunks.push_back(chunk("fmt ", adpcmFormat(sound.channels, sound.sampleRate, sound.blockAlign,
                                                   adpcmSamplesPerBlock(sound.channels, sound.blockAlign))));
        data = encodeMsAdpcm(sound.samples, sound.channels, sound.blockAlign);
    } else {
        chunks.push_back(chunk("fmt ", pcmFormat(sound.channels, sound.sampleRate, 16)));
        for (std::int16_t s : sound.samples)
            putU16(data, std::uint32_t(std::uint16_t(s)));
    }
    if (sound.oddListChunk) {
        const char text[] = "INFOISFT\0\0\0";
        // 11 leaves out the terminator of the string literal but keeps the three zeros written in
        // it.
        chunks.push_back(chunk("LIST", Bytes(text, text + 11)));
    }
    chunks.push_back(chunk("data", data, false));
    if (!sound.loops.empty())
        chunks.push_back(chunk("smpl", sampleLoops(sound.loops)));
    return riff(chunks);
}

bool saveBytes(const Bytes& bytes, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that it runs even after a short write. Its result counts because
    // buffered bytes may reach the disk only then. After a failure a partial file can remain.
    return std::fclose(file) == 0 && written;
}

} // namespace WavTool
