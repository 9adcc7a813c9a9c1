/*
 * Runs the settings page for the nickname, the social sign-in, the profile's name and picture and
 * the push notifications. StartActivation copies the stored values into member fields, which the
 * menu rows reach through the properties registered in InitClass. Back and Home write the fields
 * back and leave at once, or first start a sync when user data is still dirty. The nickname change
 * and the sync are processes of their own: m_Pending names the one awaited, OnUpdate polls it, and
 * until it ends further Back, Home and nickname requests are ignored.
 */
#include "TOV_GUI/Screens/MEK/CommunicationsSettingsScreen.h"

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/MEK/MEKStatHandler.h"
#include "Process/MEK/MEKSyncExtraDataProcess.h"
#include "Process/PlatformLib/System.h"
#include "Process/QP/SendFeedbackMailProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSChangeNickNameProcess.h"
#include "Process/TextureManager.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/Screens/MEK/KORTableCollectionScreen.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "base/format.h"
#include "net.h"
#include "shell_utils.h"
#include "string_table.h"
#include "user_profile.h"

namespace CommSettingsScreen {

// The sign-out question is a plain box on channel 1.
constexpr Qv::s8 BoxPriority = 1;
constexpr int Yes = 0;
constexpr int No = 1;

// Returned by reference, so the same accessor serves for reading and writing.
// SetUsePushNotification stores only 0 or 1 here.
Qv::u8& PushNotificationSetting()
{
    return userProfile.m_AA.m_Values.flags[UserProfileAASection::kUsePushNotification];
}

// In spite of the field's name, this page keeps the choice to download the avatar in it:
// LoadSettingsData reads it and SaveSettingsData writes it.
Qv::u8& AvatarDownloadSetting() { return userProfile.m_Facebook.socialState; }

Qv::PureUcs2 KeyText(const char* key) { return TOVGUIHelpers::TableText(Qv::PureString(key)); }

} // namespace CommSettingsScreen

namespace CommSettings = CommSettingsScreen;

RTI_DEFINE_CLASS(cCommunicationsSettingsScreen)
void cCommunicationsSettingsScreen::InitClass(cClassRTIBase* rti, cCommunicationsSettingsScreen* p)
{
    rti->AddParent<cMenuScreen>(p);
    // This property and the next two are bound straight to their fields, so a change made through
    // them reaches the user record or the profile only in SaveSettingsData.
    rti->AddProperty(RTIProperty("UseFacebookName", RTI_MEMBER(p, m_UseFacebookName)));
    rti->AddProperty(RTIProperty("UseFacebookAvatar", RTI_MEMBER(p, m_UseFacebookAvatar)));
    rti->AddProperty(RTIProperty("DownloadFacebookAvatar", RTI_MEMBER(p, m_DownloadFacebookAvatar)));
    // Goes through a setter because this choice takes effect at once, not on leaving the page.
    rti->AddProperty(RTIManualProperty("UsePushNotification", p, &cCommunicationsSettingsScreen::SetUsePushNotification,
                                       &cCommunicationsSettingsScreen::GetUsePushNotification));
    // The quoted names are what the functions are looked up by, so renaming a method must leave
    // its string as it is.
    rti->AddProperty(RTIFunctionProperty<&cCommunicationsSettingsScreen::ChangeNickName>("ChangeNickName", p));
    rti->AddProperty(
        RTIFunctionProperty<&cCommunicationsSettingsScreen::GetChangeNickCaption>("GetChangeNickCaption", p));
    rti->AddProperty(RTIFunctionProperty<&cCommunicationsSettingsScreen::FBConnect>("FBConnect", p));
    rti->AddProperty(RTIFunctionProperty<&cCommunicationsSettingsScreen::FBDisconnect>("FBDisconnect", p));
    rti->AddProperty(
        RTIFunctionProperty<&cCommunicationsSettingsScreen::IsSignedInToFacebook>("IsSignedInToFacebook", p));
    rti->AddProperty(RTIFunctionProperty<&cCommunicationsSettingsScreen::IsSignedInToGoogle>("IsSignedInToGoogle", p));
    rti->AddProperty(
        RTIFunctionProperty<&cCommunicationsSettingsScreen::IsFBSettingDisabled>("IsFBSettingDisabled", p));
    rti->AddProperty(RTIFunctionProperty<&cCommunicationsSettingsScreen::IsFBButton>("IsFBButton", p));
    rti->AddProperty(RTIFunctionProperty<&cCommunicationsSettingsScreen::SwitchAccount>("SwitchAccount", p));
    rti->AddProperty(RTIFunctionProperty<&cCommunicationsSettingsScreen::UpdateSwitchAccountButton>(
        "UpdateSwitchAccountButton", p));
}

GUI_MENU_INTERFACE_DEFINE(cCommunicationsSettingsScreen)

RTI_DEFINE_CLASS(cCommunicationsSettingsScreenMenuInterface)
void cCommunicationsSettingsScreenMenuInterface::InitClass(cClassRTIBase* rti,
                                                           cCommunicationsSettingsScreenMenuInterface* p)
{
    rti->AddParent<tGUIMenuInterface<cCommunicationsSettingsScreen>>(p);
}

cCommunicationsSettingsScreen::cCommunicationsSettingsScreen() = default;

cCommunicationsSettingsScreen::~cCommunicationsSettingsScreen()
{
    // The registered delegate points at this screen, so it must go even if the screen is destroyed
    // without passing through Deactivated. The offline box needs no such step, as its button has
    // no callback.
    m_SignInHandler.Unregister();
    // An open question must not call back into a screen that is gone.
    if (m_SignOutBox)
        m_SignOutBox->Invalidate(false);
}

cGUIMenuInterface* cCommunicationsSettingsScreen::CreateMenuInterface()
{
    return new cCommunicationsSettingsScreenMenuInterface(this);
}

// Null without a component group and when the component found is of another class, so the result
// needs a check before use.
cButtonSetButton* cCommunicationsSettingsScreen::GetButton(int id) const
{
    return m_ComponentGroup ? dynamic_cast<cButtonSetButton*>(m_ComponentGroup->GetComponent(id)) : nullptr;
}

void cCommunicationsSettingsScreen::OnInitialize(Qv::LoadRepository& repository)
{
    GUI::cGUIScreen* screen = GetScreen();
    const Qv::SharedPointer<cGUIQVMovie> movie = screen ? screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    if (movie && m_ComponentGroup) {
        GUI::cGUILayoutLinear* layout =
            GUI::cGUILayoutLinear::MakeOwnedRow(GUI::cGUILayoutLinear::eAlign_Centre, 12);
        m_Area = new cGUIAreaLayoutComponent(m_ComponentGroup, movie, Qv::PureString("Root.Buttons.Menu01.Area"),
                                             IdArea, layout);
        // The layout and its parameter go with the component.
        m_Area->m_Owned.Add(cObjectPtr(layout, layout->GetClass()));
        m_Area->m_Owned.Add(cObjectPtr(layout->m_Params, layout->m_Params->GetClass()));
        // This runs before the three bottom buttons are made, so only the buttons already in the
        // group join the centred row. The cast passes over components of other classes.
        for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i)
            if (auto* button = dynamic_cast<cButtonSetButton*>(m_ComponentGroup->GetComponentByIndex(i)))
                layout->AddObject(&button->GetLayoutObject());

        auto make = [&](const char* path, int id) {
            return new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString(path), id, -1.0f);
        };
        // Only this button's pointer is kept, because it alone may have to be disabled below.
        cButtonSetButton* feedback = make("Root.SocialBottom.FeedbackButton", IdFeedback);
        make("Root.SocialBottom.FBButton", IdSocialPage);
        make("Root.SocialBottom.TwitterButton", IdMicroBlog);
        // Where no mail can be sent the button stays in place but cannot be used.
        if (!cSendFeedbackMailInternalProcess::CanSendMail())
            feedback->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    }
    // The base initialises after the components exist, and the touch registration follows once
    // both are done.
    cMenuScreen::OnInitialize(repository);
    if (screen)
        screen->AutoRegisterTouchableComponents(true);
}

void cCommunicationsSettingsScreen::SetupNodes()
{
    cMenuScreen::SetupNodes();
    if (GUI::cGUIScreen* screen = GetScreen())
        TOVScreenClips::BindOptional(m_SocialAnim, screen->GetMovie(), "Root.SocialBottom.Anim");
}

// ---------------------------------------------------------------------------
// Settings

void cCommunicationsSettingsScreen::SetUsePushNotification(int value)
{
    // The field keeps the value as given, while the telemetry state and the profile take 1 as on
    // and anything else as off.
    m_UsePushNotification = value;
    PlatformLib::GameServerTelemetryStates::StatePushNotificationEnabled().Set(value == 1);
    CommSettings::PushNotificationSetting() = value == 1 ? 1 : 0;
    userProfile.forceWrite(true);
}

void cCommunicationsSettingsScreen::LoadSettingsData()
{
    m_Stats = cMEKStatHandler::SharedUserStatsData();
    // Remembering the stamp now lets OnUpdate react only to data that arrives after this load.
    m_StatsStamp = m_Stats->m_Stamp;
    // While the record is not loaded the two fields keep what they held; OnUpdate fills them once
    // a newer stamp comes with a loaded record.
    if (m_Stats->m_Loaded) {
        m_UseFacebookName = m_Stats->m_Record.m_ShowSocialName;
        m_UseFacebookAvatar = m_Stats->m_Record.m_Communication;
    }
    Qv::Ucs2 name;
    gQANGameServer.GetUserName(name);
    m_NickName.set(name);
    m_DownloadFacebookAvatar = CommSettings::AvatarDownloadSetting();
}

void cCommunicationsSettingsScreen::SaveSettingsData()
{
    if (m_Stats && m_Stats->m_Loaded) {
        cMEKUserData& record = m_Stats->m_Record;
        // Marks the record dirty only on a real change: with 0 stored and 1 in the field it stores
        // 1 and sets the mark, and a second save with 1 does nothing. Leaving an untouched page
        // therefore adds no reason to sync.
        auto take = [&](Qv::u8& stored, Qv::u8 value) {
            if (stored != value) {
                stored = value;
                m_Stats->m_Dirty = true;
            }
        };
        take(record.m_ShowSocialName, Qv::u8(m_UseFacebookName));
        take(record.m_Communication, Qv::u8(m_UseFacebookAvatar));
        // The record holds a yes or no, so the field is reduced to that before the comparison.
        const bool push = m_UsePushNotification != 0;
        if (record.m_LocalOption != push) {
            record.m_LocalOption = push;
            m_Stats->m_Dirty = true;
        }
    }
    // The local profile is written even when the user record is not loaded, so this choice is kept
    // in that case too.
    CommSettings::AvatarDownloadSetting() = Qv::u8(m_DownloadFacebookAvatar);
    userProfile.forceWrite(true);
    // Called last, when the new avatar setting is already in place.
    TextureManager::Get()->CheckEnabled();
}

// ---------------------------------------------------------------------------
// Activation

void cCommunicationsSettingsScreen::StartActivation()
{
    // A re-activation for an orientation change keeps the pending process and its destination, so
    // turning the device during a sync does not cancel the way out.
    if (GetActivationParam() != ReactivationParam) {
        m_Pending = PendingNone;
        m_LeaveHome = false;
    }
    LoadSettingsData();
    // Paired with the Unregister in Deactivated, which runs for orientation changes as well; each
    // activation therefore registers anew.
    m_SignInHandler.Register(cFacebookHandler::Get()->m_SignInStateEvent,
                             Qv::Delegate<void(int)>::create<&cCommunicationsSettingsScreen::OnSignInStateChanged>(this));
    // Set directly and not through the setter, so that merely opening the page writes neither the
    // profile nor the telemetry state.
    m_UsePushNotification = CommSettings::PushNotificationSetting() == 1 ? 1 : 0;
    // The base comes after the fields are filled, so the menu it activates starts from current
    // values.
    cMenuScreen::StartActivation();
    TOVScreenClips::PlayClip(m_SocialAnim, "in");
}

void cCommunicationsSettingsScreen::Deactivate(int param)
{
    // Kept because Deactivated gets no parameter and must still tell an orientation change from a
    // real exit.
    m_DeactivationParam = param;
    cMenuScreen::Deactivate(param);
    TOVScreenClips::PlayClip(m_SocialAnim, "out");
}

void cCommunicationsSettingsScreen::Deactivated()
{
    if (m_DeactivationParam != ReactivationParam) {
        m_Pending = PendingNone;
        m_LeaveHome = false;
        // The processes run on by themselves.
        m_NickNameProcess = nullptr;
        m_SyncProcess = nullptr;
    }
    // Done for every kind of deactivation: a hidden page must not rebuild its menu when the
    // sign-in state changes.
    m_SignInHandler.Unregister();
    cMenuScreen::Deactivated();
}

// The new state is not needed as an argument, since IsSignedInToFacebook and IsFBSettingDisabled
// ask the handler afresh.
void cCommunicationsSettingsScreen::OnSignInStateChanged(int)
{
    // Every row looks again at whether it is enabled.
    GetMenuHost().ActivateMenu(0, GetOrientation());
}

// ---------------------------------------------------------------------------
// Per frame

void cCommunicationsSettingsScreen::OnUpdate(float dt)
{
    cMenuScreen::OnUpdate(dt);
    // A null process counts as ended, so the pending state cannot stay set with nothing left to
    // wait for.
    if (m_Pending == PendingNickName && (!m_NickNameProcess || m_NickNameProcess->IsEnded())) {
        // Only a change that ended without error or cancellation replaces the name shown;
        // otherwise the old one stays.
        if (m_NickNameProcess && !m_NickNameProcess->HasError() && !m_NickNameProcess->IsCanceled()) {
            m_NickName.set(m_NickNameProcess->m_NickName.view());
            GetMenuHost().Refresh();
        }
        m_NickNameProcess = nullptr;
        m_Pending = PendingNone;
    } else if (m_Pending == PendingSync && (!m_SyncProcess || m_SyncProcess->IsEnded())) {
        // The end of the sync is enough, whether or not it succeeded, so a failed sync does not
        // hold the player on the page.
        m_SyncProcess = nullptr;
        m_Pending = PendingNone;
        // The cast covers a missing layer and one of another class; the pane is then simply not
        // refreshed.
        if (auto* pane = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InfoPane")).get()))
            pane->Refresh();
        // The pending state is already cleared here, and m_LeaveHome still holds which of the two
        // buttons was pressed.
        Leave(m_LeaveHome);
    }
    // Each newer stamp is handled once: with 5 remembered and 6 found, the fields are reloaded and
    // 6 is remembered, so the next frame does nothing.
    if (m_Stats && m_Stats->m_Stamp > m_StatsStamp) {
        m_StatsStamp = m_Stats->m_Stamp;
        if (m_Stats->m_Loaded) {
            m_UseFacebookName = m_Stats->m_Record.m_ShowSocialName;
            m_UseFacebookAvatar = m_Stats->m_Record.m_Communication;
            GetMenuHost().Refresh();
        }
    }
}

// ---------------------------------------------------------------------------
// Leaving

void cCommunicationsSettingsScreen::Leave(bool home)
{
    // The base versions are named outright. A virtual call would come back to this class's
    // overrides, which save again and may start another sync.
    if (home)
        cMenuScreen::OnDefaultHome();
    else
        cMenuScreen::OnDefaultBack();
}

void cCommunicationsSettingsScreen::OnDefaultBack()
{
    // A second press during a sync or a nickname change is dropped, so no second process replaces
    // the one being polled.
    if (m_Pending != PendingNone)
        return;
    // Must come before the question below, because saving is what may make the data dirty.
    SaveSettingsData();
    if (!cMEKStatHandler::Get()->IsUserExtraDataDirty()) {
        Leave(false);
        return;
    }
    m_SyncProcess = PlatformLib::PPtr<cMEKSyncExtraDataProcess>(new cMEKSyncExtraDataProcess());
    // From here OnUpdate takes over and calls Leave when the process has ended.
    m_Pending = PendingSync;
    m_LeaveHome = false;
}

// Follows the same route as OnDefaultBack and differs only in the destination, which it keeps in
// m_LeaveHome while a sync runs.
void cCommunicationsSettingsScreen::OnDefaultHome()
{
    if (m_Pending != PendingNone)
        return;
    SaveSettingsData();
    if (!cMEKStatHandler::Get()->IsUserExtraDataDirty()) {
        Leave(true);
        return;
    }
    m_SyncProcess = PlatformLib::PPtr<cMEKSyncExtraDataProcess>(new cMEKSyncExtraDataProcess());
    m_Pending = PendingSync;
    m_LeaveHome = true;
}

// ---------------------------------------------------------------------------
// Script functions

void cCommunicationsSettingsScreen::ChangeNickName(int)
{
    if (m_Pending != PendingNone)
        return;
    // Offline the name cannot reach the game server: say so rather than
    // try a sign-in that ends without a word.
    if (!net.IsInternet()) {
        // Repeated presses while the box is open add no second one; a new box is made only after
        // the last has ended.
        if (!m_OfflineBox || m_OfflineBox->IsEnded()) {
            m_OfflineBox = PlatformLib::PPtr<cGUIMsgBoxProcess>(
                new cGUIMsgBoxProcess(Qv::PureString("NEED_INTERNET"), 0, CommSettings::BoxPriority, 0));
            m_OfflineBox->AddFunction(Qv::PureString("MBOK"), 0);
        }
        // Nothing has been marked pending, so Back and Home go on working after the notice.
        return;
    }
    m_NickNameProcess = PlatformLib::PPtr<cQGSChangeNickNameProcess>(new cQGSChangeNickNameProcess(m_NickName.view()));
    // Blocks leaving until OnUpdate has seen the process end and has taken over its name.
    m_Pending = PendingNickName;
}

Qv::Ucs2 cCommunicationsSettingsScreen::GetChangeNickCaption(const Qv::PureString&)
{
    Qv::Ucs2 caption;
    // Joins label and name with a space: a label "Nickname" and the name "Ann" give "Nickname
    // Ann".
    caption.format(Qv::PureString("%n %n"), CommSettings::KeyText("SETTING_NICKNAME"), Qv::PureUcs2(m_NickName.view()));
    return caption;
}

// The outcome is not awaited here; a change of the sign-in state comes back through
// OnSignInStateChanged.
void cCommunicationsSettingsScreen::FBConnect() { cFacebookHandler::Get()->Connect(false); }

void cCommunicationsSettingsScreen::FBDisconnect()
{
    // While the question is open another press is ignored, which keeps m_SignOutBox pointing at
    // the one box the destructor has to invalidate.
    if (m_SignOutBox && !m_SignOutBox->IsEnded())
        return;
    // Confirming also leaves for the main menu, so over a running table the question warns about
    // the progress that would be lost.
    const char* key = cRunningTableGame::Get() ? "AYS_PROGRESS_WILL_BE_LOST" : "ARE_YOU_SURE";
    m_SignOutBox = PlatformLib::PPtr<cGUIMsgBoxProcess>(new cGUIMsgBoxProcess(Qv::PureString(key), 0, CommSettings::BoxPriority, 0));
    // Only this answer carries a callback; with the other one the player stays signed in.
    m_SignOutBox->AddFunction(
        Qv::PureString("GUI_YES"), CommSettings::Yes,
        cGUIMsgBoxProcess::Function::create<&cCommunicationsSettingsScreen::OnSignOutConfirmed>(this));
    m_SignOutBox->AddFunction(Qv::PureString("GUI_NO"), CommSettings::No);
}

void cCommunicationsSettingsScreen::OnSignOutConfirmed(cGUIMsgBoxProcess*)
{
    // The sign-out comes first, then the way to the main menu. The null stands for the box
    // argument, as the question was asked by this class.
    cFacebookHandler::Get()->Disconnect();
    OnExitToMainMenu_Yes(nullptr);
}

bool cCommunicationsSettingsScreen::IsSignedInToFacebook() { return cFacebookHandler::Get()->IsConnected(); }

bool cCommunicationsSettingsScreen::IsFBSettingDisabled(const Qv::PureString&) { return !IsSignedInToFacebook(); }

bool cCommunicationsSettingsScreen::IsFBButton(cBasicGUIComponent* component)
{
    const cGUIQVMovieNode* node = component ? component->GetOwner().GetNode() : nullptr;
    if (!node)
        return false;
    // The button is recognised by a child node named "FB". Only direct children are looked at, so
    // one nested deeper does not count.
    for (Qv::s32 i = 0; i < node->GetChildCount(); ++i)
        if (node->GetChild(i)->GetName() == Qv::PureString("FB"))
            return true;
    return false;
}

void cCommunicationsSettingsScreen::UpdateSwitchAccountButton(cBasicGUIComponent* component)
{
    auto* button = dynamic_cast<cMenuButtonComponent*>(component);
    if (!button)
        return;
    // The account name is personal: it goes to the caption only, never to a log.
    const Qv::String account = PlatformLib::System::Get()->GetUserAccount();
    Qv::Ucs2 name;
    name.set(account.chars(), account.length());
    Qv::Ucs2 caption;
    // The table text itself is the format string, so each language's text needs a placeholder for
    // the account name to appear.
    caption.format(CommSettings::KeyText("CHOOSE_AN_ACCOUNT"), Qv::PureUcs2(name));
    button->SetCaption(caption, true);
}

// ---------------------------------------------------------------------------
// The buttons below the rows

void cCommunicationsSettingsScreen::OnComponentEvent(int event, int id)
{
    // Only event 0 of the three bottom buttons is handled here; their other events and those of
    // other components go on to the base class.
    if (event == 0 && (id == IdFeedback || id == IdSocialPage || id == IdMicroBlog)) {
        if (id == IdFeedback) {
            // The process manager holds it.
            new cSendFeedbackMailProcess();
        } else {
            const Qv::PureString address = id == IdSocialPage ? cKORTableCollectionScreen::GetSocialPageAddress()
                                                              : cKORTableCollectionScreen::GetMicroBlogAddress();
            // With an empty address nothing opens, yet the event still counts as handled and does
            // not reach the base class.
            if (!address.isEmpty())
                openLink(address);
        }
        return;
    }
    cMenuScreen::OnComponentEvent(event, id);
}
