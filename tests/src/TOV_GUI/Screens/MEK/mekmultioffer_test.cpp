// The multi-offer popup on the program's own movies ("multioffer_booster"
// and its portrait form) through the popup layer binding the program's
// layer configuration gives it, with a scripted server clock (in a time
// zone off UTC), scripted price lookups and scripted purchases: the tiles'
// texts and states, the countdown, the choices and their close codes, the
// bought ladder step played out (also across a pre-emption mid-slide), the
// layout per orientation, and Back with its confirmation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/MEK/MEKMultiOfferPopupScreen.h"
#include "TOV_GUI/Screens/MEK/MEKOfferComponent.h"
#include "mekmultiofferkit.h"
#include "producttestkit.h"
#include "render/effectmaterial.h"
#include "scene/model.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"

namespace multioffertest {

using Popup = cMEKMultiOfferPopupScreen;
using zzgui::asciiOf;

// --- the program's popup binding on a plain backdrop

std::string ProgramBinding(const std::string& key)
{
    // Finds the entry by its start of line. The space added to the key keeps a longer name with
    // the same beginning from matching. getline drops the line end, so it is put back for the text
    // that is joined on. ADD_FAILURE is used because the fatal macros cannot stand in a function
    // that returns a value.
    std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + " ", 0) == 0)
            return line + "\n";
    ADD_FAILURE() << "no " << key << " in the program's layers.cfg";
    return std::string();
}

// Built once on first use and shared by the tests of this fixture; the object is never deleted, so
// the reference stays valid. Each test still makes its own driver on it.
zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        const std::string gui = std::string(ZZ_PROGRAM_DATA_DIR) + "gui/";
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, gui);
        for (const char* movie : {"multioffer_booster.cfg", "multioffer_booster_p.cfg"})
            p->config[movie] = zzgui::packedConfig(gui, movie);
        // The camera stands at z = 4, which is also where TapAt starts its ray.
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 4\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        // A plain popup of its own for the box that pre-empts the offer.
        p->config["multioffer_menu.cfg"] =
            "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }\n"
            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI\n"
            "  LandscapeMovie = backdrop.cfg PortraitMovie = backdrop.cfg }\n"
            "PopupScreens.Urgent = { Handler = cPopupScreenBase Movie = backdrop.cfg MovieP = backdrop.cfg }\n" +
            ProgramBinding("PopupScreens.MultiOfferScreen");
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The tests compare against these short texts. %n marks where the number goes: with 30 seconds
// left, the countdown entry reads "Ends in 30".
const char* const kStrings = "[BUYIN_FREE_NAME]{Free %n}\n[BUYIN_NORMAL_NAME]{Pack}\n[BUYIN_NEXT_NAME]{Next}\n"
                             "[BUYIN50_NORMAL_NAME]{Fifty}\n[WATCH_AD]{Watch}\n[BUY]{Buy}\n"
                             "[BUYIN_COUNTDOWN]{Ends in %n}\n[BUYIN_COUNTDOWN_NOTIMER]{No timer}\n"
                             "[BUYINTOKEN_PURCHASE_CANCEL]{Sure?}\n[GUI_YES]{Yes}\n[GUI_NO]{No}\n[GUI_BACK]{Back}\n";

// A time zone five and a half hours east of UTC while it lives.
class OffUtcZone {
public:
    // The old value is copied into a string, since the pointer from getenv may not outlive the
    // setenv that follows. POSIX counts offsets westward, so the minus sign means east. tzset
    // makes the C library take up the change.
    OffUtcZone()
    {
        const char* tz = std::getenv("TZ");
        m_Had = tz != nullptr;
        if (tz)
            m_Saved = tz;
        setenv("TZ", "ZZT-5:30", 1);
        tzset();
    }
    // An unset variable and an empty one mean different things to the C library, so m_Had decides
    // between restoring the text and removing the variable.
    ~OffUtcZone()
    {
        if (m_Had)
            setenv("TZ", m_Saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_Had = false;
    std::string m_Saved;
};

class MultiOfferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock and the store are globals that tests change, so each test starts from fresh
        // ones. Both are hooked in before the driver exists, so that no frame runs on the real
        // services.
        gClock = FakeClock();
        gClock.utc.Set(2026, 12, 18, 6, 30, 0, 0);
        gStore = Store();
        cMEKAdOfferComponent::SetClock(&kFakeClock);
        Popup::SetServices(&kFakeServices);
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        m_Layer = zzgui::startPopupMenu(*m_Driver, "multioffer_menu.cfg");
        ASSERT_NE(m_Layer, nullptr);
        // The message-box channels work from their first frames on.
        m_Driver->frames(2);
    }
    // The order matters: boxes end first, then purchases still running are ended as errors, and
    // two frames let that settle. Only after the driver has gone are the store emptied and the
    // fake clock and services unhooked, so no frame runs without them.
    void TearDown() override
    {
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        for (auto& purchase : gStore.purchases)
            if (purchase->GetState() != PlatformLib::eProcessState::Finished)
                purchase->End(true);
        if (m_Driver)
            m_Driver->frames(2);
        m_Driver.reset();
        gStore = Store();
        cMEKAdOfferComponent::SetClock(nullptr);
        Popup::SetServices(nullptr);
    }

    // Replaces m_Instance, so a test that still needs the earlier box keeps its own pointer to it.
    // A timer of 0 means no countdown.
    bool Open(const cKOROnlineConfig::sOfferList& list, int timer = 0)
    {
        m_Instance = new cMEKMultiOfferMBoxInstance(list, timer, false);
        cGUIMsgBoxHandler::Get()->OpenMsgBox(m_Instance.Get(), 0);
        return zzgui::untilPopupShown(*m_Driver, *m_Layer);
    }
    // A box counts as ended when it is neither open nor held. The condition is evaluated again
    // after the loop, so a box that ends in the last allowed frame still counts.
    bool UntilEnded(int frames = 180)
    {
        for (int i = 0; i < frames && (m_Instance->m_Open || m_Instance->m_Held); ++i)
            m_Driver->frame();
        return !m_Instance->m_Open && !m_Instance->m_Held;
    }
    Popup* Screen() const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString("MultiOfferScreen"));
        return screen ? dynamic_cast<Popup*>(screen->GetHandler()) : nullptr;
    }
    // Gives null when the tile at this id is of another class, so the tests' checks on the result
    // also confirm the kind of tile.
    template<class T>
    T* Tile(int id) const
    {
        return dynamic_cast<T*>(Screen()->GetOfferComponent(id));
    }
    // The component ids of the tiles shown, in creation order.
    std::vector<int> Shown() const
    {
        std::vector<int> ids;
        for (int id = 0; id < Screen()->GetOfferComponentCount(); ++id)
            if (Screen()->GetOfferComponent(id)->IsActive())
                ids.push_back(id);
        return ids;
    }
    // Tiles raise their component id as the event id, so the numbers from Shown can be passed
    // here, as can Popup::IdBack.
    void Choose(int id) { Screen()->GetComponentGroup()->OnComponentEvent(0, id); }
    // Where a tile stands across the window.
    const Qv::Matrix_float& World(int id) const
    {
        // Refers to the node's live matrix, whose values change as frames run. A test that
        // compares positions over time has to copy the numbers first.
        return Tile<cMEKOfferComponent>(id)->GetOwner().AsModel()->getRoot()->getWorldMatrix();
    }
    // Element 12 of the matrix is the translation along x, and 13 the one along y.
    float X(int id) const { return World(id).m[12]; }
    // A tap gesture along the camera's axis at the world point.
    void TapAt(float x, float y)
    {
        GUI::sGestureData gesture;
        gesture.m_Type = 1;
        gesture.m_Flags = GUI::sGestureData::FlagRayValid | GUI::sGestureData::FlagFinal;
        gesture.m_RayOrigin[0] = x;
        gesture.m_RayOrigin[1] = y;
        // From z = 4 with a direction of -8, the ray crosses the plane z = 0 halfway along, at the
        // x and y given.
        gesture.m_RayOrigin[2] = 4.0f;
        gesture.m_RayDirection[2] = -8.0f;
        Screen()->OnGestureEvent(gesture);
    }
    // The Back confirmation answered with its button (0 yes, 1 no).
    void Answer(cGUIMsgBoxProcess& box, int button)
    {
        // The answer has to be on the box before it closes, since the popup reads it from there.
        box.GetInstance()->m_Result = Qv::s8(button);
        cGUIMsgBoxHandler::Get()->CloseMsgBox(box.GetInstance());
    }
    // Material 0's parameter of a tile's sub-node.
    static float MaterialValue(const cMEKOfferComponent& tile, const char* node, const char* parameter)
    {
        // Gives -1 when the node, the material or the parameter is not found. The saturation
        // checks expect 0 or 1, so a renamed node fails them instead of passing unnoticed.
        cGUIQVMovieNodeOwner owner;
        cGUIQVMovieNode* found = tile.GetOwner().FindNodeByName(Qv::PureString(node));
        if (!found)
            return -1.0f;
        owner.Set(tile.GetOwner().GetMovie(), found);
        Qv::Material* material = owner.AsMaterial(0);
        // The type is checked before the static cast; a material of another kind ends up as -1.
        auto* effect = material && material->isKindOf(Qv::EffectMaterial::m_stypeInfo)
                           ? static_cast<Qv::EffectMaterial*>(material)
                           : nullptr;
        const Qv::s32 index = effect ? effect->findParameterIndexByName(Qv::PureString(parameter)) : -1;
        return index >= 0 ? effect->m_parameters[index].floatAt(0) : -1.0f;
    }

    // Declared ahead of the driver, so the strings are in place before the first frame and outlive
    // the last one.
    zzgui::TestStrings m_Strings{kStrings};
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cGUIPopupScreenLayer* m_Layer = nullptr;
    PlatformLib::PPtr<cMEKMultiOfferMBoxInstance> m_Instance;
};

// The movie's tiles in creation order: one watch-ad tile, four plain
// purchase tiles, four ladder steps.
constexpr int kAdTile = 0;
constexpr int kFirstPlainTile = 1;
// The last ladder tile is therefore 8, written as kFirstStepTile + 3 in the tests.
constexpr int kFirstStepTile = 5;


TEST(MultiOfferRules, TheInstanceIsAnUrgentPopupWithTheCountdownItWasGiven)
{
    const cKOROnlineConfig::sOfferList list = List(1, {PlainOffer(5)});
    // 30 switches the timer on and 0 leaves it off, while the remaining time holds the number
    // given in both cases.
    for (int timer : {30, 0}) {
        PlatformLib::PPtr<cMEKMultiOfferMBoxInstance> instance(new cMEKMultiOfferMBoxInstance(list, timer, true));
        EXPECT_EQ(instance->m_ScreenName, Qv::PureString("MultiOfferScreen"));
        EXPECT_EQ(instance->m_ActivationValue, 128);
        EXPECT_EQ(instance->m_Priority, 10);
        EXPECT_EQ(instance->m_Quiet, 1);
        EXPECT_EQ(instance->m_OfferList.m_Count, 1);
        // -1 stands for no offer chosen yet, since 0 is a valid place in the list.
        EXPECT_EQ(instance->m_SelectedOffer, -1);
        EXPECT_EQ(instance->m_State, 0);
        EXPECT_EQ(instance->m_AnimPosition, -1.0f);
        EXPECT_EQ(instance->m_RemainingTime, float(timer));
        EXPECT_EQ(instance->m_TimerOn, timer >= 1 ? 1 : 0);
    }
}

TEST(MultiOfferRules, APriceIsCutToSixtyFourUnitsWithoutSplittingACharacter)
{
    std::vector<Qv::u16> text(100, Qv::u16('9'));
    Qv::EmbeddedUcs2<cMEKOfferComponent::PriceCapacity> out;
    cMEKOfferComponent::CutPrice(Qv::PureUcs2(text.data(), 100), out);
    EXPECT_EQ(out.length(), 64);
    // A character outside the basic plane across the cut goes whole.
    text[63] = 0xD83D;
    // The pair fills units 63 and 64. A cut at 64 would keep units 0 to 63 and leave the first
    // half of the character alone at the end, so the result stops at 63.
    text[64] = 0xDCB0;
    cMEKOfferComponent::CutPrice(Qv::PureUcs2(text.data(), 100), out);
    EXPECT_EQ(out.length(), 63);
    // Ten units are below the limit and come through uncut.
    cMEKOfferComponent::CutPrice(Qv::PureUcs2(text.data(), 10), out);
    EXPECT_EQ(out.length(), 10);
}

TEST_F(MultiOfferTest, TheWatchAdTileCountsDownOnTheServerClockInLocalTime)
{
    OffUtcZone zone;
    // The zone is in force: local and UTC readings differ by 5 h 30 min.
    const double offset = (gClock.utc.ToLocalTime().ToQvTime().getValue() - gClock.utc.ToQvTime().getValue()) /
                          double(Qv::BigTime::ONE_SECOND);
    // 5.5 hours are 19800 seconds. If the zone had not taken effect the difference would be 0, and
    // the cases below could not tell a mix-up of local time and UTC from a right answer.
    ASSERT_NEAR(offset, 5.5 * 3600.0, 1.0);

    // The wait is in seconds from the fake clock's now. 10925 gives 03:02:05. At 120 hours the
    // hours stop at 99 while the minutes stay. Fractions round to the nearest second: 1.4 and 0.6
    // show one second, 0.4 rounds to zero and makes the offer available. Without a synchronised
    // clock the time is unknown and the tile stays disabled.
    const struct {
        double wait;
        bool synced;
        const char* timer;
        bool enabled;
    } cases[] = {
        {3 * 3600 + 2 * 60 + 5, true, "03:02:05", false},
        {120 * 3600 + 4 * 60, true, "99:04:00", false},
        {1.4, true, "00:00:01", false},
        {0.6, true, "00:00:01", false},
        {0.4, true, "Watch", true},
        {-3600, true, "Watch", true},
        {3600, false, "??:??:??", false},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.wait) + (c.synced ? "" : " unsynchronised");
        // Set before the popup opens, so the tile's first reading already sees this case's clock.
        gClock.synced = c.synced;
        ASSERT_TRUE(Open(List(0, {AdOffer(c.wait, 4), PlainOffer(5)}))) << label;
        m_Driver->frame();
        auto* tile = Tile<cMEKAdOfferComponent>(kAdTile);
        ASSERT_TRUE(tile && tile->IsActive()) << label;
        EXPECT_EQ(asciiOf(tile->GetTimerText()), c.timer) << label;
        EXPECT_EQ(tile->IsOfferEnabled(), c.enabled) << label;
        EXPECT_EQ(MaterialValue(*tile, "BG", "textureSaturation"), c.enabled ? 1.0f : 0.0f) << label;
        EXPECT_EQ(MaterialValue(*tile, "Icon", "textureSaturation"), c.enabled ? 1.0f : 0.0f) << label;
        // Grey is white; the full colour is the movie's own.
        EXPECT_EQ(MaterialValue(*tile, "BG", "color") == 1.0f, !c.enabled) << label;
        EXPECT_EQ(tile->GetTitleKey(), "BUYIN_FREE_NAME") << label;
        EXPECT_EQ(asciiOf(tile->GetNumText()), "4") << label;
        // The box has to be gone completely before the next case opens its own on the same layer.
        m_Instance->Close();
        ASSERT_TRUE(UntilEnded()) << label;
    }
}

TEST_F(MultiOfferTest, APurchaseTileShowsBuyUntilALookupSucceedsAndAgainAfterAFreshShowing)
{
    ASSERT_TRUE(Open(List(1, {PlainOffer(5)})));
    auto* tile = Tile<cMEKPurchaseOfferComponent>(kFirstPlainTile);
    ASSERT_TRUE(tile && tile->IsActive());
    EXPECT_EQ(tile->GetTitleKey(), "BUYIN50_NORMAL_NAME");
    EXPECT_EQ(asciiOf(tile->GetTitleText()), "Fifty");
    EXPECT_EQ(asciiOf(tile->GetNumText()), "5");
    EXPECT_EQ(asciiOf(tile->GetShownPrice()), "Buy");
    // Showing the tile started exactly one lookup, for the offer's own product.
    ASSERT_EQ(gStore.lookups.size(), 1u);
    EXPECT_EQ(gStore.lookups[0]->GetProductId(), Qv::PureString("com.test.buyin5"));

    // A failed lookup leaves "Buy"; the next showing asks again.
    gStore.lookups[0]->Fail();
    m_Driver->frames(2);
    // True even though the lookup failed: it tells that the query is over, not that there is a
    // price to show.
    EXPECT_TRUE(Screen()->IsPriceKnown());
    EXPECT_EQ(asciiOf(tile->GetShownPrice()), "Buy");

    // A 100-character price comes in cut to 64.
    const std::string longPrice(100, '7');
    gStore.lookups.clear();
    // The failed lookup left no price, so asking again starts a new one. The list was emptied
    // above, so a size of 1 can only come from this call.
    Screen()->QuerrySKUInfoIsNeeded();
    ASSERT_EQ(gStore.lookups.size(), 1u);
    gStore.lookups[0]->SetAnswer(1.99f, Qv::PureString("EUR"), U(longPrice),
                                 Qv::PureUcs2());
    // Collects the answer directly, without waiting for a frame to do it.
    Screen()->CheckSKUInfoQuery();
    EXPECT_EQ(asciiOf(tile->GetShownPrice()), std::string(64, '7'));

    // Shown afresh without a lookup: "Buy" again.
    tile->Deactivated();
    tile->Activate();
    EXPECT_EQ(asciiOf(tile->GetShownPrice()), "Buy");
}

TEST_F(MultiOfferTest, FivePlainOffersShowOnlyTheFirstFourTiles)
{
    ASSERT_TRUE(Open(List(1, {PlainOffer(1), PlainOffer(2), PlainOffer(3), PlainOffer(4), PlainOffer(6)})));
    // Offers take the plain tiles in list order, ids 1 to 4. The fifth offer finds no place, so
    // its number 6 appears nowhere.
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Screen()->GetActiveCount(), 4);
    EXPECT_EQ(asciiOf(Tile<cMEKPurchaseOfferComponent>(4)->GetNumText()), "4");
}

TEST_F(MultiOfferTest, AnAdAndFourLadderStepsShowTheFirstFourWithOnlyTheFirstStepForSale)
{
    // The second argument of StepOffer says whether the step is for sale now.
    ASSERT_TRUE(Open(List(0, {AdOffer(-1), StepOffer(5, true), StepOffer(6, false), StepOffer(7, false),
                              StepOffer(8, false)})));
    // There are four step tiles, but the popup shows four offers altogether: the ad and three
    // steps. The fourth step waits on tile 8 until a purchase makes room.
    EXPECT_EQ(Shown(), (std::vector<int>{kAdTile, kFirstStepTile, kFirstStepTile + 1, kFirstStepTile + 2}));
    auto* first = Tile<cMEKIncrementalPurchaseOfferComponent>(kFirstStepTile);
    auto* second = Tile<cMEKIncrementalPurchaseOfferComponent>(kFirstStepTile + 1);
    EXPECT_EQ(first->GetTitleKey(), "BUYIN_NORMAL_NAME");
    EXPECT_TRUE(first->IsOfferEnabled());
    EXPECT_EQ(second->GetTitleKey(), "BUYIN_NEXT_NAME");
    EXPECT_EQ(asciiOf(second->GetTitleText()), "Next");
    EXPECT_FALSE(second->IsOfferEnabled());
    EXPECT_EQ(MaterialValue(*second, "NumBG", "textureSaturation"), 0.0f);
    EXPECT_EQ(asciiOf(second->GetNumText()), "6");
}

TEST_F(MultiOfferTest, APlainPurchaseClosesWithZeroOnSuccessAndSixOnError)
{
    for (bool error : {false, true}) {
        ASSERT_TRUE(Open(List(1, {PlainOffer(5), StepOffer(6, true)}))) << error;
        // The lookups pile up over the two passes, so the one just started is the last. Its answer
        // gives the purchase the price and currency checked below.
        gStore.lookups.back()->SetAnswer(0.99f, Qv::PureString("USD"), U("$0.99"),
                                         Qv::PureUcs2());
        m_Driver->frame();
        Choose(kFirstPlainTile);
        // The purchases are emptied at the end of a pass, so the count starts from zero each time.
        ASSERT_EQ(gStore.purchases.size(), 1u) << error;
        const FakePurchase& purchase = *gStore.purchases.back();
        EXPECT_EQ(purchase.type, 0);
        EXPECT_EQ(purchase.price, 0.99f);
        EXPECT_EQ(purchase.currency, "USD");
        EXPECT_FALSE(purchase.quiet);
        EXPECT_EQ(m_Instance->m_State, Popup::StateBuying);
        // Input is ignored while the purchase runs.
        Choose(kFirstStepTile);
        TapAt(3.0f, 0.0f);
        EXPECT_EQ(gStore.purchases.size(), 1u);
        EXPECT_EQ(Screen()->GetBackConfirmation(), nullptr);
        m_Driver->frames(3);
        // On this list Back closes without asking, so a missing question alone would prove little.
        // The popup still being open after three frames shows that the tap was ignored.
        EXPECT_TRUE(m_Instance->m_Open);
        // The argument is the error flag: false ends the purchase well and closes with 0, true
        // closes with 6.
        gStore.purchases.back()->End(error);
        ASSERT_TRUE(UntilEnded()) << error;
        EXPECT_EQ(m_Instance->m_Result, error ? 6 : 0);
        gStore.purchases.clear();
    }
}

TEST_F(MultiOfferTest, APurchaseWithoutAPriceCarriesZeroAndUnknown)
{
    ASSERT_TRUE(Open(List(1, {StepOffer(6, true)})));
    // The lookup has not been answered when the step is chosen. The purchase starts all the same,
    // with a price of 0 and the currency "UNKNOWN".
    Choose(kFirstStepTile);
    ASSERT_EQ(gStore.purchases.size(), 1u);
    EXPECT_EQ(gStore.purchases[0]->type, 1);
    EXPECT_EQ(gStore.purchases[0]->price, 0.0f);
    EXPECT_EQ(gStore.purchases[0]->currency, "UNKNOWN");
    EXPECT_EQ(m_Instance->m_State, Popup::StateBuyingStep);
}

TEST_F(MultiOfferTest, TheWatchAdOfferClosesWithOneAtOnceAndBuysNothing)
{
    ASSERT_TRUE(Open(List(0, {AdOffer(-1), PlainOffer(5)})));
    // A wait of -1 lies in the past, so the ad can be watched. The choice closes the popup with 1,
    // with no purchase in between.
    Choose(kAdTile);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Instance->m_Result, 1);
    EXPECT_TRUE(gStore.purchases.empty());
}

TEST_F(MultiOfferTest, TheCountdownShowsTheCutSecondsAndClosesWithSixAtZero)
{
    ASSERT_TRUE(Open(List(1, {PlainOffer(5)}), 30));
    // Opening took some frames already; the countdown was 30 at activation.
    m_Instance->m_RemainingTime = 30.0f;
    // A step of zero seconds renews the text without using up any time, so it shows the full 30.
    Screen()->UpdateTimer(0.0f);
    EXPECT_EQ(asciiOf(Screen()->GetCounterText()), "Ends in 30");
    // 29.99 seconds are left and the fraction is cut off, not rounded, so the text drops to 29 at
    // once.
    m_Driver->frame(0.01f);
    EXPECT_EQ(asciiOf(Screen()->GetCounterText()), "Ends in 29");
    // 29 more seconds leave 0.99, which reads as 0 while the popup is still open. It closes when
    // the time itself has run out, not when the text shows 0.
    m_Driver->frames(29, 1.0f);
    EXPECT_EQ(asciiOf(Screen()->GetCounterText()), "Ends in 0");
    EXPECT_TRUE(m_Instance->m_Open);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Instance->m_Result, 6);

    ASSERT_TRUE(Open(List(1, {PlainOffer(5)}), 0));
    EXPECT_EQ(asciiOf(Screen()->GetCounterText()), "No timer");
    // A hundred seconds pass without effect, because a timer of 0 means no limit and not one that
    // has already expired.
    m_Driver->frames(10, 10.0f);
    EXPECT_TRUE(m_Instance->m_Open);
    EXPECT_EQ(m_Instance->m_Result, cGUIMsgBoxInstance::ResultNone);
}

TEST_F(MultiOfferTest, PortraitStacksTheTilesAndLandscapeSetsThemSideBySide)
{
    for (int orientation : {0, 1, 2, 3}) {
        m_Driver->setOrientation(orientation);
        // The new orientation gets a few frames to take effect before the popup opens and builds
        // its layout.
        m_Driver->frames(3);
        ASSERT_TRUE(Open(List(1, {PlainOffer(5), StepOffer(6, true)}))) << orientation;
        ASSERT_NE(Screen()->GetLayout(), nullptr);
        const bool portrait = orientation == 1 || orientation == 3;
        EXPECT_EQ(Screen()->GetLayout()->m_Orientation, portrait ? 1 : 0) << orientation;
        // The layout holds just the two tiles on show, not the nine the movie has, so the hidden
        // ones leave no gaps.
        EXPECT_EQ(Screen()->GetLayout()->GetObjectCount(), 2) << orientation;
        // The two tiles stand apart along the layout's axis only.
        const Qv::Matrix_float& a = World(kFirstPlainTile);
        const Qv::Matrix_float& b = World(kFirstStepTile);
        const float dx = std::abs(a.m[12] - b.m[12]);
        const float dy = std::abs(a.m[13] - b.m[13]);
        EXPECT_GT(portrait ? dy : dx, 0.5f) << orientation;
        EXPECT_LT(portrait ? dx : dy, 0.01f) << orientation;
        // On this list Back closes without a question, so the next orientation can start.
        Screen()->OnDefaultBack();
        ASSERT_TRUE(UntilEnded()) << orientation;
    }
    m_Driver->setOrientation(0);
}

TEST_F(MultiOfferTest, ABoughtLadderStepLeavesTheOthersMoveUpAndTheNextSlidesIn)
{
    // Without and with a more urgent popup taking the channel mid-slide.
    for (bool preempt : {false, true}) {
        ASSERT_TRUE(Open(List(0, {AdOffer(-1), StepOffer(5, true), StepOffer(6, false), StepOffer(7, false),
                                  StepOffer(8, false)})))
            << preempt;
        // The places of the three steps shown.
        float places[3];
        // Copied as plain numbers before the purchase, because the tiles' matrices move on with
        // the slide. These are the places of tiles 5, 6 and 7.
        for (int i = 0; i < 3; ++i)
            places[i] = X(kFirstStepTile + i);
        Choose(kFirstStepTile);
        ASSERT_EQ(gStore.purchases.size(), 1u);
        gStore.purchases[0]->End(false);
        // The bought tile plays its way out first. The loop is bounded, so if the state never
        // comes the test fails at the check below and does not hang.
        for (int i = 0; i < 120 && m_Instance->m_State != Popup::StateOffersMoving; ++i)
            m_Driver->frame();
        ASSERT_EQ(m_Instance->m_State, Popup::StateOffersMoving) << preempt;
        // Tile 5 was bought and is gone, and tile 8 has joined, so four tiles are on show again.
        EXPECT_EQ(Shown(), (std::vector<int>{kAdTile, kFirstStepTile + 1, kFirstStepTile + 2, kFirstStepTile + 3}));
        auto* incoming = Tile<cMEKIncrementalPurchaseOfferComponent>(kFirstStepTile + 3);
        // It starts at the place outside the window (a frame's slide on).
        const float outside = Screen()->GetOutsideDummy().AsSpace()->getWorldMatrix().m[12];
        EXPECT_GT(outside, places[2] + 1.0f);
        // The tolerance allows for the one frame of movement that may already have passed.
        EXPECT_NEAR(X(kFirstStepTile + 3), outside, 0.25f);
        // The index counts places in the offer list: the ad is 0, the four steps 1 to 4, so the
        // incoming tile shows the last step.
        EXPECT_EQ(incoming->m_OfferIndex, 4);
        EXPECT_EQ(incoming->GetTitleKey(), "BUYIN_NEXT_NAME");
        EXPECT_FALSE(incoming->IsOfferEnabled());
        // Stops partway through the slide, with the progress strictly between 0 and 1, so that the
        // pre-emption below really interrupts a movement.
        m_Driver->frames(5);
        ASSERT_TRUE(incoming->m_LayoutAnimating) << preempt;
        const float progress = incoming->m_LayoutProgress;
        EXPECT_GT(progress, 0.0f);
        EXPECT_LT(progress, 1.0f);

        if (preempt) {
            PlatformLib::PPtr<cGUIPopupScreenMBoxInstance> urgent(
                new cGUIPopupScreenMBoxInstance(Qv::String(Qv::PureString("Urgent")), 0));
            // 0 is more urgent than the offer's own 10, so this box takes the channel at once.
            urgent->m_Priority = 0;
            cGUIMsgBoxHandler::Get()->OpenMsgBox(urgent.Get(), 0);
            for (int i = 0; i < 120 && m_Layer->GetShownInstance() != urgent.Get(); ++i)
                m_Driver->frame();
            ASSERT_EQ(m_Layer->GetShownInstance(), urgent.Get());
            EXPECT_TRUE(m_Instance->m_Open);
            // The position is kept on the box instance and not on the screen, which is how the
            // slide survives the screen being taken away.
            const float position = m_Instance->m_AnimPosition;
            urgent->Close();
            for (int i = 0; i < 120 && m_Layer->GetShownInstance() != m_Instance.Get(); ++i)
                m_Driver->frame();
            ASSERT_EQ(m_Layer->GetShownInstance(), m_Instance.Get());
            // Shown again: the slide goes on from where it stood.
            EXPECT_EQ(m_Instance->m_State, Popup::StateOffersMoving);
            EXPECT_EQ(Shown(),
                      (std::vector<int>{kAdTile, kFirstStepTile + 1, kFirstStepTile + 2, kFirstStepTile + 3}));
            incoming = Tile<cMEKIncrementalPurchaseOfferComponent>(kFirstStepTile + 3);
            EXPECT_EQ(incoming->m_OfferIndex, 4);
            EXPECT_GE(m_Instance->m_AnimPosition, position);
            // Progress runs four times as fast as the position: 0.1 gives 0.4, and the slide is
            // complete at 0.25. The tolerance covers the frames that ran before the box was seen
            // again.
            EXPECT_NEAR(incoming->m_LayoutProgress, position * 4.0f, 0.2f);
        }
        for (int i = 0; i < 120 && m_Instance->m_State != Popup::StateClosing; ++i)
            m_Driver->frame();
        ASSERT_EQ(m_Instance->m_State, Popup::StateClosing);
        EXPECT_FALSE(incoming->m_LayoutAnimating);
        // Each step moved up one place; the new one took the last.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(X(kFirstStepTile + 1 + i), places[i], 0.01f) << preempt << " step " << i;
        // The popup waits half a second, then closes with 0.
        m_Driver->frames(20);
        EXPECT_TRUE(m_Instance->m_Open);
        ASSERT_TRUE(UntilEnded());
        EXPECT_EQ(m_Instance->m_Result, 0) << preempt;
        gStore.purchases.clear();
    }
}

TEST_F(MultiOfferTest, ATapOutsideTheWindowAsksOnTheBuyInTokenAndNoKeepsThePopup)
{
    // The first argument of List decides how Back behaves here: with 0 it asks first, while the
    // tests that pass 1 see the popup close without a question.
    ASSERT_TRUE(Open(List(0, {PlainOffer(5)}), 30));
    TapAt(0.0f, 0.3f);
    EXPECT_EQ(Screen()->GetBackConfirmation(), nullptr) << "a tap inside the window is no Back";
    TapAt(3.0f, 0.0f);
    cGUIMsgBoxProcess* question = Screen()->GetBackConfirmation();
    ASSERT_NE(question, nullptr);
    // Gives the question time to come up before the second tap, which must neither replace it nor
    // add another.
    m_Driver->frames(30);
    TapAt(3.0f, 0.0f);
    EXPECT_EQ(Screen()->GetBackConfirmation(), question) << "asked once";
    const float before = m_Instance->m_RemainingTime;
    m_Driver->frames(10);
    EXPECT_LT(m_Instance->m_RemainingTime, before) << "the countdown runs on under the question";
    // No removes the question alone; the offer stays open and is still the one the layer shows.
    Answer(*Screen()->GetBackConfirmation(), 1);
    m_Driver->frames(60);
    EXPECT_TRUE(m_Instance->m_Open);
    EXPECT_EQ(m_Layer->GetShownInstance(), m_Instance.Get());

    // Yes closes with 6.
    Screen()->OnDefaultBack();
    // The earlier question has been answered, so Back has asked a new one, and it needs its frames
    // before it can be answered.
    m_Driver->frames(30);
    Answer(*Screen()->GetBackConfirmation(), 0);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Instance->m_Result, 6);
}

TEST_F(MultiOfferTest, YesAfterTheCountdownClosedThePopupClosesNothing)
{
    ASSERT_TRUE(Open(List(0, {PlainOffer(5)}), 2));
    Screen()->OnDefaultBack();
    // Short enough for the two-second countdown to be still running, so the question is up before
    // the popup expires beneath it.
    m_Driver->frames(30);
    // Holds the question itself, because the screen that asked it closes before the answer is
    // given.
    PlatformLib::PPtr<cGUIMsgBoxProcess> question(Screen()->GetBackConfirmation());
    ASSERT_TRUE(question);
    // Open replaces m_Instance further down, so the first box needs its own pointer for its result
    // to be read.
    PlatformLib::PPtr<cMEKMultiOfferMBoxInstance> first = m_Instance;
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(first->m_Result, 6);
    // Another popup of the same screen comes up while the question stands.
    ASSERT_TRUE(Open(List(0, {PlainOffer(5)}), 0));
    // The late Yes belongs to the first popup. Both popups use the same screen, so an answer
    // applied to whichever box is showing would wrongly close the second one.
    Answer(*question, 0);
    m_Driver->frames(60);
    EXPECT_TRUE(m_Instance->m_Open);
    EXPECT_EQ(m_Instance->m_Result, cGUIMsgBoxInstance::ResultNone);
    EXPECT_EQ(m_Layer->GetShownInstance(), m_Instance.Get());
}

TEST_F(MultiOfferTest, BackOnAnotherBoosterClosesWithSixWithoutAsking)
{
    ASSERT_TRUE(Open(List(1, {PlainOffer(5)})));
    // Back arrives as a component event like a tile's choice, told apart by its id.
    Choose(Popup::IdBack);
    EXPECT_EQ(Screen()->GetBackConfirmation(), nullptr);
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(m_Instance->m_Result, 6);
}

} // namespace multioffertest

namespace multioffertest {

TEST_F(MultiOfferTest, TheDirectionKeysPassOverADisabledStepAndAcceptBuysTheFocusedOffer)
{
    ASSERT_TRUE(Open(List(1, {PlainOffer(5), StepOffer(6, true), StepOffer(7, false)})));
    // Looks only through the tiles on show and gives -1 while the focus is elsewhere, such as on
    // the Back button.
    const auto focusedTile = [this] {
        for (int id : Shown())
            if (Screen()->GetOfferComponent(id)->IsFocused())
                return id;
        return -1;
    };
    // From Back up into the row of tiles.
    for (int i = 0; i < 3 && focusedTile() < 0; ++i) {
        m_Driver->sendButton(GUI::GUI_BUTTON_UP);
        m_Driver->frame();
    }
    ASSERT_NE(focusedTile(), -1);
    std::vector<int> visited;
    // Each entry is noted after a press, so the tile focused at the start is in the list only if
    // the focus comes round to it again. Finding both enabled tiles therefore also shows that the
    // row wraps past the disabled step.
    for (int i = 0; i < 4; ++i) {
        m_Driver->sendButton(GUI::GUI_BUTTON_RIGHT);
        m_Driver->frame();
        visited.push_back(focusedTile());
    }
    EXPECT_EQ(std::count(visited.begin(), visited.end(), kFirstStepTile + 1), 0) << "the later step is disabled";
    EXPECT_GT(std::count(visited.begin(), visited.end(), kFirstPlainTile), 0);
    EXPECT_GT(std::count(visited.begin(), visited.end(), kFirstStepTile), 0);
    // Which tile holds the focus now depends on where it began, so the expected purchase type is
    // derived from it: 1 for the ladder step, 0 for the plain pack.
    const int chosen = focusedTile();
    m_Driver->sendButton(GUI::GUI_BUTTON_CONFIRM);
    m_Driver->frames(2);
    ASSERT_EQ(gStore.purchases.size(), 1u);
    EXPECT_EQ(gStore.purchases[0]->type, chosen == kFirstStepTile ? 1 : 0);
}

} // namespace multioffertest
