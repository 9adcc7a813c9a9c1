#pragma once
// cSimpleGUIButtonComponent: a minimal button for popups. A "Selection"
// node shows while it is focused and an optional "FocusAnim" plays its
// "select" and "default" clips with the focus; "ButtonText" and "Text" are
// bound for the owner to fill. It sends no focus events.
#include "TOV_GUI/Components/GUIButtonComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

class cSimpleGUIButtonComponent : public cGUIButtonComponent {
    RTI_DECLARE_CLASS(cSimpleGUIButtonComponent)
public:
    cSimpleGUIButtonComponent();
    cSimpleGUIButtonComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                              const Qv::PureString& path, int id);
    ~cSimpleGUIButtonComponent() override;

    void PostInitialize() override { SetupNodes(); }
    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;
    void OnFocused() override;
    void OnFocusLost() override;
    // The caption's text fitted into ButtonText and placed at its rectangle
    // (while the button shows).
    void SetCaption(const Qv::PureUcs2& text) { FitCaption(m_ButtonText, text); }

    cGUIQVMovieNodeOwner m_Selection;
    cGUIQVMovieNodeOwner m_ButtonText;
    cGUIQVMovieNodeOwner m_Text;
    cGUIQVMovieNodeOwner m_FocusAnim;

    // Automatic focus navigation: the button's node, over its area.
    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const { return TOVAutoNav::AreaOf(m_Area); }
    tTOVAutoNavInterface<cSimpleGUIButtonComponent> m_AutoNav{this};

protected:
    // Plays the named clip of FocusAnim from its start, when it has it.
    void PlayFocusClip(const char* name);
};
