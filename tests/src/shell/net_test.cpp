// The online-state facade on fake online services: sign-in states, the
// internet flag, the forced sign-in and the platform account; and the
// shell's offline answers without installed services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/System.h"
#include "app_events.h"
#include "net.h"
#include "shelltext.h"
#include "support/online/fakeonlineservices.h"

namespace {

// Drives Net from two sides and compares what its events delivered. FakeOnlineServices answers
// Net's questions about the sign-in state and the internet, while the tests call notice methods
// such as OnSiginStateChanged themselves. Recorder appends each delivered value to a vector, so
// comparing a whole vector checks the values, their order and that no extra event came. NetTest
// registers the recorder before it calls Init, so an event fired by Init would be recorded too.
// The last test stands outside the fixture and builds no fake services.
struct Recorder {
    std::vector<int> user, net, account;
    std::vector<std::string> names;
    std::vector<std::string> connects;
    std::vector<int> callbacks;
    void OnUser(int v) { user.push_back(v); }
    void OnNet(int v) { net.push_back(v); }
    void OnAccount(int v) { account.push_back(v); }
    void OnName(Qv::PureUcs2 name)
    {
        // Narrows each UCS-2 unit to one char. That is enough for the ASCII names used here; other
        // characters would be cut.
        std::string s;
        for (Qv::s32 i = 0; i < name.length(); ++i)
            s += char(name[i]);
        names.push_back(s);
    }
    void OnConnect(cObjectPtr object)
    {
        // The event arrives as a general object pointer. ASSERT_NE leaves this void method when
        // the cast gives null, so the lines after it never read through a null event.
        auto* e = object.Cast<cGameServerConnectEvent>();
        ASSERT_NE(e, nullptr);
        // Joins the two texts as device|system, the same form the expected string of the first
        // test takes. The length is passed along, so the strings need no terminator.
        connects.push_back(std::string(e->GetDeviceType().chars(), size_t(e->GetDeviceType().length())) + "|" +
                           std::string(e->GetOSVersion().chars(), size_t(e->GetOSVersion().length())));
    }
    void OnSignIn(bool result) { callbacks.push_back(result ? 1 : 0); }
};

using shelltest::ucs2;

class NetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user's id and name are in place, but no sign-in state is set. A test that needs a
        // signed-in user calls SetState(4) itself.
        m_services.m_UserID = 4711;
        m_services.m_UserName = ucs2("Ada");
        m_services.SetInternet(true);
        m_net.eUserEvents.RegisterEventHandler(Qv::Delegate<void(int)>::create<&Recorder::OnUser>(&m_record));
        m_net.eNetEvent.RegisterEventHandler(Qv::Delegate<void(int)>::create<&Recorder::OnNet>(&m_record));
        m_net.ePlatformAccountEvent.RegisterEventHandler(
            Qv::Delegate<void(int)>::create<&Recorder::OnAccount>(&m_record));
        m_net.eNameEvent.RegisterEventHandler(Qv::Delegate<void(Qv::PureUcs2)>::create<&Recorder::OnName>(&m_record));
        // This event belongs to the class and not to m_net, so it outlives the fixture. TearDown
        // has to unregister the recorder, or a later connect event would call into a destroyed
        // object.
        cGameServerConnectEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&Recorder::OnConnect>(&m_record));
        m_net.Init();
    }
    void TearDown() override
    {
        cGameServerConnectEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&m_record);
        // Ends sign-in processes a test left open while m_record still exists, because their
        // callbacks point to it.
        m_services.FinishAll(false);
    }

    // Declared before m_net, so it is built first and destroyed last, and Net has services to ask
    // for its whole life.
    zztest::FakeOnlineServices m_services;
    Net m_net;
    Recorder m_record;
};

TEST_F(NetTest, TwoSignedInNoticesFireOnceWithTheConnectEvent)
{
    m_services.SetState(4);
    m_net.OnSiginStateChanged(4);
    // Exactly one entry: a notice that repeats the known signed-in state must not fire again.
    EXPECT_EQ(m_record.user, std::vector<int>{Net::UserSignedIn});
    EXPECT_EQ(m_net.GetGameServerUser().m_ID, 4711);
    EXPECT_EQ(m_net.GetGameServerUser().m_Text, "4711");
    EXPECT_EQ(m_net.GetUserOnlineName(), ucs2("Ada"));
    PlatformLib::System& system = *PlatformLib::System::Get();
    // The expected text is read from the running system, so the test holds on any device name and
    // system version.
    const std::string expected = std::string(system.GetDeviceName().chars(), size_t(system.GetDeviceName().length())) +
                                 "|" +
                                 std::string(system.GetOSVersion().chars(), size_t(system.GetOSVersion().length()));
    EXPECT_EQ(m_record.connects, std::vector<std::string>{expected});
    // Signing out fires once too; states 1 and 3 change nothing.
    m_net.OnSiginStateChanged(3);
    m_net.OnSiginStateChanged(1);
    m_services.SetState(2);
    // The notices 3 and 1 came while the user was signed in and left no entry. Only this one may
    // add UserSignedOut, and it must also invalidate the stored user.
    m_net.OnSiginStateChanged(0);
    EXPECT_EQ(m_record.user, (std::vector<int>{Net::UserSignedIn, Net::UserSignedOut}));
    EXPECT_FALSE(m_net.GetGameServerUser().IsValid());
}

TEST_F(NetTest, NobodySignedInStateZeroFiresNothing)
{
    // Without an earlier user there is nothing to sign out from, so neither 0 nor 2 may produce an
    // event.
    m_net.OnSiginStateChanged(0);
    m_net.OnSiginStateChanged(2);
    EXPECT_TRUE(m_record.user.empty());
    EXPECT_TRUE(m_record.connects.empty());
}

TEST_F(NetTest, InitTakesTheCurrentState)
{
    m_services.SetState(4);
    // A second facade that gets no notice at all: Init itself must ask the services and find the
    // user. Type 17 with a null User is the answer when no platform account is logged in.
    Net other;
    other.Init();
    EXPECT_TRUE(other.GetGameServerUser().IsValid());
    EXPECT_EQ(other.GetThirdpartyAuthInfo().Type, 17);
    EXPECT_TRUE(other.GetThirdpartyAuthInfo().User.isNull());
}

TEST_F(NetTest, UserOnlineNeedsInternetAndUpdateFiresOnChangesOnly)
{
    m_services.SetState(4);
    // Init cleared the flag; Update has not run yet.
    EXPECT_FALSE(m_net.IsUserOnline());
    m_net.Update();
    EXPECT_TRUE(m_net.IsUserOnline());
    m_net.Update();
    m_services.SetInternet(false);
    // IsInternet reports the loss at once, before Update has run, while the net event waits for
    // Update.
    EXPECT_FALSE(m_net.IsInternet());
    m_net.Update();
    m_net.Update();
    EXPECT_FALSE(m_net.IsUserOnline());
    // Losing the internet only takes the user offline; the signed-in user stays valid.
    EXPECT_TRUE(m_net.GetGameServerUser().IsValid());
    m_services.SetInternet(true);
    m_net.Update();
    // Five Update calls give three entries: internet on, off and on again. The value is 1 even for
    // the loss, so a listener has to ask for the state.
    EXPECT_EQ(m_record.net, (std::vector<int>{1, 1, 1}));
}

TEST_F(NetTest, ForcedSignInStartsTheProcessWithItsRecord)
{
    const auto callback = Qv::Delegate<void(bool)>::create<&Recorder::OnSignIn>(&m_record);
    // False means that a sign-in was needed and a process has been started; the result comes later
    // through the callback.
    EXPECT_FALSE(m_net.ForceSignInIfNeeded(callback));
    const auto& started = m_services.Started();
    ASSERT_EQ(started.size(), 1u);
    const sQGSConnectConfig& c = started[0];
    EXPECT_EQ(std::vector<int>({c.flag0, c.flag1, c.flag2, c.flag3, c.first, c.second, c.flag4, c.flag5, c.mode}),
              std::vector<int>({0, 0, 1, 0, -1, -1, 0, 1, 1}));
    EXPECT_FALSE(c.last);
    // Describe puts first and second before the flags, unlike the list above: -1 -1, then flag0 to
    // flag5 as 0 0 1 0 0 1, then mode 1 and last.
    EXPECT_EQ(zztest::FakeOnlineServices::Describe(c), "-1 -1 0 0 1 0 0 1 1 false");
    m_services.FinishAll(true);
    EXPECT_EQ(m_record.callbacks, std::vector<int>{1});

    // Without internet, even a signed-in user needs the process.
    m_services.SetState(4);
    m_services.SetInternet(false);
    EXPECT_FALSE(m_net.ForceSignInIfNeeded(callback));
    // One and not two, because FinishAll emptied the list of started processes.
    EXPECT_EQ(m_services.Started().size(), 1u);
    m_services.FinishAll(false);
    // With internet and the user: nothing to do.
    m_services.SetInternet(true);
    EXPECT_TRUE(m_net.ForceSignInIfNeeded(callback));
    EXPECT_EQ(m_services.Started().size(), 0u);
    // The 0 comes from FinishAll(false). The call that returned true added nothing, so a caller
    // must go on by itself after true and not wait for the callback.
    EXPECT_EQ(m_record.callbacks, (std::vector<int>{1, 0}));
}

TEST_F(NetTest, PlatformAccountAndTheOnlineName)
{
    m_net.OnUserLoggedIn(Qv::String("G:1234"), Qv::PureString("ada"));
    sQGSAuthInfo info = m_net.GetThirdpartyAuthInfo();
    EXPECT_EQ(info.Type, 1);
    // The auth info carries the id, the first argument, and not the name given beside it.
    EXPECT_EQ(info.User.view(), "G:1234");
    EXPECT_TRUE(m_net.IsPlatformAccountLoggedIn());
    m_net.OnUserLoggedOut(Qv::String("G:1234"));
    info = m_net.GetThirdpartyAuthInfo();
    EXPECT_EQ(info.Type, 17);
    EXPECT_TRUE(info.User.isNull());
    EXPECT_FALSE(m_net.IsPlatformAccountLoggedIn());
    // A login is reported as 1 and a logout as 2.
    EXPECT_EQ(m_record.account, (std::vector<int>{1, 2}));

    m_net.SetUserOnlineName(ucs2("Grace"));
    EXPECT_EQ(m_net.GetUserOnlineName(), ucs2("Grace"));
    EXPECT_EQ(m_record.names, std::vector<std::string>{"Grace"});
}

TEST_F(NetTest, InitKeepsTheGameCentrePlayerSignedInBefore)
{
    // The start-up signs the game-centre player in, then starts the facade.
    Net fresh;
    // The login comes before Init on purpose: Init must not reset an account that is already
    // there.
    fresh.OnUserLoggedIn(Qv::String("G:1234"), Qv::PureString("ada"));
    fresh.Init();
    EXPECT_TRUE(fresh.IsPlatformAccountLoggedIn());
    sQGSAuthInfo info = fresh.GetThirdpartyAuthInfo();
    EXPECT_EQ(info.Type, 1);
    EXPECT_EQ(info.User.view(), "G:1234");
    // Without a player the facade starts with nobody.
    Net nobody;
    nobody.Init();
    EXPECT_FALSE(nobody.IsPlatformAccountLoggedIn());
    info = nobody.GetThirdpartyAuthInfo();
    EXPECT_EQ(info.Type, 17);
    EXPECT_TRUE(info.User.isNull());
}

} // namespace

TEST(NetOffline, WithoutServicesNobodySignsInAndASignInFailsAtOnce)
{
    Recorder record;
    Net offline;
    offline.Init();
    offline.Update();
    EXPECT_FALSE(offline.IsInternet());
    EXPECT_FALSE(offline.IsUserOnline());
    EXPECT_EQ(GetOnlineServices().GetGameServerState(), 0);
    EXPECT_FALSE(offline.ForceSignInIfNeeded(Qv::Delegate<void(bool)>::create<&Recorder::OnSignIn>(&record)));
    // The callback has run with false before ForceSignInIfNeeded returned, so a caller must be
    // ready for it inside the call.
    EXPECT_EQ(record.callbacks, std::vector<int>{0});
}
