#pragma once
// One cell of the table collection: a small movie showing a table's icon
// and, over it, the marks of the table's state (new, update, restorable,
// buyable, playable, VIP, tournament, first place among friends, trophies).
// A selection of several icons (a purchase group) animates as a staggered
// wave counted in frames; a selected single table flashes every few
// seconds. Presses (event 0), focus (1) and focus loss (2) go to the group.
//
// "Root.Group", "Root.Icon", "Root.Anim" and "Root.Area" must exist; a movie
// without one of them leaves the icon inert (one log line). Every other node
// is optional and skipped when missing.
#include "base/sharedobject.h"
#include "scene/space.h"

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/GUIQVTexture.h"
#include "Process/FriendsLBData.h"
#include "achievement_handler.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

namespace Qv {
class PlaneTexture;
} // namespace Qv

// The grid's clip rectangle: outer top-left, inner top-left, inner
// bottom-right, outer bottom-right in world space, then the same four points
// in the icon area's local space.
struct sTableCollectionClipArea {
    Qv::Point3_float world[4];
    Qv::Point3_float local[4];
};

class cCollectionIconComponent : public cBasicNavComponent {
    RTI_DECLARE_CLASS(cCollectionIconComponent)
public:
    enum eState { StateIdle = 0, StateWaiting = 1, StateSelecting = 2, StateDeselecting = 3 };
    enum eEvent { EventPressed = 0, EventFocused = 1, EventFocusLost = 2 };
    static constexpr int MaxTrophies = 5;
    // Seconds between two flashes of a selected single table.
    static constexpr float FlashPeriod = 5.0f;
    // Frames between the starts of two icons of a selection.
    static constexpr int SelectStagger = 6;
    static constexpr int DeselectStagger = 3;

    cCollectionIconComponent();
    cCollectionIconComponent(GUI::cGUIComponentGroup* group, Qv::SharedPointer<cGUIQVMovie>& movie, int id);
    ~cCollectionIconComponent() override;

    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    void SetupNodes() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    void AddTo(GUI::cGUITouchHandler* handler) override;
    virtual void OnGainKeyboardFocus();
    virtual void OnLoseKeyboardFocus();

    // -1: an empty cell showing the texture given.
    void SetTableID(int tableId, Qv::PlaneTexture* icon, sTableCollectionClipArea* clipArea);
    void OnSelect(int index, int count);
    void OnDeselect(int index, int count);

    void UpdateAchis();
    void UpdateFirstPlaceMark();
    void ResetToDefaultState();
    void StartSelection();
    void StartDeselection();
    void ProcessSelection();
    void ProcessDeselection();

    int GetTableID() const { return m_TableId; }
    int GetState() const { return m_State; }
    int GetDelay() const { return m_Delay; }
    int GetOrder() const { return m_Order; }
    int GetSelectionSize() const { return m_SelectionSize; }
    int GetTouchId() const { return m_TouchId; }
    float GetFlashTimer() const { return m_FlashTimer; }
    bool IsFlashAllowed() const { return m_FlashAllowed; }
    bool IsGroupEntry() const { return m_GroupEntry; }
    bool IsInert() const { return m_Inert; }
    int GetTrophyCount() const { return m_TrophyCount; }
    const Qv::SharedPointer<FriendsLBNode>& GetFriendsBoard() const { return m_FriendsBoard; }
    const cGUIQVTexture& GetStatusTexture() const { return m_StatusTexture; }

    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const;

    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_FlashAnim;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_Group;
    cGUIQVMovieNodeOwner m_Selection;
    cGUIQVMovieNodeOwner m_SelectionGroup;
    cGUIQVMovieNodeOwner m_PackSelection;
    cGUIQVMovieNodeOwner m_Particle;
    cGUIQVMovieNodeOwner m_Flash;
    cGUIQVMovieNodeOwner m_Background;
    cGUIQVMovieNodeOwner m_Area;
    cGUIQVMovieNodeOwner m_DarkenPlane;
    cGUIQVMovieNodeOwner m_Border;
    cGUIQVMovieNodeOwner m_NewBackground;
    cGUIQVMovieNodeOwner m_NewText;
    cGUIQVMovieNodeOwner m_New;
    cGUIQVMovieNodeOwner m_GroupNewBackground;
    cGUIQVMovieNodeOwner m_GroupNewText;
    cGUIQVMovieNodeOwner m_GroupNew;
    cGUIQVMovieNodeOwner m_VIP;
    cGUIQVMovieNodeOwner m_BuyBackground;
    cGUIQVMovieNodeOwner m_BuyText;
    cGUIQVMovieNodeOwner m_RestoreIcon;
    cGUIQVMovieNodeOwner m_UpdateIcon;
    cGUIQVMovieNodeOwner m_UpdateAnim;
    cGUIQVMovieNodeOwner m_TournamentIcon;
    cGUIQVMovieNodeOwner m_FirstPlaceIcon;
    cGUIQVMovieNodeOwner m_Trophies[MaxTrophies];
    cGUIQVMovieNodeOwner m_StatusAnim;
    cGUIQVMovieNodeOwner m_Status;

    tTOVAutoNavInterface<cCollectionIconComponent> m_AutoNav;

private:
    void SwitchParticle(bool on);
    void ShowStatus();
    bool HasStatus() const { return m_StatusChosen; }

    int m_TableId = 0;
    cGUIQVTexture m_IconTexture;
    int m_TrophyCount = 0;
    cGUIQVTexture m_StatusTexture;
    // Frames; a pack of up to the grid's 195 cells staggers past 8 bits.
    int m_Delay = 0;
    Qv::u8 m_SelectionSize = 0;
    Qv::s16 m_Order = 0;
    int m_State = StateIdle;
    int m_TouchId = -1;
    int m_AchievementStamp = 0;
    Qv::SharedPointer<FriendsLBNode> m_FriendsBoard;
    float m_BoardStamp = 0.0f;
    float m_FlashTimer = 0.0f;
    bool m_FlashAllowed = true;
    bool m_GroupEntry = false;
    // The shown table has a status texture chosen (it may still be loading).
    bool m_StatusChosen = false;
    bool m_Inert = true;
    sTableCollectionClipArea* m_ClipArea = nullptr;
};
