#pragma once
// cTableSwitchComponent: a scrolling strip of table icons from which the
// player picks one table. It is a linear switch: the options are the tables
// of the catalogue (and extra entries a screen adds), with empty filler
// slots at both ends so that the first and the last table can reach the
// centre. Each visible option is shown on one node of a fixed pool of icon
// nodes (the children of "Icons"); the option that passes the centre becomes
// the selection.
//
// Screens create it by class name, set the public settings (table filter,
// show trophies, navigable, extra options) and the axis, and drive it
// through cTableSwitchInterface.
//
// Events to the owner, with the switch's id: 1 the switch took the focus,
// 2 it lost it, 4 the selection changed (and once after the options were
// rebuilt).
//
// Two variants change the presentation: cWIIUTableSwitchComponent hangs its
// icons on fixed anchor points of its model and scrubs one animation as the
// dial moves; cQP2TableSwitchComponent is an endless carousel over the
// tables of one group.
#include "base/delegate.h"
#include "base/dynamicarray.h"
#include "base/fixedarrays.h"

#include "GUI/Components/LinearSwitchBaseComponent.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/Components/TableSwitchInterface.h"

namespace Qv {
class PlaneTexture;
namespace Fp {
class ParticleEmitter;
class Space;
} // namespace Fp
} // namespace Qv

class cTableSwitchComponent : public cLinearSwitchBaseComponent {
    RTI_DECLARE_CLASS(cTableSwitchComponent)
public:
    enum : int {
        eEvent_Focused = 1,
        eEvent_FocusLost = 2,
        eEvent_SelectionChanged = 4,
    };
    // While set, every SetMovie takes the axis from the configured axis and
    // the GUI orientation.
    static constexpr Qv::u32 FlagAutoChangeFilter = 0x80;
    static constexpr int MaxTrophies = 5;
    // The options are indexed by 8 bits: a list is cut at this many.
    static constexpr int MaxOptions = 255;

    enum eFilter : Qv::u8 {
        // Every buyable or playable table.
        eFilter_All = 0,
        // Only tables that can be started.
        eFilter_Startable = 1,
        // No catalogue tables, only the extra options.
        eFilter_ExtraOnly = 2,
    };

    enum eAnimPhase : Qv::u8 {
        ePhase_Idle = 0,
        ePhase_Selecting = 1,
        ePhase_Selected = 2,
        ePhase_Deselecting = 3,
        ePhase_FocusGained = 4,
        ePhase_FocusLost = 5,
    };

    // One entry of the option list.
    struct sOption {
        float m_Position = 0.0f;
        float m_Size = 0.0f;
        // A catalogue context id; -1 for a filler slot.
        int m_TableId = -1;
        // Null: the catalogue's icon of the table.
        Qv::PlaneTexture* m_Texture = nullptr;
    };
    using OptionList = Qv::DynamicArray<sOption>;
    using ExtraOptionsDelegate = Qv::Delegate<void(OptionList&)>;

    // One node of the icon pool.
    struct sTableNode {
        cGUIQVMovieNodeOwner m_Node;
        cGUIQVMovieNodeOwner m_Icon;
        cGUIQVMovieNodeOwner m_Anim;
        cGUIQVMovieNodeOwner m_FocusAnim;
        cGUIQVMovieNodeOwner m_FlashAnim;
        cGUIQVMovieNodeOwner m_Selection;
        cGUIQVMovieNodeOwner m_Flash;
        cGUIQVMovieNodeOwner m_Particle;
        cGUIQVMovieNodeOwner m_Area;
        cGUIQVMovieNodeOwner m_Trophies[MaxTrophies];
        int m_TrophyCount = 0;
        // Owned by the switch (deleted with it).
        cGUIQVTexture* m_Texture = nullptr;
        int m_TableId = -1;
        int m_Option = -1;
        bool m_InUse = false;
        bool m_Selected = false;
        Qv::u8 m_Phase = ePhase_Idle;
    };
    using NodeList = Qv::DynamicArray<sTableNode>;

    cTableSwitchComponent();
    cTableSwitchComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                          const Qv::PureString& path, int id);
    ~cTableSwitchComponent() override;

    // --- component
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override;
    void SetupNodes() override;
    bool IsNavigationActive() const override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnGesture(GUI::sGestureData& event) override;

    // --- switch
    void Next() override;
    void Prev() override;
    // Steps stop at the first and the last real option.
    void StepButtonSwitch(int option) override;
    void OnScrollStarted() override;
    void OnScrollFinished() override;
    void OnDialPositionChanged() override;
    void InitOptions() override;
    void DeactivateVisibleOptions(bool deactivated) override;
    void DeactivateVisibleOption(int index) override;
    void SetupVisibleOption(sVisibleOption& entry, float offset) override;
    void UpdateVisibleOption(const sVisibleOption& entry, float relative, float position) override;
    int GetOptionNum() const override { return m_Options.getCount(); }
    Qv::Point2_float GetOptionInfo(int option) const override;

    // Replays the selected node's selection.
    virtual void RefreshSelection();
    // Empty slots on each side for options of the size.
    virtual int GetFillerNum(float optionSize) const;

    // --- settings
    // 1 horizontal (left and right step it), 2 vertical (up and down).
    void SetFilter(int axis);
    void SetAutoChangeFilter(bool on);
    // The axis that the automatic change gives in the GUI orientation (0 and
    // 2 keep the configured axis, 1 and 3 swap it); nothing while the
    // automatic change is off.
    void ApplyAutoChangeFilter(int orientation);

    // --- through the picker interface
    // Takes effect when the options are next built.
    void SetSelectedTable(int table) { m_RequestedTable = table; }
    int GetSelectedTable() const;
    // Rebuilds the options, keeping the selected table.
    void RefreshList();

    // --- state
    int GetSelection() const { return m_Selection; }
    int GetRealOptionNum() const { return m_RealOptions; }
    int GetFirstRealOption() const { return m_First; }
    int GetEndRealOption() const { return m_End; }
    const OptionList& GetOptions() const { return m_Options; }
    const NodeList& GetNodes() const { return m_Nodes; }
    float GetIconScale() const { return m_Scale; }
    float GetTotalLength() const { return m_Period; }
    bool IsSelectionLocked() const { return m_SelectionLock; }
    bool IsReselectPending() const { return m_ReselectPending; }
    int GetAxis() const { return static_cast<int>(m_Axis); }
    // The pool node that shows the option, or -1.
    int FindNodeOfOption(int option) const;

    // Automatic navigation: the switch over its touch area.
    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::AreaOf(m_AreaOwner); }

    // --- public settings
    Qv::u8 m_TableFilter = eFilter_All;
    ExtraOptionsDelegate m_ExtraOptions;
    bool m_ShowTrophies = false;
    bool m_Navigable = false;

    Qv::u8 m_First = 0;
    Qv::u8 m_End = 0;
    int m_RequestedTable = -1;
    int m_Selection = -1;
    int m_SelectClip = -1;
    int m_DefaultClip = -1;
    int m_FocusOnClip = -1;
    int m_FocusOffClip = -1;
    bool m_SelectionLock = false;
    bool m_ReselectPending = false;
    Qv::u8 m_RealOptions = 0;
    OptionList m_Options;
    int m_ConfiguredAxis = 1;
    float m_Scale = 1.0f;
    cGUIQVMovieNodeOwner m_ClipArea;
    NodeList m_Nodes;
    tTOVAutoNavInterface<cTableSwitchComponent> m_AutoNav{this};
    tTableSwitchInterface<cTableSwitchComponent> m_SwitchInterface{this};

protected:
    // Shared by the variants.
    void UpdateSelection(int option);
    // The option's node shows the option's table (or nothing when every
    // node is in use).
    void SetupTableNode(int option);
    void SetNodeSelected(sTableNode& node, bool animate);
    void SetNodeDeselected(sTableNode& node, bool animate);
    void ResetAnimState(sTableNode& node);
    // Hides the node; with forget it also lets go of option and table.
    void HideNode(sTableNode& node, bool forget);
    // Looks the clips up in the first pool node ("select"/"default" on its
    // "Anim", the focus clips when navigable).
    void FindClips(const char* selectName, const char* defaultName);
    // Sets the positions from the sizes, the total length and the real
    // options; selects the requested table (else the first real option, or
    // for an empty list nothing) and puts the dial on it.
    void FinishOptions(int first, int end, bool fillersAtEnds);
    // Whether the catalogue entry joins the options under the filter.
    bool Accepts(int index) const;
    // The table switch's focus-off pose replaces "select" on a node without
    // "FocusAnim" while the switch is unfocused.
    bool UsesFocusOffPose(const sTableNode& node) const;
    static void SetEmitter(const cGUIQVMovieNodeOwner& particle, bool on, bool reset);
    // The placement matrix of an option at p along the axis.
    Qv::Matrix_float PlacementOf(float p) const;
    // Selection test of a placed option: within half its size of the dial.
    void SelectByPosition(int option, float p, float d, float size);

private:
    void Construct();
    void ClearNodes();
};

// The variant that hangs its visible icons on the anchor spaces
// "dummy_table_icon1", "dummy_table_icon2", ... of its model and scrubs its
// "Anim" as the dial moves between two options.
class cWIIUTableSwitchComponent : public cTableSwitchComponent {
    RTI_DECLARE_CLASS(cWIIUTableSwitchComponent)
public:
    static constexpr int MaxAnchors = 32;

    cWIIUTableSwitchComponent() = default;
    cWIIUTableSwitchComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                              const Qv::PureString& path, int id)
        : cTableSwitchComponent(group, movie, path, id)
    {
    }

    void SetupNodes() override;
    void Activate() override;
    void OnDialPositionChanged() override;
    // Never reached: the anchors place the icons.
    void UpdateVisibleOption(const sVisibleOption&, float, float) override {}
    int GetFillerNum(float optionSize) const override;

    int GetCurrentOption() const { return m_Current; }
    int GetAnchorNum() const { return m_Anchors.getCount(); }

    cGUIQVMovieNodeOwner m_ComponentAnim;
    Qv::EmbeddedFenceArray<Qv::Fp::Space*, MaxAnchors> m_Anchors;
    int m_Current = -1;

private:
    void AttachToAnchors();
    void ScrubAnim(float offset, float size);
};

// The endless carousel over the tables of one group: every option is always
// visible and placed; the component's "Anim" is scrubbed with the dial.
class cQP2TableSwitchComponent : public cTableSwitchComponent {
    RTI_DECLARE_CLASS(cQP2TableSwitchComponent)
public:
    cQP2TableSwitchComponent() = default;
    cQP2TableSwitchComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                             const Qv::PureString& path, int id)
        : cTableSwitchComponent(group, movie, path, id)
    {
    }

    void SetupNodes() override;
    void Disable() override;
    void Enable() override;
    void InitOptions() override;
    // Steps wrap round the carousel.
    void StepButtonSwitch(int option) override;
    void UpdateDialAnim(const Qv::Point2_float& value) override;
    void OnDialPositionChanged() override;
    void UpdateVisibleOption(const sVisibleOption& entry, float relative, float position) override;
    int GetFillerNum(float optionSize) const override;

    // The catalogue group whose tables the carousel shows (-1 by default).
    int m_Group = -1;
    cGUIQVMovieNodeOwner m_ComponentAnim;
};
