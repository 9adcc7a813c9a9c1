// The grid layout creator: fixed layouts and the dynamic matrix over tables
// with and without purchase groups, the reading of the layout lists (from a
// file, from a configuration and through the class record) and what it
// refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "TOV_GUI/Components/CollectionLayoutCreator.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "support/gui/guishell.h"
#include "support/logcapture.h"
#include "tovwidgets.h"

namespace {

using Creator = cCollectionLayoutCreator;
using Rows = std::vector<std::vector<int>>;

constexpr int N = -1; // no purchase group

std::vector<Creator::sTableInfo> Tables(const std::vector<int>& groups)
{
    std::vector<Creator::sTableInfo> tables(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        tables[i].contextId = 100 + static_cast<int>(i);
        tables[i].purchaseGroup = groups[i] < 0 ? Creator::NoGroup : static_cast<Qv::u8>(groups[i]);
    }
    return tables;
}

std::vector<Creator::sTableInfo> Plain(int count) { return Tables(std::vector<int>(count, N)); }

Qv::StaticArray<const Creator::sTableInfo> View(const std::vector<Creator::sTableInfo>& tables)
{
    return Qv::StaticArray<const Creator::sTableInfo>(tables.data(), static_cast<Qv::s32>(tables.size()));
}

// The table indices of every used row, left to right.
Rows Placed(const Creator& creator)
{
    Rows rows;
    for (int r = 0; r < creator.GetUsedRows(); ++r) {
        std::vector<int> row;
        for (int c = 0; c < creator.GetFillCount(r); ++c)
            row.push_back(creator.GetTableAt(r, c));
        rows.push_back(row);
    }
    return rows;
}

bool Load(Qv::Config& config, const std::string& text)
{
    Qv::TextFileMessages messages;
    return config.load(Qv::PureString(text.c_str()), messages);
}

void SetLayouts(Creator& creator, const std::string& text)
{
    Qv::Config config;
    ASSERT_TRUE(Load(config, text));
    ASSERT_TRUE(creator.ReadLayouts(config, Qv::PureString("test.cfg")));
}

struct CreateCase {
    const char* name;
    const char* layouts; // the layout file, empty for the dynamic matrix
    bool keepGroups;
    std::vector<int> groups;
    int orientation;
    float width;
    float height;
    int columns;
    int rows;
    Rows placed;
};

const std::string kTwoLayouts = "Landscape = [ { X = 4 Y = 2 } { X = 4 Y = 3 } ]\n";

std::vector<int> Ungrouped(int n) { return std::vector<int>(n, N); }

std::vector<int> Range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

Rows EightByEight()
{
    Rows rows;
    for (int r = 0; r < 8; ++r)
        rows.push_back(Range(r * 8, r * 8 + 8));
    return rows;
}

class CreateTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateTest, ChoosesTheGridAndPlacesTheTables)
{
    const CreateCase& c = GetParam();
    Creator creator;
    if (*c.layouts) {
        SetLayouts(creator, c.layouts);
    } else {
        creator.m_UseDynamicMatrix = true;
    }
    creator.m_KeepGroupsInLine = c.keepGroups;
    const std::vector<Creator::sTableInfo> tables = Tables(c.groups);
    creator.Create(View(tables), c.orientation, c.width, c.height);
    EXPECT_EQ(creator.GetColumns(), c.columns);
    EXPECT_EQ(creator.GetRows(), c.rows);
    EXPECT_EQ(Placed(creator), c.placed);
    // Cells beyond a row's fill hold no table.
    for (int r = 0; r < creator.GetUsedRows(); ++r) {
        EXPECT_EQ(creator.GetTableAt(r, creator.GetFillCount(r)), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateTest,
    ::testing::Values(
        // 4 x 2 is filled exactly and passed over; row 2 of 4 x 3 stays empty.
        CreateCase{"ExactFitPassedOver", kTwoLayouts.c_str(), true, Ungrouped(8), 0, 10, 6, 4, 3,
                   Rows{{0, 1, 2, 3}, {4, 5, 6, 7}, {}}},
        // No layout takes ten: the last tried keeps nine.
        CreateCase{"NoneFitsLastStays", "Landscape = { X = 3 Y = 3 }\n", true, Ungrouped(10), 2, 10, 6, 3, 3,
                   Rows{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}},
        // The group of three does not fit behind two; table 5 fills row 0.
        CreateCase{"GroupKeptInOneRow", "Landscape = { X = 4 Y = 3 }\n", true, {N, N, 3, 3, 3, N}, 0, 10, 6, 4, 3,
                   Rows{{0, 1, 5}, {2, 3, 4}, {}}},
        CreateCase{"GroupsNotKept", "Landscape = { X = 4 Y = 3 }\n", false, {N, N, 3, 3, 3, N}, 0, 10, 6, 4, 3,
                   Rows{{0, 1, 2, 3}, {4, 5}, {}}},
        // Without tables the first layout with cells is chosen.
        CreateCase{"NoTablesFixed", kTwoLayouts.c_str(), true, {}, 0, 10, 6, 4, 2, Rows{{}, {}}},
        // Portrait without a "Portrait" list: no grid.
        CreateCase{"EmptyPortraitList", kTwoLayouts.c_str(), true, Ungrouped(3), 1, 6, 10, 0, 0, Rows{}},
        CreateCase{"PortraitList", "Landscape = { X = 4 Y = 3 }\nPortrait = { X = 3 Y = 5 }\n", true, Ungrouped(5),
                   3, 6, 10, 3, 5, Rows{{0, 1, 2}, {3, 4}, {}, {}, {}}},
        // 4 x 3 and 5 x 3 give cells of 3.0; 5 x 3 fits the shape better.
        CreateCase{"DynamicWide", "", true, Ungrouped(10), 0, 16, 9, 5, 3, Rows{{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {}}},
        CreateCase{"DynamicTenBySix", "", true, Ungrouped(10), 1, 10, 6, 5, 3,
                   Rows{{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {}}},
        CreateCase{"DynamicNoTables", "", true, {}, 0, 10, 10, 3, 3, Rows{{}, {}, {}}},
        // As many tables as the grid's cells: a full 8 x 8.
        CreateCase{"DynamicFull", "", true, Ungrouped(64), 0, 10, 10, 8, 8, EightByEight()},
        // More: the same full grid, the tables beyond dropped.
        CreateCase{"DynamicOverfull", "", true, Ungrouped(70), 0, 10, 10, 8, 8, EightByEight()}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

TEST(CollectionLayoutCreator, DynamicScoresCompareShapes)
{
    EXPECT_NEAR(Creator::Score(5, 3, 10, 16.0f, 9.0f), 10.56f, 0.01f);
    EXPECT_NEAR(Creator::Score(4, 3, 10, 16.0f, 9.0f), 24.2f, 0.03f);

    Creator creator;
    creator.m_UseDynamicMatrix = true;
    const auto tables = Plain(10);
    creator.Create(View(tables), 0, 16.0f, 9.0f);
    EXPECT_NEAR(creator.GetScore(), 10.56f, 0.01f);
    EXPECT_FLOAT_EQ(creator.GetCellSize(), 3.0f);
    creator.Create(View(tables), 0, 10.0f, 6.0f);
    EXPECT_FLOAT_EQ(creator.GetCellSize(), 2.0f);
    EXPECT_NEAR(creator.GetScore(), 5.0f, 1e-4f);
}

TEST(CollectionLayoutCreator, DynamicSearchStaysWithinTheIcons)
{
    Creator creator;
    creator.m_UseDynamicMatrix = true;
    creator.m_MaxSize = 20;
    EXPECT_EQ(creator.GetMaxSize(), 20);
    // Twenty icons: no grid beyond 20 cells, a full grid from 20 tables on.
    for (int n : {0, 12, 19, 20, 30}) {
        SCOPED_TRACE(n);
        const auto tables = Plain(n);
        creator.Create(View(tables), 0, 10.0f, 10.0f);
        EXPECT_LE(creator.GetColumns() * creator.GetRows(), 20);
        int placed = 0;
        for (int r = 0; r < creator.GetUsedRows(); ++r)
            placed += creator.GetFillCount(r);
        EXPECT_EQ(placed, n < 20 ? n : 20);
    }
    creator.m_MaxSize = 500;
    EXPECT_EQ(creator.GetMaxSize(), Creator::MaxCells);
    creator.m_MaxSize = -3;
    EXPECT_EQ(creator.GetMaxSize(), 0);
}

// Packs kept in line that no size with a free cell within the limit takes:
// the size that places the most of them, not the 3 x 3 fallback.
TEST(CollectionLayoutCreator, DynamicPacksBeyondTheLimitTakeTheSizeThatPlacesMost)
{
    Creator creator;
    creator.m_UseDynamicMatrix = true;
    creator.m_MaxSize = 64;
    std::vector<int> groups;
    for (int pack = 0; pack < 9; ++pack)
        for (int i = 0; i < 7; ++i)
            groups.push_back(pack);
    const auto tables = Tables(groups);
    creator.Create(View(tables), 0, 10.0f, 10.0f);
    EXPECT_EQ(creator.GetColumns(), 7);
    EXPECT_EQ(creator.GetRows(), 9);
    int placed = 0;
    for (int r = 0; r < creator.GetUsedRows(); ++r)
        placed += creator.GetFillCount(r);
    EXPECT_EQ(placed, 63);

    // Packs of twelve: rows of 12 or more only, none within 64 cells holds
    // all six; five rows of twelve place five packs.
    groups.clear();
    for (int pack = 0; pack < 6; ++pack)
        for (int i = 0; i < 12; ++i)
            groups.push_back(pack);
    const auto twelves = Tables(groups);
    creator.Create(View(twelves), 0, 10.0f, 10.0f);
    placed = 0;
    for (int r = 0; r < creator.GetUsedRows(); ++r)
        placed += creator.GetFillCount(r);
    EXPECT_EQ(placed, 60);
    EXPECT_LE(creator.GetColumns() * creator.GetRows(), 64);
}

TEST(CollectionLayoutCreator, GroupThatFitsNoRowIsNotPlaced)
{
    Creator creator;
    SetLayouts(creator, "Landscape = { X = 3 Y = 3 }\n");
    const auto tables = Tables({N, 4, 4, 4, 4, N});
    int index = 1;
    creator.Create(View(tables), 0, 10, 6);
    EXPECT_EQ(Placed(creator), (Rows{{0}, {}, {}}));
    // AddTable alone: the unit of four fails, the index stays.
    EXPECT_FALSE(creator.AddTable(index, View(tables)));
    EXPECT_EQ(index, 1);
    index = 5;
    EXPECT_TRUE(creator.AddTable(index, View(tables)));
    EXPECT_EQ(index, 6);
    EXPECT_FALSE(creator.AddTable(index, View(tables)));
}

TEST(CollectionLayoutCreator, MaxSizeOfFixedLayoutsIsTheLargerLastLayout)
{
    Creator creator;
    EXPECT_EQ(creator.GetMaxSize(), 0);
    SetLayouts(creator, "Landscape = [ { X = 4 Y = 3 } { X = 5 Y = 4 } ]\nPortrait = [ { X = 3 Y = 5 } ]\n");
    EXPECT_EQ(creator.GetMaxSize(), 20);
    SetLayouts(creator, "Landscape = [ { X = 4 Y = 3 } ]\nPortrait = [ { X = 3 Y = 5 } ]\n");
    EXPECT_EQ(creator.GetMaxSize(), 15);
    creator.m_UseDynamicMatrix = true;
    EXPECT_EQ(creator.GetMaxSize(), 64);
}

// Layouts the grid cannot show, or that are not layouts, are left out with
// one log line each; items that are no nodes are skipped quietly.
TEST(CollectionLayoutCreator, ReadingLeavesOutBadLayouts)
{
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> kept;
        int logged;
    } const cases[] = {
        {"Landscape = [ { X = 16 Y = 2 } { X = 4 Y = 3 } ]", {{4, 3}}, 1},
        {"Landscape = [ { X = 0 Y = 2 } { X = 3 Y = -1 } { X = 2 Y = 16 } ]", {}, 3},
        {"Landscape = [ { X = 9 Y = 8 } { X = 8 Y = 8 } ]", {{8, 8}}, 1},
        {"Landscape = [ { Y = 2 } { X = four Y = 2 } { X = [ 1 ] Y = 2 } ]", {}, 3},
        {"Landscape = [ 7 { X = 2 Y = 2 } text ]", {{2, 2}}, 0},
        {"Landscape = { X = 5 Y = 4 }", {{5, 4}}, 0},
        {"Landscape = 12", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zztest::LogCapture log(GUI::log_gui);
        Creator creator;
        Qv::Config config;
        ASSERT_TRUE(Load(config, c.text));
        EXPECT_TRUE(creator.ReadLayouts(config, Qv::PureString("test.cfg")));
        std::vector<std::pair<int, int>> kept;
        for (const Creator::sLayoutInfo& l : creator.GetLandscapeLayouts())
            kept.emplace_back(l.X, l.Y);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(static_cast<int>(log.lines.size()), c.logged);
    }
}

TEST(CollectionLayoutCreator, MissingLandscapeLeavesNoLayouts)
{
    zztest::LogCapture log(GUI::log_gui);
    Creator creator;
    SetLayouts(creator, "Landscape = { X = 4 Y = 3 }\nPortrait = { X = 3 Y = 5 }\n");
    Qv::Config config;
    ASSERT_TRUE(Load(config, "Portrait = { X = 3 Y = 5 }\n"));
    EXPECT_FALSE(creator.ReadLayouts(config, Qv::PureString("test.cfg")));
    EXPECT_TRUE(creator.GetLandscapeLayouts().isEmpty());
    EXPECT_TRUE(creator.GetPortraitLayouts().isEmpty());
    EXPECT_EQ(log.countContaining("Landscape"), 1);
    const auto tables = Plain(4);
    creator.Create(View(tables), 0, 10, 6);
    EXPECT_EQ(creator.GetColumns(), 0);
    EXPECT_EQ(creator.GetRows(), 0);
}

class LayoutFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        Qv::TypeInfo::update();
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
    }
    void TearDown() override { m_Shell.reset(); }

    std::unique_ptr<zzgui::GuiShell> m_Shell;
};

// The program's own layout file, read from the GUI configuration folder.
TEST_F(LayoutFileTest, SampleFileGivesTheLandscapeAndPortraitLayouts)
{
    Creator creator;
    creator.m_UseDynamicMatrix = true;
    creator.m_KeepGroupsInLine = false;
    creator.m_MaxSize = 30;
    ASSERT_TRUE(creator.Initialize(Qv::PureString("collectiongrid_layout.cfg")));
    EXPECT_FALSE(creator.m_UseDynamicMatrix);
    EXPECT_TRUE(creator.m_KeepGroupsInLine);
    EXPECT_EQ(creator.m_MaxSize, 30);
    ASSERT_EQ(creator.GetLandscapeLayouts().getCount(), 3);
    EXPECT_EQ(creator.GetLandscapeLayouts()[2].X, 5);
    EXPECT_EQ(creator.GetLandscapeLayouts()[2].Y, 4);
    ASSERT_EQ(creator.GetPortraitLayouts().getCount(), 1);
    EXPECT_EQ(creator.GetPortraitLayouts()[0].X, 3);
    EXPECT_EQ(creator.GetPortraitLayouts()[0].Y, 5);
    EXPECT_EQ(creator.GetMaxSize(), 20);
    // A second read replaces the lists.
    ASSERT_TRUE(creator.Initialize(Qv::PureString("collectiongrid_layout.cfg")));
    EXPECT_EQ(creator.GetLandscapeLayouts().getCount(), 3);
}

TEST_F(LayoutFileTest, PathsOutsideTheFolderAndMissingFilesLeaveNoLayouts)
{
    for (const char* path : {"../collectiongrid_layout.cfg", "/etc/passwd", "gui_cfg.qvp|collectiongrid_layout.cfg",
                             "", "collectiongrid_missing.cfg"}) {
        SCOPED_TRACE(path);
        zztest::LogCapture log(GUI::log_gui);
        Creator creator;
        SetLayouts(creator, "Landscape = { X = 4 Y = 3 }\n");
        EXPECT_FALSE(creator.Initialize(Qv::PureString(path)));
        EXPECT_TRUE(creator.GetLandscapeLayouts().isEmpty());
        EXPECT_GE(log.lines.size(), 1u);
    }
}

// Built by the configuration serializer: the three keys and both lists.
TEST_F(LayoutFileTest, ClassRecordReadsKeysAndLists)
{
    Qv::Config config;
    ASSERT_TRUE(Load(config, "Creator = { Class = cCollectionLayoutCreator UseDynamicMatrix = 1 "
                             "KeepGroupsInLine = 0 MaxSize = 40 "
                             "Landscape = [ { X = 4 Y = 3 } { X = 15 Y = 15 } ] Portrait = { X = 3 Y = 5 } }\n"));
    cConfigSerializer serializer;
    cObjectPtr object = serializer.CreateObject(*config.findNode(Qv::PureString("Creator")));
    Creator* creator = object.Cast<Creator>();
    ASSERT_NE(creator, nullptr);
    EXPECT_TRUE(creator->m_UseDynamicMatrix);
    EXPECT_FALSE(creator->m_KeepGroupsInLine);
    EXPECT_EQ(creator->m_MaxSize, 40);
    EXPECT_EQ(creator->GetLandscapeLayouts().getCount(), 1);
    EXPECT_EQ(creator->GetPortraitLayouts().getCount(), 1);
    EXPECT_EQ(creator->GetMaxSize(), 40);
    object.Delete();
}

} // namespace
