#pragma once
// A trophy tile for GUI configurations: a button with "Area", "TrophyName",
// "TrophyDesc" and "Icon" that shows one trophy of a trophy group (its
// group id and its index among the group's trophies): the name, the
// unlocked text once unlocked (else the description) and the trophy's
// picture only once unlocked. Nothing in the program assigns a tile its
// trophy yet, so a tile shows none: its texts stay empty and its icon the
// node's default picture. Taking the focus fires the events 1 and 1001; a
// touch entering it takes the focus.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

class cGUIQVTexture;

class cLarkTrophyIconComponent : public cGUIButtonComponent {
    RTI_DECLARE_CLASS(cLarkTrophyIconComponent)
public:
    static constexpr int EventSelected = 1001;

    cLarkTrophyIconComponent() = default;
    cLarkTrophyIconComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                             const Qv::PureString& path, int id);
    ~cLarkTrophyIconComponent() override;

    void PostInitialize() override { SetupNodes(); }
    // Shown, touchable, the assigned trophy on show.
    void Activate() override;
    void Deactivate() override;
    // Hidden, not touchable, no trophy, the default picture.
    void Deactivated() override;
    void SetupNodes() override;
    void OnFocused() override;
    void OnTouchEnter(int touchId) override;

    // The trophy to show (a group id and an index into its trophies), shown
    // at once; none (-1) clears the texts and shows the default picture.
    void SetTrophy(int groupId, int index);
    void Refresh();

    int GetGroupId() const { return m_GroupId; }
    int GetIndex() const { return m_Index; }

    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::AreaOf(m_Area); }
    tTOVAutoNavInterface<cLarkTrophyIconComponent> m_AutoNav{this};

    cGUIQVMovieNodeOwner m_Name;
    cGUIQVMovieNodeOwner m_Desc;
    cGUIQVMovieNodeOwner m_Icon;

private:
    void ShowDefaultPicture();

    int m_GroupId = -1;
    int m_Index = -1;
    cGUIQVTexture* m_Picture = nullptr;
};
