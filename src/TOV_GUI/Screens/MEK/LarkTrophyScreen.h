#pragma once
// The product's trophy screen ("TrophyScreen" in the main menu and over a
// paused table): one scrolling list of every trophy of every trophy group
// of the achievements service, in the list's order, each row with the
// trophy's name, its description (the unlocked text once unlocked) and,
// only once unlocked, its picture. The screen only reads the trophies; it
// takes them again at every activation, so a trophy unlocked meanwhile
// shows at the next visit.
//
// cAchiRowBase        a row of the list, bound to one "TrophyNN" node of
//                     the list's node; rows register no touch receiver
//                     (touch scrolling is the list's scroller's).
// cAchiRowDefaultRow  the row with "TrophyName", "TrophyDesc", "BG" and
//                     "Icon"; it shows nothing for the focus.
// cAchiData           the list box's rows: the entries, the row slots
//                     "Trophy01", "Trophy02", ... (up to the first number
//                     the list node lacks) and the focused slot. A slot past
//                     the last entry keeps what it showed before.
// cLarkTrophyScreen   the screen: the list on "Root.TrophyPanel.TrophyList"
//                     (buttons 30 and 31 scroll it wherever the focus is,
//                     and so do the menu's up and down while the list can
//                     move that way),
//                     an optional scroll bar ("ScrollBar" names its class),
//                     the rows fading at "Root.TrophyPanel.ClipArea", its
//                     clips on "Root.Anim" (0 in, 1 out); leaving re-applies
//                     the active table's GUI skin, except for an orientation
//                     change (255).
#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cGUIScrollBar;

// One trophy as the list shows it (cAchiData::sEntry).
struct cAchiDataEntry {
    Qv::Ucs2 name;
    Qv::Ucs2 description;
    // The picture's name; empty while the trophy is locked.
    Qv::String icon;
};

class cAchiRowBase : public cBasicGUIComponent {
    RTI_DECLARE_ABSTRACT_CLASS(cAchiRowBase)
public:
    cAchiRowBase() = default;

    virtual void SetData(const cAchiDataEntry* entry) = 0;
    virtual void SetEmpty() = 0;
    virtual void SetFocused(bool focused) = 0;
    virtual void UpdateClipArea(const cGUIQVMovieNodeOwner& clip) = 0;

    void Activate() override { m_Flags |= FlagActive; }
    void Deactivate() override { m_Flags &= ~FlagActive; }
    void Deactivated() override { m_Flags &= ~FlagActive; }
};

class cAchiRowDefaultRow : public cAchiRowBase {
    RTI_DECLARE_CLASS(cAchiRowDefaultRow)
public:
    cAchiRowDefaultRow() = default;

    // A missing node leaves every child unbound.
    void SetNode(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node) override;
    using cBasicGUIComponent::SetNode;
    void SetupNodes() override;
    void SetData(const cAchiDataEntry* entry) override;
    // "TrophyName" and "TrophyDesc" hidden.
    void SetEmpty() override;
    void SetFocused(bool) override {}
    void UpdateClipArea(const cGUIQVMovieNodeOwner& clip) override;

    // What the row was given last (empty before its first entry).
    const cAchiDataEntry& GetShown() const { return m_Shown; }

    cGUIQVMovieNodeOwner m_Name;
    cGUIQVMovieNodeOwner m_Desc;
    cGUIQVMovieNodeOwner m_BG;
    cGUIQVMovieNodeOwner m_Icon;

private:
    cAchiDataEntry m_Shown;
};

class cAchiData : public cGUIListBox::cHandlerInterface {
public:
    using sEntry = cAchiDataEntry;

    explicit cAchiData(cClassRTIBase* rowClass) : m_RowClass(rowClass) {}

    int GetDataSize() override { return m_Entries.getCount(); }
    int Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch, cGUIQVMovieNodeOwner* owner) override;
    int OnMovieChanged(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch,
                       cGUIQVMovieNodeOwner* owner) override;
    void SetupRow(GUI::cGUIComponentGroup* rows, int row, int item, bool focused) override;
    void SetFocused(GUI::cGUIComponentGroup* rows, int row, int item) override;

    // The entries again from the achievements service's trophy groups.
    void CreateEntries();
    // Every bound row's nodes fade at the clip area's borders.
    void UpdateClipArea(const cGUIQVMovieNodeOwner& clip);

    const Qv::DynamicArray<sEntry>& GetEntries() const { return m_Entries; }
    int GetRowCount() const { return m_Rows.getCount(); }
    cAchiRowBase* GetRow(int slot) const { return slot >= 0 && slot < m_Rows.getCount() ? m_Rows[slot] : nullptr; }
    int GetFocusedRow() const { return m_FocusedRow; }

private:
    Qv::DynamicArray<cAchiRowBase*> m_Rows;
    Qv::DynamicArray<sEntry> m_Entries;
    int m_FocusedRow = -1;
    cClassRTIBase* m_RowClass;
};

class cLarkTrophyScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cLarkTrophyScreen)
public:
    enum eComponent : int { ComponentListBox = 0, ComponentScrollBar = 1 };
    static constexpr Qv::u32 ButtonPrevRow = 30;
    static constexpr Qv::u32 ButtonNextRow = 31;
    // The menu's up and down (the arrow keys): they scroll the list.
    static constexpr Qv::u32 ButtonMenuUp = 7;
    static constexpr Qv::u32 ButtonMenuDown = 4;

    cLarkTrophyScreen();
    ~cLarkTrophyScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnUpload(Qv::UploadRepository&) override {}
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnPreRender() override;
    void SetupNodes() override;

    cAchiData* GetData() const { return m_Data.get(); }
    cGUIListBox* GetListBox() const { return m_ListBox; }
    cGUIScrollBar* GetScrollBar() const { return m_ScrollBar; }

private:
    void SetScrollBarClass(const Qv::String& name);
    bool ScrollByMenuKey(GUI::sButtonEventData& event);

    cClassRTIBase* m_ScrollBarClass = nullptr;
    Qv::SharedPointer<cAchiData> m_Data;
    cGUIListBox* m_ListBox = nullptr;
    cGUIScrollBar* m_ScrollBar = nullptr;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_ClipArea;
    cGUIQVMovieNodeOwner m_Area;
};
