#pragma once
// Helpers of the operator menu's tests: a table with an operator menu and
// test pages on the table host, the player's keys through the scripted
// input, test pages that accept or refuse keys and record what the menu
// asks of them, and menu sounds that record their plays.
#include <memory>
#include <string>
#include <vector>

#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "CFrond/WYN/OpMenu/GUIDisplay.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/Sound.h"
#include "CFrond/WYN/WYN.h"
#include "support/input/scriptedinput.h"
#include "sfx_manager.h"
#include "support/table/hosttable.h"

namespace menutest {

// Every key, render and idle call of the test pages, "Page1.Enter" etc.
std::vector<std::string>& pageLog();
// The names of the menu sounds played, in order.
std::vector<std::string>& soundLog();
std::string joined(const std::vector<std::string>& list);
// A node's name; "-" for none.
std::string nameOf(const FRTarget* node);
// The units of an ASCII text.
std::string utf8(const FRUcs2& text);
// The names of the parent's children, in order.
std::string childNames(const GUIParent& parent);

// "MenuTestPage": accepts every key when "accept" is set (Enter takes the
// focus, Back gives it back to the parent), refuses every key otherwise;
// "act" is its selected index. With "branch" set it emits its own "Childs"
// when it is attached, as a page with sub-pages does. Its Render clears the
// table's display, then draws "text" blinking at the centre and the frame
// of "anim".
class MenuTestPage : public GUIElement {
    FR_NODE(MenuTestPage, GUIElement);

    bool Enter() override;
    bool Left() override;
    bool Right() override;
    bool Back() override;
    void Render(GUIDisplay& display) override;
    void Idle() override;
    int GetAct() override { return static_cast<int>(act); }
    void Onparent(GUIParent* const& newParent) override;

    bool accept = true;
    bool branch = false;
    FRStr text;
    DotmatrixAnimation* anim = nullptr;
    int lastNext = -1;
    bool animPlaying = false;
    Qv::s64 act = 0;
    int renders = 0;
    int idles = 0;
    bool lastBlink = false;
    int lastTicks = -1;
};

// "MenuTestSound": a menu sound that records its play and plays nothing.
class MenuTestSound : public SampleBase {
    FR_NODE(MenuTestSound, SampleBase);
    void AddToLoadRepository() override {}
    SfxInstance Play() override;
};

// "MenuTestLayer": a display layer that runs from its link and counts its
// frames.
class MenuTestLayer : public DMInterfaceBase {
    FR_NODE(MenuTestLayer, DMInterfaceBase);
    void DMInit(DotMatrix* dmd) override;
    void ProcessDMI() override { ++frames; }
    int frames = 0;
};

// A sound manager that plays nothing, in place while it lives: waves get
// ids by name ("missing" none), plays are recorded as "<name> <volume>
// <type>" on voices of its own.
class RecordingSfx : public SfxManager {
public:
    RecordingSfx();
    ~RecordingSfx() override;
    int addWave(const Qv::PureString& name, int, int) override;
    SfxInstance play(Sfx wave, float volume, int type, bool reserved) override;
    std::vector<std::string> plays;
    std::vector<std::string> names;
    SfxSourceVoiceNode voices[8];
};

// The lines of a font node "fn" for the sample table's small display font
// ("small.dmf"), made the menu's font.
std::vector<std::string> smallFontLines();
// Loads the sample table's small font into the menu table's font node "fn";
// false when it cannot be made.
bool loadSmallFont(struct MenuTable& t);
// Expects the table's display to show the art of the file "opmenu/<name>"
// among the test data (written anew when ZZ_WRITE_MENU_ART is set).
void expectMenuArt(struct MenuTable& t, const std::string& name);

// The menu "om" with its six sounds, a settings handler and the extra lines.
std::vector<std::string> menuLines(const std::vector<std::string>& extra);

struct MenuTable {
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    zztest::ScriptedInput input;

    // contextId: the table's catalogue entry (its profile storage).
    explicit MenuTable(const std::vector<std::string>& extra, bool withMenu = true, int contextId = -1,
                       int mode = 0);
    ~MenuTable();
    template<class T>
    T* node(const char* shortID)
    {
        return static_cast<T*>(host->FindObjectByShortID(shortID));
    }
    OperatorMenu* menu() { return node<OperatorMenu>("om"); }
    MenuTestPage* page(const char* shortID) { return node<MenuTestPage>(shortID); }
    // One step: the scripted input, then the menu's Process with dt.
    bool step(float dt = 1.0f / 60.0f);
};

// The key bits of a step of an open menu table, as the controller reports
// them.
enum : Qv::u32 { kEnter = 1, kBack = 2, kRight = 0x10, kLeft = 0x40 };

// A menu table opened on its first page, stepped by the table host with the
// keys of each step.
struct OpenMenuTable : MenuTable {
    explicit OpenMenuTable(const std::vector<std::string>& extra, int contextId = -1, int mode = 0);
    // One host step of dt with the key bits going down in it.
    void step(Qv::u32 keys, float dt = 1.0f / 60.0f);
    // The focused page's name ("-" for none).
    std::string focus() { return nameOf(menu()->GetFocused()); }
    template<class T>
    T& page(const char* id)
    {
        return *node<T>(id);
    }
};

// The table's permanent commits since the last call (the recorded calls
// cleared).
int commits();

} // namespace menutest
