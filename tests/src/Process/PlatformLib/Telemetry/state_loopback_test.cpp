// Server states against the local game server on loopback over TLS: values
// set before sign-in arrive as changes once a user is known, stored values
// come back after a restart, the periodic full report, users that switch,
// and the account ids of the game-server connection.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/Telemetry/GameServerState.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/systeminfo.h"
#include "support/gameserver/testgameserver.h"
#include "loopback_fixture.h"

namespace stateloopbacktest {

using namespace PlatformLib;
using GameServerTool::TelemetryEventRecord;
using GameServerTool::TelemetryValue;

constexpr int kNoDim = GameServerStateBase::kNoDim;
constexpr int kPushID = 251;
constexpr int kTablesID = 276;
constexpr int kSysIDsID = 450;

// The catalogue's states these tests set.
struct CatalogueStates {
    GameServerBoolState& push = GameServerTelemetryStates::StatePushNotificationEnabled();
    GameServerBoolCollectionState& tables = GameServerTelemetryStates::StateTableDownloaded();
    GameServerStrCollectionState& sysIDs = GameServerTelemetryStates::StateSYSID3();
};

CatalogueStates& States()
{
    static CatalogueStates states;
    return states;
}

// Back to a fresh state object: default value, nothing queued, not
// initialised (a new run of the program).
template<class S>
void Renew(S& state, const std::string& stored)
{
    state.ForgetValues();
    ReadBuffer reader = ReadBuffer::Attach(stored.data(), static_cast<int>(stored.size()));
    state.Read(reader, 12);
}

class StateLoopbackTest : public telemetrytest::TlsLoopbackTest {
protected:
    void SetUp() override
    {
        telemetrytest::TlsLoopbackTest::SetUp();
        telemetrytest::DeclareTunables();
        States();
    }

    // The "StateChanged" events of the state id the server stored so far.
    std::vector<TelemetryEventRecord> Changes(int id) const
    {
        std::vector<TelemetryEventRecord> found;
        for (const TelemetryEventRecord& event : m_server.telemetryEvents())
            if (event.typeId == 1 && event.hasChange && event.change.id == id)
                found.push_back(event);
        return found;
    }
    // Steps until the server stored at least count changes of the id; whole
    // seconds, so a partly filled group goes once its send time-out passed.
    std::vector<TelemetryEventRecord> WaitForChanges(int id, size_t count)
    {
        StepUntilServer([&] { return Changes(id).size() >= count; }, 0.25);
        return Changes(id);
    }
    // Whether an event of the id carried (old, new) as booleans.
    static bool IsBoolChange(const TelemetryEventRecord& event, bool before, bool after)
    {
        return event.change.oldValue == TelemetryValue::ofBool(before) &&
               event.change.newValue == TelemetryValue::ofBool(after);
    }
};

TEST_F(StateLoopbackTest, ValuesSetBeforeSignInArriveAsChangesAndComeBackAfterARestart)
{
    CatalogueStates& states = States();
    Renew(states.push, std::string("\x03\x00", 2));
    ASSERT_TRUE(StartService());
    states.push.Set(true);
    states.push.Set(false);
    states.push.Set(true);
    EXPECT_TRUE(states.push.Get());
    ASSERT_TRUE(SignIn());

    const std::vector<TelemetryEventRecord> changes = WaitForChanges(kPushID, 3);
    ASSERT_GE(changes.size(), 3u);
    EXPECT_TRUE(IsBoolChange(changes[0], false, true));
    EXPECT_TRUE(IsBoolChange(changes[1], true, false));
    EXPECT_TRUE(IsBoolChange(changes[2], false, true));
    EXPECT_FALSE(changes[0].change.hasDimension);
    // Any further one is the first full report: the value twice.
    for (size_t i = 3; i < changes.size(); ++i)
        EXPECT_TRUE(IsBoolChange(changes[i], true, true));
    for (const auto& group : m_server.telemetryGroups())
        EXPECT_TRUE(group.hashValid) << group.why;

    // A restart: the stored value comes back from the user's blob.
    ASSERT_TRUE(StopService());
    Renew(states.push, std::string("\x03\x00", 2));
    EXPECT_FALSE(states.push.Get());
    Service().m_SavingDisabled = false;
    Service().m_StartStep = 0;
    ASSERT_TRUE(StartService());
    EXPECT_TRUE(states.push.Get());
}

TEST_F(StateLoopbackTest, TheFullReportRepeatsEveryState)
{
    CatalogueStates& states = States();
    Renew(states.push, std::string("\x03\x01", 2));
    m_server.setTelemetryConfig(std::string("TelemetryClient:TelemetryClient = {\n"
                                            "  SystemParameters = [\n"
                                            "    Force_state_send_freq_sec = \"5\"\n"
                                            "  ]\n"
                                            "}\n"));
    ASSERT_TRUE(StartService());
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(StepUntilServer([] { return Service().m_ForceStateSendFreq == 5; }));
    const size_t before = WaitForChanges(kPushID, 1).size();
    ASSERT_GE(before, 1u);
    Step(6.0);
    const std::vector<TelemetryEventRecord> after = WaitForChanges(kPushID, before + 1);
    ASSERT_GT(after.size(), before);
    // The state as it stands: nothing set it in this run, so its previous
    // value is still the default beside the stored one.
    EXPECT_TRUE(IsBoolChange(after.back(), false, true));
}

TEST_F(StateLoopbackTest, UsersKeepTheirOwnValuesAndCollectionsStayLive)
{
    CatalogueStates& states = States();
    Renew(states.push, std::string("\x03\x00", 2));
    Renew(states.tables, std::string("\x00\x00", 2));
    ASSERT_TRUE(StartService());
    ASSERT_TRUE(SignIn());
    const Qv::u64 first = Connection().GetUserID();
    ASSERT_TRUE(StepUntil([&] { return Service().GetCurrentUserID() == first; }, 400));
    states.push.Set(true);
    states.tables.GetState(7)->Set(true);

    // Another real user, then the first again: each gets its own values.
    const Qv::u64 second = first + 1;
    Connection().ForceUser(second);
    ASSERT_TRUE(StepUntil([&] { return Service().GetCurrentUserID() == second; }, 400));
    states.push.Set(false);
    states.tables.GetState(7)->Set(false);
    Connection().ForceUser(first);
    ASSERT_TRUE(StepUntil([&] { return Service().GetCurrentUserID() == first; }, 400));
    EXPECT_TRUE(states.push.Get());
    ASSERT_NE(states.tables.FindState(7), nullptr);
    EXPECT_TRUE(states.tables.FindState(7)->Get());
    Connection().ForceUser(second);
    ASSERT_TRUE(StepUntil([&] { return Service().GetCurrentUserID() == second; }, 400));
    EXPECT_FALSE(states.push.Get());

    // The elements read for this user are live: a change is sent.
    const size_t before = Changes(kTablesID).size();
    states.tables.GetState(7)->Set(true);
    const std::vector<TelemetryEventRecord> after = WaitForChanges(kTablesID, before + 1);
    ASSERT_GT(after.size(), before);
    EXPECT_TRUE(after.back().change.hasDimension);
    EXPECT_EQ(after.back().change.dimension, 7);
    EXPECT_TRUE(IsBoolChange(after.back(), false, true));
    EXPECT_EQ(after.back().user, second);
}

TEST_F(StateLoopbackTest, AccountIdsArriveAsUpperCaseDigests)
{
    ASSERT_TRUE(StartService());
    ASSERT_TRUE(SignIn());
    const size_t before = Changes(kSysIDsID).size();
    GameServerConnection::SetSysID(static_cast<eMetricSystemID>(3), Qv::PureString("social-login-3"));
    const std::vector<TelemetryEventRecord> changes = WaitForChanges(kSysIDsID, before + 1);
    ASSERT_GT(changes.size(), before);
    const TelemetryEventRecord* found = nullptr;
    for (size_t i = before; i < changes.size(); ++i)
        if (changes[i].change.hasDimension && changes[i].change.dimension == 3 &&
            !changes[i].change.newValue.text.empty())
            found = &changes[i];
    ASSERT_NE(found, nullptr);
    const std::string digest = found->change.newValue.text;
    ASSERT_EQ(digest.size(), 32u);
    for (char c : digest)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << digest;
}

} // namespace stateloopbacktest
