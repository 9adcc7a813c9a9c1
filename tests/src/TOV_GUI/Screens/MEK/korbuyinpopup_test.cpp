// The continue offer on the popup layer with the program's own movie
// ("buyin_popup.cfg"), over the real ad system with a scripted provider and
// a scripted clock, token count, connection and token purchase: the buttons
// each variant shows, the advertisement's press, end and cool-down, the
// token press in each state, Back, the token count following the
// boosters-changed event, and a game end's buy-in answered through the
// popup the program's layer configuration binds.
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AdSystem/AdSystemManager.h"
#include "TOV_GUI/Screens/MEK/BuyInScreenResponse.h"
#include "Game/BuyInHandler.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/KORSyncPlayedGamesProcess.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBuyInProcess.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/MEK/KORBuyInPopupScreen.h"
#include "applet.h"
#include "net.h"
#include "producttestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "support/online/fakeonlineservices.h"
#include "user_profile.h"

// A provider for these tests: answers whether it has a rewarded
// advertisement and ends a show after some frames, with or without error.
class cBuyInTestAdProvider : public cAdProviderBase {
    // Providers names this class by its string in the ad configuration, so the ad system can only
    // create it through this registration.
    RTI_DECLARE_CLASS_WITH(cBuyInTestAdProvider, tAdProviderRTIClass)
public:
    // Shared by all instances, because the ad system creates the providers itself and a test holds
    // no pointer to them. The counters run on until SetUp replaces the whole struct, so a test
    // that shows two advertisements sees shows go to 1 and then 2.
    struct sScript {
        bool rewarded = true;
        int frames = 5;
        bool error = false;
        int checks = 0;
        int shows = 0;
    };
    static sScript& Script()
    {
        static sScript script;
        return script;
    }
    // The providers now in existence. The constructor adds and the destructor removes the
    // instance, so Frame can walk this list without meeting a dead pointer when the ad system
    // drops its providers.
    static std::vector<cBuyInTestAdProvider*>& Live()
    {
        static std::vector<cBuyInTestAdProvider*> live;
        return live;
    }
    cBuyInTestAdProvider() { Live().push_back(this); }
    ~cBuyInTestAdProvider() override { std::erase(Live(), this); }
    bool IsRewardedAdAvailable() override
    {
        ++Script().checks;
        return Script().rewarded;
    }
    // Starts the countdown and returns at once; the end comes later, from Tick. The script's
    // frames must be above zero, since Tick does nothing while m_Left is 0 and the show would then
    // not end.
    void ShowRewardedAd() override
    {
        ++Script().shows;
        m_Left = Script().frames;
    }
    // Counts a running show down and ends it once. With frames at 5 the fifth call brings m_Left
    // to 0 and sets m_Finished; later calls stop at the first test. The error is read from the
    // script at that moment, not when the show began, and is stored before m_Finished, so a
    // finished show already carries its outcome.
    void Tick()
    {
        if (m_Left > 0 && --m_Left == 0) {
            m_Error = Script().error;
            m_Finished = true;
        }
    }

private:
    int m_Left = 0;
};
RTI_DEFINE_CLASS_WITH(cBuyInTestAdProvider, tAdProviderRTIClass)
void cBuyInTestAdProvider::InitClass(cClassRTIBase* rti, cBuyInTestAdProvider* p)
{
    rti->AddParent<cAdProviderBase>(p);
}

namespace buyinpopuptest {

using BuyInPopup = cKORBuyInPopupScreen;
namespace Parameters = PlatformLib::GameServerTelemetryParameters;
using zzgui::asciiOf;

// The scripted clock counts in units of 1/2^24 second, so a second is 16777216 units and whole
// seconds convert by multiplying.
constexpr Qv::s64 kSecond = Qv::s64(1) << 24;

// What the popup asks of the program, scripted.
struct FakeWorld {
    int tokens = 0;
    bool internet = true;
    bool signedIn = true;
    bool synced = true;
    // Starts a million seconds in, so the stamp of 0 that SetUp writes to the user profile lies
    // well in the past and no cool-down is running.
    Qv::u64 now = Qv::u64(1000000) * Qv::u64(kSecond);
    int purchases = 0;
};
// A global because the service lambdas below capture nothing. SetUp assigns a fresh FakeWorld, so
// a test states only what differs from no tokens, online, signed in and synchronised.
FakeWorld gWorld;

// A token purchase that the test ends by hand through End, which lets it check that the popup
// stays open while the purchase is still running.
class FakePurchase : public PlatformLib::Process {
public:
    FakePurchase() : PlatformLib::Process(Qv::PureString("FakePurchase"), false) {}
    bool OnWork(double) override { return false; }
    // The error goes in before the state changes, so whoever sees the process finished also finds
    // the error already there.
    void End(bool error)
    {
        if (error)
            SetError(5);
        SetState(PlatformLib::eProcessState::Finished);
    }
};
// The test's own handle on the latest purchase. Each new purchase replaces it, so End must be
// called on one before the token button is pressed again.
PlatformLib::PPtr<FakePurchase> gPurchase;

// The entries are matched to the members of sServices by position: token count, internet, signed
// in, clock synchronised, current time, start a purchase. The order here has to follow any change
// of that struct.
const BuyInPopup::sServices kFakeServices = {
    [] { return gWorld.tokens; },
    [] { return gWorld.internet; },
    [] { return gWorld.signedIn; },
    [] { return gWorld.synced; },
    [] { return gWorld.now; },
    [] {
        // Counted here, so a test can tell that a press started no purchase even though the popup
        // stayed open in either case.
        ++gWorld.purchases;
        gPurchase = new FakePurchase;
        return PlatformLib::PPtr<PlatformLib::Process>(gPurchase.Get());
    },
};

// The device clock the game-server clock falls back on while it has not
// synchronised: the scripted server time, so that the stamp an
// advertisement press sets is measured on the same clock.
Qv::s64 ScriptedDeviceClock() { return static_cast<Qv::s64>(gWorld.now); }

// The line of the program's layer configuration that starts with the key
// (empty, with a test failure, when it has none).
std::string ProgramBinding(const std::string& key)
{
    std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
    std::string line;
    // With position 0, rfind matches at the start of the line and nowhere else. The added space
    // keeps a longer key with the same beginning from matching. Just this one line is returned, so
    // the binding has to fit on a single line of layers.cfg.
    while (std::getline(in, line))
        if (line.rfind(key + " ", 0) == 0)
            return line + "\n";
    ADD_FAILURE() << "no " << key << " in the program's layers.cfg";
    return std::string();
}

// Builds the packages on the first call and hands the same object to every later test. It is never
// deleted, so it outlives each driver made from it.
zzgui::GuiPackages& BuyInPackages()
{
    static zzgui::GuiPackages* packages = [] {
        const std::string gui = std::string(ZZ_PROGRAM_DATA_DIR) + "gui/";
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, gui);
        p->config["buyin_popup.cfg"] = zzgui::packedConfig(gui, "buyin_popup.cfg");
        // The backdrop model supplies the camera Cam_GUI, which the popup layer's Camera entry
        // below asks for by name. Renaming it in one place needs the other changed too.
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        // The popup layer over a plain backdrop, with the program's own
        // binding of the popup's name to its handler and movies.
        p->config["buyin_menu.cfg"] = "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }\n"
                                      "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI\n"
                                      "  LandscapeMovie = backdrop.cfg PortraitMovie = backdrop.cfg }\n" +
                                      ProgramBinding("PopupScreens.BuyInPopupScreen");
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // lambda must return p.
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Each key has its own short text, so comparing a caption also proves which key was looked up. The
// token text has a key ending in _v3 but none ending in _V3 or _V4; for those two postfixes the
// tests expect the plain text, "Plain 1".
const char* const kBuyInStrings = "[BUYIN_YOUVE_LOST_YOUR_LAST_BALL]{Lost}\n[BUYIN_NUMBER]{Tokens %n}\n"
                             "[BUYIN_FOR_TOKEN]{Plain %n}\n[BUYIN_FOR_TOKEN_v3]{Lower %n}\n"
                             "[BUYIN_FOR_TOKEN_V2]{Two %n}\n[BUYIN_FREE_FOR_AD]{Ad}\n[BUYIN_FREE_FOR_AD_V3]{Ad three}\n"
                             "[BUYIN_FREE_FOR_AD_V2]{Ad two}\n[BUYIN_FREE_FOR_AD_V4]{Ad four}\n"
                             "[BUYIN_FREE_FOR_AD_COOLDOWN]{Wait %n:%n}\n[OR]{or}\n[BUYIN_NO_THANKS]{No}\n"
                             "[GO_ONLINE]{Online}\n[QGS_SIGNIN_ERROR]{Sign in}\n[MBOK]{OK}\n";

// Records the answers the popup sends, in order. The tests see 0 for the advertisement, 1 for the
// token and 2 for Back. These are separate from the instance's m_Result, which is 2, 0 and 6 for
// the same choices when they succeed.
struct Responses {
    std::vector<int> answers;
    // The cast is unchecked. It holds because On is registered with the event of
    // cBuyInScreenResponse itself and with no other.
    void On(cObjectPtr e) { answers.push_back(static_cast<cBuyInScreenResponse*>(e.m_Object)->m_Response); }
};

class BuyInPopupTest : public ::testing::Test {
protected:
    // Puts the global state the popup reads into a known condition before the GUI starts, then
    // starts the driver, the popup layer and the ad system in that order. A failed ASSERT in here
    // skips the test body but TearDown still runs, so it has to cope with members that were not
    // yet set.
    void SetUp() override
    {
        // The script machine has to be open before the classes register with it on the next line.
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        gWorld = FakeWorld();
        gPurchase = nullptr;
        cBuyInTestAdProvider::Script() = cBuyInTestAdProvider::sScript();
        BuyInPopup::SetServices(&kFakeServices);
        // The clock is replaced before the Reset, so that the game-server clock starts again from
        // scripted time and not from the real device clock.
        PlatformLib::GameServerTime::SetClock(&ScriptedDeviceClock);
        PlatformLib::GameServerTime::Get()->Reset();
        m_Config = cKOROnlineConfig::Get();
        // With the buy button disabled and no tokens, the popup shows just the centred
        // advertisement button and Back. Tests that need the token button either own a token or
        // set this to false.
        Parameters::ParameterBuyInScreenBuyButtonDisabled().SetLocalValue(true);
        Parameters::ParameterBuyInMesssageKeyPostfix().SetLocalValue(Qv::String());
        Parameters::ParameterWatchAdForBuyInPopupTimer().SetLocalValue(0);
        // With an empty postfix "hun" selects the plain variant, while "eng" would select the
        // English one and with it other button ids.
        gApplet.SetLanguageCode(Qv::PureString("hun"));
        userProfile.m_GameServer.m_Values.watchAdTimeStamp = 0;
        cBuyInScreenResponse::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&Responses::On>(&m_Responses));

        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(BuyInPackages());
        m_Layer = zzgui::startPopupMenu(*m_Driver, "buyin_menu.cfg");
        ASSERT_NE(m_Layer, nullptr);
        // Installed before Providers runs, which uses m_Ads without checking it.
        m_Ads = cAdSystemManagerImpl::Install();
        Providers(true);
    }
    void TearDown() override
    {
        // Done first, because frames still run below and the handler points into this fixture,
        // which is destroyed after the test.
        cBuyInScreenResponse::s_ClassRTI.GetEvent().UnregisterEventHandler(&m_Responses);
        if (m_Driver) {
            // Lets a show that is still running come to its end, for at most 200 frames, before
            // the GUI goes. The test of m_Ads covers a SetUp that stopped before the ad system was
            // installed.
            for (int i = 0; i < 200 && m_Ads && m_Ads->GetState() != 0; ++i)
                Frame();
            zzgui::endAllBoxes(*m_Driver);
        }
        // The GUI is destroyed while the scripted services and clock are still in place, so a
        // popup that is torn down here does not turn to the real ones.
        m_Driver.reset();
        BuyInPopup::SetServices(nullptr);
        PlatformLib::GameServerTime::SetClock(nullptr);
        PlatformLib::GameServerTime::Get()->Reset();
        // The parameters, language, profile stamp and network state belong to the whole process,
        // so a value left behind would reach the tests that run afterwards.
        Parameters::ParameterAdSystem_IOS().SetLocalValue(Qv::String());
        Parameters::ParameterBuyInScreenBuyButtonDisabled().SetLocalValue(true);
        Parameters::ParameterBuyInMesssageKeyPostfix().SetLocalValue(Qv::String());
        Parameters::ParameterWatchAdForBuyInPopupTimer().SetLocalValue(0);
        gApplet.SetLanguageCode(Qv::PureString("eng"));
        userProfile.m_GameServer.m_Values.watchAdTimeStamp = 0;
        gPurchase = nullptr;
        gQANGameServer.SetRestrictedUser(false);
        net.Init();
    }
    // With a provider the ad system can show rewarded advertisements;
    // without one none can.
    void Providers(bool one)
    {
        // The ad system builds its providers from this configuration text; an empty text leaves it
        // with none. The new text is applied by calling the config-changed handler directly,
        // followed by two frames before the count is checked.
        Parameters::ParameterAdSystem_IOS().SetLocalValue(
            Qv::String(Qv::PureString(one ? "A = { Class = cBuyInTestAdProvider Name = A }\n" : "")));
        m_Ads->OnOnlineConfigChanged(PlatformLib::Serializer(), PlatformLib::eTitleConfigSource(0));
        Frame();
        Frame();
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_EQ(m_Ads->GetProviders().getCount(), one ? 1 : 0);
    }
    // One step of the whole setup. Providers tick before the GUI frame, so an advertisement that
    // ends now is already finished when the ad system and popup look at it in the same frame.
    // Tests should use this instead of calling the driver's frame, or a running advertisement
    // would never end.
    void Frame()
    {
        for (cBuyInTestAdProvider* p : cBuyInTestAdProvider::Live())
            p->Tick();
        m_Driver->frame();
    }
    // A new offer, run until the popup is fully shown.
    bool Open()
    {
        // The fixture keeps its own reference, so m_Result and m_Accepted can still be read after
        // the popup has closed and let go of the instance.
        m_Instance = new cKORBuyInMBoxInstance(2);
        cGUIMsgBoxHandler::Get()->OpenMsgBox(m_Instance.Get(), 0);
        return zzgui::untilPopupShown(*m_Driver, *m_Layer);
    }
    // Waits up to 180 frames until the instance is neither open nor held. The condition is
    // evaluated again after the loop, so running out of frames returns false and does not pass for
    // an end.
    bool UntilEnded()
    {
        for (int i = 0; i < 180 && (m_Instance->m_Open || m_Instance->m_Held); ++i)
            Frame();
        return !m_Instance->m_Open && !m_Instance->m_Held;
    }
    // Looks the handler up afresh on each call and returns null when the screen is missing or has
    // another handler. Shown and Press use the result unchecked, so they need the popup's screen
    // to exist.
    BuyInPopup* Screen() const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString("BuyInPopupScreen"));
        return screen ? dynamic_cast<BuyInPopup*>(screen->GetHandler()) : nullptr;
    }
    // The ids of the buttons shown.
    std::vector<int> Shown() const
    {
        std::vector<int> ids;
        // The ids are collected in ascending order, so expected lists must be sorted as well, as
        // in {0, 5, 15}.
        for (int id = 0; id < BuyInPopup::ButtonCount; ++id)
            if (Screen()->GetButton(id)->IsActive())
                ids.push_back(id);
        return ids;
    }
    // The game-server clock starts at the scripted time at once before a
    // press, so that the stamp an advertisement's press sets is measured
    // from it.
    void Press(int id)
    {
        PlatformLib::GameServerTime::Get()->Reset();
        // Event 0 is a click. It goes straight to the component group without any hit test, so
        // even a disabled button can be pressed this way, which the test without a provider relies
        // on.
        Screen()->GetComponentGroup()->OnComponentEvent(0, id);
    }
    // Back, and the popup gone.
    void Decline()
    {
        Press(BuyInPopup::ButtonBack);
        ASSERT_TRUE(UntilEnded());
    }
    void EndBoosterHandler()
    {
        // GetIfCreated does not bring a handler into being just to end it. The reference taken
        // here keeps the process alive through Shutdown, so IsEnded can still be asked afterwards.
        PlatformLib::PPtr<PlatformLib::Process> handler(cMEKBoosterHandler::GetIfCreated());
        if (!handler)
            return;
        handler->Shutdown();
        for (int i = 0; i < 60 && !handler->IsEnded(); ++i)
            Frame();
        EXPECT_TRUE(handler->IsEnded());
    }
    void Advance(Qv::s64 seconds)
    {
        // Advance(60) adds 60 * 16777216 = 1006632960 units. The Reset that follows makes the
        // game-server clock start again from the new time; otherwise it and the scripted clock
        // could disagree.
        gWorld.now += Qv::u64(seconds * kSecond);
        PlatformLib::GameServerTime::Get()->Reset();
    }

    zzgui::TestStrings m_Strings{kBuyInStrings};
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // This pointer and m_Ads are borrowed and null until SetUp reaches them. The layer belongs to
    // the GUI that m_Driver runs and must not be used after the driver is reset.
    cGUIPopupScreenLayer* m_Layer = nullptr;
    cAdSystemManagerImpl* m_Ads = nullptr;
    cKOROnlineConfig* m_Config = nullptr;
    PlatformLib::PPtr<cKORBuyInMBoxInstance> m_Instance;
    Responses m_Responses;
};

} // namespace buyinpopuptest

using namespace buyinpopuptest;

TEST(BuyInPopupRules, TheVariantFollowsThePostfixInAnyCaseThenTheLanguage)
{
    // The variant ignores the postfix's case, but the advertisement's key compares it exactly:
    // "_v3" gives VariantV3 with the plain key, "_V3" the same variant with the _V3 key. An
    // unknown postfix such as "_V5" falls through to the language, where only "eng" counts as
    // English and "en" does not.
    const struct {
        const char* postfix;
        const char* language;
        int variant;
        const char* adKey;
    } cases[] = {
        {"", "hun", BuyInPopup::VariantPlain, "BUYIN_FREE_FOR_AD"},
        {"", "eng", BuyInPopup::VariantEnglish, "BUYIN_FREE_FOR_AD"},
        {"", "en", BuyInPopup::VariantPlain, "BUYIN_FREE_FOR_AD"},
        {"_V2", "eng", BuyInPopup::VariantV2, "BUYIN_FREE_FOR_AD_V2"},
        {"_v3", "hun", BuyInPopup::VariantV3, "BUYIN_FREE_FOR_AD"},
        {"_V3", "hun", BuyInPopup::VariantV3, "BUYIN_FREE_FOR_AD_V3"},
        {"_V4", "hun", BuyInPopup::VariantV4, "BUYIN_FREE_FOR_AD_V4"},
        {"_V5", "eng", BuyInPopup::VariantEnglish, "BUYIN_FREE_FOR_AD"},
        {"_V", "hun", BuyInPopup::VariantPlain, "BUYIN_FREE_FOR_AD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuyInPopup::ChooseVariant(Qv::PureString(c.postfix), Qv::PureString(c.language)), c.variant)
            << c.postfix << " " << c.language;
        EXPECT_EQ(BuyInPopup::AdCaptionKey(Qv::PureString(c.postfix)), Qv::PureString(c.adKey)) << c.postfix;
    }
}

TEST(BuyInPopupRules, TheCooldownDropsWholeHours)
{
    // Minutes are taken modulo 60 and the hours are discarded. 5400 seconds are 90 minutes and
    // show as 30:00; 86461 seconds are 24 hours, 1 minute and 1 second and show as 1 and 1; a full
    // 3600 gives 0 and 0.
    const struct {
        Qv::u64 seconds;
        int minutes, secs;
    } cases[] = {{5400, 30, 0}, {59, 0, 59}, {3600, 0, 0}, {86400 + 61, 1, 1}, {3599, 59, 59}, {0, 0, 0}};
    for (const auto& c : cases) {
        // Starting from -1 makes a part that was never written fail, even in the rows that expect
        // 0.
        int m = -1;
        int s = -1;
        BuyInPopup::CooldownParts(c.seconds, m, s);
        EXPECT_EQ(m, c.minutes) << c.seconds;
        EXPECT_EQ(s, c.secs) << c.seconds;
    }
}

TEST(BuyInPopupRules, TheInstanceIsTheLeastUrgentPopupOfItsScreen)
{
    // A fresh instance must already read as not accepted, with choice -1 and no timer, so an offer
    // that closes without a press cannot be taken for a yes. The constructor's argument comes back
    // as the table id.
    PlatformLib::PPtr<cKORBuyInMBoxInstance> instance(new cKORBuyInMBoxInstance(3));
    EXPECT_EQ(instance->m_ScreenName, Qv::PureString("BuyInPopupScreen"));
    EXPECT_EQ(instance->m_ActivationValue, 0);
    EXPECT_EQ(instance->m_Priority, 127);
    EXPECT_EQ(instance->m_Channel, 0);
    EXPECT_EQ(instance->m_Accepted, 0);
    EXPECT_EQ(instance->m_TimerEnabled, 0);
    EXPECT_EQ(instance->GetTableId(), 3);
    EXPECT_EQ(instance->GetTimeLeft(), 0.0f);
    EXPECT_EQ(instance->GetChoice(), -1);
    EXPECT_FALSE(instance->IsAccepted());
}

TEST_F(BuyInPopupTest, EachConfigurationShowsItsVariantsButtons)
{
    // The ids follow the variant's number n: plain 0, English 1, V2 2, V3 3, V4 4. With a token
    // owned or buying enabled, the pair n and n + 5 is shown with the "or" text between them;
    // otherwise the centred advertisement button 10 + n stands alone. Back is 15 in each row. For
    // example "_v3" with buying enabled gives 3, 8 and 15, and an owned token brings the pair even
    // when buying is disabled.
    const struct {
        int tokens;
        bool disabled;
        const char* postfix;
        const char* language;
        std::vector<int> shown;
        const char* orText;
        const char* tokenText;
    } cases[] = {
        {0, true, "", "hun", {10, 15}, "", ""},
        {0, true, "", "eng", {11, 15}, "", ""},
        {0, false, "", "hun", {0, 5, 15}, "or", "Plain 1"},
        {0, false, "", "eng", {1, 6, 15}, "or", "Plain 1"},
        {0, false, "_v3", "eng", {3, 8, 15}, "or", "Lower 1"},
        {0, false, "_V2", "eng", {2, 7, 15}, "or", "Two 1"},
        {0, true, "_V4", "hun", {14, 15}, "", ""},
        {1, true, "", "hun", {0, 5, 15}, "or", "Plain 1"},
        {1, true, "_V3", "hun", {3, 8, 15}, "or", "Plain 1"},
        {1, false, "_V4", "eng", {4, 9, 15}, "or", "Plain 1"},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.tokens) + (c.disabled ? " disabled " : " enabled ") + c.postfix +
                                  " " + c.language;
        gWorld.tokens = c.tokens;
        Parameters::ParameterBuyInScreenBuyButtonDisabled().SetLocalValue(c.disabled);
        Parameters::ParameterBuyInMesssageKeyPostfix().SetLocalValue(Qv::String(Qv::PureString(c.postfix)));
        gApplet.SetLanguageCode(Qv::PureString(c.language));
        ASSERT_TRUE(Open()) << label;
        Frame();
        EXPECT_EQ(Shown(), c.shown) << label;
        EXPECT_EQ(asciiOf(Screen()->GetOrText()), c.orText) << label;
        EXPECT_EQ(asciiOf(Screen()->GetTokenCaption()), c.tokenText) << label;
        // Proves that the popup now serves this row's instance and not the one from the row
        // before.
        EXPECT_EQ(Screen()->GetInstance(), m_Instance.Get()) << label;
        // The ad caption compares the postfix exactly.
        const std::string postfix = c.postfix;
        EXPECT_EQ(asciiOf(Screen()->GetAdCaption()), postfix == "_V2"   ? "Ad two"
                                                     : postfix == "_V3" ? "Ad three"
                                                     : postfix == "_V4" ? "Ad four"
                                                                        : "Ad")
            << label;
        EXPECT_TRUE(Screen()->GetAdButton()->IsButtonEnabled()) << label;
        // Each row has to close its popup, or the next Open would find the previous offer still on
        // the layer. Closing by Back also checks result 6 and no acceptance in every
        // configuration.
        Decline();
        EXPECT_EQ(m_Instance->m_Result, 6) << label;
        EXPECT_FALSE(m_Instance->IsAccepted()) << label;
    }
}

TEST_F(BuyInPopupTest, AWatchedAdvertisementContinuesAndAFailedOneGivesUp)
{
    // Both rounds run in one test without a fresh SetUp. That works because the cool-down timer is
    // 0, so the first advertisement does not block the second, and because the answers are cleared
    // at the start of each round.
    for (bool error : {false, true}) {
        cBuyInTestAdProvider::Script().error = error;
        m_Responses.answers.clear();
        ASSERT_TRUE(Open()) << error;
        Press(BuyInPopup::ButtonAdCentered);
        // The answer 0 goes out with the press, before the advertisement has ended. Whether the
        // player continues is decided later and shows in the instance alone: result 2 and accepted
        // after a good show, result 6 and not accepted after an error.
        EXPECT_EQ(m_Responses.answers, std::vector<int>{0}) << error;
        EXPECT_TRUE(m_Instance->m_Open) << "the popup waits for the advertisement's end";
        ASSERT_TRUE(UntilEnded()) << error;
        // The script is not reset between the rounds, so the count has reached 2 in the second
        // one.
        EXPECT_EQ(cBuyInTestAdProvider::Script().shows, error ? 2 : 1);
        EXPECT_EQ(m_Instance->m_Result, error ? 6 : 2) << error;
        EXPECT_EQ(m_Instance->m_Accepted, error ? 0 : 1) << error;
    }
}

TEST_F(BuyInPopupTest, WithoutAnyProviderTheAdButtonIsDisabledAndItsPressContinuesAtOnce)
{
    Providers(false);
    ASSERT_TRUE(Open());
    Frame();
    EXPECT_FALSE(Screen()->IsAdAvailable());
    EXPECT_FALSE(Screen()->GetAdButton()->IsButtonEnabled()) << "disabled, not hidden";
    EXPECT_TRUE(Screen()->GetAdButton()->IsActive());
    // The click bypasses the disabled state. With no advertisement to wait for, the popup closes
    // with the same result 2 and acceptance as after a watched one.
    Press(BuyInPopup::ButtonAdCentered);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Instance->m_Result, 2);
    EXPECT_EQ(m_Instance->m_Accepted, 1);
}

TEST_F(BuyInPopupTest, TheAdvertisementsCooldownCountsMinutesAndSecondsThenAsksAgain)
{
    // An hour and a half, chosen so that the caption also shows what happens to whole hours: 90
    // minutes appear as 30:00.
    Parameters::ParameterWatchAdForBuyInPopupTimer().SetLocalValue(5400);
    ASSERT_TRUE(Open());
    Press(BuyInPopup::ButtonAdCentered);
    ASSERT_TRUE(UntilEnded());
    // The stamp is the time the cool-down ends, not the time of the press: scripted now plus 5400
    // seconds, within half a second.
    EXPECT_NEAR(double(userProfile.m_GameServer.m_Values.watchAdTimeStamp - gWorld.now) / double(kSecond), 5400.0, 0.5);

    ASSERT_TRUE(Open());
    Frame();
    EXPECT_EQ(asciiOf(Screen()->GetAdCaption()), "Wait 30:00") << "whole hours are not shown";
    EXPECT_FALSE(Screen()->GetAdButton()->IsButtonEnabled());
    EXPECT_TRUE(Screen()->IsCooldownShown());
    // Moves on 5341 seconds, which leaves 59 of the 5400. The next step of 60 seconds passes the
    // end by one, so the cool-down is over and not merely at zero.
    Advance(5400 - 59);
    Frame();
    EXPECT_EQ(asciiOf(Screen()->GetAdCaption()), "Wait 00:59");
    // Taken while the cool-down still runs, so the increase seen below comes from its end and from
    // nothing earlier.
    const int checks = cBuyInTestAdProvider::Script().checks;
    Advance(60);
    Frame();
    EXPECT_EQ(asciiOf(Screen()->GetAdCaption()), "Ad");
    EXPECT_TRUE(Screen()->GetAdButton()->IsButtonEnabled());
    const int asked = cBuyInTestAdProvider::Script().checks;
    EXPECT_GT(asked, checks) << "availability asked once more";
    Frame();
    Frame();
    EXPECT_EQ(cBuyInTestAdProvider::Script().checks, asked) << "and only once";
    // An unsynchronised clock disables the button.
    gWorld.synced = false;
    Frame();
    EXPECT_FALSE(Screen()->GetAdButton()->IsButtonEnabled());
    Decline();
}

TEST_F(BuyInPopupTest, ATimerOfZeroStampsNowAndShowsNoCooldown)
{
    // The timer is still the 0 from SetUp, so the press stamps the current time itself. One second
    // later that stamp is in the past and the button must be usable again.
    ASSERT_TRUE(Open());
    Press(BuyInPopup::ButtonAdCentered);
    ASSERT_TRUE(UntilEnded());
    EXPECT_NEAR(double(userProfile.m_GameServer.m_Values.watchAdTimeStamp - gWorld.now) / double(kSecond), 0.0, 0.5);
    // The next offer, a moment later.
    Advance(1);
    ASSERT_TRUE(Open());
    Frame();
    EXPECT_EQ(asciiOf(Screen()->GetAdCaption()), "Ad");
    EXPECT_TRUE(Screen()->GetAdButton()->IsButtonEnabled());
    Decline();
}

TEST_F(BuyInPopupTest, TheTokenPressSpendsBuysOrExplainsWhatIsMissing)
{
    // Needed so that the token button is offered when no token is owned, which the later parts of
    // this test depend on.
    Parameters::ParameterBuyInScreenBuyButtonDisabled().SetLocalValue(false);
    // A token owned: accepted and closed with 0 at once.
    gWorld.tokens = 1;
    ASSERT_TRUE(Open());
    Press(BuyInPopup::ButtonToken);
    EXPECT_EQ(m_Responses.answers, std::vector<int>{1});
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Instance->m_Result, 0);
    EXPECT_EQ(m_Instance->m_Accepted, 1);

    // None and offline, or not signed in: a box, the popup stays.
    gWorld.tokens = 0;
    const struct {
        bool internet;
        bool signedIn;
        const char* text;
    } boxes[] = {{false, true, "Online"}, {true, false, "Sign in"}};
    for (const auto& b : boxes) {
        ASSERT_TRUE(Open()) << b.text;
        // The connection and sign-in are changed after the popup has opened, so it is the press
        // that has to notice them.
        gWorld.internet = b.internet;
        gWorld.signedIn = b.signedIn;
        Press(BuyInPopup::ButtonToken);
        ASSERT_NE(Screen()->GetMessageBox(), nullptr) << b.text;
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_TRUE(m_Instance->m_Open) << b.text;
        // Each row has one of the two conditions false, so the expected count is 0 in both: no
        // purchase may start behind the box.
        EXPECT_EQ(gWorld.purchases, b.internet && b.signedIn ? 1 : 0);
        // Clears the message box and the popup that is still open beneath it, so the next Open
        // starts with an empty layer. The world is then put back to online and signed in, with the
        // purchase count at 0 for the part below.
        Screen()->GetMessageBox()->Invalidate(true);
        zzgui::endAllBoxes(*m_Driver);
        gWorld.internet = true;
        gWorld.signedIn = true;
        gWorld.purchases = 0;
        gPurchase = nullptr;
    }

    // Signed in: a purchase; a failed one keeps the popup, a successful one
    // closes it with 0.
    ASSERT_TRUE(Open());
    Press(BuyInPopup::ButtonToken);
    ASSERT_EQ(gWorld.purchases, 1);
    ASSERT_NE(gPurchase, nullptr);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(m_Instance->m_Open) << "only after the purchase";
    // After the failure the popup must still accept a press. The second press creates a new
    // process, which gPurchase then points to, and that is the one ended successfully below.
    gPurchase->End(true);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(m_Instance->m_Open) << "a failed purchase leaves the popup open";
    Press(BuyInPopup::ButtonToken);
    ASSERT_EQ(gWorld.purchases, 2);
    gPurchase->End(false);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Instance->m_Result, 0);
    EXPECT_EQ(m_Instance->m_Accepted, 1);
}

TEST_F(BuyInPopupTest, BackAnswersTwoAndTheTokenCountFollowsTheBoosters)
{
    gWorld.tokens = 2;
    ASSERT_TRUE(Open());
    EXPECT_EQ(asciiOf(Screen()->GetTokenNumberText()), "Tokens 2");
    gWorld.tokens = 7;
    // No frame runs between the trigger and the check, so the popup has to refresh its count
    // inside the event itself and not in a later update.
    cMEKBoosterHandler::Get()->m_BoostersChangedEvent.Trigger();
    EXPECT_EQ(asciiOf(Screen()->GetTokenNumberText()), "Tokens 7");
    EXPECT_EQ(asciiOf(Screen()->GetTokenCaption()), "Plain 1") << "the token text always shows one";
    Decline();
    EXPECT_EQ(m_Responses.answers, std::vector<int>{2});
    EXPECT_EQ(m_Instance->m_Result, 6);
    // Once closed the popup no longer listens.
    gWorld.tokens = 9;
    cMEKBoosterHandler::Get()->m_BoostersChangedEvent.Trigger();
    // The screen's handler outlives the offer, so its text can still be read. It keeps the 7 from
    // before the close although the world now holds 9 tokens.
    EXPECT_EQ(asciiOf(Screen()->GetTokenNumberText()), "Tokens 7");
}

TEST_F(BuyInPopupTest, TheBackKeyDeclinesAsBackDoes)
{
    gWorld.tokens = 2;
    ASSERT_TRUE(Open());
    // Goes through the driver's key input where the other tests call Press, and must end with the
    // same answer 2 and result 6.
    m_Driver->pressKey(SDLK_BACKSPACE);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Responses.answers, std::vector<int>{2});
    EXPECT_EQ(m_Instance->m_Result, 6);
    EXPECT_EQ(m_Instance->m_Accepted, 0);
}

TEST_F(BuyInPopupTest, TheWindowsAnchorsStandAtTheScreensCorners)
{
    ASSERT_TRUE(Open());
    const Qv::Fp::Camera* camera = m_Layer->GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString("BuyInPopupScreen"));
    auto* window = dynamic_cast<cGUIQVModelNode*>(screen->GetMovie()->GetNode(Qv::PureString("Root.Window")));
    ASSERT_NE(window, nullptr);
    Qv::Fp::Model* model = window->GetModel();
    ASSERT_NE(model, nullptr);
    // Finds a space of the window's model by name and returns its world position, which sits in
    // elements 12 to 14 of the matrix.
    const auto world = [model](const char* name) {
        Qv::Fp::Space* space = model->findSpaceByName(Qv::PureString(name));
        EXPECT_NE(space, nullptr) << name;
        const Qv::Matrix_float& m = static_cast<Qv::Fp::Transformable*>(space)->getWorldMatrix();
        return Qv::Point3_float(m.m[12], m.m[13], m.m[14]);
    };
    // The corners are given in the range -1 to 1 on both axes: (-1, 1) is the upper left and (1,
    // -1) the lower right. Unprojecting them through the layer's current camera gives the points
    // the anchors should have, whatever the window's size.
    const Qv::Point3_float top = camera->unproject(Qv::Point3_float(-1.0f, 1.0f, 0.0f));
    // Landscape: the bottom anchor at the lower right corner's point with x
    // negated.
    const Qv::Point3_float bottom = camera->unproject(Qv::Point3_float(1.0f, -1.0f, 0.0f));
    EXPECT_NEAR(world("dummy_resolution_top").x, top.x, 1e-3f);
    EXPECT_NEAR(world("dummy_resolution_top").y, top.y, 1e-3f);
    EXPECT_NEAR(world("dummy_resolution_bottom").x, -bottom.x, 1e-3f);
    EXPECT_NEAR(world("dummy_resolution_bottom").y, bottom.y, 1e-3f);
    Decline();
}

// The game's end: the table's buy-in handler runs the buy-in process, which
// opens the popup the GUI configuration binds; the player's press there is
// the process's answer. The advertisement the popup shows itself gives the
// extra ball; Back gives up and the game ends.
TEST_F(BuyInPopupTest, AGamesEndOpensThePopupAndItsChoiceReachesTheBuyIn)
{
    // The booster inventory counts as synchronised (no game server here): a
    // fresh booster handler starts while the user is restricted, so it wants
    // no sync, and the restriction lifts once the user is online.
    EndBoosterHandler();
    gQANGameServer.SetRestrictedUser(true);
    // Get creates the handler here, while the restriction is on; creating it earlier or after the
    // restriction lifts would leave it wanting a sync.
    cMEKBoosterHandler::Get();
    Frame();
    zztest::FakeOnlineServices online;
    online.m_UserID = 77;
    online.SetInternet(true);
    online.SetState(4);
    net.Init();
    net.Update();
    // A precondition for the rest: the fake services have to be picked up by Init and Update
    // before the buy-in is started.
    ASSERT_TRUE(net.IsUserOnline());
    Frame();
    gQANGameServer.SetRestrictedUser(false);
    // The token's spend needs the game server, which is not here: its
    // choice reaches the spending step, ended there without a ball.
    gWorld.tokens = 1;
    // Each row gives the button, the popup's result, whether the extra ball is granted, and the
    // last step seen before the purchase finished. Back and the advertisement both finish from the
    // popup step; the token moves on to the spending step, so its result is 0 but no ball comes of
    // it.
    const struct {
        int button;
        int result;
        bool ball;
        int step;
    } cases[] = {{BuyInPopup::ButtonBack, 6, false, cMEKBuyInProcess::StepPopup},
                 {BuyInPopup::ButtonAdCentered, 2, true, cMEKBuyInProcess::StepPopup},
                 {BuyInPopup::ButtonToken, 0, false, cMEKBuyInProcess::StepSpend}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        BuyInHandlerImpl handler;
        handler.OnGameStarted(0, false);
        ASSERT_TRUE(handler.Enabled());
        handler.StartPurchase();
        auto* buyIn = dynamic_cast<cMEKBuyInProcess*>(handler.GetProcess());
        ASSERT_NE(buyIn, nullptr);
        for (int i = 0; i < 120 && !buyIn->GetPopup(); ++i)
            Frame();
        ASSERT_NE(buyIn->GetPopup(), nullptr) << "step " << buyIn->GetStep();
        ASSERT_TRUE(zzgui::untilPopupShown(*m_Driver, *m_Layer));
        ASSERT_NE(Screen(), nullptr);
        EXPECT_EQ(Screen()->GetInstance(), buyIn->GetPopup()) << "the real popup answers the buy-in's offer";
        EXPECT_EQ(buyIn->GetStep(), cMEKBuyInProcess::StepPopup);
        // Both references are taken before the press, because the popup's result and the process's
        // step are read after the handler may have let go of them.
        const PlatformLib::PPtr<cKORBuyInMBoxInstance> popup(buyIn->GetPopup());
        const PlatformLib::PPtr<PlatformLib::Process> process(buyIn);
        Press(c.button);
        int lastStep = buyIn->GetStep();
        bool finished = false;
        // The assignment inside the condition is intended: finished is refreshed before each frame
        // and keeps its last value when the loop ends. lastStep is read ahead of each frame, so it
        // holds the step the process was in just before it finished. The test of IsCanceled keeps
        // Cancel to a single call.
        for (int i = 0; i < 300 && !(finished = handler.IsPurchaseFinished()); ++i) {
            lastStep = buyIn->GetStep();
            // The spend waits on the absent server: the player gives up.
            if (lastStep == cMEKBuyInProcess::StepSpend && !buyIn->IsCanceled())
                buyIn->Cancel();
            Frame();
        }
        ASSERT_TRUE(finished);
        EXPECT_EQ(popup->m_Result, c.result);
        EXPECT_EQ(lastStep, c.step);
        EXPECT_EQ(handler.IsExtraBallPurchased(), c.ball);
    }
    EndBoosterHandler();
}
