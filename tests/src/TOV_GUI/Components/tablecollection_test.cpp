// The table collection grid on the program's own sample movie
// ("collectiongrid.cfg": a 10 x 6 icon area and one pack background) and
// icons ("table_icon.cfg"), over the test catalogue and catalogues made
// here: which tables it shows, the numbers of its layout, the selection of
// a table or of an unowned purchase group, the pack background, the
// navigation group, the rebuild on a catalogue change and the tooltip.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "achievement_handler.h"
#include "TOV_GUI/Components/CollectionLayoutCreator.h"
#include "TOV_GUI/Components/TableCollectionComponent.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "buttontest.h"
#include "CFrond/WYN/Input/controller.h"
#include "indicator_kit.h"
#include "preview_table_info.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/space.h"
#include "support/gui/guishell.h"
#include "support/gui/screenservices.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "table_info_holder.h"
#include "tovwidgets.h"

namespace {

using Catalogue = zzgui::TestCatalogue;
using Grid = cTableCollectionComponent;
using Events = std::vector<std::pair<int, int>>;

// The id the grid is built with. The recorded owner events carry it as their second value, except
// EventEnterTable, which carries the id of the pressed icon.
constexpr int kGridId = 14;
// Add() marks a table as owned from this state upwards, so an entry added with kStore (3) starts
// out unowned.
constexpr Qv::s8 kInstalled = 6;
constexpr Qv::s8 kStore = 3;

// Fixture for one grid over a catalogue that the test may replace. The grid belongs to m_Owner, so
// the raw pointers that Make() and Active() return are valid only until that group is reset or
// replaced.
class GridTest : public ::testing::Test {
public:
    void SetUp() override
    {
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // The size is only ever raised: a manager already at 16 or more keeps what it has.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        Qv::TypeInfo::update();
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        m_Catalogue = std::make_unique<Catalogue>();
        m_Profile = std::make_unique<zzgui::FreshProfile>();
        cZoruzozAchievementHandler::Get().Reset();
        m_Owner = std::make_unique<buttontest::RecordingGroup>();
        // -1 is the top level of the catalogue. This is a global, so it is set before and after
        // each test; otherwise a group chosen by one test would decide which tables the next one
        // shows.
        gActiveGroupID = -1;
        controller.nodes[0].orientation = 0;
    }
    void TearDown() override
    {
        // The owner goes first because it destroys the grid, which was built on the movie. The
        // movie is then hidden and released, and the shell goes last, after everything made while
        // it was up.
        m_Owner.reset();
        if (m_Movie)
            m_Movie->Hide();
        m_Movie = Qv::SharedPointer<cGUIQVMovie>();
        m_Profile.reset();
        m_Catalogue.reset();
        // Catalogue entries point into these previews with raw pointers, so the previews are freed
        // only after the catalogue.
        m_Previews.clear();
        gActiveGroupID = -1;
        m_Shell.reset();
    }

    // Only the tables added here from now on.
    void EmptyCatalogue()
    {
        // The entries and their separate count have to be emptied together. With the active table
        // at -1 no leftover id can draw the first selection; a test that wants one sets it
        // afterwards.
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        gActiveTableID = -1;
    }
    // Appends an entry, which the holder then owns; the returned reference lasts as long as the
    // entry stays there. Group and category are stored in 8 bits, with -1 for none. Nothing is
    // sorted or announced until Commit(), so fields can still be changed through the reference.
    cTableInfoBase& Add(int id, Qv::s8 state, int purchaseGroup = -1, int category = -1)
    {
        auto* entry = new cTableInfoBase(id);
        entry->state = state;
        entry->guiIndex = id;
        entry->purchaseGroup = static_cast<Qv::s8>(purchaseGroup);
        entry->guiCategory = static_cast<Qv::s8>(category);
        // Derived from the state: 6 gives an owned table, 3 an unowned one. A test that needs
        // another combination overwrites it, as the visibility case does for an owned table in
        // state 1.
        entry->owned = state >= kInstalled;
        gTableInfoHolder.entries.add(Qv::SharedPointer<cTableInfoBase>(entry));
        // The count is a field of its own and must follow every change to the entries.
        gTableInfoHolder.tableCount = gTableInfoHolder.entries.getCount();
        return *entry;
    }
    cTableInfoBase* FindEntry(int id) { return gTableInfoHolder.FindTableInfoPtrByContextID(id).get(); }
    // Makes the preview on first use and returns the same one later, so several fields can be set
    // in separate calls. The entry only holds a pointer to const; the cast is sound for previews
    // made here because the objects themselves are not const.
    cPreviewTableInfo& PreviewOf(cTableInfoBase& entry)
    {
        if (!entry.preview) {
            // Each preview is allocated on its own, so growth of the vector moves the owning
            // pointers but not the previews, and the addresses stored in the entries stay good.
            m_Previews.push_back(std::make_unique<cPreviewTableInfo>());
            entry.preview = m_Previews.back().get();
        }
        return *const_cast<cPreviewTableInfo*>(entry.preview);
    }
    // Gives consecutive ids: first 110 and count 3 make 110, 111 and 112, all with the same state
    // and purchase group.
    void AddPlain(int first, int count, Qv::s8 state = kInstalled, int purchaseGroup = -1)
    {
        for (int i = 0; i < count; ++i)
            Add(first + i, state, purchaseGroup);
    }
    // Sorted by menu order, as the catalogue announces a change.
    void Commit() { gTableInfoHolder.OnTablesChanged(); }

    // Reads the layouts into m_Creator, which each grid receives by address. They can therefore
    // still be set after Make(), as long as it happens before the grid is activated. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    void SetLayouts(const char* text)
    {
        Qv::Config config;
        Qv::TextFileMessages messages;
        ASSERT_TRUE(config.load(Qv::PureString(text), messages));
        ASSERT_TRUE(m_Creator.ReadLayouts(config, Qv::PureString("test")));
    }

    // Builds movie, grid and icons but neither focuses nor activates the grid. The icons are
    // created between the grid's two initialising steps, and the graphics library is initialised
    // and uploaded only after them. The owner is not replaced here: a test that calls this twice
    // first gives m_Owner a new group, which destroys the earlier grid.
    Grid* Make(int icons, const char* movie = "collectiongrid.cfg", const char* path = "Root.Matrix")
    {
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        if (m_Movie)
            m_Movie->Hide();
        m_Movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(Qv::PureString(movie)));
        m_Movie->Initialize(m_Repository, &lib, &m_Scene);
        // The owner group owns the grid.
        auto* grid = new Grid(m_Owner.get(), m_Movie, Qv::PureString(path), &m_Creator, kGridId);
        grid->Initialize();
        grid->CreateIconComponents(m_Repository, lib, m_Scene, icons);
        lib.Initialize(false);
        lib.Upload();
        m_Movie->PostInitialize();
        grid->PostInitialize();
        m_Movie->Show();
        return grid;
    }
    // Made, focused (the screen's layout would do it) and activated.
    Grid* Active(int icons)
    {
        Grid* grid = Make(icons);
        grid->OnFocused();
        grid->Activate();
        // Activation itself can send events; dropping them lets a test look at just those it
        // causes.
        m_Owner->events.clear();
        return grid;
    }

    // One entry per cell, not per icon, with -1 for a cell without a table. Ten tables in a 4 x 3
    // layout give twelve entries, the last two -1.
    std::vector<int> Shown(Grid* grid) const
    {
        std::vector<int> ids;
        for (int i = 0; i < grid->GetCellCount(); ++i)
            ids.push_back(grid->GetIcon(i)->GetTableID());
        return ids;
    }
    // These are icon indexes, not table ids. Compare them with FindComponentByCtxID(), or pass
    // them to GetIcon() to reach the table.
    std::vector<int> Selection(Grid* grid) const
    {
        std::vector<int> ids;
        for (int i = 0; i < grid->GetSelectionCount(); ++i)
            ids.push_back(grid->GetSelection(i));
        return ids;
    }
    // The icon that shows the table.
    cCollectionIconComponent* IconOf(Grid* grid, int contextId) const
    {
        // A negative index means that no icon shows the table. Callers that dereference the result
        // directly rely on the table being on the grid.
        const int index = grid->FindComponentByCtxID(contextId);
        return index >= 0 ? grid->GetIcon(index) : nullptr;
    }
    // A touch arriving on the icon of the table.
    void Touch(Grid* grid, int contextId, int touchId = 3)
    {
        // The ASSERT ends only this helper, so after a missing icon the test continues without the
        // touch.
        cCollectionIconComponent* icon = IconOf(grid, contextId);
        ASSERT_NE(icon, nullptr) << contextId;
        icon->GetTouchNode().OnTouchEnter(touchId);
    }
    // The translation sits in elements 12 to 14 of the matrix.
    static Qv::Point3_float Position(const Qv::Matrix_float& m) { return Qv::Point3_float(m[12], m[13], m[14]); }
    static Qv::Point3_float IconPosition(const cCollectionIconComponent& icon)
    {
        // The cast is unchecked: it relies on the root of the icon movie being a model node.
        const auto* root = static_cast<const cGUIQVModelNode*>(icon.GetOwner().GetNode());
        return Position(root->GetModel()->getRoot()->getWorldMatrix());
    }

    std::unique_ptr<zzgui::GuiShell> m_Shell;
    std::vector<std::unique_ptr<cPreviewTableInfo>> m_Previews;
    std::unique_ptr<Catalogue> m_Catalogue;
    std::unique_ptr<zzgui::FreshProfile> m_Profile;
    std::unique_ptr<buttontest::RecordingGroup> m_Owner;
    cCollectionLayoutCreator m_Creator;
    // Initialised with m_Repository and m_Scene, which are declared after it and would therefore
    // be destroyed before it. TearDown() releases the movie explicitly so that it goes while both
    // still exist.
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
    Qv::LoadRepository m_Repository;
    Qv::Fp::Scene m_Scene;
};

TEST_F(GridTest, SampleMovieBindsTheAreaAndOneBackground)
{
    Grid* grid = Make(4);
    EXPECT_FALSE(grid->IsInert());
    EXPECT_TRUE(grid->m_IconArea.IsValid());
    ASSERT_EQ(grid->GetPackGroups().getCount(), 1);
    EXPECT_TRUE(grid->GetPackGroups()[0].m_Left.IsValid());
    EXPECT_TRUE(grid->GetPackGroups()[0].m_Right.IsValid());
    EXPECT_EQ(grid->GetIconCount(), 4);
    for (int i = 0; i < 4; ++i) {
        // An icon's id equals its index, which is why tests can pass GetId() as the sender of an
        // icon event.
        EXPECT_EQ(grid->GetIcon(i)->GetId(), i);
    }
}

TEST_F(GridTest, IconCountStaysWithinOneAndTheCells)
{
    EXPECT_EQ(Make(0)->GetIconCount(), 1);
    // Destroys the first grid before the second Make() replaces the movie it was built on.
    m_Owner = std::make_unique<buttontest::RecordingGroup>();
    EXPECT_EQ(Make(500)->GetIconCount(), Grid::MaxCells);
}

TEST_F(GridTest, WithoutIconAreaTheGridIsInert)
{
    // Starts capturing before the grid is made, because the missing area is logged while it is
    // being built.
    zztest::LogCapture log(GUI::log_gui);
    // The area lies below Root.Matrix, so a grid bound to Root itself does not find it. The calls
    // that follow check that such a grid takes the whole life cycle, with no columns and no
    // selection.
    Grid* grid = Make(2, "collectiongrid.cfg", "Root");
    EXPECT_TRUE(grid->IsInert());
    EXPECT_EQ(log.countContaining("IconArea"), 1);
    grid->OnFocused();
    grid->Activate();
    grid->Update(0.1f);
    EXPECT_EQ(grid->GetColumns(), 0);
    EXPECT_EQ(grid->GetSelected(), -1);
    grid->Deactivate();
    grid->Deactivated();
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string instead of an
// error.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A background without its left end is left out with one log line; one
// without its right end is kept.
TEST_F(GridTest, BackgroundWithoutLeftEndIsLeftOut)
{
    zzgui::GuiPackages packages;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_PROGRAM_DATA_DIR) + "gui")) {
        const std::string bytes = FileText(entry.path());
        // Each file goes into both packages under its bare file name, so the sample's models can
        // be found whichever of the two is asked.
        packages.config[entry.path().filename().string()] = bytes;
        packages.graphics[entry.path().filename().string()] = bytes;
    }
    const std::filesystem::path configs =
        std::filesystem::path(zztest::dataPath("gui")) / ".." / ".." / ".." / "data" / "gui" / "configs";
    packages.config["table_icon.cfg"] = FileText(configs / "table_icon.cfg");
    // A wrong path would only give an empty text, so it is caught here and not later as a puzzling
    // failure of the icons.
    ASSERT_FALSE(packages.config["table_icon.cfg"].empty());
    // GroupBG1 has only a right end and GroupBG2 only a left one. The single pack group left at
    // index 0 is therefore GroupBG2, with a valid left and an invalid right end.
    packages.config["collectiongrid_ends.cfg"] =
        "Root = { Class = cGUIQVModelNode File = collectiongrid_screen.qvm\n"
        "  Matrix = { Class = cGUIQVModelNode File = collectiongrid.qvm PosDummy = MatrixSpot\n"
        "    IconArea = { Class = cGUIQVRectangleAreaNode Rectangle = IconAreaRect }\n"
        "    GroupBG1 = { Class = cGUIQVModelNode File = collectiongrid_groupbg.qvm\n"
        "      Right = { Class = cGUIQVSpaceOwnerNode SpaceName = Right } }\n"
        "    GroupBG2 = { Class = cGUIQVModelNode File = collectiongrid_groupbg.qvm\n"
        "      Left = { Class = cGUIQVSpaceOwnerNode SpaceName = Left } } } }\n";
    ASSERT_TRUE(packages.write());
    // Reset first, because assigning the new shell directly would construct it while the old one
    // was still alive.
    m_Shell.reset();
    m_Shell = std::make_unique<zzgui::GuiShell>(packages);
    zztest::LogCapture log(GUI::log_gui);
    Grid* grid = Make(2, "collectiongrid_ends.cfg");
    EXPECT_FALSE(grid->IsInert());
    ASSERT_EQ(grid->GetPackGroups().getCount(), 1);
    EXPECT_TRUE(grid->GetPackGroups()[0].m_Left.IsValid());
    EXPECT_FALSE(grid->GetPackGroups()[0].m_Right.IsValid());
    EXPECT_EQ(log.countContaining("GroupBG1"), 1);
    // A pack on the grid: the background follows with its left end only.
    EmptyCatalogue();
    AddPlain(100, 2, kStore, 9);
    Commit();
    SetLayouts("Landscape = { X = 4 Y = 3 }");
    grid->OnFocused();
    grid->Activate();
    grid->Update(0.0f);
    EXPECT_TRUE(grid->GetPackGroups()[0].m_Background.GetNode()->IsVisible());
    grid->Deactivate();
    grid->Deactivated();
    // Grid and movie are dropped while the local packages still exist, since TearDown() runs only
    // after they are gone. It copes with both being empty already.
    m_Owner.reset();
    m_Movie->Hide();
    m_Movie = Qv::SharedPointer<cGUIQVMovie>();
}

// W 10, H 6 in a 4 x 3 layout: cells of 2.425 x 1.9333, drawn at 1.93.
TEST_F(GridTest, LayoutNumbersOfFourByThreeInTenBySix)
{
    EmptyCatalogue();
    AddPlain(100, 10);
    Commit();
    SetLayouts("Landscape = { X = 4 Y = 3 }");
    // The gap is 0.1: (10 - 3 * 0.1) / 4 = 2.425 wide and (6 - 2 * 0.1) / 3 = 1.9333 high. The
    // smaller side sets the scale, cut to 1.93.
    Grid* grid = Active(12);
    ASSERT_EQ(grid->GetColumns(), 4);
    ASSERT_EQ(grid->GetRows(), 3);
    EXPECT_EQ(grid->GetTableCount(), 10);
    const Qv::Matrix_float& first = grid->GetCellMatrix(0);
    EXPECT_NEAR(first[0], 1.93f, 1e-5f);
    EXPECT_NEAR(first[5], 1.93f, 1e-5f);
    EXPECT_NEAR(first[10], 1.93f, 1e-5f);
    // The centre of the first cell is -5 + 2.425 / 2 = -3.7875 across and 3 - 1.9333 / 2 = 2.0333
    // up. Both are cut to two decimals towards zero, giving -3.78 and 2.03; rounding would have
    // given -3.79.
    EXPECT_NEAR(first[12], -3.78f, 1e-5f);
    EXPECT_NEAR(first[13], 2.03f, 1e-5f);
    // The steps between cells are not cut: 2.425 + 0.1 across and 1.9333 + 0.1 down.
    EXPECT_NEAR(grid->GetCellMatrix(1)[12] - first[12], 2.525f, 1e-4f);
    EXPECT_NEAR(first[13] - grid->GetCellMatrix(4)[13], 2.0333f, 1e-4f);
    EXPECT_NEAR(grid->GetCellMatrix(11)[12], -3.78f + 3 * 2.525f, 1e-4f);
    // The clip area: half a cell and a gap around the first and last cells.
    const sTableCollectionClipArea& clip = grid->GetClipArea();
    // Half the drawn size plus half the gap: 0.965 + 0.05. The outermost two of the four points
    // lie a further 0.01 out.
    const float half = 1.015f;
    const float xLast = -3.78f + 3 * 2.525f;
    const float yLast = 2.03f - 2 * (6.0f - 0.2f) / 3.0f - 2 * 0.1f;
    const Qv::Point3_float expected[4] = {{-3.78f - half - 0.01f, 2.03f + half + 0.01f, 0.0f},
                                          {-3.78f - half, 2.03f + half, 0.0f},
                                          {xLast + half, yLast - half, 0.0f},
                                          {xLast + half + 0.01f, yLast - half - 0.01f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(clip.local[i].x, expected[i].x, 1e-4f);
        EXPECT_NEAR(clip.local[i].y, expected[i].y, 1e-4f);
        // The grid sits at the screen's origin: world and local agree.
        EXPECT_NEAR(clip.world[i].x, expected[i].x, 1e-4f);
        EXPECT_NEAR(clip.world[i].y, expected[i].y, 1e-4f);
    }
    // The icons hang on the area at their cells; the last two are empty.
    const Qv::Point3_float p5 = IconPosition(*grid->GetIcon(5));
    // Icon 5 is in column 1 of row 1, as 5 = 1 * 4 + 1, so it is one step right of and one step
    // below the first cell.
    EXPECT_NEAR(p5.x, -3.78f + 2.525f, 1e-4f);
    EXPECT_NEAR(p5.y, 2.03f - 2.0333f, 1e-3f);
    EXPECT_EQ(Shown(grid), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, -1, -1}));
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(grid->GetIcon(i)->IsActive()) << i;
    }
}

// Which catalogue entries a level shows, and how many.
TEST_F(GridTest, TableListFollowsLevelVisibilityAndLimits)
{
    // One catalogue and the grid expected from it. The group is the active group id, -1 for the
    // top level, and firstShown is compared only with the beginning of the cells.
    struct Case {
        const char* name;
        std::function<void(GridTest&)> fill;
        const char* layouts; // empty: dynamic
        int icons;
        int group;
        int tableCount;
        std::vector<int> firstShown;
    };
    // Three limits apply. The list stops at 64 tables. A forced 3 x 3 layout cuts ten tables to
    // nine. With 8 icons for 12 cells the count stays 10, but only the first eight tables get an
    // icon.
    const Case cases[] = {
        {"SixtyFiveShowSixtyFour", [](GridTest& t) { t.AddPlain(100, 65); }, "", 64, -1, 64, {100, 101, 102}},
        {"ForcedThreeByThreeDropsTheLast", [](GridTest& t) { t.AddPlain(100, 10); }, "Landscape = { X = 3 Y = 3 }", 9,
         -1, 9, {100, 101, 102, 103, 104, 105, 106, 107, 108}},
        {"FewerIconsThanCells", [](GridTest& t) { t.AddPlain(100, 10); }, "Landscape = { X = 4 Y = 3 }", 8, -1, 10,
         {100, 101, 102, 103, 104, 105, 106, 107}},
        {"VisibilityAndHidden",
         [](GridTest& t) {
             // Four of the nine entries remain: 104, 107, 102 and 105. Hiding removes the store
             // table 103 but not the installed 104. The expected order is not that of the ids: the
             // installed table comes first, then the store entry, then the two that are neither.
             t.Add(100, 0);                        // unavailable
             t.Add(101, 1);                        // not announced
             t.Add(102, 1).owned = true;           // not announced, owned
             t.PreviewOf(t.Add(103, kStore)).Hidden = true;     // hidden in the store
             t.PreviewOf(t.Add(104, kInstalled)).Hidden = true; // hidden, startable
             t.Add(105, 2);                        // coming soon
             t.Add(106, kInstalled, -1, 5);        // in group 5
             t.PreviewOf(t.Add(107, kStore, -1, 5)).IsGroup = true; // group 5's entry
             t.Add(108, kInstalled).parent = t.FindEntry(104);      // a skin variant
         },
         "Landscape = { X = 4 Y = 3 }", 12, -1, 4, {104, 107, 102, 105}},
        {"InsideAGroup",
         [](GridTest& t) {
             // Inside group 5 only its members 106 and 110 show. The group's own entry 107 and the
             // ungrouped 111 are left out.
             t.Add(106, kInstalled, -1, 5);
             t.Add(110, kStore, 9, 5);
             t.PreviewOf(t.Add(107, kStore, -1, 5)).IsGroup = true;
             t.Add(111, kInstalled);
         },
         "Landscape = { X = 4 Y = 3 }", 12, 5, 2, {106, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyCatalogue();
        c.fill(*this);
        Commit();
        gActiveGroupID = c.group;
        // A fresh creator, so that neither the layouts nor the dynamic flag of the previous case
        // reach this one.
        m_Creator = cCollectionLayoutCreator();
        if (*c.layouts) {
            SetLayouts(c.layouts);
        } else {
            m_Creator.m_UseDynamicMatrix = true;
        }
        // Destroys the grid of the previous case before Active() builds the next.
        m_Owner = std::make_unique<buttontest::RecordingGroup>();
        Grid* grid = Active(c.icons);
        EXPECT_EQ(grid->GetTableCount(), c.tableCount);
        const std::vector<int> shown = Shown(grid);
        // Guards the iterator arithmetic below, which would run past the end if fewer cells were
        // shown than expected.
        ASSERT_GE(shown.size(), c.firstShown.size());
        EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + c.firstShown.size()), c.firstShown);
        EXPECT_LE(grid->GetCellCount(), c.icons);
        grid->Deactivate();
        grid->Deactivated();
    }
}

// The test catalogue: the top level, group 5 and the skins of table 1.
TEST_F(GridTest, TestCatalogueLevelsAndSkins)
{
    SetLayouts("Landscape = { X = 4 Y = 3 }");
    Grid* grid = Active(12);
    std::vector<int> shown = Shown(grid);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 4),
              (std::vector<int>{Catalogue::BaseTable, Catalogue::GroupTile, Catalogue::ComingSoonTable, -1}));
    grid->Deactivate();
    grid->Deactivated();

    // The same grid is used again: the list is built anew at each activation, so changing the
    // level takes effect without another Make().
    gActiveGroupID = Catalogue::Category;
    grid->OnFocused();
    grid->Activate();
    shown = Shown(grid);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3),
              (std::vector<int>{Catalogue::ActiveTable, Catalogue::StoreTable, -1}));
    // The active table took the focus and is selected.
    EXPECT_EQ(grid->GetSelected(), Catalogue::ActiveTable);
    grid->Deactivate();
    grid->Deactivated();

    // A skin owner: the skins of the base table; a skin stands for its base.
    for (int owner : {Catalogue::BaseTable, Catalogue::Skin}) {
        // Both passes end with the base table as owner: given the skin, the grid goes up to its
        // base and shows the same single skin.
        grid->SetSkinOwner(owner);
        EXPECT_EQ(grid->GetSkinOwner(), Catalogue::BaseTable);
        grid->Activate();
        EXPECT_EQ(grid->GetIcon(0)->GetTableID(), Catalogue::Skin);
        EXPECT_EQ(grid->GetIcon(1)->GetTableID(), -1);
        grid->Deactivate();
        grid->Deactivated();
    }
    // One the catalogue lacks is kept and shows an empty grid.
    grid->SetSkinOwner(999);
    EXPECT_EQ(grid->GetSkinOwner(), 999);
    grid->Activate();
    EXPECT_EQ(grid->GetTableCount(), 0);
    EXPECT_EQ(Shown(grid), std::vector<int>(12, -1));
}

// Adds a mixed catalogue in which table 100 is active, so every test starts with that table
// selected.
class SelectionTest : public GridTest {
protected:
    // Owned tables 100-103, then the unowned purchase group 9 of three
    // (110-112), then owned 104, in a 4 x 3 grid.
    Grid* Setup(int groupSize = 3, const char* layouts = "Landscape = [ { X = 4 Y = 3 } { X = 5 Y = 4 } ]")
    {
        EmptyCatalogue();
        AddPlain(100, 4);
        // The ids run up from 110 and the last owned table is 130, which leaves room for a group
        // of up to 20 without duplicate ids.
        AddPlain(110, groupSize, kStore, 9);
        Add(130, kInstalled);
        Commit();
        // Set after EmptyCatalogue(), which clears it, and before Active(), which takes its first
        // selection from it.
        gActiveTableID = 100;
        SetLayouts(layouts);
        // 20 icons are enough for every cell of the larger 5 x 4 layout.
        Grid* grid = Active(20);
        return grid;
    }
};

TEST_F(SelectionTest, OwnedTableIsSelectedAlone)
{
    Grid* grid = Setup();
    EXPECT_EQ(grid->GetSelected(), 100);
    Touch(grid, 102);
    EXPECT_EQ(grid->GetSelected(), 102);
    EXPECT_EQ(Selection(grid), (std::vector<int>{grid->FindComponentByCtxID(102)}));
    const Events& events = m_Owner->events;
    // Position of the first such event, or the size of the list if there is none. The last
    // comparison below shows that the focus event was sent, and through the chain that the two
    // before it were too.
    auto at = [&](int event) {
        return std::find(events.begin(), events.end(), std::make_pair(event, kGridId)) - events.begin();
    };
    // The old selection goes, the new one comes, then the focus event.
    EXPECT_LT(at(Grid::EventSelectionCleared), at(Grid::EventSelected));
    EXPECT_LT(at(Grid::EventSelected), at(Grid::EventIconFocused));
    EXPECT_LT(at(Grid::EventIconFocused), static_cast<long>(events.size()));
    EXPECT_EQ(IconOf(grid, 102)->GetSelectionSize(), 1);
}

TEST_F(SelectionTest, UnownedPurchaseGroupIsSelectedAsOnePack)
{
    Grid* grid = Setup();
    Touch(grid, 111);
    const std::vector<int> expected = {grid->FindComponentByCtxID(110), grid->FindComponentByCtxID(111),
                                       grid->FindComponentByCtxID(112)};
    EXPECT_EQ(Selection(grid), expected);
    EXPECT_EQ(grid->GetSelected(), 111);
    // Staggered by six frames each: OnSelect updates once at once.
    for (int j = 0; j < 3; ++j) {
        cCollectionIconComponent* icon = grid->GetIcon(expected[j]);
        // The order counts down along the pack: 3, 2, 1.
        EXPECT_EQ(icon->GetOrder(), 3 - j);
        EXPECT_EQ(icon->GetSelectionSize(), 3);
    }
    EXPECT_EQ(grid->GetIcon(expected[0])->GetState(), cCollectionIconComponent::StateSelecting);
    // The second icon waits 6 frames and the third 12, each less the one update already made. The
    // first has no wait and is selecting at once.
    EXPECT_EQ(grid->GetIcon(expected[1])->GetDelay(), 6 - 1);
    EXPECT_EQ(grid->GetIcon(expected[2])->GetDelay(), 12 - 1);

    // Tapping a table of the selection again changes nothing.
    m_Owner->events.clear();
    Touch(grid, 110, 4);
    grid->SelectGroup(9, expected[0]);
    EXPECT_EQ(Selection(grid), expected);
    EXPECT_TRUE(m_Owner->events.empty());
    // Still 5: selecting the same pack again must not restart the stagger.
    EXPECT_EQ(grid->GetIcon(expected[1])->GetDelay(), 6 - 1);

    // Another table: the pack is deselected from its end.
    Touch(grid, 130);
    EXPECT_EQ(grid->GetSelectionCount(), 1);
    // The last icon starts at once, the reverse of the order in which the pack was selected.
    EXPECT_EQ(grid->GetIcon(expected[2])->GetState(), cCollectionIconComponent::StateDeselecting);
}

TEST_F(SelectionTest, GroupOfSixIsSelectedWhole)
{
    // A row of six, so that the group keeps to one row.
    Grid* grid = Setup(6, "Landscape = { X = 6 Y = 3 }");
    Touch(grid, 113);
    EXPECT_EQ(grid->GetSelectionCount(), 6);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(grid->GetIcon(grid->GetSelection(j))->GetTableID(), 110 + j);
    }
}

TEST_F(SelectionTest, PressingTheFocusedIconAsksToEnter)
{
    Grid* grid = Setup();
    Touch(grid, 101);
    m_Owner->events.clear();
    cCollectionIconComponent* icon = IconOf(grid, 101);
    GUI::sButtonEventData press;
    press.m_Type = GUI::sButtonEventData::Pressed;
    press.m_Button = 0;
    // True means the grid handled the press. Table 101 already had the focus, so this asks to
    // enter and does not select.
    EXPECT_TRUE(grid->OnButtonEvent(press));
    EXPECT_EQ(m_Owner->events, (Events{{Grid::EventEnterTable, icon->GetId()}}));
    // A press of an icon without the focus focuses it.
    m_Owner->events.clear();
    grid->OnComponentEvent(cCollectionIconComponent::EventPressed, IconOf(grid, 103)->GetId());
    EXPECT_EQ(grid->GetSelected(), 103);
    // The icon's second focus event answers 1006.
    grid->OnComponentEvent(Grid::IconEventRefocus, IconOf(grid, 130)->GetId());
    EXPECT_EQ(m_Owner->events.back(), std::make_pair(int(Grid::EventIconFocusedAgain), kGridId));
}

// Up and down start from the last touched icon, left from the first of the
// selection, right from its last; the selected pack is left as one block.
TEST_F(SelectionTest, NavigationStartsFromTheRightIcon)
{
    Grid* grid = Setup();
    Touch(grid, 111);
    const int first = grid->FindComponentByCtxID(110);
    const int last = grid->FindComponentByCtxID(112);
    const int touched = grid->FindComponentByCtxID(111);
    EXPECT_EQ(grid->GetFocused(Qv::Point2_float(0, 1)), &grid->GetIcon(touched)->m_AutoNav);
    EXPECT_EQ(grid->GetFocused(Qv::Point2_float(0, -1)), &grid->GetIcon(touched)->m_AutoNav);
    EXPECT_EQ(grid->GetFocused(Qv::Point2_float(-1, 0)), &grid->GetIcon(first)->m_AutoNav);
    EXPECT_EQ(grid->GetFocused(Qv::Point2_float(1, 0)), &grid->GetIcon(last)->m_AutoNav);
    // Without the flag the list leaves out the selected icons, so a step cannot land inside the
    // pack; with it the three come back.
    tTOVAutoNavList members;
    grid->GetSubNodes(members, false);
    for (cTOVAutoNavInterfaceBase* member : members) {
        for (int selected : {first, touched, last}) {
            EXPECT_NE(member, &grid->GetIcon(selected)->m_AutoNav);
        }
    }
    tTOVAutoNavList all;
    grid->GetSubNodes(all, true);
    EXPECT_EQ(all.getCount(), members.getCount() + 3);
    // Without a selection there is no horizontal start.
    grid->SelectGroup(-1, -1);
    EXPECT_EQ(grid->GetFocused(Qv::Point2_float(1, 0)), nullptr);
    // A step inside moves the layout's focus, and with it the selection.
    grid->SetFocused(grid->GetIcon(0)->GetAutoNavNode());
    EXPECT_EQ(grid->GetSelected(), 100);
}

TEST_F(SelectionTest, PackBackgroundStretchesUntilOneTableIsStartable)
{
    Grid* grid = Setup();
    grid->Update(0.0f);
    // A reference into the grid's own groups, so the checks after each Update() see the current
    // state.
    const Grid::sPackGroupNode& pack = grid->GetPackGroups()[0];
    EXPECT_EQ(pack.m_PurchaseGroup, 9);
    ASSERT_TRUE(pack.m_Background.GetNode()->IsVisible());
    // The bones reach the first and the last table of the group.
    const Qv::Point3_float left = Position(pack.m_Left.AsSpace()->getWorldMatrix());
    const Qv::Point3_float right = Position(pack.m_Right.AsSpace()->getWorldMatrix());
    const Qv::Point3_float first = IconPosition(*IconOf(grid, 110));
    const Qv::Point3_float last = IconPosition(*IconOf(grid, 112));
    EXPECT_NEAR(left.x, first.x, 1e-3f);
    EXPECT_NEAR(left.y, first.y, 1e-3f);
    EXPECT_NEAR(right.x, last.x, 1e-3f);
    EXPECT_NEAR(right.y, last.y, 1e-3f);

    // Changed directly in the entry, without Commit(): Update() looks at the states itself, and
    // one startable table is enough to hide the background.
    gTableInfoHolder.FindTableInfoPtrByContextID(111)->state = kInstalled;
    grid->Update(0.0f);
    EXPECT_FALSE(pack.m_Background.GetNode()->IsVisible());
    grid->Deactivate();
    EXPECT_FALSE(pack.m_Background.GetNode()->IsVisible());
    grid->Deactivated();
}

TEST_F(GridTest, MoreGroupsThanBackgrounds)
{
    EmptyCatalogue();
    AddPlain(100, 2, kStore, 4);
    AddPlain(110, 2, kStore, 5);
    Commit();
    SetLayouts("Landscape = { X = 4 Y = 3 }");
    Grid* grid = Active(12);
    grid->Update(0.0f);
    ASSERT_EQ(grid->GetPackGroups().getCount(), 1);
    // The only background goes to the first group, 4; group 5 is shown without one.
    EXPECT_EQ(grid->GetPackGroups()[0].m_PurchaseGroup, 4);
    EXPECT_EQ(grid->GetPackGroups()[0].m_TableIds.getCount(), 2);
    EXPECT_TRUE(grid->GetPackGroups()[0].m_Background.GetNode()->IsVisible());
}

TEST_F(SelectionTest, CatalogueChangeRebuildsAndRefocusesTheActiveTable)
{
    Grid* grid = Setup();
    Touch(grid, 102);
    Add(99, kInstalled);
    // Set before Commit(), because the rebuild runs inside that call and selects the active table,
    // not the 102 touched before.
    gActiveTableID = 103;
    Commit();
    EXPECT_EQ(grid->GetIcon(0)->GetTableID(), 99);
    EXPECT_EQ(grid->GetSelected(), 103);
    EXPECT_EQ(Selection(grid), (std::vector<int>{grid->FindComponentByCtxID(103)}));
    EXPECT_EQ(m_Owner->events.back(), std::make_pair(int(Grid::EventRebuilt), kGridId));
    // Not while inactive.
    grid->Deactivate();
    grid->Deactivated();
    m_Owner->events.clear();
    Commit();
    EXPECT_TRUE(m_Owner->events.empty());
}

TEST_F(SelectionTest, TooltipOfTheSelectedTable)
{
    widgetkit::TestStrings strings("<UTF-8>\n[TOOLTIP_SELECTED_TABLE]{Play %n}\n[PACK_NINE]{The nine pack}\n"
                                   "[NAME_111]{Lagoon}\n[NAME_112]{Reef}\n");
    Grid* grid = Setup();
    // Only 111 gets a package name. Although 110 to 112 are selected as one pack, the tooltip
    // follows the touched table: 111 gives the pack's text, 112 its own name.
    PreviewOf(*gTableInfoHolder.FindTableInfoPtrByContextID(111)).PackageName = "PACK_NINE";
    PreviewOf(*gTableInfoHolder.FindTableInfoPtrByContextID(111)).NameKey = "NAME_111";
    PreviewOf(*gTableInfoHolder.FindTableInfoPtrByContextID(112)).NameKey = "NAME_112";
    auto text = [&] {
        const Qv::PureUcs2 t = grid->GetTooltip();
        std::string s;
        for (Qv::s32 i = 0; i < t.length(); ++i)
            s += static_cast<char>(t[i]);
        return s;
    };
    Touch(grid, 111);
    EXPECT_EQ(text(), "The nine pack");
    Touch(grid, 130);
    // Set after the touch and still found, as the text is put together when it is asked for. The 7
    // is the length of the name, which replaces %n for the owned table.
    gTableInfoHolder.FindTableInfoPtrByContextID(130)->local.name.set("Volcano", 7);
    gTableInfoHolder.FindTableInfoPtrByContextID(130)->hasLocalData = true;
    EXPECT_EQ(text(), "Play Volcano");
    Touch(grid, 112);
    EXPECT_EQ(text(), "Reef");
    grid->Deactivate();
    grid->Deactivated();
    EXPECT_EQ(text(), "NOT_LOCALIZED_YET");
}

} // namespace
