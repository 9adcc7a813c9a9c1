#include "Standins/Screens/MenuScreenServices.h"

#include "Standins/StandinCalls.h"
#include "game_flow.h"

RTI_DEFINE_CLASS_WITH(cZoruzozExitSessionEvent, tEventEmitterRTIClass)
void cZoruzozExitSessionEvent::InitClass(cClassRTIBase*, cZoruzozExitSessionEvent*) {}
void cZoruzozExitSessionEvent::Trigger()
{
    Standins::recordCall(Qv::PureString("cZoruzozExitSessionEvent"));
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS(cLoadingScreen)
void cLoadingScreen::InitClass(cClassRTIBase* rti, cLoadingScreen* p) { rti->AddParent<cOrientedScreenHandler>(p); }

cLoadingScreen::~cLoadingScreen() { delete m_Object; }

void cLoadingScreen::SetGFObject(GameFlowObject* object)
{
    if (object == m_Object)
        return;
    delete m_Object;
    m_Object = object;
}

void cLoadingScreen::StartActivation()
{
    GameFlowObject* object = m_Object;
    m_Object = nullptr;
    // The game flow owns it from here on (and deletes it when it refuses).
    if (object)
        gameFlow.changeTo(object);
}

GameFlowObject* CreateMainMenuGameFlowObject() { return nullptr; }
