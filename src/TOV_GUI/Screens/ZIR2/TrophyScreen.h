#pragma once
// The trophy screen: the trophies of one table at a time on up to five
// icons ("Root.TrophyPanel.Trophy01" to "05"), each showing its picture when
// the trophy is unlocked and the locked picture otherwise, with the selected
// trophy's name and description below. A table switch above the icons picks
// the table; besides the catalogue's tables it offers one entry per social
// trophy group of the achievement handler. While the chosen table changes
// the GUI skin of that table is applied; leaving restores the active
// table's skin.
//
// A table change waits 45 frames after the last step of the switch, so
// flicking across tables changes the trophies once; with
// "UseAnimatedChange" the icons leave at once and the new ones come after
// the countdown.
//
// Keys: "UseLayout" (1), "UseFocusToSwitch" (1), "UseAnimatedChange" (0),
// "TableSwitch" (class name, default cTableSwitchComponent; empty: none);
// "UseAutoNav" defaults to 0 here.
//
// Trophy texts come from the string table: "TRP_<SHORTNAME>_0<n>_NAME",
// "_DESC" and "_DONE" (n counted from 1); a missing done key falls back to
// the description. Pictures: "<data path>meta/achievement_0<n>.pxt" (n
// counted from 0) or the social trophy's own texture; a picture that cannot
// be loaded leaves the locked picture (one log line).
#include "base/embeddedstring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/Components/TableSwitchComponent.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"

class cDynamicTextComponent;
class cGUIAreaLayoutComponent;
class cTableSwitchInterface;
namespace GUI {
class cGUILayoutLinear;
}

class cTrophyIconComponent : public cGUIButtonComponent {
    RTI_DECLARE_CLASS(cTrophyIconComponent)
public:
    static constexpr int KeyCapacity = 64;
    // The event an icon reports when it takes the focus (beside event 1).
    static constexpr int EventSelected = 1001;
    // The focus-move sound.
    static constexpr int FocusSFX = 2;

    cTrophyIconComponent();
    cTrophyIconComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                         const Qv::PureString& path, int id);
    ~cTrophyIconComponent() override;

    void PostInitialize() override { SetupNodes(); }
    // Once until deactivated: shown, "in" played, the picture loaded.
    void Activate() override;
    // Waits for "Anim" to stop; follows unlocks (the handler's change counter).
    void Update(float dt) override;
    void Deactivate() override;
    // Everything about the trophy forgotten; default picture; hidden.
    void Deactivated() override;
    void SetupNodes() override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;

    // The trophy of the icon's trophy index for the table (a social trophy
    // group's id or a catalogue table at the index).
    void OnTableChanged(int tableId, int catalogueIndex);
    // Loads the trophy's picture and shows it when the trophy is unlocked.
    void ChangeTrophyTexture();
    void SetSelected(bool selected, bool immediate);
    // The texts of the keys (empty for an empty key).
    Qv::PureUcs2 GetName() const;
    Qv::PureUcs2 GetDescription() const;

    bool IsAnimating() const { return (m_Flags & FlagProcessing) != 0; }
    bool IsSelected() const { return m_Selected; }
    bool IsUnlocked() const { return m_Unlocked; }
    int GetAchievementId() const { return m_AchievementId; }
    Qv::PureString GetNameKey() const { return m_NameKey.view(); }
    Qv::PureString GetDescriptionKey() const { return m_DescriptionKey.view(); }
    Qv::PureString GetDoneKey() const { return m_DoneKey.view(); }
    // The picture's path of the last load (empty: none asked).
    const Qv::String& GetTexturePath() const { return m_TexturePath; }
    // Whether the plane shows the trophy's own picture.
    bool ShowsTrophyPicture() const;

    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::AreaOf(m_Area); }

    int m_TrophyIndex = 0;
    int m_AchievementId = -1;
    int m_TableId = -1;
    int m_CatalogueIndex = -1;
    int m_ChangeCounter = -1;
    Qv::EmbeddedString<KeyCapacity> m_NameKey;
    Qv::EmbeddedString<KeyCapacity> m_DescriptionKey;
    Qv::EmbeddedString<KeyCapacity> m_DoneKey;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_FocusAnim;
    cGUIQVTexture m_Texture;
    bool m_HasTexture = false;
    Qv::String m_TexturePath;
    int m_InClip = -1;
    int m_OutClip = -1;
    int m_SelectClip = -1;
    int m_DefaultClip = -1;
    int m_FocusSelectClip = -1;
    int m_FocusDefaultClip = -1;
    bool m_Selected = false;
    bool m_Unlocked = false;
    tTOVAutoNavInterface<cTrophyIconComponent> m_AutoNav{this};

private:
    // Picture 1 forced, or picture 0 only when another is bound.
    void ShowDefaultPicture(bool force);
    void ShowUnlockState();
    void ReleaseTexture();
};

class cTrophyScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cTrophyScreen)
public:
    static constexpr int IconCount = 5;
    static constexpr int ComponentArea = 5;
    static constexpr int ComponentTableSwitch = 6;
    static constexpr int ComponentName = 7;
    static constexpr int ComponentDescription = 8;
    static constexpr int ComponentBack = 9;
    static constexpr int ChangeFrames = 45;

    enum eChangeState : int {
        eChange_Entering = 0,
        eChange_Shown = 1,
        eChange_Leaving = 2,
        eChange_Switching = 3,
    };

    cTrophyScreen();
    ~cTrophyScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void Activate(int param) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int param) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void AddArtificalNavNodes(tTOVAutoNavList& list) override;

    void OnTableChanged();
    void ProcessTableChange();
    void ActivateTableTrophies();
    void UpdateSelectedTrophyInfo();
    void OnSwitchFocus(bool toggleRow);
    void SetupArtificalNavNodes();
    // The switch's extra options: one per social trophy group.
    void AddSocialTrophiesOption(cTableSwitchComponent::OptionList& options);

    void SetTableSwitchClass(const Qv::String& name);

    // --- state
    int GetTableId() const { return m_TableId; }
    int GetCatalogueIndex() const { return m_CatalogueIndex; }
    int GetChangeState() const { return m_ChangeState; }
    int GetCountdown() const { return m_Countdown; }
    int GetShownCount() const { return m_ShownCount; }
    cTrophyIconComponent* GetShownIcon(int i) const { return i >= 0 && i < m_ShownCount ? m_Shown[i] : nullptr; }
    cTrophyIconComponent* GetIcon(int i) const { return i >= 0 && i < IconCount ? m_Icons[i] : nullptr; }
    cTrophyIconComponent* GetSelectedIcon() const { return m_Selected; }
    cTableSwitchInterface* GetTableSwitch() const { return m_TableSwitch; }
    cDynamicTextComponent* GetNameText() const { return m_NameText; }
    cDynamicTextComponent* GetDescriptionText() const { return m_DescriptionText; }
    // "Root.TrophyPanel.NoTrophyText" is set visible.
    bool IsNoTrophyTextShown() const;
    bool AreTrophiesFocused() const { return m_TrophiesFocused; }
    bool GetRowFlag() const { return m_RowFlag; }
    void SetFocusFlagsForTest(bool row, bool trophies)
    {
        m_RowFlag = row;
        m_TrophiesFocused = trophies;
    }
    // The number of moves in the focused row (keys 5 and 6) so far.
    int GetRowMoves() const { return m_RowMoves; }

    bool m_UseLayout = true;
    bool m_UseFocusToSwitch = true;
    bool m_UseAnimatedChange = false;

private:
    bool AnyShownAnimating(bool orActive) const;
    void FocusIcon(cTrophyIconComponent* icon);
    void MoveInRow(Qv::u32 code);
    void ClearTexts();

    cClassRTIBase* m_TableSwitchClass = nullptr;
    int m_TableId = -1;
    int m_CatalogueIndex = -1;
    // The table the switch was given on activation: its own first report of
    // it is no change.
    int m_InitialTable = -1;
    int m_InfoState = 0;
    // Whether the texts shown are those of an unlocked trophy.
    bool m_InfoUnlocked = false;
    int m_Countdown = 0;
    eChangeState m_ChangeState = eChange_Switching;
    int m_RowMoves = 0;
    cTrophyIconComponent* m_Selected = nullptr;
    bool m_TrophiesFocused = false;
    bool m_RowFlag = false;
    cTableSwitchInterface* m_TableSwitch = nullptr;
    cTrophyIconComponent* m_Icons[IconCount] = {};
    cTrophyIconComponent* m_Shown[IconCount] = {};
    int m_ShownCount = 0;
    cDynamicTextComponent* m_NameText = nullptr;
    cDynamicTextComponent* m_DescriptionText = nullptr;
    cGUIAreaLayoutComponent* m_AreaLayout = nullptr;
    GUI::cGUILayoutLinear* m_Layout = nullptr;
    GUI::cGUIEmbeddedNavigationLayout m_IconRow;
    cTOVArtificalAutoNavGroupNode m_GroupNode;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_NoTrophyText;
    cGUIQVMovieNodeOwner m_AreaNode;
};
