#pragma once
// The game centre's processes: a pending score's report, the two
// leaderboard queries (a range of places, the friends' scores), an
// achievement's unlock and the question whether one is unlocked, and the
// notice that the game centre is not signed in. They start one request of
// the game centre (_linux/LocalGameCenter.h on the desktop) and poll the flags
// its completions set; a completion holds its process until it has run.
#include "Process/GetScoreOfFriendsProcess.h"
#include "Process/ZoruzozAchievementProcesses.h"
#include "TOV_GUI/InfoPane/GetHighScoresProcess.h"
#include "base/dynamicarray.h"
#include "_linux/LocalGameCenter.h"
#include "score_list.h"

class cGUIWaitMsgBoxProcess;

namespace AppleGameCenter {
// Compares version texts number by number ("6.1" < "7.0" < "10.0"); the
// sign of the answer tells the order.
int CompareVersions(const Qv::PureString& a, const Qv::PureString& b);
// The number of a range row's player id: the text after the first two
// characters read as a signed 64-bit decimal, -1 when that is not a number
// (or the id is shorter than two characters).
long long RangePlayerNumber(const Qv::PureString& playerId);
// A friends' row id: the text after the first two characters, its number
// that text's fast hash.
PlatformLib::OnlineID FriendID(const Qv::PureString& playerId);
} // namespace AppleGameCenter

class cAppleSubmitScoreProcess : public PlatformLib::Process {
public:
    enum eState { StateStart = 0, StateDone = 1, StateWaiting = 2 };
    // The game centre's answer to a failed report.
    static constexpr int ErrorReport = -2;

    explicit cAppleSubmitScoreProcess(const sScoreListEntry& entry);

    bool OnWork(double dt) override;

    int GetSubmitState() const { return m_State; }
    const sScoreListEntry& GetEntry() const { return m_Entry; }

private:
    int m_State = StateStart;
    sScoreListEntry m_Entry;
};

class cAppleGetHighScoresProcess : public cGetHighScoresProcess {
public:
    cAppleGetHighScoresProcess(int board, int firstRank, int count);

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;

private:
    void OnScores(const char* error, const std::vector<LocalGameCenter::LoadedScore>& scores);
    void OnPlayers(const std::vector<LocalGameCenter::LoadedScore>& scores, const char* error,
                   const std::vector<LocalGameCenter::LoadedPlayer>& players);

    // Never used: the game centre answers without a transaction.
    PlatformLib::ProcessReference m_Transaction;
};

class cAppleGetScoreOfFriendsProcess : public GetScoreOfFriendsProcess {
public:
    static constexpr int Places = 100;

    explicit cAppleGetScoreOfFriendsProcess(int board);

    bool OnWork(double dt) override;
    // Waits for the game centre's answer to a load it sent.
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    // The ids of the last result's rows, in row order.
    const Qv::DynamicArray<PlatformLib::OnlineID>& GetFriendIDs() const { return m_FriendIDs; }

private:
    void OnScores(const char* error, const std::vector<LocalGameCenter::LoadedScore>& scores);
    void OnPlayers(const std::vector<LocalGameCenter::LoadedScore>& scores, const char* error,
                   const std::vector<LocalGameCenter::LoadedPlayer>& players);

    Qv::DynamicArray<PlatformLib::OnlineID> m_FriendIDs;
};

class cAppleUnlockAchievement : public cZoruzozUnlockAchievement {
public:
    enum eState { StateStart = 0, StateDone = 2 };

    explicit cAppleUnlockAchievement(int achievementId);

    bool OnWork(double dt) override;

private:
    int m_State = StateStart;
    int m_AppleAchievementID;
};

class cAppleCheckAchiProcess : public cZoruzozCheckAchiProcess {
public:
    explicit cAppleCheckAchiProcess(int achievementId);

    bool OnWork(double dt) override;
};

class ciOSGameCenterNotConnectedProcess : public PlatformLib::Process {
public:
    ciOSGameCenterNotConnectedProcess();
    ~ciOSGameCenterNotConnectedProcess() override;

    // Opens the notice with its accept button.
    bool OnStart(double dt) override;
    // Done once the player accepted the notice (or there is none).
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;

    cGUIWaitMsgBoxProcess* GetBox() const { return m_Box.Get(); }

private:
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_Box;
};
