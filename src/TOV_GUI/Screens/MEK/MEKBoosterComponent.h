#pragma once
// cMEKBoosterComponent: a focusable booster tile. It shows a booster's type
// icon, how many the player owns and, for the buy-in token, a description
// tooltip. The pre-game selection popup lays configured tiles out in a row;
// the continue offer with challenges shows one tile for the buy-in token.
//
// Nodes below the tile's own: "Area" (its touch rectangle), "Anim" (clips
// "default" and "select", cross-faded with the focus), "TypeIcon" (a plane
// showing the state's icon), "Number" with its text "Number.Value",
// "BoosterIcon", "Time" (optional), "TimeBackground" and, for the tooltip,
// "Tooltip" with "Anim" and "Text".
//
// States: 0 the booster can be added ("gui_booster_add.qvt"), 1 plain (no
// type icon), 2 the booster is chosen ("gui_booster_ok.qvt"). The type,
// count and state survive deactivation; activation shows them again.
#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Components/GUIComponentTooltip.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

class cMEKBoosterComponent : public cGUIButtonComponent {
    RTI_DECLARE_CLASS(cMEKBoosterComponent)
public:
    enum eState : Qv::s8 { StateAdd = 0, StatePlain = 1, StateChosen = 2 };
    // The buy-in token's booster type.
    static constexpr Qv::s8 TypeBuyIn = 0;
    // Above the button flags: the tile takes presses and the focus.
    enum : Qv::u32 { FlagTileEnabled = 1u << 12 };
    static constexpr const char* AddIcon = "gui_booster_add.qvt";
    static constexpr const char* ChosenIcon = "gui_booster_ok.qvt";
    static constexpr float MinimumFontSize = 12.0f;

    cMEKBoosterComponent();
    cMEKBoosterComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                         const Qv::PureString& path, int id, float tooltipDelay, bool tooltipAutoHide);
    ~cMEKBoosterComponent() override;

    void PostInitialize() override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Enable() override;
    void Disable() override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    bool IsNavigationActive() const override;
    // The tooltip first, so that it watches every touch the tile takes.
    void AddTo(GUI::cGUITouchHandler* handler) override;

    void SetupBooster(Qv::s8 type, Qv::s16 count);
    void SetState(Qv::s8 state);

    Qv::s8 GetState() const { return m_State; }
    Qv::s8 GetBoosterType() const { return m_BoosterType; }
    Qv::s16 GetCount() const { return m_Count; }
    bool IsTileEnabled() const { return (m_Flags & FlagTileEnabled) != 0; }
    // The tooltip's text as last set (empty: none set).
    const Qv::Ucs2& GetTooltipText() const { return m_TooltipText; }
    const cGUIComponentTooltip& GetTooltip() const { return m_Tooltip; }
    int GetSelectClip() const { return m_SelectClip; }
    int GetDefaultClip() const { return m_DefaultClip; }

    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::AreaOf(m_Area); }
    tTOVAutoNavInterface<cMEKBoosterComponent> m_AutoNav{this};

    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_TypeIcon;
    cGUIQVMovieNodeOwner m_Number;
    cGUIQVMovieNodeOwner m_NumberValue;
    cGUIQVMovieNodeOwner m_BoosterIcon;
    cGUIQVMovieNodeOwner m_Time;
    cGUIQVMovieNodeOwner m_TimeBackground;

private:
    bool NodeVisible() const;
    void PlayFocusClip(int from, int to);

    cGUIComponentTooltip m_Tooltip;
    Qv::Ucs2 m_TooltipText;
    int m_SelectClip = -1;
    int m_DefaultClip = -1;
    Qv::s8 m_State = StatePlain;
    Qv::s8 m_BoosterType = -1;
    Qv::s16 m_Count = 0;
};
