// The description pane on the program's own pane movies, hosted as a
// screen of a screen layer: nothing before a table of the catalogue, the
// same table twice is not described again, a table not yet startable that
// is sold in a purchase group shows its package's description, the header
// and panel name, and the scrollable form that takes its text only while
// active and gets it again at its next activation.
#include <gtest/gtest.h>

#include "GUI/Components/LabelComponents.h"
#include "GUI/Components/ScrollableTextComponent.h"
#include "TOV_GUI/InfoPane/DescriptionPane.h"
#include "lbpanekit.h"
#include "preview_table_info.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace {

using zzpane::U;
using Catalogue = zzgui::TestCatalogue;

class DescriptionPaneTest : public zzpane::PaneTest {
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        if (HasFatalFailure())
            return;
        gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::ActiveTable)->local.description = U("The active one.");
        gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::BaseTable)->local.description = U("The base one.");
        for (cPreviewTableInfo* preview : VOZHandler::Get().m_PreviewTableInfos)
            if (preview->ContextID == Catalogue::StoreTable)
                preview->PackageDesc = "PACK_DESC_7";
    }
    cDescriptionPane* Pane(const char* name) { return Handler<cDescriptionPane>(name); }
    static void Describe(cDescriptionPane* pane, int table, bool known = true)
    {
        pane->ProcessPane(true, table, known ? gTableInfoHolder.FindTableInfoByContextID(table) : -1);
    }
};

TEST_F(DescriptionPaneTest, NothingUntilATableOfTheCatalogueAndTheSameTableIsNotDescribedAgain)
{
    Show("Description");
    cDescriptionPane* pane = Pane("Description");
    ASSERT_NE(pane, nullptr);
    Describe(pane, Catalogue::ActiveTable, false);
    EXPECT_EQ(pane->GetTableId(), -1);
    EXPECT_EQ(pane->GetDescriptionWrites(), 0);
    Describe(pane, Catalogue::ActiveTable);
    EXPECT_EQ(pane->GetTableId(), int(Catalogue::ActiveTable));
    EXPECT_EQ(pane->GetShownDescription(), U("The active one."));
    EXPECT_EQ(pane->GetPlainText()->GetText(), U("The active one."));
    EXPECT_EQ(pane->GetHeaderText(), Text("IAP_02_NAME"));
    EXPECT_EQ(pane->GetPanelNameText(), Text("INFOPANEL_DESCRIPTION"));
    const int writes = pane->GetDescriptionWrites();
    gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::ActiveTable)->local.description = U("Changed.");
    Describe(pane, Catalogue::ActiveTable);
    EXPECT_EQ(pane->GetDescriptionWrites(), writes);
    EXPECT_EQ(pane->GetShownDescription(), U("The active one."));
    Describe(pane, Catalogue::BaseTable);
    EXPECT_EQ(pane->GetShownDescription(), U("The base one."));
}

TEST_F(DescriptionPaneTest, ATableNotStartableInAPurchaseGroupShowsItsPackageDescription)
{
    Show("Description");
    cDescriptionPane* pane = Pane("Description");
    const Qv::SharedPointer<cTableInfoBase> store = gTableInfoHolder.FindTableInfoPtrByContextID(Catalogue::StoreTable);
    ASSERT_TRUE(store);
    ASSERT_FALSE(store->IsStartable());
    ASSERT_NE(store->purchaseGroup, -1);
    Describe(pane, Catalogue::StoreTable);
    EXPECT_EQ(pane->GetShownDescription(), Text("PACK_DESC_7"));
    // Startable or in no purchase group: the table's own description.
    Describe(pane, Catalogue::ActiveTable);
    EXPECT_EQ(pane->GetShownDescription(), U("The active one."));
}

TEST_F(DescriptionPaneTest, AScrollableTextSetWhileInactiveIsSetAgainOnActivation)
{
    Show("Description");
    cDescriptionPane* pane = Pane("Scrolling");
    ASSERT_NE(pane->GetScrollableText(), nullptr);
    Describe(pane, Catalogue::ActiveTable);
    EXPECT_EQ(pane->GetTableId(), int(Catalogue::ActiveTable));
    pane->SetDescription(U("Dropped."));
    EXPECT_EQ(pane->GetDescriptionWrites(), 0);
    Show("Scrolling");
    EXPECT_TRUE(pane->GetScrollableText()->IsActive());
    EXPECT_EQ(pane->GetShownDescription(), U("The active one."));
    pane->SetDescription(U("Taken."));
    EXPECT_EQ(pane->GetShownDescription(), U("Taken."));
}

} // namespace
