/*
 * Passes the screen's life-cycle steps on to a menu host and carries out what the options of its
 * menu set ask for. Initialisation has to come first, since it gives the host the interface object
 * and the component pool that the later activation, update and event steps rely on. A menu change
 * is only requested here and takes effect through the host's Update. Starting a game takes two
 * steps that share m_GameType: StartGame(int) stores it, and StartGame() reads it when the
 * tutorial process calls back.
 */
#include "Standins/Screens/MenuScreen.h"

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Standins/Screens/StartGameProcess.h"
#include "Standins/StandinCalls.h"
#include "TOV_GUI/Screens/ZIR2/BookScreen.h"
#include "TOV_GUI/TutorialProcess.h"
#include "base/format.h"
#include "base/log.h"
#include "online_seam.h"
#include "table_info_holder.h"

RTI_DEFINE_CLASS(cMenuScreen)
void cMenuScreen::InitClass(cClassRTIBase* rti, cMenuScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
    rti->AddProperty(RTIManualObjPtrProperty("MenuSet", p, &cMenuScreen::SetMenuSet, &cMenuScreen::GetMenuSet));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::ActivateMenu>("ActivateMenu", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::NavToScreen>("NavToScreen", p));
    // The cast picks the overload that takes the type, as StartGame also exists without a
    // parameter.
    rti->AddProperty(RTIFunctionProperty<static_cast<void (cMenuScreen::*)(int)>(&cMenuScreen::StartGame)>(
        "StartGame", p));
    rti->AddProperty(RTIFunctionProperty<&cMenuScreen::ShowHowToPlay>("ShowHowToPlay", p));
}

GUI_MENU_INTERFACE_DEFINE(cMenuScreen)

namespace {

void Record(const char* operation, int value)
{
    Qv::EmbeddedString<96> text;
    text.format(Qv::PureString("cMenuScreen::%n %n"), Qv::PureString(operation), value);
    Standins::recordCall(text.view());
}

} // namespace

cMenuScreen::~cMenuScreen() = default;

cGUIMenuInterface* cMenuScreen::CreateMenuInterface() { return new tGUIMenuInterface<cMenuScreen>(this); }

void cMenuScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cDelayedActivationScreen::OnInitialize(repository);
    // An interface that is already set is kept. CreateMenuInterface is virtual, so a derived
    // screen's own class is used here.
    if (!m_MenuHost.GetInterface())
        m_MenuHost.SetInterface(CreateMenuInterface());
    // The pool is made only while it is empty and a screen is at hand, since its components are
    // built on that screen's movie.
    if (GUI::cGUIScreen* screen = GetScreen(); screen && m_MenuHost.GetPool().isEmpty()) {
        m_MenuHost.CreatePool(GetComponentGroup(), screen->GetMovie());
        // The pool's buttons, choosers and sliders take touches and drags
        // through the screen's touch handler (only these: a derived screen
        // registers its own components).
        const Qv::DynamicArray<cBasicGUIComponent*>& pool = m_MenuHost.GetPool();
        // A null entry, or a component without the touch interface, gives a null receiver and is
        // passed over.
        for (Qv::s32 i = 0; i < pool.getCount(); ++i)
            if (auto* receiver = pool[i] ? pool[i]->GetInterface<GUI::cGUITouchInputHandler>() : nullptr)
                receiver->AddTo(&screen->GetTouchHandler());
    }
}

void cMenuScreen::StartActivation()
{
    cDelayedActivationScreen::StartActivation();
    m_MenuHost.ActivateMenu(0, GetOrientation());
}

void cMenuScreen::OnUpdate(float dt)
{
    cDelayedActivationScreen::OnUpdate(dt);
    m_MenuHost.Update(GetOrientation());
}

void cMenuScreen::OnComponentEvent(int event, int id)
{
    cDelayedActivationScreen::OnComponentEvent(event, id);
    m_MenuHost.OnComponentEvent(event, id);
}

void cMenuScreen::ActivateMenu(int menu) { m_MenuHost.RequestMenu(menu); }

void cMenuScreen::SetDefaultFocused(cBasicGUIComponent* component)
{
    m_DefaultFocused = component;
    GUI::cGUINavigationLayout* layout = GetNavigationLayout();
    if (!layout)
        return;
    // A null component, or one without a navigation node, clears the layout's default node instead
    // of leaving the former one in place. m_DefaultFocused has taken the component by then in
    // either case.
    auto* navigable = dynamic_cast<cBasicNavComponent*>(component);
    layout->SetDefaultNode(navigable ? &navigable->GetNavNode() : nullptr);
    layout->CheckFocusedObject(false);
}

int cMenuScreen::CheckOnline(cGUIMenuOption*) { return 1; }

int cMenuScreen::CheckTable() { return 1; }

void cMenuScreen::NavToScreen(const Qv::PureString& screen, int flags)
{
    if (GUI::cGUIScreenCollection* collection = GetCollection())
        collection->NavForward(screen, static_cast<unsigned int>(flags), 0);
}

void cMenuScreen::NavBack(int) { OnDefaultBack(); }

void cMenuScreen::StartPurchase(int param) { Record("StartPurchase", param); }
void cMenuScreen::OpenEula() { Standins::recordCall(Qv::PureString("cMenuScreen::OpenEula")); }
void cMenuScreen::OpenPrivacyPolicy() { Standins::recordCall(Qv::PureString("cMenuScreen::OpenPrivacyPolicy")); }
void cMenuScreen::OpenCodeOfConduct() { Standins::recordCall(Qv::PureString("cMenuScreen::OpenCodeOfConduct")); }
void cMenuScreen::RestorePurchases() { Standins::recordCall(Qv::PureString("cMenuScreen::RestorePurchases")); }
void cMenuScreen::ManagePersonalData() { Standins::recordCall(Qv::PureString("cMenuScreen::ManagePersonalData")); }

void cMenuScreen::ShowHowToPlay(int)
{
    if (!cBookScreen::ShowHowToPlay(GetCollection()))
        GUI::log_gui.log_(Qv::LogWarning, "menu screen: the how-to-play book cannot be shown (no book screen or no pages)");
}

void cMenuScreen::StartGame(int gameType)
{
    // The type has to be stored before the process is created, because the call-back has no
    // parameter and reads it from here. A start with 3 stores 3, and Create later gets 3 as its
    // game type.
    m_GameType = gameType;
    // The process manager owns it.
    new cTutorialProcess(this);
}

void cMenuScreen::StartGame()
{
    // The game-server facade's state above 1 is connected.
    const bool offline = GetOnlineServices().GetGameServerState() <= 1;
    // With state 1 and type 0, offline is true and Create picks the offline process; with state 2
    // it picks the single-game one. The last argument says that this is not a restart.
    cMEKStartGameBaseProcess::Create(gActiveTableID, m_GameType, offline, false);
}
