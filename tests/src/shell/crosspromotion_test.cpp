// Cross promotions from a package's "CrossPromotion.cfg": which promotion is
// chosen, when one is available, what a click does (the ping, the store
// address, the event and the metric), the bundle banner, and files that are
// left out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/System.h"
#include "cross_promotion_gates.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/KORSyncPlayedGamesProcess.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "support/callrecord.h"
#include "applet.h"
#include "base/random.h"
#include "bundle_definition.h"
#include "cross_promotion.h"
#include "platform_glue.h"
#include "qvpackwriter.h"
#include "string_table.h"
#include "recordinglauncher.h"
#include "shelltest.h"
#include "support/logcapture.h"
#include "support/net/testserver.h"
#include "support/testsupport.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace {

// The bundle offer layer as a banner meets it: opening records the bundle
// and the source text.
class cRecordingBundleLayer : public GUI::cGUILayer, public cBundleOfferOpener {
public:
    // Only the test clears m_Active again, so a second tap can be told from the first only after a
    // reset by hand.
    void Activate(const Qv::PureString& bundleId, const Qv::PureString& source) override
    {
        m_BundleId = bundleId;
        m_Source = source;
        m_Active = true;
    }

    void Destroy() override {}
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override {}
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float) override {}
    bool IsActive() const override { return m_Active; }
    // Input is claimed just while the layer counts as open, so before a tap it doesn't take input
    // from the message box.
    bool HandleInput() const override { return m_Active; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    bool m_Active = false;
    Qv::String m_BundleId;
    Qv::String m_Source;
};

using shelltest::countCalls;
using shelltest::Members;
using shelltest::package;
using shelltest::str;

// A 2 x 2 true-colour TGA.
std::string banner()
{
    // An 18-byte header with no id or palette: type 2 is uncompressed true colour, width and
    // height are 2, 32 bits a pixel, and 0x28 means 8 alpha bits with the origin at the top left.
    // The pixels then take 2 x 2 x 4 = 16 bytes.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 32;
    tga[17] = 0x28;
    tga += std::string(16, '\x7f');
    return tga;
}

// The online configuration's banner switch and preferred promotion.
void setBanners(bool enabled, const char* id)
{
    // Both are local values of global parameters, so they outlast a test; TearDown sets them back
    // to off and empty. An empty id means that no promotion is preferred.
    PlatformLib::GameServerTelemetryParameters::ParameterBannerEnabled().SetLocalValue(enabled);
    PlatformLib::GameServerTelemetryParameters::ParameterBannerID().SetLocalValue(Qv::String(id));
}

// The first three can be shown. The fourth names a picture that the package doesn't hold, so it is
// loaded but never available. Only A has a text key. The one-letter ids are also used as indexes
// when the choices are counted.
const char* const kThreeGames = "CrossPromotion = {\n"
                                "  CrossPromotions = [\n"
                                "    { Class = cGameCrossPromotion ID = A Texture = banner.tga TextKey = MBOK }\n"
                                "    { Class = cGameCrossPromotion ID = B Texture = banner.tga }\n"
                                "    { Class = cGameCrossPromotion ID = C Texture = banner.tga }\n"
                                "    { Class = cGameCrossPromotion ID = NoTexture Texture = nothere.tga }\n"
                                "  ]\n"
                                "}\n";

class CrossPromotionTest : public MsgBoxFixture {
protected:
    // Puts every gate in its open position: internet, banners on, enough games played, ads not
    // removed, and tables 1 to 3 present. A test then closes just the gate it is about. The
    // recorded calls are cleared last so that none from the set-up are counted.
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        m_Online.SetInternet(true);
        m_Online.SetState(0);
        setBanners(true, "");
        // The gate with the settings' answers, also after a test whose game
        // start installed the played-games process.
        cKORSyncPlayedGamesProcess::Install(nullptr);
        cKORSyncPlayedGamesProcess::Get()->m_CanShowBanner = true;
        TableCatalogue::adsRemoved = false;
        for (int id : {1, 2, 3})
            gTableInfoHolder.GetCreateTableInfo(id);
        zztest::clearRecordedCalls();
    }
    // The state here is global and would reach the next test. The version goes back to -1 because
    // the next fixture numbers its packages from 101 again, below what this one may have reached.
    // The base fixture is taken down last, after everything built on top of it.
    void TearDown() override
    {
        cCrossPromotionManager::Get()->Clear();
        gVOZHandler.Clear();
        gVOZHandler.m_Version = -1;
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        setBanners(false, "");
        MsgBoxFixture::TearDown();
    }

    // The package through the remote data handler, as a download.
    void apply(const std::string& promotions, const std::string& bundles = std::string())
    {
        // Each call raises the version, so a later package in the same test is newer than the one
        // before it: 101, then 102 and so on.
        Members members = {{"version.txt", std::to_string(++m_version) + "\n"},
                           {"dlc_servers.txt", "https://127.0.0.1:8443/dlc/\n"},
                           {"banner.tga", banner()},
                           {"CrossPromotion.cfg", promotions}};
        // Without bundles the file is absent from the package, not present and empty.
        if (!bundles.empty())
            members.emplace_back("Bundles.cfg", bundles);
        std::vector<Qv::u8> bytes = package(members);
        gVOZHandler.CreateFromBuffer(bytes.data(), int(bytes.size()));
    }
    // Counts what was loaded, including promotions that can't be shown now.
    static int promotionCount() { return cCrossPromotionManager::Get()->GetPromotions().getCount(); }
    // Each call makes a fresh choice, which may be random, so two calls in a row can give
    // different ids. Tests that compare an exact id set a preferred one or leave just one
    // promotion available.
    static std::string chosen()
    {
        const Qv::SharedPointer<cCrossPromotionBase> p = cCrossPromotionManager::Get()->FindActivePromotion();
        return p ? str(p->m_ID) : std::string("(none)");
    }

    int m_version = 100;

    zztest::FakeOnlineServices m_Online;
};

// Without the GUI shell's pictures (a program without the GUI) no banner has
// a texture, so none is shown; with them the same file's banners are.
TEST_F(CrossPromotionTest, WithoutTheGUIShellsPicturesNoBannerIsAvailable)
{
    // Kept so that the same pictures can be installed again below. The assertion makes sure there
    // was something to take away, or the first half would prove nothing.
    const sRecordPictures shell = sRecordPictures::Get();
    ASSERT_NE(shell.make, nullptr);
    sRecordPictures::Install(sRecordPictures());
    // Preferring B makes the choice after the pictures return exact instead of random.
    setBanners(true, "B");
    apply(kThreeGames);
    // The promotions themselves still load. Only their textures are missing, and that alone makes
    // them unavailable.
    ASSERT_EQ(promotionCount(), 4);
    for (const Qv::SharedPointer<cCrossPromotionBase>& promotion : cCrossPromotionManager::Get()->GetPromotions())
        EXPECT_FALSE(promotion->IsTextureBound()) << str(promotion->m_ID);
    EXPECT_EQ(chosen(), "(none)");

    sRecordPictures::Install(shell);
    // The file is applied again because textures are bound while promotions load, not when the
    // pictures are installed.
    apply(kThreeGames);
    EXPECT_EQ(chosen(), "B");
}

// With a usable preferred id there is no chance involved. Otherwise the last available promotion
// gets half of the choices and the two before it share the rest equally, which gives C 1/2, B 1/4
// and A 1/4.
TEST_F(CrossPromotionTest, TheBannerIdWinsElseTheLastAvailableHalfTheTime)
{
    apply(kThreeGames);
    ASSERT_EQ(promotionCount(), 4);
    EXPECT_TRUE(cCrossPromotionManager::Get()->GetPromotions()[0]->IsTextureBound());
    EXPECT_FALSE(cCrossPromotionManager::Get()->GetPromotions()[3]->IsAvailable()) << "no texture, never available";

    setBanners(true, "B");
    // Repeated because a single B could also come from the random choice, at one in four.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(chosen(), "B");
    // An id that matches a promotion without its texture does not count.
    setBanners(true, "NoTexture");
    // A fixed seed makes the counts the same on each run. The margin of 300 is wide too: the
    // standard deviation of 10000 draws at one half is 50.
    Qv::random.setSeed(12345);
    int counts[3] = {};
    for (int i = 0; i < 10000; ++i) {
        const std::string id = chosen();
        ASSERT_TRUE(id == "A" || id == "B" || id == "C") << id;
        // The assertion above keeps the index within 0 to 2.
        ++counts[id[0] - 'A'];
    }
    EXPECT_NEAR(counts[2], 5000, 300);
    EXPECT_NEAR(counts[1], 2500, 300);
    EXPECT_NEAR(counts[0], 2500, 300);
}

TEST_F(CrossPromotionTest, GamePromotionsNeedBannersAndTablesThatShowAds)
{
    apply(kThreeGames);
    ASSERT_EQ(chosen() != "(none)", true);
    // Lambdas without captures convert to plain function pointers, so a change can touch only
    // global state. That is the state which TearDown and SetUp restore.
    const struct {
        const char* what;
        void (*change)();
    } gates[] = {
        {"banners off", [] { setBanners(false, ""); }},
        {"played too few games", [] { cKORSyncPlayedGamesProcess::Get()->m_CanShowBanner = false; }},
        {"ads removed", [] { TableCatalogue::adsRemoved = true; }},
        {"table 2 owned", [] { gTableInfoHolder.FindTableInfoPtrByContextID(2)->owned = true; }},
        {"no table 3",
         [] { gTableInfoHolder.entries.removeAt(gTableInfoHolder.FindTableInfoByContextID(3)); }},
    };
    for (const auto& gate : gates) {
        SCOPED_TRACE(gate.what);
        gate.change();
        EXPECT_EQ(chosen(), "(none)");
        // Rebuilds the fixture by hand so that closed gates don't add up. The choice after it must
        // work again, which shows that the next "(none)" comes from the next gate alone. The last
        // SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        apply(kThreeGames);
        EXPECT_NE(chosen(), "(none)");
    }
}

TEST_F(CrossPromotionTest, TheTextAndTheShownUpEvent)
{
    apply(kThreeGames);
    cCrossPromotionBase& a = *cCrossPromotionManager::Get()->GetPromotions()[0];
    // A's text key gives a text exactly when a string table is loaded, so the test holds with and
    // without one.
    EXPECT_EQ(a.GetText().length() > 0, StringTable::sInstance != nullptr);
    a.OnActivated();
    a.OnActivated();
    // A game banner reports each activation, unlike a bundle banner, which reports once.
    EXPECT_EQ(countCalls("cBannerShowedUpEvent A"), 2);
}

class CrossPromotionClick : public CrossPromotionTest {
protected:
    void SetUp() override
    {
        CrossPromotionTest::SetUp();
        // The launcher script must exist before the shell is pointed at it. A failed assertion in
        // SetUp also keeps the test body from running.
        ASSERT_TRUE(m_launcher.written());
        setUrlLauncher(Qv::PureString(m_launcher.path().c_str()));
    }
    void TearDown() override
    {
        // Transfers are cancelled first, so that none is still running when the certificate file
        // and the launcher are taken away.
        cUrlDriver::Get().CancelAll();
        cUrlDriver::Get().SetCaFile(Qv::PureString());
        setUrlLauncher(Qv::PureString());
        m_Online.SetState(0);
        CrossPromotionTest::TearDown();
    }
    // Transfers advance only as the process manager updates, so each round updates before it
    // looks. It gives up after 2000 rounds of 5 milliseconds, at least 10 seconds, and answers
    // false.
    static bool pollUntilIdle()
    {
        for (int i = 0; i < 2000; ++i) {
            PlatformLib::gProcessManager.Update();
            if (cUrlDriver::Get().GetActiveCount() == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The next launch's arguments are waited for afresh.
    void forgetLaunch() { std::remove(m_dir.file("launcher.arguments").c_str()); }

    zztest::TempDir m_dir;
    // Must stay below m_dir, whose path it is built from: members are constructed in order of
    // declaration.
    zztest::RecordingLauncher m_launcher{m_dir.path(), "launcher"};
};

TEST_F(CrossPromotionClick, PingStoreEventAndMetric)
{
    zztest::TestServer server(true);
    ASSERT_TRUE(server.isRunning());
    zztest::ScriptedReply slow;
    // Three times the half second allowed for the click below, so a click that waited for the
    // reply would clearly fail.
    slow.delayMilliseconds = 1500;
    server.script("/ping", slow);
    cUrlDriver::Get().SetCaFile(Qv::PureString(server.caFile().c_str()));
    // The list is called Promotions here and its item names no class, and still a promotion that
    // acts like a game's comes out. The ping address mixes placeholders with ordinary percent
    // signs: %20, a third %n and a closing %3.
    const std::string file = "CrossPromotion = { Promotions = [ { ID = G Texture = banner.tga\n"
                             "  StoreURL = \"https://store.example.invalid/app?id=7\"\n"
                             "  PingURL = \"" + server.origin() + "/ping?u=%n&k=%n&x=%20y&z=%n%3\" } ] }\n";
    apply(file);
    ASSERT_EQ(promotionCount(), 1);
    cCrossPromotionBase& game = *cCrossPromotionManager::Get()->GetPromotions()[0];

    m_Online.m_UserID = 4711;
    // State 4 is the signed-in one for this test, so the ping carries the user id 4711 and the
    // kind qgs.
    m_Online.SetState(4);
    const auto start = std::chrono::steady_clock::now();
    game.OnClick();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5)
        << "the ping does not hold the frame";
    ASSERT_TRUE(pollUntilIdle());
    // The server keeps a list of all requests so far, which is why the later checks expect a size
    // of 2 and look at index 1.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/ping");
    // Only the first two %n are filled, with the id and its kind. The %20, the third %n and the %3
    // arrive as they were written.
    EXPECT_EQ(requests[0].query, "u=4711&k=qgs&x=%20y&z=%n%3");
    EXPECT_EQ(m_launcher.received(), "https://store.example.invalid/app?id=7\n");
    EXPECT_EQ(countCalls("cBannerClickedEvent G https://store.example.invalid/app?id=7"), 1);

    // Not signed in: the device's id.
    m_Online.SetState(0);
    // The store address is the same for each click, so without this the arguments left by the
    // earlier launch would pass for the new one.
    forgetLaunch();
    game.OnClick();
    ASSERT_TRUE(pollUntilIdle());
    const auto second = server.requests();
    ASSERT_EQ(second.size(), 2u);
    const std::string device = str(PlatformLib::System::Get()->GetDeviceID_str());
    EXPECT_EQ(second[1].query, "u=" + device + "&k=device&x=%20y&z=%n%3");

    EXPECT_EQ(m_launcher.received(), "https://store.example.invalid/app?id=7\n");
    // Without internet there is no ping, but the store still opens.
    m_Online.SetInternet(false);
    forgetLaunch();
    game.OnClick();
    ASSERT_TRUE(pollUntilIdle());
    // Still the two earlier requests: the offline click added none.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(m_launcher.received(), "https://store.example.invalid/app?id=7\n");
    // One event for each of the three clicks: signed in, with the device's id, and offline. The
    // event doesn't depend on the ping being sent.
    EXPECT_EQ(countCalls("cBannerClickedEvent G"), 3);
}

// The pattern comes from a package, so it is never used as a printf format: the first two %n take
// the values in order and every other percent sign is plain text. In "%20%n%%n" the %20 stays, the
// first %n gives 1, the lone % stays and the last %n gives qgs, so the result is "%201%qgs".
TEST(CrossPromotionPing, AtMostTwoValuesAndABoundedLength)
{
    const struct {
        const char* pattern;
        const char* result;
    } cases[] = {
        {"https://h/p?a=%n&b=%n", "https://h/p?a=1&b=qgs"},
        {"https://h/p?a=%n", "https://h/p?a=1"},
        {"https://h/p", "https://h/p"},
        {"https://h/%n%n%n%s%d%", "https://h/1qgs%n%s%d%"},
        {"%20%n%%n", "%201%qgs"},
    };
    for (const auto& c : cases) {
        Qv::String out;
        ASSERT_TRUE(formatPingAddress(Qv::PureString(c.pattern), Qv::PureString("1"), Qv::PureString("qgs"), out))
            << c.pattern;
        EXPECT_EQ(str(out), c.result) << c.pattern;
    }
    // The limit is inclusive: a result of exactly max characters passes and one more is refused.
    const int max = cGameCrossPromotion::MaxPingLength;
    Qv::String out;
    EXPECT_TRUE(formatPingAddress(Qv::PureString(std::string(max, 'a').c_str()), Qv::PureString(),
                                  Qv::PureString(), out));
    EXPECT_FALSE(formatPingAddress(Qv::PureString(std::string(max + 1, 'a').c_str()), Qv::PureString(),
                                   Qv::PureString(), out));
    // The values count too.
    const std::string nearly = std::string(max - 3, 'a') + "%n";
    EXPECT_TRUE(formatPingAddress(Qv::PureString(nearly.c_str()), Qv::PureString("123"), Qv::PureString(), out));
    EXPECT_FALSE(formatPingAddress(Qv::PureString(nearly.c_str()), Qv::PureString("1234"), Qv::PureString(), out));
}

TEST_F(CrossPromotionClick, AnOverlongPingIsNotSent)
{
    const std::string file = "CrossPromotion = { Promotions = [ { ID = G Texture = banner.tga\n"
                             "  PingURL = \"https://127.0.0.1:1/" + std::string(600, 'p') + "\" } ] }\n";
    apply(file);
    ASSERT_EQ(promotionCount(), 1);
    // Has to be in place before the click, since the message is written during it.
    zztest::LogCapture log(log_remote);
    cCrossPromotionManager::Get()->GetPromotions()[0]->OnClick();
    // Read straight after the click with no update between, so a transfer that had been started
    // would still be counted.
    EXPECT_EQ(cUrlDriver::Get().GetActiveCount(), 0);
    EXPECT_EQ(log.countContaining("no ping"), 1);
    // No store address: nothing opens, the click still counts.
    EXPECT_EQ(countCalls("cBannerClickedEvent G"), 1);
}

// Public names the server parameter that releases a bundle, here one for each bundle so that a
// test can set them apart. B1 covers tables 1 and 2, and B2 covers table 3.
const char* const kBundles = "B1 = { Class = cBundleDefinition Tables = [1 2] Public = BannerBundleOn\n"
                             "       SKUs = [ { Class = cBundleSKUDefinition SKU = s } ] }\n"
                             "B2 = { Class = cBundleDefinition Tables = [3] Public = BannerBundleOff }\n";
// P1 and P2 point at the bundles above. P3 points at B9, which is not defined, to show a promotion
// that loads without its bundle.
const char* const kBundlePromotions =
    "CrossPromotion = { CrossPromotions = [\n"
    "  { Class = cIAPBundlePromotion ID = P1 Texture = banner.tga BundleID = B1 }\n"
    "  { Class = cIAPBundlePromotion ID = P2 Texture = banner.tga BundleID = B2 }\n"
    "  { Class = cIAPBundlePromotion ID = P3 Texture = banner.tga BundleID = B9 }\n"
    "] }\n";

TEST_F(CrossPromotionTest, ABundleBannerUntilTheBundleIsBought)
{
    // The names match the Public keys of the two bundles, and the last argument makes the first
    // true and the second false. They are created before the package is applied and live until the
    // test ends, as availability is asked for throughout.
    PlatformLib::GameServerBoolParameter on(Qv::PureString("BannerBundleOn"), 910,
                                            PlatformLib::GameServerParameterBase::kNoDim, true);
    PlatformLib::GameServerBoolParameter off(Qv::PureString("BannerBundleOff"), 911,
                                             PlatformLib::GameServerParameterBase::kNoDim, false);
    apply(kBundlePromotions, kBundles);
    ASSERT_EQ(promotionCount(), 3);
    // Refers to the manager's own list, so no further package may be applied while it is in use.
    const auto& promotions = cCrossPromotionManager::Get()->GetPromotions();
    EXPECT_TRUE(promotions[0]->IsAvailable());
    EXPECT_FALSE(promotions[1]->IsAvailable()) << "not public";
    EXPECT_FALSE(promotions[2]->IsAvailable()) << "no such bundle";
    // Bundle banners do not depend on the game banners' settings.
    setBanners(false, "");
    // P1 is the only one available, so the random choice has just one possible result.
    EXPECT_EQ(chosen(), "P1");
    // The shown-up event fires once, and only with internet.
    m_Online.SetInternet(false);
    // An activation without internet neither sends the event nor uses it up: the second one,
    // online, sends it and the third sends nothing more, which gives a count of 1.
    promotions[0]->OnActivated();
    m_Online.SetInternet(true);
    promotions[0]->OnActivated();
    promotions[0]->OnActivated();
    EXPECT_EQ(countCalls("cBannerShowedUpEvent P1"), 1);

    // The purchase takes effect on the loaded promotion at once, without a new package.
    gVOZHandler.FindBundle(Qv::PureString("B1"))->OnPurchased(0, 3);
    EXPECT_FALSE(promotions[0]->IsAvailable());
    EXPECT_EQ(chosen(), "(none)");
}

TEST_F(CrossPromotionTest, ABundleTapOpensTheBundleLayerOrAsksToGoOnline)
{
    PlatformLib::GameServerBoolParameter on(Qv::PureString("BannerBundleOn"), 910,
                                            PlatformLib::GameServerParameterBase::kNoDim, true);
    apply(kBundlePromotions, kBundles);
    ASSERT_EQ(promotionCount(), 3);
    // The layer is given only to the GUI, under the name "Bundles", so the tap has to reach it
    // from there. The test keeps the owning pointer to read what was recorded.
    Qv::SharedPointer<cRecordingBundleLayer> layer(new cRecordingBundleLayer);
    layer->SetLayerName(Qv::PureString("Bundles"));
    GUI::gGUI.AddGUILayer(layer.get());

    m_Online.SetInternet(false);
    cCrossPromotionManager::Get()->GetPromotions()[0]->OnClick();
    // The message box needs frames to come up, so the click alone doesn't show it yet.
    Frames(2);
    ASSERT_TRUE(m_Layer->m_Shown);
    EXPECT_EQ(m_Layer->m_Text, "GO_ONLINE");
    EXPECT_EQ(m_Layer->m_Buttons, std::vector<std::string>{"MBOK:0"});
    m_Layer->Answer(0);
    // Runs past the box's hiding time, so that the online tap below starts with no message open.
    // Answering the box must not open the bundle afterwards.
    Frames(cFakeMsgBoxLayer::HideFrames + 2);
    EXPECT_FALSE(layer->m_Active);

    m_Online.SetInternet(true);
    cCrossPromotionManager::Get()->GetPromotions()[0]->OnClick();
    // No frames are run here: when online, the layer opens within the click itself.
    EXPECT_TRUE(layer->m_Active);
    EXPECT_EQ(str(layer->m_BundleId), "B1");
    // The source is the fixed text "Banner - " followed by the bundle's id.
    EXPECT_EQ(str(layer->m_Source), "Banner - B1");
    // A promotion of a bundle that does not exist opens nothing.
    layer->m_Active = false;
    // The internet is still on, so the undefined bundle is the only reason why nothing opens.
    cCrossPromotionManager::Get()->GetPromotions()[2]->OnClick();
    EXPECT_FALSE(layer->m_Active);
    // The GUI was handed a bare pointer, so it has to let go before the shared pointer deletes the
    // layer at the end of the test.
    GUI::gGUI.RemoveGUILayer(layer.get());
}

TEST_F(CrossPromotionTest, FilesThatAreLeftOut)
{
    apply(kThreeGames);
    ASSERT_EQ(promotionCount(), 4);
    {
        // A class that does not exist: no promotions, and the program runs on.
        zztest::LogCapture log(log_remote);
        // One unknown class costs the whole file: the valid A beside it isn't loaded, and the four
        // promotions from before are gone as well.
        apply("CrossPromotion = { CrossPromotions = [\n"
              "  { Class = cGameCrossPromotion ID = A Texture = banner.tga }\n"
              "  { Class = cNoSuchPromotion ID = X }\n"
              "] }\n");
        EXPECT_EQ(promotionCount(), 0);
        EXPECT_EQ(log.countContaining("no promotions are shown"), 1);
        EXPECT_EQ(chosen(), "(none)");
    }
    // A class that is no promotion is dropped; other keys, items that are
    // no nodes and keys that are no lists are ignored.
    apply("CrossPromotion = { CrossPromotions = [\n"
          "  { Class = cBundleSKUDefinition SKU = s }\n"
          "  plain\n"
          "  { Class = cGameCrossPromotion ID = A Texture = banner.tga }\n"
          "] Promotions = notalist Other = [ { ID = Z } ] }\n");
    // Only A is left. The known class that is no promotion is dropped by itself, unlike the
    // unknown class above, which emptied the list.
    ASSERT_EQ(promotionCount(), 1);
    EXPECT_EQ(str(cCrossPromotionManager::Get()->GetPromotions()[0]->m_ID), "A");

    // A file that does not parse keeps the promotions.
    apply("CrossPromotion = { CrossPromotions = [ \n");
    // The one promotion is the A of the previous package: a file that can't be parsed leaves the
    // list untouched instead of emptying it.
    EXPECT_EQ(promotionCount(), 1);
    // A limited device takes no file.
    gApplet.SetLimitedDevice(true);
    // This file would give four promotions if it were taken, so the count of 1 below shows that it
    // was refused. The flag belongs to the global applet and is cleared again straight after.
    apply(kThreeGames);
    gApplet.SetLimitedDevice(false);
    EXPECT_EQ(promotionCount(), 1);
}

// The meta-game's played-games process behind the banners' gate: game
// promotions show only once more games were played than the server's
// threshold.
TEST_F(CrossPromotionTest, ThePlayedGamesProcessHoldsGamePromotionsBackUntilEnoughGames)
{
    apply(kThreeGames);
    auto& threshold = PlatformLib::GameServerTelemetryParameters::ParameterShowAdAfterXPlayedGames();
    // With a threshold of 1 the count has to exceed it: no game and one game still give "(none)",
    // and the second opens the gate.
    threshold.SetLocalValue(1);
    PlatformLib::PPtr<cKORSyncPlayedGamesProcessImpl> played(cKORSyncPlayedGamesProcessImpl::Get());
    // From here on the banners' gate asks this process and no longer the settings' answer that
    // SetUp put in place.
    cKORSyncPlayedGamesProcess::Install(played.Get());
    EXPECT_EQ(chosen(), "(none)");
    played->IncrementGamesPlayed();
    EXPECT_EQ(chosen(), "(none)");
    played->IncrementGamesPlayed();
    EXPECT_NE(chosen(), "(none)");
    // The threshold is a global parameter, so its default is put back for later tests.
    threshold.SetLocalValue(threshold.GetDefault());
    played->Shutdown();
    // The end of the process is left to the manager's updates, so a few are allowed. The limit of
    // ten keeps a process that never ends from hanging the test.
    for (int i = 0; i < 10 && !played->IsEnded(); ++i)
        PlatformLib::gProcessManager.Update();
    EXPECT_TRUE(played->IsEnded());
    // Takes the ended process out of the gate, so that no later question goes to it.
    cKORSyncPlayedGamesProcess::Install(nullptr);
}

} // namespace
