// The online operations' base with the player answering its boxes: silent
// mode, the wait box and its cancel button, the error box with Retry and
// Cancel (or OK only), the sign-in sub-process, the takeover of children's
// outcomes and the sub-process base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Net/GameServerComplexTransaction.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSOnlineOperationBaseProcess.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "_linux/datafolder.h"
#include "support/testsupport.h"
#include "fakegameserver.h"
#include "support/account/accountboxes.h"
#include "accounttext.h"

namespace {

using Config = cQGSOnlineOperationBaseProcess::sConfig;
using PlatformLib::PPtr;

using accounttest::Utf8;

// Fails with game-server code 13 as often as told, then (unless held) ends.
class Operation : public cQGSOnlineOperationBaseProcess {
public:
    // Values of m_Step. Run does the work or fails; Failed hands each further step to the error
    // state until the player has answered or the operation ends.
    enum : Qv::s8 { Run = 0, Failed = 1 };

    Operation(const Config& config, int failures)
        : cQGSOnlineOperationBaseProcess(Qv::PureString("TestOperation"), config), m_Failures(failures)
    {
    }

    // Returning true ends the operation and false asks for another step. Failed is tested first,
    // so no new failure is recorded while an earlier one is still being handled.
    bool OnWork(double) override
    {
        // Run is the step to go on with after Retry. m_Step is passed along so that it can be set
        // back, which is how a second run comes about.
        if (m_Step == Failed)
            return ProcessErrorState(Run, m_Step);
        if (m_Failures > 0) {
            --m_Failures;
            ++m_Runs;
            // Counted before the new error is added, so the number tells what an earlier run left
            // in the list: 0 when Retry has emptied it.
            m_EntriesAtFailure.push_back(m_Errors.m_Entries.getCount());
            AddError(ETLXErrorSource::GameServer, 13, true, BufferedUcs2(), false);
            // Comes after AddError, because the box shows the message that the operation's errors
            // yield.
            if (m_ShowsErrorItself)
                PopErrorMsgBox(m_RetryAllowed);
            m_Step = Failed;
            return false;
        }
        // Without a failure left, the operation ends here unless it is held.
        return !m_Hold;
    }

    // Counts down at each failure. A test may raise it while the operation runs: it is looked at
    // before m_Hold, so even a held operation fails at its next step.
    int m_Failures;
    // Counts the runs that failed; a run that ends well is not included.
    int m_Runs = 0;
    // Keeps the operation alive with nothing to do, so that a test can act on it from outside.
    bool m_Hold = false;
    // Opens the error box itself at the failure, silent or not.
    bool m_ShowsErrorItself = false;
    Qv::s8 m_Step = Run;
    std::vector<int> m_EntriesAtFailure;
};

class OperationBase : public zztest::AccountBoxFixture {
protected:
    void TearDown() override
    {
        // The game server object is global. A test that sets the signed-in state would otherwise
        // make operations of later tests start as signed in.
        gQANGameServer.m_State = 0;
        zztest::AccountBoxFixture::TearDown();
    }

    static bool Ended(const PPtr<Operation>& op) { return op->GetState() == PlatformLib::eProcessState::Finished; }

    // Lists the buttons of each box shown so far, in order and including boxes already closed, so
    // a comparison also proves that no extra box came up in between.
    std::vector<std::vector<std::string>> ButtonsShown() const
    {
        std::vector<std::vector<std::string>> out;
        for (const ShownBox& box : m_ShownBoxes)
            out.push_back(box.buttons);
        return out;
    }
};

TEST_F(OperationBase, ASilentOperationThatStaysSilentShowsNothingAndEndsAtItsError)
{
    Config config;
    config.Silent = true;
    // Left at its default, this setting lets an error box end the silence, as the next test shows.
    // Both settings are needed for an operation that never speaks.
    config.ErrorBreaksSilence = false;
    PPtr<Operation> op(new Operation(config, 1));
    // Start, the failing step, then the error state ends it at once.
    Steps(3);
    EXPECT_TRUE(Ended(op));
    // Ten further steps give a late box the chance to appear before its absence is checked.
    Steps(10);
    EXPECT_TRUE(m_ShownBoxes.empty());
    EXPECT_FALSE(op->m_WaitMsgBox);
    EXPECT_FALSE(op->m_ErrorMsgBox);
    // Ending does not wipe the error: a caller can still read the code and the list from a
    // finished operation.
    EXPECT_TRUE(op->HasError());
    EXPECT_EQ(op->GetErrorCode(), 13);
    EXPECT_TRUE(op->m_Errors.FindError(ETLXErrorSource::GameServer, 13));
}

TEST_F(OperationBase, AnErrorBoxBreaksSilenceWhenAllowedAndCancelGivesUp)
{
    Config config;
    config.Silent = true;
    PPtr<Operation> op(new Operation(config, 1));
    // The operation opens its box from within its own step, which here ends the silence and sets
    // m_Silent to false.
    op->m_ShowsErrorItself = true;
    Steps(12);
    ASSERT_EQ(m_ShownBoxes.size(), 1u) << "no wait box while silent, only the error box";
    EXPECT_FALSE(op->m_Silent);
    EXPECT_EQ(m_ShownBoxes[0].text, Utf8(op->GetErrorMsg()));
    EXPECT_EQ(m_ShownBoxes[0].buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
    ASSERT_TRUE(Press("MBCANCEL"));
    // A pressed button is only acted on in later steps, so the outcome cannot be checked right
    // after Press.
    Steps(12);
    EXPECT_TRUE(Ended(op));
    EXPECT_TRUE(op->m_Aborted);
    EXPECT_EQ(m_ShownBoxes.size(), 1u) << "the stop shows the error no second time";
}

TEST_F(OperationBase, BreakingSilenceShowsTheWaitBoxAtOnceAndLaterErrors)
{
    Config config;
    config.Silent = true;
    config.ErrorBreaksSilence = false;
    PPtr<Operation> op(new Operation(config, 0));
    // Keeps the operation running until its silence is broken; with no failures and no hold it
    // would be over by then.
    op->m_Hold = true;
    Steps(12);
    EXPECT_TRUE(m_ShownBoxes.empty());
    op->BreakSilentMode();
    // Checked before any further step: the call itself creates the wait box. The fixture lists the
    // box as shown only after the steps below.
    EXPECT_TRUE(op->m_WaitMsgBox);
    // The setting was false at the start, so breaking the silence also changes the operation's own
    // copy of its configuration. That is why the failure below gets its box.
    EXPECT_TRUE(op->m_Config.ErrorBreaksSilence);
    Steps(12);
    ASSERT_EQ(m_ShownBoxes.size(), 1u);
    EXPECT_EQ(m_ShownBoxes[0].text, "Wait");
    EXPECT_EQ(m_ShownBoxes[0].buttons, std::vector<std::string>{"MBCANCEL"});
    // Makes the held operation fail at its next step, now that it is no longer silent.
    op->m_Failures = 1;
    Steps(12);
    ASSERT_EQ(m_ShownBoxes.size(), 2u);
    EXPECT_EQ(m_ShownBoxes[1].buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
    ASSERT_TRUE(Press("MBCANCEL"));
    Steps(12);
    EXPECT_TRUE(Ended(op));
}

TEST_F(OperationBase, RetryEmptiesTheListAndResumesASecondFailureOpensANewBox)
{
    // Two failures take three runs: fail, Retry, fail again, Retry, then end well.
    PPtr<Operation> op(new Operation(Config(), 2));
    Steps(12);
    // The wait box with its cancel button comes first, the error box second. Comparing the whole
    // list rules out a third box.
    ASSERT_EQ(ButtonsShown(), (std::vector<std::vector<std::string>>{{"MBCANCEL"}, {"MBRETRY", "MBCANCEL"}}));
    ASSERT_TRUE(Press("MBRETRY"));
    Steps(12);
    EXPECT_EQ(op->m_Runs, 2);
    // The second run started from an empty list.
    EXPECT_EQ(op->m_EntriesAtFailure, (std::vector<int>{0, 0}));
    // One entry after two failures: the first one's entry went with Retry, and only the second
    // one's is there.
    EXPECT_EQ(op->m_Errors.m_Entries.getCount(), 1);
    // Both assertions guard the next Press, which needs a running operation with a box on the
    // screen.
    ASSERT_FALSE(Ended(op));
    ASSERT_TRUE(IsBoxShown());
    EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
    EXPECT_NE(op->m_ErrorMsgBox, nullptr);
    ASSERT_TRUE(Press("MBRETRY"));
    Steps(12);
    // No third failure: the operation ends well and the wait box goes.
    EXPECT_TRUE(Ended(op));
    EXPECT_FALSE(op->HasError());
    EXPECT_FALSE(op->m_WaitMsgBox);
    EXPECT_FALSE(IsBoxShown());
}

TEST_F(OperationBase, NoRetryOffersOkOnlyAndOkGivesUp)
{
    Config config;
    // Turns retrying off for the whole operation, not just for one error.
    config.NoRetry = true;
    PPtr<Operation> op(new Operation(config, 1));
    Steps(12);
    ASSERT_TRUE(IsBoxShown());
    EXPECT_EQ(Current().buttons, std::vector<std::string>{"MBOK"});
    EXPECT_FALSE(op->m_RetryAllowed);
    ASSERT_TRUE(Press("MBOK"));
    Steps(12);
    EXPECT_TRUE(Ended(op));
    EXPECT_TRUE(op->m_Aborted);
    // Clearing empties the list and takes back the abort, but does not allow a retry here, because
    // NoRetry is set. In the last test of this file, where it is not set, the same call makes
    // m_RetryAllowed true again.
    op->ClearError();
    EXPECT_FALSE(op->m_RetryAllowed);
    EXPECT_FALSE(op->m_Aborted);
    EXPECT_EQ(op->m_Errors.m_Entries.getCount(), 0);
}

TEST_F(OperationBase, ClosingTheErrorBoxGivesUp)
{
    PPtr<Operation> op(new Operation(Config(), 1));
    Steps(12);
    ASSERT_TRUE(CloseShown());
    Steps(12);
    EXPECT_TRUE(Ended(op));
    EXPECT_TRUE(op->m_Aborted);
    // Still a single run: closing the box counts as giving up and not as Retry.
    EXPECT_EQ(op->m_Runs, 1);
}

TEST_F(OperationBase, CancellingTheWaitBoxRecordsCancelAndTheStopShowsNoBox)
{
    PPtr<Operation> op(new Operation(Config(), 0));
    op->m_Hold = true;
    // Three steps are enough for the wait box to be up and ready for the press.
    Steps(3);
    ASSERT_TRUE(Press("MBCANCEL"));
    Steps(12);
    EXPECT_TRUE(Ended(op));
    EXPECT_TRUE(op->IsCanceled());
    EXPECT_EQ(op->GetErrorCode(), sTLXErrorObject::CodeCanceled);
    EXPECT_TRUE(op->m_Errors.FindError(ETLXErrorSource::Operation, sTLXErrorObject::CodeCanceled));
    EXPECT_TRUE(op->m_Aborted);
    EXPECT_FALSE(op->m_RetryAllowed);
    // Only the wait box was ever shown. Cancelling is recorded as an error, yet the player, who
    // asked for it, gets no error box.
    EXPECT_EQ(m_ShownBoxes.size(), 1u);
    EXPECT_FALSE(IsBoxShown());
    // The entry says where it was raised, with the file's path in the tree.
    const std::string diagnostic = Utf8(op->m_Errors.m_Entries[0].Text);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // numbers in brackets are the entry's source, 0, and its code, -3.
    EXPECT_EQ(diagnostic.rfind("Error [0;-3] in function ", 0), 0u) << diagnostic;
    // The path starts at src, so the text does not depend on the folder the program was built in.
    EXPECT_NE(diagnostic.find(" in src/Process/QanGameServer/QGSOnlineOperationBaseProcess.cpp at line "),
              std::string::npos)
        << diagnostic;
    // The entry is a diagnostic and not a message, which keeps this text from being offered to the
    // player.
    EXPECT_FALSE(op->m_Errors.m_Entries[0].IsMessage);
}

TEST_F(OperationBase, AnOperationCancelledFromOutsideTakesItsWaitBoxAlongWhenItGoes)
{
    PPtr<Operation> op(new Operation(Config(), 0));
    op->m_Hold = true;
    Steps(3);
    ASSERT_TRUE(IsBoxShown());
    // Cancelled by a call and not by the box's own button, so nothing has closed the box from the
    // player's side.
    op->Cancel();
    Steps(3);
    EXPECT_TRUE(Ended(op));
    // Drops the test's reference, which has to happen before the check: the box is taken along
    // when the operation goes. The state was read above, while the pointer was still valid.
    op = nullptr;
    Steps(12);
    EXPECT_FALSE(IsBoxShown());
}

TEST_F(OperationBase, AnErrorAtTheStopIsShownOnceWithOk)
{
    PPtr<Operation> op(new Operation(Config(), 0));
    op->m_Hold = true;
    Steps(3);
    // Added from outside while m_Step stays at Run, so OnWork never enters the error state and the
    // error is still untold when the operation stops.
    op->AddError(ETLXErrorSource::GameServer, 31, true, BufferedUcs2(), false);
    // Unlike the Cancel of the test before, Stop leads to the box. It offers OK only, since a
    // stopped operation has nothing left to repeat.
    op->Stop();
    Steps(12);
    EXPECT_TRUE(Ended(op));
    ASSERT_TRUE(IsBoxShown());
    EXPECT_EQ(Current().text, Utf8(op->GetErrorMsg()));
    EXPECT_EQ(Current().buttons, std::vector<std::string>{"MBOK"});
    ASSERT_TRUE(Press("MBOK"));
    Steps(12);
    EXPECT_FALSE(IsBoxShown());
}

TEST_F(OperationBase, UserZeroBecomesTheSignedInUserAtStart)
{
    accounttest::FakeGameServer server;
    Config config;
    config.UserID = 0;
    config.NoWaitMsgBox = true;
    PPtr<Operation> op(new Operation(config, 0));
    op->m_Hold = true;
    // Nobody is signed in yet, so the constructor leaves the 0 as it is.
    EXPECT_EQ(op->m_Config.UserID, 0u);
    // The user and the state are both set before the first step, because the 0 is replaced when
    // the operation starts.
    server.Connection().SetUser(4711, "key", "Ada");
    gQANGameServer.m_State = 4;
    Steps(2);
    EXPECT_EQ(op->m_Config.UserID, 4711u);
    // Made while signed in: at once; a user of its own stays.
    config.UserID = 0;
    PPtr<Operation> signedIn(new Operation(config, 0));
    EXPECT_EQ(signedIn->m_Config.UserID, 4711u);
    config.UserID = 12;
    PPtr<Operation> other(new Operation(config, 0));
    EXPECT_EQ(other->m_Config.UserID, 12u);
    // The sub-process base replaces user 0 in its constructor in the same way.
    PPtr<cQGSOnlineOperationSubProcess> sub(new cQGSOnlineOperationSubProcess(0, Qv::PureString("Sub")));
    EXPECT_EQ(sub->m_UserID, 4711u);
    // The held operation would never end by itself.
    op->Cancel();
    Steps(3);
}

TEST_F(OperationBase, TheComplexTransactionsFailedPartsAndItsOwnCode)
{
    accounttest::FakeGameServer server;
    PlatformLib::GameServerTransactionManager& manager = *PlatformLib::GameServer::Get()->GetTransactionManager();
    PPtr<PlatformLib::GameServerComplexTransaction> complex(
        new PlatformLib::GameServerComplexTransaction(manager, Qv::PureString("Complex")));
    // Three parts, of which the middle one stays without an error; that shows only failed parts
    // are taken over.
    PlatformLib::GameServerTransactionReference parts[3] = {
        new PlatformLib::GameServerSetUserName(manager, Qv::PureString("a")),
        new PlatformLib::GameServerSetUserName(manager, Qv::PureString("b")),
        new PlatformLib::GameServerSetUserName(manager, Qv::PureString("c"))};
    for (auto& part : parts)
        ASSERT_TRUE(complex->AddTransaction(part));
    parts[0]->SetError(13);
    parts[2]->SetError(4);
    complex->SetError(22);

    Config config;
    config.NoRetry = true;
    PPtr<Operation> op(new Operation(config, 0));
    // Leaves the parts' errors in their order, 13 and 4, followed by the complex transaction's own
    // 22. That last code also becomes the operation's error code.
    op->TakeoverComplexTransactionError(PPtr<PlatformLib::Process>(complex.Get()));
    ASSERT_EQ(op->m_Errors.m_Entries.getCount(), 3);
    EXPECT_EQ(op->m_Errors.m_Entries[0].Code, 13);
    EXPECT_EQ(op->m_Errors.m_Entries[1].Code, 4);
    EXPECT_EQ(op->m_Errors.m_Entries[2].Code, 22);
    for (const auto& entry : op->m_Errors.m_Entries)
        EXPECT_EQ(entry.Source, ETLXErrorSource::GameServer);
    EXPECT_EQ(op->GetErrorCode(), 22);
    EXPECT_FALSE(op->m_RetryAllowed);
    // None of these ends by itself in this test, so all are cancelled and then given steps to wind
    // down.
    op->Cancel();
    complex->Cancel();
    for (auto& part : parts)
        part->Cancel();
    Steps(12);
}

TEST_F(OperationBase, ASignInFailureIsExplainedByTheInternetsPresence)
{
    PPtr<Operation> online(new Operation(Config(), 0));
    // The internet's presence is asked when the failure is reported, so it is set before the call
    // and not before the operation is made.
    m_Online.SetInternet(true);
    online->OnQGSConnectError();
    // The second call must change nothing: the same sign-in failure is listed once.
    online->OnQGSConnectError();
    ASSERT_EQ(online->m_Errors.m_Entries.getCount(), 1);
    EXPECT_EQ(online->m_Errors.m_Entries[0].Code, sTLXErrorObject::CodeSignInFailedOnline);
    EXPECT_EQ(Utf8(online->m_Errors.m_Entries[0].Text), "No sign-in");
    EXPECT_TRUE(online->m_Errors.m_Entries[0].IsMessage);
    EXPECT_FALSE(online->HasError()) << "only the list changes";

    PPtr<Operation> offline(new Operation(Config(), 0));
    m_Online.SetInternet(false);
    offline->OnQGSConnectError();
    ASSERT_EQ(offline->m_Errors.m_Entries.getCount(), 1);
    EXPECT_EQ(offline->m_Errors.m_Entries[0].Code, sTLXErrorObject::CodeSignInOffline);
    // The operation has no error code of its own, yet its message comes from the list entry that
    // the call added.
    EXPECT_EQ(Utf8(offline->GetErrorMsg()), "Go online");
    online->Cancel();
    offline->Cancel();
    Steps(3);
}

// Connects first, then takes over the sign-in's outcome.
class ConnectingOperation : public cQGSOnlineOperationBaseProcess {
public:
    explicit ConnectingOperation(const Config& config)
        : cQGSOnlineOperationBaseProcess(Qv::PureString("Connecting"), config)
    {
    }
    // Runs as three steps: start the sign-in, take over its outcome, then leave the rest to the
    // error state, which ends the operation when nothing has gone wrong.
    bool OnWork(double) override
    {
        switch (m_Step) {
        case 0:
            // Set before connecting, so that the next call of OnWork finds the outcome. OnWork is
            // not called while the sign-in runs; otherwise m_Step would already be 2 where the
            // test below expects 1.
            m_Step = 1;
            DoConnect(m_Child);
            return false;
        case 1:
            // The order matters for the result: the takeover sets the child's code as the
            // operation's own, and the call after it only adds the entry with the text for the
            // player.
            if (!TakeoverSimpleProcessState(m_Child, ETLXErrorSource::GameServer))
                OnQGSConnectError();
            m_Step = 2;
            return false;
        default:
            return ProcessErrorState(0, m_Step);
        }
    }
    // Filled by DoConnect and read in the next step.
    PPtr<PlatformLib::Process> m_Child;
    Qv::s8 m_Step = 0;
};

TEST_F(OperationBase, DoConnectWaitsForTheSignInAndTakesOverItsFailure)
{
    // The device's identity is kept in a folder of the test's own.
    zztest::TempDir folder;
    // The data folder is a global setting, so the previous one is kept and put back at the end.
    const Qv::String previousFolder = Qv::getDataFolder();
    Qv::setDataFolder(Qv::PureString(folder.path().c_str()));
    accounttest::FakeGameServer server;
    m_Online.SetInternet(true);
    Config config;
    config.NoRetry = true;
    config.CancelableWait = false;
    config.ErrorBreaksSilence = false;
    PPtr<ConnectingOperation> op(new ConnectingOperation(config));
    Steps(3);
    // The sign-in is found through the list of existing connect processes; exactly one entry means
    // that the DoConnect above made it.
    ASSERT_EQ(cTOVConnectToQGSProcess::GetExisting().getCount(), 1);
    cTOVConnectToQGSProcess& sub = *cTOVConnectToQGSProcess::GetExisting()[0];
    const Config& child = sub.m_Config;
    // The parent's configuration does not ask for this: DoConnect turns the child's wait box off
    // by itself. Cancelling, retrying and breaking the silence follow the parent's values.
    EXPECT_TRUE(child.NoWaitMsgBox);
    EXPECT_FALSE(child.NoErrorMsgBox);
    EXPECT_FALSE(child.CancelableWait);
    EXPECT_TRUE(child.NoRetry);
    // All bits set, and so not 0, the value that is replaced by the signed-in user at start.
    EXPECT_EQ(child.UserID, ~Qv::u64(0));
    EXPECT_FALSE(child.Silent);
    EXPECT_FALSE(child.ErrorBreaksSilence);
    EXPECT_EQ(sub.m_ConnectionLevel, 1);
    EXPECT_FALSE(sub.m_NoRevokedTermsPrompt);
    EXPECT_EQ(op->m_Step, 1) << "waiting for the sign-in";

    // The sign-in's connection fails with NotConnected.
    for (int i = 0; i < 20 && sub.m_State != cTOVConnectToQGSProcess::StateWaitConnection; ++i)
        Step();
    // The loop above gives up after 20 steps, so this tells a sign-in that got stuck from one that
    // arrived.
    ASSERT_EQ(sub.m_State, cTOVConnectToQGSProcess::StateWaitConnection);
    // The code is reported first and the connection dropped after it. This 2 is the code expected
    // from the operation at the end.
    server.Connection().GetErrorEvent().Trigger(2);
    server.Connection().Disconnect(false);
    // Each failure is told with the sign-in message and OK only.
    for (int i = 0; i < 60 && op->GetState() != PlatformLib::eProcessState::Finished;
         ++i) {
        Step();
        // A box may count as shown before it has its buttons. Waiting for them keeps the checks
        // and the press from coming too early.
        if (IsBoxShown() && !Current().buttons.empty()) {
            EXPECT_EQ(Current().text, "No sign-in");
            EXPECT_EQ(Current().buttons, std::vector<std::string>{"MBOK"});
            Press("MBOK");
        }
    }
    EXPECT_EQ(op->GetState(), PlatformLib::eProcessState::Finished);
    EXPECT_EQ(op->GetErrorCode(), 2);
    EXPECT_TRUE(op->m_Errors.FindError(ETLXErrorSource::GameServer, 2));
    EXPECT_TRUE(op->m_Errors.FindError(ETLXErrorSource::Operation, sTLXErrorObject::CodeSignInFailedOnline));
    // The checks in the loop run only when a box is up, so this makes sure that there was one at
    // all.
    EXPECT_FALSE(m_ShownBoxes.empty());
    Qv::setDataFolder(previousFolder);
}

// Belongs to user 7 and ends at its first step. The test sets its errors by hand and reads them
// before any step is made.
class SubOperation : public cQGSOnlineOperationSubProcess {
public:
    SubOperation() : cQGSOnlineOperationSubProcess(7, Qv::PureString("Sub")) {}
    bool OnWork(double) override { return true; }
};

TEST_F(OperationBase, TakingOverChildrenAndASubProcess)
{
    Config config;
    config.NoWaitMsgBox = true;
    PPtr<Operation> parent(new Operation(config, 0));
    parent->m_Hold = true;
    // A missing child.
    EXPECT_FALSE(parent->TakeoverProcessState(PPtr<cQGSOnlineOperationBaseProcess>()));
    EXPECT_EQ(parent->GetErrorCode(), sTLXErrorObject::CodeMissing);
    // Each case starts from a parent without an error, so a result cannot come from the case
    // before it.
    parent->ClearError();

    // A failed operation: its entries with the marker, its message, its flags.
    Config childConfig;
    childConfig.Silent = true;
    PPtr<Operation> child(new Operation(childConfig, 0));
    child->m_Hold = true;
    child->AddError(ETLXErrorSource::GameServer, 13, false, BufferedUcs2(), false);
    // Set by hand, to show below that the parent takes on the abort together with the error.
    child->m_Aborted = true;
    EXPECT_FALSE(parent->TakeoverProcessState(PPtr<cQGSOnlineOperationBaseProcess>(child.Get())));
    EXPECT_TRUE(parent->m_Silent) << "the child is still silent";
    EXPECT_EQ(parent->GetErrorCode(), 13);
    // The child's single entry and the marker that the takeover puts behind it.
    EXPECT_EQ(parent->m_Errors.m_Entries.getCount(), 2);
    EXPECT_EQ(parent->m_Errors.m_Entries[1].Code, sTLXErrorObject::CodeTakeoverMarker);
    EXPECT_FALSE(parent->m_RetryAllowed);
    EXPECT_TRUE(parent->m_Aborted);
    parent->ClearError();
    EXPECT_TRUE(parent->m_RetryAllowed);

    // A failed sub-process.
    PPtr<SubOperation> sub(new SubOperation());
    // The error code and the list are kept apart, so each is filled separately. The takeover has
    // to carry both over, and ClearError on the sub-process has to empty both.
    sub->SetError(-7);
    sub->m_Errors.AddError(ETLXErrorSource::Operation, -7, BufferedUcs2(), false);
    EXPECT_FALSE(parent->TakeoverSubProcessState(PPtr<cQGSOnlineOperationSubProcess>(sub.Get())));
    EXPECT_EQ(parent->GetErrorCode(), -7);
    EXPECT_TRUE(parent->m_Errors.FindError(ETLXErrorSource::Operation, -7));
    sub->ClearError();
    EXPECT_FALSE(sub->HasError());
    EXPECT_EQ(sub->m_Errors.m_Entries.getCount(), 0);
    parent->ClearError();

    // A plain process that was cancelled.
    PPtr<SubOperation> plain(new SubOperation());
    plain->Cancel();
    // A plain process has no error list to copy. The source is given for its codes, but a
    // cancelled one yields CodeCanceled and counts as an abort.
    EXPECT_FALSE(parent->TakeoverSimpleProcessState(PPtr<PlatformLib::Process>(plain.Get()), ETLXErrorSource::GameServer));
    EXPECT_EQ(parent->GetErrorCode(), sTLXErrorObject::CodeCanceled);
    EXPECT_TRUE(parent->m_Aborted);
    parent->ClearError();
    // One that went well.
    PPtr<SubOperation> fine(new SubOperation());
    // No step has been made, so the process has not run yet. Success here means the absence of an
    // error and a cancel, not that the work is done.
    EXPECT_TRUE(parent->TakeoverSimpleProcessState(PPtr<PlatformLib::Process>(fine.Get()), ETLXErrorSource::GameServer));
    EXPECT_TRUE(parent->TakeoverSubProcessState(PPtr<cQGSOnlineOperationSubProcess>(fine.Get())));

    parent->Cancel();
    child->Cancel();
    Steps(12);
}

} // namespace
