// The communications settings' commit of the player's extra data against
// the local game server: the wait box over a sign-in and the commit, the
// failed commit's retry and cancel (the choices stay to be written by the
// stat handler), the wait box cancelled while the commit runs, and a record
// never loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/MEK/MEKStatHandler.h"
#include "Process/MEK/MEKSyncExtraDataProcess.h"
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "net.h"
#include "producttestkit.h"
#include "src/Process/QanGameServer/signedinfixture.h"

namespace commsettingssynctest {

using GameServerTool::FaultAction;

// A test prepares the shared record and any server fault, calls Start() and then steps the process
// with StepUntil until it ends or a box shows. The record and the Facebook handler outlive a
// single test, so they are reset both before and after it; otherwise one test's unwritten choices
// would still be there for the next.
class SyncExtraData : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        PlatformLib::SetCredentialsOnUnencryptedLinks(true);
        cFacebookHandler::Get()->ResetForTest();
        cMEKStatHandler::ResetUserStatsForTest();
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion can leave the sync running. It is cancelled
        // and stepped to its end while the base fixture is still up, and released after that.
        if (m_Sync && !m_Sync->IsEnded()) {
            m_Sync->Cancel();
            StepUntil([&] { return m_Sync->IsEnded(); });
        }
        m_Sync = nullptr;
        if (m_Handler) {
            m_Handler->Cancel();
            StepUntil([&] { return m_Handler->IsEnded(); });
            m_Handler = nullptr;
        }
        cMEKStatHandler::ResetUserStatsForTest();
        cFacebookHandler::Get()->ResetForTest();
        m_Online.SetState(0);
        m_Online.SetInternet(false);
        net.Update();
        PlatformLib::SetCredentialsOnUnencryptedLinks(false);
        SignedInFixture::TearDown();
    }

    cMEKUserStatsData& Stats() { return cMEKStatHandler::GetUserStatsData(); }

    // The record as the settings screen leaves it: loaded from the server,
    // the avatar choice turned off, not yet written.
    void ChangedRecord()
    {
        Stats().m_Loaded = true;
        Stats().m_Record.m_Communication = 0;
        Stats().m_Record.m_ShowSocialName = 1;
        Stats().m_Dirty = true;
    }
    // The communication option the server keeps (-1: no record there).
    int StoredCommunication()
    {
        PlatformLib::RCOReference<PlatformLib::GameServerGetUserExtraData> get(
            new PlatformLib::GameServerGetUserExtraData());
        EXPECT_TRUE(StepUntil([&] { return get->IsEnded(); }));
        const PlatformLib::RCOReference<PlatformLib::DataBuffer> data = get->GetData();
        // Two bytes or fewer hold no option and count as no record. The unsigned cast keeps a
        // stored byte apart from that answer: 0xFF comes back as 255, not as -1.
        if (!data || data->GetLength() < 3)
            return -1;
        return static_cast<unsigned char>(data->GetData()[2]);
    }
    // The next transaction starts are refused (or never answered).
    void FailCommits(FaultAction::Kind kind, int uses)
    {
        zztest::GameServerFaultRule rule;
        rule.channel = 'T';
        rule.command = 0;
        rule.action.kind = kind;
        rule.action.code = 0;
        // The rule is spent after this many uses. With 1, the first commit fails and a retry gets
        // through to the server.
        rule.uses = uses;
        m_TestServer->addFault(rule);
    }
    bool WasShown(const std::string& text) const
    {
        // Searches the history of boxes, so a box that has already closed is found too; Current()
        // tells of the present one.
        for (const ShownBox& box : m_ShownBoxes)
            if (box.text == text)
                return true;
        return false;
    }
    void Start() { m_Sync = PlatformLib::PPtr<cMEKSyncExtraDataProcess>(new cMEKSyncExtraDataProcess()); }
    bool UntilBox(const std::string& text)
    {
        return StepUntil([&] { return Current().text == text; });
    }

    PlatformLib::PPtr<cMEKSyncExtraDataProcess> m_Sync;
    PlatformLib::PPtr<cMEKStatHandler> m_Handler;
};

TEST_F(SyncExtraData, SignsInCommitsTheRecordBehindAWaitBoxAndLetsItGo)
{
    // Starting signed out gives the later IsSignedIn check its meaning: the test itself does
    // nothing to sign in.
    ASSERT_FALSE(gQANGameServer.IsSignedIn());
    ChangedRecord();
    Start();
    ASSERT_TRUE(UntilBox("Wait"));
    EXPECT_EQ(Current().buttons, std::vector<std::string>{"MBCANCEL"});
    ASSERT_TRUE(StepUntil([&] { return m_Sync->IsEnded(); }));
    EXPECT_EQ(m_Sync->GetErrorCode(), 0);
    EXPECT_TRUE(gQANGameServer.IsSignedIn()) << "the sync signed in on its own";
    EXPECT_FALSE(Stats().m_Dirty);
    EXPECT_EQ(StoredCommunication(), 0);
    // The wait box goes once its second has run.
    EXPECT_TRUE(StepUntil([&] { return !IsBoxShown(); }));
    // This is the text of the failure box in the tests below, so the history shows that no error
    // came up on the way.
    EXPECT_FALSE(WasShown("No sign-in"));
}

TEST_F(SyncExtraData, AFailedCommitRetriedGoesThrough)
{
    // With the sign-in already done, the injected refusal meets the commit.
    ASSERT_TRUE(SignIn());
    ChangedRecord();
    FailCommits(FaultAction::Kind::ResultCode, 1);
    Start();
    ASSERT_TRUE(UntilBox("No sign-in"));
    EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
    EXPECT_EQ(m_Sync->GetStep(), cMEKSyncExtraDataProcess::StateErrorBox);
    // The single-use fault is spent by now, so the second attempt is answered normally.
    ASSERT_TRUE(Press("MBRETRY"));
    ASSERT_TRUE(StepUntil([&] { return m_Sync->IsEnded(); }));
    EXPECT_EQ(m_Sync->GetErrorCode(), 0);
    EXPECT_FALSE(Stats().m_Dirty);
    EXPECT_EQ(StoredCommunication(), 0);
}

TEST_F(SyncExtraData, AFailedCommitGivenUpKeepsTheChoicesForTheStatHandler)
{
    ASSERT_TRUE(SignIn());
    ChangedRecord();
    FailCommits(FaultAction::Kind::ResultCode, 1);
    Start();
    ASSERT_TRUE(UntilBox("No sign-in"));
    ASSERT_TRUE(Press("MBCANCEL"));
    ASSERT_TRUE(StepUntil([&] { return m_Sync->IsEnded(); }));
    EXPECT_EQ(m_Sync->GetErrorCode(), cMEKSyncExtraDataProcess::ErrorFailed);
    EXPECT_TRUE(Stats().m_Dirty) << "the record must be written later";
    // Nothing is stored yet, so the 0 found at the end of the test has to come from the stat
    // handler's write.
    EXPECT_EQ(StoredCommunication(), -1);

    // Once the player is online the stat handler writes what was chosen.
    m_Online.SetInternet(true);
    m_Online.m_UserID = (long long)gQANGameServer.GetUserID();
    m_Online.SetState(4);
    net.Init();
    net.Update();
    m_Handler = cMEKStatHandler::Get();
    // A clear dirty flag can mean just that the record was handed over, as the next test shows for
    // the sync. Waiting for Idle as well lets the write finish before the server is asked.
    ASSERT_TRUE(StepUntil([&] { return !Stats().m_Dirty && Stats().m_State == cMEKStatHandler::Idle; }));
    EXPECT_EQ(StoredCommunication(), 0);
}

TEST_F(SyncExtraData, TheWaitBoxCancelledDuringTheCommitKeepsTheChoices)
{
    ASSERT_TRUE(SignIn());
    ChangedRecord();
    // The commit is never answered.
    FailCommits(FaultAction::Kind::Silence, 1);
    Start();
    // The cancel has to fall into this state. Earlier, the flag could still be set from
    // ChangedRecord(), and its value at the end would prove nothing.
    ASSERT_TRUE(StepUntil([&] { return m_Sync->GetStep() == cMEKSyncExtraDataProcess::StateWaitCommit; }));
    EXPECT_FALSE(Stats().m_Dirty) << "handed to the server";
    ASSERT_TRUE(UntilBox("Wait"));
    ASSERT_TRUE(Press("MBCANCEL"));
    ASSERT_TRUE(StepUntil([&] { return m_Sync->IsEnded(); }));
    EXPECT_TRUE(m_Sync->IsCanceled());
    // The flag was clear while the commit ran, so the cancel must have set it again.
    EXPECT_TRUE(Stats().m_Dirty);
    EXPECT_TRUE(StepUntil([&] { return !IsBoxShown(); }));
}

TEST_F(SyncExtraData, ARecordNeverLoadedGivesNoCommit)
{
    ASSERT_TRUE(SignIn());
    // ChangedRecord() is left out, so the record is still as the reset in SetUp() left it.
    Start();
    ASSERT_TRUE(StepUntil([&] { return m_Sync->IsEnded(); }));
    EXPECT_EQ(m_Sync->GetErrorCode(), cMEKSyncExtraDataProcess::ErrorNoRequest);
    EXPECT_FALSE(Stats().m_Dirty);
    EXPECT_EQ(StoredCommunication(), -1);
}

} // namespace commsettingssynctest
