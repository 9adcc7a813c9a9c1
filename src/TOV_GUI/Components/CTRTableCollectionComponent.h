#pragma once
// cCTRTableCollectionComponent: a sideways-scrolling strip of table icons in
// three rows. Every visible table of the catalogue gets one icon; tables of
// one purchase group stay side by side in one row, and each table (or
// group) goes to the row with the fewest entries so far. Each row starts
// with an empty slot and holds at most 20 slots: a group that fits nowhere
// whole goes to the row with the most room, as far as it fits, and what is
// left over is left out (one log line per build).
//
// The strip is a linear dial switch whose options are the strip's columns,
// 0.7 units each, with an empty column at either end; the dial position is
// the start of the leftmost column shown (the first column) and four
// columns fill the area. Sixty collection icons (three rows of twenty, icon
// id = column + 20 x row), each on its own copy of "table_icon.cfg", show
// the columns in view; the icons of a column that scrolls out of view are
// deactivated and hidden but keep their movie and table, so that scrolling
// loads and allocates nothing. The direction buttons move a focus over the
// four columns in view (scrolling one column at the edges), touches drag
// and flick the strip, and a tap on an icon focuses it.
//
// Events to the owner: 3 an icon took the focus (GetFocusRow and
// GetFocusColumn name it), 1001 an icon showing a table was clicked.
#include "base/dynamicarray.h"
#include "base/loadrepository.h"

#include "GUI/Components/LinearSwitchBaseComponent.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQVTexture.h"

class cCollectionIconComponent;

class cCTRTableCollectionComponent : public cLinearSwitchBaseComponent {
    RTI_DECLARE_CLASS(cCTRTableCollectionComponent)
public:
    static constexpr int Rows = 3;
    static constexpr int Slots = 20;
    static constexpr int IconCount = Rows * Slots;
    static constexpr int ColumnsInView = 4;
    static constexpr float OptionSize = 0.7f;
    // The window starts this far before the dial position.
    static constexpr float WindowLead = 0.175f;
    static constexpr float ButtonSwitchSpeed = 15.0f;
    enum : int { EventIconFocused = 3, EventTableClicked = 1001 };

    struct sOption {
        float m_Start = 0.0f;
        float m_Size = OptionSize;
        float m_Position = 0.0f;
        float m_End = 0.0f;
        // The strip column shown; -1 for the empty columns at either end.
        Qv::s32 m_Column = -1;
    };
    struct sRow {
        // The context id of each slot's table; -1 for an empty slot.
        Qv::s32 m_Ids[Slots];
        Qv::s32 m_Count;
    };

    cCTRTableCollectionComponent();
    cCTRTableCollectionComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                 const Qv::PureString& path, int id);
    ~cCTRTableCollectionComponent() override;

    void Initialize() override;
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnTouchEnter(int) override {}
    void OnTouchLeave(int) override {}
    void OnGesture(GUI::sGestureData&) override {}
    bool CheckTouch(const GUI::sTouchEventData&) const override { return false; }
    void Next() override;
    void Prev() override;
    void AddTo(GUI::cGUITouchHandler* handler) override;
    void OnScrollStarted() override;
    void OnScrollFinished() override;
    void OnDialPositionChanged() override;
    void InitOptions() override;
    void DeactivateVisibleOptions(bool deactivated) override;
    void DeactivateVisibleOption(int index) override;
    void SetupVisibleOption(sVisibleOption& entry, float offset) override;
    void UpdateVisibleOption(const sVisibleOption& entry, float offset, float reference) override;
    int GetOptionNum() const override { return m_Options.getCount(); }
    Qv::Point2_float GetOptionInfo(int option) const override;

    // Fills the matrix from the catalogue's visible tables.
    void CreateMatrix();
    // Places the visible table at the index (with the rest of its purchase
    // group that follows it) and moves the index on to the next table not
    // yet placed (-1 at the end).
    void AddTable(int& index);
    // The first visible catalogue index at or after the index, or -1.
    int GetNextVisible(int index) const;
    // Appends the options that overlap from..from + length to the visible
    // list.
    void MyAddOptionsTo(float from, float length);

    // The icon group's events.
    void OnIconEvent(int event, int id);

    bool IsSwitching() const { return m_Switching; }
    bool IsInert() const { return m_IconTotal == 0; }
    int GetFirstColumn() const { return m_FirstColumn; }
    int GetLastFirstColumn() const { return m_LastFirstColumn; }
    int GetFocusColumn() const { return m_FocusColumn; }
    int GetFocusRow() const { return m_FocusRow; }
    int GetWidestRow() const { return m_WidestRow; }
    int GetActiveTable() const { return m_ActiveTable; }
    const sRow& GetRow(int row) const { return m_Matrix[row]; }
    const sOption& GetOption(int option) const { return m_Options[option]; }
    cCollectionIconComponent* GetIcon(int id) const { return id >= 0 && id < m_IconTotal ? m_Icons[id] : nullptr; }
    GUI::cGUIComponentGroup& GetIconGroup() { return m_IconGroup; }
    GUI::cGUINavigationLayout& GetIconLayout() { return m_IconLayout; }
    const cGUIQVTexture& GetEmptyTexture() const { return m_EmptyTexture; }

private:
    // The icon id at the focus position, or -1 outside the icons.
    int FocusedIconId() const;
    // The icon layout focuses the icon at the focus position (none when the
    // position names no icon).
    void FocusIconAtFocus();
    // Shows a slot's table (or the empty picture) on an icon.
    void ShowSlot(cCollectionIconComponent* icon, int contextId);
    void PlaceIcon(cCollectionIconComponent* icon, float x, float y);
    void ShowIcon(cCollectionIconComponent* icon, bool show);
    void HideIcon(cCollectionIconComponent* icon);
    // Adds the options from..to (indices) to the visible list, at the front
    // or at the back.
    void AddOptionRange(int from, int to, bool atFront);
    void Construct();

    Qv::DynamicArray<sOption> m_Options;
    GUI::cGUIComponentGroup m_IconGroup;
    sRow m_Matrix[Rows];
    Qv::s32 m_WidestRow = 1;
    Qv::s8 m_FirstColumn = 1;
    Qv::s8 m_LastFirstColumn = 1;
    Qv::s8 m_ScrollStart = 1;
    Qv::s8 m_FocusColumn = 0;
    Qv::s8 m_FocusRow = 0;
    Qv::s16 m_ActiveTable = -1;
    cGUIQVTexture m_EmptyTexture;
    GUI::cGUINavigationLayout m_IconLayout;

    cCollectionIconComponent* m_Icons[IconCount] = {};
    // What each icon was last given (NoTable: nothing since the activation).
    static constexpr Qv::s32 NoTable = -2;
    Qv::s32 m_ShownIds[IconCount];
    int m_IconTotal = 0;
    bool m_Switching = false;
    // Tables of the last build that fitted into no row.
    int m_LeftOut = 0;
    // Used when the GUI's host offers no load repository.
    Qv::LoadRepository m_OwnRepository;
};
