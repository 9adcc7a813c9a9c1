#include "TOV_GUI/TutorialProcess.h"

#include "Events/Vocabulary/SessionEvents.h"
#include "GUI/GUI.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "Game/TOVGame.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "TOV_GUI/Screens/ZIR2/TutorialLayer.h"
#include "TOV_GUI/GUIDefaultMsgBoxInstance.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "user_profile.h"

namespace {

Qv::u8& TutorialOfferedFlag() { return userProfile.m_AA.m_Values.flags[UserProfileAASection::kFirstTutorialDone]; }

// The GUI root's tutorial layer, or null (none, or a layer of another class).
cTutorialLayer* FindTutorialLayer()
{
    const Qv::SharedPointer<GUI::cGUILayer> layer =
        GUI::gGUI.GetGUILayerByName(Qv::PureString(cTutorialProcess::LayerName));
    return dynamic_cast<cTutorialLayer*>(layer.get());
}

using TOVGUIHelpers::IsRunning;

} // namespace

cTutorialProcess::cTutorialProcess(cMenuScreen* screen)
    : PlatformLib::Process(Qv::PureString("cTutorialProcess"), true), m_MenuScreen(screen)
{
}

cTutorialProcess::~cTutorialProcess() = default;

bool cTutorialProcess::IsTutorialOffered() { return TutorialOfferedFlag() == 1; }

bool cTutorialProcess::OnWork(double)
{
    switch (m_State) {
    case StateDecide:
        Decide();
        return false;
    case StateOffer:
        // A box that ended without a choice (a tap beside it) ends the offer:
        // no game starts and the next start offers again.
        if (m_OfferBox && !IsRunning(m_OfferBox->GetState())) {
            m_OfferBox = nullptr;
            return true;
        }
        return false;
    case StateTutorial: {
        // Without a tutorial layer there is nothing to wait for.
        const cTutorialLayer* layer = FindTutorialLayer();
        if (!layer || !layer->IsActive())
            m_State = StateStartGame;
        return false;
    }
    default:
        // Saved every time, also when nothing changed.
        userProfile.forceWrite(true);
        if (m_MenuScreen)
            m_MenuScreen->StartGame();
        return true;
    }
}

void cTutorialProcess::Decide()
{
    // Unless a later step changes it, the game starts on the next frame.
    m_State = StateStartGame;
    if (IsTutorialOffered())
        return;
    cQGSOnlineConfigBase* config = &cQGSOnlineConfigBase::Current();
    if (!config->IsTutorialEnabled())
        return;
    if (config->IsForceTutorialPopUp()) {
        OnTutorialOk(nullptr);
        return;
    }
    // A box that no layer can show would end at once without an answer and
    // the player would press "Play" to no effect: without one the game
    // starts, and the offer waits for a start that can ask.
    if (!cGUIMsgBoxHandler::FindShower(&cGUIDefaultMsgBoxHandlerInterface::s_ClassRTI)) {
        GUI::log_gui.log_(Qv::LogWarning, "tutorial offer: no layer shows message boxes; the game starts without it");
        return;
    }
    m_State = StateOffer;
    m_OfferBox = new cGUIMsgBoxProcess(Qv::PureString(OfferKey), 0, 1, 0);
    using Function = cGUIMsgBoxProcess::Function;
    m_OfferBox->AddFunction(Qv::PureString(YesKey), 0, Function::create<&cTutorialProcess::OnTutorialOk>(this), 0);
    m_OfferBox->AddFunction(Qv::PureString(NoKey), 1, Function::create<&cTutorialProcess::OnTutorialCancel>(this), 0);
}

void cTutorialProcess::OnTutorialOk(cGUIMsgBoxProcess*)
{
    m_State = StateTutorial;
    TutorialOfferedFlag() = 1;
    if (cTutorialLayer* layer = FindTutorialLayer())
        layer->Activate(Qv::PureString(Source));
}

void cTutorialProcess::OnTutorialCancel(cGUIMsgBoxProcess*)
{
    m_State = StateStartGame;
    TutorialOfferedFlag() = 1;
    cTutorialSkippedEvent event;
    event.Trigger();
}
