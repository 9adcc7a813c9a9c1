#pragma once
// zztest::DecodeBallTracking: reads a ball-tracking event's payload as the
// game server does: inflates the zlib stream, then the x, y and z position
// streams (a big-endian 16-bit first code, then one-byte steps within
// +-119, or escape pairs: a signed byte s x (120 + h) and |step| mod 256,
// worth s x (256 h + that byte)), then the four byte streams.
#include <cstdint>
#include <string>
#include <vector>

namespace zztest {

struct DecodedBallTrack {
    // Position codes (1 code = 0.1 mm).
    std::vector<int> x, y, z;
    std::vector<uint8_t> contact, left, right, redirector;
};

// False (with the reason in error) for a stream that does not inflate or a
// record that does not hold exactly `frames` frames.
bool DecodeBallTracking(const std::string& compressed, int frames, DecodedBallTrack& out, std::string& error);

} // namespace zztest
