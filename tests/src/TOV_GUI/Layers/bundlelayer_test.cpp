// The bundle offer layer on the program's movie ("bundle_offer.cfg"):
// opening (the screen-entry event, the wait for the menus to close, the
// skin tint, "LOADING" until the prices are known), the count-down of the
// three-table example with a fixed random seed, reselecting, a bundle whose
// tables are all owned, the strip's layout, a tap on an icon, closing and
// an orientation change.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/BundleComponents.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "render/effectmaterial.h"
#include "TOV_GUI/Layers/BundleLayer.h"
#include "base/loadrepository.h"
#include "base/random.h"
#include "bundlekit.h"
#include "render/bitmaprepository.h"
#include "support/gui/guishell.h"

namespace {

using bundlekit::Bundle;
using bundlekit::Catalogue;
using bundlekit::Offer;
using bundlekit::Price;
using bundlekit::TableSKU;
using Handler = cBundleLayerHandler;
// The fixed step of each simulated frame; loops bounded by 180 frames thus give up after 3 s and
// those of 300 after 5 s.
constexpr float kBundleFrame = 1.0f / 60.0f;

// A layer of the root whose activity the test sets; "closing" it through
// the offer's info-pane closer is recorded.
class cFakeLayer : public GUI::cGUILayer {
public:
    void Destroy() override {}
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override {}
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float) override {}
    // The offer's pre-activation waits on this answer, so the test decides how long a menu takes
    // to close.
    bool IsActive() const override { return active; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    bool active = false;
    int closed = 0;
};

void ClosePane(GUI::cGUILayer& layer)
{
    // The closer is handed any GUI layer, so others are passed over. It only counts and leaves the
    // layer active, which lets the test see the offer ask for the closing and then wait for it.
    if (auto* fake = dynamic_cast<cFakeLayer*>(&layer))
        ++fake->closed;
}

// Text copies of what the event carried, so that the checks need not keep the event object.
struct Entered {
    std::string name;
    std::string param;
};

class BundleLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The closer is static and shared by all handlers, so a test that replaces it must not
        // leave its own behind.
        m_DefaultCloser = cBundleLayerHandler::s_CloseInfoPane;
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        gGUISkinHandler.Initialize(Qv::PureString("no_such.cfg"));
        m_Colors = new cGUISkinColorChanger;
        // The shared pointer takes ownership; m_Colors stays a plain pointer for asking the
        // changer about its lock and targets, and is not to be deleted.
        gGUISkinHandler.m_Changers.add(Qv::SharedPointer<cGUISkinChangerInterface>(m_Colors));
        m_Colors->Initialize();
        // The delegate is bound to this fixture, so TearDown has to unregister it before the
        // fixture goes.
        m_EnterHandler.Register(cZoruzozOnEnterScreenWithParamEvent::s_ClassRTI.GetEvent(),
                                Qv::Delegate<void(cObjectPtr)>::create<&BundleLayerTest::OnEnter>(this));
        // A static counter that runs on from test to test; from zero, the purchase check can
        // expect exactly 1.
        cMobileBuyBundleProcess::s_Started = 0;
    }
    void TearDown() override
    {
        // The layer exists only once a test has called Load. It goes first, while the skin handler
        // and the shell are still up.
        if (m_Layer) {
            m_Layer->Destroy();
            m_Layer = Qv::SharedPointer<cBundleLayer>();
        }
        cBundleLayerHandler::s_CloseInfoPane = m_DefaultCloser;
        m_EnterHandler.Unregister();
        gGUISkinHandler.Shutdown();
        m_Shell.reset();
        m_Repository.removeAll();
    }

    void OnEnter(cObjectPtr object)
    {
        // The cast gives null for an object of another class, which is then ignored.
        auto* event = object.Cast<cZoruzozOnEnterScreenWithParamEvent>();
        if (!event)
            return;
        const Qv::String name = event->GetScreenName();
        const Qv::String param = event->GetParam();
        m_Entered.push_back({std::string(name.chars(), size_t(name.length())),
                             std::string(param.chars(), size_t(param.length()))});
    }

    // The layer as the GUI configuration makes it, loaded and ready.
    void Load()
    {
        m_Layer = Qv::SharedPointer<cBundleLayer>(new cBundleLayer);
        // This name is also what the screen-entry event reports when the offer opens.
        m_Layer->SetLayerName(Qv::PureString("Bundles"));
        m_Layer->SetLandscapeMovie(Qv::String("bundle_offer.cfg"));
        m_Layer->SetPortraitMovie(Qv::String("bundle_offer_p.cfg"));
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        // The order matters: the layer is initialized with the repository and the graphics library
        // first, then the textures are loaded and uploaded, and PostInitialize comes when the
        // movie's data is in place.
        m_Layer->Initialize(m_Repository, &lib);
        lib.Initialize(false);
        Qv::bitmapRepository.loadTextures_(nullptr, true);
        lib.Upload();
        m_Layer->PostInitialize();
        ASSERT_TRUE(m_Layer->GetCurrentMovie());
        ASSERT_TRUE(m_Layer->GetCurrentMovie()->IsLoaded());
    }

    void Frame()
    {
        // The layer goes first, so a state change shows in the movie within the same frame. The
        // movie is stepped only while it is shown.
        m_Layer->Process(kBundleFrame);
        m_Layer->PreRender();
        if (m_Layer->GetCurrentMovie() && m_Layer->GetCurrentMovie()->IsShown())
            m_Layer->GetCurrentMovie()->Process(kBundleFrame);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Frames until the layer is active (at most 3 s).
    void Open(const char* source = "Button")
    {
        m_Layer->Activate(Qv::PureString(source));
        // The bound keeps a layer that never gets there from hanging the test; the assertion after
        // the loop then tells which state it stuck in.
        for (int i = 0; i < 180 && m_Layer->GetState() != cBundleLayer::StateActive; ++i)
            Frame();
        ASSERT_EQ(m_Layer->GetState(), cBundleLayer::StateActive);
    }
    void Close()
    {
        m_Layer->Deactivate();
        for (int i = 0; i < 180 && m_Layer->GetState() != cBundleLayer::StateInactive; ++i)
            Frame();
        ASSERT_EQ(m_Layer->GetState(), cBundleLayer::StateInactive);
    }

    // Usable only after Load, since it goes through m_Layer.
    Handler& H() { return m_Layer->GetBundleHandler(); }
    cBundleSwitchComponent& Strip() { return *H().GetStrip(); }

    // The three price texts as shown ("-" for none).
    std::vector<long long> Shown()
    {
        // Values are in hundredths: the tables' separate prices together, the bundle's price and
        // the saving. For example, 35.00, 25.00 and 10.00 give {3500, 2500, 1000}; a text without
        // a price gives -1.
        std::vector<long long> out;
        for (int text = 0; text < 3; ++text) {
            Qv::s64 value = 0;
            out.push_back(H().GetShownPrice(text, value) ? value : -1);
        }
        return out;
    }
    float Highlight(int row) const
    {
        const cBundleTablesData* data = m_Layer->GetBundleHandler().GetTablesData();
        // A row that does not exist gives -1, which no check can mistake for the 0 of an unlit
        // row.
        return row < data->m_Rows.getCount() ? data->m_Rows[row].m_Highlight : -1.0f;
    }

    // The example: tables 10.00, 10.00 and 15.00, the first two owned,
    // SKUs 25.00, 18.00 and 9.00; prices known beforehand unless told.
    Qv::SharedPointer<cBundleDefinition> Example(bool prices = true)
    {
        m_Catalogue.Add(1, true);
        m_Catalogue.Add(2, true);
        m_Catalogue.Add(3, false);
        // The SKUs stand in the order of the tables already owned: the first applies with none,
        // the next with one, the last with two. The figures thus go from 35.00 and 25.00 over
        // 25.00 and 18.00 to 15.00 and 9.00.
        auto bundle = Bundle("three", {1, 2, 3}, {"three.all", "three.own1", "three.own2"});
        if (prices)
            ExamplePrices();
        return bundle;
    }
    static void ExamplePrices()
    {
        // Kept apart from Example so that a test can let the prices arrive later, after the offer
        // has opened or while it is still closed.
        Price(TableSKU(1), 10.0f);
        Price(TableSKU(2), 10.0f);
        Price(TableSKU(3), 15.0f);
        Price("three.all", 25.0f);
        Price("three.own1", 18.0f);
        Price("three.own2", 9.0f);
    }

    std::unique_ptr<zzgui::GuiShell> m_Shell;
    // The catalogue and the offer change global data and put it back in their destructors, which
    // run after TearDown has taken the layer down.
    Catalogue m_Catalogue;
    Offer m_Offer;
    Qv::LoadRepository m_Repository;
    Qv::SharedPointer<cBundleLayer> m_Layer;
    cBundleLayerHandler::tLayerCloser m_DefaultCloser = nullptr;
    cGUISkinColorChanger* m_Colors = nullptr;
    PlatformLib::EventHandler<void(cObjectPtr)> m_EnterHandler;
    std::vector<Entered> m_Entered;
};

TEST_F(BundleLayerTest, OpensOnceTheMenusAreClosedTintsTheSkinAndWaitsForPrices)
{
    m_Offer.Set({Example(false)});
    Load();
    Qv::SharedPointer<cFakeLayer> screens(new cFakeLayer);
    screens->SetLayerName(Qv::PureString("Screens"));
    Qv::SharedPointer<cFakeLayer> pane(new cFakeLayer);
    pane->SetLayerName(Qv::PureString("InfoPane"));
    GUI::gGUI.AddGUILayer(screens.get());
    GUI::gGUI.AddGUILayer(pane.get());
    cBundleLayerHandler::s_CloseInfoPane = &ClosePane;
    screens->active = true;
    pane->active = true;

    // Called directly instead of through Open, which would run past the waiting that is checked
    // here.
    m_Layer->Activate(Qv::PureString("Button"));
    // The event is sent at the request itself, not when the layer has become active; further down
    // the count is still 1.
    ASSERT_EQ(m_Entered.size(), 1u);
    EXPECT_EQ(m_Entered[0].name, "Bundles");
    EXPECT_EQ(m_Entered[0].param, "Button");
    // The offer asks the info pane to close but does not take it as closed: the pane stays active
    // until the test says otherwise.
    EXPECT_EQ(pane->closed, 1);
    // Waits while a menu layer is still closing.
    Frames(3);
    EXPECT_EQ(m_Layer->GetState(), cBundleLayer::StatePreActivating);
    screens->active = false;
    Frames(3);
    // One closed menu is not enough; the info pane alone still holds the offer back.
    EXPECT_EQ(m_Layer->GetState(), cBundleLayer::StatePreActivating);
    pane->active = false;
    Frame();
    // A single frame after the last menu has closed is enough to start the opening, and the tint
    // is set with it.
    EXPECT_EQ(m_Layer->GetState(), cBundleLayer::StateActivating);
    EXPECT_TRUE(m_Colors->IsLocked());
    EXPECT_EQ(m_Colors->m_Target1, cGUISkinColorChanger::FromRGB(0xC80000));
    EXPECT_EQ(m_Colors->m_Target2, cGUISkinColorChanger::FromRGB(0xC80000));
    for (int i = 0; i < 180 && m_Layer->GetState() != cBundleLayer::StateActive; ++i)
        Frame();
    ASSERT_EQ(m_Layer->GetState(), cBundleLayer::StateActive);
    EXPECT_EQ(m_Entered.size(), 1u);

    // The bundle is selected, but no price is known: "LOADING".
    ASSERT_TRUE(H().GetSelectedBundle());
    // A selected bundle is not enough for a count; the handler stays here while prices are
    // missing.
    EXPECT_EQ(H().GetState(), Handler::StateWaitingForPrices);
    EXPECT_EQ(Shown(), (std::vector<long long>{-1, -1, -1}));
    ExamplePrices();
    EXPECT_EQ(H().GetState(), Handler::StateCounting);
    // No frame has run since the prices came in, so the handler reacts to the store's news itself.
    // It starts from the figures of a buyer who owns nothing: 10.00 + 10.00 + 15.00 = 35.00, less
    // 25.00 leaves 10.00.
    EXPECT_EQ(Shown(), (std::vector<long long>{3500, 2500, 1000}));

    // Back: the offer closes and gives the skin colours back.
    GUI::sButtonEventData back;
    back.m_Button = 1;
    EXPECT_TRUE(m_Layer->OnButtonEvent(back));
    EXPECT_EQ(m_Layer->GetState(), cBundleLayer::StateDeactivating);
    for (int i = 0; i < 180 && m_Layer->GetState() != cBundleLayer::StateInactive; ++i)
        Frame();
    EXPECT_EQ(m_Layer->GetState(), cBundleLayer::StateInactive);
    EXPECT_EQ(H().GetState(), Handler::StateClosed);
    // The lock must end with the offer, or the red would stay on the other screens.
    EXPECT_FALSE(m_Colors->IsLocked());
    EXPECT_EQ(H().GetActiveBundleCount(), 0);
    EXPECT_FALSE(H().GetSelectedBundle());

    // The GUI was given plain pointers to these local layers, so they are taken out before the
    // shared pointers end.
    GUI::gGUI.RemoveGUILayer(screens.get());
    GUI::gGUI.RemoveGUILayer(pane.get());
}

TEST_F(BundleLayerTest, TheExampleCountsDownOwnedTableByOwnedTable)
{
    m_Offer.Set({Example()});
    Load();
    // Seeded before Open, because the count already starts during the opening and its steps depend
    // on the random numbers.
    Qv::fastRandom.setState(20261216);
    Open();
    ASSERT_EQ(H().GetState(), Handler::StateCounting);
    // The frames of the opening clip have already run the count; start
    // over from the selection so that every frame is seen.
    ASSERT_EQ(H().GetTableDiscountEvents().getCount(), 4);

    // Held here because the bundle is selected again later, after another one has taken its place
    // in the handler.
    auto bundle = H().GetSelectedBundle();
    H().ClearEvents();
    // The same seed once more, since the run during the opening has used up an unknown number of
    // values.
    Qv::fastRandom.setState(20261216);
    cBundleIconComponent* icon = Strip().GetOption(Strip().GetReferenceOptionIndex()).m_Icon;
    ASSERT_NE(icon, nullptr);
    // A first showing: the bundle's "shown" flag is what CreateEvents sets.
    H().FindActiveBundles();
    H().CreateEvents(icon);
    // The figures are back at the start before the first frame, so all the frames counted below
    // belong to the new run.
    EXPECT_EQ(Shown(), (std::vector<long long>{3500, 2500, 1000}));

    // 17 frames of the full-bundle figures, the bundle event's own frame and
    // the pause: the first row stays unlit.
    for (int i = 0; i < 19; ++i) {
        // The 19 frames are 17 + 1 + 1; an additional or a missing event at the start would shift
        // the lighting and fail here or in the next loop.
        Frame();
        ASSERT_EQ(Highlight(0), 0.0f) << i;
        ASSERT_EQ(Shown(), (std::vector<long long>{3500, 2500, 1000})) << i;
    }
    // The row lights over ten frames.
    for (int i = 1; i <= 10; ++i) {
        Frame();
        // A tenth for each frame: 0.3 after the third and full light after the tenth. The second
        // row must wait for its own turn.
        EXPECT_NEAR(Highlight(0), 0.1f * float(i), 1e-5f);
        EXPECT_EQ(Highlight(1), 0.0f);
    }
    // The prices count to 25.00, 18.00 and 7.00 in whole steps, the saving
    // following their difference.
    std::vector<long long> previous = Shown();
    int frames = 0;
    // How many frames this takes depends on the random steps, so only the bound of 60 is fixed.
    while (Shown() != std::vector<long long>{2500, 1800, 700} && frames < 60) {
        Frame();
        ++frames;
        const std::vector<long long> now = Shown();
        // The total may stand still for a frame but may not rise, and neither price may fall below
        // its target on the way.
        ASSERT_LE(now[0], previous[0]);
        ASSERT_GE(now[0], 2500);
        ASSERT_GE(now[1], 1800);
        ASSERT_EQ(now[0] % 100, 0);
        // Holds in each frame on the way, not just at the end, where 25.00 - 18.00 gives 7.00.
        ASSERT_EQ(now[2], now[0] - now[1]);
        previous = now;
    }
    EXPECT_EQ(Shown(), (std::vector<long long>{2500, 1800, 700}));
    // With no frame counted, the prices would have jumped to their targets together with the last
    // step of the light.
    EXPECT_GE(frames, 1);
    // The second row, then 15.00, 9.00 and 6.00; then idle.
    for (int i = 0; i < 120 && H().GetState() == Handler::StateCounting; ++i)
        Frame();
    EXPECT_EQ(H().GetState(), Handler::StateIdle);
    EXPECT_FLOAT_EQ(Highlight(0), 1.0f);
    EXPECT_FLOAT_EQ(Highlight(1), 1.0f);
    // The third table is not owned, so its row is never lit and its 15.00 stays in the total.
    EXPECT_FLOAT_EQ(Highlight(2), 0.0f);
    // 35.00 less the two owned tables at 10.00 leaves 15.00; the SKU for two owned tables costs
    // 9.00, so 6.00 are saved.
    EXPECT_EQ(Shown(), (std::vector<long long>{1500, 900, 600}));

    // Another bundle and back: the final figures at once.
    auto other = Bundle("other", {3}, {"other.all"});
    Price("other.all", 12.0f);
    // Selected straight through the handler; this bundle is not on the offer's list and has no
    // icon on the strip.
    H().OnSelectedBundleChanged(other);
    H().OnSelectedBundleChanged(bundle);
    // No frame lies between the reselection and this check: a bundle that has been shown once does
    // not count down again.
    EXPECT_EQ(Shown(), (std::vector<long long>{1500, 900, 600}));
    EXPECT_FLOAT_EQ(Highlight(0), 1.0f);
    EXPECT_FLOAT_EQ(Highlight(1), 1.0f);
    ASSERT_NE(H().GetBuyButton(), nullptr);
    EXPECT_EQ(std::string(H().GetBuyButton()->GetCaptionKey().chars(),
                          size_t(H().GetBuyButton()->GetCaptionKey().length())),
              "BUNDLE_BUY_BUNDLE");

    // The buy button starts the purchase of the selected bundle.
    H().OnComponentEvent(0, Handler::BuyButtonId);
    EXPECT_EQ(cMobileBuyBundleProcess::s_Started, 1);
}

TEST_F(BundleLayerTest, ABundleWhoseTablesAreAllOwnedShowsItsFiguresAtOnce)
{
    m_Catalogue.Add(1, true);
    m_Catalogue.Add(2, true);
    Price(TableSKU(1), 10.0f);
    Price(TableSKU(2), 20.0f);
    Price("owned.all", 22.5f);
    Price("owned.own1", 16.0f);
    // Two SKUs for two tables: one with no table owned and one with a single table owned. There is
    // none for both, since nothing would be left to buy.
    m_Offer.Set({Bundle("owned", {1, 2}, {"owned.all", "owned.own1"})});
    Load();
    Open();
    EXPECT_TRUE(H().AreAllTablesOwned());
    EXPECT_EQ(H().GetTableDiscountEvents().getCount(), 0);
    // With nothing left to buy the figures are those of the full bundle: 10.00 + 20.00 = 30.00,
    // less 22.50 leaves 7.50. Neither owned table is taken off.
    EXPECT_EQ(Shown(), (std::vector<long long>{3000, 2250, 750}));
    // Long enough for a wrongly started count to show: in the example the first row is fully lit
    // after 29 frames.
    Frames(40);
    EXPECT_EQ(Shown(), (std::vector<long long>{3000, 2250, 750}));
    EXPECT_EQ(H().GetState(), Handler::StateIdle);
    cMenuButtonComponent* buy = H().GetBuyButton();
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(std::string(buy->GetCaptionKey().chars(), size_t(buy->GetCaptionKey().length())), "PURCHASED!");
    // A button that cannot be navigated to can no longer be chosen, so a bundle already owned is
    // not bought again.
    EXPECT_FALSE(buy->HasFlags(GUI::cGUIComponent::FlagNavigable));
}

TEST_F(BundleLayerTest, TheStripKeepsHalfItsIconsAsMarginAndStartsAtTheRequestedBundle)
{
    m_Catalogue.Add(1, false);
    Price(TableSKU(1), 10.0f);
    std::vector<Qv::SharedPointer<cBundleDefinition>> bundles;
    for (int i = 0; i < 3; ++i)
        bundles.push_back(Bundle("b" + std::to_string(i), {1}, {"b.sku"}));
    // This bundle is in the list but has no parameter to put it on offer, so it must neither be
    // counted nor be found by its id.
    bundles.push_back(Bundle("hidden", {1}, {"b.sku"}, false));
    m_Offer.Set(bundles);
    Load();

    struct Case {
        const char* requested;
        int bundle;
    } const cases[] = {{"b2", 2}, {"", 0}, {"no-such", 0}, {"hidden", 0}, {"b1", 1}};
    // An id that is unknown, or known but not on offer, falls back to the first bundle, just as no
    // request does.
    for (const Case& c : cases) {
        // The form with two arguments takes the wanted bundle first and the source second; Open
        // passes only a source.
        m_Layer->Activate(Qv::PureString(c.requested), Qv::PureString("Banner - x"));
        for (int i = 0; i < 180 && m_Layer->GetState() != cBundleLayer::StateActive; ++i)
            Frame();
        ASSERT_EQ(m_Layer->GetState(), cBundleLayer::StateActive) << c.requested;
        EXPECT_EQ(H().GetActiveBundleCount(), 3);
        EXPECT_EQ(Strip().GetIcons().getCount(), 5);
        EXPECT_EQ(Strip().GetMargin(), 2);
        // Three bundles and a margin of two options at either end: 3 + 2 * 2 = 7. Bundle i thus
        // stands at option 2 + i, and "b2" starts the strip at option 4.
        EXPECT_EQ(Strip().GetOptionNum(), 7);
        EXPECT_EQ(Strip().GetReferenceOptionIndex(), 2 + c.bundle) << c.requested;
        EXPECT_EQ(H().GetSelectedBundle().get(), bundles[size_t(c.bundle)].get()) << c.requested;
        // The request is used up by the opening, so a later one without an id does not start at an
        // old choice.
        EXPECT_TRUE(H().GetRequestedBundle().isEmpty());
        Close();
    }
}

TEST_F(BundleLayerTest, OneBundleScrollsNoFurtherThanHalfAnOptionAndATapScrollsToItsIcon)
{
    m_Catalogue.Add(1, false);
    Price(TableSKU(1), 10.0f);
    Price("b.sku", 8.0f);
    m_Offer.Set({Bundle("only", {1}, {"b.sku"})});
    Load();
    Open();
    cBundleSwitchComponent& strip = Strip();
    // The first option after the margin holds the first bundle, here the only one.
    const cBundleSwitchComponent::sOption& only = strip.GetOption(strip.GetMargin());
    EXPECT_FLOAT_EQ(strip.GetLowerLimit(), only.m_Position - only.m_Extent * 0.5f);
    EXPECT_FLOAT_EQ(strip.GetUpperLimit(), only.m_Position + only.m_Extent * 0.5f);
    // A drag of ten areas either way stops at the limits.
    strip.m_DragStart = strip.GetPosition();
    // The sideways part of the movement is zero; the strip follows the second coordinate.
    strip.UpdateDialAnim(Qv::Point2_float(0.0f, 10.0f));
    EXPECT_FLOAT_EQ(strip.GetPosition(), strip.GetUpperLimit());
    strip.UpdateDialAnim(Qv::Point2_float(0.0f, -10.0f));
    EXPECT_FLOAT_EQ(strip.GetPosition(), strip.GetLowerLimit());
    // Even at the very limit the bundle's own option stays the reference, so the selection cannot
    // slip into the margin.
    EXPECT_EQ(strip.GetReferenceOptionIndex(), strip.GetMargin());
    // The offer is closed before the list changes, because the bundles on offer are gathered anew
    // when it opens.
    Close();

    // Three bundles: a tap on the icon of the third scrolls there, a second
    // tap while scrolling is ignored, and the selection follows.
    std::vector<Qv::SharedPointer<cBundleDefinition>> bundles;
    for (int i = 0; i < 3; ++i)
        bundles.push_back(Bundle("t" + std::to_string(i), {1}, {"b.sku"}));
    m_Offer.Set(bundles);
    Open();
    ASSERT_EQ(Strip().GetReferenceOptionIndex(), 2);
    // Margin 2 plus the third bundle's index 2 gives option 4.
    const cBundleSwitchComponent::sOption& third = Strip().GetOption(4);
    ASSERT_NE(third.m_Icon, nullptr);
    // A tap arrives as a component event with the icon's id, from which the handler has to find
    // the option.
    H().OnComponentEvent(0, third.m_Icon->GetId());
    EXPECT_EQ(Strip().GetState(), cDialSwitchBaseComponent::eState_Snap);
    EXPECT_TRUE(Strip().IsTargetedScroll());
    EXPECT_FLOAT_EQ(Strip().GetScroller().m_Target, third.m_Position);
    const cBundleSwitchComponent::sOption& second = Strip().GetOption(3);
    ASSERT_NE(second.m_Icon, nullptr);
    H().OnComponentEvent(0, second.m_Icon->GetId());
    // The target has not moved: a scroll towards an icon is finished before another tap counts.
    EXPECT_FLOAT_EQ(Strip().GetScroller().m_Target, third.m_Position);
    for (int i = 0; i < 300 && Strip().GetState() != cDialSwitchBaseComponent::eState_Idle; ++i)
        Frame();
    EXPECT_EQ(Strip().GetState(), cDialSwitchBaseComponent::eState_Idle);
    EXPECT_EQ(Strip().GetReferenceOptionIndex(), 4);
    // The selection comes from the option the strip has come to rest at: 4 less the margin of 2 is
    // bundle 2.
    EXPECT_EQ(H().GetSelectedBundle().get(), bundles[2].get());
}

TEST_F(BundleLayerTest, AnOrientationChangeReopensAtTheSelectedBundleWithItsFinalFigures)
{
    m_Offer.Set({Example()});
    Load();
    Open();
    for (int i = 0; i < 300 && H().GetState() == Handler::StateCounting; ++i)
        Frame();
    ASSERT_EQ(H().GetState(), Handler::StateIdle);
    // Kept only to compare identity after the change; the offer's list keeps the bundle itself
    // alive.
    const cBundleDefinition* selected = H().GetSelectedBundle().get();
    ASSERT_NE(selected, nullptr);

    m_Layer->PrepareForOrientationChange();
    EXPECT_EQ(m_Layer->GetState(), cBundleLayer::StateOrientationDeactivating);
    for (int i = 0; i < 180 && m_Layer->GetState() != cBundleLayer::StateOrientationReady; ++i)
        Frame();
    ASSERT_EQ(m_Layer->GetState(), cBundleLayer::StateOrientationReady);
    EXPECT_TRUE(m_Layer->IsReadyForOrientationChange());
    // The layer must be in the ready state by now. The change starts the opening again without a
    // new call of Activate.
    m_Layer->ChangeOrientation(0);
    EXPECT_EQ(m_Layer->GetState(), cBundleLayer::StatePreActivating);
    Frame();
    EXPECT_EQ(H().GetSelectedBundle().get(), selected);
    // The state is again the counting one after a single frame, but the figures below are already
    // the final ones, as the bundle was shown before the change.
    EXPECT_EQ(H().GetState(), Handler::StateCounting);
    EXPECT_EQ(Shown(), (std::vector<long long>{1500, 900, 600}));
}

} // namespace

namespace {

TEST_F(BundleLayerTest, DraggingAcrossManyBundlesHandsEachIconToOneOptionAtATime)
{
    m_Catalogue.Add(1, false);
    std::vector<Qv::SharedPointer<cBundleDefinition>> bundles;
    // Twelve bundles are far more than the strip has icons, so icons must be passed on from option
    // to option while it moves. The SKU needs no price, because only the strip is checked.
    for (int i = 0; i < 12; ++i)
        bundles.push_back(Bundle("d" + std::to_string(i), {1}, {"d.sku"}));
    m_Offer.Set(bundles);
    Load();
    Open();
    cBundleSwitchComponent& strip = Strip();
    strip.m_DragStart = strip.GetPosition();
    for (int t = 0; t <= 400; ++t) {
        // Runs from 0 up to 200 and back to 0. Times 0.05, the drag reaches 5 areas at t = 100, 10
        // at t = 200 and is back at its start at t = 400.
        const float along = t < 200 ? float(t) : float(400 - t);
        strip.UpdateDialAnim(Qv::Point2_float(0.0f, along * 0.05f));
        Frame();
        std::vector<const cBundleIconComponent*> seen;
        for (int o = 0; o < strip.GetOptionNum(); ++o) {
            const cBundleIconComponent* icon = strip.GetOption(o).m_Icon;
            // Options out of reach have no icon, since there are not enough for all of them.
            if (!icon) {
                continue;
            }
            ASSERT_TRUE(icon->IsActive()) << t;
            // Each icon found is looked up among those found before it in the same frame, so one
            // icon held by two options fails at the second.
            ASSERT_EQ(std::count(seen.begin(), seen.end(), icon), 0) << t;
            seen.push_back(icon);
        }
        ASSERT_LE(seen.size(), size_t(5));
    }
    // The drag ended where it began, so the first bundle must be the reference again.
    EXPECT_EQ(strip.GetReferenceOptionIndex(), strip.GetMargin());
}

} // namespace

namespace {

// A screen layer that records what the offer asks of it.
class cRecordingScreens : public GUI::cGUIScreenCollection {
public:
    void Activate(const Qv::PureString& name, unsigned int) override
    {
        // Only the call is recorded and no screen opens, so the order of the offer's requests is
        // all that counts.
        calls.push_back("Activate " + std::string(name.chars(), size_t(name.length())));
    }
    void Deactivate(unsigned int) override
    {
        calls.push_back("Deactivate");
        // After this there is no current screen to ask for, so the offer has to note the name
        // before it deactivates the menus.
        m_Current = nullptr;
    }
    void ActivateLastScreenStack(const Qv::PureString& name, unsigned int) override
    {
        calls.push_back("Stack " + std::string(name.chars(), size_t(name.length())));
    }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}
    GUI::cGUIScreen* Add(const char* name)
    {
        auto* screen = new GUI::cGUIScreen(nullptr, Qv::PureString(name), Qv::PureString("none.cfg"), this);
        AddScreenToList(screen);
        return screen;
    }

    std::vector<std::string> calls;
};

TEST_F(BundleLayerTest, ClosingBringsBackTheScreenThatWasCurrentElseTheCollectionScreen)
{
    m_Catalogue.Add(1, false);
    m_Offer.Set({Bundle("only", {1}, {"b.sku"})});
    Load();
    struct Case {
        const char* name;
        bool collectionScreen;
        const char* current;
        std::vector<std::string> calls;
    } const cases[] = {
        {"a current screen", true, "Sample", {"Deactivate", "Stack Sample"}},
        {"no current screen", true, nullptr, {"Deactivate", "Activate CollectionScreen"}},
        // Without a screen to return to the menus stay as they are.
        {"no collection screen", false, nullptr, {"Deactivate"}},
    };
    for (const Case& c : cases) {
        // A new collection for each case, so the recorded calls start empty.
        Qv::SharedPointer<cRecordingScreens> screens(new cRecordingScreens);
        screens->SetLayerName(Qv::PureString("Screens"));
        // This screen exists in all three cases. The last one thus shows that the offer does not
        // simply fall back on whatever screen there is.
        GUI::cGUIScreen* sample = screens->Add("Sample");
        if (c.collectionScreen) {
            screens->Add("CollectionScreen");
        }
        // The current screen is set before Open, because the opening is when the offer looks at
        // it.
        screens->m_Current = c.current ? sample : nullptr;
        GUI::gGUI.AddGUILayer(screens.get());
        Open();
        EXPECT_EQ(std::string(H().GetReturnScreen().chars(), size_t(H().GetReturnScreen().length())),
                  c.current ? c.current : "")
            << c.name;
        Close();
        // The first call comes from the opening and the second, if there is one, from the closing.
        EXPECT_EQ(screens->calls, c.calls) << c.name;
        // The name is forgotten at the closing, or the next opening without a current screen would
        // go back to an old one.
        EXPECT_TRUE(H().GetReturnScreen().isEmpty()) << c.name;
        // The collection ends with this round of the loop, so the GUI must let go of its pointer
        // first.
        GUI::gGUI.RemoveGUILayer(screens.get());
    }
}

} // namespace

namespace {

TEST_F(BundleLayerTest, APurchaseOrAPriceWhileClosedReachesTheOfferOnlyWhenOpen)
{
    auto bundle = Example(false);
    m_Offer.Set({bundle});
    Load();
    // Store news while the offer is closed changes nothing.
    ExamplePrices();
    // The prices are kept by the store all the same, so the later opening finds them without any
    // further news.
    EXPECT_EQ(H().GetState(), Handler::StateClosed);
    Open();
    ASSERT_EQ(H().GetSelectedBundle().get(), bundle.get());
    cMenuButtonComponent* buy = H().GetBuyButton();
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(std::string(buy->GetCaptionKey().chars(), size_t(buy->GetCaptionKey().length())), "BUNDLE_BUY_BUNDLE");
    EXPECT_TRUE(buy->HasFlags(GUI::cGUIComponent::FlagNavigable));
    // The bundle is bought: the button says so and takes no more presses.
    bundle->OnPurchased(0, 7);
    // No frame has run since the purchase: the open offer hears of it from the bundle and changes
    // the button at once.
    EXPECT_EQ(std::string(buy->GetCaptionKey().chars(), size_t(buy->GetCaptionKey().length())), "PURCHASED!");
    EXPECT_FALSE(buy->HasFlags(GUI::cGUIComponent::FlagNavigable));
}

} // namespace
