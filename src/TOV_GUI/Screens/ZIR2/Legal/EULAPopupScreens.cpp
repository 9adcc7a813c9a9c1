/*
 * Runs the two legal-terms popups, from building their buttons to closing with a result. Each
 * popup is a pair: a message-box instance that carries the screen name, and a screen that puts
 * button components on the movie's nodes. On activation the screen looks up the instance shown on
 * its popup layer and keeps it. Presses then arrive by button id, and the screen either closes
 * with a result or opens a text or link and stays up.
 */
#include "TOV_GUI/Screens/ZIR2/Legal/EULAPopupScreens.h"

#include "base/log.h"

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "Process/QP/iOSViewEULAProcess.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/ZIR2/EULAPopupScreenButton.h"
#include "shell_utils.h"
#include "voz_handler.h"

namespace {

// The shown instance of the popup layer when it is of the popup's kind.
template<class I>
I* ShownInstance(GUI::cGUIScreenCollection* collection, const char* popup)
{
    // A null collection, another kind of layer and an instance of the other popup all end as null
    // here, because dynamic_cast passes null through. They share the one warning below, and the
    // caller carries on with a null instance.
    auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(collection);
    auto* instance = layer ? dynamic_cast<I*>(layer->GetShownInstance()) : nullptr;
    if (!instance)
        GUI::log_gui.log_(Qv::LogWarning, "%n popup shown without its instance", Qv::PureString(popup));
    return instance;
}

cEULAPopupScreenButton* FindButton(GUI::cGUIComponentGroup* group, int id)
{
    // The screens keep no pointers to their buttons, so every lookup goes through the component
    // group by id. A missing group, or a component that is not a cEULAPopupScreenButton, gives
    // null, and callers must check for it.
    if (!group)
        return nullptr;
    return dynamic_cast<cEULAPopupScreenButton*>(group->GetComponent(id, &cEULAPopupScreenButton::s_ClassRTI));
}

// Opens a remote-data address in the browser; an empty one opens nothing.
void OpenRemoteLink(const Qv::String& address)
{
    if (address.length() == 0)
        return;
    openLink(address);
}

} // namespace

// ---------------------------------------------------------------------------
// The instances

cShowEULAStartMBoxInstance::cShowEULAStartMBoxInstance() : cGUIPopupScreenMBoxInstance(Qv::String(ScreenName), 0) {}
cShowEULAStartMBoxInstance::~cShowEULAStartMBoxInstance() = default;

cShowEULAMBoxInstance::cShowEULAMBoxInstance() : cGUIPopupScreenMBoxInstance(Qv::String(ScreenName), 0) {}
cShowEULAMBoxInstance::~cShowEULAMBoxInstance() = default;

// ---------------------------------------------------------------------------
// cShowEULAStartPopupScreen

RTI_DEFINE_CLASS(cShowEULAStartPopupScreen)
void cShowEULAStartPopupScreen::InitClass(cClassRTIBase* rti, cShowEULAStartPopupScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

cShowEULAStartPopupScreen::cShowEULAStartPopupScreen() = default;
cShowEULAStartPopupScreen::~cShowEULAStartPopupScreen() = default;

cEULAPopupScreenButton* cShowEULAStartPopupScreen::GetButton(int id) const { return FindButton(m_ComponentGroup, id); }

void cShowEULAStartPopupScreen::OnInitialize(Qv::LoadRepository&)
{
    // Without a screen or a group no button is made at all, and the navigation layout gets no
    // default node.
    if (!m_Screen || !m_ComponentGroup)
        return;
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    // Only Continue is kept in a local, because its navigation node becomes the default one below.
    // The id given here is the one OnComponentEvent switches on.
    auto* first = new cEULAPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Continue"),
                                             ButtonContinue, true);
    new cEULAPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Info"), ButtonInfo, true);
    // Exit only where the movie offers it.
    const Qv::PureString exitPath("Root.Window.Exit");
    // The movie pointer is tested before it is asked for the node, so a screen without a movie
    // simply gets no Exit button.
    if (movie && movie->GetNode(exitPath))
        new cEULAPopupScreenButton(m_ComponentGroup, movie, exitPath, ButtonExit, true);
    m_Screen->AutoRegisterTouchableComponents(false);
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(&first->GetNavNode());
}

void cShowEULAStartPopupScreen::StartActivation()
{
    // Taken before the base step, so code reached from there already sees this activation's
    // instance through GetInstance(). Each activation overwrites the previous value, with null if
    // the lookup fails.
    m_Instance = ShownInstance<cShowEULAStartMBoxInstance>(m_Collection, "start legal-terms");
    cPopupScreenBase::StartActivation();
}

void cShowEULAStartPopupScreen::OnComponentEvent(int event, int id)
{
    // Only event 0 acts on a button; other events are dropped before the id is looked at.
    if (event != 0)
        return;
    switch (id) {
    case ButtonContinue:
        // Button ids and results have equal numbers in this popup, but they are separate enums.
        // Keep the explicit mapping: in the licence popup ButtonAccept is 0 while its result is 6.
        Close(cShowEULAStartMBoxInstance::ResultContinue);
        break;
    case ButtonInfo:
        Close(cShowEULAStartMBoxInstance::ResultInfo);
        break;
    case ButtonExit:
        Close(cShowEULAStartMBoxInstance::ResultExit);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// cShowEULAPopupScreen

RTI_DEFINE_CLASS(cShowEULAPopupScreen)
void cShowEULAPopupScreen::InitClass(cClassRTIBase* rti, cShowEULAPopupScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

cShowEULAPopupScreen::cShowEULAPopupScreen() = default;
cShowEULAPopupScreen::~cShowEULAPopupScreen() = default;

cEULAPopupScreenButton* cShowEULAPopupScreen::GetButton(int id) const { return FindButton(m_ComponentGroup, id); }

void cShowEULAPopupScreen::OnInitialize(Qv::LoadRepository&)
{
    if (!m_Screen || !m_ComponentGroup)
        return;
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    // All four buttons are made unconditionally, unlike Exit in the start popup.
    new cEULAPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.ButtonEULA"), ButtonEULA, true);
    new cEULAPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.ButtonCodeOfConduct"),
                               ButtonCodeOfConduct, true);
    new cEULAPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.ButtonPrivacyPolicy"),
                               ButtonPrivacyPolicy, true);
    auto* accept =
        new cEULAPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Accept"), ButtonAccept, true);
    m_Screen->AutoRegisterTouchableComponents(false);
    // Accept is the default node although it is created last, so the order of creation does not
    // decide the focus.
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(&accept->GetNavNode());
}

void cShowEULAPopupScreen::StartActivation()
{
    // The text only names the popup in the warning; the template argument decides which instance
    // type is accepted.
    m_Instance = ShownInstance<cShowEULAMBoxInstance>(m_Collection, "licence");
    cPopupScreenBase::StartActivation();
}

void cShowEULAPopupScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    switch (id) {
    case ButtonEULA:
        // Runs by itself (the process manager holds it).
        new ciOSViewEULAProcess();
        break;
    case ButtonCodeOfConduct:
        // The address is read from the configuration at each press, so a value that changes while
        // the popup is up is used by the next press.
        OpenRemoteLink(gVOZHandler.m_Config.EULA.CodeOfConductLink);
        break;
    case ButtonPrivacyPolicy:
        OpenRemoteLink(gVOZHandler.m_Config.EULA.PrivacyPolicyLink);
        break;
    case ButtonAccept:
        Close(cShowEULAMBoxInstance::ResultAccept);
        break;
    default:
        break;
    }
}

// The base class's back handling is not called, so Back only leads to the reminder. A further Back
// is ignored while the last box has neither ended nor has a valid close event; once either holds,
// a new box replaces it in m_EnforceBox.
void cShowEULAPopupScreen::OnDefaultBack()
{
    // One reminder at a time.
    if (m_EnforceBox && !m_EnforceBox->IsEnded() && !m_EnforceBox->IsCloseEventValid())
        return;
    m_EnforceBox = new cGUIMsgBoxProcess(Qv::PureString("EULA_ENFORCE"), 1, 1, 0);
    m_EnforceBox->AddFunction(Qv::PureString("GUI_BACK"), 0);
}
