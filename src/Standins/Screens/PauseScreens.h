#pragma once
// Stand-in of the pause screens over a running table until they land: two
// buttons, "Root.Resume" (caption "RESUME"), which closes the pause menu and
// lets the table run on, and "Root.Exit" (caption "MAINMENU"), which leaves
// the table for the main menu. The pause screens of every game type, the
// avatar and the skin-only screen use it.
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"

class cSimpleGUIButtonComponent;

class cPauseScreen : public cOrientedScreenHandler {
    RTI_DECLARE_CLASS(cPauseScreen)
public:
    enum { ResumeButtonId = 1, ExitButtonId = 2 };
    static constexpr const char* ResumeKey = "RESUME";
    static constexpr const char* ExitKey = "MAINMENU";

    cPauseScreen() = default;

    void OnInitialize(Qv::LoadRepository& repository) override;
    // The captions, once the movie shows.
    void StartActivation() override;
    void OnComponentEvent(int event, int id) override;

    cSimpleGUIButtonComponent* GetResumeButton() const { return m_Resume; }
    cSimpleGUIButtonComponent* GetExitButton() const { return m_Exit; }

private:
    cSimpleGUIButtonComponent* m_Resume = nullptr;
    cSimpleGUIButtonComponent* m_Exit = nullptr;
};
