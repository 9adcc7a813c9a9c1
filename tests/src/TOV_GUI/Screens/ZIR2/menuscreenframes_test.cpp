// The menu screen on a screen layer, frame by frame: the pool of numbered
// menu buttons, choosers and sliders its movie carries, menu changes asked
// for within one frame, the tutorial entry without its layer, and the
// table's features in a list-style box; the table screen of a table with
// skins, and the scripted table screen's menu after a purchase.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/GUISlider.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIMsgBoxLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "TOV_GUI/Screens/ZIR2/TableScreen.h"
#include "preview_table_info.h"
#include "../screentestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenservices.h"
#include "support/msgbox/msgboxfake.h"
#include "table_info_holder.h"

namespace {

// Which of the layer's buttons the screens hid.
std::vector<std::string>& Hidden()
{
    static std::vector<std::string> hidden;
    return hidden;
}

} // namespace

class cHidingTabletHandler : public cTabletScreenLayerHandler {
    RTI_DECLARE_CLASS(cHidingTabletHandler)
public:
    void HideBackButton() override
    {
        Hidden().push_back("Back");
        cTabletScreenLayerHandler::HideBackButton();
    }
    void HideHomeButton() override
    {
        Hidden().push_back("Home");
        cTabletScreenLayerHandler::HideHomeButton();
    }
};
RTI_DEFINE_CLASS(cHidingTabletHandler)
void cHidingTabletHandler::InitClass(cClassRTIBase* rti, cHidingTabletHandler* p)
{
    rti->AddParent<cTabletScreenLayerHandler>(p);
}

namespace {

// Menu 0: one button; menu 1: three; menu 2: two; each list's default the
// first option.
const char* const kMenuSet = R"(MenuSet = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 8 DummyNumP = 8
        DummyNameFormat = "Dummy%n"
        Menu = [ { Class = cGUIMenuList DefaultSelected = 0 Options = [ { Class = cGUIMenuButton Command = 4 } ] }
                 { Class = cGUIMenuList DefaultSelected = 0 Options = [ { Class = cGUIMenuButton Command = 4 }
                     { Class = cGUIMenuButton Command = 4 } { Class = cGUIMenuButton Command = 4 } ] }
                 { Class = cGUIMenuList DefaultSelected = 0 Options = [ { Class = cGUIMenuButton Command = 4 }
                     { Class = cGUIMenuButton Command = 4 } ] } ] })";

// The table screen's seven menus, menu n with (n % 4) + 1 buttons (menu 0
// one, menu 4 one, menu 1 two); the scripted table screen's one menu of two.
std::string TableMenus(int menus)
{
    std::string set = "MenuSet = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 8 DummyNumP = 8\n"
                      "        DummyNameFormat = \"Dummy%n\" Menu = [ ";
    for (int menu = 0; menu < menus; ++menu) {
        set += "{ Class = cGUIMenuList DefaultSelected = 0 Options = [ ";
        for (int option = 0; option <= (menus == 1 ? 1 : menu % 4); ++option)
            set += "{ Class = cGUIMenuButton Command = 4 } ";
        set += "] } ";
    }
    return set + "] }";
}
const std::string kTableMenuSet = TableMenus(7);
const std::string kScriptedMenuSet = TableMenus(1);

class MenuScreenFramesTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            p->graphics["msf_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
            p->config["msf_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = msf_bg.qvm\n"
                                      "  Home = { Class = cGUIQVGroupNode }\n"
                                      "  Back = { Class = cGUIQVGroupNode } }\n";
            zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
            // Menu05 is missing: the buttons end at Menu04.
            std::string screen = "Root = { Class = cGUIQVGroupNode Buttons = { Class = cGUIQVGroupNode\n";
            for (const char* node : {"Menu01", "Menu02", "Menu03", "Menu04", "Menu06"})
                screen += std::string("  ") + node +
                          " = { Class = cGUIQVModelNode File = menubutton.qvm\n"
                          "    Caption = { Class = cGUIQVDynamicTextNode Rectangle = CaptionRect Font = gui_sans.fnt "
                          "ToUpperCase = 1 }\n"
                          "    Anim = { Class = cGUIQVAnimNode File = menubutton_anim.qva }\n"
                          "    Area = { Class = cGUIQVRectangleAreaNode Rectangle = AreaRect } }\n";
            for (const char* node : {"Chooser01", "Slider01"})
                screen += std::string("  ") + node + " = { Class = cGUIQVGroupNode }\n";
            screen += "} }\n";
            p->config["msf_screen.cfg"] = screen;
            p->config["msf_menu.cfg"] =
                std::string("Screens = { Class = cTOVScreenLayer Handler = { Class = cHidingTabletHandler }\n"
                            "  BackgroundMovie = msf_bg.cfg\n"
                            "  Menu = { Movie = msf_screen.cfg Handler = { Class = cMenuScreen\n") +
                kMenuSet + " } }\n  Table = { Movie = msf_screen.cfg Handler = { Class = cTableScreen\n" +
                kTableMenuSet + " } }\n  Scripted = { Movie = msf_screen.cfg Handler = { Class = cScriptedTableScreen\n" +
                kScriptedMenuSet + " } } }\nBoxes = { Class = cFakeMsgBoxLayer Priority = 5 }\n";
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        Hidden().clear();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("msf_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Boxes = dynamic_cast<cFakeMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Boxes")).get());
        ASSERT_NE(m_Boxes, nullptr);
        cGUIMsgBoxHandler::Get();
        m_Driver->frame();
        m_Screen = dynamic_cast<cMenuScreen*>(m_Layer->GetScreenByName(Qv::PureString("Menu"))->GetHandler());
        ASSERT_NE(m_Screen, nullptr);
    }
    void TearDown() override
    {
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        gActiveTableID = -1;
        for (Qv::SharedPointer<cTableInfoBase>& entry : gTableInfoHolder.entries)
            entry->preview = nullptr;
        gTableInfoHolder.entries.removeAll();
    }

    bool ShowMenu(const char* name = "Menu")
    {
        m_Layer->Activate(Qv::PureString(name), 0);
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    int ActiveComponents() const { return ActiveComponents(*m_Screen); }
    static int ActiveComponents(const cMenuScreen& screen)
    {
        int n = 0;
        for (Qv::s32 i = 0; i < screen.GetComponents().getCount(); ++i)
            n += screen.GetComponents()[i]->IsActive() ? 1 : 0;
        return n;
    }
    template<class H>
    H* Handler(const char* name) const
    {
        return dynamic_cast<H*>(m_Layer->GetScreenByName(Qv::PureString(name))->GetHandler());
    }
    // Frames until the screen's menu change is done; false after a second.
    bool UntilSettled(const cMenuScreen& screen)
    {
        for (int i = 0; i < 60 && screen.IsMenuChangePending(); ++i)
            m_Driver->frame();
        return !screen.IsMenuChangePending();
    }

    // A component still busy after its deactivation.
    bool Leaving() const
    {
        for (Qv::s32 i = 0; i < m_Screen->GetComponents().getCount(); ++i)
            if (m_Screen->GetComponents()[i]->IsProcessing() && !m_Screen->GetComponents()[i]->IsActive())
                return true;
        return false;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
    cFakeMsgBoxLayer* m_Boxes = nullptr;
    cMenuScreen* m_Screen = nullptr;
};

} // namespace

// Menu01-Menu04 (Menu06 after the gap is not taken), then the chooser and
// the slider numbered on from the buttons; the menu set places them, the
// group does not activate them.
TEST_F(MenuScreenFramesTest, ThePoolIsTheNumberedButtonsThenTheChooserAndTheSlider)
{
    const Qv::DynamicArray<cBasicGUIComponent*>& pool = m_Screen->GetComponents();
    ASSERT_EQ(pool.getCount(), 6);
    for (int i = 0; i < 4; ++i) {
        auto* button = dynamic_cast<cMenuButtonComponent*>(pool[i]);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->GetId(), i);
        EXPECT_FLOAT_EQ(button->GetEntryDelay(), 0.05f * static_cast<float>(i));
    }
    auto* chooser = dynamic_cast<cGUIChooser*>(pool[4]);
    ASSERT_NE(chooser, nullptr);
    auto* slider = dynamic_cast<cGUISlider*>(pool[5]);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(chooser->GetId(), 4);
    EXPECT_EQ(slider->GetId(), 5);
    EXPECT_FLOAT_EQ(chooser->m_InDelay, 0.0f);
    EXPECT_FLOAT_EQ(slider->GetDelay(), 0.0f);
    for (cBasicGUIComponent* component : {static_cast<cBasicGUIComponent*>(chooser),
                                          static_cast<cBasicGUIComponent*>(slider)}) {
        EXPECT_EQ(component->GetFlags() & GUI::cGUIComponent::FlagEnabled, 0u) << component->GetId();
    }
}

// Two menu changes within one frame: only the second is laid out, once, and
// only after the shown components have gone.
TEST_F(MenuScreenFramesTest, TwoMenuChangesInOneFrameLayOutOnlyTheSecond)
{
    ASSERT_TRUE(ShowMenu());
    EXPECT_EQ(ActiveComponents(), 1) << "menu 0";
    m_Screen->ActivateMenu(1);
    m_Screen->ActivateMenu(2);
    EXPECT_TRUE(m_Screen->IsMenuChangePending());
    EXPECT_EQ(ActiveComponents(), 0) << "the shown button leaves first";
    ASSERT_TRUE(Leaving()) << "the button plays its exit";
    std::vector<int> shown;
    bool waited = false;
    for (int i = 0; i < 30; ++i) {
        waited = waited || (Leaving() && ActiveComponents() == 0);
        m_Driver->frame();
        shown.push_back(ActiveComponents());
    }
    EXPECT_TRUE(waited);
    EXPECT_FALSE(m_Screen->IsMenuChangePending());
    // Menu 2's two buttons, and never menu 1's three.
    EXPECT_EQ(shown.back(), 2);
    for (int n : shown) {
        EXPECT_NE(n, 3);
    }
    // A later frame lays out nothing new.
    const cBasicGUIComponent* focused = m_Screen->GetDefaultFocused();
    m_Driver->frames(5);
    EXPECT_EQ(ActiveComponents(), 2);
    EXPECT_EQ(m_Screen->GetDefaultFocused(), focused);
}

// Without a "Tutorial" layer the tutorial entry only hides Home and Back.
TEST_F(MenuScreenFramesTest, TheTutorialEntryWithoutItsLayerOnlyHidesHomeAndBack)
{
    ASSERT_TRUE(ShowMenu());
    ASSERT_EQ(GUI::gGUI.GetGUILayerByName(Qv::PureString("Tutorial")).get(), nullptr);
    Hidden().clear();
    m_Screen->NavToTutorialScreen();
    m_Driver->frames(3);
    std::vector<std::string> hidden = Hidden();
    std::sort(hidden.begin(), hidden.end());
    EXPECT_EQ(hidden, (std::vector<std::string>{"Back", "Home"}));
    EXPECT_EQ(m_Layer->GetCurrentScreen()->GetName(), Qv::PureString("Menu"));
    EXPECT_FALSE(m_Boxes->m_Shown);
}

struct FeatureEvents {
    std::vector<int> tables;
    void OnEvent(cObjectPtr object)
    {
        if (auto* e = object.Cast<cZoruzozViewTableFeaturesEvent>())
            tables.push_back(e->tableId);
    }
};

// A table with a feature text: the text in a list-style box with
// "CONTINUE", and the event with the table's id.
TEST_F(MenuScreenFramesTest, TheFeaturesOfATableShowInAListBoxWithContinue)
{
    ASSERT_TRUE(ShowMenu());
    cPreviewTableInfo preview;
    preview.FeaturesKey = Qv::String(Qv::PureString("MSF_FEATURES"));
    cTableInfoBase& entry = *gTableInfoHolder.GetCreateTableInfo(31);
    entry.preview = &preview;
    gActiveTableID = 31;
    FeatureEvents events;
    auto& event = cZoruzozViewTableFeaturesEvent::s_ClassRTI.GetEvent();
    event.RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&FeatureEvents::OnEvent>(&events));
    m_Screen->TableFeatures(5);
    event.UnregisterEventHandler(&events);
    EXPECT_EQ(events.tables, std::vector<int>{31});
    for (int i = 0; i < 60 && !m_Boxes->m_Shown; ++i)
        m_Driver->frame();
    ASSERT_TRUE(m_Boxes->m_Shown);
    EXPECT_NE(dynamic_cast<cGUIMsgBoxListInstance*>(m_Boxes->m_Shown.Get()), nullptr) << "a list-style box";
    EXPECT_EQ(m_Boxes->m_Text, "MSF_FEATURES");
    EXPECT_EQ(m_Boxes->m_Buttons, std::vector<std::string>{"CONTINUE:0"});
    m_Boxes->Answer(0);
    m_Driver->frames(cFakeMsgBoxLayer::HideFrames + 2);
}

// A table with skins: the screen shows the active skin's entry (installed,
// menu 0, while the base table itself is only on offer) and captions the
// skin selector with the text of "<SHORT>_SELECT_SKIN" of the base table.
TEST_F(MenuScreenFramesTest, ATableWithSkinsIsShownThroughItsActiveSkin)
{
    zzgui::TestCatalogue catalogue;
    zzgui::TestStrings strings("[BASE_SELECT_SKIN]{Pick a look}\n");
    const Qv::SharedPointer<cTableInfoBase> base =
        gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::BaseTable);
    ASSERT_TRUE(base);
    ASSERT_FALSE(base->skins.isEmpty());
    base->local.shortName = "BASE";
    base->activeSkin = zzgui::TestCatalogue::Skin;
    base->state = cTableInfoBase::kInStore;
    gActiveTableID = zzgui::TestCatalogue::BaseTable;
    auto* table = Handler<cTableScreen>("Table");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(ShowMenu("Table"));
    EXPECT_EQ(table->GetTableId(), zzgui::TestCatalogue::Skin);
    EXPECT_EQ(table->GetTableState(), 0);
    EXPECT_EQ(ActiveComponents(*table), 1) << "menu 0";
    EXPECT_TRUE(table->IsSkinnedTable(Qv::PureString()));
    EXPECT_EQ(std::string(table->GetSkinSelectKey().chars(), size_t(table->GetSkinSelectKey().length())),
              "BASE_SELECT_SKIN");
    const Qv::Ucs2 caption = table->GetSkinSelectorCaption(Qv::PureString());
    EXPECT_EQ(std::string(caption.units(), caption.units() + caption.length()), "Pick a look");

    // A table without skins: no key, no skins, its own entry.
    gActiveTableID = zzgui::TestCatalogue::ActiveTable;
    ASSERT_TRUE(ShowMenu("Menu"));
    ASSERT_TRUE(ShowMenu("Table"));
    EXPECT_EQ(table->GetTableId(), int(zzgui::TestCatalogue::ActiveTable));
    EXPECT_FALSE(table->IsSkinnedTable(Qv::PureString()));
}

// The scripted table screen lays its menu out again when a catalogue change
// alters what its options ask, and a purchase alters that only for a table
// that cannot be started.
TEST_F(MenuScreenFramesTest, APurchaseReactivatesTheScriptedMenuOnlyForATableNotStartable)
{
    zzgui::TestCatalogue catalogue;
    auto* scripted = Handler<cScriptedTableScreen>("Scripted");
    ASSERT_NE(scripted, nullptr);
    const Qv::SharedPointer<cTableInfoBase> entry =
        gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::ActiveTable);
    ASSERT_TRUE(entry);
    const struct {
        Qv::s8 state;
        bool reactivates;
    } cases[] = {{cTableInfoBase::kInstalled, false}, {cTableInfoBase::kInStore, true}};
    for (const auto& c : cases) {
        entry->state = c.state;
        entry->owned = false;
        ASSERT_TRUE(ShowMenu("Menu"));
        ASSERT_TRUE(ShowMenu("Scripted")) << int(c.state);
        ASSERT_TRUE(UntilSettled(*scripted));
        EXPECT_EQ(scripted->IsStartable(), !c.reactivates);
        EXPECT_FALSE(scripted->IsPurchased());
        entry->owned = true;
        gTableInfoHolder.tablesChanged.Trigger();
        EXPECT_EQ(scripted->IsMenuChangePending(), c.reactivates) << int(c.state);
        ASSERT_TRUE(UntilSettled(*scripted));
        EXPECT_EQ(ActiveComponents(*scripted), 2) << int(c.state);
        EXPECT_EQ(scripted->IsPurchased(), c.reactivates) << "the record is kept only when it changed";
        // Nothing else changed: a second event lays out nothing.
        gTableInfoHolder.tablesChanged.Trigger();
        EXPECT_FALSE(scripted->IsMenuChangePending());
    }
}
