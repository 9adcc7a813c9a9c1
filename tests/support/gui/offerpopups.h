#pragma once
// Test kit of the offer popups: the program's GUI content (its built GUI
// folder and the popup movies of its packed configuration) with a menu file
// "offer_menu.cfg" of a popup layer over the offer backgrounds showing every
// offer popup under its own name, a pack sale on the table offer's movie
// ("PackSaleThree", three buttons), and the message-box layer; the string
// keys the popups show; and the centre of a node in the world.
#include <string>

#include "base/ucs2.h"
#include "base/vector.h"
#include "support/gui/guipackages.h"

class cGUIMsgBoxInstance;
class cGUIPopupScreenLayer;
class cGUIQVMovieNodeOwner;
class StringTable;

namespace zzgui {

// Built once per test program from the program's built GUI folder (ending
// in '/').
GuiPackages& offerPopupPackages(const std::string& guiDir);

class GuiFrameDriver;

// A member of the program's packed GUI configuration ("gui_cfg.qvp" beside
// the built GUI folder, ending in '/'); empty, with a test failure, when
// there is none.
std::string packedConfig(const std::string& guiDir, const char* name);

// Starts a menu file on the driver: its popup layer "PopupScreens", or null (with
// a test failure).
cGUIPopupScreenLayer* startPopupMenu(GuiFrameDriver& driver, const char* menuFile);
// Starts the menu "offer_menu.cfg" on the driver.
cGUIPopupScreenLayer* startOfferMenu(GuiFrameDriver& driver);

// The text with every character beyond ASCII as '?'.
std::string asciiOf(const Qv::PureUcs2& text);

// Frames until the layer's current screen is fully shown; false after two
// seconds.
bool untilPopupShown(GuiFrameDriver& driver, cGUIPopupScreenLayer& layer);
// Frames until no channel holds the instance any more; false after two
// seconds.
bool untilBoxEnded(GuiFrameDriver& driver, const cGUIMsgBoxInstance& instance);

// A string table of a list's entries ("[KEY]{text}" lines) while it lives.
class TestStrings {
public:
    explicit TestStrings(const std::string& entries);
    ~TestStrings();
    TestStrings(const TestStrings&) = delete;
    TestStrings& operator=(const TestStrings&) = delete;

private:
    StringTable* m_Strings;
    StringTable* m_Saved;
};

// The texts of the popups' keys: "BUY", "BUYTABLE", "PACK_DESC" (with one
// %n), "PACK_NOTOKEN", "OFFER_HEADER", "OFFER_TEXT", "INFO_TEXT".
class OfferStrings : public TestStrings {
public:
    OfferStrings();
};

// The notification manager made (as the game object makes it at start-up),
// with no download address (its downloads fail at once), holding the
// records of a notification package of the program's pictures:
//   "offer3", "offer40", "offer30", "offer2", "offer1": picture kind 1,
//     the tables 3, 40, 30, 2 and 1, pictures "offer_pack.qvt" and
//     "offer_trailer.qvt", stamp 5;
//   "special": picture kind 2, the special offer's record.
// The destructor cancels the manager; its process ends in the next frames.
class OfferNotifications {
public:
    explicit OfferNotifications(const std::string& guiDir);
    ~OfferNotifications();
    OfferNotifications(const OfferNotifications&) = delete;
    OfferNotifications& operator=(const OfferNotifications&) = delete;

    bool loaded = false;
};

// The world position of the node's space (its area's centre, a plane's or
// a model's origin); the origin when it has none.
Qv::Point3_float nodeCentre(const cGUIQVMovieNodeOwner& node);

} // namespace zzgui
