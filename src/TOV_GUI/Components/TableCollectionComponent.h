#pragma once
// The table collection grid: the tables of the catalogue as a grid of icons
// inside the rectangle "IconArea" of a screen's movie. The collection screen
// shows the top level (single tables and one entry per table group), the
// group screen one group's tables, the skin selector one base table's skins.
//
// The layout creator chooses columns and rows; one icon per cell shows a
// table (or an empty cell). Behind the tables of a purchase group that the
// player owns none of, a background ("GroupBG1", "GroupBG2", ...) stretches
// from the group's first icon to its last by moving the "Left" and "Right"
// bones of its skinned model. A selection is one table, or every table of
// an unowned purchase group on the grid (so the group is offered as one
// pack). Direction keys move inside the grid as a group of the automatic
// focus navigation; the grid rebuilds itself when the catalogue changes.
//
// Events to the owner (with the grid's id): 1 a selection was made, 2 the
// selection was cleared, 3 an icon took the focus, 1002 the catalogue
// changed and the grid was rebuilt, 1006 like 3 after an icon's event 1005.
// Pressing the focused icon hands event 1001 with the icon's id to the
// owner group.
//
// At most 64 tables, cells and icons: a layout with more cells shows only
// the cells that have icons, and tables beyond are dropped. A missing
// "IconArea" leaves the grid inert, a background without "Left" is left
// out (one log line each). No allocation per frame.
#include "base/dynamicarray.h"
#include "base/matrix.h"
#include "base/ucs2.h"

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUIComponent.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQVTexture.h"
#include "Process/PlatformLib/Event.h"
#include "TOV_GUI/Components/CollectionIconComponent.h"
#include "TOV_GUI/Components/CollectionLayoutCreator.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

namespace Qv {
class LoadRepository;
namespace Fp {
class Scene;
}
} // namespace Qv

class cGraphicsLib;
class cTableInfoBase;

class cTableCollectionComponent : public cBasicNavComponent {
    RTI_DECLARE_CLASS(cTableCollectionComponent)
public:
    static constexpr int MaxTables = cCollectionLayoutCreator::MaxCells;
    static constexpr int MaxCells = cCollectionLayoutCreator::MaxCells;
    // Every cell can be selected (a purchase group may fill the grid).
    static constexpr int MaxSelection = cCollectionLayoutCreator::MaxCells;
    static constexpr int TooltipLength = 128;
    // The gap between two cells, in GUI units.
    static constexpr float CellGap = 0.1f;

    enum eEvent {
        EventSelected = 1,
        EventSelectionCleared = 2,
        EventIconFocused = 3,
        EventEnterTable = 1001,
        EventRebuilt = 1002,
        EventIconFocusedAgain = 1006,
    };
    // The icon's event that asks for event 1006.
    static constexpr int IconEventRefocus = 1005;

    // One purchase-group background of the movie.
    struct sPackGroupNode {
        cGUIQVMovieNodeOwner m_Background;
        cGUIQVMovieNodeOwner m_Left;
        // May be unbound.
        cGUIQVMovieNodeOwner m_Right;
        int m_PurchaseGroup = -1;
        // The context ids of the tables of that purchase group.
        Qv::DynamicArray<int> m_TableIds;
    };

    cTableCollectionComponent();
    // Bound to the node path of the movie; registers for the catalogue's
    // tables-changed event.
    cTableCollectionComponent(GUI::cGUIComponentGroup* group, Qv::SharedPointer<cGUIQVMovie>& movie,
                              const Qv::PureString& path, cCollectionLayoutCreator* creator, int id);
    ~cTableCollectionComponent() override;

    void Initialize() override;
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;
    Qv::PureUcs2 GetTooltip() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    void AddTo(GUI::cGUITouchHandler* handler) override;
    virtual bool IsProcessing() const;
    virtual void OnGainKeyboardFocus();
    virtual void OnLoseKeyboardFocus();

    // Loads "table_icon.cfg" once and makes count icons (ids 0 to count - 1)
    // on it and its clones; at least one, at most 64.
    void CreateIconComponents(Qv::LoadRepository& repository, cGraphicsLib& library, Qv::Fp::Scene& scene,
                              int count);
    // Shows the skins of the table (of its base table when it is a skin);
    // -1: the catalogue level. An id the catalogue lacks gives an empty grid.
    void SetSkinOwner(int contextId);
    int GetSkinOwner() const { return m_SkinOwner; }
    // The context id of the last touched icon while it is active, else -1.
    int GetSelected() const;
    // Brings every cell's icon to where the grid is now.
    void UpdateIconsWorldMatrix();
    void SetEmptyTexture(cGUIQVTexture* texture) { m_EmptyTexture = texture; }

    // Builds the table list and the layout.
    void CreateMatrix();
    void CreateLayout(const cCollectionLayoutCreator& creator);
    // Selects the icon alone (purchase group -1) or every cell of the
    // purchase group; iconId -1 clears the selection.
    void SelectGroup(int purchaseGroup, int iconId);
    // Focuses the active table's icon (the first catalogue table when none
    // is active); only while the grid is focused.
    void ValidateSelection();
    void CheckNavigationLayout();
    void OnTIHDataStampEvent();
    void OnComponentEvent(int event, int iconId);

    // The navigation group's operations.
    void GetSubNodes(tTOVAutoNavList& list, bool all);
    void SetFocused(GUI::cGUINavigationNode* node);
    cTOVAutoNavInterfaceBase* GetFocused(const Qv::Point2_float& direction) const;
    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const;

    // --- state, for the screens and tests
    int GetColumns() const { return m_Columns; }
    int GetRows() const { return m_Rows; }
    int GetTableCount() const { return m_TableCount; }
    // The cells that have an icon: min(columns x rows, icons, 64).
    int GetCellCount() const;
    int GetIconCount() const { return m_IconGroup.GetComponentCount(); }
    cCollectionIconComponent* GetIcon(int index) const;
    const cCollectionLayoutCreator::sTableInfo& GetTable(int index) const { return m_Tables[index]; }
    const Qv::Matrix_float& GetCellMatrix(int index) const { return m_CellMatrices[index]; }
    int GetSelectionCount() const { return m_SelectionCount; }
    int GetSelection(int index) const { return m_Selection[index]; }
    int GetLastTouched() const { return m_LastTouched; }
    const sTableCollectionClipArea& GetClipArea() const { return m_ClipArea; }
    const Qv::DynamicArray<sPackGroupNode>& GetPackGroups() const { return m_PackGroups; }
    bool IsInert() const { return m_Inert; }
    bool IsGridActive() const { return m_Active; }
    GUI::cGUINavigationLayout& GetNavigationLayout() { return m_NavLayout; }
    GUI::cGUIComponentGroup& GetIconGroup() { return m_IconGroup; }
    // The first active icon that shows the table, or null.
    cCollectionIconComponent* GetIconComponentForTable(int contextId) const;
    // The index of the first icon that shows the table, or -1.
    int FindComponentByCtxID(int contextId) const;

    GUI::cGUIComponentGroup m_IconGroup;
    GUI::cGUINavigationLayout m_NavLayout;
    tTOVAutoNavGroupInterface<cTableCollectionComponent> m_AutoNav;
    Qv::DynamicArray<sPackGroupNode> m_PackGroups;
    cGUIQVMovieNodeOwner m_IconArea;

private:
    bool IsSelected(int iconId) const;
    // The table to focus: the active table, or the active skin of a base
    // table whose skins are shown.
    int ActiveTarget() const;
    void ClearSelection();
    void HidePackGroups();
    void SetupPackGroups();
    void UpdatePackGroups();
    void UpdateClipPoints();
    float AreaWidth() const;
    float AreaHeight() const;
    // Takes a catalogue entry into the table list.
    void AddTable(const cTableInfoBase& entry);

    int m_Columns = 0;
    int m_Rows = 0;
    cGUIQVTexture* m_EmptyTexture = nullptr;
    int m_TableCount = 0;
    sTableCollectionClipArea m_ClipArea{};
    cCollectionLayoutCreator::sTableInfo m_Tables[MaxTables];
    int m_TableListCount = 0;
    Qv::Matrix_float m_CellMatrices[MaxCells];
    int m_CellMatrixCount = 0;
    cCollectionLayoutCreator* m_Creator = nullptr;
    Qv::EmbeddedUcs2<TooltipLength> m_Tooltip;
    int m_Selection[MaxSelection] = {};
    int m_SelectionCount = 0;
    int m_LastTouched = -1;
    int m_SkinOwner = -1;
    bool m_Active = false;
    bool m_Deactivating = false;
    bool m_GridFocused = false;
    bool m_Inert = true;
    // Scratch list of a purchase group's ids while the backgrounds are set.
    Qv::DynamicArray<int> m_GroupIds;
    PlatformLib::EventHandler<void()> m_TablesChanged;
};
