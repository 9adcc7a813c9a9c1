// The context button bar on the program's own bar movie: its states from
// ChangeButtons and Activate to the rebuild and back out, the comparison that
// decides a rebuild, the swapped confirm/cancel kinds, touches outside the
// shown state, the background's fading border, the kinds of the
// configuration, and the bar in the program's layers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUI.h"
#include "GUI/Layout/GUILayout.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "TOV_GUI/Components/GUIShortcutButton.h"
#include "TOV_GUI/Layers/ButtonLayer.h"
#include "TOV_GUI/Layers/TOVDefaultLayersHolder.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/config.h"
#include "base/loadrepository.h"
#include "render/uploadrepository.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "render/bitmaprepository.h"
#include "render/effectmaterial.h"
#include "string_table.h"
#include "layerstart.h"
#include "support/gui/guishell.h"

namespace {

using ButtonLayerState = cButtonLayer::eState;

// Eight kinds, kind k sized 0.1 + k / 10.
const char* const kButtons = "Buttons = [\n"
                             "  { Button = 0 Texture = button_kind0.qvt Size = 0.1 }\n"
                             "  { Button = 1 Texture = button_kind1.qvt Size = 0.2 }\n"
                             "  { Button = 2 Texture = button_kind2.qvt Size = 0.3 }\n"
                             "  { Button = 3 Texture = button_kind3.qvt Size = 0.4 }\n"
                             "  { Button = 4 Texture = button_kind4.qvt Size = 0.5 }\n"
                             "  { Button = 5 Texture = button_kind5.qvt Size = 0.6 }\n"
                             "  { Button = 6 Texture = button_kind6.qvt Size = 0.7 }\n"
                             "  { Button = 7 Texture = button_kind7.qvt Size = 0.8 }\n"
                             "]\n";

// Reads "Buttons" of the text into the layer as the configuration does.
void Configure(cButtonLayer& layer, const char* text)
{
    Qv::Config config;
    Qv::TextFileMessages messages;
    // In a void helper a failed ASSERT returns only from the helper, so on unreadable text the
    // calling test goes on with a layer that has no kinds.
    ASSERT_TRUE(config.load(Qv::PureString(text), messages));
    // Each top-level node goes to the layer on its own; an array such as "Buttons" is one such
    // node.
    for (Qv::s32 i = 0; i < config.getCount(); ++i)
        layer.SerializeCustom(config.getNode(i), nullptr);
}

// Records what the set's delegate hears.
struct ButtonSetListener {
    // Pairs are kept in the order of arrival, so a test can compare the whole sequence and also
    // notice calls that should not have come.
    void OnEvent(int event, int kind) { heard.emplace_back(event, kind); }
    std::vector<std::pair<int, int>> heard;
};

// Gives each test a configured layer that is not started yet. Tests call Start themselves, which
// lets some of them first replace the layer with one configured differently.
class ButtonLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shell and the string table come before the layer, and TearDown takes everything down
        // in the reverse order.
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        StringTable::createInstance();
        m_Layer = Qv::SharedPointer<cButtonLayer>(new cButtonLayer);
        m_Layer->SetMovie(Qv::String("button_bar.cfg"));
        Configure(*m_Layer, kButtons);
        // The delegate holds the address of m_Listener. FillSet clears the set afterwards, and the
        // delegate has to survive that for the swapped-layout test to hear anything.
        m_Set.SetDelegate(
            cButtonLayer::cButtonSet::Delegate::create<ButtonSetListener, &ButtonSetListener::OnEvent>(&m_Listener));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT. Only the layer held at the end is destroyed
        // here, so a test that replaces a started layer must destroy the old one itself.
        if (m_Layer) {
            m_Layer->Destroy();
            m_Layer = Qv::SharedPointer<cButtonLayer>();
        }
        m_Repository.removeAll();
        StringTable::destroyInstance();
        m_Shell.reset();
    }
    // The layer's life cycle up to post-initialisation.
    void Start()
    {
        // The movie and the set's buttons can only be checked once this has run. The two asserts
        // stop Start alone, not the test that called it.
        layerstart::StartLayer(*m_Layer, m_Repository);
        ASSERT_NE(m_Layer->GetMovie(), nullptr);
        ASSERT_TRUE(m_Layer->GetMovie()->IsLoaded());
    }
    void Frames(int count, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < count; ++i)
            m_Layer->Process(dt);
    }
    // Frames until the state is reached (at most two seconds).
    bool RunTo(ButtonLayerState state)
    {
        // The state is tested before each frame, so a layer already in the wanted state gets no
        // frame at all. The limit is 60 frames of 1/30 s.
        for (int i = 0; i < 60 && m_Layer->GetState() != state; ++i)
            m_Layer->Process(1.0f / 30.0f);
        // Compares once more because the state may be reached by the very last frame, and a
        // timeout has to come back as false.
        return m_Layer->GetState() == state;
    }
    void FillSet(std::initializer_list<std::pair<int, const char*>> buttons)
    {
        // Starting from an empty set allows refilling between cases. AddButton's result is not
        // looked at, so more than four entries would be dropped silently here.
        m_Set.Clear();
        for (const auto& b : buttons)
            m_Set.AddButton(b.first, Qv::PureString(b.second));
    }
    // Set, activate, shown.
    void Show()
    {
        // The set must be handed over on every showing, because a normal deactivation detaches it
        // from the layer.
        m_Layer->ChangeButtons(m_Set);
        m_Layer->Activate(0);
        ASSERT_TRUE(RunTo(ButtonLayerState::StateShown));
    }
    cGameGUIQVAnim* Anim() const { return m_Layer->m_Anim.AsAnim(); }
    int ActiveButtons() const
    {
        // Asks all four slots instead of trusting GetShownCount, since an entry with a kind out of
        // range is counted there although its button stays inactive.
        int n = 0;
        for (int i = 0; i < 4; ++i)
            n += m_Layer->GetButton(i)->IsActive();
        return n;
    }

    std::unique_ptr<zzgui::GuiShell> m_Shell;
    Qv::LoadRepository m_Repository;
    Qv::SharedPointer<cButtonLayer> m_Layer;
    // The layer keeps this set by address, and the set's delegate points at m_Listener. Both
    // members are declared after m_Layer and would die before it, so TearDown has to let go of the
    // layer first.
    cButtonLayer::cButtonSet m_Set;
    ButtonSetListener m_Listener;
};

TEST_F(ButtonLayerTest, ActivationShowsTheSetWithTheInClip)
{
    Start();
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateInactive);
    EXPECT_FALSE(m_Layer->IsActive());
    EXPECT_EQ(m_Layer->GetLayerName(), "ButtonLayer");
    FillSet({{0, "SHORTCUT_SAMPLE_SELECT"}, {1, "SHORTCUT_SAMPLE_BACK"}, {3, "SHORTCUT_SAMPLE_OPTIONS"}});
    m_Layer->ChangeButtons(m_Set);
    m_Layer->Activate(0);
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateActivating);
    EXPECT_TRUE(m_Layer->IsActive());
    // A frame of zero length is enough to leave the activating state, and as no time passes the in
    // clip is still playing when it is checked below.
    m_Layer->Process(0.0f);
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateShowing);
    EXPECT_TRUE(m_Layer->GetMovie()->IsShown());
    ASSERT_NE(Anim(), nullptr);
    EXPECT_TRUE(Anim()->m_Playing) << "the in clip plays";
    EXPECT_EQ(ActiveButtons(), 3);
    EXPECT_EQ(m_Layer->GetShownCount(), 3);
    // Buttons are addressed by their place in the set, not by kind: place 2 holds kind 3, whose
    // configured size is 0.1 + 3 / 10 = 0.4.
    EXPECT_EQ(m_Layer->GetButton(2)->GetCaptionKey(), "SHORTCUT_SAMPLE_OPTIONS");
    EXPECT_FLOAT_EQ(m_Layer->GetButton(2)->GetIconSpace(), 0.4f);
    // One touch area for each shown button; the unused fourth place adds none.
    EXPECT_EQ(m_Layer->GetTouchHandler().GetCount(), 3);
    ASSERT_TRUE(RunTo(ButtonLayerState::StateShown));
    // A second Activate while shown changes nothing.
    m_Layer->Activate(0);
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateShown);
}

// In the shown state: a set that differs only in its flags leaves the
// buttons alone; a changed caption, kind or count rebuilds them through
// state 4 without a new "in".
TEST_F(ButtonLayerTest, OnlyKindsCaptionsAndCountDecideARebuild)
{
    Start();
    struct Case {
        const char* what;
        int index;     // the entry changed (-1: an entry added)
        int kind;
        const char* caption;
        bool touchable;
        bool rebuilds;
    };
    // Every case starts from kinds 0 and 1 with the SELECT and BACK captions. The first changes
    // nothing but the touchable flag, and the last appends a third entry.
    const Case cases[] = {
        {"flags only", 1, 1, "SHORTCUT_SAMPLE_BACK", false, false},
        {"one caption", 1, 1, "SHORTCUT_SAMPLE_OPTIONS", true, true},
        {"one kind", 0, 5, "SHORTCUT_SAMPLE_SELECT", true, true},
        {"one more", -1, 2, "SHORTCUT_SAMPLE_BACK", true, true},
    };
    for (const Case& c : cases) {
        FillSet({{0, "SHORTCUT_SAMPLE_SELECT"}, {1, "SHORTCUT_SAMPLE_BACK"}});
        // On the first pass the layer is already inactive, so this is ignored and RunTo returns at
        // once. On later passes it plays the bar out, so each case begins with a fresh showing.
        m_Layer->Deactivate(0);
        ASSERT_TRUE(RunTo(ButtonLayerState::StateInactive)) << c.what;
        Show();
        // A copy at another address shows that the layer compares contents, not pointers: the
        // flags-only copy must not rebuild even though it is a different object.
        cButtonLayer::cButtonSet other = m_Set;
        if (c.index < 0) {
            other.AddButton(c.kind, Qv::PureString(c.caption));
        } else {
            other.m_Buttons[c.index].m_Kind = static_cast<Qv::s8>(c.kind);
            other.m_Buttons[c.index].m_CaptionKey.set(Qv::PureString(c.caption));
            other.m_Buttons[c.index].m_Touchable = c.touchable;
        }
        m_Layer->ChangeButtons(other);
        // The layer takes over the new set's address whether or not a rebuild follows.
        EXPECT_EQ(m_Layer->GetButtonSet(), &other) << c.what;
        if (!c.rebuilds) {
            EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateShown) << c.what;
            EXPECT_TRUE(m_Layer->GetButton(1)->IsTouchable()) << c.what << ": the flag waits for a rebuild";
            // The copy dies at the end of this pass while the layer still points at it, so m_Set
            // has to be handed back before going on.
            m_Layer->ChangeButtons(m_Set);
            continue;
        }
        EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateChanging) << c.what;
        EXPECT_FALSE(Anim()->m_Playing) << c.what << ": no in clip";
        ASSERT_TRUE(RunTo(ButtonLayerState::StateShown)) << c.what;
        EXPECT_FALSE(Anim()->m_Playing) << c.what;
        EXPECT_EQ(m_Layer->GetShownCount(), other.m_Count) << c.what;
        // An added entry is the last one: with two entries before, the count is 3 and the index 2.
        const int i = c.index < 0 ? other.m_Count - 1 : c.index;
        EXPECT_EQ(m_Layer->GetButton(i)->GetCaptionKey(), Qv::PureString(c.caption)) << c.what;
        EXPECT_TRUE(m_Layer->GetButton(i)->IsActive()) << c.what;
        // Kind k is configured as 0.1 * (k + 1), so the change to kind 5 must give 0.6 and the
        // added kind 2 must give 0.3.
        EXPECT_FLOAT_EQ(m_Layer->GetButton(i)->GetIconSpace(), 0.1f * static_cast<float>(c.kind + 1)) << c.what;
        // Hands m_Set back before the copy dies. The contents differ again, so this is a second
        // rebuild, and it is waited out before the next case.
        m_Layer->ChangeButtons(m_Set);
        ASSERT_TRUE(RunTo(ButtonLayerState::StateShown)) << c.what;
    }
}

TEST_F(ButtonLayerTest, AnEmptySetShowsTheMovieWithoutBackground)
{
    Start();
    m_Set.Clear();
    Show();
    EXPECT_TRUE(m_Layer->GetMovie()->IsShown());
    EXPECT_EQ(ActiveButtons(), 0);
    // The node has to exist first, so that the check below tells a hidden background from a movie
    // that has none.
    ASSERT_TRUE(m_Layer->GetBackground().IsValid());
    EXPECT_FALSE(m_Layer->GetBackground().GetNode()->IsVisible());
}

TEST_F(ButtonLayerTest, DeactivateBeforeShowingLeavesWithoutTheOutClip)
{
    Start();
    FillSet({{0, "SHORTCUT_SAMPLE_SELECT"}});
    m_Layer->ChangeButtons(m_Set);
    m_Layer->Activate(0);
    // No frame has run since Activate, so the movie was never shown and there is nothing for an
    // out clip to hide.
    m_Layer->Deactivate(0);
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateLeaving);
    // One frame of zero length completes the leaving; had a clip been played, the state would have
    // to last for its duration.
    m_Layer->Process(0.0f);
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateInactive);
    EXPECT_FALSE(m_Layer->GetMovie()->IsShown());
    EXPECT_EQ(m_Layer->GetButtonSet(), nullptr) << "a normal deactivation detaches the set";
    // Deactivate when inactive is ignored.
    m_Layer->Deactivate(0);
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateInactive);
}

TEST_F(ButtonLayerTest, DeactivateWhenShownPlaysOutThenDetaches)
{
    Start();
    FillSet({{0, "SHORTCUT_SAMPLE_SELECT"}, {1, "SHORTCUT_SAMPLE_BACK"}});
    Show();
    m_Layer->Deactivate(0);
    // From the shown state the way out is StateHiding, not StateLeaving, and the set is let go
    // only once the out clip has ended.
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateHiding);
    EXPECT_TRUE(Anim()->m_Playing);
    m_Layer->Deactivate(0);
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateHiding) << "ignored while hiding";
    ASSERT_TRUE(RunTo(ButtonLayerState::StateInactive));
    EXPECT_FALSE(m_Layer->GetMovie()->IsShown());
    EXPECT_EQ(m_Layer->GetButtonSet(), nullptr);
}

// Kind 0 shows what is configured for kind 1 and the reverse; the delegate
// still hears the set's kinds.
TEST_F(ButtonLayerTest, TheSwappedLayoutExchangesKindsZeroAndOneButNotTheirNumbers)
{
    Start();
    // Both pointers are read before the swap, so the checks can show that the same texture objects
    // changed places.
    cGUIQVTexture* zero = m_Layer->GetTexture(0);
    cGUIQVTexture* one = m_Layer->GetTexture(1);
    m_Layer->SwapConfirmAndCancel();
    EXPECT_EQ(m_Layer->GetTexture(0), one);
    EXPECT_EQ(m_Layer->GetTexture(1), zero);
    // The sizes travel with the textures: kind 0 was configured with 0.1 and now answers 0.2, the
    // size of kind 1.
    EXPECT_FLOAT_EQ(m_Layer->GetSize(0), 0.2f);
    EXPECT_FLOAT_EQ(m_Layer->GetSize(1), 0.1f);
    FillSet({{0, "SHORTCUT_SAMPLE_SELECT"}, {1, "SHORTCUT_SAMPLE_BACK"}});
    Show();
    EXPECT_FLOAT_EQ(m_Layer->GetButton(0)->GetIconSpace(), 0.2f);
    EXPECT_EQ(m_Layer->GetButton(0)->GetTexture().GetTextureObject(), one->GetTextureObject());
    EXPECT_FLOAT_EQ(m_Layer->GetButton(1)->GetIconSpace(), 0.1f);
    // The second argument is the button's place in the set. The listener gets the kind stored at
    // that place, which the swap of icons must not alter.
    m_Layer->OnComponentEvent(0, 0);
    m_Layer->OnComponentEvent(0, 1);
    // Beyond the count, the area component and a detached set: dropped.
    m_Layer->OnComponentEvent(0, 2);
    m_Layer->OnComponentEvent(0, cButtonLayer::AreaComponentId);
    // The four calls leave two entries, because place 2 lies beyond the two buttons of the set and
    // the area component is not a button.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}};
    EXPECT_EQ(m_Listener.heard, expected);
}

TEST_F(ButtonLayerTest, TouchesAreTakenOnlyWhenShown)
{
    Start();
    FillSet({{0, "SHORTCUT_SAMPLE_SELECT"}});
    m_Layer->ChangeButtons(m_Set);
    m_Layer->Activate(0);
    m_Layer->Process(0.0f);
    // The in clip is still running here, so the bar is visible but must not react yet.
    ASSERT_EQ(m_Layer->GetState(), ButtonLayerState::StateShowing);
    GUI::sTouchEventData touch;
    touch.m_Type = GUI::sTouchEventData::Begin;
    EXPECT_FALSE(m_Layer->OnTouchEvent(touch));
    EXPECT_FALSE(m_Layer->OnButtonEvent(*std::make_unique<GUI::sButtonEventData>()));
    // HandleInput answers true in this same state, so it is the event methods themselves that turn
    // the input down.
    EXPECT_TRUE(m_Layer->HandleInput());
}

TEST_F(ButtonLayerTest, TheBorderFadesAroundTheRow)
{
    Qv::Point2_float c[4];
    // The corners run from outer to inner on the low side, then inner to outer on the high side.
    // The inner ones are half the size in hundredths: 600 / 2 / 100 = 3.0 and 80 / 2 / 100 = 0.4.
    // For this row the fade adds 0.3 in x and 0.1 in y.
    cButtonLayer::BorderOf(600, 80, c);
    const float expected[4][2] = {{-3.3f, -0.5f}, {-3.0f, -0.4f}, {3.0f, 0.4f}, {3.3f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[i].x, expected[i][0], 1e-6f) << i;
        EXPECT_NEAR(c[i].y, expected[i][1], 1e-6f) << i;
    }

    // On the movie: the background shows and its material gets the border
    // of the row as the layout measured it.
    Start();
    FillSet({{0, "SHORTCUT_SAMPLE_SELECT"}, {1, "SHORTCUT_SAMPLE_BACK"}, {2, "SHORTCUT_SAMPLE_OPTIONS"}});
    Show();
    GUI::cGUILayoutContainer* row = m_Layer->GetAreaComponent()->GetLayout();
    ASSERT_EQ(row->GetObjectCount(), 3);
    // A row that was never laid out would have no width, and the border checks below would then
    // say nothing about real buttons.
    ASSERT_GT(row->m_MeasuredWidth, 100);
    ASSERT_GT(row->m_MeasuredHeight, 10);
    EXPECT_TRUE(m_Layer->GetBackground().GetNode()->IsVisible());
    // Only an effect material has the named parameters read below; a material of another type
    // gives null and ends the test.
    auto* material = dynamic_cast<Qv::EffectMaterial*>(m_Layer->GetBackground().AsMaterial(0));
    ASSERT_NE(material, nullptr);
    const Qv::s32 h = material->findParameterIndexByName(Qv::PureString("fadeHorizontal"));
    // The index is used to reach into m_parameters, so a parameter that was not found must stop
    // the test here.
    ASSERT_GE(h, 0);
    // The expected values come from the same BorderOf that was checked with fixed numbers above,
    // now fed with the measured size, so the test does not depend on text widths.
    cButtonLayer::BorderOf(row->m_MeasuredWidth, row->m_MeasuredHeight, c);
    // The slope of the left side: 1 over the fade's width.
    EXPECT_NEAR(material->m_parameters[h].floatAt(1), 1.0f / (c[1].x - c[0].x), 1e-3f);
    // With the 600-wide row above, the slope would be 1 / 0.3 = 3.33 and this offset 1 - 3.3 / 0.3
    // = -10. The line offset + slope * d is then 0 at d = 3.0 and 1 at d = 3.3, the inner and
    // outer corners.
    EXPECT_NEAR(material->m_parameters[h].floatAt(0), 1.0f + c[0].x / (c[1].x - c[0].x), 1e-3f);
}

// Kinds outside 0-7 are left out, a repeated kind keeps the later entry,
// and a missing kind shows no icon.
TEST_F(ButtonLayerTest, ConfigurationKindsOutOfRangeRepeatedOrMissing)
{
    // A new layer is needed because SetUp has already read all eight kinds into the first one,
    // which would hide the missing ones. The movie has to be named again too.
    m_Layer = Qv::SharedPointer<cButtonLayer>(new cButtonLayer);
    m_Layer->SetMovie(Qv::String("button_bar.cfg"));
    Configure(*m_Layer, "Buttons = [\n"
                        "  { Button = 9 Texture = button_kind0.qvt Size = 0.9 }\n"
                        "  { Button = -1 Texture = button_kind0.qvt Size = 0.9 }\n"
                        "  { Button = x Texture = button_kind0.qvt Size = 0.9 }\n"
                        "  { Button = 2 Texture = button_kind2.qvt Size = 0.3 }\n"
                        "  { Button = 2 Texture = button_kind3.qvt Size = 0.4 }\n"
                        "]\n");
    // Kind 0 being empty also shows that "x", which is no number, is not taken for 0.
    for (int k = 0; k < cButtonLayer::KindCount; ++k) {
        if (k == 2) {
            EXPECT_NE(m_Layer->GetTexture(k), nullptr);
        } else {
            EXPECT_EQ(m_Layer->GetTexture(k), nullptr) << k;
        }
    }
    // 0.4 belongs to the later of the two entries for kind 2; the earlier one had 0.3.
    EXPECT_FLOAT_EQ(m_Layer->GetSize(2), 0.4f);
    Start();
    // Kind 5 is within range but not configured: its button still becomes active with its caption
    // and merely lacks an icon.
    FillSet({{2, "SHORTCUT_SAMPLE_SELECT"}, {5, "SHORTCUT_SAMPLE_BACK"}});
    Show();
    EXPECT_TRUE(m_Layer->GetButton(0)->HasIcon());
    EXPECT_FALSE(m_Layer->GetButton(1)->HasIcon());
    EXPECT_TRUE(m_Layer->GetButton(1)->IsActive());
}

// A set too long or with kinds out of range: four at most, bad entries
// left out but still counted for the comparison.
TEST_F(ButtonLayerTest, BadSetsAreCut)
{
    Start();
    m_Set.Clear();
    for (int i = 0; i < 5; ++i)
        m_Set.AddButton(i, Qv::PureString("SHORTCUT_SAMPLE_SELECT"));
    EXPECT_EQ(m_Set.m_Count, 4) << "a fifth is refused";
    // The kinds are overwritten after adding, which leaves 0, 12, 2 and -3. Places 0 and 2 remain
    // usable, hence the two active buttons below.
    m_Set.m_Buttons[1].m_Kind = 12;
    m_Set.m_Buttons[3].m_Kind = -3;
    Show();
    EXPECT_EQ(ActiveButtons(), 2);
    EXPECT_FALSE(m_Layer->GetButton(1)->IsActive());
    // Bad entries keep their place, so the count stays 4 and later entries do not move up.
    EXPECT_EQ(m_Layer->GetShownCount(), 4);
    m_Layer->ChangeButtons(m_Set);
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateShown) << "the same set does not rebuild";
    // The count now claims more entries than the set has room for. The layer must stop at four and
    // not read past the array.
    m_Set.m_Count = 9;
    m_Layer->ChangeButtons(m_Set);
    ASSERT_TRUE(RunTo(ButtonLayerState::StateShown));
    EXPECT_EQ(m_Layer->GetShownCount(), 4);
    const std::string longKey(80, 'K');
    // With the count still at 9 the set is full, so the entry is refused.
    EXPECT_TRUE(m_Set.AddButton(0, Qv::PureString(longKey.c_str())) == false);
    // Clearing puts the count back to zero, so the next entry lands at index 0 where the check
    // below looks for it.
    m_Set.Clear();
    m_Set.AddButton(0, Qv::PureString(longKey.c_str()));
    // The key of 80 characters is accepted but cut to 64.
    EXPECT_EQ(m_Set.m_Buttons[0].m_CaptionKey.length(), 64);
}

// Without orientation support the layer is ready at once and untouched;
// with it, the set survives the change and shows on the other movie.
TEST_F(ButtonLayerTest, OrientationChanges)
{
    Start();
    FillSet({{0, "SHORTCUT_SAMPLE_SELECT"}});
    Show();
    // m_SupportOrientationChange has not been set on this layer, so the call has no effect on its
    // state.
    m_Layer->PrepareForOrientationChange();
    EXPECT_TRUE(m_Layer->IsReadyForOrientationChange());
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateShown);
    // This layer was started, and TearDown will only see its replacement, so it has to be
    // destroyed by hand.
    m_Layer->Destroy();

    m_Layer = Qv::SharedPointer<cButtonLayer>(new cButtonLayer);
    // The flag and both movies are set before Start, which loads from them.
    m_Layer->m_SupportOrientationChange = true;
    m_Layer->SetLandscapeMovie(Qv::String("button_bar.cfg"));
    m_Layer->SetPortraitMovie(Qv::String("button_bar.cfg"));
    Configure(*m_Layer, kButtons);
    Start();
    cGUIQVMovie* landscape = m_Layer->GetMovie();
    Show();
    m_Layer->PrepareForOrientationChange();
    // The shown bar first has to play out; the layer reports ready only once it has become
    // inactive.
    EXPECT_FALSE(m_Layer->IsReadyForOrientationChange());
    ASSERT_TRUE(RunTo(ButtonLayerState::StateInactive));
    EXPECT_TRUE(m_Layer->IsReadyForOrientationChange());
    m_Layer->BeReadyForOrientationChangeNow();
    EXPECT_EQ(m_Layer->GetMovie(), nullptr);
    // Here the movie is dropped but the set stays attached, unlike after Deactivate, so the bar
    // can come back without another ChangeButtons.
    EXPECT_EQ(m_Layer->GetButtonSet(), &m_Set);
    m_Layer->ChangeOrientation(1);
    // The change itself activates the bar again; the test makes no call to Activate.
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateActivating);
    ASSERT_TRUE(RunTo(ButtonLayerState::StateShown));
    EXPECT_EQ(m_Layer->GetMovie(), landscape) << "orientation 0 still: the landscape movie";
    EXPECT_EQ(m_Layer->GetButton(0)->GetCaptionKey(), "SHORTCUT_SAMPLE_SELECT");
    // After the change an ordinary deactivation detaches the set again, so keeping it was limited
    // to the orientation change.
    m_Layer->Deactivate(0);
    ASSERT_TRUE(RunTo(ButtonLayerState::StateInactive));
    EXPECT_EQ(m_Layer->GetButtonSet(), nullptr);
}

// Without any movie the bar stays off.
TEST_F(ButtonLayerTest, WithoutAMovieTheBarStaysInactive)
{
    m_Layer = Qv::SharedPointer<cButtonLayer>(new cButtonLayer);
    Configure(*m_Layer, kButtons);
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    // Start cannot be used because it asserts that there is a movie, so the life cycle is run by
    // hand.
    m_Layer->Initialize(m_Repository, &lib);
    m_Layer->PostInitialize();
    m_Layer->ChangeButtons(m_Set);
    m_Layer->Activate(0);
    // Activate is turned down at once, and the frame after it must not bring the bar up either.
    EXPECT_EQ(m_Layer->GetState(), ButtonLayerState::StateInactive);
    m_Layer->Process(0.1f);
    EXPECT_FALSE(m_Layer->IsActive());
}

// The program's layers hold the bar under the name the screens look for.
TEST(ButtonLayerDefault, TheProgramsLayersHoldTheBar)
{
    zzgui::GuiShell shell(ZZ_PROGRAM_DATA_DIR);
    cTOVDefaultLayersHolder& holder = shell.holder().GetDefaultLayersHolder();
    Qv::LoadRepository load;
    Qv::UploadRepository upload;
    // The bar can only be looked up, by type or by name, after the default layers have been
    // started.
    layerstart::StartDefaultLayers(holder, load, upload);
    Qv::SharedPointer<cButtonLayer> bar = holder.FindLayer<cButtonLayer>();
    ASSERT_NE(bar.get(), nullptr);
    EXPECT_EQ(bar->GetLayerName(), "ButtonLayer");
    // Looking up by name must give the very same object as looking up by type, not a second bar.
    EXPECT_EQ(GUI::gGUI.GetGUILayerByName(Qv::PureString("ButtonLayer")).get(), bar.get());
    ASSERT_NE(bar->GetMovie(), nullptr);
    EXPECT_TRUE(bar->GetMovie()->IsLoaded());
    // Here the textures come from the program's own configuration, not from kButtons, so this
    // fails if that configuration leaves out a kind.
    for (int k = 0; k < cButtonLayer::KindCount; ++k)
        EXPECT_NE(bar->GetTexture(k), nullptr) << k;
    // The layers are taken down while the shell and both repositories still exist; these locals go
    // only at the end of the scope.
    holder.destroy();
}

} // namespace
