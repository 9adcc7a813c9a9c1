#pragma once
// The table-rule objects: small logic objects through which a table's rules
// reach the host's placement of the dot-matrix display, the player's
// settings, the nudge, the availability of lasting awards, the local
// high-score list and the table guide. Each acts on the host (FRTable) it
// finds through its engine; on another engine it does nothing.
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

class FRTable;

// Takes over the on-screen placement of the DMD while "On": one of four
// sizes and six positions, and the DMD's colour preset. Choices made while
// off are remembered and applied when it is switched on.
class DotMatrixHandler : public FRTarget {
    FR_NODE(DotMatrixHandler, FRTarget);

    enum { kDefaultSize = 3, kDefaultPosition = -1 };

    void Initialize() override;
    // Re-applies the restored placement unless the operator menu is open.
    bool PostLoad() override;
    // Off, size 3, position -1; the scene keeps its placement.
    void Reset() override;

    void OnOn();
    void OnOff();
    void OnSize(Qv::s64 size);
    void OnPosition(Qv::s64 position);
    // The size slots (0 none, 1 small, 2 medium, 3 large) and the position
    // slots (-1 centred, 0-2 top left to right, 3 bottom left, 4 bottom
    // right).
    template<int Size>
    void OnSizeSlot() { OnSize(Size); }
    template<int Position>
    void OnPositionSlot() { OnPosition(Position); }
    void OnColorPreset(const Qv::s64& preset);
    // The placement in force or not (the state after a load).
    void Set(bool on);
    // The scene's size and position become last_size and last_pos.
    void ApplyChoice();

    bool On = false;
    Qv::s64 last_size = kDefaultSize;
    Qv::s64 last_pos = kDefaultPosition;
};

// The player's settings applied to the running table, the language as a
// signal, and new entries of the table's local high-score list.
class TableSettingsInterface : public FRTarget {
    FR_NODE(TableSettingsInterface, FRTarget);

    // The profile keeps three characters of initials.
    enum { kMaxInitials = 3, kLanguages = 6 };

    void Initialize() override;

    void OnColorPreset(const Qv::s64& preset);
    void OnDetailedScoreFeedback(bool on);
    void OnSubtitles(bool on);
    void OnLocalisation(bool on);
    void OnRegisterHighscore(const Qv::s64& score) { Score = score; }
    void OnRegisterInitial(const FRUcs2& initial) { Initial = initial; }
    // Enters Score with Initial into the profile's list unless Initial is
    // empty; clears both in every case.
    void OnAddLocalHighScore();
    void OnResetLocalHighScores();
    void OnSystemLanguage() { FireLanguage(false); }
    void OnDotmatrixLanguage() { FireLanguage(true); }
    void OnBallCollisionNudgeLimit(float limit);

    // Fires the signal named by the string "LANG_LANG" of the application's
    // language (dmd false) or the DMD's; "lang_ENG" when none has that name.
    void FireLanguage(bool dmd);

    FRUcs2 Initial;
    Qv::s64 Score = 0;
    FRTable* host = nullptr;

    // "lang_ENG" and the five after it.
    static inline int s_lang = -1;
};

// Nudges the table in the stored direction.
class TableNudgeInterface : public FRTarget {
    FR_NODE(TableNudgeInterface, FRTarget);

    void OnSetX(float x) { X = x; }
    void OnSetY(float y) { Y = y; }
    void OnNudge();

    float X = 0.5f;
    float Y = 0.5f;
};

// Whether the running game may count for something that outlives it: the
// operator settings at factory values, a valid game, the checker's kind of
// game and no tilt beyond the nudge manager's limit.
bool TableRulesAvailable(FRTable* host, bool multiplayer);

// Answers for split-screen and online games.
class LegalStateChecker : public FRTarget {
    FR_NODE(LegalStateChecker, FRTarget);

    void OnGetAvailabilityStatus();

    static inline int s_availailityStatus = -1;
};

// Answers for local single-player games and awards the table's achievement
// number index.
class AchievementAndTrophyBox : public FRTarget {
    FR_NODE(AchievementAndTrophyBox, FRTarget);

    void Initialize() override {}
    void OnEarned();
    void OnGetAvailabilityStatus();

    Qv::s64 index = Qv::s64(-9223372036854775807LL - 1);

    static inline int s_availailityStatus = -1;
};

// The table's local high-score list for its rules: the entries, and whether
// a player's score enters the list.
class HighScoreInterface : public FRTarget {
    FR_NODE(HighScoreInterface, FRTarget);

    enum { kListSize = 10 };

    void Reset() override { FRTarget::Reset(); }

    void OnGetNumOfHighScores();
    void OnReset() { Reset(); }
    void OnGetScore(const Qv::s64& index);
    void OnGetInitial(const Qv::s64& index);
    // "inputInitial" with the player when the player's score enters the
    // list, else "notHighScore".
    void OnEvaluateHighScore(const Qv::s64& player);

    static inline int s_numOfHighScores = -1;
    static inline int s_score = -1;
    static inline int s_initial = -1;
    static inline int s_inputInitial = -1;
    static inline int s_notHighScore = -1;

private:
    // The player's turn to enter initials.
    void SignalHighScore(FRTable& host, Qv::s64 player);
};

// Ten default high-score texts for the table's rules ("Entry_0" to
// "Entry_9"); no host operation reads them.
class DefaultHighScoreTable : public FRTarget {
    FR_NODE(DefaultHighScoreTable, FRTarget);

    FRUcs2 Entry[10];
};

// Tells the table's rules that the table guide starts, which page it shows
// and that it ends; the host fires the signals.
class HowToPlayInterface : public FRTarget {
    FR_NODE(HowToPlayInterface, FRTarget);

    static inline int s_start = -1;
    static inline int s_page = -1;
    static inline int s_finish = -1;
};
