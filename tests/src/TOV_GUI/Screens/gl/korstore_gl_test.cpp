// The product's table screen, store and purchase confirmation as the
// program binds them ("main_menu.cfg" and the program's layers, read from
// the sources), drawn headless: the table screen of an installed table with
// its button row and store button, the store with every item and a cached
// price, and the confirmation of the second table over the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "TOV_GUI/Components/KORStoreButton.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MEK/KORConfirmStorePopupScreen.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Screens/MEK/KORStoreScreen.h"
#include "TOV_GUI/Screens/MEK/MEKTableScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "TOV_GUI/gui_skin.h"
#include "preview_table_info.h"
#include "render/bitmaprepository.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "table_info_holder.h"
#include "screendrawingkit.h"

namespace korstore_gl_test {

using zzscreensgl::programData;
using zzscreensgl::readFile;

// Packs the GUI data and configuration once per process, then runs each test against a fresh
// driver and a small set of tables held in globals. The packages are built on the first call and
// the same object serves every later test, so nothing may alter them for one test alone. SetUp
// fills the shared tables and prices before the driver exists, and a test then calls Start for the
// menu and layers, and Open to drive frames until a screen is active. Only after that are the
// screen handlers and the movie there to be cast, focused or compared. TearDown undoes the
// globals, so the order of the tests does not matter to them.
zzgui::GuiPackages& StorePackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR))
            p->graphics[entry.path().filename().string()] = readFile(entry.path());
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // The manager is shared by the whole process, so its size is only raised here: one already
        // at 16 or more is left as it is.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        // Set after the loop over "configs", so this copy from the data directory wins over a file
        // of the same name there.
        p->config["preinit.cfg"] = readFile(std::string(ZZ_GUI_DATA_DIR) + "preinit.cfg");
        // Needs the loop above to have filled "main_menu.cfg". The line break between the two
        // texts keeps the last line of the layers from running into the first line of the menu.
        p->config["kor_store_menu_gl.cfg"] =
            readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" + p->config["main_menu.cfg"];
        // A failure is recorded in the test that asks for the packages first; the object is still
        // returned and the write is not tried again for later tests.
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Holds the globals the store reads for the length of one test. Table 2 is installed and owned,
// tables 1 and 3 are on offer, and only table 3 has a cached price.
class StoreDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
        StringTable::createInstance();
        m_Saved = gTableInfoHolder.entries;
        gTableInfoHolder.entries.removeAll();
        for (int id = 1; id <= 3; ++id) {
            auto preview = std::make_unique<cPreviewTableInfo>();
            sOfferID& offer = preview->OfferIDs.add();
            offer.Type = 1;
            offer.ID = Qv::String(Qv::PureString(("zz.table" + std::to_string(id)).c_str()));
            preview->ContextID = id;
            Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(id));
            // The entry gets a bare pointer. Moving the unique_ptr into m_Previews below leaves
            // the object at the same address, so the pointer stays good as long as the fixture
            // lives.
            entry->preview = preview.get();
            entry->state = id == 2 ? cTableInfoBase::kInstalled : cTableInfoBase::kInStore;
            entry->owned = id == 2;
            gTableInfoHolder.entries.add(entry);
            m_Previews.push_back(std::move(preview));
        }
        gActiveTableID = 2;
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
        Qv::Ucs2 price;
        price.set("0.99", 4);
        // The SKU has to equal the offer ID built in the loop: id 3 gives "zz.table3". With the
        // cache emptied just before, tables 1 and 2 have no price in it.
        cQPGetPriceOfSKUProcess::AddToCachedSKUs(Qv::PureString("zz.table3"), 0.99f, Qv::PureString("EUR"), price,
                                                 0.0f, Qv::PureString(), Qv::PureUcs2());
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(StorePackages(), 320, 240, false, true);
    }
    // Also runs after a skipped or failed test, hence the checks on the driver. Boxes and skin are
    // ended while the driver still exists, and the string table goes last.
    void TearDown() override
    {
        if (m_Driver && m_Driver->ok()) {
            zzgui::endAllBoxes(*m_Driver);
            gGUISkinHandler.Shutdown();
        }
        m_Driver.reset();
        Qv::bitmapRepository.cleanup();
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
        gTableInfoHolder.entries = m_Saved;
        gActiveTableID = -1;
        StringTable::destroyInstance();
    }
    // Returns a bool because GTEST_SKIP leaves only the function it stands in: the skip has to be
    // in the test body to end the test.
    bool Start()
    {
        if (!m_Driver->ok())
            return false;
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("kor_store_menu_gl.cfg"));
        EXPECT_TRUE(m_Driver->start(menu));
        EXPECT_TRUE(created);
        guiSkinInitialize();
        m_Screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        m_Popups = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
        return m_Screens && m_Popups;
    }
    // Looks before each frame, so a screen that is already active costs none. Both name and state
    // are checked, as the current screen may still be the previous one or be on its way in. Gives
    // up after 300 frames.
    bool Open(const char* name)
    {
        m_Screens->Activate(Qv::PureString(name), 0);
        for (int i = 0; i < 300; ++i) {
            GUI::cGUIScreen* current = m_Screens->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }

    Qv::DynamicArray<Qv::SharedPointer<cTableInfoBase>> m_Saved;
    std::vector<std::unique_ptr<cPreviewTableInfo>> m_Previews;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Screens = nullptr;
    cGUIPopupScreenLayer* m_Popups = nullptr;
};

TEST_F(StoreDrawing, TheTableScreenOfAnInstalledTable)
{
    if (!Start())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_TRUE(Open("TableScreen"));
    auto* table = dynamic_cast<cMEKTableScreen*>(m_Screens->GetCurrentScreen()->GetHandler());
    ASSERT_NE(table, nullptr) << "the program binds the product's table screen";
    EXPECT_EQ(table->GetShownTableState(), 0);
    m_Driver->frames(60);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "kor_table_screen"));
}

TEST_F(StoreDrawing, TheStoreAndTheConfirmationOfATable)
{
    if (!Start())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_TRUE(Open("KORStoreScreen"));
    auto* store = dynamic_cast<cKORStoreScreen*>(m_Screens->GetCurrentScreen()->GetHandler());
    ASSERT_NE(store, nullptr);
    m_Driver->frames(60);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "kor_store_screen"));

    // Sends the event straight to the handler, with the id of the table's panel and not of its Buy
    // button; no touch or key is involved.
    store->OnComponentEvent(0, cKORStoreScreen::IdTable3);
    // Running out of the 200 frames is no failure in itself; the assertion after the loop catches
    // a popup that never came.
    for (int i = 0; i < 200; ++i) {
        GUI::cGUIScreen* current = m_Popups->GetCurrentScreen();
        if (current && current->GetState() == GUI::cGUIScreen::StateActive)
            break;
        m_Driver->frame();
    }
    ASSERT_NE(m_Popups->GetCurrentScreen(), nullptr);
    m_Driver->frames(40);
    // A direction button with nothing in its way shows the focus, which
    // the popup put on Buy: the picture shows Buy marked and Cancel not.
    m_Driver->sendButton(7);
    m_Driver->frames(20);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "kor_confirm_store"));
}

// The large picture at the left shows the picture of the item whose panel or
// Buy button holds the focus (each item its own), and before any the first
// table's.
TEST_F(StoreDrawing, TheLargePictureShowsTheFocusedItems)
{
    if (!Start())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_TRUE(Open("KORStoreScreen"));
    auto* store = dynamic_cast<cKORStoreScreen*>(m_Screens->GetCurrentScreen()->GetHandler());
    ASSERT_NE(store, nullptr);
    ASSERT_NE(store->m_NavigationLayout, nullptr);
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Screens->GetCurrentScreen()->GetMovie();
    auto* plane = dynamic_cast<cGUIQVPlaneNode*>(movie ? movie->GetNode(Qv::PureString("Root.Picture")) : nullptr);
    ASSERT_NE(plane, nullptr);
    // Gives null for an id without a panel or with an icon that is not a plane, and falls back to
    // the default texture while no current one is set.
    const auto iconOf = [&](int id) -> cGUIQVTexture* {
        cKORStoreButton* panel = store->GetButton(id);
        cGUIQVPlaneNode* icon = panel ? panel->m_Icon.AsPlane() : nullptr;
        if (!icon)
            return nullptr;
        return icon->GetCurrentTexture() ? icon->GetCurrentTexture() : icon->GetDefaultTexture();
    };
    m_Driver->frames(10);
    ASSERT_NE(iconOf(cKORStoreScreen::IdTable1), nullptr);
    EXPECT_EQ(plane->GetCurrentTexture(), iconOf(cKORStoreScreen::IdTable1));
    // The focused id and the panel whose picture is expected differ for Buy buttons: focus on
    // IdBuyTable3 must show the icon of IdTable3. No case uses the first table, whose picture is
    // already up before any focus, so each step has to change the plane.
    const struct {
        int focused;
        int panel;
    } cases[] = {
        {cKORStoreScreen::IdWizardPack, cKORStoreScreen::IdWizardPack},
        {cKORStoreScreen::IdBuyBuyInTokens, cKORStoreScreen::IdBuyInTokens},
        {cKORStoreScreen::IdBuyTable3, cKORStoreScreen::IdTable3},
        {cKORStoreScreen::IdRemoveAds, cKORStoreScreen::IdRemoveAds},
        {cKORStoreScreen::IdTable2, cKORStoreScreen::IdTable2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused);
        store->m_NavigationLayout->SetFocused(store->GetButton(c.focused)->GetAutoNavNode());
        m_Driver->frames(2);
        ASSERT_NE(iconOf(c.panel), nullptr);
        EXPECT_EQ(plane->GetCurrentTexture(), iconOf(c.panel));
        // Relies on the panel ids running without a gap from IdTable1 to IdWizardPack. If two
        // items shared a texture, the comparison above could pass with the wrong item shown.
        for (int other = cKORStoreScreen::IdTable1; other <= cKORStoreScreen::IdWizardPack; ++other)
            if (other != c.panel) {
                EXPECT_NE(iconOf(other), iconOf(c.panel)) << "the picture of " << other;
            }
    }
}

// Worked by keys, every button of the store shows the focus: an item's
// panel, its Buy button and Restore each wear their gold rim while they
// have it, and only then.
TEST_F(StoreDrawing, EveryButtonShowsItsFocusRim)
{
    if (!Start())
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_TRUE(Open("KORStoreScreen"));
    auto* store = dynamic_cast<cKORStoreScreen*>(m_Screens->GetCurrentScreen()->GetHandler());
    ASSERT_NE(store, nullptr);
    ASSERT_NE(store->m_NavigationLayout, nullptr);
    GUI::cGUIComponentGroup& group = m_Screens->GetCurrentScreen()->GetComponentGroup();
    // The second table's Buy button is not among these; SetUp makes that table installed and
    // owned.
    const int ids[] = {cKORStoreScreen::IdBuyTable1,      cKORStoreScreen::IdBuyTable3,
                       cKORStoreScreen::IdBuyRemoveAds,   cKORStoreScreen::IdBuyBuyInTokens,
                       cKORStoreScreen::IdBuyWizardPack,  cKORStoreScreen::IdTable1,
                       cKORStoreScreen::IdWizardPack,     cKORStoreScreen::IdRestore};
    const auto button = [&](int id) { return dynamic_cast<cButtonSetButton*>(group.GetComponent(id)); };
    // Checked for all ids up front, since the loops below use the buttons and their rims without a
    // null check.
    for (int id : ids) {
        ASSERT_NE(button(id), nullptr) << id;
        ASSERT_TRUE(button(id)->m_Selection.IsValid()) << id << " has no rim";
    }
    m_Driver->frames(10);
    store->m_NavigationLayout->Enable();
    for (int focused : ids) {
        SCOPED_TRACE(focused);
        store->m_NavigationLayout->SetFocused(button(focused)->GetAutoNavNode());
        m_Driver->frames(2);
        // Every rim is looked at after each move, 8 times 8 checks in all, so a rim left on at the
        // previously focused button fails too.
        for (int id : ids)
            EXPECT_EQ(button(id)->m_Selection.GetNode()->IsVisible(), id == focused) << id;
    }
}

} // namespace korstore_gl_test
