/*
 * Makes up to two buttons from the nodes the movie has, sets their captions as the screen starts
 * its activation, and turns their clicks into calls on the current pause menu. OnInitialize has to
 * run before the other steps, since it creates the buttons with the ids that OnComponentEvent
 * compares. A button whose node is not there stays null, and the later steps test for that.
 */
#include "Standins/Screens/PauseScreens.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/GUISFX.h"

RTI_DEFINE_CLASS(cPauseScreen)
void cPauseScreen::InitClass(cClassRTIBase* rti, cPauseScreen* p) { rti->AddParent<cOrientedScreenHandler>(p); }

void cPauseScreen::OnInitialize(Qv::LoadRepository&)
{
    // A movie without the buttons (the skin-only screen's) makes none.
    const Qv::SharedPointer<cGUIQVMovie>& movie = GetScreen()->GetMovie();
    // The node owner only tests whether the path exists; the button gets the movie and the path
    // itself.
    auto button = [this, &movie](const char* path, int id) -> cSimpleGUIButtonComponent* {
        cGUIQVMovieNodeOwner node;
        node.Set(movie, Qv::PureString(path));
        return node.IsValid() ? new cSimpleGUIButtonComponent(GetComponentGroup(), movie, Qv::PureString(path), id)
                              : nullptr;
    };
    m_Resume = button("Root.Resume", ResumeButtonId);
    m_Exit = button("Root.Exit", ExitButtonId);
    // The buttons take touches (a click) and the keys' focus, "Resume"
    // first.
    GetScreen()->AutoRegisterTouchableComponents(false);
    if (GUI::cGUINavigationLayout* layout = GetNavigationLayout()) {
        // Without a "Root.Resume" node the exit button becomes the default; without either, the
        // layout's default stays as it was.
        cSimpleGUIButtonComponent* first = m_Resume ? m_Resume : m_Exit;
        if (first)
            layout->SetDefaultNode(&first->GetNavNode());
    }
}

void cPauseScreen::StartActivation()
{
    cOrientedScreenHandler::StartActivation();
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (!holder)
        return;
    if (m_Resume)
        m_Resume->SetCaption(holder->GetText(Qv::PureString(ResumeKey)));
    if (m_Exit)
        m_Exit->SetCaption(holder->GetText(Qv::PureString(ExitKey)));
}

void cPauseScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    // Without a current pause menu a click has no effect, not even a sound.
    cGUIPauseMenuObject* menu = cGUIPauseMenuObject::GetCurrentMenu();
    if (!menu)
        return;
    if (id == ResumeButtonId) {
        gGUISFX.PlaySlot(cGUISFX::Press);
        menu->OnDeactivatePauseMenu();
    } else if (id == ExitButtonId) {
        gGUISFX.PlaySlot(cGUISFX::Home);
        menu->ChangeToMainMenu();
    }
}
