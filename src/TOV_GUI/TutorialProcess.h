#pragma once
// The tutorial offer before a single game started from a menu screen. The
// menu screen stores the game type and creates this process; on its first
// frame it decides whether the player is offered the tutorial (once per
// profile, when the server allows tutorials), asks with a box or opens the
// tutorial layer at once when the server forces it, waits for the answer or
// for the tutorial to close, and at the end saves the profile and lets the
// same menu screen start the game.
//
// States: 0 deciding (the first frame), 1 the offer box is up, 2 the
// tutorial layer is open, 3 starting the game.
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/PlatformLib/Process.h"

class cGUIMsgBoxProcess;
class cMenuScreen;

class cTutorialProcess : public PlatformLib::Process {
public:
    enum eState { StateDecide = 0, StateOffer = 1, StateTutorial = 2, StateStartGame = 3 };
    static constexpr const char* OfferKey = "FIRST_START_TUTORIAL";
    static constexpr const char* YesKey = "GUI_YES";
    static constexpr const char* NoKey = "GUI_NO";
    static constexpr const char* LayerName = "Tutorial";
    // What opened the tutorial, told to its layer.
    static constexpr const char* Source = "Button";

    // Registers itself with the process manager (it runs from the next frame
    // on, owned by the manager). The screen is not owned.
    explicit cTutorialProcess(cMenuScreen* screen);
    ~cTutorialProcess() override;

    bool OnWork(double dt) override;
    // The offer's yes (also called with no box when the tutorial is forced)
    // and no.
    void OnTutorialOk(cGUIMsgBoxProcess* box);
    void OnTutorialCancel(cGUIMsgBoxProcess* box);

    int GetTutorialState() const { return m_State; }
    cGUIMsgBoxProcess* GetOfferBox() const { return m_OfferBox.Get(); }
    cMenuScreen* GetMenuScreen() const { return m_MenuScreen; }

    // The profile's tutorial-offered flag: 1 once the offer was answered or
    // the tutorial started.
    static bool IsTutorialOffered();

private:
    void Decide();

    int m_State = StateDecide;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_OfferBox;
    cMenuScreen* m_MenuScreen;
};
