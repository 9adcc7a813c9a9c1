// The one-transaction operations on a connection whose state the test sets:
// the token a retry repeats or renews, the connection the connect-only
// wrapper makes (and closes) only when it had to, the refusal of an invalid
// authentication info, and the texts of the connection's failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/QanGameServer/AccountSettings.h"
#include "Process/QanGameServer/QGSTransactionWrapperProcess.h"
#include "fakegameserver.h"
#include "support/account/accountboxes.h"
#include "accounttext.h"

namespace {

using PlatformLib::PPtr;
using State = PlatformLib::eGameServerConnectionState;

using accounttest::Utf8;

// A transaction that ends in its first step with the code it was given.
class ScriptedTransaction : public PlatformLib::Process {
public:
    explicit ScriptedTransaction(int code) : PlatformLib::Process(Qv::PureString("Scripted"), true), m_Code(code) {}
    bool OnWork(double) override
    {
        // While held, the transaction stays unfinished. m_Code is read after the hold is released,
        // so a test may still change it until then.
        if (m_Hold)
            return false;
        // Code 0 goes through the same call and counts as success: a wrapper whose transaction
        // ends with 0 is expected to have no error.
        SetError(m_Code);
        return true;
    }
    int m_Code;
    bool m_Hold = false;
};

// Its transactions end with the codes queued (0 when none is left); it keeps
// the token each was made for.
class ScriptedWrapper : public cQGSConnectOnlyTransactionWrapperProcess {
public:
    explicit ScriptedWrapper(const sConfig& config)
        : cQGSConnectOnlyTransactionWrapperProcess(Qv::PureString("ScriptedWrapper"), config)
    {
    }
    // Called once for each attempt, so the length of m_Tokens is the number of transactions made
    // and its order is the order of the attempts.
    PlatformLib::PPtr<PlatformLib::Process> CreateTransaction(unsigned long long token) override
    {
        m_Tokens.push_back(token);
        // Codes are taken from the front: with {13, 7, 2, 0} the first attempt ends with 13 and
        // the fourth with 0.
        const int code = m_Codes.empty() ? 0 : m_Codes.front();
        if (!m_Codes.empty())
            m_Codes.erase(m_Codes.begin());
        m_Last = new ScriptedTransaction(code);
        // The flag is copied when the transaction is made. Setting m_HoldTransactions later does
        // not affect one that exists; that one is released through m_Last.
        m_Last->m_Hold = m_HoldTransactions;
        return PlatformLib::PPtr<PlatformLib::Process>(m_Last.Get());
    }
    bool ProcessResult() override
    {
        // Counts the calls, so a test can check that failed attempts did not reach the result
        // step.
        ++m_Results;
        return true;
    }
    std::vector<int> m_Codes;
    std::vector<unsigned long long> m_Tokens;
    PPtr<ScriptedTransaction> m_Last;
    bool m_HoldTransactions = false;
    int m_Results = 0;
};

using WrapperConfig = cQGSConnectOnlyTransactionWrapperProcess::sConfig;

// Fills in a type and a user, which is enough for the wrapper to go on to connect; a default
// configuration is refused before that.
WrapperConfig DeviceConfig()
{
    WrapperConfig config;
    config.AuthInfo.Type = 9;
    config.AuthInfo.User.set(Qv::PureString("1234"));
    return config;
}

class Wrapper : public zztest::AccountBoxFixture {
protected:
    void SetUp() override
    {
        zztest::AccountBoxFixture::SetUp();
        m_Server = std::make_unique<accounttest::FakeGameServer>();
        // The address is a static setting shared beyond this fixture, which is why TearDown
        // empties it again.
        AccountSettings::SetGameServerAddress(Qv::PureString("127.0.0.1:9"));
    }
    void TearDown() override
    {
        m_Server.reset();
        AccountSettings::SetGameServerAddress(Qv::PureString());
        zztest::AccountBoxFixture::TearDown();
    }

    // The reference belongs to m_Server and is valid between SetUp and TearDown.
    accounttest::FakeConnection& Connection() { return m_Server->Connection(); }

    static bool Ended(const PPtr<ScriptedWrapper>& op)
    {
        return op->GetState() == PlatformLib::eProcessState::Finished;
    }

    // Steps until the wrapper waits on the state (at most a second).
    void StepUntilState(const PPtr<ScriptedWrapper>& op, Qv::s8 state)
    {
        // Also stops when the wrapper has ended or the 60 frames are used up, without saying
        // which, so callers check afterwards what was reached.
        for (int i = 0; i < 60 && op->m_State != state && !Ended(op); ++i)
            Step();
    }

    // An error box is shown (the wait box has a text of its own).
    bool ErrorBoxShown() const { return IsBoxShown() && Current().text != "Wait"; }

    // The connection this wrapper started fails with the code.
    void FailConnection(int code)
    {
        // The code is reported before the link is dropped, so the wrapper hears the reason ahead
        // of the disconnect.
        Connection().GetErrorEvent().Trigger(code);
        Connection().Disconnect(false);
    }

    std::unique_ptr<accounttest::FakeGameServer> m_Server;
};

TEST_F(Wrapper, ARetriedLinkFailureKeepsItsTokenAServerErrorDrawsANewOne)
{
    // Set before the wrapper exists, so that it finds a usable connection and has none to make.
    Connection().SetState(State::eGameServerConnectionState_SignedIn);
    WrapperConfig config = DeviceConfig();
    PPtr<ScriptedWrapper> op(new ScriptedWrapper(config));
    // Traced through: 13 repeats token 42, 7 draws a new token, 2 repeats that new one, and 0 ends
    // the run, giving four transactions for three retries.
    op->m_Codes = {13, 7, 2, 0};
    // Has to be set before the first frame, since the first transaction is made with it.
    op->m_Token = 42;
    // Each failure asks; Retry makes the transaction again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        for (int i = 0; i < 30 && !ErrorBoxShown(); ++i)
            Step();
        ASSERT_TRUE(ErrorBoxShown()) << attempt;
        EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
        ASSERT_TRUE(Press("MBRETRY"));
    }
    for (int i = 0; i < 30 && !Ended(op); ++i)
        Step();
    ASSERT_TRUE(Ended(op));
    EXPECT_FALSE(op->HasError());
    // Four transactions but one result: the three failures went to the error box instead.
    EXPECT_EQ(op->m_Results, 1);
    ASSERT_EQ(op->m_Tokens.size(), 4u);
    EXPECT_EQ(op->m_Tokens[0], 42u);
    EXPECT_EQ(op->m_Tokens[1], 42u) << "a time-out is repeated with its token";
    EXPECT_NE(op->m_Tokens[2], 42u) << "a server error draws a new token";
    EXPECT_EQ(op->m_Tokens[3], op->m_Tokens[2]) << "NotConnected is repeated with its token";
    // The signed-in connection was there: neither made nor closed.
    EXPECT_FALSE(op->m_ConnectionStarted);
    EXPECT_EQ(Connection().GetConnectionState(), State::eGameServerConnectionState_SignedIn);
}

TEST_F(Wrapper, ACancelledTransactionOffersNoRetry)
{
    struct Case {
        int code;
        bool transactionCancelled;
        bool retry;
    };
    // Code 13 appears with both flags, so the differing outcome can come from the cancellation
    // alone.
    const Case cases[] = {{13, false, true}, {13, true, false}, {7, true, false}, {31, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.transactionCancelled ? " cancelled" : ""));
        WrapperConfig config = DeviceConfig();
        config.NoWaitMsgBox = true;
        PPtr<ScriptedWrapper> op(new ScriptedWrapper(config));
        // The handler is called directly, before any frame has run, so no connection or
        // transaction plays a part in the outcome.
        op->OnError(c.code, c.transactionCancelled, cQGSConnectOnlyTransactionWrapperProcess::StateResult);
        EXPECT_EQ(op->m_RetryAllowed, c.retry);
        // The code is kept in the error list and as the wrapper's own error whether or not a retry
        // is offered.
        EXPECT_TRUE(op->m_Errors.FindError(ETLXErrorSource::GameServer, c.code));
        EXPECT_EQ(op->GetErrorCode(), c.code);
        // Ends this wrapper before the next case makes its own on the same fixture.
        op->Cancel();
        Steps(3);
    }
}

TEST_F(Wrapper, AnInvalidAuthenticationInfoStopsBeforeConnecting)
{
    WrapperConfig config;
    PPtr<ScriptedWrapper> op(new ScriptedWrapper(config));
    // No button is pressed, so the wrapper has to end by itself within these ten frames.
    Steps(10);
    EXPECT_TRUE(Ended(op));
    EXPECT_EQ(op->GetErrorCode(), sTLXErrorObject::CodeNoAuthInfo);
    EXPECT_FALSE(op->m_RetryAllowed);
    EXPECT_TRUE(op->m_Tokens.empty());
    EXPECT_FALSE(op->m_ConnectionStarted);
    EXPECT_EQ(Connection().GetConnectionState(), State::eGameServerConnectionState_Disconnected);
    // The server is new for each test, so an empty address shows that the wrapper never got as far
    // as giving the connection its parameters.
    EXPECT_TRUE(Connection().GetServerAddress().isEmpty());
}

TEST_F(Wrapper, AConnectionItMadeIsClosedAtTheEndUnlessItRunsWithoutBoxAndKeepsIt)
{
    struct Case {
        bool noWaitBox;
        bool disconnectOnStop;
        bool closed;
    };
    // The connection stays open in the middle row alone: with a wait box it is closed even though
    // DisconnectOnStop is false.
    const Case cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.noWaitBox) + std::to_string(c.disconnectOnStop));
        // The second case leaves its connection signed in. Without this reset the third would find
        // it ready, make none of its own, and so have none to close.
        Connection().Disconnect(false);
        Steps(5);
        WrapperConfig config = DeviceConfig();
        config.NoWaitMsgBox = c.noWaitBox;
        config.DisconnectOnStop = c.disconnectOnStop;
        PPtr<ScriptedWrapper> op(new ScriptedWrapper(config));
        StepUntilState(op, cQGSConnectOnlyTransactionWrapperProcess::StateWaitConnection);
        ASSERT_EQ(op->m_State, cQGSConnectOnlyTransactionWrapperProcess::StateWaitConnection);
        // Signed in as the configuration's identity (the server answers its
        // owner only), at the address of the settings.
        EXPECT_EQ(Connection().GetParams().m_ServerAddress, Qv::PureString("127.0.0.1:9"));
        EXPECT_EQ(Connection().GetParams().m_MetricVersion, 3589);
        EXPECT_EQ(Connection().GetParams().m_ConnectionType, PlatformLib::CT_SSL);
        // Must come before the connection turns signed in, because the transaction copies the flag
        // when it is made.
        op->m_HoldTransactions = true;
        Connection().SetState(State::eGameServerConnectionState_SignedIn);
        // Gives the wrapper up to 60 frames to make its transaction, which is held and cannot
        // finish; the check on m_Last tells whether it was made.
        StepUntilState(op, cQGSConnectOnlyTransactionWrapperProcess::StateCompleted);
        ASSERT_TRUE(op->m_Last);
        // Stands in for the link staying up while the transaction runs.
        Connection().SetState(State::eGameServerConnectionState_SignedIn);
        op->m_Last->m_Hold = false;
        op->m_Last->m_Code = 0;
        for (int i = 0; i < 30 && !Ended(op); ++i)
            Step();
        ASSERT_TRUE(Ended(op));
        EXPECT_FALSE(op->HasError());
        // Compares two booleans, so the middle row also demands that the connection is not
        // disconnected.
        EXPECT_EQ(Connection().GetConnectionState() == State::eGameServerConnectionState_Disconnected, c.closed);
    }
}

TEST_F(Wrapper, TheConnectionsFailuresShowTheirTexts)
{
    // The box and the error list may word one failure differently: for 13 the box starts with "No
    // sign-in" while the list says "Maintenance".
    struct Case {
        int code;
        const char* shown;
        const char* listMessage;
    };
    const Case cases[] = {
        {31, "Need internet", "No connection"},
        {70, "No token", "No token"},
        {13, "No sign-in", "Maintenance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Connection().Disconnect(false);
        Steps(5);
        m_ShownBoxes.clear();
        WrapperConfig config = DeviceConfig();
        PPtr<ScriptedWrapper> op(new ScriptedWrapper(config));
        StepUntilState(op, cQGSConnectOnlyTransactionWrapperProcess::StateWaitConnection);
        // The failure has to strike while the wrapper is waiting for its connection, so reaching
        // that state is checked first.
        ASSERT_EQ(op->m_State, cQGSConnectOnlyTransactionWrapperProcess::StateWaitConnection);
        FailConnection(c.code);
        for (int i = 0; i < 30 && !ErrorBoxShown(); ++i)
            Step();
        ASSERT_TRUE(ErrorBoxShown());
        // Compares the beginning only, for instance the first 10 characters for "No sign-in", so
        // the box may go on with further text.
        EXPECT_EQ(Current().text.substr(0, std::string(c.shown).size()), c.shown);
        EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
        EXPECT_EQ(Utf8(op->m_Errors.GetErrorMsg()), c.listMessage);
        EXPECT_TRUE(op->m_Errors.FindError(ETLXErrorSource::GameServer, c.code));
        ASSERT_TRUE(Press("MBCANCEL"));
        for (int i = 0; i < 30 && !Ended(op); ++i)
            Step();
        EXPECT_TRUE(Ended(op));
        // No token was recorded, so the failure ended the run before a transaction was made, and
        // Cancel started no new attempt.
        EXPECT_TRUE(op->m_Tokens.empty());
    }
}

} // namespace
