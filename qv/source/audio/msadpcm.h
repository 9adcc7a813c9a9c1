#pragma once
// Decodes any range of frames of an MS ADPCM sound (WAVE format tag 2).
//
// Each block starts with a header per channel (predictor index, initial
// delta, the two newest samples), which gives the block's first two frames;
// then every byte holds two 4-bit codes, high nibble first (left, then right
// in stereo). A range is decoded from the header of the block that holds its
// first frame, so any range decodes on its own. The decoder runs on the audio
// thread: a damaged block never stops it (a predictor index above 6 counts as
// 6, frames of blocks beyond the data are silence).
#include "base/qvtypes.h"

namespace Qv {

class SimpleWav;

class MsAdpcmDecoder {
public:
    // Copies the data pointer and the format of an MS ADPCM WAV.
    void initialize(const SimpleWav& wav);
    // Writes frames first .. first + count - 1 to the output: interleaved left
    // and right in stereo, one value per frame in mono.
    void decode(s16* output, s32 first, s32 count) const;

    const u8* m_data = nullptr;
    s32 m_dataSize = 0;
    s32 m_blockAlign = 0;
    bool m_stereo = false;
    s32 m_samplesPerBlock = 0;
    s16 m_coefficients[7][2] = {};
};

} // namespace Qv
