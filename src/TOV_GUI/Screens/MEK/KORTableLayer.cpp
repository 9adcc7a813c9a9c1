/*
 * Draws a carousel of three table icons, refreshes them each frame while active, and turns the
 * carousel to the table the online config names as current. The layer runs a state machine that
 * Process advances: an activation waits for any orientation change, builds the view in
 * StartActive, then stays active until an outro or a new orientation ends it. In the active state
 * the handler first updates the icons and writes the new target table, and TurnTable then eases
 * the rotation clip towards it. Config, clock and navigation go through replaceable function
 * pointers. Initialize and PostInitialize must run before the first activation.
 */
#include "TOV_GUI/Screens/MEK/KORTableLayer.h"

#include <cmath>

#include "base/format.h"
#include "base/log.h"
#include "render/graphics.h"
#include "scene/camera.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Process/MEK/KOREggUnlockProgressHandler.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/ZoruzozDownloadTableProcess.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "TOV_GUI/Components/KORTableIconButton.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "string_table.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

using TOVGUIHelpers::Holder;
using TOVScreenClips::Player;

constexpr const char* kScreensLayer = "Screens";
constexpr const char* kRootScreen = "KORTableCollectionScreen";

// Position i here stands for component id FirstIconId + i and for table context id i + 1, so the
// order must not change on its own.
const char* const kIconPaths[cKORTableLayerHandler::IconCount] = {"Root.Tables.Button01", "Root.Tables.Button02",
                                                                  "Root.Tables.Button03"};

// A connection alone is not enough: the countdowns and the reminder are reckoned from server time,
// so the clock must be synchronised as well.
bool DefaultIsOnline()
{
    return gQANGameServer.IsConnected() && PlatformLib::GameServerTime::Get()->IsSynchronised();
}

cKOROnlineConfig::sKORTables DefaultTables() { return cKOROnlineConfig::Get()->GetKORTables(); }

PlatformLib::DateTime DefaultServerNow() { return PlatformLib::GameServerTime::Get()->GetUTCTime(true); }

bool DefaultRotationDisabled() { return cKOROnlineConfig::Get()->IsDisabledFreeTableRotation(); }

GUI::cGUIScreenCollection* ScreensCollection()
{
    return dynamic_cast<GUI::cGUIScreenCollection*>(GUI::gGUI.GetGUILayerByName(Qv::PureString(kScreensLayer)).get());
}

void DefaultNavigate(const char* screen)
{
    if (GUI::cGUIScreenCollection* screens = ScreensCollection())
        screens->NavForward(Qv::PureString(screen), 0, 0);
}

// Goes through the service pointer, so a replaced navigate sees each move made here, and a null
// one turns the move into nothing.
void NavForward(const char* screen)
{
    if (void (*navigate)(const char*) = sKORTableLayerServices::Get().navigate)
        navigate(screen);
}

// Plays the clip (by index) once from its start.
void PlayClipIndex(const cGUIQVMovieNodeOwner& owner, int clip)
{
    // A movie without this player or clip is left as it is, which lets a layout do without some
    // animations.
    cGameGUIQVAnim* anim = Player(owner);
    if (!anim || !TOVGUIHelpers::HasClip(anim, clip))
        return;
    anim->ActivateClip(clip);
    anim->m_Loop = false;
    anim->m_Playing = true;
}

// The new movie is not loaded here. Initialize loads what the slots hold, so the names have to be
// set before it runs.
void SetMovie(Qv::SharedPointer<cGUIQVMovie>& slot, const Qv::String& name)
{
    slot = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(name));
}

} // namespace

// ---------------------------------------------------------------------------
// Services

sKORTableLayerServices& sKORTableLayerServices::Get()
{
    // Built once on first use. The reference is to the one shared object, so a pointer replaced
    // through it takes effect at the next call that reads it.
    static sKORTableLayerServices services = [] {
        sKORTableLayerServices s;
        s.isOnline = &DefaultIsOnline;
        s.tables = &DefaultTables;
        s.serverNow = &DefaultServerNow;
        s.rotationDisabled = &DefaultRotationDisabled;
        s.navigate = &DefaultNavigate;
        return s;
    }();
    return services;
}

// Writes the defaults back into the same object, so references taken earlier from Get stay valid.
void sKORTableLayerServices::Reset()
{
    sKORTableLayerServices& s = Get();
    s.isOnline = &DefaultIsOnline;
    s.tables = &DefaultTables;
    s.serverNow = &DefaultServerNow;
    s.rotationDisabled = &DefaultRotationDisabled;
    s.navigate = &DefaultNavigate;
}

// ---------------------------------------------------------------------------
// cKORTableLayerHandler

cKORTableLayerHandler::cKORTableLayerHandler(cKORTableLayer* layer) : m_Layer(layer)
{
    // Both targets start at the stored table, so TurnTable sees no move until UpdateButtons finds
    // that another table has become current.
    const int stored = userProfile.m_VIP.GetTableTarget();
    m_PrevTargetTable = stored;
    m_NewTargetTable = stored;
}

cKORTableLayerHandler::~cKORTableLayerHandler() = default;

void cKORTableLayerHandler::CreateComponents(GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    for (int i = 0; i < IconCount; ++i) {
        m_Icons[i] = nullptr;
        // An icon whose node the movie lacks stays null, which is why the code that uses m_Icons
        // tests each entry first.
        if (!movie || !movie->GetNode(Qv::PureString(kIconPaths[i])))
            continue;
        m_Icons[i] = new cKORTableIconButton(&group, movie, Qv::PureString(kIconPaths[i]), FirstIconId + i, -1.0f);
    }
}

void cKORTableLayerHandler::SetupNodes(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    TOVScreenClips::BindOptional(m_Root, movie, "Root");
}

void cKORTableLayerHandler::Activate(const Qv::PureString& name)
{
    // One visit announces itself once. Deactivated(true) clears the mark through ClearEntered,
    // while an orientation change uses Deactivated(false) and so comes back through here without a
    // second event.
    if (m_Entered)
        return;
    cZoruzozOnEnterScreenWithParamEvent(m_Layer ? Qv::String(m_Layer->GetLayerName()) : Qv::String(), Qv::String(name))
        .Trigger();
    m_Entered = true;
}

// Called from StartActive after the components are activated. It sets the icon pictures and the
// controller's starting focus.
void cKORTableLayerHandler::StartActivation()
{
    m_Entered = true;
    // Each icon shows its table's own picture when the catalogue has one.
    for (int i = 0; i < IconCount; ++i) {
        cKORTableIconButton* icon = m_Icons[i];
        const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(i + 1);
        cGUIQVPlaneNode* plane = icon && icon->m_Icon.IsValid() ? icon->m_Icon.AsPlane() : nullptr;
        // Without a plane, a catalogue entry or both forms of the texture, the icon keeps the
        // picture it has from the movie.
        if (!plane || !table || !table->icon.GetTexture() || !table->icon.GUITexture())
            continue;
        // The plane is given a pointer to the button's own texture object, so that object is
        // filled first and has to outlive its use by the plane.
        icon->GetTableTexture().Create(*table->icon.GUITexture());
        plane->SetTexture(&icon->GetTableTexture());
    }
    // The first icon is where the controller's focus starts on the root
    // screen.
    GUI::cGUIScreenCollection* screens = ScreensCollection();
    GUI::cGUIScreen* root = screens ? screens->GetScreenByName(Qv::PureString(kRootScreen)) : nullptr;
    GUI::cGUIScreenHandler* handler = root ? root->GetHandler() : nullptr;
    // A root screen that is absent or has no navigation layout simply keeps its own default focus.
    if (handler && handler->m_NavigationLayout && m_Icons[0])
        handler->m_NavigationLayout->SetDefaultNode(m_Icons[0]->GetAutoNavNode());
}

void cKORTableLayerHandler::Update(float dt)
{
    m_TouchHandler.Update(dt);
    // Once the download has finished, the table is selected a second time, which now leads on to
    // play. The IsStartable test matters: after a download that left the table unstartable,
    // SelectTable would start another one, and so on without end.
    if (m_Download && m_Download->GetState() == PlatformLib::eProcessState::Finished) {
        m_Download = PlatformLib::PPtr<PlatformLib::Process>();
        // Reads the global set by the latest tap, not the id the download was started with. A tap
        // on another icon in the meantime therefore decides which table is opened.
        const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
        if (table && table->IsStartable())
            SelectTable(gActiveTableID);
    }
    UpdateButtons();
}

void cKORTableLayerHandler::OnComponentEvent(int event, int id)
{
    // Event 0 is the one acted on. The id is turned back into a context id, so FirstIconId + 2
    // selects table 3, and ids outside the three icons are ignored.
    if (event != 0)
        return;
    const int index = id - FirstIconId;
    if (index >= 0 && index < IconCount)
        SelectTable(index + 1);
}

bool cKORTableLayerHandler::IsOwnedTable(const cTableInfoBase* table)
{
    // Either the catalogue's owned flag or startable data on the device is enough. A null table
    // counts as not owned.
    return table && (table->owned || (table->hasLocalData && table->IsStartable()));
}

Qv::Ucs2 cKORTableLayerHandler::KeyText(const char* key)
{
    // Without a string table the text stays empty, so callers can pass the result straight on to a
    // label.
    Qv::Ucs2 text;
    if (!StringTable::sInstance)
        return text;
    const Qv::PureUcs2 found = StringTable::sInstance->getData(Qv::PureString(key));
    text.set(found.units(), found.length());
    return text;
}

// Rounds to whole seconds first and then splits, so the parts agree with each other. For 93784
// seconds it gives 1 day, 7384 left, hence 2 hours, 3 minutes and 4 seconds, handed to the pattern
// as 1, 02, 03 and 04.
Qv::Ucs2 cKORTableLayerHandler::CountdownText(const PlatformLib::DateTimeSpan& timeLeft)
{
    const Qv::s64 s = PlatformLib::DateTimeSpan::_Round(double(timeLeft.GetMicroseconds()) / 1000000.0);
    const Qv::s32 days = Qv::s32(s / 86400);
    const Qv::s32 hours = Qv::s32((s % 86400) / 3600);
    const Qv::s32 minutes = Qv::s32((s % 3600) / 60);
    const Qv::s32 seconds = Qv::s32(s % 60);
    const auto d = Qv::fs32(days);
    const auto h = Qv::fs32(hours, 2, Qv::FormatPad::zero);
    const auto m = Qv::fs32(minutes, 2, Qv::FormatPad::zero);
    const auto sec = Qv::fs32(seconds, 2, Qv::FormatPad::zero);
    const Qv::FormatParameter_Ucs2 params[4] = {d, h, m, sec};
    // The pattern comes from the string table, so the layout of the countdown is up to each
    // language.
    const Qv::Ucs2 pattern = KeyText("REMAINING_TIME_FMT");
    Qv::Ucs2 text;
    text.formatv(Qv::PureUcs2(pattern.units(), pattern.length()), 4, params);
    return text;
}

// Keeps a copy of the text in m_Lines as well as setting the label. The icon must not be null, and
// line must be 0, 1 or 2 because it also indexes m_Lines; the callers here keep to both.
void cKORTableLayerHandler::SetLine(cKORTableIconButton* icon, int line, const Qv::Ucs2& text)
{
    for (int i = 0; i < IconCount; ++i)
        if (m_Icons[i] == icon)
            m_Lines[i][line].set(Qv::PureUcs2(text.units(), text.length()));
    switch (line) {
    case 0:
        icon->SetTextTop(text);
        break;
    case 1:
        icon->SetTextMid(text);
        break;
    default:
        icon->SetTextBottom(text);
        break;
    }
}

// Runs on each handler update. Online, the config decides what every icon shows; offline, only
// ownership known on the device counts and the target table is left alone, so the carousel does
// not turn.
void cKORTableLayerHandler::UpdateButtons()
{
    const sKORTableLayerServices& services = sKORTableLayerServices::Get();
    if (services.isOnline && services.isOnline()) {
        const cKOROnlineConfig::sKORTables tables = services.tables();
        // An index outside 0 to 2 falls back to the first entry, which keeps the array access in
        // range.
        const int current = tables.m_CurrentIndex >= 0 && tables.m_CurrentIndex < 3 ? tables.m_CurrentIndex : 0;
        const cKOROnlineConfig::sKORTables::sEntry& currentEntry = tables.m_Tables[current];
        // TurnTable compares this with the previous target later in the same Process call, and a
        // difference starts the turn.
        m_NewTargetTable = currentEntry.m_ContextID;
        const bool hasNext = tables.m_NextIndex >= 0 && tables.m_NextIndex < 3;
        // Without a valid next index the current entry stands in for it. The two ids are then
        // equal, so the test below asks for no reminder.
        const cKOROnlineConfig::sKORTables::sEntry& next = hasNext ? tables.m_Tables[tables.m_NextIndex] : currentEntry;
        if (next.m_ContextID != currentEntry.m_ContextID && next.m_ContextID > 0 &&
            tables.m_Mode == cKOROnlineConfig::sKORTables::ModeRotation) {
            // The reminder is placed at server time plus the time left, and the seconds are
            // dropped: 14:59:40 with 90 seconds to go is 15:01:10 and is passed on as 15:01.
            const PlatformLib::DateTime at = services.serverNow() + next.m_TimeLeft;
            cQPLocalPushNotificationManager::Get()->CreateLocalPushNotification(
                next.m_ContextID, at.GetYear(), at.GetMonth(), at.GetDay(), at.GetHour(), at.GetMinute());
        }
        for (int i = 0; i < IconCount; ++i)
            UpdateTableIcon(m_Icons[i], i + 1, next.m_ContextID, tables);
    } else {
        for (int i = 0; i < IconCount; ++i)
            SetupButtonWhenOffline(m_Icons[i], i + 1);
    }
}

// Shows an icon from the device's own knowledge alone. A table the config would give for free
// appears locked here, since playing it needs the connection.
void cKORTableLayerHandler::SetupButtonWhenOffline(cKORTableIconButton* icon, int contextId)
{
    if (!icon)
        return;
    icon->SetAdIcon(false);
    icon->SetUpdateIcon(false);
    // Clears a countdown or free-play line left from the online state, which nothing would bring
    // up to date any more.
    SetLine(icon, 0, Qv::Ucs2());
    SetLine(icon, 1, Qv::Ucs2());
    const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    // The catalogue carries no ads-removed flag of its own: a table owned
    // counts, as the store's ad removal unlocks nothing else here.
    const bool usable = IsOwnedTable(table.get());
    icon->SetSaturation(usable ? 1.0f : 0.1f);
    icon->SetColor(usable ? OwnedColor : LockedColor);
    icon->SetLockIcon(!usable);
    icon->SetKORFlashAnim(usable);
    icon->SetKORLoopAnim(usable);
}

// Puts the icon into one of three states, open, locked or free with ads, and then lets the
// unlock-progress mode write over the text lines. Each branch sets every property it shares with
// the others, since the icon may come from another state.
void cKORTableLayerHandler::UpdateTableIcon(cKORTableIconButton* icon, int contextId, int nextFreeTable,
                                            const cKOROnlineConfig::sKORTables& tables)
{
    if (!icon)
        return;
    icon->SetAdIcon(false);
    icon->SetUpdateIcon(false);
    const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    const bool update = table && table->IsUpdateAvailable();
    const int index = tables.FindTableByContextID(contextId);
    const cKOROnlineConfig::sKORTables::sEntry* entry = index >= 0 ? &tables.m_Tables[index] : nullptr;
    const bool rotation = tables.m_Mode == cKOROnlineConfig::sKORTables::ModeRotation;

    // A table the config does not list takes this branch too. That also lets the branches below
    // use entry without a null test.
    if (!entry || entry->m_Owned || IsOwnedTable(table.get())) {
        // Owned: the lines an earlier state set are cleared too, so that no
        // "PLAY_FOR_FREE" stays on a table that has just been downloaded.
        icon->SetText(Qv::Ucs2());
        SetLine(icon, 0, Qv::Ucs2());
        SetLine(icon, 1, Qv::Ucs2());
        SetLine(icon, 2, Qv::Ucs2());
        icon->SetSaturation(1.0f);
        icon->SetColor(OwnedColor);
        icon->SetLockIcon(false);
        icon->SetKORFlashAnim(true);
        icon->SetKORLoopAnim(true);
    } else if (!entry->m_Unlocked) {
        // Only rotation has a time to show. With table 1 free now and table 2 next, icon 2 reads
        // "NEXT_FREE_TABLE" and icon 3 "AVAILABLE_IN_NOTIME", each above the time left from its
        // own entry.
        if (rotation) {
            SetLine(icon, 0, KeyText(contextId == nextFreeTable ? "NEXT_FREE_TABLE" : "AVAILABLE_IN_NOTIME"));
            SetLine(icon, 1, CountdownText(entry->m_TimeLeft));
        } else {
            SetLine(icon, 0, Qv::Ucs2());
            SetLine(icon, 1, Qv::Ucs2());
        }
        SetLine(icon, 2, Qv::Ucs2());
        icon->SetSaturation(0.1f);
        icon->SetColor(LockedColor);
        icon->SetLockIcon(true);
        icon->SetKORFlashAnim(false);
        icon->SetKORLoopAnim(false);
    } else {
        // Reached when the config has unlocked the table but the player does not own it, so it
        // looks open and names the condition.
        SetLine(icon, 0, KeyText("PLAY_FOR_FREE"));
        SetLine(icon, 1, KeyText("WITH_ADS"));
        SetLine(icon, 2, Qv::Ucs2());
        icon->SetSaturation(1.0f);
        icon->SetColor(OwnedColor);
        icon->SetLockIcon(false);
        icon->SetKORFlashAnim(true);
        icon->SetKORLoopAnim(true);
    }
    icon->SetUpdateIcon(update && table);

    // Has to follow the branches above, because for a table still locked it replaces the lines
    // they have just emptied.
    if (tables.m_Mode == cKOROnlineConfig::sKORTables::ModeUnlockProgress && entry) {
        if (!entry->m_Unlocked) {
            SetLine(icon, 0, KeyText("EGG_WHAT_TO_DO_TO_UNLOCK_THIS_TABLE_1STLINE"));
            SetLine(icon, 1, KeyText("EGG_WHAT_TO_DO_TO_UNLOCK_THIS_TABLE_2NDLINE"));
        } else {
            icon->ShowEggs();
            // Each egg has one bit in m_UnlockState, counted from the lowest: a state of 2 leaves
            // egg 0 closed and shows egg 1 hatched.
            for (int egg = 0; egg < cKORTableIconButton::EggCount; ++egg)
                icon->SetEggHatched(egg, (entry->m_UnlockState & (1 << egg)) != 0);
        }
    } else {
        icon->HideEggs();
    }
}

// Decides what a tap on a table leads to. The tests run in order: unlock progress still to be
// validated, download, a table owned on the device, a table granted by the config, the store, and
// last the offline box. The first that fits ends the tap.
void cKORTableLayerHandler::SelectTable(int contextId)
{
    // Set before any test, because Update reads it when a download finishes, long after this call
    // has returned.
    gActiveTableID = contextId;
    const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    const sKORTableLayerServices& services = sKORTableLayerServices::Get();
    const cKOROnlineConfig::sKORTables tables = services.tables ? services.tables() : cKOROnlineConfig::sKORTables();
    const int index = tables.FindTableByContextID(contextId);
    const bool available = index >= 0 && tables.m_Tables[index].m_Unlocked;
    // Ownership can come from the config or from the device. The second source keeps an owned
    // table playable when the config knows nothing of it.
    const bool owned = (index >= 0 && tables.m_Tables[index].m_Owned) || IsOwnedTable(table.get());

    // In this mode a tap made before the progress is validated only starts the validation, and the
    // player has to tap again. An owned table is let through when nobody is signed in, so that it
    // can still be played then.
    if (tables.m_Mode == cKOROnlineConfig::sKORTables::ModeUnlockProgress &&
        !(owned && !gQANGameServer.IsSignedIn()) && !EggUnlockProgressHandler().IsProgressValidated()) {
        EggUnlockProgressHandler().ValidateProgress();
        return;
    }

    const bool accessible = available || owned;
    if (table) {
        // The table may be played but cannot start yet. Nothing is opened now; Update carries on
        // from here once the process has finished.
        if (!table->IsStartable() && accessible) {
            cZoruzozDownloadTableProcess::sParams params;
            params.m_tableContextID = contextId;
            params.m_showProgress = true;
            m_Download = PlatformLib::PPtr<PlatformLib::Process>(cZoruzozDownloadTableProcess::Create(params));
            return;
        }
        // Spoken before access is decided, so a table that leads to the store says its name as
        // well. A negative id means no sound, and one already playing is not started again.
        if (table->IsStartable()) {
            const int sound = table->GetNameVO();
            if (sound >= 0 && !gGUISFX.IsSFXPlaying(sound))
                gGUISFX.PlaySFX(sound);
        }
        // Needs no connection. An owned table that could not start was already sent to the
        // download above, so whatever gets here is ready to play.
        if (IsOwnedTable(table.get())) {
            NavForward("TableScreen");
            return;
        }
    }
    const bool connected = gQANGameServer.IsConnected();
    // What is left was granted only by the config, so it opens only while connected. The store
    // needs the connection too, which leaves the box for the offline case.
    if (accessible && connected) {
        NavForward("TableScreen");
        return;
    }
    if (connected) {
        NavForward("KORStoreItemScreen");
        return;
    }
    auto* box = new cGUIMsgBoxProcess(Qv::PureString("GO_ONLINE"), 1, 1, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0);
}

// ---------------------------------------------------------------------------
// cKORTableLayer

RTI_DEFINE_CLASS_WITH(cKORTableLayer, GUI::tGUILayerClassRTI)

void cKORTableLayer::InitClass(cClassRTIBase* rti, cKORTableLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    // Offers the m_FlaggedRenderable member as an interface of the layer, so that code asking
    // through RTI finds it.
    rti->AddInterface(TOVMemberInterface<cTOVGUIFlaggedRenderableLayerInterface, cKORTableLayer,
                                         tTOVGUIFlaggedRenderableLayerInterface<cKORTableLayer>,
                                         &cKORTableLayer::m_FlaggedRenderable>(p));
    rti->AddProperty(RTIProperty("SupportOrientationChange", RTI_MEMBER(p, m_SupportOrientationChange)));
    // The three movie properties call setters and not plain members, because each name has to
    // become a movie object.
    rti->AddProperty(RTISetterProperty<cKORTableLayer, cKORTableLayer, const Qv::String&>(
        "LandscapeMovie", p, &cKORTableLayer::SetLandscapeMovie));
    rti->AddProperty(RTISetterProperty<cKORTableLayer, cKORTableLayer, const Qv::String&>(
        "PortraitMovie", p, &cKORTableLayer::SetPortraitMovie));
    rti->AddProperty(RTISetterProperty<cKORTableLayer, cKORTableLayer, const Qv::String&>(
        "BackgroundMovie", p, &cKORTableLayer::SetBackgroundMovie));
}

cKORTableLayer::cKORTableLayer()
{
    // The delegate keeps a pointer to m_Handler. Both are members of this layer, so the layer must
    // stay at its address once built.
    m_Components.SetEventDelegate(
        GUI::cGUIComponentGroup::EventDelegate::create<cKORTableLayerHandler, &cKORTableLayerHandler::OnComponentEvent>(
            &m_Handler));
}

cKORTableLayer::~cKORTableLayer()
{
    HideBackground();
    // The camera is taken out of the scene while both still exist, before the members are
    // destroyed.
    TOVRemoveRenderCamera(m_Scene, m_RenderCamera);
    m_CurrentCamera = nullptr;
}

void cKORTableLayer::SetLandscapeMovie(const Qv::String& name) { SetMovie(m_LandscapeMovie, name); }
void cKORTableLayer::SetPortraitMovie(const Qv::String& name) { SetMovie(m_PortraitMovie, name); }
void cKORTableLayer::SetBackgroundMovie(const Qv::String& name) { SetMovie(m_BackgroundMovie, name); }

void cKORTableLayer::HideBackground()
{
    // The IsShown test lets Deactivated, Destroy and the destructor each call this, in whatever
    // order they come.
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Hide();
}

// Returns true only when another movie has taken over, which tells the caller that nodes and
// components must be bound again.
bool cKORTableLayer::ChooseBackgroundMovie()
{
    if (!m_SupportOrientationChange || !IsDisplayOrientation(m_Orientation))
        return false;
    // Odd orientations take the portrait movie and even ones the landscape movie. If that one was
    // not set, the present background stays.
    Qv::SharedPointer<cGUIQVMovie>& selected = (m_Orientation & 1) ? m_PortraitMovie : m_LandscapeMovie;
    if (!selected || selected.get() == m_BackgroundMovie.get())
        return false;
    // The old movie has to be hidden before the slot is overwritten, as HideBackground only
    // reaches the movie in the slot.
    HideBackground();
    m_BackgroundMovie = selected;
    return true;
}

// The bound nodes belong to one movie, so this has to run again whenever m_BackgroundMovie
// changes. Otherwise the clips would play on the hidden movie.
void cKORTableLayer::BindNodes()
{
    m_Handler.SetupNodes(m_BackgroundMovie);
    TOVScreenClips::BindOptional(m_Anim, m_BackgroundMovie, "Root.Anim");
    TOVScreenClips::BindOptional(m_AnimTrans, m_BackgroundMovie, "Root.Tables.AnimTrans");
    TOVScreenClips::BindOptional(m_AnimRotate, m_BackgroundMovie, "Root.Tables.AnimRotate");
    TOVScreenClips::BindOptional(m_Area, m_BackgroundMovie, "Root.Tables.Area");
}

void cKORTableLayer::ChangeBackgroundOrientation()
{
    if (ChooseBackgroundMovie()) {
        BindNodes();
        for (int i = 0; i < m_Components.GetComponentCount(); ++i) {
            // Components that follow a movie change by themselves are moved to the new movie; the
            // others are left as they are.
            auto* component = dynamic_cast<cBasicGUIComponent*>(m_Components.GetComponentByIndex(i));
            if (component && component->AutoHandleMovieChange())
                component->SetMovie(m_BackgroundMovie);
        }
    }
    if (m_BackgroundMovie && m_BackgroundMovie->IsLoaded() && !m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Show();
    // Done even when the movie stayed the same, as the orientation or the shape of the display may
    // have changed since the last time.
    SetRenderCamera(m_Orientation);
}

void cKORTableLayer::SetRenderCamera(int orientation)
{
    Qv::Fp::Camera* source = TOVFirstMovieCamera(m_Scene, m_RenderCamera);
    // A display taller than wide keeps the camera's width, as it does in
    // portrait: the screens over the carousel keep their width there too, so
    // the tables stay inside the window and beside the screen's buttons.
    const float aspect = cTOVRenderCamera::DisplayAspect();
    // Setting the lowest bit turns an even orientation into the odd one after it and leaves odd
    // ones alone. With an aspect of 0.75, orientation 2 is fitted as 3; with 1.5 it stays 2.
    const int fit = aspect < 1.0f ? (orientation | 1) : orientation;
    // Without a camera in the movies this is null, and touches and gestures are then not converted
    // or passed on.
    m_CurrentCamera = source ? m_RenderCamera.Setup(*source, 1, fit, aspect) : nullptr;
    TOVMakeCurrentCamera(m_Scene, m_CurrentCamera);
}

void cKORTableLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie};
    // The IsLoaded test keeps a movie that two slots share from being loaded twice.
    for (Qv::SharedPointer<cGUIQVMovie>* movie : movies)
        if (*movie && !(*movie)->IsLoaded())
            (*movie)->Initialize(repository, library, &m_Scene);
    if (IsDisplayOrientation(GUI::gGUI.GetCurrentOrientation()))
        m_Orientation = GUI::gGUI.GetCurrentOrientation();
    // The background must be chosen before the icons are created, because CreateComponents looks
    // up their nodes in that movie.
    ChooseBackgroundMovie();
    m_Handler.CreateComponents(m_Components, m_BackgroundMovie);
    m_Components.Initialize();
    // Touch receivers can be registered only now that the icons exist. An icon missing here would
    // be drawn but would not react.
    for (int i = 0; i < m_Components.GetComponentCount(); ++i)
        if (GUI::cGUIComponent* component = m_Components.GetComponentByIndex(i))
            m_TouchHandler.AddEventHandler(component->GetInterface<GUI::cGUITouchInputHandler>());
}

void cKORTableLayer::PostInitialize()
{
    Qv::SharedPointer<cGUIQVMovie>* movies[3] = {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie};
    for (int i = 0; i < 3; ++i) {
        // The background movie is as a rule one of the other two.
        const bool repeated = i == 2 && (movies[2]->get() == m_LandscapeMovie.get() ||
                                         movies[2]->get() == m_PortraitMovie.get());
        // Skipping the repeat makes PostInitialize run once for each movie object, not once for
        // each slot.
        if (*movies[i] && !repeated)
            (*movies[i])->PostInitialize();
    }
    m_Components.PostInitialize();
    BindNodes();
    m_State = StateInactive;
}

void cKORTableLayer::Activate(const Qv::PureString& name)
{
    if (m_State == StateDeactivating) {
        // A return during the outro skips StartActive: the movie is still shown and the components
        // have not been deactivated, so the next Process call makes the layer active again.
        m_State = StateActivating;
    } else if (m_State == StateInactive) {
        // Only the announcement is made now. The view is built in Process, once no orientation
        // change is pending.
        m_Handler.Activate(name);
        m_State = StateActivationPending;
    }
}

// Leaves by the outro if the carousel is up, and at once if it was still waiting to be built or
// ready for an orientation change.
void cKORTableLayer::Deactivate()
{
    switch (m_State) {
    case StateActivationPending:
    case StateOrientationReady:
        Deactivated(true);
        break;
    case StateActivating:
    case StateActive:
        m_State = StateDeactivating;
        m_OutroTime = 0.0f;
        // The two players number their clips the opposite way round: here m_Anim plays 0 and
        // m_AnimTrans 1, while StartActive plays 1 and 0 for the intro.
        PlayClipIndex(m_Anim, 0);
        PlayClipIndex(m_AnimTrans, 1);
        break;
    // No outro is started here. Process waits for the transition clip that may still be running
    // and then closes the layer.
    case StateOrientationRequested:
        m_State = StateDeactivating;
        m_OutroTime = 0.0f;
        break;
    default:
        break;
    }
}

// With full set, the visit is over and the next activation announces itself again. An orientation
// change passes false, so that the same visit goes on. The state ends as inactive, so callers
// wanting another must set it afterwards.
void cKORTableLayer::Deactivated(bool full)
{
    m_Components.Deactivated();
    if (full)
        m_Handler.ClearEntered();
    HideBackground();
    m_State = StateInactive;
}

float cKORTableLayer::GetRotateClipLength() const
{
    const cGameGUIQVAnim* anim = Player(m_AnimRotate);
    if (!anim || !TOVGUIHelpers::HasClip(anim, 0))
        return 0.0f;
    return anim->ClipEnd(0) - anim->ClipStart(0);
}

// The position counts from the start of the clip. Playback is switched off so that the clip stays
// where it is put and moves only by the next call.
void cKORTableLayer::SetRotatePosition(float position)
{
    cGameGUIQVAnim* anim = Player(m_AnimRotate);
    if (!anim || !TOVGUIHelpers::HasClip(anim, 0))
        return;
    anim->ActivateClip(0);
    anim->m_Iterator.setToAndApply(anim->ClipStart(0) + position);
    anim->m_Playing = false;
}

// Turning the carousel moves the icons with it, so their world matrices have to be worked out anew
// after SetRotatePosition. Icons or nodes that are absent are passed over.
void cKORTableLayer::InvalidateIconMatrices()
{
    for (int i = 0; i < cKORTableLayerHandler::IconCount; ++i)
        if (cKORTableIconButton* icon = m_Handler.GetIcon(i))
            if (cGUIQVMovieNode* node = icon->GetOwner().GetNode())
                node->InvalidateWorldMatrix();
}

// Starts a turn when the target table has changed, then moves the clip one step towards its goal
// on each call.
void cKORTableLayer::TurnTable()
{
    const sKORTableLayerServices& services = sKORTableLayerServices::Get();
    // A change of table is not lost while this holds the turn back: the previous target stays as
    // it was, so the difference is found on a later call.
    if (TOVScreenClips::IsPlaying(m_AnimTrans) || (services.rotationDisabled && services.rotationDisabled()))
        return;
    const int previous = m_Handler.GetPrevTargetTable();
    const int next = m_Handler.GetNewTargetTable();
    if (previous != next) {
        const float end = GetRotateClipLength();
        // The key joins both ids, so 13 means from table 1 to table 3. Table 1 rests at 2, table 3
        // at 1, and table 2 at both 0 and 3, the two ends of the circle.
        switch (previous * 10 + next) {
        case 12:
            m_TargetSeek = 3.0f;
            break;
        case 13:
            m_TargetSeek = 1.0f;
            break;
        case 21:
            // Leaving table 2 for table 1 starts from the end of the clip, so the turn runs from
            // there back to 2. From 0 it would pass table 3 on the way.
            m_CurrentSeek = end;
            SetRotatePosition(end);
            m_TargetSeek = 2.0f;
            break;
        case 23:
            // The opposite case: table 3 lies at 1, so the turn starts from 0 and does not run
            // back through table 1.
            m_CurrentSeek = 0.0f;
            SetRotatePosition(0.0f);
            m_TargetSeek = 1.0f;
            break;
        case 31:
            m_TargetSeek = 2.0f;
            break;
        case 32:
            m_TargetSeek = 0.0f;
            break;
        default:
            break;
        }
        // Closes the change, so that this block, with its write of the profile, runs once for each
        // new table and not on every frame.
        m_Handler.SetTargetTables(next);
        // Position and table are saved as a pair, because StartActive reads both and would
        // otherwise open with the wrong table in front.
        userProfile.m_VIP.SetTableTargetSeek(m_TargetSeek);
        userProfile.m_VIP.SetTableTarget(next);
        userProfile.forceWrite(true);
    }
    // Covers a fixed share of the remaining way on each call, quick at first and then slower. With
    // a share of 0.1, a turn from 3 to 2 goes to 2.9, then 2.81. The step depends on the number of
    // calls, not on dt.
    m_CurrentSeek += (m_TargetSeek - m_CurrentSeek) * cKORTableLayerHandler::Easing;
    SetRotatePosition(m_CurrentSeek);
}

void cKORTableLayer::StartActive()
{
    if (IsDisplayOrientation(GUI::gGUI.GetCurrentOrientation()))
        m_Orientation = GUI::gGUI.GetCurrentOrientation();
    // The right movie has to be in place and shown before the components are activated and the
    // clips started, since both work on its nodes.
    ChangeBackgroundOrientation();
    m_State = StateActivating;
    m_Components.Activate();
    m_Handler.StartActivation();
    PlayClipIndex(m_Anim, 1);
    PlayClipIndex(m_AnimTrans, 0);
    // Current and target position start equal, so the carousel opens at rest on the stored table.
    // A newer current table makes it turn once the intro has ended.
    m_CurrentSeek = m_TargetSeek = userProfile.m_VIP.GetTableTargetSeek();
    m_Handler.SetTargetTables(userProfile.m_VIP.GetTableTarget());
    SetRotatePosition(m_CurrentSeek);
    InvalidateIconMatrices();
}

void cKORTableLayer::Process(float dt)
{
    switch (m_State) {
    case StateActivationPending:
        if (!GUI::gGUI.IsOrientationChangePending())
            StartActive();
        break;
    // Lasts one call: the components get a first update before the layer accepts touches and the
    // handler begins to refresh the icons.
    case StateActivating:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        m_State = StateActive;
        break;
    case StateActive:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        // The order matters: the handler sets the target, TurnTable moves the clip towards it, and
        // the matrices are invalidated last so that they follow this frame's position.
        m_Handler.Update(dt);
        TurnTable();
        InvalidateIconMatrices();
        break;
    case StateDeactivating:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        // The outro's clip advances with the movie's drawing; a carousel no
        // longer drawn (the menus gave way to a table) must not stay up,
        // swallowing the touches of the layers below it.
        m_OutroTime += dt;
        if (!TOVScreenClips::IsPlaying(m_AnimTrans) || m_OutroTime > MaxOutroTime)
            Deactivated(true);
        break;
    case StateOrientationRequested:
        m_TouchHandler.Update(dt);
        m_Components.Update(dt);
        m_State = StateOrientationReady;
        // With no transition running, the view is taken down at once and waits to be rebuilt.
        // Deactivated leaves the state inactive, so the pending state is set after it. With one
        // still running, the state stays ready until the orientation changes.
        if (!TOVScreenClips::IsPlaying(m_AnimTrans)) {
            Deactivated(false);
            m_Handler.Activate(Qv::PureString());
            m_State = StateActivationPending;
        }
        break;
    default:
        break;
    }
}

void cKORTableLayer::PrepareForOrientationChange()
{
    // A pending activation already counts as ready, and an outro is left to run to its end.
    if (m_State != StateActivationPending && m_State != StateDeactivating)
        m_State = StateOrientationRequested;
}

bool cKORTableLayer::IsReadyForOrientationChange() const
{
    return m_State == StateActivationPending || m_State == StateOrientationReady;
}

void cKORTableLayer::BeReadyForOrientationChangeNow()
{
    if (m_State == StateActivationPending)
        return;
    // An outro is cut short here and the visit ends, so the layer is not rebuilt after the turn.
    if (m_State == StateDeactivating) {
        Deactivated(true);
        return;
    }
    // Takes the view down without waiting for a clip but keeps the visit open, so
    // ChangeOrientation can bring it back without a new enter event.
    Deactivated(false);
    m_State = StateOrientationReady;
}

void cKORTableLayer::ChangeOrientation(int)
{
    // Leans on the order of the state enum: states placed before StateActivating have no view to
    // rebuild and are left alone. A new state must be added with this in mind.
    if (m_State < StateActivating)
        return;
    m_Handler.Activate(Qv::PureString());
    m_State = StateActivationPending;
}

void cKORTableLayer::OnResolutionChanged()
{
    // A new size can change the aspect and with it the fit of the camera. A hidden carousel needs
    // nothing, as StartActive sets the camera anyway.
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        SetRenderCamera(m_Orientation);
}

void cKORTableLayer::PreRender()
{
    // The clips advance here by the last frame's time, not in Process, so they stand still while
    // the layer is not being rendered.
    if (m_BackgroundMovie && m_BackgroundMovie->IsShown())
        m_BackgroundMovie->Process(GUI::gGUI.GetLastFrameTime());
}

void cKORTableLayer::Render()
{
    GUI::cGUIParamHolder* holder = Holder();
    Qv::Graphics* graphics = holder ? holder->GetGraphics() : nullptr;
    if (!graphics)
        return;
    graphics->clear(2);
    m_Scene.render(*graphics, Qv::RenderFlags());
}

void cKORTableLayer::Render(int flags)
{
    // Draws only when bits 0x80 and 0x04 are both set and 0x800 is clear: 0x84 draws, while 0x80
    // and 0x884 do not.
    if ((Qv::u32(flags) & 0x884u) == 0x84u)
        Render();
}

bool cKORTableLayer::OnTouchEvent(GUI::sTouchEventData& event)
{
    // Until the layer is active, touches are reported as taken without any effect, so they do not
    // pass to what lies below.
    if (m_State != StateActive)
        return true;
    GUI::cGUIParamHolder* holder = Holder();
    if (!m_CurrentCamera || !holder)
        return false;
    // Rewrites the event in place into the carousel camera's space, which the icons' hit tests
    // work in, so it has to come before OnTouch.
    GUI::cGUIInput::ConvertTouchTo(event, *m_CurrentCamera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    const bool taken = m_TouchHandler.OnTouch(event);
    // Notes which icon the finger went down on, for OnGestureEvent to compare. It must follow
    // OnTouch, since IconHolding asks the icons what that call has just told them.
    if (event.m_Type == GUI::sTouchEventData::Begin) {
        m_PressTouch = static_cast<int>(event.m_TouchId);
        m_PressIcon = IconHolding(m_PressTouch);
    }
    return taken;
}

// Gives the index of the first icon the touch is over, or -1 when there is none.
int cKORTableLayer::IconHolding(int touchId)
{
    for (int i = 0; i < cKORTableLayerHandler::IconCount; ++i) {
        cKORTableIconButton* icon = m_Handler.GetIcon(i);
        auto* receiver = icon ? icon->GetInterface<GUI::cGUITouchInputHandler>() : nullptr;
        if (receiver && receiver->IsTouchOver(touchId))
            return i;
    }
    return -1;
}

void cKORTableLayer::OnGestureEvent(GUI::sGestureData& event)
{
    // Marks the gesture as claimed, the counterpart of the touches taken while the layer is not
    // active.
    if (m_State != StateActive) {
        event.m_Flags |= GUI::sGestureData::FlagClaimed;
        return;
    }
    GUI::cGUIParamHolder* holder = Holder();
    if (!m_CurrentCamera || !holder)
        return;
    GUI::cGUIInput::ConvertTouchTo(event, *m_CurrentCamera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    // A touch that ends on an icon it did not go down on is a drag across
    // the carousel: no icon takes it as a click.
    if (event.m_Type == GUI::GESTURE_TAP || event.m_Type == GUI::GESTURE_SCROLL_END) {
        const int touchId = static_cast<int>(event.m_TouchId);
        const int icon = IconHolding(touchId);
        // Down on icon 0 and up on icon 2 is claimed; down and up on icon 0 is not. An end away
        // from all icons gives -1 and needs no mark.
        if (icon != -1 && (touchId != m_PressTouch || icon != m_PressIcon))
            event.m_Flags |= GUI::sGestureData::FlagClaimed;
    }
    // A claimed gesture is still passed on, so the receivers learn that the touch has ended.
    m_TouchHandler.OnGesture(event);
}

void cKORTableLayer::GetActiveExternalNavNodes(tTOVAutoNavList& list) const
{
    // The list stays empty during intro, outro and orientation change, so the focus search finds
    // no icon that would not react.
    if (m_State != StateActive)
        return;
    for (int i = 0; i < cKORTableLayerHandler::IconCount; ++i)
        if (cKORTableIconButton* icon = const_cast<cKORTableLayerHandler&>(m_Handler).GetIcon(i))
            icon->m_AutoNav.AddTo(list);
}

GUI::cGUINavigationNode* cKORTableLayer::GetDefaultFocusedNavNode() const
{
    // Null when the movie has no first icon, so the caller has to allow for that.
    cKORTableIconButton* icon = const_cast<cKORTableLayerHandler&>(m_Handler).GetIcon(0);
    return icon ? icon->GetAutoNavNode() : nullptr;
}

void cKORTableLayer::Destroy()
{
    // Closes at once without an outro, whatever the state was.
    Deactivated(false);
    HideBackground();
}
