// Linear layouts: measuring (content, fill, distribution by weight) and
// placing (start, centre, spread, end on the main axis; start, centre, end
// across) as a table of cases; layout trees built from configuration text,
// with the settings a configuration can get wrong logged once each and the
// layout still finishing; the area-layout component over a movie's area.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "base/config.h"
#include "guitest.h"
#include "support/logcapture.h"
#include "touchtest.h"

// A leaf that wants a fixed size and records where it was put.
class cLayoutTestBox : public GUI::cGUILayoutObjectInterface {
    RTI_DECLARE_CLASS(cLayoutTestBox)
public:
    void OnMeasure(const GUI::sGUILayoutMeasureParam& param) override
    {
        // Mode 1 takes the offered size as it is, mode 2 caps the wanted size at it, and mode 0
        // ignores it. A box that wants 100 and is offered 60 measures 60, 60 and 100; offered 150
        // it measures 150, 100 and 100.
        for (int axis = 0; axis < 2; ++axis) {
            const auto& a = param.m_Axis[axis];
            const Qv::s32 want = axis == 0 ? m_Width : m_Height;
            Measured(axis) = a.m_Mode == 1 ? a.m_Size : (a.m_Mode == 2 ? std::min(want, a.m_Size) : want);
        }
        ++m_Measures;
    }
    void OnLayout(const GUI::sGUILayoutRefPosition& position, const GUI::sGUILayoutSize& size) override
    {
        m_At = position;
        m_Size = size;
        // The count lets a test tell a second placing from none, which the recorded position alone
        // would not show when it stays the same.
        ++m_Layouts;
    }
    GUI::cGUILayoutParam* GetParams() const override { return m_Params; }

    Qv::s32 m_Width = 0;
    Qv::s32 m_Height = 0;
    // A plain pointer, null for a box without parameters. In the table test the parameters belong
    // to a vector of the test.
    GUI::cGUILayoutParam* m_Params = nullptr;
    GUI::cGUILayoutOwnedObjects m_Owned;
    GUI::sGUILayoutRefPosition m_At;
    GUI::sGUILayoutSize m_Size;
    int m_Measures = 0;
    int m_Layouts = 0;
};

RTI_DEFINE_CLASS(cLayoutTestBox)
void cLayoutTestBox::InitClass(cClassRTIBase* rti, cLayoutTestBox* p)
{
    rti->AddParent<GUI::cGUILayoutObjectInterface>(p);
    rti->AddInterface(RTIInterface<GUI::cGUILayoutObjectInterface>(p));
    // The property names are the keys that the configuration texts below use, so renaming one
    // means changing those texts too.
    rti->AddProperty(RTIProperty("Width", RTI_MEMBER(p, m_Width)));
    rti->AddProperty(RTIProperty("Height", RTI_MEMBER(p, m_Height)));
    // This property is given two offsets, that of the pointer and that of m_Owned beside it, so
    // both members have to stay in the class together.
    rti->AddProperty(new GUI::tGUILayoutObjPtrRTIProperty<GUI::cGUILayoutParam>(
        Qv::PureString("Params"), cClassRTIBase::MemberOffset(RTI_MEMBER(p, m_Params)),
        cClassRTIBase::MemberOffset(RTI_MEMBER(p, m_Owned))));
}

namespace {

using GUI::cGUILayoutLinear;

// Streamed into the checks that count log lines, so that a failed one prints what was logged
// instead.
std::string Joined(const zztest::LogCapture& log)
{
    std::string out;
    for (const std::string& line : log.lines)
        out += line + "\n";
    return out;
}
using GUI::sGUILayoutMeasureParam;

struct Child {
    int w, h;
    float weight; // below 0: no parameters
};
// Also holds sizes in the tables, with the width in x and the height in y.
struct Point {
    int x, y;
};

// Measures the layout with the mode on both axes and the offered size, then
// places it at the origin with that size (as the area component does).
void LayOut(cGUILayoutLinear& layout, int mode, int w, int h)
{
    sGUILayoutMeasureParam param;
    param.m_Axis[0] = {mode, w};
    param.m_Axis[1] = {mode, h};
    layout.OnMeasure(param);
    // The children are placed in the offered size, not the measured one: a column that measures
    // 100 wide in an offer of 200 is centred at x 50.
    layout.OnLayout(GUI::sGUILayoutRefPosition(), GUI::sGUILayoutSize{w, h});
}

} // namespace

TEST(LinearLayout, MeasuresAndPlacesItsChildren)
{
    // Each expected number can be worked out by hand. Three boxes of 100 with two paddings of 10
    // make 320, so centred in 400 they start at (400 - 320) / 2 = 40, and the next ones follow 110
    // apart at 150 and 260. At the end they start at 400 - 320 = 80. Spread drops the padding and
    // divides the free space instead: 400 - 300 = 100 over two gaps is 50 each.
    const struct Case {
        const char* what;
        // Orientation 0 is a row and 1 a column. Alignment 0 is the start, 1 the centre, 2 spread
        // and 3 the end. In a column valign works along the main axis and halign across; in a row
        // they change places, which is why the single spread child of the row has halign 2.
        int orientation, valign, halign, padding;
        // With fill, an at-most offer is taken whole along the main axis only; across, the layout
        // stays as wide as its widest child, so the first case measures 100 x 400 and not 200 x
        // 400.
        bool fill;
        int mode, w, h;
        // Weights count only when the children do not fit. Three equal weights in 300 would get
        // 100 each, but the box that wants 20 keeps 20 and the other two share 280 as 140 each.
        // With a padding of 20 in 220, two boxes share the 200 left as 100 each, and the second
        // starts at 120.
        std::vector<Child> children;
        Point measured;
        // Spread positions are worked out from the whole free space, not by adding up a rounded
        // gap. Four boxes of 50 in 400 leave 200 over three gaps: 50 + 66 = 116, 100 + 133 = 233
        // and 150 + 200 = 350, so the last box ends exactly at 400.
        std::vector<Point> at;
        std::vector<Point> sizes;
    } cases[] = {
        {"centred: content 320 of 400", 1, 1, 1, 10, true, 2, 200, 400,
         {{100, 100, -1}, {100, 100, -1}, {100, 100, -1}}, {100, 400},
         {{50, 40}, {50, 150}, {50, 260}}, {{100, 100}, {100, 100}, {100, 100}}},
        {"spread: gaps of 50", 1, 2, 1, 10, true, 2, 200, 400,
         {{100, 100, -1}, {100, 100, -1}, {100, 100, -1}}, {100, 400},
         {{50, 0}, {50, 150}, {50, 300}}, {{100, 100}, {100, 100}, {100, 100}}},
        {"spread gaps take the remainder later", 1, 2, 0, 0, true, 2, 100, 400,
         {{10, 50, -1}, {10, 50, -1}, {10, 50, -1}, {10, 50, -1}}, {10, 400},
         {{0, 0}, {0, 116}, {0, 233}, {0, 350}}, {{10, 50}, {10, 50}, {10, 50}, {10, 50}}},
        {"at the end, across at the end", 1, 3, 3, 10, true, 2, 200, 400,
         {{100, 100, -1}, {60, 100, -1}, {100, 100, -1}}, {100, 400},
         {{100, 80}, {140, 190}, {100, 300}}, {{100, 100}, {60, 100}, {100, 100}}},
        {"weights 1 and 3 share 200 as 50 and 150", 0, 0, 0, 0, true, 2, 200, 100,
         {{400, 50, 1}, {400, 50, 3}}, {200, 50}, {{0, 0}, {50, 0}}, {{50, 50}, {150, 50}}},
        {"a child needing 20 leaves the sharing", 0, 0, 0, 0, true, 2, 300, 100,
         {{20, 10, 1}, {400, 10, 1}, {400, 10, 1}}, {300, 10}, {{0, 0}, {20, 0}, {160, 0}},
         {{20, 10}, {140, 10}, {140, 10}}},
        {"sharing takes the padding off first (exact: the boxes fill across)", 0, 0, 0, 20, true, 1, 220, 100,
         {{400, 10, 1}, {400, 10, 1}}, {220, 100}, {{0, 0}, {120, 0}}, {{100, 100}, {100, 100}}},
        {"one spread child sits at the end", 0, 1, 2, 0, true, 2, 300, 100, {{100, 40, -1}}, {300, 40},
         {{200, 30}}, {{100, 40}}},
        {"FillParent false at most: the content size", 1, 0, 0, 10, false, 2, 200, 400,
         {{50, 100, -1}, {50, 100, -1}}, {50, 210}, {{0, 0}, {0, 110}}, {{50, 100}, {50, 100}}},
        {"exact with room: the offered size", 1, 0, 0, 10, false, 1, 200, 400,
         {{50, 100, -1}, {50, 100, -1}}, {200, 400}, {{0, 0}, {0, 110}}, {{200, 100}, {200, 100}}},
        {"unconstrained with FillParent: the larger of content and offer", 1, 0, 0, 10, true, 0, 200, 100,
         {{50, 100, -1}, {50, 100, -1}}, {50, 210}, {{0, 0}, {0, 110}}, {{50, 100}, {50, 100}}},
        {"no children", 1, 1, 1, 10, true, 2, 200, 400, {}, {0, 400}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cGUILayoutLinear layout;
        layout.m_Orientation = static_cast<Qv::s8>(c.orientation);
        layout.m_VAlign = static_cast<Qv::s8>(c.valign);
        layout.m_HAlign = static_cast<Qv::s8>(c.halign);
        layout.m_Padding = static_cast<Qv::s8>(c.padding);
        layout.m_FillParent = c.fill;
        // The layout is handed plain pointers while these vectors own the objects. Holding them by
        // unique_ptr keeps the addresses valid when a vector grows.
        std::vector<std::unique_ptr<cLayoutTestBox>> boxes;
        std::vector<std::unique_ptr<GUI::cGUILayoutParam>> params;
        for (const Child& child : c.children) {
            boxes.push_back(std::make_unique<cLayoutTestBox>());
            boxes.back()->m_Width = child.w;
            boxes.back()->m_Height = child.h;
            // A weight of 0 still makes a parameter object; only a negative one leaves the box
            // with none.
            if (child.weight >= 0) {
                params.push_back(std::make_unique<GUI::cGUILayoutParam>());
                params.back()->m_Weight = child.weight;
                boxes.back()->m_Params = params.back().get();
            }
            layout.AddObject(boxes.back().get());
        }
        LayOut(layout, c.mode, c.w, c.h);
        EXPECT_EQ(layout.m_MeasuredWidth, c.measured.x);
        EXPECT_EQ(layout.m_MeasuredHeight, c.measured.y);
        for (size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(boxes[i]->m_At.m_X, c.at[i].x);
            EXPECT_EQ(boxes[i]->m_At.m_Y, c.at[i].y);
            EXPECT_EQ(boxes[i]->m_Size.m_Width, c.sizes[i].x);
            EXPECT_EQ(boxes[i]->m_Size.m_Height, c.sizes[i].y);
        }
    }
}

TEST(LinearLayout, NestedLayoutsPlaceFromTheirParentsPosition)
{
    cGUILayoutLinear outer; // vertical, centred
    auto inner = std::make_unique<cGUILayoutLinear>();
    inner->m_Orientation = cGUILayoutLinear::eHorizontal;
    inner->m_HAlign = cGUILayoutLinear::eAlign_Start;
    inner->m_FillParent = false;
    cLayoutTestBox a, b, c;
    a.m_Width = b.m_Width = 30;
    a.m_Height = b.m_Height = 20;
    c.m_Width = 100;
    c.m_Height = 50;
    inner->AddObject(&a);
    inner->AddObject(&b);
    outer.AddObject(inner.get());
    outer.AddObject(&c);
    sGUILayoutMeasureParam param;
    param.m_Axis[0] = {2, 200};
    param.m_Axis[1] = {2, 100};
    outer.OnMeasure(param);
    // The origin is not zero, so a child placed from 0 and not from its parent's position would
    // show up in the checks below.
    outer.OnLayout(GUI::sGUILayoutRefPosition{-100, -50, nullptr}, GUI::sGUILayoutSize{200, 100});
    // The row is 60 x 20 (without FillParent it keeps its content width,
    // measured unconstrained along the column), centred across.
    EXPECT_EQ(inner->m_MeasuredWidth, 60);
    EXPECT_EQ(inner->m_MeasuredHeight, 20);
    // Across, the row of 60 in 200 starts at 70 and its second box 30 further on. Down, 20 + 50
    // leaves 30 of 100, so the row starts at 15 and c at 15 + 20 = 35. Neither layout sets a
    // padding, and the numbers count on its being 0.
    EXPECT_EQ(a.m_At.m_X, -100 + 70);
    EXPECT_EQ(b.m_At.m_X, -100 + 100);
    EXPECT_EQ(a.m_At.m_Y, -50 + 15);
    EXPECT_EQ(c.m_At.m_X, -100 + 50);
    EXPECT_EQ(c.m_At.m_Y, -50 + 35);
}

namespace {

// Keeps the serializer as a member, so that the objects Build makes can still be looked up by path
// afterwards and are deleted at the end of the test.
class LayoutConfigTest : public guitest::GuiTest {
protected:
    void TearDown() override
    {
        for (cObjectPtr root : m_Serializer.GetRoots())
            root.Delete();
        GuiTest::TearDown();
    }
    cGUILayoutLinear* Build(const std::string& text)
    {
        Qv::Config config;
        Qv::TextFileMessages messages;
        // A check of the EXPECT kind, because the ASSERT ones return without a value and do not
        // compile in a function that returns a pointer. The callers therefore test the result for
        // null themselves.
        EXPECT_TRUE(config.load(Qv::PureString(text.c_str(), static_cast<Qv::s32>(text.size())), messages));
        m_Serializer.Create(config);
        return m_Serializer.GetObject(Qv::PureString("Layout")).Cast<cGUILayoutLinear>();
    }
    // A path joins keys and list indices with colons, as in "Layout:Objects:0"; an object defined
    // at the top level goes by its own name, as "Shared" does.
    cLayoutTestBox* Box(const char* path) { return m_Serializer.GetObject(Qv::PureString(path)).Cast<cLayoutTestBox>(); }

    cConfigSerializer m_Serializer;
};

} // namespace

TEST_F(LayoutConfigTest, ALayoutBuiltFromConfigurationMeasuresAndPlaces)
{
    cGUILayoutLinear* layout = Build("Shared = { Class = cLayoutTestBox Width = 100 Height = 100 }\n"
                                     "Layout = { Class = cGUILayoutLinear Padding = 10 FillParent = 1\n"
                                     "  Objects = [ { Class = cLayoutTestBox Width = 100 Height = 100\n"
                                     "                Params = { Class = cGUILayoutParam Weight = 2 } }\n"
                                     "              Shared\n"
                                     "              { Class = cLayoutTestBox Width = 100 Height = 100 } ] }\n");
    ASSERT_NE(layout, nullptr);
    // The text sets none of these three, so they are the defaults: a column centred both ways,
    // which the positions at the end rely on.
    EXPECT_EQ(layout->m_Orientation, 1);
    EXPECT_EQ(layout->m_VAlign, 1);
    EXPECT_EQ(layout->m_HAlign, 1);
    EXPECT_EQ(layout->GetParams(), nullptr);
    ASSERT_EQ(layout->GetObjectCount(), 3);
    EXPECT_EQ(layout->GetObject(0), Box("Layout:Objects:0"));
    // The list entry is the very object defined at the top level, not a copy of it; placing the
    // layout therefore moves "Shared" itself.
    EXPECT_EQ(layout->GetObject(1), Box("Shared"));
    EXPECT_EQ(layout->GetObject(2), Box("Layout:Objects:2"));
    ASSERT_NE(Box("Layout:Objects:0")->m_Params, nullptr);
    EXPECT_EQ(Box("Layout:Objects:0")->m_Params->m_Weight, 2.0f);
    EXPECT_EQ(std::string(layout->GetName().chars(), static_cast<size_t>(layout->GetName().length())), "Layout");
    LayOut(*layout, 2, 200, 400);
    // The same sum as in the table's centred case: 320 of 400 leaves 40 above. The weight of 2 has
    // no effect, since the content fits.
    EXPECT_EQ(Box("Layout:Objects:0")->m_At.m_Y, 40);
    EXPECT_EQ(Box("Shared")->m_At.m_Y, 150);
    EXPECT_EQ(Box("Layout:Objects:2")->m_At.m_Y, 260);
}

TEST_F(LayoutConfigTest, SettingsAConfigurationGetsWrongAreLoggedOnceAndTheLayoutFinishes)
{
    // Two boxes of 100 x 100, so the column is 200 tall: it fits an offer of 400 and has to be
    // shared in one of 100.
    const char* const plain = "{ Class = cLayoutTestBox Width = 100 Height = 100 }"
                              " { Class = cLayoutTestBox Width = 100 Height = 100 }";
    const char* const zero = "{ Class = cLayoutTestBox Width = 100 Height = 100"
                             "   Params = { Class = cGUILayoutParam Weight = 0 } }"
                             " { Class = cLayoutTestBox Width = 100 Height = 100"
                             "   Params = { Class = cGUILayoutParam Weight = 0 } }";
    // The offers are chosen so that a wrong fallback shows. In 400 a centred column of 200 would
    // start at 100 and not at 0; in the case of spread across, a width of 300 would put a centred
    // box at x 100 and one at the end at 200.
    const struct {
        const char* what;
        const char* layout; // the keys of "Layout"
        const char* children;
        const char* logged; // the line's text after the layout's name
        int mode, w, h;
        std::vector<Point> at;
        std::vector<int> main; // the children's main sizes
    } cases[] = {
        {"an orientation outside the table is horizontal", "Orientation = 7 HAlign = 0", plain,
         "Orientation 7 is none of 0 and 1, 0 is used", 2, 400, 100, {{0, 0}, {100, 0}}, {100, 100}},
        {"a main alignment outside the table is the start", "VAlign = 9", plain,
         "VAlign 9 is none of 0 to 3, 0 is used", 2, 100, 400, {{0, 0}, {0, 100}}, {100, 100}},
        {"spread across is the start", "VAlign = 0 HAlign = 2", plain,
         "HAlign 2 is none of 0, 1 and 3 across, 0 is used", 2, 300, 400, {{0, 0}, {0, 100}}, {100, 100}},
        {"a negative alignment is the start", "VAlign = -3", plain, "VAlign -3 is none of 0 to 3, 0 is used", 2, 100,
         400, {{0, 0}, {0, 100}}, {100, 100}},
        {"children without Params share with the weight 1", "VAlign = 0", plain,
         "2 children without Params take the weight 1", 2, 100, 100, {{0, 0}, {0, 50}}, {50, 50}},
        {"a total weight of 0 shares equally", "VAlign = 0", zero, "the total Weight is 0, the children share equally",
         2, 100, 100, {{0, 0}, {0, 50}}, {50, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so that the count below starts from nothing.
        zztest::LogCapture log(GUI::log_gui);
        const std::string text = std::string("Layout = { Class = cGUILayoutLinear ") + c.layout + "\n  Objects = [ " +
                                 c.children + " ] }\n";
        cGUILayoutLinear* layout = Build(text);
        ASSERT_NE(layout, nullptr);
        ASSERT_EQ(layout->GetObjectCount(), 2);
        // Checking and laying out are both done twice, because the line must appear once however
        // often the layout runs.
        layout->CheckConfiguration();
        layout->CheckConfiguration();
        LayOut(*layout, c.mode, c.w, c.h);
        LayOut(*layout, c.mode, c.w, c.h);
        EXPECT_EQ(log.count(std::string("GUI layout Layout: ") + c.logged), 1) << Joined(log);
        for (int i = 0; i < 2; ++i) {
            const auto* box = static_cast<const cLayoutTestBox*>(layout->GetObject(i));
            EXPECT_EQ(box->m_At.m_X, c.at[i].x) << i;
            EXPECT_EQ(box->m_At.m_Y, c.at[i].y) << i;
            // The size is read along the axis the layout really uses, which for the orientation of
            // 7 has to be the horizontal one.
            EXPECT_EQ(box->Measured(layout->MainAxis()), c.main[i]) << i;
        }
        // The next case builds another "Layout" with the same serializer, so the objects go first
        // and the serializer then forgets them. Without the Reset, TearDown or the next round
        // would meet roots that are already deleted.
        for (cObjectPtr root : m_Serializer.GetRoots())
            root.Delete();
        m_Serializer.Reset();
    }
}

TEST_F(LayoutConfigTest, ALayoutInsideItselfAndAnObjectOfAnotherClassDoNotStopIt)
{
    zztest::LogCapture log(GUI::log_gui);
    cGUILayoutLinear* layout = Build("Layout = { Class = cGUILayoutLinear\n"
                                     "  Objects = [ { Class = cGUILayoutParam } Layout\n"
                                     "              { Class = cLayoutTestBox Width = 100 Height = 100 } ] }\n");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(log.count("GUI layout: Objects of cGUILayoutLinear takes no object of class cGUILayoutParam"), 1)
        << Joined(log);
    // The parameter object is refused, so the entries behind it move up: the layout itself is at 0
    // and the box, third in the text, at 1.
    ASSERT_EQ(layout->GetObjectCount(), 2);
    EXPECT_EQ(layout->GetObject(0), layout);
    // The layout is its own child, so both this check and the laying out have to notice the loop;
    // a plain descent into the children would never come back.
    layout->CheckConfiguration();
    LayOut(*layout, 2, 200, 400);
    // The inner copy counts as empty; the box is placed once.
    const auto* box = static_cast<const cLayoutTestBox*>(layout->GetObject(1));
    EXPECT_EQ(box->m_Layouts, 1);
}

TEST(LinearLayout, ChildrenBeyondTheSharedHundredAndTwentyEightGetNoSpace)
{
    zztest::LogCapture log(GUI::log_gui);
    cGUILayoutLinear layout;
    layout.m_VAlign = cGUILayoutLinear::eAlign_Start;
    std::vector<std::unique_ptr<cLayoutTestBox>> boxes;
    // Two more than the 128 that can share, so that the last index of the limit and the first ones
    // beyond it are both covered.
    for (int i = 0; i < 130; ++i) {
        boxes.push_back(std::make_unique<cLayoutTestBox>());
        boxes.back()->m_Width = 10;
        boxes.back()->m_Height = 100;
        layout.AddObject(boxes.back().get());
    }
    layout.CheckConfiguration();
    EXPECT_EQ(log.count("GUI layout (unnamed): 130 children, those beyond 128 get no space when shared"), 1)
        << Joined(log);
    // The boxes want 130 x 100 = 13000 and are offered 1280, so they have to share: 1280 / 128 is
    // 10 each for the first 128.
    LayOut(layout, 2, 100, 1280);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(boxes[i]->m_MeasuredHeight, 10) << i;
        EXPECT_EQ(boxes[i]->m_At.m_Y, i * 10) << i;
    }
    // The two beyond the limit measure 0 and sit at the end of the shared ones, 128 x 10 = 1280.
    EXPECT_EQ(boxes[128]->m_MeasuredHeight, 0);
    EXPECT_EQ(boxes[129]->m_MeasuredHeight, 0);
    EXPECT_EQ(boxes[129]->m_At.m_Y, 1280);
}

namespace {

// An area 4 x 3 around the origin.
const char* const kLayoutAreaModel = "material tint gui_tint.fx\n"
                                     "param color float3 1 1 1\n"
                                     "param alpha float 1\n"
                                     "param saturation float 1\n"
                                     "param textureSaturation float 1\n"
                                     "rectangle Box 4 3\n"
                                     "quad Flat tint 1 1\n";
// File has to match the model name given to Show, and Rectangle the "Box" of the model text. Only
// Root.Area is an area; Root is a model node, which one of the tests uses as a node that gives no
// area.
const char* const kLayoutAreaMovie = "Root = { Class = cGUIQVModelNode File = area.qvm\n"
                                     "  Area = { Class = cGUIQVRectangleAreaNode Rectangle = Box } }\n";

class AreaLayoutTest : public touchtest::ShownMovieTest {
protected:
    void SetUp() override
    {
        ShownMovieTest::SetUp();
        Show("area.qvm", kLayoutAreaModel, "area.cfg", kLayoutAreaMovie);
    }
};

} // namespace

TEST_F(AreaLayoutTest, TheComponentLaysItsTreeOutInsideTheAreaWhenActivated)
{
    cGUILayoutLinear layout; // vertical, centred
    layout.m_Padding = 10;
    cLayoutTestBox a, b;
    a.m_Width = b.m_Width = 100;
    a.m_Height = b.m_Height = 50;
    layout.AddObject(&a);
    layout.AddObject(&b);
    cGUIAreaLayoutComponent component(nullptr, m_Movie, Qv::PureString("Root.Area"), 3, &layout);
    // Making the component places nothing; the first placing comes with Activate.
    EXPECT_EQ(a.m_Layouts, 0);
    component.Activate();
    // 400 x 300 hundredths from (-200, -150): the column of 110 centred.
    EXPECT_EQ(layout.m_MeasuredWidth, 100);
    EXPECT_EQ(layout.m_MeasuredHeight, 300);
    // Across, (400 - 100) / 2 is 150. Down, 50 + 10 + 50 makes 110, and (300 - 110) / 2 is 95; the
    // second box follows 60 further on at 155.
    EXPECT_EQ(a.m_At.m_X, -200 + 150);
    EXPECT_EQ(a.m_At.m_Y, -150 + 95);
    EXPECT_EQ(b.m_At.m_Y, -150 + 155);
    EXPECT_NE(a.m_At.m_Space, nullptr);
    component.Deactivate();
    component.Activate();
    // Each activation lays the tree out again, even though nothing has changed in between.
    EXPECT_EQ(a.m_Layouts, 2);

    // Without a layout, or bound to no area, nothing happens.
    cGUIAreaLayoutComponent empty;
    empty.Activate();
    // Shares the layout of the first component, so a placing by either one would raise the count
    // of the same box.
    cGUIAreaLayoutComponent unbound(nullptr, m_Movie, Qv::PureString("Root"), 4, &layout);
    unbound.Activate();
    EXPECT_EQ(a.m_Layouts, 2);
    // Given the first component's area by hand, the same component now does place the tree, and
    // the count goes from 2 to 3.
    unbound.SetArea(component.GetOwner());
    unbound.UpdateLayout();
    EXPECT_EQ(a.m_Layouts, 3);
}

TEST_F(AreaLayoutTest, TheComponentIsConfigurableWithAnInlineLayoutItOwns)
{
    cConfigSerializer serializer;
    Qv::Config config;
    Qv::TextFileMessages messages;
    // Orientation 0 with HAlign 0 makes a row from the left edge. VAlign is left out and so
    // centres the box across.
    const std::string text = "Area = { Class = cGUIAreaLayoutComponent\n"
                             "  Layout = { Class = cGUILayoutLinear Orientation = 0 HAlign = 0\n"
                             "    Objects = [ { Class = cLayoutTestBox Width = 100 Height = 100 } ] } }\n";
    ASSERT_TRUE(config.load(Qv::PureString(text.c_str(), static_cast<Qv::s32>(text.size())), messages));
    serializer.Create(config);
    auto* component = serializer.GetObject(Qv::PureString("Area")).Cast<cGUIAreaLayoutComponent>();
    ASSERT_NE(component, nullptr);
    ASSERT_NE(component->GetLayout(), nullptr);
    auto* box = serializer.GetObject(Qv::PureString("Area:Layout:Objects:0")).Cast<cLayoutTestBox>();
    ASSERT_NE(box, nullptr);
    // The text names no movie or node, so the component gets its area here, before Activate needs
    // it.
    component->SetNode(m_Movie, Qv::PureString("Root.Area"));
    component->Activate();
    EXPECT_EQ(box->m_At.m_X, -200);
    // Across the row the box of 100 is centred in 300, which leaves 100 above it.
    EXPECT_EQ(box->m_At.m_Y, -150 + 100);
    for (cObjectPtr root : serializer.GetRoots())
        root.Delete(); // the layout and its box go with the component
}
