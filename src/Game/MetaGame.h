#pragma once
// The meta-game objects that the table scene owns or asks: the competition
// handler and its score counter, and the two bases of every meta game and its
// per-player handle, which the meta-game library derives from.
#include "Process/PlatformLib/OnlineID.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "base/ucs2.h"
#include "base/qvtypes.h"

namespace Qv {
class InputStream;
class OutputStream;
} // namespace Qv

// The goals a single game chases: friends' scores, the player's own bests
// and the table-unlock steps. The table owns one handler and one counter and
// drives them; both come from factories that the meta-game library installs
// at start-up. Without it (the table host's own tests) the objects made are
// these bases, which make no goals and keep only the stored record: the
// last passed target, 8 bytes big-endian. Main thread only.
class TableInfo;

class CompetitionHandler {
public:
    // The table state's record; states stored by earlier builds carry a
    // 4-byte word instead, read as "no goal passed".
    static constexpr Qv::s32 kStateSize = 8;
    static constexpr Qv::s32 kOldStateSize = 4;
    static constexpr int kKinds = 12;

    // One goal.
    struct Competition {
        int kind = 0;
        // The running game's score that passes the goal.
        Qv::s64 target = 0;
        // What the texts show: a score, a super score or an unlock target.
        Qv::s64 shownValue = 0;
        // The opponent's row in the friends' board from 1; 0 for own and
        // unlock goals.
        int position = 0;
        Qv::EmbeddedUcs2<32> name;
        PlatformLib::OnlineID opponent;

        // The list order: target, kind, then the names by code units (a
        // prefix first).
        static int compare(const Competition& a, const Competition& b);
    };

    using Factory = CompetitionHandler* (*)();
    // A new handler from the installed factory (none: this base).
    static CompetitionHandler* Create();
    static void SetFactory(Factory factory);

    virtual ~CompetitionHandler();
    // The table's catalogue entry (set when the table initialises).
    void SetTableInfo(TableInfo* info) { m_Table = info; }
    // The running game's legal state (0 legal) as the table reported it.
    void SetLegalState(int state) { m_LegalState = state; }
    virtual void PostInitialize() {}
    // Empties the list and the selection, no goal passed; with the argument
    // the legal state becomes 0 too.
    virtual void Reset(bool clearLegalState);
    // Rebuilds the goals for the running game's score.
    virtual void Update(Qv::s64) {}
    // A goal is selected (a stale selection empties the list).
    bool HasCompetition();
    // May select the next goal above the score.
    virtual void FindCompetition(Qv::s64) {}
    // Selects the lowest goal passed since the last announcement, if any.
    virtual void FindBeatenCompetition(Qv::s64) {}
    // The selected goal, or null.
    const Competition* GetSelected() const;
    void ClearSelection() { m_Selected = -1; }
    // The notice's two lines for the selected goal: passed, or newly set.
    virtual void GetNotice(bool passed, Qv::s64 score, Qv::Ucs2& top, Qv::Ucs2& bottom) const;
    void Save(Qv::OutputStream& stream) const;
    // Reads a record of size bytes (kStateSize, or the older kOldStateSize);
    // the table has checked that it is there.
    void Load(Qv::InputStream& stream, Qv::s32 size);

    Qv::DynamicArray<Competition> m_Competitions;
    Qv::s32 m_Selected = -1;
    Qv::s64 m_LastPassedTarget = 0;
    int m_LegalState = 0;
    TableInfo* m_Table = nullptr;
};

// What the buy-in popup shows of the goals: an entry per kind.
class cCompetitionStat {
public:
    virtual ~cCompetitionStat();
    struct sEntry {
        Qv::EmbeddedUcs2<32> name;
        Qv::s64 value = 0;
        Qv::u8 list = 0;
        Qv::u8 present = 0;
    };
    void Reset();
    sEntry m_Entries[CompetitionHandler::kKinds];
};

// Follows the selected goal during a game and keeps the two-line progress
// text the in-game display shows while it is active.
class CompetitionScoreCounter {
public:
    static constexpr Qv::s32 kTextUnits = 1024;

    using Factory = CompetitionScoreCounter* (*)();
    static CompetitionScoreCounter* Create();
    static void SetFactory(Factory factory);

    virtual ~CompetitionScoreCounter();
    // Follows the goal; rebuilds the text when the score changed.
    virtual void Update(const CompetitionHandler::Competition& competition, Qv::s64 score);
    // Follows nothing, inactive, update count 0; the text stays.
    void Reset();

    bool IsActive() const { return m_Active != 0; }
    int GetUpdateCount() const { return m_UpdateCount; }
    Qv::PureUcs2 GetText() const { return m_Text.view(); }

    Qv::s64 m_Target = -1;
    Qv::s64 m_LastScore = -1;
    Qv::u8 m_Active = 0;
    PlatformLib::OnlineID m_Opponent;
    Qv::EmbeddedUcs2<kTextUnits> m_Text;
    int m_UpdateCount = 0;
    cCompetitionStat m_Stat;

protected:
    // The text for the score (the base has none to make).
    virtual void MakeText(const CompetitionHandler::Competition&, Qv::s64) {}
};

// A meta game's per-player handle: the table reports its running score, the
// game start and the game end through it, and asks which player is "me" and
// the players' colours. The table that received it deletes it.
class cZoruzozMetaGameInterface {
public:
    virtual ~cZoruzozMetaGameInterface();
    virtual bool IsValid() const = 0;
    // Whether the player (an index) is the local player.
    virtual bool IsMe(int player) const = 0;
    virtual void SetScore(long long score) = 0;
    // Colour indices of the local player and of player n.
    virtual int GetMyColor() const = 0;
    virtual int GetPlayerColor(int player) const = 0;
    virtual void OnGameStarted() {}
    // legal: the table's legal state is 0; then the score, a second game
    // value and the score speed.
    virtual void OnSingleGameEnd(bool legal, long long score, long long second, long long speed);

    // The table's multiplay penalty; no meta game here changes it.
    int m_Penalty = 0;
};

// The meta game of a table game (hot seat, unlock progress): it rides along
// with one game, and the table flow object owns it. The flow object calls
// CreateInterface, IsMultiplayLike, OnInitGameMode and OnLoadingFinished on
// its loader thread while loading (nothing else touches the meta game then),
// everything else on the main thread.
class cZoruzozMetaGame {
public:
    virtual ~cZoruzozMetaGame();
    // The per-player handle (the table keeps and deletes it).
    virtual cZoruzozMetaGameInterface* CreateInterface() = 0;
    virtual bool IsValid() const = 0;
    // Played against others.
    virtual bool IsMultiplay() const { return true; }
    virtual bool IsMultiplayLike() const = 0;
    virtual void OnLoadingFinished() = 0;
    virtual void OnTableVisible() = 0;
    virtual void Restart() = 0;
    // What the in-game HUD shows: the players present (a bit per player),
    // the members with their colours (0 to 3) and scores, the leader's
    // score, and the time played and left (seconds).
    virtual Qv::s32 GetPlayersPresenceMask() const = 0;
    virtual int GetMemberNum() const = 0;
    virtual int GetColorOf(int member) const = 0;
    virtual Qv::s64 GetScoreOf(int member) const = 0;
    // No meta game here names its players: a call is a fault of the
    // program (an orderly stop).
    virtual Qv::String GetNameOf(int member) const;
    virtual Qv::s64 GetLeaderScore() const = 0;
    virtual float GetElapsedTime() const = 0;
    virtual float GetTimeLeft() const = 0;
    virtual void OnGameStarted() {}
    virtual void OnInitGameMode() {}
    // The frame time and a state flag of the table (the table's resume
    // countdown runs).
    virtual void PostProcess(float dt, bool flag) = 0;
    // The unlock progress's score of the current ball (the game score minus
    // the game score when the ball began); 0 for a meta game without one.
    virtual long long GetCurrentBallScore() const { return 0; }

    // Kept up to date by the meta game for the HUD, which reads it directly.
    Qv::s64 m_LeaderScore = 0;
    // Set when the table has finished loading.
    int m_Loaded = 0;

    // The match's settings: the goal (zero or more a score goal, negative
    // minus the time limit in seconds; its low 32 bits are the score-limit
    // value) and the penalty.
    struct sMatchSettings {
        Qv::s64 goal = 0;
        Qv::s32 penalty = 0;
    };
    sMatchSettings m_MatchSettings;
};
