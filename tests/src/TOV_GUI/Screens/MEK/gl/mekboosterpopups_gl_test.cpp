// The booster purchase popup and the token award popup drawn headless on
// the program's own movies, pictures and bindings (the popup layer over a
// plain backdrop), fully shown with a price and a count, against
// reference images.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/MEK/MEKAwardBuyInTokenPopupScreen.h"
#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"
#include "TOV_GUI/Screens/MEKAwardBuyInTokenMBoxInstance.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "render/bitmaprepository.h"
#include "string_table.h"
#include "support/engineenvironment.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guiframedriver.h"
#include "support/testsupport.h"

namespace zzmekboostergl {

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

using zztest::readFile;

// The result is the directory above the GUI data, found by dropping the four characters "gui/"
// from the end. The macro must carry that ending.
std::string ProgramData()
{
    const std::string gui = ZZ_GUI_DATA_DIR;
    return gui.substr(0, gui.size() - std::string("gui/").size());
}

// The lines of the program's layer configuration that bind the popups.
std::string ProgramBindings()
{
    const std::string layers = readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
    std::string out;
    // The leading newline pins the name to the start of a line, and the trailing space keeps a
    // longer name with the same beginning from matching. A binding on the very first line of the
    // file would not be found, as no newline precedes it.
    for (const char* name : {"\nPopupScreens.PurchaseBoosterScreen ", "\nPopupScreens.AwardBoosterScreen "}) {
        const size_t at = layers.find(name);
        // Copying starts after the matched newline and includes the closing one. With the match at
        // 100 and the next newline at 150, the 50 characters from 101 to 150 are taken. Each
        // binding must therefore fit on one line.
        if (at != std::string::npos)
            out += layers.substr(at + 1, layers.find('\n', at + 1) - at);
    }
    return out;
}

// Built on the first call and shared by the tests of the fixture. The popup layer is written out
// here by hand, while the two screen bindings come from the program's own configuration, so a
// change to them there is tested too.
zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR))
            p->graphics[entry.path().filename().string()] = readFile(entry.path().string());
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path().string());
        p->config["preinit.cfg"] = readFile(std::string(ZZ_GUI_DATA_DIR) + "preinit.cfg");
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        const std::string bindings = ProgramBindings();
        // ProgramBindings passes over a name it can't find, so these two checks are where an
        // absent or renamed binding is reported.
        EXPECT_NE(bindings.find("PurchaseBoosterScreen"), std::string::npos);
        EXPECT_NE(bindings.find("AwardBoosterScreen"), std::string::npos);
        // Both orientations use the same backdrop. Its model brings the camera Cam_GUI that the
        // layer names, so the two must be renamed together.
        p->config["booster_gl_menu.cfg"] = "MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }\n"
                                           "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI\n"
                                           "  LandscapeMovie = backdrop.cfg PortraitMovie = backdrop.cfg }\n" +
                                           bindings;
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// A test calls Start, skips if it returns false, and then uses Show for its instance. Start fills
// m_Driver and m_Layer, so Show can't be called before it.
class BoosterPopupDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        gApplet.SetGameDataPath(Qv::PureString(ProgramData().c_str()));
        StringTable::createInstance();
        // The price cache is static and outlives a test. It is emptied here and again in TearDown,
        // so that a price cached by one test can't appear in another.
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
    }
    void TearDown() override
    {
        // Boxes still open are closed channel by channel while the driver can run frames; a
        // channel that shows nothing is passed over. Without a driver there is nothing to close.
        if (m_Driver) {
            for (int i = 0; i < cGUIMsgBoxInstance::ChannelCount; ++i)
                if (cGUIMsgBoxHandlerInstance* channel = cGUIMsgBoxHandler::Get()->GetChannel(i))
                    if (cGUIMsgBoxInstance* shown = channel->GetShownInstance())
                        channel->CloseMsgBox(shown);
            // Closing takes time to play, so the popups get 60 frames to go away before the driver
            // is destroyed.
            m_Driver->frames(60);
        }
        m_Driver.reset();
        // The sample services are withdrawn after the driver is gone, so a popup that is still
        // closing can go on using them.
        MEKBoosterPopups::SetServices(nullptr);
        cQPGetPriceOfSKUProcess::sCachedProductInformation.removeAll();
        Qv::bitmapRepository.cleanup();
        StringTable::destroyInstance();
    }
    // False means either that there is no context or that the layer wasn't found. The second case
    // has also recorded a failure by then, so the skip that follows in the test doesn't hide it.
    bool Start()
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages(), 320, 240, false, true);
        if (!m_Driver->ok())
            return false;
        auto* menu = new zzgui::TestMenuObject;
        EXPECT_TRUE(menu->CreateFrom(Qv::PureString("booster_gl_menu.cfg")));
        EXPECT_TRUE(m_Driver->start(menu));
        m_Layer = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
        EXPECT_NE(m_Layer, nullptr);
        // The channels take boxes once they have worked.
        m_Driver->frames(2);
        return m_Layer != nullptr;
    }
    // Opens the instance and runs until its popup stands still.
    void Show(cGUIMsgBoxInstance* instance)
    {
        cGUIMsgBoxHandler::Get()->OpenMsgBox(instance, 0);
        // A fixed run of 90 frames instead of a wait on a state. The two checks after it make sure
        // the box is open and hasn't been answered or closed in the meantime.
        m_Driver->frames(90);
        EXPECT_TRUE(instance->m_Open);
        EXPECT_EQ(instance->m_Result, cGUIMsgBoxInstance::ResultNone);
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // Borrowed from the GUI and set by Start; the fixture doesn't own it.
    cGUIPopupScreenLayer* m_Layer = nullptr;
};

// The buy-in token's pack of five with a looked-up price.
const MEKBoosterPopups::sServices kServices = {
    [](int index) { return index == 0 ? Qv::String(Qv::PureString("buyin")) : Qv::String(); },
    [](int index) {
        // Index 0 is the one pack on offer; any other index returns a default pack, to match the
        // empty name above. The last two services report a count of 0 and a null process, so no
        // purchase can start from the popup.
        sMEKBoosterSKU pack;
        if (index == 0) {
            // The same id has to be used when the test caches the price, as the price is looked up
            // by it.
            pack.SetProductId(Qv::PureString("com.zoruzoz.sample.buyin5"));
            pack.m_PackSize = 5;
        }
        return pack;
    },
    [](const Qv::PureString&) { return 0; },
    [](const Qv::PureString&, float, const Qv::String&, bool) { return PlatformLib::PPtr<cMEKBuyBoosterProcess>(); },
};

TEST_F(BoosterPopupDrawing, TheBoosterPurchasePopupShowsThePackAndItsPrice)
{
    if (!Start())
        GTEST_SKIP() << "no OpenGL ES context";
    // The pointer is kept, not a copy made by the test: kServices is a constant of the file and so
    // outlives the popup. It is set before the instance is created.
    MEKBoosterPopups::SetServices(&kServices);
    Qv::Ucs2 price;
    // 8 is the length of "0,99 EUR" without the closing zero.
    price.set("0,99 EUR", 8);
    // Cached before the popup opens, so that the price is at hand without a store lookup. The
    // popup should then report one price result.
    cQPGetPriceOfSKUProcess::AddToCachedSKUs(Qv::PureString("com.zoruzoz.sample.buyin5"), 0.99f,
                                             Qv::PureString("EUR"), price, 0.0f, Qv::PureString(), Qv::PureUcs2());
    PlatformLib::PPtr<cMEKBuyBoosterMBoxInstance> instance(new cMEKBuyBoosterMBoxInstance(0, false));
    Show(instance.Get());
    GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString("PurchaseBoosterScreen"));
    // A screen that isn't there and a handler of another class both end as null, so the single
    // assertion below covers the two cases.
    auto* popup = screen ? dynamic_cast<cMEKBuyBoosterPopupScreen*>(screen->GetHandler()) : nullptr;
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetPriceResultsShown(), 1);
    // A picture comparison says little about why an icon is absent; this check tells an unloaded
    // icon apart from one drawn differently.
    EXPECT_NE(popup->m_PurchaseIcon.AsPlane(), nullptr);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "booster_purchase_popup"));
}

TEST_F(BoosterPopupDrawing, TheAwardPopupShowsTheTokensOfABeatenRecord)
{
    if (!Start())
        GTEST_SKIP() << "no OpenGL ES context";
    // No services or price are set for this popup. The 3 is the count of tokens it has to show.
    PlatformLib::PPtr<cMEKAwardBuyInTokenMBoxInstance> award(
        new cMEKAwardBuyInTokenMBoxInstance(Qv::PureString("buyin"), 3));
    Show(award.Get());
    GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString("AwardBoosterScreen"));
    ASSERT_NE(screen, nullptr);
    // Checks that the program's binding gives this screen its own handler class, and not merely
    // that a screen of that name exists.
    ASSERT_NE(dynamic_cast<cMEKAwardBuyInTokenPopupScreen*>(screen->GetHandler()), nullptr);
    EXPECT_TRUE(zztest::gl::matchesReference(m_Driver->screenshot(), "award_popup_record"));
}

} // namespace zzmekboostergl
