#pragma once
// The menu sets' test kit: a recording host screen reached through its
// tGUIMenuInterface, a pool of fake components (menu buttons that only keep
// their flags, captions and delays, and a plain component of another
// class), and menu sets built from configuration texts in memory.
#include <memory>
#include <string>
#include <vector>

#include "base/dynamicarray.h"
#include "base/log.h"
#include "base/purestring.h"
#include "base/ucs2.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuInterface.h"

namespace menusetkit {

std::string Str(const Qv::PureString& s);
std::string Ascii(const Qv::PureUcs2& text);

} // namespace menusetkit

// The host screen: every operation and every script-callable function
// call is recorded as one line ("StartGame 3", "Play 2", ...).
class cGUIChooserBase;

class cRecordingMenuScreen {
    RTI_DECLARE_CLASS(cRecordingMenuScreen)
public:
    virtual ~cRecordingMenuScreen() = default;

    void SetDefaultFocused(cBasicGUIComponent* component);
    int CheckOnline(cGUIMenuOption* option);
    int CheckTable();
    void NavToScreen(const Qv::PureString& screen, int flags);
    void NavBack(int flags);
    void StartPurchase(int param);
    void StartGame(int param);
    void OpenEula();
    void OpenPrivacyPolicy();
    void OpenCodeOfConduct();
    void RestorePurchases();
    void ManagePersonalData();

    // Script-callable.
    void Play(int value);
    void Take(cObjectPtr object);
    Qv::Ucs2 Caption(const Qv::PureString& action);
    int Disabled(const Qv::PureString& action);
    int Shown(const Qv::PureString& action);
    int Portrait();
    void Level(float value);
    // A chooser's step callback: steps by twice the step.
    int Skip(int index, int step, cGUIChooserBase* chooser);

    std::vector<std::string> calls;
    cBasicGUIComponent* focused = nullptr;
    int onlineAnswer = 1;
    int tableAnswer = 1;
    int disabledAnswer = 0;
    int shownAnswer = 1;
    // A float setting that slider options show and write.
    float volume = 0.0f;
    // An integer setting that chooser options show and write.
    int speed = 0;
    // What Portrait answers (the portrait options when nonzero).
    int portraitAnswer = 0;
};

GUI_MENU_INTERFACE_DECLARE(cRecordingMenuScreen)

// A menu button without a movie: it keeps its flags, caption key and delay.
class cFakeMenuButton : public cMenuButtonComponent {
public:
    explicit cFakeMenuButton(int id) { m_Id = id; }
    void Activate() override
    {
        SetFlags(FlagActive);
        ++activations;
    }
    void Deactivated() override
    {
        ClearFlags(FlagActive | FlagProcessing | FlagFocused);
        ++hides;
    }
    // The exit clip: busy until the test clears it.
    void Deactivate() override
    {
        ClearFlags(FlagActive);
        SetFlags(FlagProcessing);
    }
    void Enable() override { SetFlags(FlagNavigable); }
    void Disable() override { ClearFlags(FlagNavigable); }
    bool IsEnabledLook() const { return HasFlags(FlagNavigable); }

    int activations = 0;
    int hides = 0;
};

// A component of another class.
class cFakePlainComponent : public cBasicGUIComponent {
    RTI_DECLARE_CLASS(cFakePlainComponent)
public:
    cFakePlainComponent() = default;
    explicit cFakePlainComponent(int id) { m_Id = id; }
    void SetupNodes() override {}
    void Activate() override { SetFlags(FlagActive); }
    void Deactivate() override { ClearFlags(FlagActive); }
    void Deactivated() override { ClearFlags(FlagActive); }
};

namespace menusetkit {

// A menu set built from a configuration text in memory, the objects of the
// text, a recording host and a component pool.
class MenuSetBench {
public:
    MenuSetBench();
    ~MenuSetBench();

    // Builds the text; the first top-level object is the menu set. False
    // (with a test failure) when the text does not parse or makes no set.
    bool Build(const std::string& text);
    // Pool: 'b' a fake menu button, 'p' a plain component, 's' a slider
    // and 'c' a chooser, both without a movie; ids 0, 1, ...
    void MakePool(const std::string& kinds);

    void Activate(int menu, int orientation = 0) { set->ActivateMenu(menu, orientation, pool); }
    // "pool index:dummy name" for each placement, in placement order.
    std::string Placements() const;
    int PoolIndexOf(const cBasicGUIComponent* component) const;
    cFakeMenuButton* Button(int index) const { return dynamic_cast<cFakeMenuButton*>(pool[index]); }
    cGUIMenuOption* Option(int menu, int index) const { return set->GetMenu(menu)->m_Options[index]; }
    // The menu set, no longer deleted by the bench.
    cGUIMenuSet* TakeSet();
    // Calls recorded since the last look, then forgotten.
    std::vector<std::string> TakeCalls();

    cRecordingMenuScreen screen;
    tGUIMenuInterface<cRecordingMenuScreen> menuInterface{&screen};
    cGUIMenuSet* set = nullptr;
    Qv::DynamicArray<cBasicGUIComponent*> pool;

private:
    Qv::DynamicArray<cObjectPtr> m_Roots;
};

// Collects the GUI channel's error lines while it lives.
class ErrorLines : public Qv::LogSink {
public:
    ErrorLines();
    ~ErrorLines() override;
    void write(const Qv::Log&, Qv::LogLevel level, const Qv::PureString& text) override;
    // Lines containing the text.
    int Count(const std::string& text) const;
    std::vector<std::string> lines;
};

} // namespace menusetkit
