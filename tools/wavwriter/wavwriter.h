#pragma once
// Our WAV writer: RIFF WAVE files of 16-bit PCM or MS ADPCM, with sample-loop
// ("smpl") and other chunks, as the engine's sound reader takes them.
//
// Two levels:
// - chunk, riff and the format bodies: every field as given, nothing checked
//   (tests write damaged and unusual files on purpose);
// - Sound and writeWav: a whole file from interleaved samples.
//
// All numbers are little-endian.
#include <cstdint>
#include <string>
#include <vector>

namespace WavTool {

using Bytes = std::vector<std::uint8_t>;

void putU16(Bytes& out, std::uint32_t value);
void putU32(Bytes& out, std::uint32_t value);

// A chunk: the 4-character id, the body's size and the body; pad adds the
// zero byte that RIFF puts after a body of odd size.
Bytes chunk(const char* id, const Bytes& body, bool pad = true);
// "RIFF", the size of what follows, "WAVE" and the chunks one after another.
Bytes riff(const std::vector<Bytes>& chunks);

// Format chunk bodies: tag 1 (16 bytes) and tag 2 (50 bytes, the seven
// standard coefficient pairs).
Bytes pcmFormat(int channels, int sampleRate, int bitsPerSample);
Bytes adpcmFormat(int channels, int sampleRate, int blockAlign, int samplesPerBlock);

// The seven standard MS ADPCM predictor coefficient pairs.
extern const int adpcmCoefficients[7][2];

// Frames one MS ADPCM block of that many bytes holds.
int adpcmSamplesPerBlock(int channels, int blockAlign);

// Encodes interleaved samples as whole MS ADPCM blocks (the last one filled up
// with repeats of the last frame). Each block's predictor is the pair that
// encodes the block with the least squared error.
Bytes encodeMsAdpcm(const std::vector<std::int16_t>& samples, int channels, int blockAlign);

struct Loop {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// A "smpl" body: nine header words (the loop count among them) and six words
// per loop.
Bytes sampleLoops(const std::vector<Loop>& loops);

struct Sound {
    int channels = 1;
    int sampleRate = 44100;
    bool adpcm = false;
    int blockAlign = 1024; // MS ADPCM only
    std::vector<std::int16_t> samples; // interleaved
    std::vector<Loop> loops;           // a "smpl" chunk after the data when not empty
    // A "LIST" chunk of 11 bytes (odd, so padded) before the data chunk.
    bool oddListChunk = false;
};

Bytes writeWav(const Sound& sound);

bool saveBytes(const Bytes& bytes, const std::string& path);

} // namespace WavTool
