#pragma once
// Stand-in of the end-of-game process until the score services land, with
// its name: created when a single game ends, it holds the game's score
// counter (set up at creation: the table's best kept in the profile, the
// other tables' total, the super score). A legal game puts its scores into
// the profile's pending-score list: the game's score for the table's
// all-time board, the super score (public value, at least 1) for board 1.
// On its first step it counts the friends' super scores into the wizard
// score when they have arrived; then, while signed in, it sends every
// pending score (left-overs of earlier games too) through the installed
// sender and finishes when each is answered or has failed; a score the
// server took leaves the list. Signed out, or without a sender, it finishes
// on that first step and the scores wait for a later game.
// The record kind and the all-time record flag stay 0 unless a test sets
// them.
#include "Process/PlatformLib/Process.h"
#include "score_list.h"

// Where the scores go: our game server's set-score transaction, installed
// by the account services (the GUI cannot link them).
class cFinishScoreSender {
public:
    cFinishScoreSender() = default;
    virtual ~cFinishScoreSender() = default;
    cFinishScoreSender(const cFinishScoreSender&) = delete;
    cFinishScoreSender& operator=(const cFinishScoreSender&) = delete;

    virtual bool IsSignedIn() const = 0;
    // The sending of the score to the board, started; null when it cannot
    // start. It has ended once answered, with its error flag when it failed.
    virtual PlatformLib::PPtr<PlatformLib::Process> SendScore(int board, long long score) = 0;
};

class cZoruzozFinishSingleGameProcess : public PlatformLib::Process {
public:
    // The board of the super score.
    static constexpr int SuperScoreBoard = 1;
    // At most this many pending scores are sent at one game end.
    static constexpr int MaxSends = 8;

    // The legal state: 0 legal, 1 slow motion used, 2 operator settings not
    // at their defaults.
    static PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> Create(int contextId, Qv::s64 score, int legalState,
                                                                     bool offline);
    // Built by Create; tests may make one that nothing registers.
    cZoruzozFinishSingleGameProcess(int contextId, Qv::s64 score, int legalState, bool offline, bool registerNow);
    ~cZoruzozFinishSingleGameProcess() override;

    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;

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
    // Scores sent at this game end, and how many the server took.
    int GetSentCount() const { return m_SendCount; }
    int GetDeliveredCount() const { return m_Delivered; }

    static void SetScoreSender(cFinishScoreSender* sender) { s_Sender = sender; }
    static cFinishScoreSender* GetScoreSender() { return s_Sender; }

private:
    void StartSending();
    // True once every send has ended.
    bool PollSending();

    struct Send {
        int board = -1;
        long long score = 0;
        PlatformLib::PPtr<PlatformLib::Process> process;
    };

    int m_ContextId;
    int m_LegalState;
    bool m_Offline;
    cZoruzozScoreCounter m_Counter;
    bool m_Started = false;
    Send m_Sends[MaxSends];
    int m_SendCount = 0;
    int m_Delivered = 0;

    static inline cFinishScoreSender* s_Sender = nullptr;
};
