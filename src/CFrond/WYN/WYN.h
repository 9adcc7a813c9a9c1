#pragma once
// The table host's side of the table logic: the application's host interface
// (WYNInterface) and the score curve of a game (GameStatistics).
#include "CFrond/Common/FRInterface.h"
#include "base/qvtypes.h"

class DataBufferIOHandler;

// The application's FRInterface, created once at start-up
// (FRInterface::CreateInterface<WYNInterface>()). Texts come from the
// running table's string tables: the device language's first, then the
// English one, then the key itself, so a missing key shows as its own name.
// Sections are not used.
class WYNInterface : public FRInterface {
public:
    // The control method of the controller's active record.
    int GetControlMethod() override;
    // True when the device language is one of the five EFIGS languages.
    bool IsLocalizationEnabled() override;
    bool IsFreeViewEnabled() override { return true; }
    // english set: GetEngString. Otherwise an empty key gives an empty text,
    // a key of the table string table its text, any other key GetEngString.
    FRUcs2 GetString(const Qv::PureString& section, const Qv::PureString& key, bool english) override;
    // The key as UTF-8 (up to 1024 bytes, cut at a character boundary), then
    // as GetString.
    FRUcs2 GetStringU16(const Qv::PureString& section, const Qv::PureUcs2& key, bool english) override;
    // An empty key gives an empty text, a key of the English table string
    // table its text, any other key the key itself.
    FRUcs2 GetEngString(const Qv::PureString& section, const Qv::PureString& key) override;
    FRUcs2 GetEngStringU16(const Qv::PureString& section, const Qv::PureUcs2& key) override;
    void OnPlayerChange(int) override {}

    // The UTF-8 buffer of the UCS-2 lookups.
    static constexpr Qv::s32 keyBufferSize = 1024;
};

// The score of a game over time: up to 200 samples, each the score total at
// the last award that fell into its interval of sampleWidth seconds. When the
// curve is full the samples are halved and the width doubles. It travels
// with the stored table state.
class GameStatistics {
public:
    enum { kMaxSamples = 200 };
    // Stored states before this version carry no statistics.
    enum { kFirstVersion = 23 };

    GameStatistics() { Reset(); }

    // Score 0, time 0, width 1, no samples.
    void Reset();
    // Adds the points and records the total at the time (seconds of play); a
    // negative or non-finite time counts as 0.
    void AddScore(double time, Qv::u64 points);

    // u64 score, f32 time (raw), u32 width, u8 count, then the samples.
    void Save(DataBufferIOHandler& out) const;
    // Reset, then (version 23 on) the fields of Save. A count above 200
    // keeps 200 samples and skips the rest; a width of 0 reads as 1.
    void Load(DataBufferIOHandler& in, int version);

    Qv::u64 score;
    double time;
    Qv::u32 sampleWidth;
    Qv::u64 samples[kMaxSamples];
    int count;

private:
    // Halves the samples and doubles the width.
    void Compact();
};
