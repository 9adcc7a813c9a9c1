#pragma once
// The operator menu: a table's service menu on its 128 by 32 dot-matrix
// display, worked with four keys (enter, left, right, back) from the
// player's controller. One "OperatorMenu" node per table is the root of the
// menu's focus tree (GUIParent.h); every page is a node of the table's logic
// file.
//
// While the menu is open (its open table set), the table host calls Process
// in each logic step in place of logic queue 5 and leaves the display objects
// alone, so the menu alone reads the keys and draws. Process turns the
// frame's controller input into at most one key for the focused page, plays
// the menu sound for the page's answer, advances the menu clock (ticks of
// 1/60 s since the last accepted key, which drive blinking and scrolling),
// lets the focused page draw and, past IdleCount ticks, calls its Idle.
//
// The slot "end" closes the menu and resets the table; the display slots
// set how the table shows its display while the menu is open. All of them do
// nothing while the menu is closed.
#include "CFrond/WYN/OpMenu/GUIParent.h"
#include "base/qvtypes.h"

class FRFont;
class FRTable;
class SampleBase;
class SettingsHandler;

class OperatorMenu : public GUIParent {
    FR_NODE(OperatorMenu, GUIParent);

    enum : Qv::u32 { kLeftButtons = 0xC0, kRightButtons = 0x30 };
    // The stick's horizontal axis must cross beyond this to make a key.
    static constexpr float kStickThreshold = 0.9f;
    static constexpr float kTick = 1.0f / 60.0f;
    // Blinking text is shown and hidden for this many ticks each.
    enum { kBlinkTicks = 22 };

    // Finds the settings handler, closes the menu, makes sure every other
    // page has run its own initialisation, emits "Childs" with the menu (the
    // pages attach), then zero ticks and no forced factory settings.
    void Initialize() override;
    // Emits "needAnExit"; the focus stays where it is.
    void FocusBack(GUIParent* from) override;

    // Opens the menu on the node's table and gives the focus to the first
    // child page (to nobody without pages).
    void Activate();
    // One logic step of the open menu; the result is whether it is still
    // open. A step without a focused page closes it.
    bool Process(float dt);
    void SetForceFactory() { forceFactory = true; }
    bool IsForceFactory() const { return forceFactory; }
    // Whether every adjustment stands at its factory value: every "Setting"
    // that is no "FreeSetting" is asked; true without any. The force-factory
    // flag does not enter.
    bool IsFactorySettings();
    // Clears the audits since the last reset (the settings handler's
    // Reset(false)).
    void ResetBookings();

    bool IsOpen() const { return openTable != nullptr; }
    // The host's close at a table restart: the menu is closed, its focus kept.
    void Close() { openTable = nullptr; }
    FRTable* GetOpenTable() const { return openTable; }
    GUIParent* GetFocused() const { return focused; }
    void SetFocused(GUIParent* page) { focused = page; }
    FRFont* Getfont() const { return font; }
    int GetTicks() const { return ticks; }
    SettingsHandler* GetSettingsHandler() const { return settingsHandler; }

    // --- slots
    void Onend();
    void OnDMD_OperatorMenuMode(bool on);
    void OnDMD_size_OFF() { SetSize(0); }
    void OnDMD_size_Small() { SetSize(1); }
    void OnDMD_size_Medium() { SetSize(2); }
    void OnDMD_size_Large() { SetSize(3); }
    void OnDMD_Position_Center() { SetPosition(-1); }
    void OnDMD_Position_topLeft() { SetPosition(0); }
    void OnDMD_Position_topCenter() { SetPosition(1); }
    void OnDMD_Position_topRight() { SetPosition(2); }
    void OnDMD_Position_bottomLeft() { SetPosition(3); }
    void OnDMD_Position_bottomRight() { SetPosition(4); }

    // --- properties
    Qv::s64 IdleCount = 240;
    // The font of every menu text.
    FRFont* font = nullptr;
    SampleBase* snd_enter = nullptr;
    SampleBase* snd_back = nullptr;
    SampleBase* snd_nav_left = nullptr;
    SampleBase* snd_nav_right = nullptr;
    SampleBase* snd_failed = nullptr;
    SampleBase* snd_save = nullptr;

    // The controller buttons that mean enter (first) and back (second); the
    // table flow object sets them again when the table becomes visible.
    int navigationButtonMask[2] = {1, 2};

    static inline int s_needAnExit = -1;

private:
    enum Key { kNone, kEnter, kLeft, kRight, kBack };
    // The frame's key from the controller's current player record.
    Key ReadKey() const;
    void SetSize(int size);
    void SetPosition(int position);
    static void PlaySound(SampleBase* sound);

    GUIParent* focused = nullptr;
    bool forceFactory = false;
    int ticks = 0;
    FRTable* openTable = nullptr;
    SettingsHandler* settingsHandler = nullptr;
    float tickRemainder = 0.0f;
};
