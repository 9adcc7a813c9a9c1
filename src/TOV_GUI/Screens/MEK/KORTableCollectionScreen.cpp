/*
 * Drives the main menu's root screen: a row of buttons over the table carousel, with a recurring
 * check of the connection. Activate settles the active table and its look; StartActivation then
 * plays the opening clips, activates the carousel layer and restarts the check. OnUpdate steps
 * m_CheckState through waiting, the table check, the server check and the connection process, and
 * rests at a message box until its Retry function sets the next state. OnComponentEvent opens the
 * other screens, and DoNavigation moves the focus across both the buttons and the carousel's
 * icons.
 */
#include "TOV_GUI/Screens/MEK/KORTableCollectionScreen.h"

#include "base/log.h"

#include <algorithm>
#include <cmath>

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "scene/camera.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "Process/QP/OpenDashboardMenuEvent.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Process/QP/SendFeedbackMailProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "Process/Store/KORSpecialSaleProcess.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "Process/MEK/KORDeepLinkProcess.h"
#include "TOV_GUI/Screens/MEK/KORTableLayer.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "TOV_GUI/gui_skin.h"
#include "cross_promotion.h"
#include "game_center.h"
#include "net.h"
#include "shell_utils.h"
#include "string_table.h"
#include "table_info_holder.h"

RTI_DEFINE_CLASS(cKORTableCollectionScreen)

bool cKORTableCollectionScreen::m_SignInOrConnect = true;

namespace {

using TOVScreenClips::Player;

constexpr const char* kTableLayer = "KORTableLayer";
// The screen's message boxes are plain boxes on channel 1.
constexpr Qv::s8 kBoxPriority = 1;

// The string is created on first use and belongs to no screen, so an address set once holds for
// every later screen. While it is empty, OnComponentEvent opens nothing for its button.
Qv::String& SocialPageAddress()
{
    static Qv::String address;
    return address;
}

Qv::String& MicroBlogAddress()
{
    static Qv::String address;
    return address;
}

// A missing player or clip is skipped, so a movie may come without either animation. Looping is
// off because OnActivate and OnDeactivate wait for the player to stop.
void PlayClip(const cGUIQVMovieNodeOwner& owner, int clip)
{
    cGameGUIQVAnim* anim = Player(owner);
    if (!anim || !TOVGUIHelpers::HasClip(anim, clip))
        return;
    anim->ActivateClip(clip);
    anim->m_Loop = false;
    anim->m_Playing = true;
}

bool Playing(const cGUIQVMovieNodeOwner& owner) { return TOVScreenClips::IsPlaying(owner); }

} // namespace

void cKORTableCollectionScreen::InitClass(cClassRTIBase* rti, cKORTableCollectionScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
}

cKORTableCollectionScreen::cKORTableCollectionScreen() { m_UseAutoNav = false; }

// The handler's delegate points at this object, so it must be gone before the object is.
// Deactivated also unregisters it; this covers a screen destroyed without passing through there.
cKORTableCollectionScreen::~cKORTableCollectionScreen()
{
    m_TablesHandler.Unregister();
    m_PromotionTexture.Destroy();
}

void cKORTableCollectionScreen::SetSocialPageAddresses(const Qv::PureString& socialNetwork,
                                                       const Qv::PureString& microBlog)
{
    SocialPageAddress() = Qv::String(socialNetwork);
    MicroBlogAddress() = Qv::String(microBlog);
}

Qv::PureString cKORTableCollectionScreen::GetSocialPageAddress() { return SocialPageAddress(); }

Qv::PureString cKORTableCollectionScreen::GetMicroBlogAddress() { return MicroBlogAddress(); }

// Null when there is no layer of that name or it has another type. The layer is looked up at each
// use and not stored, so callers test the result every time.
cKORTableLayer* cKORTableCollectionScreen::FindTableLayer()
{
    return dynamic_cast<cKORTableLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString(kTableLayer)).get());
}

// Searches the component group by id, so buttons without a member of their own can be reached too.
// A button whose node the movie lacks was never created and gives null.
cButtonSetButton* cKORTableCollectionScreen::GetButton(int id) const
{
    return m_ComponentGroup ? dynamic_cast<cButtonSetButton*>(m_ComponentGroup->GetComponent(id)) : nullptr;
}

void cKORTableCollectionScreen::OnInitialize(Qv::LoadRepository& repository)
{
    cDelayedActivationScreen::OnInitialize(repository);
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    if (!movie || !m_ComponentGroup)
        return;
    // Creates a button only if its node is in the movie, so a layout may leave some out. Callers
    // that use the result must allow for null.
    auto make = [&](const char* path, int id, float delay) -> cButtonSetButton* {
        if (!movie->GetNode(Qv::PureString(path)))
            return nullptr;
        return new cButtonSetButton(m_ComponentGroup, movie, Qv::PureString(path), id, delay);
    };
    make("Root.Buttons.Options", IdOptions, -1.0f);
    make("Root.Buttons.Help", IdHelp, -1.0f);
    make("Root.Buttons.Trophy", IdTrophy, -1.0f);
    make("Root.Buttons.Leaderboards", IdLeaderboards, -1.0f);
    // Below system version 6.0 the Dashboard button is not created at all, and
    // GetButton(IdDashboard) then gives null.
    if (sPauseMenuPlatform::Get().systemVersion >= 6.0f)
        make("Root.Buttons.Dashboard", IdDashboard, -1.0f);

    GUI::cGUILayoutLinear* layout = GUI::cGUILayoutLinear::MakeOwnedRow(GUI::cGUILayoutLinear::eAlign_Centre, 0);
    m_ButtonArea = new cGUIAreaLayoutComponent(m_ComponentGroup, movie, Qv::PureString("Root.Buttons.Area"),
                                               IdButtonArea, layout);
    // The row and its parameter go with the component.
    m_ButtonArea->m_Owned.Add(cObjectPtr(layout, layout->GetClass()));
    m_ButtonArea->m_Owned.Add(cObjectPtr(layout->m_Params, layout->m_Params->GetClass()));
    // Runs before the store and promotion buttons are created, so the row takes only the buttons
    // made above. A button created earlier than this loop would be placed in the row as well.
    for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i)
        if (auto* button = dynamic_cast<cButtonSetButton*>(m_ComponentGroup->GetComponentByIndex(i)))
            layout->AddObject(&button->GetLayoutObject());

    // Kept in a member because StartActivation sets its text at each opening; it is null when the
    // movie has no store node.
    m_StoreButton = make("Root.Store", IdStore, 0.0f);
    // Starts without the enabled flag; UpdatePromotionButton activates or deactivates the button
    // at each opening, depending on whether there is a promotion.
    if (cButtonSetButton* promotion = make("Root.CrossPromotion", IdPromotion, 0.0f))
        promotion->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    m_Screen->AutoRegisterTouchableComponents(true);
}

void cKORTableCollectionScreen::OnPostInitialize() { cDelayedActivationScreen::OnPostInitialize(); }

void cKORTableCollectionScreen::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    TOVScreenClips::BindOptional(m_Anim, movie, "Root.Anim");
    TOVScreenClips::BindOptional(m_ButtonsAnim, movie, "Root.Buttons.Anim");
}

// The parameter is kept for the opened event in StartActivation and the closed event in
// Deactivated. The table falls back to DefaultTable on entry or when none is set; otherwise a
// return with table 2 active keeps table 2. This must be settled before the skin is activated from
// it.
void cKORTableCollectionScreen::Activate(int param)
{
    cDelayedActivationScreen::Activate(param);
    m_OpenedParam = param;
    if (param == EntryActivation || gActiveTableID == -1)
        gActiveTableID = DefaultTable;
    // The menus wear the active table's look from their first opening on,
    // not only once a game or another screen has asked for it.
    ActivateGUISkin(gActiveTableID);
}

void cKORTableCollectionScreen::StartActivation()
{
    cDelayedActivationScreen::StartActivation();
    cFacebookHandler::Get()->Start();
    PlayClip(m_Anim, 0);
    PlayClip(m_ButtonsAnim, 0);
    if (cKORTableLayer* layer = FindTableLayer())
        layer->Activate(Qv::PureString("MEH"));
    // Registered at each opening and unregistered in Deactivated, so table changes are followed
    // only while the screen is in use.
    m_TablesHandler.Register(gTableInfoHolder.tablesChanged,
                             Qv::Delegate<void()>::create<&cKORTableCollectionScreen::OnTablesChanged>(this));
    UpdatePromotionButton();
    // Each opening starts the check afresh with a full interval, whatever state an earlier one
    // stopped in, including a wait for a message box.
    m_CheckTimer = CheckInterval;
    m_CheckState = CheckWait;
    cQPLocalPushNotificationManager::Get()->CheckStartedFromPush();
    cKORDeepLinkProcess::Get();
    if (m_StoreButton) {
        const bool sale = cKORSpecialSaleProcess::Get()->IsSpecialSaleActive();
        // The text stays empty without a sale and is set in either case, which clears a sale label
        // left from an earlier opening.
        Qv::Ucs2 text;
        if (sale && StringTable::sInstance) {
            const Qv::PureUcs2 found = StringTable::sInstance->getData(Qv::PureString("SPECIAL_OFFER"));
            text.set(found.units(), found.length());
        }
        m_StoreButton->SetText(text);
    }
    cTOVMainMenuRootScreenOpened(m_OpenedParam).Trigger();
}

bool cKORTableCollectionScreen::OnActivate(float) { return !Playing(m_Anim) && !Playing(m_ButtonsAnim); }

// Starts both closing clips, after which OnDeactivate waits for them. The buttons' clip is looked
// up by the name \"out\", while the main animation uses index 1.
void cKORTableCollectionScreen::Deactivate(int param)
{
    cDelayedActivationScreen::Deactivate(param);
    if (cKORTableLayer* layer = FindTableLayer())
        layer->Deactivate();
    PlayClip(m_Anim, 1);
    if (cGameGUIQVAnim* anim = Player(m_ButtonsAnim)) {
        const int out = TOVGUIHelpers::FindClip(anim, "out");
        PlayClip(m_ButtonsAnim, out);
    }
    cTOVMainMenuRootScreenClosed(param).Trigger();
}

bool cKORTableCollectionScreen::OnDeactivate(float) { return !Playing(m_Anim) && !Playing(m_ButtonsAnim); }

// Runs the base class step before dropping the table handler. The closed event here carries the
// parameter the screen was opened with, while Deactivate sends its own.
void cKORTableCollectionScreen::Deactivated()
{
    cTOVMainMenuRootScreenClosed(m_OpenedParam).Trigger();
    cDelayedActivationScreen::Deactivated();
    m_TablesHandler.Unregister();
}

// A promotion that is still available is kept from one opening to the next; one that is not is
// dropped, and the manager is asked for another. Without any, the button is deactivated and
// nothing else is touched.
void cKORTableCollectionScreen::UpdatePromotionButton()
{
    cButtonSetButton* button = GetButton(IdPromotion);
    if (!button)
        return;
    if (m_Promotion && !m_Promotion->IsAvailable())
        m_Promotion = Qv::SharedPointer<cCrossPromotionBase>();
    if (!m_Promotion)
        m_Promotion = cCrossPromotionManager::Get()->FindActivePromotion();
    if (!m_Promotion) {
        button->Deactivated();
        return;
    }
    // The icon is given a pointer to this member, so the texture must live as long as the button
    // shows it. That is why it is not a local object, and the destructor destroys it.
    m_PromotionTexture.Create(m_Promotion->GetTexture());
    if (cGUIQVPlaneNode* icon = button->m_Icon.AsPlane())
        icon->SetTexture(&m_PromotionTexture);
    button->Activate();
    const Qv::PureUcs2 text = m_Promotion->GetText();
    Qv::Ucs2 caption;
    caption.set(text.units(), text.length());
    button->SetText(caption);
    // Comes last, when the button already has its picture and caption. It is called at every
    // opening that shows a promotion, not only the first.
    m_Promotion->OnActivated();
}

// The delegate takes its method as a template argument, which must be known at compile time, so
// the pointer passed in cannot be handed on and is compared instead. Any method other than
// OnInternetRetry gives OnQGSRetry: a third retry method needs its own branch.
void cKORTableCollectionScreen::OpenRetryBox(const char* key,
                                             void (cKORTableCollectionScreen::*retry)(cGUIMsgBoxProcess*))
{
    auto* box = new cGUIMsgBoxProcess(Qv::PureString(key), 0, kBoxPriority, 0);
    if (retry == &cKORTableCollectionScreen::OnInternetRetry)
        box->AddFunction(Qv::PureString("MBRETRY"), 0,
                         cGUIMsgBoxProcess::Function::create<&cKORTableCollectionScreen::OnInternetRetry>(this));
    else
        box->AddFunction(Qv::PureString("MBRETRY"), 0,
                         cGUIMsgBoxProcess::Function::create<&cKORTableCollectionScreen::OnQGSRetry>(this));
    m_MsgBox = PlatformLib::PPtr<PlatformLib::Process>(box);
}

// Goes back to the table check, so the ownership and the connection are both looked at again.
void cKORTableCollectionScreen::OnInternetRetry(cGUIMsgBoxProcess*) { m_CheckState = CheckTables; }

// Repeats the server check only; the table check has already been passed at this point.
void cKORTableCollectionScreen::OnQGSRetry(cGUIMsgBoxProcess*) { m_CheckState = CheckServer; }

// Starts a connection process with its wait and error boxes switched off, since OnUpdate shows the
// retry box itself. The check then stays in CheckConnection until that process has finished.
void cKORTableCollectionScreen::Reconnect()
{
    cTOVConnectToQGSProcess::sConfig config;
    config.NoWaitMsgBox = true;
    config.NoErrorMsgBox = true;
    config.CancelableWait = true;
    config.UserID = ~Qv::u64(0);
    config.Silent = true;
    config.ErrorBreaksSilence = false;
    // The flag is static, so it is shared by all instances of the screen. It is true for the first
    // attempt and cleared below, so later attempts use level 0 until a check finds the player
    // signed in and sets it again.
    config.ConnectionLevel = m_SignInOrConnect ? 2 : 0;
    m_ConnectProcess = PlatformLib::PPtr<PlatformLib::Process>(ConnectFactory()(config));
    m_SignInOrConnect = false;
    m_CheckState = CheckConnection;
}

// Returns a reference to one shared function pointer, so assigning through it replaces how every
// later Reconnect creates its process.
cKORTableCollectionScreen::tConnectFactory& cKORTableCollectionScreen::ConnectFactory()
{
    static tConnectFactory factory = [](const cTOVConnectToQGSProcess::sConfig& config) -> PlatformLib::Process* {
        return new cTOVConnectToQGSProcess(config);
    };
    return factory;
}

// Handles one state per call, so a full round takes several updates. States that wait for
// something outside, such as a sign-in or a running process, just stay put and are tested again on
// the next call.
void cKORTableCollectionScreen::OnUpdate(float dt)
{
    switch (m_CheckState) {
    case CheckWait:
        m_CheckTimer -= dt;
        if (m_CheckTimer <= 0.0f) {
            m_CheckState = CheckTables;
            // Set back at once, so that the next return to CheckWait starts with a full interval.
            m_CheckTimer = CheckInterval;
        }
        break;
    case CheckTables:
        // The search stops at the first owned table among 1 to 3, and the result is kept: once
        // true, later rounds skip the search.
        if (!m_HasOwnedBaseTable)
            for (int id = 1; id <= 3; ++id) {
                const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(id);
                if (cKORTableLayerHandler::IsOwnedTable(table.get())) {
                    m_HasOwnedBaseTable = true;
                    break;
                }
            }
        // The server check is the normal next step, and the offline case below overrides it. An
        // offline player with an owned base table goes on without a box, as that table can do
        // without the connection prompt.
        m_CheckState = CheckServer;
        if (!net.IsInternet() && !m_HasOwnedBaseTable) {
            OpenRetryBox("GO_ONLINE", &cKORTableCollectionScreen::OnInternetRetry);
            m_CheckState = CheckOfflineBox;
        }
        break;
    case CheckServer:
        // A sign-in is already under way, so the state is kept and no second attempt is started
        // beside it.
        if (gQANGameServer.IsSigningIn())
            break;
        if (gQANGameServer.IsConnected()) {
            // After an attempt has cleared the flag, being connected is enough, signed in or not.
            // With the flag set, a connected player who is not signed in leads to Reconnect. So if
            // the first attempt connects without signing in, the following rounds go back to
            // waiting and do not ask again.
            if (!m_SignInOrConnect) {
                m_SignInOrConnect = gQANGameServer.IsSignedIn();
                m_CheckState = CheckWait;
            } else if (gQANGameServer.IsSignedIn()) {
                m_CheckState = CheckWait;
            } else {
                Reconnect();
            }
        } else {
            Reconnect();
        }
        break;
    case CheckConnection: {
        if (!m_ConnectProcess) {
            m_CheckState = CheckWait;
            break;
        }
        // The result is read only after the process has finished; until then this state is
        // repeated.
        if (m_ConnectProcess->GetState() != PlatformLib::eProcessState::Finished)
            break;
        if (!m_ConnectProcess->HasError()) {
            m_SignInOrConnect = gQANGameServer.IsSignedIn();
            m_ConnectProcess = PlatformLib::PPtr<PlatformLib::Process>();
            m_CheckState = CheckWait;
        } else if (m_HasOwnedBaseTable) {
            // With an owned base table a failed connection is passed over without a box and tried
            // again after the next interval.
            m_ConnectProcess = PlatformLib::PPtr<PlatformLib::Process>();
            m_CheckState = CheckWait;
        } else {
            const auto* operation = dynamic_cast<const cQGSOnlineOperationBaseProcess*>(m_ConnectProcess.Get());
            // The process has already shown its own message, so no second box is opened and the
            // server check runs again directly. The finished process stays in m_ConnectProcess
            // until a later Reconnect replaces it.
            if (operation && operation->m_ErrorMsgShown) {
                m_CheckState = CheckServer;
            } else {
                OpenRetryBox("QGS_SIGNIN_ERROR", &cKORTableCollectionScreen::OnQGSRetry);
                m_CheckState = CheckSignInErrorBox;
            }
        }
        break;
    }
    // The two box states end up here: nothing happens until the Retry function, or a new
    // activation, sets another state.
    default:
        break;
    }
}

// Finishes the leaderboard press when a sign-in had to come first; on failure the player stays on
// this screen.
void cKORTableCollectionScreen::SigninCB_Leaderboard(bool success)
{
    if (success && m_Collection)
        m_Collection->NavForward(Qv::PureString("LBScreen"), 0, 0);
}

void cKORTableCollectionScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    auto forward = [this](const char* screen) {
        if (m_Collection)
            m_Collection->NavForward(Qv::PureString(screen), 0, 0);
    };
    switch (id) {
    case IdOptions:
        forward("OptionsScreen");
        break;
    case IdTrophy:
        forward("TrophyScreen");
        break;
    case IdLeaderboards:
        // True means that the leaderboards can open at once. Otherwise SigninCB_Leaderboard opens
        // them later, so the screen must not be opened here as well.
        if (net.ForceSignInIfNeeded(
                Qv::Delegate<void(bool)>::create<&cKORTableCollectionScreen::SigninCB_Leaderboard>(this)))
            forward("LBScreen");
        break;
    case IdHelp:
        forward("HelpScreen");
        break;
    case IdDashboard:
        gRankingSystem.OpenDashboard();
        cOpenDashboardMenuEvent::Trigger();
        break;
    case IdSocialPage:
        if (!SocialPageAddress().isEmpty())
            openLink(SocialPageAddress());
        break;
    case IdMicroBlog:
        if (!MicroBlogAddress().isEmpty())
            openLink(MicroBlogAddress());
        break;
    case IdFeedback:
        new cSendFeedbackMailProcess();
        break;
    case IdStore:
        // The store is opened only with an internet connection. Offline, a box with a single OK
        // button appears, and no retry function is tied to it.
        if (!net.IsInternet()) {
            auto* box = new cGUIMsgBoxProcess(Qv::PureString("GO_ONLINE"), 0, kBoxPriority, 0);
            box->AddFunction(Qv::PureString("MBOK"), 0);
        } else {
            forward("KORStoreScreen");
        }
        break;
    case IdPromotion:
        if (m_Promotion)
            m_Promotion->OnClick();
        break;
    default:
        break;
    }
}

GUI::cGUINavigationNode* cKORTableCollectionScreen::DoNavigation(GUI::cGUINavigationNode* focused,
                                                                 const Qv::Point2_float& direction)
{
    // The screen's own row and the carousel's icons while it is active. The
    // icons stand in the carousel's scene: each takes part where the
    // carousel's camera shows it, brought into the screen's plane.
    tTOVAutoNavList candidates;
    // The component that holds the focus becomes the origin and is kept out of the candidates, so
    // a move cannot end where it began. It is accepted even when inactive, while the others must
    // be active.
    cTOVAutoNavInterfaceBase* origin = nullptr;
    auto collect = [&](cTOVAutoNavInterfaceBase* nav, bool active) {
        if (!nav)
            return;
        if (nav->GetNavNode() == focused)
            origin = nav;
        else if (active)
            nav->AddTo(candidates);
    };
    if (m_ComponentGroup)
        for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i) {
            GUI::cGUIComponent* component = m_ComponentGroup->GetComponentByIndex(i);
            collect(component ? component->GetInterface<cTOVAutoNavInterfaceBase>() : nullptr,
                    component && component->IsActive());
        }
    // Declared outside the block below because the candidates keep pointers to these elements
    // until origin->DoNavigation has run; inside the block they would be gone by then.
    cScreenPlacedNav placed[cKORTableLayerHandler::IconCount];
    if (cKORTableLayer* layer = FindTableLayer()) {
        tTOVAutoNavList external;
        layer->GetActiveExternalNavNodes(external);
        Qv::Fp::Camera* screenCamera = m_Collection ? m_Collection->GetCamera() : nullptr;
        for (Qv::s32 i = 0; i < external.getCount(); ++i) {
            cTOVAutoNavInterfaceBase* nav = external[i];
            // An icon past IconCount, a missing camera or a failed Place leaves the icon's own
            // interface in use, with its position as the carousel has it.
            if (i < cKORTableLayerHandler::IconCount && layer->GetCamera() && screenCamera &&
                placed[i].Place(nav, *layer->GetCamera(), *screenCamera))
                nav = &placed[i];
            collect(nav, true);
        }
    }
    // The focus is on none of the collected components, so there is no starting point and no
    // target.
    if (!origin)
        return nullptr;
    return origin->DoNavigation(candidates, direction);
}

// Projects the four corners of the picture with the carousel's camera, brings them back into the
// screen's plane with the screen's camera, and keeps the box around them. On false only m_Inner
// has been changed, and the caller does not use the object.
bool cKORTableCollectionScreen::cScreenPlacedNav::Place(cTOVAutoNavInterfaceBase* inner, const Qv::Fp::Camera& from,
                                                       const Qv::Fp::Camera& to)
{
    m_Inner = inner;
    const Qv::Matrix_float m = inner->GetWorldMatrix();
    const Qv::Point2_float size = inner->GetSize();
    // The depth of the screen's plane as its camera sees it.
    const float depth = to.project(Qv::Point3_float{0.0f, 0.0f, 0.0f}).z;
    float lowX = 0.0f, lowY = 0.0f, highX = 0.0f, highY = 0.0f;
    for (int corner = 0; corner < 4; ++corner) {
        // The two low bits of the counter choose the sides: 0 is (-0.5, -0.5), 1 is (0.5, -0.5), 2
        // is (-0.5, 0.5) and 3 is (0.5, 0.5).
        const float sx = (corner & 1) ? 0.5f : -0.5f;
        const float sy = (corner & 2) ? 0.5f : -0.5f;
        // Elements 12 to 14 are the centre, 0 to 2 the direction of the width and 4 to 6 that of
        // the height, so a turned or scaled icon gets its true corners.
        const Qv::Point3_float world{m[12] + m[0] * size.x * sx + m[4] * size.y * sy,
                                     m[13] + m[1] * size.x * sx + m[5] * size.y * sy,
                                     m[14] + m[2] * size.x * sx + m[6] * size.y * sy};
        const Qv::Point3_float shown = from.project(world);
        const Qv::Point3_float onScreen = to.unproject(Qv::Point3_float{shown.x, shown.y, depth});
        // A corner that cannot be brought over gives an infinite or undefined value, which would
        // spoil the box and every distance measured from it.
        if (!std::isfinite(onScreen.x) || !std::isfinite(onScreen.y))
            return false;
        // The first corner sets the bounds outright; otherwise the starting zeros would count as a
        // point and stretch the box to the origin.
        lowX = corner == 0 ? onScreen.x : std::min(lowX, onScreen.x);
        lowY = corner == 0 ? onScreen.y : std::min(lowY, onScreen.y);
        highX = corner == 0 ? onScreen.x : std::max(highX, onScreen.x);
        highY = corner == 0 ? onScreen.y : std::max(highY, onScreen.y);
    }
    m_Matrix = Qv::Matrix_float::identity;
    // The centre is the middle of the box: edges at 100 and 300 give 200. The size below is then
    // 100, which covers 150 to 250.
    m_Matrix[12] = (lowX + highX) * 0.5f;
    m_Matrix[13] = (lowY + highY) * 0.5f;
    // The icons overlap on the turntable, the front one over half of its
    // neighbours: each counts by the middle half of its picture.
    m_Size = Qv::Point2_float{(highX - lowX) * 0.5f, (highY - lowY) * 0.5f};
    return true;
}
