/*
 * Opens the result screen of a finished game by name, at once or after a wait. Request first drops
 * an older wait, then either calls ActivateNow or starts a process that tests on each of its steps
 * whether the initials entry has closed and then takes the same route through ActivateNow.
 * s_Waiting is the state they share: it names the one process whose request still counts, and a
 * process that no longer finds itself there ends without opening anything.
 */
#include "TOV_GUI/Screens/ZIR2/ResultActivation.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/PlatformLib/Process.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "base/format.h"

namespace {

bool Holds(GUI::cGUIScreenCollection* layer, const Qv::PureString& screen)
{
    return layer && layer->FindScreenByName(screen) >= 0;
}

bool ActivateNow(const char* name, unsigned int param)
{
    const Qv::PureString screen(name);
    cRunningTableGame* game = cRunningTableGame::Get();
    cGUIPauseMenuObject* menu = game ? game->GetRunningPauseMenu() : nullptr;
    if (menu && Holds(dynamic_cast<GUI::cGUIScreenCollection*>(menu->GetPauseScreenLayer()), screen)) {
        // The pause menu's way: an entry point when its layer is up already.
        menu->Activate(screen, param);
        return true;
    }
    // FindLayer looks into the pause menu's layer again, but that test has just failed, so what it
    // can find here is the layer "Screens".
    if (GUI::cGUIScreenCollection* layer = ResultActivation::FindLayer(screen)) {
        layer->Activate(screen, param);
        return true;
    }
    GUI::log_gui.log_(Qv::LogWarning, "the game ended without a screen layer holding %n", screen);
    return false;
}

class cResultActivationProcess;
cResultActivationProcess* s_Waiting = nullptr;

class cResultActivationProcess : public PlatformLib::Process {
public:
    cResultActivationProcess(const char* screen, unsigned int param, const cRunningTableGame* game)
        : PlatformLib::Process(Qv::PureString("cResultActivationProcess"), true),
          m_Screen(screen), m_Param(param), m_Game(game)
    {
        s_Waiting = this;
    }
    ~cResultActivationProcess() override
    {
        // A newer request may have put its own process here by now; clearing without the test
        // would drop that one's wait.
        if (s_Waiting == this)
            s_Waiting = nullptr;
    }

    bool OnWork(double) override
    {
        if (s_Waiting != this)
            return true;
        // This must come before the call on m_Game below: the pointer is only compared here, and a
        // table game that has left must not be called.
        if (cRunningTableGame::Get() != m_Game) {
            GUI::log_gui.log_(Qv::LogWarning, "the table left before its result %n could show",
                              Qv::PureString(m_Screen));
            s_Waiting = nullptr;
            return true;
        }
        if (m_Game && m_Game->IsInitialsEntryOpen())
            return false;
        s_Waiting = nullptr;
        ActivateNow(m_Screen, m_Param);
        return true;
    }

private:
    // Only the pointer is kept, so the name must outlive the wait, as a string literal does.
    const char* m_Screen;
    unsigned int m_Param;
    const cRunningTableGame* m_Game;
};

} // namespace

namespace ResultActivation {

GUI::cGUIScreenCollection* FindLayer(const Qv::PureString& screen)
{
    if (cRunningTableGame* game = cRunningTableGame::Get())
        if (cGUIPauseMenuObject* menu = game->GetRunningPauseMenu()) {
            auto* layer = dynamic_cast<GUI::cGUIScreenCollection*>(menu->GetPauseScreenLayer());
            if (Holds(layer, screen))
                return layer;
        }
    Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens"));
    auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(layer.get());
    return Holds(screens, screen) ? screens : nullptr;
}

bool Request(const char* screen, unsigned int param)
{
    Cancel();
    const cRunningTableGame* game = cRunningTableGame::Get();
    if (game && game->IsInitialsEntryOpen()) {
        PlatformLib::PPtr<cResultActivationProcess> process(new cResultActivationProcess(screen, param, game));
        process->Start();
        return false;
    }
    return ActivateNow(screen, param);
}

bool IsWaiting() { return s_Waiting != nullptr; }

void Cancel() { s_Waiting = nullptr; }

} // namespace ResultActivation
