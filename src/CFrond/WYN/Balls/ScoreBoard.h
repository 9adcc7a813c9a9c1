#pragma once
// The keeper of the running game's score ("ScoreBoard") and the logic's
// score objects ("Score").
//
// Every award of the table passes through ScoreBoard::AddScore: the
// multiplier is applied, the points are added to the score, fed to the game
// statistics (local play), logged for the best one-minute total, announced
// ("scoreAdded", then "score") and kept as the step's pending pop-up when it
// is the largest of the step. Once per logic step the host calls
// LaunchScore, which shows that award in the table scene, at its place or
// shared among the balls on the playfield, and clears it.
//
// Table data never stops the table: a "Score" whose node the model lacks
// awards nothing (one log line); a score-list text whose entry lacks ':'
// leaves that entry out.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

namespace Qv {
namespace Fp {
class Transformable;
}
} // namespace Qv
class FRTable;

// One award of the score log: the points after the multiplier and the game
// time (seconds) at which they were made.
struct ScoreboardEntry {
    Qv::s64 award = 0;
    float time = 0.0f;

    bool operator==(const ScoreboardEntry& other) const { return award == other.award && time == other.time; }
};

// The provider of one score-log entry: text "{award:time}" (the award
// unsigned, the time with three decimals), saved as the award (s64) and the
// time (4 raw bytes, only when room is left; a missing time reads as 0).
// Entries compare by award alone.
class FRSEPVP : public FRPropertyValueProvider<ScoreboardEntry> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<ScoreboardEntry>);
    FRSEPVP();

    FRStr GetDefinition(int unused) override;
    FRStr GetSignature() override;
    FRStr ToStringInternal(FREngine* engine, const ScoreboardEntry& value) override;
    // The award between the first character and the first ':', the time
    // after it up to the last character; a text without ':' gives the
    // invalid entry and the error flag.
    ScoreboardEntry ParseValueInternal(FREngine* engine, const Qv::PureString& text) override;
    void SaveValue(DataBufferIOHandler& handler, const ScoreboardEntry& value, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, ScoreboardEntry& value, unsigned version) override;
    int Compare(const ScoreboardEntry& a, const ScoreboardEntry& b) override;
};

// The score log ("ScoreList"): the engine's list of entries, parsed entry by
// entry from their braces ("{{500:12.250}, {100:3.000}}"), so that a list
// prints and parses back alike; an entry the element provider refuses is
// left out and its error kept.
class FRScoreListPVP : public FRArrayPVP<ScoreboardEntry, FRSEPVP> {
public:
    FR_PVP_OVERLOADS(FRArrayPVP);

    Array ParseValue(FREngine* engine, const Qv::PureString& text) override;
};

// "ScoreBoard".
class ScoreBoard : public ArcadeFX {
    FR_NODE(ScoreBoard, ArcadeFX);

    // Awards the points (see the source for the steps) and returns the
    // award's display text, empty when nothing was awarded.
    FRUcs2 AddScore(Qv::s64 points, Qv::Fp::Transformable* place, bool convertMillion);
    // Shows the step's largest award and clears it; returns the cleared
    // award.
    Qv::s64 LaunchScore();
    // A game starts: the log starts now, empty, with no best minute.
    void StartScoreLog();
    // Points per second since the log started; 0 right after the start.
    float GetScoreSpeed() const;
    // The host hands over the scene's score threshold at initialisation.
    void SetScoreThreshold(Qv::s64 threshold) { scoreThreshold = threshold; }

    // Removes the stale entries that wait for their batch: the log as it
    // would be had each award removed them.
    void CompactScoreList();

    void Initialize() override;
    void Reset() override;
    void SetArcadeFXs(unsigned int flags) override;
    void PreSave() override;
    bool PostLoad() override;

    // Slots.
    void Onreset() { Reset(); }
    void OnsetMultiplyer(const float& factor) { ScoreMultiplyer = factor; }
    void OnresetMultiplyer() { ScoreMultiplyer = 1.0f; }

    // Properties, in their order.
    bool Enabled = true;
    Qv::s64 BestOneMinute = 0;
    Qv::s64 Score = 0;
    float Time = 0.0f;
    float ScoreMultiplyer = 1.0f;
    Qv::DynamicArray<ScoreboardEntry> ScoreList;

    FRTable* host = nullptr;
    bool popupsOn = true;
    Qv::s64 scoreThreshold = 0;

    static inline int s_score = -1;
    static inline int s_scoreAdded = -1;

private:
    // Appends the award and updates the best minute. While the log's times
    // rise the sum of the last minute is kept up to date award by award
    // (the cached window); otherwise the whole log is walked.
    void UpdateScoreList(Qv::s64 points);
    // The cached window over the log as it stands (valid only while its
    // times rise up to now).
    void RebuildWindow(float now, float limit);
    // The walk over every entry, for a log whose times do not rise.
    void WalkScoreList(float limit);
    float GameTime() const;

    // The cached window: the entries from windowFrom on count, their sum,
    // the time of the last award; the entries before dropped have left the
    // log and wait for their batch.
    bool windowValid = false;
    Qv::s32 windowFrom = 0;
    Qv::s32 dropped = 0;
    Qv::s64 windowSum = 0;
    float windowTime = 0.0f;
};

// "Score": awards its points at a place of the table model.
class Score : public FRTarget {
    FR_NODE(Score, FRTarget);

    void InitializeGeometry() override;
    void Initialize() override;
    void Reset() override;

    // Slots.
    void OnsetScore(const Qv::s64& points) { ScoreValue = points; }
    void OnaddScore(const Qv::s64& points) { Award(points); }
    void Onpoint() { Award(ScoreValue); }

    // Properties, in their order.
    Qv::s64 ScoreValue = 1000;
    FRStr geometry;
    bool convertMillion = true;
    bool upperCase = false;

    Qv::s64 initialScore = 1000;
    Qv::Fp::Transformable* place = nullptr;
    // A named node the model lacks: the object awards nothing.
    bool inert = false;
    // Awards since the table was made (not stored): the hits of the
    // feature, for the program's report.
    Qv::s64 awards = 0;

    static inline int s_addedScore = -1;
    static inline int s_noScore = -1;

private:
    void Award(Qv::s64 points);
};
