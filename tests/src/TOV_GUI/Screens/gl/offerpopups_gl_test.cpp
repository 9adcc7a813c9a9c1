// The offer popups drawn headless over the program's offer content, against
// reference images: the table offer that a "NewTableReleasedCommand"
// notification opens, handed by the application delegate to the
// notification manager (with the notification's picture), and the
// multi-table offer with three tables.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "GUI/GUIScreen.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/OfferMsgBoxInstances.h"
#include "app_delegate.h"
#include "applet.h"
#include "screendrawingkit.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "support/gui/screenservices.h"

namespace {

class OfferPopupDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(zzgui::offerPopupPackages(ZZ_GUI_DATA_DIR), 200, 150, false,
                                                           true);
        if (!m_Driver->ok())
            GTEST_SKIP() << "no OpenGL ES context";
        m_Layer = zzgui::startOfferMenu(*m_Driver);
        ASSERT_NE(m_Layer, nullptr);
        m_Notifications = std::make_unique<zzgui::OfferNotifications>(ZZ_GUI_DATA_DIR);
        ASSERT_TRUE(m_Notifications->loaded);
        m_Driver->frame();
    }
    void TearDown() override
    {
        gApplet.SetMainMenuReached(false);
        if (!m_Driver)
            return;
        if (m_Driver->ok())
            zzgui::endAllBoxes(*m_Driver);
        m_Notifications.reset();
        for (int i = 0; i < 20 && cQPPushNotificationManager::GetIfCreated(); ++i)
            m_Driver->frame();
        m_Driver.reset();
    }
    // Frames until the named screen is current and fully shown (at most ten
    // seconds of the clock: the notification manager waits its show delay
    // by the clock), then a few more for its buttons to settle.
    bool UntilShown(const char* name)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            m_Driver->frame();
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive) {
                m_Driver->frames(30);
                return true;
            }
        }
        return false;
    }

    zzgui::TestCatalogue m_Catalogue;
    zzgui::FreshProfile m_Profile;
    zzgui::OfferStrings m_Strings;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    std::unique_ptr<zzgui::OfferNotifications> m_Notifications;
    cGUIPopupScreenLayer* m_Layer = nullptr;
};

TEST_F(OfferPopupDrawing, ANewTableReleasedCommandOpensTheTableOfferWithItsPicture)
{
    cQPPushNotificationManager* manager = cQPPushNotificationManager::GetIfCreated();
    ASSERT_NE(manager, nullptr);
    manager->SetPopupsEnabled(true);
    gApplet.SetMainMenuReached(true);
    // The remote notification as the platform hands it to the application
    // delegate: the released table 3, picture kind 1, its text key and the
    // record with the pictures.
    AppDictionary aps;
    aps.set("alert", "A new table").set("p", "NewTableReleasedCommand;3;1;BUYTABLE;offer3").set("i", "7");
    AppDictionary info;
    info.set("aps", aps);
    tovAppDelegate delegate;
    delegate.ProcessPushNotification(&info, false);
    ASSERT_EQ(manager->GetQueue().getCount(), 1);
    ASSERT_TRUE(UntilShown("PushNotifUpsellScreen"));
    ASSERT_NE(manager->GetUpsellPopup(), nullptr);
    EXPECT_EQ(manager->GetUpsellPopup()->m_TableContextID, zzgui::TestCatalogue::StoreTable);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_offer_table_offer"));
}

TEST_F(OfferPopupDrawing, TheMultiTableOfferShowsThreeTables)
{
    Qv::EmbeddedArray<Qv::String, 4> ids;
    ids[0] = "offer3";
    ids[1] = "offer40";
    ids[2] = "offer30";
    const PlatformLib::PPtr<cMultiPushNotifUpsellMsgBoxInstance> popup(new cMultiPushNotifUpsellMsgBoxInstance(ids));
    cGUIMsgBoxHandler::Get()->OpenMsgBox(popup.Get(), 0);
    ASSERT_TRUE(UntilShown("MultiPushNotifUpsellScreen"));
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "tov_offer_multi_three"));
}

} // namespace
