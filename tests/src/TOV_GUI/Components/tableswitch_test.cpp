// The scrolling table switch on the sample strip over the test catalogue:
// the option list (fillers, filters, extra options), the selection as the
// dial moves, keys, taps, focus, trophies and rebuilding; then the carousel
// and the anchored variant on their sample movies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "achievement_handler.h"
#include "TOV_GUI/Components/TableSwitchComponent.h"
#include "buttontest.h"
#include "render/particleemitter.h"
#include "scene/animation.h"
#include "scene/space.h"
#include "support/gui/screenservices.h"
#include "table_info_holder.h"
#include "tovwidgets.h"

namespace {

using Events = std::vector<std::pair<int, int>>;
using Catalogue = zzgui::TestCatalogue;

// The table ids of the options, -1 for fillers.
std::vector<int> TablesOf(const cTableSwitchComponent& sw)
{
    std::vector<int> ids;
    // The result keeps option order and includes the fillers, so a whole list can be compared in
    // one expectation and a missing filler or a swapped table shows up as a difference.
    for (const cTableSwitchComponent::sOption& option : sw.GetOptions())
        ids.push_back(option.m_TableId);
    return ids;
}

// Two extra entries a screen might add in front of the tables.
class ExtraEntries {
public:
    void Add(cTableSwitchComponent::OptionList& options)
    {
        // The two ids lie outside the sample tables' part of the expected lists, so a test can
        // tell from the id alone that an entry came from this delegate and that it stands in front
        // of the tables.
        options.add().m_TableId = 100;
        options.add().m_TableId = 101;
    }
};

// Fixture for a switch on one sample movie. The file name is a template argument, so each movie
// gets its own fixture type. A test calls Create, changes settings on the returned switch, then
// calls Start, which builds the option list from those settings. Whatever is set after Start has
// to wait for the next build of the list.
template<const char* File>
class SwitchTest : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return File; }

    // The switch on the movie's root with id 7; settings before it starts.
    template<class T = cTableSwitchComponent>
    T* Create()
    {
        // The switch is not freed through m_Switch. It is deleted by way of m_Owner.m_Members,
        // either in TearDown or by a test that runs several rounds. The id 7 comes back as the
        // second number of the recorded events, as in {4, 7}.
        auto* sw = new T(&m_Owner, m_Movie, Qv::PureString("Root"), 7);
        m_Switch = sw;
        return sw;
    }
    void Start()
    {
        // The order follows a screen's start: both initialization passes come before the switch
        // joins the touch handler, and activation comes last. The closing Process with zero time
        // lets the movie take over the new state without moving any clip forward.
        m_Owner.Initialize();
        m_Owner.PostInitialize();
        m_Switch->AddTo(&m_Touch);
        m_Owner.Activate();
        m_Movie->Process(0.0f);
    }
    void Step(float dt = 1.0f / 60.0f)
    {
        // Touch input goes first, so what it changes is seen by the component update of the same
        // frame, and the movie is processed last with the result of both.
        m_Touch.Update(dt);
        m_Owner.Update(dt);
        m_Movie->Process(dt);
    }
    // Frames until the dial rests (at most 3 s).
    void Settle()
    {
        // 180 frames of 1/60 s are the 3 s limit. A dial that never rests therefore ends the loop
        // instead of hanging the test, and the caller's next expectation reports it.
        for (int i = 0; i < 180 && m_Switch->GetState() != cDialSwitchBaseComponent::eState_Idle; ++i)
            Step();
        // One more frame after the dial has come to rest, so that the movie and the icons have
        // also been processed in the resting state before the test looks at them.
        Step();
    }
    // Returns whether the switch took the button. A false result means the button is left for the
    // screen.
    bool Press(Qv::u32 button)
    {
        GUI::sButtonEventData event;
        event.m_Button = button;
        return m_Switch->OnButtonEvent(event);
    }
    // A tap whose ray runs straight into the strip at x.
    bool TapAt(float x)
    {
        // The ray starts at z = 2 and runs by -4 in z, so it crosses z = 0 halfway along, at 2 / 4
        // = 0.5 of its length, with x unchanged. That makes x the place on the strip that is hit.
        GUI::sGestureData event;
        event.m_Type = GUI::GESTURE_TAP;
        event.m_Flags = GUI::sGestureData::FlagRayValid;
        event.m_RayOrigin[0] = x;
        event.m_RayOrigin[2] = 2.0f;
        event.m_RayDirection[2] = -4.0f;
        m_Switch->OnGesture(event);
        // OnGesture reports through the event itself: the claimed flag is read back from the same
        // structure that was passed in.
        return (event.m_Flags & GUI::sGestureData::FlagClaimed) != 0;
    }
    // Gives null for an option that has no icon node at the moment, which is normal for options
    // outside the visible window. Callers that dereference the result check it with an ASSERT
    // first or rely on the option being visible.
    const cTableSwitchComponent::sTableNode* NodeOf(int option)
    {
        const int index = m_Switch->FindNodeOfOption(option);
        return index < 0 ? nullptr : &m_Switch->GetNodes()[index];
    }
    // The clip the node's "Anim" last activated.
    int ClipOf(int option)
    {
        const cTableSwitchComponent::sTableNode* node = NodeOf(option);
        const cGameGUIQVAnim* player = node ? node->m_Anim.AsAnim() : nullptr;
        // The value -2 stands for "no node or no player". It differs from -1, which the switch's
        // own clip fields hold when a clip is absent, so comparing against such a field cannot
        // succeed by accident.
        return player ? player->m_Clip : -2;
    }
    bool Emitting(int option)
    {
        const cTableSwitchComponent::sTableNode* node = NodeOf(option);
        Qv::Fp::Space* space = node ? node->m_Particle.AsSpace() : nullptr;
        // Every link may be missing: the node, its particle space, or a renderable of the emitter
        // type. Each of these cases counts as not emitting, so a false result alone does not prove
        // that an emitter exists.
        auto* emitter = space ? dynamic_cast<Qv::Fp::ParticleEmitter*>(space->getRenderable()) : nullptr;
        return emitter && !emitter->isEmissionStopped();
    }
    void TearDown() override
    {
        // The components go before the base class tears down, while the movie they were created on
        // is still there. The list is emptied afterwards so that no deleted pointer stays in it; a
        // test that has already cleaned up finds a count of zero here.
        for (int i = 0; i < m_Owner.GetComponentCount(); ++i)
            delete m_Owner.m_Members[i];
        m_Owner.m_Members.destroy();
        buttontest::ButtonTest::TearDown();
    }

    // Declared before the owner, so the sample tables are constructed before it and destroyed
    // after it.
    Catalogue m_Catalogue;
    buttontest::RecordingGroup m_Owner;
    // Not an owning pointer. After a test has deleted the owner's members itself, this dangles
    // until the next Create.
    cTableSwitchComponent* m_Switch = nullptr;
};

// Named arrays are needed because a string literal cannot be used as a template argument.
constexpr char kStrip[] = "tableswitch_strip.cfg";
constexpr char kCarousel[] = "tableswitch_carousel.cfg";
constexpr char kAnchored[] = "tableswitch_anchored.cfg";
constexpr char kRow[] = "tableswitch_row.cfg";

using Strip = SwitchTest<kStrip>;
using Carousel = SwitchTest<kCarousel>;
using Anchored = SwitchTest<kAnchored>;
// A movie with an area but neither icons nor a clip area.
using NoIcons = SwitchTest<kRow>;

// The strip is 10 long and 1.9 high: options of 2.0, three fillers a side.
constexpr int kFirst = 3;

TEST_F(Strip, OptionsAreTheTablesBetweenFillersOfIconSizePlusATenth)
{
    Create();
    Start();
    // Three fillers, three tables and three fillers make nine options. With the size 2.0 the
    // centres lie at 1, 3, 5 and so on, the first table's at 1 + 2 * 3 = 7, and the total length
    // is 9 * 2.0 = 18.
    EXPECT_EQ(TablesOf(*m_Switch),
              (std::vector<int>{-1, -1, -1, Catalogue::BaseTable, Catalogue::ActiveTable, Catalogue::StoreTable, -1,
                                -1, -1}));
    EXPECT_EQ(m_Switch->GetFirstRealOption(), kFirst);
    EXPECT_EQ(m_Switch->GetEndRealOption(), kFirst + 3);
    EXPECT_EQ(m_Switch->GetRealOptionNum(), 3);
    for (int i = 0; i < m_Switch->GetOptionNum(); ++i) {
        EXPECT_FLOAT_EQ(m_Switch->GetOptions()[i].m_Size, 2.0f) << i;
        EXPECT_FLOAT_EQ(m_Switch->GetOptions()[i].m_Position, 1.0f + 2.0f * static_cast<float>(i)) << i;
    }
    EXPECT_FLOAT_EQ(m_Switch->GetTotalLength(), 18.0f);
    // The icons' hit area is as tall as the strip: drawn at their own size.
    EXPECT_FLOAT_EQ(m_Switch->GetIconScale(), 1.0f);
}

TEST_F(Strip, FillerCountRoundsHalfToEven)
{
    Create();
    Start();
    // rint(10 / 4) is 2; 10 / 3 and 10 / 5 are plain.
    const std::pair<float, int> cases[] = {{2.0f, 3}, {1.5f, 4}, {2.5f, 3}, {1.0f, 6}, {20.0f, 1}, {0.0f, 1}};
    // The expected counts follow rint(10 / (2 * size)) + 1. For 2.0 that is rint(2.5) + 1 = 3,
    // where rounding half up would give 4; for 1.5 it is rint(3.33) + 1 = 4. Size 20 still keeps
    // one filler, and size 0, which cannot be divided by, also gives one.
    for (const auto& [size, fillers] : cases) {
        EXPECT_EQ(m_Switch->GetFillerNum(size), fillers) << size;
    }
}

TEST_F(Strip, TableFiltersChooseTheCatalogueTables)
{
    // One round: the filter, whether the delegate adds its two entries, and the table ids expected
    // between the fillers.
    struct Case {
        Qv::u8 filter;
        bool extra;
        std::vector<int> tables;
    };
    // The last row fixes the order as well as the content: the delegate's entries come before the
    // catalogue tables. The filter does not apply to them, since they appear under both filters
    // that are tried with the delegate.
    const Case cases[] = {
        {cTableSwitchComponent::eFilter_All, false,
         {Catalogue::BaseTable, Catalogue::ActiveTable, Catalogue::StoreTable}},
        // The table in the store cannot be started.
        {cTableSwitchComponent::eFilter_Startable, false, {Catalogue::BaseTable, Catalogue::ActiveTable}},
        {cTableSwitchComponent::eFilter_ExtraOnly, false, {}},
        {cTableSwitchComponent::eFilter_ExtraOnly, true, {100, 101}},
        {cTableSwitchComponent::eFilter_Startable, true, {100, 101, Catalogue::BaseTable, Catalogue::ActiveTable}},
    };
    ExtraEntries extra;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << int(c.filter) << " extra " << c.extra);
        // The owner and its recorded events outlive a round, so they are cleared here; otherwise
        // the count of selection events below would include those of earlier rounds.
        m_Owner.events.clear();
        cTableSwitchComponent* sw = Create();
        sw->m_TableFilter = c.filter;
        if (c.extra)
            sw->m_ExtraOptions =
                cTableSwitchComponent::ExtraOptionsDelegate::create<ExtraEntries, &ExtraEntries::Add>(&extra);
        Start();
        std::vector<int> tables;
        for (int i = sw->GetFirstRealOption(); i < sw->GetEndRealOption(); ++i)
            tables.push_back(sw->GetOptions()[i].m_TableId);
        EXPECT_EQ(tables, c.tables);
        // The six fillers are there even when no table passes the filter, so the empty case has 0
        // + 6 options. An empty selection therefore has to be recognised by its table id of -1,
        // not by the length of the list.
        EXPECT_EQ(sw->GetOptionNum(), static_cast<int>(c.tables.size()) + 6);
        EXPECT_EQ(sw->GetSelectedTable(), c.tables.empty() ? -1 : c.tables[0]);
        // The rebuilt list reports its selection once; an empty one nothing.
        EXPECT_EQ(m_Owner.events, c.tables.empty() ? Events{} : (Events{{4, 7}}));
        // Each round has to take its switch down completely, because the next Create puts another
        // one under the same owner. Deactivation comes before the deletion, and the list is
        // emptied so that neither the next round nor TearDown meets the old pointer.
        m_Owner.Deactivate();
        m_Owner.Deactivated();
        for (int i = 0; i < m_Owner.GetComponentCount(); ++i)
            delete m_Owner.m_Members[i];
        m_Owner.m_Members.destroy();
    }
}

// More entries than 8-bit indices reach.
class ManyEntries {
public:
    void Add(cTableSwitchComponent::OptionList& options)
    {
        // The ids run from 1000 to 1299 in order, so the id of an option tells which entry it came
        // from.
        for (int i = 0; i < 300; ++i)
            options.add().m_TableId = 1000 + i;
    }
};

TEST_F(Strip, OptionsAreCutWhereTheIndicesEnd)
{
    ManyEntries many;
    Create();
    m_Switch->m_ExtraOptions =
        cTableSwitchComponent::ExtraOptionsDelegate::create<ManyEntries, &ManyEntries::Add>(&many);
    // 1299 is the last entry added and falls victim to the cut, so the request cannot be met and
    // the selection falls back to the first entry, 1000.
    m_Switch->SetSelectedTable(1299);
    Start();
    // The leading fillers count against the limit and the trailing ones do not. Real options take
    // the indices from 3 up to MaxOptions - 1, and three more fillers follow. An option at index i
    // carries the id 1000 + i - 3, for example index 10 carries 1007.
    EXPECT_EQ(m_Switch->GetEndRealOption(), cTableSwitchComponent::MaxOptions);
    EXPECT_EQ(m_Switch->GetRealOptionNum(), cTableSwitchComponent::MaxOptions - kFirst);
    EXPECT_EQ(m_Switch->GetOptionNum(), cTableSwitchComponent::MaxOptions + kFirst);
    // No catalogue table made it; the last entry kept is the last option
    // before the trailing fillers.
    EXPECT_EQ(m_Switch->GetOptions()[cTableSwitchComponent::MaxOptions - 1].m_TableId,
              1000 + cTableSwitchComponent::MaxOptions - kFirst - 1);
    EXPECT_EQ(m_Switch->GetSelectedTable(), 1000);
    // Steps reach the last real option and stop there.
    m_Switch->SetSelectedTable(1000 + cTableSwitchComponent::MaxOptions - kFirst - 1);
    // A request takes effect when the list is built, so the switch is deactivated and activated
    // again to select the last entry that was kept.
    m_Owner.Deactivate();
    m_Owner.Deactivated();
    m_Owner.Activate();
    EXPECT_EQ(m_Switch->GetSelection(), cTableSwitchComponent::MaxOptions - 1);
    // The press at the end must neither move on to a trailing filler nor wrap round to the start.
    Press(GUI::GUI_BUTTON_RIGHT);
    Settle();
    EXPECT_EQ(m_Switch->GetSelection(), cTableSwitchComponent::MaxOptions - 1);
}

TEST_F(Strip, TheRequestedTableIsSelectedAndCentred)
{
    Create();
    m_Switch->SetSelectedTable(Catalogue::StoreTable);
    Start();
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::StoreTable);
    EXPECT_EQ(m_Switch->GetSelection(), kFirst + 2);
    // The store table is the third table, at index 5, so its centre is 1 + 2 * 5 = 11. The dial
    // stands there straight after Start, with no frames for scrolling, and the start reports one
    // selection event.
    EXPECT_FLOAT_EQ(m_Switch->GetPosition(), m_Switch->GetOptions()[kFirst + 2].m_Position);
    EXPECT_EQ(m_Owner.events, (Events{{4, 7}}));
    // The centred icon stands selected at once.
    ASSERT_NE(NodeOf(kFirst + 2), nullptr);
    EXPECT_TRUE(NodeOf(kFirst + 2)->m_Selected);
    EXPECT_EQ(NodeOf(kFirst + 2)->m_Phase, cTableSwitchComponent::ePhase_Selected);
    EXPECT_EQ(NodeOf(kFirst + 2)->m_TableId, Catalogue::StoreTable);
}

TEST_F(Strip, ATableNotInTheListSelectsTheFirstTable)
{
    Create();
    // The filter drops the store table from the list, so the request names a table that exists in
    // the catalogue but not among the options. The selection then falls to the first table instead
    // of staying empty.
    m_Switch->m_TableFilter = cTableSwitchComponent::eFilter_Startable;
    m_Switch->SetSelectedTable(Catalogue::StoreTable);
    Start();
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::BaseTable);
    EXPECT_EQ(m_Switch->GetSelection(), kFirst);
}

TEST_F(Strip, OnlyVisibleOptionsHaveIconNodes)
{
    Create();
    Start();
    // The window from 2 to 12 reaches options 0 to 5 (filler 0 only by
    // its edge, which does not count).
    int inUse = 0;
    // The nodes are a pool, and those without an option stay in it unused. The number in use has
    // to match the number of visible options: a higher one would mean nodes left behind, a lower
    // one an option without its icon.
    for (const cTableSwitchComponent::sTableNode& node : m_Switch->GetNodes())
        inUse += node.m_InUse ? 1 : 0;
    EXPECT_EQ(inUse, m_Switch->GetVisibleOptions().getCount());
    // The dial stands at 7 and the strip is 10 long, so the window is 7 - 5 = 2 to 7 + 5 = 12.
    // Option 0 covers 0 to 2 and merely touches it, while option 5 covers 10 to 12 and lies
    // inside.
    EXPECT_EQ(m_Switch->GetVisibleOptions().getCount(), 5);
    EXPECT_EQ(NodeOf(0), nullptr);
    for (int option = 1; option <= 5; ++option) {
        EXPECT_NE(NodeOf(option), nullptr) << option;
    }
    // The fillers' nodes show no table and stay hidden; the tables' show.
    for (int option = 1; option <= 5; ++option) {
        const bool filler = m_Switch->GetOptions()[option].m_TableId == -1;
        EXPECT_EQ(NodeOf(option)->m_TableId == -1, filler) << option;
        EXPECT_EQ(NodeOf(option)->m_Node.GetNode()->IsVisible(), !filler) << option;
    }
    EXPECT_EQ(NodeOf(1)->m_TableId, -1);
}

TEST_F(Strip, KeysStepAlongTheAxis)
{
    Create();
    Start();
    m_Owner.events.clear();
    // The switch takes a key along its axis even when there is nothing further to select, as the
    // second press to the left below shows. Such a press does not fall through to the screen.
    EXPECT_TRUE(Press(GUI::GUI_BUTTON_RIGHT));
    Settle();
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::ActiveTable);
    // Waiting for rest matters here: the position is compared with the option's exact centre, 9
    // for the second table, and not with a place on the way there.
    EXPECT_FLOAT_EQ(m_Switch->GetPosition(), m_Switch->GetOptions()[kFirst + 1].m_Position);
    EXPECT_EQ(m_Owner.events, (Events{{4, 7}}));
    EXPECT_TRUE(Press(GUI::GUI_BUTTON_LEFT));
    Settle();
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::BaseTable);
    // Left of the first table there is nothing to select.
    EXPECT_TRUE(Press(GUI::GUI_BUTTON_LEFT));
    Settle();
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::BaseTable);
    EXPECT_FLOAT_EQ(m_Switch->GetPosition(), m_Switch->GetOptions()[kFirst].m_Position);
    // Up and down belong to the screen.
    EXPECT_FALSE(Press(GUI::GUI_BUTTON_UP));
    EXPECT_FALSE(Press(GUI::GUI_BUTTON_DOWN));
}

TEST_F(Strip, AVerticalStripStepsWithUpAndDownOnly)
{
    Create();
    // The axis is set before Start because the option sizes depend on it: they are measured across
    // the strip's other side here.
    m_Switch->SetFilter(2);
    Start();
    EXPECT_EQ(m_Switch->GetAxis(), 2);
    // Keys across the axis are refused and must not start the dial either, which is why the idle
    // state is checked as well as the return value.
    EXPECT_FALSE(Press(GUI::GUI_BUTTON_LEFT));
    EXPECT_FALSE(Press(GUI::GUI_BUTTON_RIGHT));
    EXPECT_EQ(m_Switch->GetState(), cDialSwitchBaseComponent::eState_Idle);
    // Across the strip's width an icon is 10.1 long: the key's impulse
    // settles back, a second press steps on.
    EXPECT_TRUE(Press(GUI::GUI_BUTTON_UP));
    // No frame runs between the two presses, so the second one arrives while the dial is still
    // moving from the first. With a Settle in between, the first would just fall back.
    EXPECT_TRUE(Press(GUI::GUI_BUTTON_UP));
    Settle();
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::ActiveTable);
    EXPECT_TRUE(Press(GUI::GUI_BUTTON_DOWN));
    EXPECT_TRUE(Press(GUI::GUI_BUTTON_DOWN));
    Settle();
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::BaseTable);
}

TEST_F(Strip, WithoutTablesInputDoesNothing)
{
    Create();
    m_Switch->m_TableFilter = cTableSwitchComponent::eFilter_ExtraOnly;
    Start();
    // The list consists of fillers alone. Keys, Next and taps must all leave the dial at rest,
    // since it has no real option to scroll to, and a frame on such a list must not invent a
    // selection.
    EXPECT_EQ(m_Switch->GetRealOptionNum(), 0);
    EXPECT_FALSE(Press(GUI::GUI_BUTTON_RIGHT));
    m_Switch->Next();
    EXPECT_EQ(m_Switch->GetState(), cDialSwitchBaseComponent::eState_Idle);
    EXPECT_FALSE(TapAt(0.0f));
    Step();
    EXPECT_EQ(m_Switch->GetSelectedTable(), -1);
}

TEST_F(Strip, AFillerAtTheCentreLeavesTheSelection)
{
    Create();
    Start();
    m_Owner.events.clear();
    // Drag the strip right as far as it goes: the first table's edge
    // reaches the centre, its filler neighbour comes within half a size.
    m_Switch->m_State = cDialSwitchBaseComponent::eState_Touch;
    m_Switch->m_DragStart = m_Switch->GetPosition();
    for (float v = 0.02f; v <= 0.3f; v += 0.02f)
        m_Switch->UpdateDialAnim(Qv::Point2_float(v, 0.0f));
    // The first table's centre is at 7, so the dial must be below 6.01, close to the table's edge
    // at 6. The filler's centre at 5 is then about as near as the table's, and still the selection
    // stays and no event is sent.
    EXPECT_LT(m_Switch->GetPosition(), m_Switch->GetOptions()[kFirst].m_Position - 0.99f);
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::BaseTable);
    EXPECT_TRUE(m_Owner.events.empty());
    // The other way the drag passes the second table, which takes it.
    for (float v = 0.3f; v >= -0.15f; v -= 0.02f)
        m_Switch->UpdateDialAnim(Qv::Point2_float(v, 0.0f));
    // The second table's centre is at 9. The drag goes far enough for it to take the selection but
    // not for the third table, and the change is reported once.
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::ActiveTable);
    EXPECT_EQ(m_Owner.events, (Events{{4, 7}}));
}

TEST_F(Strip, ATapSelectsAtOnceAndTheScrollDoesNotTakeTheSelection)
{
    Create();
    Start();
    m_Owner.events.clear();
    // The store table lies two places right of the centre.
    EXPECT_TRUE(TapAt(4.0f));
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::StoreTable);
    // The lock keeps the tapped table selected while the dial scrolls past others. Without it the
    // table in between would be selected for some frames and extra events would go out.
    EXPECT_TRUE(m_Switch->IsSelectionLocked());
    EXPECT_EQ(m_Switch->GetState(), cDialSwitchBaseComponent::eState_Snap);
    EXPECT_EQ(m_Owner.events, (Events{{4, 7}}));
    EXPECT_EQ(m_Sfx->plays, (std::vector<std::string>{"gomb_navigalas"}));
    bool passed = false;
    // The frames are stepped here instead of through Settle because the selection has to be
    // checked in each one. The flag proves that the dial came within 0.5 of the middle table;
    // otherwise the check would say nothing about the lock.
    for (int i = 0; i < 180 && m_Switch->GetState() != cDialSwitchBaseComponent::eState_Idle; ++i) {
        Step();
        passed = passed || std::fabs(m_Switch->GetPosition() - m_Switch->GetOptions()[kFirst + 1].m_Position) < 0.5f;
        EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::StoreTable);
    }
    EXPECT_TRUE(passed) << "the scroll did not pass the table in between";
    EXPECT_FLOAT_EQ(m_Switch->GetPosition(), m_Switch->GetOptions()[kFirst + 2].m_Position);
    EXPECT_FALSE(m_Switch->IsSelectionLocked());
    EXPECT_EQ(m_Owner.events, (Events{{4, 7}}));
    // A tap on the selected icon, or beside every icon, changes nothing.
    m_Owner.events.clear();
    // The tap on the selected icon is claimed although nothing changes. The one at x = 1.0 falls
    // on the border between two options of 2.0, where no icon is hit, and is left unclaimed.
    EXPECT_TRUE(TapAt(0.0f));
    EXPECT_FALSE(TapAt(1.0f));
    EXPECT_EQ(m_Switch->GetState(), cDialSwitchBaseComponent::eState_Idle);
    EXPECT_TRUE(m_Owner.events.empty());
}

TEST_F(Strip, ATapReachesTheSwitchThroughTheScreensTouchHandler)
{
    Create();
    Start();
    // Down, a frame, the tap, up: the gesture goes to every receiver.
    Touch(1, GUI::sTouchEventData::Begin, 4.0f);
    Step();
    GUI::sGestureData tap;
    // The gesture carries the same touch id as the Begin and End around it, so the handler can
    // match it to the finger that is down. The claimed flag is read from this structure
    // afterwards, as in TapAt.
    tap.m_TouchId = 1;
    tap.m_Type = GUI::GESTURE_TAP;
    tap.m_Flags = GUI::sGestureData::FlagRayValid | GUI::sGestureData::FlagFinal;
    tap.m_RayOrigin[0] = 4.0f;
    tap.m_RayOrigin[2] = 2.0f;
    tap.m_RayDirection[2] = -4.0f;
    m_Touch.OnGesture(tap);
    Touch(1, GUI::sTouchEventData::End, 4.0f);
    EXPECT_NE(tap.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::StoreTable);
    Settle();
    EXPECT_FLOAT_EQ(m_Switch->GetPosition(), m_Switch->GetOptions()[kFirst + 2].m_Position);
}

TEST_F(Strip, ATapOnAFillerIsNotTaken)
{
    Create();
    Start();
    // Left of the first table, centred, is a filler.
    EXPECT_FALSE(TapAt(-2.0f));
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::BaseTable);
}

TEST_F(Strip, TheAutomaticAxisChangeSwapsTheAxisInPortrait)
{
    Create();
    const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {2, 1}, {3, 2}};
    for (const auto& [orientation, axis] : cases) {
        // Orientations 0 and 2 give axis 1, and 1 and 3 give axis 2. The call works on a switch
        // that has not been started, so no option list is needed for it.
        m_Switch->ApplyAutoChangeFilter(orientation);
        EXPECT_EQ(m_Switch->GetAxis(), axis) << orientation;
    }
    // A new movie in orientation 0 runs the strip along x again.
    m_Switch->ApplyAutoChangeFilter(1);
    m_Switch->SetMovie(m_Movie);
    EXPECT_EQ(m_Switch->GetAxis(), 1);
    // Switched off, the axis stays as set.
    m_Switch->SetAutoChangeFilter(false);
    m_Switch->ApplyAutoChangeFilter(1);
    EXPECT_EQ(m_Switch->GetAxis(), 1);
    // The axis is set to 2 by hand and orientation 0 would turn it into 1, so the value that
    // remains shows that the automatic change is really off.
    m_Switch->SetFilter(2);
    m_Switch->ApplyAutoChangeFilter(0);
    EXPECT_EQ(m_Switch->GetAxis(), 2);
}

TEST_F(Strip, RefreshListKeepsTheSelectedTable)
{
    Create();
    Start();
    Press(GUI::GUI_BUTTON_RIGHT);
    Settle();
    ASSERT_EQ(m_Switch->GetSelectedTable(), Catalogue::ActiveTable);
    m_Owner.events.clear();
    cTableSwitchInterface* face = m_Switch->GetInterface<cTableSwitchInterface>();
    ASSERT_NE(face, nullptr);
    // The rebuild keeps the table but still reports the selection once, so a listener must expect
    // an event without an actual change of table.
    face->RefreshList();
    EXPECT_EQ(face->GetSelectedTable(), Catalogue::ActiveTable);
    EXPECT_EQ(m_Owner.events, (Events{{4, 7}}));
    EXPECT_TRUE(NodeOf(kFirst + 1)->m_Selected);
    // Requests wait for the next build.
    face->SetSelectedTable(Catalogue::BaseTable);
    EXPECT_EQ(face->GetSelectedTable(), Catalogue::ActiveTable);
    m_Switch->m_RequestedTable = Catalogue::BaseTable;
    // Deactivating and activating builds the list anew, and the request is taken up then. The
    // interface pointer obtained earlier is used across this, so it has to stay valid while the
    // switch lives.
    m_Owner.Deactivate();
    m_Owner.Deactivated();
    m_Owner.Activate();
    EXPECT_EQ(face->GetSelectedTable(), Catalogue::BaseTable);
    EXPECT_TRUE(face->IsActive());
    EXPECT_EQ(face->GetNavNode(), &m_Switch->GetNavNode());
}

TEST_F(Strip, FocusPlaysTheFocusClipsAndTheParticle)
{
    Create();
    // Set before Start, because the focus clips are bound for a navigable switch only; the next
    // test shows both indices at -1 without it.
    m_Switch->m_Navigable = true;
    Start();
    EXPECT_TRUE(m_Switch->IsNavigationActive());
    m_Owner.events.clear();
    const cTableSwitchComponent::sTableNode* selected = NodeOf(kFirst);
    ASSERT_NE(selected, nullptr);
    // The indices are looked up by name in the animation the icon itself plays, so the
    // expectations do not depend on the order of clips in the movie.
    const int focusOn = selected->m_Anim.AsAnim()->m_Animation->findClipIndexByName(Qv::PureString("focus_on"));
    const int focusOff = selected->m_Anim.AsAnim()->m_Animation->findClipIndexByName(Qv::PureString("focus_off"));
    // Unfocused, the selected icon rests in the focus-off pose.
    EXPECT_EQ(ClipOf(kFirst), focusOff);
    EXPECT_FALSE(Emitting(kFirst));
    m_Switch->GetNavNode().OnFocused();
    EXPECT_EQ(m_Owner.events, (Events{{1, 7}}));
    EXPECT_EQ(ClipOf(kFirst), focusOn);
    EXPECT_TRUE(selected->m_Anim.AsAnim()->m_Playing);
    EXPECT_EQ(selected->m_Phase, cTableSwitchComponent::ePhase_FocusGained);
    EXPECT_TRUE(Emitting(kFirst));
    // The particle belongs to the selected icon alone, so the neighbour must stay dark while the
    // switch has the focus.
    EXPECT_FALSE(Emitting(kFirst + 1));
    // A new selection takes the particle along.
    Press(GUI::GUI_BUTTON_RIGHT);
    Settle();
    EXPECT_FALSE(Emitting(kFirst));
    EXPECT_TRUE(Emitting(kFirst + 1));
    m_Owner.events.clear();
    // The selection has moved on by now, so the loss of focus must act on the second table's icon.
    // The pointer taken at the beginning still refers to the first one and is no longer used.
    m_Switch->GetNavNode().OnFocusLost();
    EXPECT_EQ(m_Owner.events, (Events{{2, 7}}));
    EXPECT_FALSE(Emitting(kFirst + 1));
    EXPECT_EQ(ClipOf(kFirst + 1), focusOff);
    EXPECT_EQ(NodeOf(kFirst + 1)->m_Phase, cTableSwitchComponent::ePhase_FocusLost);
    // Twice is once.
    m_Switch->GetNavNode().OnFocusLost();
    EXPECT_EQ(m_Owner.events.size(), 1u);
}

TEST_F(Strip, WithoutNavigationThereAreNoFocusClips)
{
    Create();
    Start();
    EXPECT_FALSE(m_Switch->IsNavigationActive());
    // With no focus clips bound, the selected icon rests on its plain selection clip instead of
    // the focus-off pose.
    EXPECT_EQ(m_Switch->m_FocusOnClip, -1);
    EXPECT_EQ(m_Switch->m_FocusOffClip, -1);
    EXPECT_EQ(ClipOf(kFirst), m_Switch->m_SelectClip);
}

TEST_F(Strip, TrophiesShowTheUnlockedAchievementsOnlyWhenAsked)
{
    cTableInfoBase& base = *gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::BaseTable);
    // Three achievements, of which the first and the third are unlocked below. Trophies 0 and 2
    // may therefore show and trophy 1 may not, which tells a per-trophy state from one common to
    // the whole icon.
    base.local.systemAchievements[0] = 501;
    base.local.systemAchievements[1] = 502;
    base.local.systemAchievements[2] = 503;
    // The achievement handler is shared by the whole process. It is reset before use so that
    // earlier unlocks do not count, and again at the end so that these do not reach other tests.
    cZoruzozAchievementHandler::Get().Reset();
    cZoruzozAchievementHandler::Get().SetUnlocked(501);
    cZoruzozAchievementHandler::Get().SetUnlocked(503);
    for (bool show : {false, true}) {
        SCOPED_TRACE(show);
        Create()->m_ShowTrophies = show;
        Start();
        const cTableSwitchComponent::sTableNode* node = NodeOf(kFirst);
        ASSERT_NE(node, nullptr);
        // An ASSERT, because the lines after it index the three trophies and would read past the
        // used ones with a smaller count.
        ASSERT_EQ(node->m_TrophyCount, 3);
        EXPECT_EQ(node->m_Trophies[0].GetNode()->IsVisible(), show);
        EXPECT_FALSE(node->m_Trophies[1].GetNode()->IsVisible());
        EXPECT_EQ(node->m_Trophies[2].GetNode()->IsVisible(), show);
        m_Owner.Deactivate();
        m_Owner.Deactivated();
        for (int i = 0; i < m_Owner.GetComponentCount(); ++i)
            delete m_Owner.m_Members[i];
        m_Owner.m_Members.destroy();
    }
    cZoruzozAchievementHandler::Get().Reset();
}

TEST_F(Strip, RefreshSelectionReplaysTheSelection)
{
    Create();
    Start();
    const cTableSwitchComponent::sTableNode* node = NodeOf(kFirst);
    ASSERT_NE(node, nullptr);
    // The clip must be at rest beforehand; if it were already playing, the last expectation would
    // hold without any replay.
    ASSERT_FALSE(node->m_Anim.AsAnim()->m_Playing);
    m_Switch->m_SwitchInterface.RefreshSelection();
    EXPECT_EQ(ClipOf(kFirst), m_Switch->m_SelectClip);
    EXPECT_TRUE(node->m_Anim.AsAnim()->m_Playing);
}

TEST_F(Strip, DeactivationReleasesTheIconNodes)
{
    Create();
    Start();
    m_Owner.Deactivate();
    m_Owner.Deactivated();
    // The pool itself stays, and its nodes are emptied: not in use, without an option and hidden.
    // The next activation can hand them out again.
    for (const cTableSwitchComponent::sTableNode& node : m_Switch->GetNodes()) {
        EXPECT_FALSE(node.m_InUse);
        EXPECT_EQ(node.m_Option, -1);
        EXPECT_FALSE(node.m_Node.GetNode()->IsVisible());
    }
}

TEST_F(Strip, TheClassesAreFoundByName)
{
    cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    for (const char* name : {"cTableSwitchComponent", "cWIIUTableSwitchComponent", "cQP2TableSwitchComponent"}) {
        cClassRTIBase* rti = registry->GetClass(Qv::PureString(name));
        ASSERT_NE(rti, nullptr) << name;
        // The object is made with neither owner nor movie, so construction and the interface
        // lookup must work without them. It goes back through the same class entry that created
        // it.
        cObjectPtr object = rti->CreateObject();
        ASSERT_NE(object.m_Object, nullptr) << name;
        EXPECT_NE(object.GetInterface(&cTableSwitchInterface::s_ClassRTI).m_Object, nullptr) << name;
        EXPECT_NE(object.GetInterface(&cTOVAutoNavInterfaceBase::s_ClassRTI).m_Object, nullptr) << name;
        rti->DestroyObject(object);
    }
    EXPECT_NE(registry->GetClass(Qv::PureString("cTableSwitchInterface")), nullptr);
}

TEST_F(NoIcons, AMovieWithoutIconsLeavesTheSwitchWithoutVisuals)
{
    Create();
    Start();
    // Missing icons are not an error: the pool stays empty and the clip area invalid, while the
    // options, the selection and the keys work on the dial alone.
    EXPECT_TRUE(m_Switch->GetNodes().isEmpty());
    EXPECT_FALSE(m_Switch->m_ClipArea.IsValid());
    // The options and the selection are there all the same.
    EXPECT_EQ(m_Switch->GetRealOptionNum(), 3);
    EXPECT_EQ(m_Switch->GetSelectedTable(), Catalogue::BaseTable);
    EXPECT_TRUE(Press(GUI::GUI_BUTTON_RIGHT));
    Settle();
    // With no icons there is nothing for the ray to hit. The calls after this one have no
    // expectation; they must simply get through without nodes or clips.
    EXPECT_FALSE(TapAt(0.0f));
    m_Switch->RefreshSelection();
    m_Switch->GetNavNode().OnFocused();
    m_Switch->GetNavNode().OnFocusLost();
}

// --- the carousel

TEST_F(Carousel, TheDialWrapsAndScrubsTheAnimation)
{
    auto* sw = Create<cQP2TableSwitchComponent>();
    // The group decides which catalogue entries become options, so it has to be set before Start
    // builds the list.
    sw->m_Group = Catalogue::Category;
    sw->SetSelectedTable(Catalogue::StoreTable);
    Start();
    // The entries of category 5 in catalogue order, the group tile among
    // them; no fillers.
    EXPECT_EQ(TablesOf(*sw), (std::vector<int>{Catalogue::ActiveTable, Catalogue::GroupTile, Catalogue::StoreTable}));
    // The size is 8 / 3 * 0.5 = 1.333, which puts the third option's centre at 2.5 * 1.333 = 3.333
    // and the period of the three options at 4.0.
    const float size = 8.0f / 3.0f * 0.5f;
    EXPECT_FLOAT_EQ(sw->GetOptions()[2].m_Size, size);
    EXPECT_FLOAT_EQ(sw->GetOptions()[2].m_Position, size * 2.5f);
    EXPECT_EQ(sw->GetSelectedTable(), Catalogue::StoreTable);
    EXPECT_EQ(sw->GetVisibleOptions().getCount(), 3);
    const float period = sw->GetTotalLength();
    ASSERT_FLOAT_EQ(period, 3.0f * size);
    // Past the end the dial comes round to the start.
    sw->m_Position = period + 0.25f * size;
    sw->OnDialPositionChanged();
    EXPECT_NEAR(sw->GetPosition(), 0.25f * size, 1e-5f);
    EXPECT_EQ(sw->GetSelectedTable(), Catalogue::ActiveTable);
    const cGameGUIQVAnim* anim = sw->m_ComponentAnim.AsAnim();
    ASSERT_NE(anim, nullptr);
    const float length = anim->m_Animation->m_length / anim->m_Animation->m_rate;
    // The phase counts from the first option's centre: (0.333 - 0.667) / 4 = -0.083. Taking off
    // the floor brings it into the range 0 to 1, here 0.917, and the animation runs against it, so
    // its time is 0.083 of the length.
    float f = (0.25f * size - 0.5f * size) / period;
    f -= std::floor(f);
    EXPECT_NEAR(anim->GetTime(), (1.0f - f) * length, 1e-4f);
    // Steps go round too.
    m_Owner.events.clear();
    // The dial starts in the first option, so going left has to cross the start of the list. The
    // test leaves open which table is reached and checks that the selection has changed and that
    // the position is still within one period.
    EXPECT_TRUE(Press(GUI::GUI_BUTTON_LEFT));
    Settle();
    Press(GUI::GUI_BUTTON_LEFT);
    Settle();
    EXPECT_NE(sw->GetSelectedTable(), Catalogue::ActiveTable);
    EXPECT_GE(sw->GetPosition(), 0.0f);
    EXPECT_LE(sw->GetPosition(), period);
}

TEST_F(Carousel, AGroupWithoutTablesHasNoOptions)
{
    auto* sw = Create<cQP2TableSwitchComponent>();
    sw->m_Group = 99;
    Start();
    // The carousel adds no fillers, so a group without entries gives a truly empty list, unlike
    // the strip with its six fillers. Selection, input and frames all have to cope with zero
    // options.
    EXPECT_EQ(sw->GetOptionNum(), 0);
    EXPECT_EQ(sw->GetSelection(), -1);
    EXPECT_EQ(sw->GetSelectedTable(), -1);
    EXPECT_FALSE(Press(GUI::GUI_BUTTON_RIGHT));
    EXPECT_FALSE(TapAt(0.0f));
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_TRUE(m_Owner.events.empty());
}

TEST_F(Carousel, DisablingAlsoStopsTouchAndNavigation)
{
    auto* sw = Create<cQP2TableSwitchComponent>();
    sw->m_Group = Catalogue::Category;
    // Needed for the expectations to mean anything: a switch that is not navigable reports
    // inactive navigation whether it is enabled or not.
    sw->m_Navigable = true;
    Start();
    sw->Disable();
    EXPECT_FALSE(sw->IsEnabled());
    EXPECT_FALSE(sw->IsNavigationActive());
    sw->Enable();
    EXPECT_TRUE(sw->IsNavigationActive());
}

// --- the anchored variant

TEST_F(Anchored, APoolSizedWindowHangsOnTheAnchors)
{
    auto* sw = Create<cWIIUTableSwitchComponent>();
    Start();
    EXPECT_EQ(sw->GetAnchorNum(), 5);
    // The pool has as many nodes as there are anchors. The filler count comes from it, 5 / 2 + 1 =
    // 3, so that the first table can stand on the middle anchor with two fillers before it.
    ASSERT_EQ(sw->GetNodes().getCount(), 5);
    // Pool size / 2 + 1 fillers a side.
    EXPECT_EQ(sw->GetFillerNum(2.0f), 3);
    EXPECT_EQ(sw->GetSelection(), kFirst);
    EXPECT_EQ(sw->GetCurrentOption(), kFirst);
    EXPECT_EQ(m_Owner.events, (Events{{4, 7}}));
    // Options 1 to 5 around the current option 3, on anchors 1 to 5.
    ASSERT_EQ(sw->GetVisibleOptions().getCount(), 5);
    for (int j = 0; j < 5; ++j) {
        const int option = sw->GetVisibleOptions()[j].m_Option;
        EXPECT_EQ(option, j + 1);
        const cTableSwitchComponent::sTableNode* node = NodeOf(option);
        ASSERT_NE(node, nullptr) << option;
        auto* model = static_cast<cGUIQVModelNode*>(node->m_Node.GetNode());
        const Qv::String& name = model->GetPositionDummyName();
        // The string is built from pointer and length, so it does not depend on a terminating zero
        // after the characters.
        EXPECT_EQ(std::string(name.chars(), static_cast<size_t>(name.length())),
                  "dummy_table_icon" + std::to_string(j + 1));
        // Fillers hold their anchors without drawing anything.
        EXPECT_EQ(node->m_Node.GetNode()->IsVisible(), node->m_TableId != -1) << option;
    }
    // Half an option further the animation is half through "next".
    const cGameGUIQVAnim* anim = sw->m_ComponentAnim.AsAnim();
    ASSERT_NE(anim, nullptr);
    sw->m_Position = sw->GetOptions()[kFirst].m_Position + 0.5f;
    sw->OnDialPositionChanged();
    EXPECT_EQ(sw->GetCurrentOption(), kFirst);
    // The position is 0.5 past the centre, and the expected time is a quarter of the way into clip
    // 0, counted from that clip's start.
    EXPECT_NEAR(anim->GetTime(), anim->ClipStart(0) + 0.25f * (anim->ClipEnd(0) - anim->ClipStart(0)), 1e-4f);
    sw->m_Position = sw->GetOptions()[kFirst].m_Position - 0.5f;
    sw->OnDialPositionChanged();
    // On the other side of the centre clip 1 is used. It too runs forward from its start as the
    // distance grows, so both directions begin at the start of their own clip.
    EXPECT_NEAR(anim->GetTime(), anim->ClipStart(1) + 0.25f * (anim->ClipEnd(1) - anim->ClipStart(1)), 1e-4f);
    // The next option becomes current: the window moves along by one.
    m_Owner.events.clear();
    sw->m_Position = sw->GetOptions()[kFirst + 1].m_Position;
    sw->OnDialPositionChanged();
    EXPECT_EQ(sw->GetCurrentOption(), kFirst + 1);
    EXPECT_EQ(sw->GetSelectedTable(), Catalogue::ActiveTable);
    EXPECT_EQ(m_Owner.events, (Events{{4, 7}}));
    ASSERT_EQ(sw->GetVisibleOptions().getCount(), 5);
    // The window is centred on the current option, now index 4, so it covers 4 - 2 = 2 to 4 + 2 =
    // 6. Option 1 has left it and option 6, the first trailing filler, has come in.
    EXPECT_EQ(sw->GetVisibleOptions()[0].m_Option, 2);
    EXPECT_EQ(sw->GetVisibleOptions()[4].m_Option, 6);
}

} // namespace
