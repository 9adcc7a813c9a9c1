/*
 * Unpacks a compressed ball track into per-frame values. DecodeBallTracking inflates the whole
 * payload first, then moves one shared offset through three variable-length position streams and
 * four streams of one byte per frame. A failed call can leave the streams read so far in the
 * output.
 */
#include "support/table/balltracking.h"

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/ZLibStream.h"

namespace zztest {

namespace {

bool ReadPositions(const std::string& raw, size_t& at, int frames, std::vector<int>& out)
{
    out.clear();
    if (frames == 0)
        return true;
    if (at + 2 > raw.size())
        return false;
    // The first code is signed: bytes FF 38 give 65336, which the 16-bit cast turns into -200.
    int running = int16_t(uint16_t(uint8_t(raw[at]) << 8 | uint8_t(raw[at + 1])));
    at += 2;
    out.push_back(running);
    for (int i = 1; i < frames; ++i) {
        if (at >= raw.size())
            return false;
        const int step = int8_t(raw[at++]);
        if (step >= -119 && step <= 119) {
            running += step;
        } else {
            if (at >= raw.size())
                return false;
            // Steps beyond 119 either way are escapes with a second byte: step -121 then byte 44
            // gives high = 1 and a change of -(256 + 44) = -300.
            const int sign = step < 0 ? -1 : 1;
            const int high = (step < 0 ? -step : step) - 120;
            running += sign * (256 * high + uint8_t(raw[at++]));
        }
        out.push_back(running);
    }
    return true;
}

} // namespace

bool DecodeBallTracking(const std::string& compressed, int frames, DecodedBallTrack& out, std::string& error)
{
    using namespace PlatformLib;
    RCOReference<ZLibStream> stream(new ZLibStream(false, 0, false));
    stream->AddInputBuffer(DataBuffer::Copy(compressed.data(), int(compressed.size())));
    stream->SetLastInput(true);
    RCOReference<WriteBuffer> inflated(new WriteBuffer());
    const bool produced = stream->Process(inflated, false);
    // A stream that inflates without error but stops early is also refused.
    if (stream->HasFailed() || !stream->IsFinished()) {
        error = "the payload is not a whole zlib stream";
        return false;
    }
    const std::string raw = produced ? std::string(inflated->GetData(), size_t(inflated->GetLength())) : std::string();
    size_t at = 0;
    if (!ReadPositions(raw, at, frames, out.x) || !ReadPositions(raw, at, frames, out.y) ||
        !ReadPositions(raw, at, frames, out.z)) {
        error = "a position stream is cut short";
        return false;
    }
    for (std::vector<uint8_t>* bytes : {&out.contact, &out.left, &out.right, &out.redirector}) {
        if (at + size_t(frames) > raw.size()) {
            error = "a byte stream is cut short";
            return false;
        }
        bytes->assign(raw.begin() + long(at), raw.begin() + long(at) + frames);
        at += size_t(frames);
    }
    // Leftover bytes are refused: 2 frames with no escapes take exactly 3 x 3 + 4 x 2 = 17 bytes.
    if (at != raw.size()) {
        error = "the record holds more than its frames";
        return false;
    }
    return true;
}

} // namespace zztest
