/*
 * Draws one friend entry of an info pane: three labels, a bonus line, an avatar, a badge and a
 * connect overlay. Content changes go through SetType, which stores the display type and, while
 * the pane is active and its movie shown, calls the pane class's WriteContent and switches the
 * overlay. Initialisation creates the labels and binds the nodes; Facebook and game server events
 * then reset the pane or force the stored type to be written again. The avatar texture may load
 * late, so ShowAvatarBG marks it pending and CheckAvatar puts it on the plane once it is there.
 */
#include "TOV_GUI/InfoPane/FriendPaneBase.h"

#include <climits>

#include "GUI/Components/LabelComponents.h"
#include "GUI/Font/GUIFont.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/Font/GUIFontUserName.h"
#include "Process/TextureManager.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/InfoPane/PaneTexts.h"
#include "net.h"
#include "online_services.h"
#include "score_text.h"

RTI_DEFINE_ABSTRACT_CLASS(cFriendPaneBase)

void cFriendPaneBase::InitClass(cClassRTIBase* rti, cFriendPaneBase* p)
{
    // The two keys given to the constructor are also properties, so a value set through the RTI
    // system replaces the constructor's.
    rti->AddParent<cInfoPane>(p);
    rti->AddProperty(RTIComplexProperty("SignInKey", RTI_MEMBER(p, m_SignInKey)));
    rti->AddProperty(RTIComplexProperty("OfflineKey", RTI_MEMBER(p, m_OfflineKey)));
}

cFriendPaneBase::cFriendPaneBase(const char* signInKey, const char* offlineKey)
    : m_SignInKey(signInKey), m_OfflineKey(offlineKey)
{
}

cFriendPaneBase::~cFriendPaneBase()
{
    // The screen's movie outlives its handler: its picture plane must not
    // keep the avatar handle that goes with the pane.
    if (m_AvatarIcon.IsValid()) {
        // Only a plane that still shows this pane's own texture is reset; one that has been given
        // another picture is left as it is.
        cGUIQVPlaneNode* plane = m_AvatarIcon.AsPlane();
        if (plane && plane->GetCurrentTexture() == &m_Avatar)
            plane->SetDefaultTexture(true);
    }
    // Let go only after the plane has dropped its pointer to m_Avatar.
    m_Avatar.Destroy();
}

Qv::String cFriendPaneBase::ContentRoot() const
{
    return m_ContentRoot.isEmpty() ? Qv::String("Root") : m_ContentRoot;
}

bool cFriendPaneBase::ScreenActive() const
{
    const GUI::cGUIScreen* screen = GetScreen();
    return screen && screen->IsActive();
}

// False without a screen or a movie, so it serves as the single test before nodes are touched.
bool cFriendPaneBase::MovieShown() const
{
    const GUI::cGUIScreen* screen = GetScreen();
    return screen && screen->GetMovie() && screen->GetMovie()->IsShown();
}

cSimpleLabelComponent* cFriendPaneBase::GetLabel(int id) const
{
    switch (id) {
    case ComponentTop:
        return m_Top;
    case ComponentBottom:
        return m_Bottom;
    case ComponentCenter:
        return m_Centre;
    default:
        return nullptr;
    }
}

// --- screen handler -------------------------------------------------------------

void cFriendPaneBase::OnInitialize(Qv::LoadRepository& repository)
{
    // The base step calls the virtual SetupNodes, so the optional nodes are bound before the
    // labels below exist. An override of SetupNodes must not use the labels: they are still null
    // on that first call.
    cInfoPane::OnInitialize(repository);
    GUI::cGUIScreen* screen = GetScreen();
    if (!screen)
        return;
    Qv::SharedPointer<cGUIQVMovie> movie = screen->GetMovie();
    GUI::cGUIComponentGroup& group = screen->GetComponentGroup();
    const Qv::String root = ContentRoot();
    Qv::EmbeddedString<256> path;
    path.format("%n.TopText", Qv::PureString(root));
    m_Top = new cSimpleLabelComponent(&group, movie, path.view(), ComponentTop, true);
    path.format("%n.BottomText", Qv::PureString(root));
    m_Bottom = new cSimpleLabelComponent(&group, movie, path.view(), ComponentBottom, true);
    path.format("%n.CenterText", Qv::PureString(root));
    m_Centre = new cSimpleLabelComponent(&group, movie, path.view(), ComponentCenter, true);
    path.format("%n.FacebookOverlay.ConnectBtn", Qv::PureString(root));
    // Without this node m_ConnectButton stays null for the life of the pane.
    if (movie && movie->GetNode(path.view())) {
        m_ConnectButton =
            new cMenuButtonComponent(&group, movie, path.view(), ComponentConnect, -1.0f, nullptr, false);
        m_ConnectButton->SetCaption(Qv::PureString("LB_CONNECT"));
    }
    screen->AutoRegisterTouchableComponents(true);
}

void cFriendPaneBase::RegisterEvents()
{
    // The delegates are bound to this object's address, so the pane must stay in place while
    // registered. The callbacks ignore the int they get and work from the current state.
    m_FBStateHandler.Register(cFacebookHandler::Get()->m_SignInStateEvent,
                              Qv::Delegate<void(int)>::create<&cFriendPaneBase::OnFBSigninStateChanged>(this));
    m_FBFriendsHandler.Register(cFacebookFriendsHandler::Get().m_FriendsChangedEvent,
                                Qv::Delegate<void(int)>::create<&cFriendPaneBase::OnFBFriendsChanged>(this));
    m_QGSHandler.Register(GetOnlineServices().GetGameServerStateEvent(),
                          Qv::Delegate<void(int)>::create<&cFriendPaneBase::OnQGSStateChanged>(this));
}

void cFriendPaneBase::SetupNodes()
{
    cInfoPane::SetupNodes();
    // owners and names pair up by index, and both must match the count of 6 passed below;
    // "AvatarBlack", for example, is bound to m_AvatarFrame.
    cGUIQVMovieNodeOwner* const owners[] = {&m_AvatarBG, &m_AvatarIcon, &m_AvatarFrame,
                                            &m_Overlay,  &m_TopBonus,   &m_Champion};
    const char* const names[] = {"AvatarBG", "AvatarIcon", "AvatarBlack", "FacebookOverlay", "TopBonusText", "Champion"};
    GUI::cGUIScreen* screen = GetScreen();
    InfoPaneParts::BindBelow(screen ? screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>(),
                             Qv::PureString(ContentRoot()), owners, names, 6);
    // The picture node must be a plane to take the avatar.
    if (m_AvatarIcon.IsValid() && !m_AvatarIcon.AsPlane())
        m_AvatarIcon.Invalidate();
}

void cFriendPaneBase::OnComponentEvent(int event, int id)
{
    if (event == 0 && id == ComponentConnect) {
        cFacebookHandler::Get()->Connect(false);
        gGUISFX.PlaySlot(cGUISFX::Press);
    }
}

void cFriendPaneBase::OnPreRender()
{
    // The clip area is the pane's own or else the layer's; without a valid one the borders are
    // left as they were.
    const cGUIQVMovieNodeOwner& clip = GetContentClipArea();
    if (!clip.IsValid())
        return;
    cGUIQVMovieNodeOwner* owners[] = {&m_AvatarBG, &m_AvatarIcon, &m_AvatarFrame, &m_TopBonus, &m_Overlay, &m_Champion};
    for (cGUIQVMovieNodeOwner* owner : owners)
        if (owner->IsValid())
            owner->SetWorldBorder(clip, 0);
    for (cSimpleLabelComponent* label : {m_Top, m_Bottom, m_Centre})
        if (label && label->GetOwner().IsValid())
            label->GetOwner().SetWorldBorder(clip, 0);
}

void cFriendPaneBase::GetActiveExternalNavNodes(Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>& list)
{
    InfoPaneParts::AddActiveNavNode(m_ConnectButton, list);
}

// --- display types ----------------------------------------------------------------

void cFriendPaneBase::SetType(Qv::u8 type, bool force)
{
    // A repeated type returns at once, so new data under the same type needs force, as in
    // OnFBFriendsChanged.
    if (type == m_Display && !force)
        return;
    // Stored before the visibility test, so a type chosen while the movie is hidden is kept. It is
    // not drawn later by itself: another call with the same type returns early unless it uses
    // force.
    m_Display = type;
    if (!m_Active || !MovieShown())
        return;
    // Each written type starts without the badge, so one left from the champion display cannot
    // stay behind.
    if (m_Champion.IsValid())
        m_Champion.Hide();
    // Cleared before WriteContent, so that a value set there is not overwritten.
    m_Loading = false;
    WriteContent(type);
    if (type == DisplayConnect)
        ActivateConnectFacebookOverlay();
    else
        DeactivateConnectFacebookOverlay();
}

// The first reason that applies wins: a sign-in under way, then no internet, then the server's
// status message. Only an empty status falls back to the sign-in key.
Qv::PureString cFriendPaneBase::SignInCentreKey(const char* loadingKey) const
{
    cOnlineServices& services = GetOnlineServices();
    if (services.IsGameServerSigningIn())
        return Qv::PureString(loadingKey);
    if (!net.IsInternet())
        return m_OfflineKey;
    const Qv::PureString status = services.GetGameServerStatusMessageKey();
    return status.isEmpty() ? Qv::PureString(m_SignInKey) : status;
}

namespace {

void WriteLabel(cSimpleLabelComponent* label, const Qv::PureUcs2& text, Qv::EmbeddedUcs2<128>& shown)
{
    // Recorded even when the label has no node, so the text getters report what was asked for, not
    // what is visible.
    shown.set(text);
    if (!label || !label->GetOwner().IsValid())
        return;
    label->SetText(text);
    label->GetOwner().Show();
}

} // namespace

void cFriendPaneBase::WriteLabels(const Qv::PureUcs2& top, const Qv::PureUcs2& bottom, const Qv::PureUcs2& centre)
{
    WriteLabel(m_Top, top, m_TopShown);
    WriteLabel(m_Bottom, bottom, m_BottomShown);
    WriteLabel(m_Centre, centre, m_CenterShown);
}

void cFriendPaneBase::WriteBonus(const Qv::PureUcs2& text)
{
    // Unlike the labels, the bonus line is recorded only if its node is bound; without it
    // GetTopBonusText does not follow this call.
    if (!m_TopBonus.IsValid())
        return;
    m_BonusShown.set(text);
    m_TopBonus.SetScaleText(text, -1.0f, MinimumFontSize);
}

// 5000 above against 4200 own gives 800. Equal scores give 0 and a lower score above gives a
// negative difference; both are raised to 1.
long long cFriendPaneBase::NeededScore(long long above, long long own)
{
    long long difference = 0;
    // A difference that does not fit (damaged scores) counts as the largest.
    if (__builtin_sub_overflow(above, own, &difference))
        difference = above > own ? LLONG_MAX : 1;
    return difference < 2 ? 1 : difference;
}

void cFriendPaneBase::ScoreText(long long score, Qv::EmbeddedUcs2<32>& out)
{
    // The largest score has 19 digits and 6 group separators, 25 units in all, so 32 are enough.
    Qv::u16 buffer[32];
    Qv::StaticUcs2 text(buffer, 32);
    getScoreString(score, text, LLONG_MAX);
    out.set(text);
}

// --- avatar -----------------------------------------------------------------------

void cFriendPaneBase::TakeAvatar(const PlatformLib::OnlineID& user)
{
    // Must come before ShowAvatarBG, which looks at m_Avatar to decide whether to set the picture
    // at once or to wait.
    m_Avatar.Set(TextureManager::Get()->GetFriendAvatarTexture(user, 1));
}

void cFriendPaneBase::HideAvatarBG(bool resetIcon)
{
    // AsPlane needs no null check in the avatar methods, because SetupNodes invalidates an icon
    // node that is not a plane.
    if (m_AvatarIcon.IsValid()) {
        // Without resetIcon the hidden plane keeps pointing at m_Avatar, so the texture must not
        // be destroyed yet.
        if (resetIcon)
            m_AvatarIcon.AsPlane()->SetDefaultTexture(true);
        m_AvatarIcon.Hide();
        if (m_AvatarFrame.IsValid())
            m_AvatarFrame.Hide();
    }
    if (m_AvatarBG.IsValid())
        m_AvatarBG.Hide();
}

void cFriendPaneBase::ShowAvatarBG()
{
    if (m_AvatarIcon.IsValid()) {
        m_AvatarIcon.Show();
        if (m_AvatarFrame.IsValid())
            m_AvatarFrame.Show();
        // A texture that is not loaded yet is left to CheckAvatar; until then the plane keeps the
        // picture it had.
        if (m_Avatar.IsLoaded())
            m_AvatarIcon.AsPlane()->SetTexture(&m_Avatar);
        else
            m_AvatarPending = true;
    }
    if (m_AvatarBG.IsValid())
        m_AvatarBG.Show();
}

void cFriendPaneBase::CheckAvatar()
{
    // Works only between a pending ShowAvatarBG and the arrival of the texture; calls outside that
    // time return at once.
    if (!m_AvatarPending || !m_Active || !m_AvatarIcon.IsValid())
        return;
    if (m_Avatar.IsLoaded()) {
        m_AvatarIcon.Show();
        if (m_AvatarBG.IsValid())
            m_AvatarBG.Show();
        if (m_AvatarFrame.IsValid())
            m_AvatarFrame.Show();
        m_AvatarIcon.AsPlane()->SetTexture(&m_Avatar);
        m_AvatarPending = false;
    } else {
        // The default picture stands in while the texture loads, and m_Loading makes IsLoading
        // report the pane as unfinished.
        m_AvatarIcon.AsPlane()->SetDefaultTexture(false);
        m_Loading = true;
    }
}

void cFriendPaneBase::ResetAvatar()
{
    // The plane has to drop the texture before Destroy releases it. Both branches do that, but the
    // nodes are hidden only while the movie is shown.
    if (MovieShown())
        HideAvatarBG(true);
    else if (m_AvatarIcon.IsValid())
        m_AvatarIcon.AsPlane()->SetDefaultTexture(false);
    m_Avatar.Destroy();
    m_AvatarPending = false;
}

// --- connect overlay --------------------------------------------------------------

void cFriendPaneBase::ActivateConnectFacebookOverlay()
{
    // The button's node lies below the overlay's, so the overlay is shown first here and hidden
    // last in DeactivateConnectFacebookOverlay.
    if (m_Overlay.IsValid())
        m_Overlay.Show();
    if (m_ConnectButton)
        m_ConnectButton->Activate();
}

void cFriendPaneBase::DeactivateConnectFacebookOverlay()
{
    if (m_ConnectButton)
        m_ConnectButton->Deactivated();
    if (m_Overlay.IsValid())
        m_Overlay.Hide();
}

void cFriendPaneBase::GetFriendFBName(Qv::EmbeddedUcs2<NameCapacity>& name) const
{
    // The lookup uses m_ShownID, so the shown entry must be stored before its name is asked for.
    const sFacebookFriend* known = cFacebookFriendsHandler::Get().FindFriend(m_ShownID);
    if (!known)
        return;
    const GUI::tFontUserNameString<NameCapacity> fitted(
        Qv::PureString(known->m_Name), GUI::gGUI.GetGraphicsLib().GetFonts().ClaimFont(0));
    name.set(fitted.view());
}

// --- events -------------------------------------------------------------------------

void cFriendPaneBase::OnFBSigninStateChanged(int) { Reset(); }

void cFriendPaneBase::OnFBFriendsChanged(int)
{
    // The type is the same but its data has changed; without force SetType would do nothing.
    if (m_Active)
        SetType(m_Display, true);
}

void cFriendPaneBase::OnQGSStateChanged(int)
{
    // A pane showing anything but the sign-in texts keeps its content when the game server's state
    // changes.
    if (m_Active && m_Display == SignInType())
        SetType(SignInType(), true);
}
