#pragma once
// cTableScreen: the menu screen of the active table. Its menu set has one
// menu per availability state of the table's catalogue entry, and while the
// screen is shown it follows the catalogue, so that a finished download,
// purchase, update or deletion swaps the menu (after the shown components'
// exit):
//
//   availability 3: menu 5 in a purchase group of several tables, else 4
//   availability 4: menu 3 in such a group, else 2
//   availability 5: menu 6
//   availability 6: menu 1 with an update available, else 0
//   otherwise, or not in the catalogue: no menu (the menu set then runs the
//   screen's default back action)
//
// A table with skins is shown through its active skin's entry.
//
// cScriptedTableScreen keeps one menu (0) whose scripted options ask the
// screen about the table (sTableState); the menu is laid out again when
// the record changes.
#include "Process/PlatformLib/Event.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "base/embeddedstring.h"
#include "base/ucs2.h"

class cTableInfoBase;

class cTableScreen : public cMenuScreen {
    RTI_DECLARE_CLASS(cTableScreen)
public:
    static constexpr int KeyCapacity = 64;

    cTableScreen() = default;
    ~cTableScreen() override;

    // The menu index of a catalogue entry (-1: none fits).
    static int TableStateOf(const cTableInfoBase* entry);

    void Activate(int param) override;
    void StartActivation() override;
    void Deactivate(int param) override;
    void Deactivated() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void TriggerActivationEvent() const override;

    // Reads the table's state; true when it changed.
    virtual bool CheckTableState();
    // Lays out the menu of the state (at once during the start of an
    // activation, else after the components' exit).
    virtual void OnTableStateChanged();
    // The catalogue changed: only an active screen follows it.
    void OnTIHDataStampEvent();

    // Script functions.
    bool IsSkinnedTable(const Qv::PureString& unused);
    bool IsFreeTable(const Qv::PureString& unused);
    Qv::Ucs2 GetSkinSelectorCaption(const Qv::PureString& unused);
    void NavToSkinSelection(int unused);

    int GetTableState() const { return m_TableState; }
    int GetTableId() const { return m_TableId; }
    Qv::PureString GetSkinSelectKey() const { return m_SkinSelectKey.view(); }

protected:
    cGUIMenuInterface* CreateMenuInterface() override;
    // The entry examined: the shown table's (its active skin's for a table
    // with skins); null when the catalogue lacks it.
    cTableInfoBase* ShownEntry() const;
    // The menu of the given index, as OnTableStateChanged lays it out.
    void ShowMenu(int menu);

    int m_TableState = -1;
    int m_TableId = -1;
    bool m_Skinned = false;
    bool m_Free = false;
    Qv::EmbeddedString<KeyCapacity> m_SkinSelectKey;
    Qv::EmbeddedString<KeyCapacity> m_SkinSelectTooltipKey;

private:
    PlatformLib::EventHandler<void()> m_CatalogueHandler;
};

GUI_MENU_INTERFACE_DECLARE(cTableScreen)

class cTableScreenMenuInterface : public tGUIMenuInterface<cTableScreen> {
    RTI_DECLARE_CLASS(cTableScreenMenuInterface)
public:
    explicit cTableScreenMenuInterface(cTableScreen* screen = nullptr) : tGUIMenuInterface<cTableScreen>(screen) {}
};

// What the scripted table screen's options ask of the table, one byte each.
struct sTableState {
    Qv::u8 availability = 0;
    Qv::u8 purchaseable = 0;
    Qv::u8 known = 0;
    Qv::u8 package = 0;
    Qv::u8 startable = 0;
    Qv::u8 updateAvailable = 0;
    Qv::u8 free = 0;
    Qv::u8 trailerDisabled = 0;
    Qv::u8 importable = 0;
    Qv::u8 skinned = 0;
    Qv::u8 purchased = 0;

    // The record of a catalogue entry (null: a table the catalogue lacks).
    static sTableState Of(const cTableInfoBase* entry, bool skinned);
    // The purchase flags count only for a table that cannot be started.
    bool operator==(const sTableState& other) const;
    bool operator!=(const sTableState& other) const { return !(*this == other); }
};

class cScriptedTableScreen : public cTableScreen {
    RTI_DECLARE_CLASS(cScriptedTableScreen)
public:
    cScriptedTableScreen() = default;

    bool CheckTableState() override;
    void OnTableStateChanged() override;

    // Script functions.
    bool IsPurchaseable() { return m_State.purchaseable != 0; }
    bool IsPurchased() { return m_State.purchased != 0; }
    bool IsAdFree() { return m_State.known != 0; }
    bool IsPackage() { return m_State.package != 0; }
    bool HasDemo() { return false; }
    bool IsStartable() { return m_State.startable != 0; }
    bool IsUpdateAvailable() { return m_State.updateAvailable != 0; }
    bool IsDemo() { return m_State.availability == 4; }
    bool IsFree() { return m_State.free != 0; }
    bool IsTrailerDisabled() { return m_State.trailerDisabled != 0; }
    bool IsWatchTrailerButtonVisible();
    bool IsImportable() { return m_State.importable != 0; }
    bool IsSkinned() { return m_State.skinned != 0; }
    bool CheckTableVersion();
    Qv::String GetSkinSelectKey() { return Qv::String(m_SkinSelectKey.view()); }
    Qv::String GetSkinSelectTooltipKey() { return Qv::String(m_SkinSelectTooltipKey.view()); }
    void OpenTeamManagement() {}
    void UpgradeToVIP() {}
    bool IsSkillzAvailable() { return false; }
    bool IsDeleteTableEnabled() { return true; }
    void StartSkillzGame();

    const sTableState& GetState() const { return m_State; }

protected:
    cGUIMenuInterface* CreateMenuInterface() override;

private:
    sTableState m_State;
    bool m_HasState = false;
};

GUI_MENU_INTERFACE_DECLARE(cScriptedTableScreen)

class cScriptedTableScreenMenuInterface : public tGUIMenuInterface<cScriptedTableScreen> {
    RTI_DECLARE_CLASS(cScriptedTableScreenMenuInterface)
public:
    explicit cScriptedTableScreenMenuInterface(cScriptedTableScreen* screen = nullptr)
        : tGUIMenuInterface<cScriptedTableScreen>(screen)
    {
    }
};
