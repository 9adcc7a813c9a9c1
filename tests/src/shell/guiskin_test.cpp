// The GUI skin chosen from the table catalogue, and the skin handler's
// start, step and material refreshes.
#include <gtest/gtest.h>

#include "Standins/GUI/GUISkinHandler.h"
#include "gui_skin.h"
#include "table_info_holder.h"

namespace {

class GuiSkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearCatalogue();
        gGUISkinHandler = cGUISkinHandler();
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
        gGUISkinHandler = cGUISkinHandler();
    }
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
        EXPECT_EQ(gGUISkinHandler.m_RequestedSkin, c.skin) << c.contextId;
    }
}

TEST_F(GuiSkinTest, ByIndexAndRefresh)
{
    ActivateGUISkinByIndex(1);
    EXPECT_EQ(gGUISkinHandler.m_RequestedSkin, 22);
    ActivateGUISkinByIndex(-1);
    EXPECT_EQ(gGUISkinHandler.m_RequestedSkin, -1);
    ActivateGUISkinByIndex(0);
    EXPECT_EQ(gGUISkinHandler.m_RequestedSkin, 3);
    // An index past the catalogue is no table.
    ActivateGUISkinByIndex(gTableInfoHolder.entries.getCount());
    EXPECT_EQ(gGUISkinHandler.m_RequestedSkin, -1);

    RefreshGUISkin(20);
    EXPECT_EQ(gGUISkinHandler.m_RequestedSkin, 22);
    EXPECT_EQ(gGUISkinHandler.m_Refreshes, 1);
    EXPECT_FALSE(gGUISkinHandler.m_LastRefreshForced);
}

TEST_F(GuiSkinTest, StartStepAndMaterials)
{
    guiSkinInitialize();
    EXPECT_EQ(gGUISkinHandler.m_Initializations, 1);
    EXPECT_TRUE(gGUISkinHandler.m_ConfigPath.endsWith(Qv::PureString("skin_handlers.cfg")));
    EXPECT_EQ(gGUISkinHandler.m_MaterialUpdates, 1);
    EXPECT_EQ(gGUISkinHandler.m_LastModel, nullptr);
    EXPECT_TRUE(gGUISkinHandler.m_LastUpdateFlag);

    ActivateGUISkin(3);
    EXPECT_FALSE(isGuiSkinChangePrepared());
    guiSkinProcess(0.016f);
    EXPECT_TRUE(isGuiSkinChangePrepared());
    EXPECT_EQ(gGUISkinHandler.m_Steps, 1);
}

} // namespace
