#pragma once
// Stand-in of the end-of-game process until the score services land, with
// its name: created when a single game ends, it holds the game's score
// counter (set up at creation: the table's best kept in the profile, the
// other tables' total, the super score), and finishes on its first step:
// the friends' super scores, when they have arrived, are counted into the
// wizard score then.
// Nothing is sent to the game server; the record kind and the all-time
// record flag stay 0 unless a test sets them.
#include "Process/PlatformLib/Process.h"
#include "score_list.h"

class cZoruzozFinishSingleGameProcess : public PlatformLib::Process {
public:
    // The legal state: 0 legal, 1 slow motion used, 2 operator settings not
    // at their defaults.
    static PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> Create(int contextId, Qv::s64 score, int legalState,
                                                                     bool offline);
    // Built by Create; tests may make one that nothing registers.
    cZoruzozFinishSingleGameProcess(int contextId, Qv::s64 score, int legalState, bool offline, bool registerNow);

    bool OnWork(double dt) override;

    cZoruzozScoreCounter& GetScoreCounter() { return m_Counter; }
    const cZoruzozScoreCounter& GetScoreCounter() const { return m_Counter; }
    int GetContextId() const { return m_ContextId; }
    int GetLegalState() const { return m_LegalState; }
    bool IsOffline() const { return m_Offline; }
    // 1 when the game set an all-time record.
    int m_AllTimeRecord = 0;
    // 0 none, 1 all-time, 2 weekly, 3 tournament.
    int m_RecordKind = 0;
    // The wizard score can be shown (the friends' super scores were there).
    bool IsWizardScoreValid() const { return m_Counter.m_FriendsDone; }

private:
    int m_ContextId;
    int m_LegalState;
    bool m_Offline;
    cZoruzozScoreCounter m_Counter;
};
