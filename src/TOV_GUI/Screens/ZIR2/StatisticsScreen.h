#pragma once
// The statistics screen over a paused table: one scrolling row per audit of
// the running table's operator settings, its name and its value, counted
// either over all time or since the audits were last cleared. The player
// switches between the two views (filter button, chooser or button 3) and
// clears the since-reset audits after a question.
//
// cStatisticsData   the list box's rows: per "Row1", "Row2", ... node of the
//                   list its "BackgroundOn", "BackgroundOff", "Name" and
//                   "Value"; the texts come from the table as it formats
//                   them, cut at 128 characters.
// cStatisticsScreen the screen: list, optional scroll bar ("ScrollBar"
//                   names its class), filter button, reset button, chooser,
//                   two arrows, the table's icon and the filter's caption.
//
// The view starts as all-time on the screen's first initialisation and is
// kept between visits; clearing the audits switches it to since-reset.
// Without a running table the list is empty and clearing does nothing (one
// log line per visit).
#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/Event.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "base/dynamicarray.h"
#include "base/ucs2.h"

class cRunningTableAudits;
class cGUIChooser;
class cGUIMsgBoxProcess;
class cGUIScrollBar;
class cMenuButtonComponent;

class cStatisticsData : public cGUIListBox::cHandlerInterface {
public:
    // Longest name or value text shown.
    static constexpr int TextCapacity = 128;
    enum eRowNode : int { NodeBackgroundOn = 0, NodeBackgroundOff = 1, NodeName = 2, NodeValue = 3, NodesPerRow = 4 };

    cStatisticsData() = default;
    ~cStatisticsData() override = default;

    // --- the list box's row handler
    // The table's audit count; 0 without a table.
    int GetDataSize() override;
    int Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch, cGUIQVMovieNodeOwner* owner) override;
    int OnMovieChanged(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch,
                       cGUIQVMovieNodeOwner* owner) override;
    void SetupRow(GUI::cGUIComponentGroup* rows, int row, int item, bool focused) override;
    void SetFocused(GUI::cGUIComponentGroup* rows, int row, int item) override;
    void OnFocused(GUI::cGUIComponentGroup* rows, int row, int item) override { SetFocused(rows, row, item); }
    void OnFocusLost(GUI::cGUIComponentGroup* rows, int, int) override { SetFocused(rows, -1, -1); }
    // Every row node fades at the clip area's border; a row outside the
    // box is not drawn.
    void UpdateClipArea();
    bool IsRowShown(int row) const;

    // --- the screen's side
    void SetTable(cRunningTableAudits* table) { m_Table = table; }
    cRunningTableAudits* GetTable() const { return m_Table; }
    void SetAllTime(bool allTime) { m_AllTime = allTime; }
    bool IsAllTime() const { return m_AllTime; }
    // The rows are drawn again.
    void Changed() { ++m_DataVersion; }

    // --- state
    int GetRowCount() const { return m_Shown.getCount(); }
    const cGUIQVMovieNodeOwner& GetRowNode(int row, eRowNode node) const { return m_Rows[row * NodesPerRow + node]; }
    int GetFocusedRow() const { return m_FocusedRow; }
    // The texts a row was given last (empty for a blank row).
    Qv::PureUcs2 GetShownName(int row) const { return m_Shown[row].m_Name.view(); }
    Qv::PureUcs2 GetShownValue(int row) const { return m_Shown[row].m_Value.view(); }
    const cGUIQVMovieNodeOwner& GetClipArea() const { return m_ClipArea; }

private:
    struct sShown {
        Qv::EmbeddedUcs2<TextCapacity> m_Name;
        Qv::EmbeddedUcs2<TextCapacity> m_Value;
    };
    // The row's colours and backgrounds for a focused or a plain row.
    void Highlight(int row, bool focused);
    cGUIQVMovieNodeOwner& Node(int row, eRowNode node) { return m_Rows[row * NodesPerRow + node]; }

    Qv::DynamicArray<cGUIQVMovieNodeOwner> m_Rows;
    // The row nodes themselves ("Row1", ...), shown while inside the clip box.
    Qv::DynamicArray<cGUIQVMovieNodeOwner> m_RowOwners;
    Qv::DynamicArray<sShown> m_Shown;
    cGUIQVMovieNodeOwner m_ClipArea;
    int m_FocusedRow = -1;
    cRunningTableAudits* m_Table = nullptr;
    bool m_AllTime = true;
};

class cStatisticsScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cStatisticsScreen)
public:
    enum eComponent : int {
        ComponentListBox = 0,
        ComponentScrollBar = 1,
        ComponentFilterButton = 2,
        ComponentResetButton = 3,
        ComponentFilterChooser = 4,
        ComponentArrowUp = 5,
        ComponentArrowDown = 6,
    };
    // The chooser's option values.
    static constexpr int ValueAllTime = 1;
    static constexpr int ValueSinceReset = 0;
    // Button 3 toggles the view with this GUI sound.
    static constexpr int FilterSound = 15;
    static constexpr Qv::s8 ListKeyboardPriority = 20;
    static constexpr Qv::s8 ListKeyboardId = 21;

    cStatisticsScreen();
    ~cStatisticsScreen() override;

    // --- screen handler
    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void Activate(int param) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    // The rows let go of the table (a later visit takes the one running
    // then).
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnPreRender() override;
    void TriggerActivationEvent() const override;
    bool OnKeyEvent(GUI::sButtonEventData& event) override;
    void OnGainKeyboardFocus() override;
    void OnLoseKeyboardFocus() override {}

    // --- actions
    // The rows, the caption and (unless the chooser made the change) the
    // chooser follow the view.
    void OnFilterChanged(bool fromChooser);
    // Asks "AUDITS_AREYOUSURE" with "CLEAR_AUDITS" and "MBCANCEL".
    void OnClearAudits();
    // The answer "CLEAR_AUDITS": the since-reset audits cleared and shown.
    void OnClearAudits_Yes(cGUIMsgBoxProcess* box);

    // --- state
    bool IsAllTime() const { return m_AllTime; }
    int GetTableID() const { return m_TableID; }
    int GetCatalogueIndex() const { return m_CatalogueIndex; }
    cStatisticsData* GetData() const { return m_Data.get(); }
    cGUIListBox* GetListBox() const { return m_ListBox; }
    cGUIChooser* GetFilterChooser() const { return m_FilterChooser; }
    cGUIScrollBar* GetScrollBar() const { return m_ScrollBar; }
    const cGUIQVMovieNodeOwner& GetTableIcon() const { return m_TableIcon; }
    const cGUIQVMovieNodeOwner& GetFilterText() const { return m_FilterText; }
    // The caption the filter text was given last.
    Qv::PureUcs2 GetShownFilterText() const { return m_ShownFilterText.view(); }
    GUI::tGUIFocusableKeyboardEventHandler<cStatisticsScreen>& GetListKeyboardHandler() { return m_ListKeyboardHandler; }

private:
    void SetScrollBarClass(const Qv::String& name);
    void TakeRunningTable();
    void ShowTableIcon();
    void OnUserProfileChanged();

    // Configuration.
    cClassRTIBase* m_ScrollBarClass = nullptr;

    // State.
    Qv::SharedPointer<cStatisticsData> m_Data;
    int m_TableID = -1;
    int m_CatalogueIndex = -1;
    bool m_AllTime = true;

    // Components.
    cGUIListBox* m_ListBox = nullptr;
    cGUIScrollBar* m_ScrollBar = nullptr;
    cGUIChooser* m_FilterChooser = nullptr;
    cMenuButtonComponent* m_FilterButton = nullptr;

    // Nodes.
    cGUIQVMovieNodeOwner m_TouchScrollArea;
    cGUIQVMovieNodeOwner m_TableIcon;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_FilterText;
    cGUIQVTexture m_IconTexture;
    Qv::EmbeddedUcs2<cStatisticsData::TextCapacity> m_ShownFilterText;

    GUI::tGUIFocusableKeyboardEventHandler<cStatisticsScreen> m_ListKeyboardHandler{this};
    PlatformLib::EventHandler<void()> m_ProfileHandler;
};
