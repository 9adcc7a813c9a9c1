/*
 * Answers the table logic's questions about controls and texts, and keeps the score curve of a
 * game. The UCS-2 lookups convert their key to UTF-8 and join the plain ones, which fall back step
 * by step to the key itself. In GameStatistics, AddScore picks the sample for a time and calls
 * Compact until that time fits on the curve. Save and Load must keep the same field order and
 * sizes, since the data carries no field names.
 */
#include "CFrond/WYN/WYN.h"

#include <cmath>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/WYNTexts.h"
#include "base/utf8util.h"
#include "CFrond/WYN/Input/controller.h"

// ---------------------------------------------------------------------------
// WYNInterface

namespace {

// The key as UTF-8 in the buffer; a key that does not fit is cut after its
// last whole character.
Qv::PureString utf8Key(const Qv::PureUcs2& key, char (&buffer)[WYNInterface::keyBufferSize])
{
    Qv::s32 used = 0;
    for (Qv::s32 i = 0; i < key.length(); ++i) {
        const Qv::s32 n = Qv::Utf8Util::encode(key.units() + i, 1, buffer + used, WYNInterface::keyBufferSize - used);
        if (n < 0)
            break;
        used += n;
    }
    // An empty key gives length 0, which the lookups answer with an empty text.
    return Qv::PureString(buffer, used);
}

} // namespace

int WYNInterface::GetControlMethod()
{
    return controller.activeNode->controlMethod;
}

bool WYNInterface::IsLocalizationEnabled()
{
    return WYNTextSource::Get().IsLocalizationEnabled();
}

FRUcs2 WYNInterface::GetString(const Qv::PureString& section, const Qv::PureString& key, bool english)
{
    if (english)
        return GetEngString(section, key);
    FRUcs2 text;
    // The length test comes first, so an empty key never reaches the text source.
    if (key.length() <= 0 || WYNTextSource::Get().Find(key, false, text))
        return text;
    return GetEngString(section, key);
}

FRUcs2 WYNInterface::GetEngString(const Qv::PureString&, const Qv::PureString& key)
{
    FRUcs2 text;
    if (key.length() <= 0 || WYNTextSource::Get().Find(key, true, text))
        return text;
    text.Set(key.chars(), static_cast<unsigned>(key.length()));
    return text;
}

FRUcs2 WYNInterface::GetStringU16(const Qv::PureString& section, const Qv::PureUcs2& key, bool english)
{
    char buffer[keyBufferSize];
    return GetString(section, utf8Key(key, buffer), english);
}

FRUcs2 WYNInterface::GetEngStringU16(const Qv::PureString& section, const Qv::PureUcs2& key)
{
    char buffer[keyBufferSize];
    return GetEngString(section, utf8Key(key, buffer));
}

// ---------------------------------------------------------------------------
// GameStatistics

void GameStatistics::Reset()
{
    score = 0;
    time = 0.0;
    sampleWidth = 1;
    count = 0;
    for (Qv::u64& s : samples)
        s = 0;
}

void GameStatistics::Compact()
{
    const int n = count;
    if (n > 0) {
        const int h = n / 2;
        const int m = (n + 1) / 2;
        const Qv::u64 last = samples[n - 1];
        // Each pair keeps its second total, the one at the end of the doubled interval. Reading at
        // 2k+1 while writing at k is possible in place because the source lies ahead. Five samples
        // a b c d e become b d e e: the odd last one is kept, then repeated as the start of the
        // next interval.
        for (int k = 0; k < h; ++k)
            samples[k] = samples[2 * k + 1];
        if (n % 2 == 1)
            samples[h] = last;
        samples[m] = last;
        count = m + 1;
    }
    sampleWidth *= 2;
}

void GameStatistics::AddScore(double t, Qv::u64 points)
{
    if (!std::isfinite(t) || t < 0.0)
        t = 0.0;
    score += points;
    // The interval of the time; while it lies beyond the curve the curve is
    // halved. A width that cannot double any more keeps the last interval.
    double interval = std::floor(t / double(sampleWidth));
    // Example: at width 1 a time of 200 gives interval 200, past the last index 199; one Compact
    // makes the width 2 and the interval 100.
    while (interval > double(kMaxSamples - 1)) {
        // The width stops at 2^31; doubling that would wrap to 0 in 32 bits and break the
        // division.
        if (sampleWidth > 0x80000000u / 2) {
            interval = kMaxSamples - 1;
            break;
        }
        Compact();
        interval = std::floor(t / double(sampleWidth));
    }
    const int i = static_cast<int>(interval);
    for (int k = count; k < i; ++k)
        samples[k] = score;
    if (count < i + 1)
        count = i + 1;
    samples[i] = score;
    time = t;
}

void GameStatistics::Save(DataBufferIOHandler& out) const
{
    out.se_write<Qv::u64>(score);
    const float t = static_cast<float>(time);
    out.WriteRaw(&t, sizeof t);
    out.se_write<Qv::u32>(sampleWidth);
    // One byte is enough, as the count is at most 200.
    out.se_write<Qv::u8>(static_cast<Qv::u8>(count));
    for (int i = 0; i < count; ++i)
        out.se_write<Qv::u64>(samples[i]);
}

void GameStatistics::Load(DataBufferIOHandler& in, int version)
{
    Reset();
    // Returning before any read leaves the position where it was for the fields that follow in an
    // older state.
    if (version < kFirstVersion)
        return;
    score = in.se_read<Qv::u64>();
    float t = 0.0f;
    in.ReadRaw(&t, sizeof t);
    time = t;
    sampleWidth = in.se_read<Qv::u32>();
    if (sampleWidth == 0)
        sampleWidth = 1;
    if (in.GetRemaining() < 1)
        return;
    const int stored = in.se_read<Qv::u8>();
    // All stored samples are read even when they are not kept: with a count of 250, stopping at
    // 200 would leave 400 bytes to be taken for the next fields.
    for (int i = 0; i < stored; ++i) {
        const Qv::u64 sample = in.se_read<Qv::u64>();
        if (i < kMaxSamples)
            samples[i] = sample;
    }
    count = stored < kMaxSamples ? stored : kMaxSamples;
}
