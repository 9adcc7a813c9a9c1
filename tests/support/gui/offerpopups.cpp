/*
 * Supplies what the offer popup tests run on: packages with the program's movies and a menu, offer
 * records loaded into the push notification manager, a replacement string table, and helpers that
 * start the menu and run frames until a popup is active or a box has ended. The packages are built
 * once and shared, while the records and strings last as long as the objects that install them.
 * Those two change global state, so a test keeps them alive while its popups are in use.
 */
#include "support/gui/offerpopups.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Process/QP/PushNotif/UpdatePushNotifDataProcess.h"
#include "base/filesystem.h"
#include "base/memoryinputstream.h"
#include "base/wholefile.h"
#include "scene/space.h"
#include "string_table.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"

namespace zzgui {

std::string packedConfig(const std::string& guiDir, const char* name)
{
    // For the folder "/data/gui/" and the name "offer_bg.cfg" the member read is
    // "/data/gui_cfg.qvp|offer_bg.cfg".
    const std::string data = std::filesystem::weakly_canonical(std::filesystem::path(guiDir) / "..").string();
    const std::string member = data + "/gui_cfg.qvp|" + name;
    Qv::String bytes;
    Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString(member.c_str()), bytes);
    // Does not stop the test: an empty member is reported and returned as an empty string.
    EXPECT_GT(bytes.length(), 0) << member;
    return std::string(bytes.chars(), size_t(bytes.length()));
}

namespace {

const char* const kMovies[] = {"packsale_screen.cfg",   "pushnotif_upsell_screen.cfg",
                               "pushnotif_specialoffer_screen.cfg", "texturedinform_screen.cfg",
                               "multioffer_screen.cfg", "multioffer_screen_p.cfg",
                               "offer_bg.cfg",          "offer_bg_p.cfg",
                               "preinit.cfg"};

const char* const kOfferMenu = R"(
PopupScreens = {
  Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI
  LandscapeMovie = offer_bg.cfg PortraitMovie = offer_bg_p.cfg
  PackSaleScreen = { Handler = cPackSaleScreen Movie = packsale_screen.cfg MovieP = packsale_screen.cfg }
  PackSaleThree = { Handler = cPackSaleScreen Movie = pushnotif_upsell_screen.cfg MovieP = pushnotif_upsell_screen.cfg }
  PushNotifUpsellScreen = { Handler = cPushNotifUpsellScreen Movie = pushnotif_upsell_screen.cfg
                            MovieP = pushnotif_upsell_screen.cfg }
  PushNotifSpecialOfferScreen = { Handler = cPushNotifSpecialOfferScreen Movie = pushnotif_specialoffer_screen.cfg
                                  MovieP = pushnotif_specialoffer_screen.cfg }
  TexturedInformScreen = { Handler = cTexturedInformScreen Movie = texturedinform_screen.cfg
                           MovieP = texturedinform_screen.cfg }
  MultiPushNotifUpsellScreen = { Handler = cMultiPushNotifUpsellScreen Movie = multioffer_screen.cfg
                                 MovieP = multioffer_screen_p.cfg }
}
MsgBox = { Class = cGUIMsgBoxLayer Priority = 100 }
)";

} // namespace

GuiPackages& offerPopupPackages(const std::string& guiDir)
{
    // The lambda runs on the first call only; later calls get the same packages, whatever folder
    // they pass.
    static GuiPackages* packages = [&guiDir] {
        auto* p = new GuiPackages;
        addProgramGui(*p, guiDir);
        // These replace files of the same name that addProgramGui took from the folder. As
        // preinit.cfg is among them, write() finds it present and does not add its empty one.
        for (const char* movie : kMovies)
            p->config[movie] = packedConfig(guiDir, movie);
        p->config["offer_menu.cfg"] = kOfferMenu;
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Record("offer3", 1, 3) gives "{ ID = offer3 DialogType = 1 ... TableID = 3 Stamp = 5 }". All
// records share the two textures, which the constructor below must therefore put in the package.
std::string Record(const char* id, int kind, int table)
{
    return std::string("{ ID = ") + id + " DialogType = " + std::to_string(kind) +
           " BackgroundTexture = offer_pack.qvt TrailerTexture = offer_trailer.qvt TableID = " + std::to_string(table) +
           " Stamp = 5 }\n";
}

} // namespace

OfferNotifications::OfferNotifications(const std::string& guiDir)
{
    SetPushNotifDataAddress(Qv::PureString());
    cQPPushNotificationManager* manager = cQPPushNotificationManager::Get();
    GuiPackages::Members members;
    members["version.txt"] = "1\n";
    members["offer_pack.qvt"] = FileBytes(guiDir + "offer_pack.qvt");
    members["offer_trailer.qvt"] = FileBytes(guiDir + "offer_trailer.qvt");
    members["Config.cfg"] = "PushNotifData = { Data = [\n" + Record("offer3", 1, 3) + Record("offer40", 1, 40) +
                            Record("offer30", 1, 30) + Record("offer2", 1, 2) + Record("offer1", 1, 1) +
                            Record("special", 2, -1) + "] }\n";
    // Static, so the package file outlives this object; every later construction writes to the
    // same path again.
    static zztest::TempDir folder;
    const std::string path = folder.path() + "/PushNotifData.qvp";
    // The manager is asked to load only when the package was written; loaded tells the test
    // whether both steps worked.
    loaded = writePackage(path, members) && manager->LoadFromFile(Qv::PureString(path.c_str()), false);
    EXPECT_TRUE(loaded);
}

OfferNotifications::~OfferNotifications()
{
    // Without a manager there is nothing to cancel.
    if (cQPPushNotificationManager* manager = cQPPushNotificationManager::GetIfCreated())
        manager->Cancel();
}

// The menu file has to name its popup layer "PopupScreens", as the layer is looked up by that
// name. Failures are reported without stopping the test and give null, so callers check the result
// before using it.
cGUIPopupScreenLayer* startPopupMenu(GuiFrameDriver& driver, const char* menuFile)
{
    auto* menu = new TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString(menuFile));
    const bool started = driver.start(menu);
    EXPECT_TRUE(created && started) << menuFile;
    auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
    EXPECT_NE(layer, nullptr);
    return created && started ? layer : nullptr;
}

cGUIPopupScreenLayer* startOfferMenu(GuiFrameDriver& driver) { return startPopupMenu(driver, "offer_menu.cfg"); }

bool untilPopupShown(GuiFrameDriver& driver, cGUIPopupScreenLayer& layer)
{
    // A frame runs before each check, so a popup requested just before the call gets a frame to
    // start in. The limit is 120 frames, two seconds at the default step.
    for (int i = 0; i < 120; ++i) {
        driver.frame();
        GUI::cGUIScreen* current = layer.GetCurrentScreen();
        if (current && current->GetState() == GUI::cGUIScreen::StateActive)
            return true;
    }
    return false;
}

std::string asciiOf(const Qv::PureUcs2& text)
{
    std::string s;
    // Each unit from 0x80 up becomes one '?', so the result has as many characters as the text has
    // units.
    for (Qv::s32 i = 0; i < text.length(); ++i)
        s += text.units()[i] < 0x80 ? static_cast<char>(text.units()[i]) : '?';
    return s;
}

bool untilBoxEnded(GuiFrameDriver& driver, const cGUIMsgBoxInstance& instance)
{
    // The box has ended only when it is neither open nor held; one that already has runs no frame.
    for (int i = 0; i < 120 && (instance.m_Open || instance.m_Held); ++i)
        driver.frame();
    return !instance.m_Open && !instance.m_Held;
}

// Remembers the current table before putting its own in place. The entries are read from memory
// behind a "<UTF-8>" line, and list must stay alive until readList is done, as the stream reads
// from it.
TestStrings::TestStrings(const std::string& entries) : m_Strings(new StringTable), m_Saved(StringTable::sInstance)
{
    const std::string list = "<UTF-8>\n" + entries;
    Qv::MemoryInputStream stream(list.data(), static_cast<Qv::s32>(list.size()));
    m_Strings->readList(stream);
    m_Strings->addFile(Qv::PureString("/nonexistent/none"), true, false);
    StringTable::sInstance = m_Strings;
}

TestStrings::~TestStrings()
{
    // The former table goes back before ours is deleted, so the global pointer is not left on a
    // deleted table. Nested objects must end in reverse order, or a later one restores a table
    // already deleted.
    StringTable::sInstance = m_Saved;
    delete m_Strings;
}

OfferStrings::OfferStrings()
    : TestStrings("[BUY]{Buy}\n[BUYTABLE]{Buy the whole table now}\n"
                  "[PACK_DESC]{With %n tokens and a long list of features}\n[PACK_NOTOKEN]{Pack}\n"
                  "[OFFER_HEADER]{Sale}\n[OFFER_TEXT]{The wizard pack}\n[INFO_TEXT]{News}\n")
{
}

Qv::Point3_float nodeCentre(const cGUIQVMovieNodeOwner& node)
{
    // An invalid node, or one that is no space, gives the origin, which a caller cannot tell from
    // a node really placed there.
    const Qv::Fp::Space* space = node.IsValid() ? node.AsSpace() : nullptr;
    if (!space)
        return Qv::Point3_float{0, 0, 0};
    const Qv::Matrix_float& m = space->getWorldMatrix();
    // Elements 12 to 14 of the world matrix hold its translation.
    return Qv::Point3_float{m.m[12], m.m[13], m.m[14]};
}

} // namespace zzgui
