// The GUI skin chosen from the table catalogue, and the skin handler's
// start, step and material refreshes.
#include <gtest/gtest.h>

#include <vector>

#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/gui_skin.h"
#include "table_info_holder.h"

namespace {

class GuiSkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearCatalogue();
        resetHandler();
        // A plain table, and a base table with two variants, the second
        // active.
        gTableInfoHolder.GetCreateTableInfo(3);
        cTableInfoBase* base = gTableInfoHolder.GetCreateTableInfo(20).get();
        base->hasLocalData = true;
        base->local.baseTable = true;
        for (int id : {21, 22}) {
            cTableInfoBase* skin = gTableInfoHolder.GetCreateTableInfo(id).get();
            skin->parent = base;
            base->skins.add(skin);
        }
        base->activeSkin = 22;
        // A base table without an active variant.
        cTableInfoBase* bare = gTableInfoHolder.GetCreateTableInfo(30).get();
        bare->hasLocalData = true;
        bare->local.baseTable = true;
    }
    void TearDown() override
    {
        clearCatalogue();
        resetHandler();
    }
    static void resetHandler() { gGUISkinHandler.Initialize(Qv::PureString("no_such_skin_handlers.cfg")); }
    static void clearCatalogue()
    {
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
    }
};

TEST_F(GuiSkinTest, TheSkinOfATable)
{
    const struct {
        int contextId;
        int skin;
    } cases[] = {
        {3, 3},   // a plain table's own
        {20, 22}, // a base table's active variant, not the base
        {21, 21}, // a variant itself
        {30, -1}, // a base table without an active variant
        {77, -1}, // no such table
    };
    for (const auto& c : cases) {
        ActivateGUISkin(c.contextId);
        EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), c.skin) << c.contextId;
    }
}

TEST_F(GuiSkinTest, ByIndexAndRefresh)
{
    ActivateGUISkinByIndex(1);
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), 22);
    ActivateGUISkinByIndex(-1);
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), -1);
    ActivateGUISkinByIndex(0);
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), 3);
    // An index past the catalogue is no table.
    ActivateGUISkinByIndex(gTableInfoHolder.entries.getCount());
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), -1);

    // A refresh without changers has the skin in place at once.
    RefreshGUISkin(20);
    EXPECT_EQ(gGUISkinHandler.GetRequestedSkin(), 22);
    EXPECT_EQ(gGUISkinHandler.GetCurrentSkin(), 22);
}

TEST_F(GuiSkinTest, StartStepAndMaterials)
{
    // Without a "skin_handlers.cfg" the handler has no changers, and a skin
    // asked for is in place after the next step.
    guiSkinInitialize();
    EXPECT_TRUE(gGUISkinHandler.GetChangers().isEmpty());
    struct Recorder {
        std::vector<int> ids;
        void OnLoaded(int id) { ids.push_back(id); }
    } recorder;
    std::vector<int>& loaded = recorder.ids;
    PlatformLib::EventHandler<void(int)> onLoaded(gGUISkinHandler.m_SkinLoaded,
                                                  Qv::Delegate<void(int)>::create<&Recorder::OnLoaded>(&recorder));

    ActivateGUISkin(3);
    EXPECT_FALSE(isGuiSkinChangePrepared());
    guiSkinProcess(0.016f);
    EXPECT_TRUE(isGuiSkinChangePrepared());
    EXPECT_EQ(gGUISkinHandler.GetCurrentSkin(), 3);
    EXPECT_EQ(loaded, std::vector<int>{3});
    guiSkinProcess(0.016f);
    EXPECT_EQ(loaded.size(), 1u);
}

} // namespace
