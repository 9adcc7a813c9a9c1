#pragma once
// The leaderboard screen: the player picks a table (a table picker and up to
// three table buttons), turns a horizontal dial between leaderboard
// categories (cBasicLeaderboardData objects of the configuration) and
// switches the filter between friends, around me and overall. While the dial
// turns up to three list boxes ("slots") are on screen, sliding between the
// places "dummy_list_left", "dummy_list" and "dummy_list_right" of
// "Root.Leaderboards".
//
// Left alone the screen turns to the next category every 20 s; any filter or
// table change, scroll or list event puts the next turn 120 s away. A table
// the picker rests on applies 45 frames later, so flicking across tables
// applies only the last. Returning with 255 keeps the table, the category
// and every list's row and offset.
//
// Configuration: "Type" (only 1; another value is read as 1), "Indicator",
// "ScrollBar", "TableSwitch" (default cTableSwitchComponent, empty: none),
// "PageRatio" (0.8); nested categories (at most 16) and
// cLBScreenExtraTableListEntry objects (at most 4). Entries past those, and
// categories that cannot fill rows, are left out with one log line.
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/Movie/GUIModelAnimation.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Components/TableSwitchComponent.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "base/dynamicarray.h"
#include "base/fixedarrays.h"
#include "base/sharedobject.h"

class cBasicLeaderboardData;
class cDynamicTextComponent;
class cGUIChooser;
class cGUIListBox;
class cGUIScrollBar;
class cIndicatorInterface;
class cKORTableIconButton;
class cLBScreen;
class cMenuButtonComponent;
class cTableSwitchInterface;
namespace Qv {
class PlaneTexture;
}

// A leaderboard of the table picker not tied to a table.
class cLBScreenExtraTableListEntry {
    RTI_DECLARE_CLASS(cLBScreenExtraTableListEntry)
public:
    virtual ~cLBScreenExtraTableListEntry() = default;
    // The preloaded GUI texture named by the graphics path and "Texture"
    // (none when it is not there).
    Qv::PlaneTexture* GetTexture() const;

    // A table id of -2 or below.
    int m_ID = -1;
    int m_AllTimeLBID = -1;
    Qv::String m_Texture;
};

class cLBScreenDialSwitch : public cDialSwitchBaseComponent {
    RTI_DECLARE_CLASS(cLBScreenDialSwitch)
public:
    struct sOption {
        float m_Centre = 0.0f;
        float m_Width = 0.0f;
        int m_Category = -1;
    };

    cLBScreenDialSwitch();

    void OnScrollStarted() override;
    void OnSwitchAnimStart() override;
    void OnScrollFinished() override;
    void OnSizeChangeFinished(bool changed) override;
    void InitOptions() override;
    void DeactivateVisibleOptions(bool deactivated) override;
    void DeactivateVisibleOption(int index) override;
    void SetupVisibleOption(sVisibleOption& entry, float offset) override;
    void UpdateVisibleOption(const sVisibleOption& entry, float offset, float position) override;
    int GetOptionNum() const override { return m_OptionCount; }
    Qv::Point2_float GetOptionInfo(int option) const override;
    void OnDialPositionChanged() override;
    // The number of categories shown (the leading visible ones).
    void SetOptionNum(int count);

    int GetVisibleCount() const { return m_VisibleCount; }
    const Qv::DynamicArray<sOption>& GetOptions() const { return m_Options; }
    bool IsSizeChangeRunning() const { return m_SizeChangeRunning; }

    cLBScreen* m_OwnerScreen = nullptr;
    int m_SelectedOption = -1;
    float m_PageRatio = 0.8f;
    bool m_UserStarted = false;

private:
    float Wrapped(float distance) const;

    Qv::DynamicArray<sOption> m_Options;
    int m_OptionCount = 0;
    int m_VisibleCount = 0;
    bool m_SizeChangeRunning = false;
};

// The screen's class record: nested objects of its configuration go to the
// screen.
class cLBScreenClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

class cLBScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS_WITH(cLBScreen, cLBScreenClass)
public:
    enum eComponent : int {
        ComponentTableSwitch = 0,
        ComponentCategorySwitch = 1,
        ComponentScrollBar = 2,
        ComponentFilterChooser = 3,
        ComponentIndicator = 4,
        ComponentCategory = 5,
        ComponentFilterButton = 6,
        ComponentDashboard = 7,
        ComponentArrowLeft = 8,
        ComponentArrowRight = 9,
        ComponentArrowUp = 10,
        ComponentArrowDown = 11,
        ComponentTableButton1 = 12,
        ComponentTableButton3 = 14,
        FirstListBox = 128,
        FirstConnectButton = 256,
    };
    static constexpr int MaxCategories = 16;
    static constexpr int MaxExtraEntries = 4;
    static constexpr int MaxActive = 3;
    // List boxes of the movie taken ("Leaderboard01" ...).
    static constexpr int MaxSlots = 8;
    static constexpr int MaxFilters = 5;
    static constexpr float AutoAdvanceSeconds = 20.0f;
    static constexpr float PostponedSeconds = 120.0f;
    static constexpr int TableRestFrames = 45;
    static constexpr Qv::s8 LBKeyboardPriority = 20;
    static constexpr Qv::s8 LBKeyboardId = 20;

    // One list box of the movie.
    struct sLBComponent {
        cGUIListBox* m_ListBox = nullptr;
        cGUIBasicModelAnimation m_Slide;
        cGUIQVMovieNodeOwner m_Leaderboard;
        cGUIQVMovieNodeOwner m_Category;
        cGUIQVMovieNodeOwner m_Filter;
        cGUIQVMovieNodeOwner m_Overlay;
        cMenuButtonComponent* m_ConnectButton = nullptr;
        Qv::SharedPointer<cBasicLeaderboardData> m_Shown;
        bool m_InUse = false;
        float m_Position = 0.0f;
    };
    struct sActiveLB {
        int m_Category = -1;
        sLBComponent* m_Slot = nullptr;
    };

    cLBScreen();
    ~cLBScreen() override;

    // --- configuration
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer);
    void AddCategory(const Qv::SharedPointer<cBasicLeaderboardData>& category);
    void AddExtraEntry(cLBScreenExtraTableListEntry* entry);
    const cLBScreenExtraTableListEntry* FindExtraEntry(int id) const;

    // --- screen handler
    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void OnOrientationChanged(int orientation) override;
    void Activate(int param) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnPreRender() override;
    bool OnKeyEvent(GUI::sButtonEventData& event) override;
    void OnGainKeyboardFocus() override;
    void OnLoseKeyboardFocus() override {}

    // --- the categories and slots
    void ActivateLB(int category);
    void DeactivateLB(int category);
    void DeactivateLBByIndex(int index);
    void DeactivateAllLBs();
    void SetLBPosition(int category, float position);
    void SetActiveLB(int category);
    void OnScrollStarted();
    void OnScrollFinished(bool userStarted);
    void SwitchCategoryLeft();
    void SwitchCategoryRight();
    void StepFilter();
    void OnFilterChanged(bool fromChooser);
    void OnTableChanged();
    // The table picker came to a table: it applies once the picker has
    // rested on it for 45 frames.
    void PickTable(int tableId);
    // The picker's hook: an option per extra entry with a texture.
    void AddExtraLBs(Qv::DynamicArray<cTableSwitchComponent::sOption>& options);
    static Qv::PureUcs2 GetFilterName(int filter);

    // --- state
    int GetCategoryCount() const { return m_Categories.getCount(); }
    cBasicLeaderboardData* GetCategory(int index) const;
    int GetCurrentCategory() const { return m_CurrentCategory; }
    int GetCurrentFilter() const { return m_CurrentFilter; }
    int GetCurrentTable() const { return m_CurrentTable; }
    int GetCurrentTableIndex() const { return m_CurrentTableIndex; }
    int GetTableCountdown() const { return m_TableCountdown; }
    float GetAutoAdvanceTimer() const { return m_AutoAdvance; }
    bool IsScrolling() const { return m_Scrolling; }
    int GetSlotCount() const { return m_SlotCount; }
    const sLBComponent& GetSlot(int index) const { return m_Slots[index]; }
    int GetActiveCount() const { return m_Active.getCount(); }
    const sActiveLB& GetActive(int index) const { return m_Active[index]; }
    cLBScreenDialSwitch* GetDial() const { return m_Dial; }
    // The table picker (none without one).
    cTableSwitchInterface* GetTableSwitch() const { return m_TableSwitch; }
    int GetExtraEntryCount() const { return m_ExtraEntries.getCount(); }
    int GetSavedRow(int category) const { return m_SavedRow[category]; }
    int GetSavedOffset(int category) const { return m_SavedOffset[category]; }
    int GetLayoutType() const { return m_Type; }
    // The filter changes reported so far (table, filter, category).
    int GetReportCount() const { return m_ReportCount; }
    int GetReportedTable() const { return m_ReportedTable; }
    int GetReportedFilter() const { return m_ReportedFilter; }
    int GetReportedCategory() const { return m_ReportedCategory; }
    GUI::tGUIFocusableKeyboardEventHandler<cLBScreen>& GetLBKeyboardHandler() { return m_LBKeyboardHandler; }

private:
    void SetIndicatorClass(const Qv::String& name);
    void SetScrollBarClass(const Qv::String& name);
    void SetTableSwitchClass(const Qv::String& name);
    void SetupLBs();
    void SetupLBAnim();
    void UpdateFilterText(bool fromChooser);
    void UpdateFilter();
    void ReportChange();
    void ClipSlotTexts(sLBComponent& slot);
    sLBComponent* SlotOf(int category);
    struct sSlotRange {
        sLBComponent* b;
        sLBComponent* e;
        sLBComponent* begin() const { return b; }
        sLBComponent* end() const { return e; }
    };
    sSlotRange Slots() { return sSlotRange{m_Slots, m_Slots + m_SlotCount}; }
    void SelectTable(int tableId);
    void SetTableButtonFocus(int number);
    int CatalogueIndexOf(int tableId) const;

    // Configuration.
    int m_Type = 1;
    cClassRTIBase* m_IndicatorClass = nullptr;
    cClassRTIBase* m_ScrollBarClass = nullptr;
    cClassRTIBase* m_TableSwitchClass = nullptr;
    float m_PageRatio = 0.8f;
    Qv::DynamicArray<Qv::SharedPointer<cBasicLeaderboardData>> m_Categories;
    Qv::DynamicArray<cLBScreenExtraTableListEntry*> m_ExtraEntries;

    // State.
    int m_CurrentTable = -1;
    int m_CurrentTableIndex = -1;
    int m_TableCountdown = 0;
    int m_CurrentCategory = 0;
    int m_CurrentFilter = 2;
    int m_ReportedTable = -1;
    int m_ReportedFilter = -1;
    int m_ReportedCategory = -1;
    int m_ReportCount = 0;
    Qv::EmbeddedFenceArray<int, MaxFilters> m_Filters;
    sLBComponent m_Slots[MaxSlots];
    int m_SlotCount = 0;
    Qv::EmbeddedFenceArray<sActiveLB, MaxActive> m_Active;
    int m_SavedRow[MaxCategories] = {};
    int m_SavedOffset[MaxCategories] = {};
    bool m_Scrolling = false;
    float m_AutoAdvance = AutoAdvanceSeconds;

    // Components.
    cTableSwitchInterface* m_TableSwitch = nullptr;
    cIndicatorInterface* m_Indicator = nullptr;
    cGUIScrollBar* m_ScrollBar = nullptr;
    cLBScreenDialSwitch* m_Dial = nullptr;
    cGUIChooser* m_FilterChooser = nullptr;
    cDynamicTextComponent* m_CategoryTitle = nullptr;
    cMenuButtonComponent* m_FilterButton = nullptr;
    cKORTableIconButton* m_TableButtons[3] = {};

    // Nodes.
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Leaderboards;
    cGUIQVMovieNodeOwner m_ScrollArea;
    cGUIQVMovieNodeOwner m_CategoryClipArea;
    cGUIQVMovieNodeOwner m_FilterText;
    cGUIQVMovieNodeOwner m_IndicatorLine;

    GUI::tGUIFocusableKeyboardEventHandler<cLBScreen> m_LBKeyboardHandler{this};
};
