/*
 * Drives one table icon of a collection: the marks it shows for its table, its select and deselect
 * animations, and the events it raises when focused or pressed. SetupNodes binds the movie's nodes
 * first; until the four required ones are found the icon is inert and most work is skipped.
 * SetTableID then derives the marks from the table's catalogue entry, and Update refreshes
 * trophies and first place when their sources change. OnSelect and OnDeselect only arm a
 * countdown, and Update carries the state from waiting through selecting or deselecting to idle.
 * Touch and button input ends in focus and press events for the owner.
 */
#include "TOV_GUI/Components/CollectionIconComponent.h"

#include "base/format.h"
#include "render/particleemitter.h"
#include "scene/animation.h"
#include "scene/space.h"

#include "GUI/GUI.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Components/MovieNodeBinding.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "table_info_holder.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace {

using TOVGUIHelpers::ConfirmButton;
using TOVGUIHelpers::HitLimit;
// The navigation sound of the collection.
using TOVGUIHelpers::NavigateSound;
// Seconds after which the friends' board is fetched again.
constexpr float BoardMaxAge = 300.0f;
// The profile's table flag: the player led the table's friends' board.
constexpr Qv::u32 FirstPlaceFlag = 1u;
// "StatusAnim" clips: 0 in, 1 idle loop, 2 out.
constexpr int StatusIn = 0;
constexpr int StatusLoop = 1;
constexpr int StatusOut = 2;
// The counter of a deselection runs from this down to 0.
constexpr int DeselectFrames = 5;

using TOVGUIHelpers::EntryOf;
using TOVGUIHelpers::HasClip;
using TOVGUIHelpers::IsTap;
using TOVGUIHelpers::JumpToEnd;
using TOVGUIHelpers::Show;
using TOVMovieNodes::BindChild;
using TOVMovieNodes::MovieName;
using TOVScreenClips::Player;

// Gives -1 when the node has no animation player. Callers pass the result straight to Play, whose
// HasClip check drops an unusable index.
int ClipIndex(const cGUIQVMovieNodeOwner& owner, const char* name)
{
    cGameGUIQVAnim* player = Player(owner);
    return player ? player->m_Animation->findClipIndexByName(Qv::PureString(name)) : -1;
}

// Does nothing when the node has no player or the clip is missing, so optional nodes need no check
// by the caller. Loop and direction are set on each call because the player keeps them from the
// clip before.
void Play(const cGUIQVMovieNodeOwner& owner, int clip, bool loop)
{
    cGameGUIQVAnim* player = Player(owner);
    if (!HasClip(player, clip))
        return;
    player->ActivateClip(clip);
    player->m_Loop = loop;
    player->m_Reverse = false;
    player->m_Playing = true;
}

void Stop(const cGUIQVMovieNodeOwner& owner)
{
    if (cGameGUIQVAnim* player = Player(owner))
        player->m_Playing = false;
}

// Hands over from clip a to clip b without looping.
void Invert(const cGUIQVMovieNodeOwner& owner, int a, int b)
{
    cGameGUIQVAnim* player = Player(owner);
    if (!HasClip(player, a) || !HasClip(player, b))
        return;
    // With looping off the new clip runs out and Playing turns false, which is what
    // ProcessSelection waits for before it starts the idle loop.
    player->m_Loop = false;
    player->InvertClip(a, b);
}

// A node without a player counts as not playing, so a selection or deselection on it goes idle at
// its first step instead of hanging.
bool Playing(const cGUIQVMovieNodeOwner& owner)
{
    const cGameGUIQVAnim* player = Player(owner);
    return player && player->m_Playing;
}

// The node type is checked before the node is read as a space. Null means no particle node, no
// space or a renderable that is not an emitter.
Qv::Fp::ParticleEmitter* EmitterOf(const cGUIQVMovieNodeOwner& owner)
{
    if (!owner.IsValid() || owner.GetNode()->GetType() != eGUIMovieNode_SpaceOwner)
        return nullptr;
    Qv::Fp::Space* space = owner.AsSpace();
    if (!space)
        return nullptr;
    return dynamic_cast<Qv::Fp::ParticleEmitter*>(space->getRenderable());
}

} // namespace

RTI_DEFINE_CLASS(cCollectionIconComponent)

void cCollectionIconComponent::InitClass(cClassRTIBase* rti, cCollectionIconComponent* p)
{
    rti->AddParent<cBasicNavComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

cCollectionIconComponent::cCollectionIconComponent() : m_AutoNav(this) {}

cCollectionIconComponent::cCollectionIconComponent(GUI::cGUIComponentGroup* group,
                                                   Qv::SharedPointer<cGUIQVMovie>& movie, int id)
    : cBasicNavComponent(group, movie, Qv::PureString("Root"), id), m_AutoNav(this)
{
    // The grid activates the icons of the cells in use; the group's own
    // activation and the screen's movie changes leave them alone.
    ClearFlags(FlagEnabled | FlagAutoMovie);
}

cCollectionIconComponent::~cCollectionIconComponent()
{
    m_FriendsBoard = Qv::SharedPointer<FriendsLBNode>();
    m_StatusTexture.Destroy();
    m_IconTexture.Destroy();
}

// Binds the nodes by name and decides whether the icon can work. It is inert from the start of the
// call and becomes usable only at the end, so an early return for a missing movie or required node
// leaves it inert.
void cCollectionIconComponent::SetupNodes()
{
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Owner.GetMovie();
    m_Inert = true;
    if (!m_Owner.IsValid() || !movie)
        return;
    m_Group.Set(movie, Qv::PureString("Root.Group"));
    m_Icon.Set(movie, Qv::PureString("Root.Icon"));
    m_Anim.Set(movie, Qv::PureString("Root.Anim"));
    m_Area.Set(movie, Qv::PureString("Root.Area"));
    const struct {
        const cGUIQVMovieNodeOwner& node;
        const char* name;
    } required[] = {{m_Group, "Root.Group"}, {m_Icon, "Root.Icon"}, {m_Anim, "Root.Anim"}, {m_Area, "Root.Area"}};
    for (const auto& r : required) {
        if (!r.node.IsValid()) {
            GUI::log_gui.log_(Qv::LogError, "Collection icon: movie %n has no node \"%n\", the icon stays inert",
                              MovieName(m_Owner), Qv::PureString(r.name));
            return;
        }
    }
    // From here on the nodes are optional: a missing one is not reported and does not make the
    // icon inert.
    BindChild(m_Owner, m_FlashAnim, "FlashAnim");
    BindChild(m_Owner, m_Selection, "Selection");
    BindChild(m_Owner, m_SelectionGroup, "SelectionGroup");
    BindChild(m_Owner, m_PackSelection, "PackSelection");
    BindChild(m_Owner, m_Particle, "Particle");
    BindChild(m_Owner, m_Flash, "Flash");
    BindChild(m_Owner, m_Background, "Background");
    BindChild(m_Owner, m_DarkenPlane, "DarkenPlane");
    BindChild(m_Owner, m_Border, "Border");
    BindChild(m_Owner, m_NewBackground, "New.Background");
    BindChild(m_Owner, m_NewText, "New.Text");
    BindChild(m_Owner, m_New, "New");
    BindChild(m_Owner, m_GroupNewBackground, "GroupNew.Background");
    BindChild(m_Owner, m_GroupNewText, "GroupNew.Text");
    BindChild(m_Owner, m_GroupNew, "GroupNew");
    BindChild(m_Owner, m_VIP, "VIP");
    BindChild(m_Owner, m_BuyBackground, "Buy.Background");
    BindChild(m_Owner, m_BuyText, "Buy.Text");
    BindChild(m_Owner, m_RestoreIcon, "RestoreIcon");
    BindChild(m_Owner, m_UpdateIcon, "UpdateIcon");
    BindChild(m_Owner, m_UpdateAnim, "UpdateAnim");
    BindChild(m_Owner, m_TournamentIcon, "TournamentIcon");
    BindChild(m_Owner, m_FirstPlaceIcon, "FirstPlaceIcon");
    m_TrophyCount = 0;
    // Trophy names count from 1, so index 0 is "Trophy01". The first missing name ends the search:
    // with Trophy01, Trophy02 and Trophy04 in the movie the count is 2. UpdateAchis chooses its
    // layout by this count.
    for (int i = 0; i < MaxTrophies; ++i) {
        Qv::EmbeddedString<16> name;
        name.format("Trophy0%n", Qv::fs32(i + 1));
        m_Trophies[i].Invalidate();
        if (cGUIQVMovieNode* node = m_Owner.FindNodeByName(name.view()))
            m_Trophies[i].Set(movie, node);
        else
            break;
        ++m_TrophyCount;
    }
    // Clears the entries behind the gap, which may still hold nodes from an earlier call.
    for (int i = m_TrophyCount; i < MaxTrophies; ++i)
        m_Trophies[i].Invalidate();
    BindChild(m_Owner, m_StatusAnim, "StatusAnim");
    BindChild(m_Owner, m_Status, "Status");
    m_Inert = false;
}

void cCollectionIconComponent::PostInitialize()
{
    if (m_Owner.GetMovie())
        m_Owner.GetMovie()->PostInitialize();
    m_AchievementStamp = 0;
    m_FlashTimer = 0.0f;
    m_FlashAllowed = true;
    SetupNodes();
}

// Gives the icon another table and works out its marks anew. Without a catalogue entry the group,
// new, update, restore, buy, VIP, first place and status marks are all hidden and the plain icon
// node is shown. The clip area is kept as a pointer and read in each Update, so it must live until
// the next SetTableID or Deactivated.
void cCollectionIconComponent::SetTableID(int tableId, Qv::PlaneTexture* icon, sTableCollectionClipArea* clipArea)
{
    // A board of the table shown before must not mark (or write the
    // profile's first place of) the table shown now.
    m_FriendsBoard = Qv::SharedPointer<FriendsLBNode>();
    m_TableId = tableId;
    m_IconTexture.CreateRef(icon);
    // An inert icon still takes the id and the texture but touches no node.
    if (m_Inert)
        return;
    if (cGUIQVPlaneNode* plane = m_Icon.AsPlane())
        plane->SetTexture(icon ? &m_IconTexture : nullptr);
    if (cGUIQVPlaneNode* plane = m_Group.AsPlane())
        plane->SetTexture(icon ? &m_IconTexture : nullptr);

    Show(m_TournamentIcon, tableId >= 0 && gVOZHandler.GetTournamentOfTable(tableId) != nullptr);

    const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(tableId);
    const cTableInfoBase* e = entry.get();
    m_GroupEntry = e && e->IsGroup();
    Show(m_Group, m_GroupEntry);
    Show(m_Icon, !m_GroupEntry);

    const bool full = e && e->IsFullVersion();
    Show(m_FirstPlaceIcon, false);
    if (full) {
        // The board may have no data yet. The stamp of 0 lets Update notice the first data that
        // arrives, and until then UpdateFirstPlaceMark falls back on the flag in the profile.
        m_FriendsBoard = FriendsLB::GetLBData(e->leaderboardIdAllTime, BoardMaxAge);
        m_BoardStamp = 0.0f;
        UpdateFirstPlaceMark();
    }

    m_ClipArea = clipArea;
    UpdateAchis();

    Show(m_New, false);
    Show(m_GroupNew, false);
    // A single table is marked new only while it is not the full version; a group is marked when
    // its category holds a new table.
    if (e && !m_GroupEntry)
        Show(m_New, !full && e->IsNewTable());
    else if (e)
        Show(m_GroupNew, gTableInfoHolder.IsNewTableInThisGroup(e->guiCategory));

    // A group also counts as updatable when a table in its category has an update.
    const bool update = e && (e->IsUpdateAvailable() ||
                              (m_GroupEntry && gTableInfoHolder.IsUpdateAvailableInThisGroup(e->guiCategory)));
    Show(m_UpdateIcon, update);
    if (update)
        Play(m_UpdateAnim, 0, true);

    const bool vip = e && e->vip;
    // Restore and VIP marks exclude each other: a VIP table that cannot be started shows the
    // restore icon, one that can be started shows the VIP mark set at the end.
    const bool restore = vip && !e->IsStartable();
    Show(m_RestoreIcon, restore);
    if (restore)
        Play(m_UpdateAnim, 0, true);

    // The comparison relies on the order of the state values: kInStore and whatever follows it
    // count as buyable.
    const bool buy = e && !full && e->state >= cTableInfoBase::kInStore;
    Show(m_BuyBackground, buy);
    Show(m_BuyText, buy);

    cGUIQVPlaneNode* status = m_Status.AsPlane();
    if (status)
        status->SetDefaultTexture(false);
    m_StatusTexture.Destroy();
    m_StatusChosen = false;
    const char* statusName = nullptr;
    // A full version gets the play picture, a buyable single table the buy picture. A buyable
    // group gets none, although its buy text is shown.
    if (full)
        statusName = "icon_status_play.qvt";
    else if (e && !m_GroupEntry && buy)
        statusName = "icon_status_buy.qvt";
    if (statusName) {
        m_StatusTexture.Create(Qv::PureString(statusName), false);
        m_StatusTexture.Upload();
        if (status)
            status->SetTexture(&m_StatusTexture);
        m_StatusChosen = true;
    }
    Show(m_Status, m_StatusChosen);

    Show(m_VIP, vip && e->IsStartable());
}

// Hides all trophies, then shows the unlocked ones of a full version. The change counter is stored
// before any early return, so Update does not call again until the achievements change.
void cCollectionIconComponent::UpdateAchis()
{
    m_AchievementStamp = cZoruzozAchievementHandler::Get().m_ChangeCounter;
    for (int i = 0; i < m_TrophyCount; ++i)
        Show(m_Trophies[i], false);
    if (m_TrophyCount == 0)
        return;
    const Qv::SharedPointer<cTableInfoBase> entry = EntryOf(m_TableId);
    if (!entry || !entry->IsFullVersion())
        return;
    cZoruzozAchievementHandler& achievements = cZoruzozAchievementHandler::Get();
    // The bounds check lets the layouts below name trophies this movie does not have.
    auto mark = [&](int trophy, int achievement) {
        if (trophy < m_TrophyCount && achievements.IsAchivementUnlocked(entry->GetAchivementId(achievement)))
            Show(m_Trophies[trophy], true);
    };
    // The number of achievements picks the trophy nodes. One uses index 1 (Trophy02). Two use
    // indices 3 and 4 when the movie has the full set, otherwise 0 and 2. Three use 0, 1 and 2.
    // Other numbers show none.
    switch (entry->GetAchivementNum()) {
    case 1:
        mark(1, 0);
        break;
    case 2:
        if (m_TrophyCount == MaxTrophies) {
            mark(3, 0);
            mark(4, 1);
        } else {
            mark(0, 0);
            mark(2, 1);
        }
        break;
    case 3:
        mark(0, 0);
        mark(1, 1);
        mark(2, 2);
        break;
    default:
        break;
    }
}

// Shows whether the player leads the friends' board and keeps the result in the profile, so the
// mark can be shown before a board has loaded.
void cCollectionIconComponent::UpdateFirstPlaceMark()
{
    Show(m_FirstPlaceIcon, false);
    if (m_TableId < 0)
        return;
    sTableNodeBase& node = userProfile.tableNode(m_TableId);
    if (!m_FriendsBoard || !m_FriendsBoard->m_HasData) {
        Show(m_FirstPlaceIcon, (node.flags & FirstPlaceFlag) != 0);
        return;
    }
    const FriendsLBNode& board = *m_FriendsBoard;
    // Remembers which fetch was judged; Update calls again only for a board with a later time.
    m_BoardStamp = board.m_UpdateTime;
    // Leading takes at least one friend to beat and a top score of 1 or more. Scores 500 and 300
    // with the player at index 0 count as first; a board with the player alone does not, and
    // clears the flag.
    const bool first = board.m_Scores.getCount() >= 2 && board.m_Own == 0 && board.m_Scores[0] >= 1;
    const Qv::u32 before = node.flags;
    if (first) {
        Show(m_FirstPlaceIcon, true);
        node.flags |= FirstPlaceFlag;
    } else {
        node.flags &= ~FirstPlaceFlag;
    }
    // The profile node is marked as changed only when the flag really flipped, not on each
    // refresh.
    if (node.flags != before)
        node.MarkChanged();
}

void cCollectionIconComponent::Update(float dt)
{
    if (m_Inert)
        return;
    m_Owner.InvalidateWorldMatrix();
    if (m_Owner.GetMovie())
        m_Owner.GetMovie()->Process(dt);
    if (cZoruzozAchievementHandler::Get().m_ChangeCounter != m_AchievementStamp)
        UpdateAchis();
    if (m_FriendsBoard && m_FriendsBoard->m_HasData && m_FriendsBoard->m_UpdateTime > m_BoardStamp)
        UpdateFirstPlaceMark();
    if (m_DarkenPlane.IsValid() && m_ClipArea) {
        const Qv::Point3_float* p = m_ClipArea->world;
        m_DarkenPlane.SetWorldBorder(m_DarkenPlane.GetNode(), p[0], p[1], p[2], p[3], 0);
    }
    switch (m_State) {
    case StateDeselecting:
        ProcessDeselection();
        break;
    case StateSelecting:
        ProcessSelection();
        break;
    case StateWaiting:
        // The countdown starts the animation when it drops below zero. The focus at that moment
        // decides the direction, so a focus change during the wait still counts.
        SetFlags(FlagProcessing);
        --m_Delay;
        if (m_Delay < 0) {
            if (IsFocused())
                StartSelection();
            else
                StartDeselection();
        }
        break;
    default:
        ClearFlags(FlagProcessing);
        // A focused idle icon repeats its flash every FlashPeriod seconds. The timer stands still
        // in the other states and while flashing is not allowed.
        if (IsFocused() && m_FlashAnim.IsValid() && m_FlashAllowed) {
            m_FlashTimer -= dt;
            if (m_FlashTimer < 0.0f) {
                Play(m_FlashAnim, 0, false);
                m_FlashTimer = FlashPeriod;
            }
        }
        break;
    }
}

// Selects the icon as number index of count icons selected together. The delay grows with the
// index, so a pack lights up one after another from index 0. The focus flag is set directly,
// without EventFocused.
void cCollectionIconComponent::OnSelect(int index, int count)
{
    m_FlashTimer = FlashPeriod;
    m_FlashAllowed = true;
    m_Order = static_cast<Qv::s16>(count - index);
    m_SelectionSize = static_cast<Qv::u8>(count);
    m_State = StateWaiting;
    SetFlags(FlagFocused);
    m_Delay = SelectStagger * index;
    const bool empty = m_TableId < 0;
    // A single icon gets the table or the group frame, icons of a larger selection the pack frame;
    // an empty slot gets no frame.
    if (count == 1) {
        Show(m_PackSelection, false);
        Show(m_Selection, !empty && !m_GroupEntry);
        Show(m_SelectionGroup, !empty && m_GroupEntry);
    } else {
        Show(m_Selection, false);
        Show(m_SelectionGroup, false);
        Show(m_PackSelection, !empty);
    }
    Show(m_DarkenPlane, count == 1);
    // Runs the first countdown step at once: index 0 has delay 0, drops to -1 and starts its
    // selection within this call.
    Update(0.0f);
}

void cCollectionIconComponent::OnDeselect(int index, int count)
{
    m_Order = static_cast<Qv::s16>(count - index);
    m_State = StateWaiting;
    ClearFlags(FlagFocused);
    // The reverse order of OnSelect: the last index starts at once and index 0 last. With a count
    // of 3 the delays are 2, 1 and 0 times DeselectStagger.
    m_Delay = DeselectStagger * (count - index) - DeselectStagger;
    Update(0.0f);
}

void cCollectionIconComponent::SwitchParticle(bool on)
{
    if (Qv::Fp::ParticleEmitter* emitter = EmitterOf(m_Particle)) {
        emitter->reset();
        emitter->setEmissionStopped(!on);
    }
}

void cCollectionIconComponent::StartSelection()
{
    Play(m_Anim, ClipIndex(m_Anim, "select"), false);
    m_State = StateSelecting;
    Play(m_FlashAnim, 0, false);
    // Particles run only for a table selected on its own, not for an empty slot or a pack.
    SwitchParticle(m_TableId >= 0 && m_SelectionSize == 1);
    if (m_TableId < 0) {
        Show(m_Status, false);
        Stop(m_StatusAnim);
    } else if (HasStatus()) {
        Show(m_Status, true);
        Invert(m_StatusAnim, StatusOut, StatusIn);
    }
    // From here the counter no longer measures a wait but counts up the updates of the selection.
    m_Delay = 0;
}

void cCollectionIconComponent::ProcessSelection()
{
    // The counter stops at 127, which caps the priority below at (m_Order + 63) * 2.
    if (m_Delay < 127)
        ++m_Delay;
    if (Playing(m_Anim)) {
        SetFlags(FlagProcessing);
        // The icon rises while its clip plays: with an order of 1 and the counter at 10 the
        // priority is (1 + 5) * 2 = 12. In a pack, lower indices have the higher order.
        m_Owner.SetRenderPriority((m_Order + m_Delay / 2) * 2);
    } else {
        m_State = StateIdle;
        ClearFlags(FlagProcessing);
    }
    // When the in clip has run out the idle loop takes over. It keeps Playing true, so it is not
    // restarted on each update.
    if (HasStatus() && !Playing(m_StatusAnim))
        Play(m_StatusAnim, StatusLoop, true);
}

void cCollectionIconComponent::StartDeselection()
{
    Play(m_Anim, ClipIndex(m_Anim, "default"), false);
    m_State = StateDeselecting;
    SwitchParticle(false);
    Show(m_Selection, false);
    Show(m_SelectionGroup, false);
    Show(m_PackSelection, false);
    if (HasStatus())
        Invert(m_StatusAnim, StatusIn, StatusOut);
    m_Delay = DeselectFrames;
}

void cCollectionIconComponent::ProcessDeselection()
{
    --m_Delay;
    if (m_Delay < 0)
        m_Delay = 0;
    if (m_Delay > DeselectFrames)
        m_Delay = DeselectFrames;
    if (Playing(m_Anim)) {
        SetFlags(FlagProcessing);
        // The priority sinks as the counter runs down: with an order of 1 it goes 10, 8, 6, 4 and
        // then stays at 2 until the clip ends.
        m_Owner.SetRenderPriority((m_Order + m_Delay) * 2);
    } else {
        m_State = StateIdle;
        ClearFlags(FlagProcessing);
    }
}

// Jumps to the end of the default clip instead of playing it, so the icon rests at once. Activate
// and Deactivated both use it.
void cCollectionIconComponent::ResetToDefaultState()
{
    SwitchParticle(false);
    Show(m_Selection, false);
    Show(m_SelectionGroup, false);
    Show(m_PackSelection, true);
    JumpToEnd(m_Anim, ClipIndex(m_Anim, "default"));
    SetFlags(FlagNavigable);
    m_Owner.SetRenderPriority(0);
}

void cCollectionIconComponent::Activate()
{
    if (IsActive() || m_Inert)
        return;
    if (m_Owner.GetMovie() && !m_Owner.GetMovie()->IsShown())
        m_Owner.GetMovie()->Show();
    ResetToDefaultState();
    m_State = StateIdle;
    m_TouchId = -1;
    m_TouchNode.Activate();
    SetFlags(FlagActive);
    // The status picture stays hidden until a selection starts or SetTableID chooses one.
    Show(m_Status, false);
}

// The light way out: the icon stops taking touches and gives up its focus with EventFocusLost, but
// keeps its movie shown and its picture.
void cCollectionIconComponent::Deactivate()
{
    ClearFlags(FlagActive);
    m_TouchNode.Deactivate();
    OnFocusLost();
}

// The full way out: focus is dropped without an event, the movie is hidden and the picture
// released. Activate does not bring the picture back; that takes another SetTableID.
void cCollectionIconComponent::Deactivated()
{
    ClearFlags(FlagActive | FlagProcessing | FlagFocused);
    if (!m_Inert && m_Owner.GetMovie() && m_Owner.GetMovie()->IsShown()) {
        ResetToDefaultState();
        m_Owner.GetMovie()->Hide();
        if (cGUIQVPlaneNode* plane = m_Icon.AsPlane())
            plane->SetDefaultTexture(true);
        m_IconTexture.Destroy();
    }
    m_TouchNode.Deactivate();
    m_ClipArea = nullptr;
}

// Affects navigation only; touches and the active flag stay as they are. ResetToDefaultState sets
// the flag again, so this does not outlast the next activation.
void cCollectionIconComponent::Disable() { ClearFlags(FlagNavigable); }

void cCollectionIconComponent::Enable() { SetFlags(FlagNavigable); }

bool cCollectionIconComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    if (event.m_Type != GUI::sButtonEventData::Pressed || event.m_Button != ConfirmButton)
        return false;
    GenerateEvent(EventPressed);
    return true;
}

// Raises the event only on a real change; an icon already focused through OnSelect stays silent.
void cCollectionIconComponent::OnFocused()
{
    if (IsFocused())
        return;
    SetFlags(FlagFocused);
    GenerateEvent(EventFocused);
}

void cCollectionIconComponent::OnFocusLost()
{
    if (!IsFocused())
        return;
    ClearFlags(FlagFocused);
    GenerateEvent(EventFocusLost);
}

void cCollectionIconComponent::OnTouchEnter(int touchId)
{
    if (touchId == -2 || IsFocused())
        return;
    // Going through the layout keeps its idea of the focused node in step with the icon; without a
    // layout the icon focuses itself.
    if (GUI::cGUINavigationLayout* layout = m_NavNode.GetLayout())
        layout->SetFocused(&m_NavNode);
    else
        OnFocused();
    // Remembers the touch that brought the focus so that OnGesture can tell its tap from a later
    // one.
    m_TouchId = touchId;
    gGUISFX.PlaySlot(NavigateSound);
    cQGSOnlineConfigBase* config = &cQGSOnlineConfigBase::Current();
    if (config && config->IsInstantEnterOnTouch())
        GenerateEvent(EventPressed);
}

void cCollectionIconComponent::OnTouchLeave(int touchId)
{
    if (touchId == m_TouchId)
        m_TouchId = -1;
}

// Tap once to focus, again to press. If touch 7 enters an unfocused icon, its tap only clears
// m_TouchId. The next touch finds the icon focused, leaves m_TouchId at -1, and its tap presses.
void cCollectionIconComponent::OnGesture(GUI::sGestureData& event)
{
    if (!IsTap(event.m_Type) || (event.m_Flags & GUI::sGestureData::FlagClaimed))
        return;
    const int touchId = static_cast<int>(event.m_TouchId);
    if (m_TouchId != -1 && touchId == m_TouchId) {
        // The tap that focused the icon does not press it.
        m_TouchId = -1;
        return;
    }
    if (!m_TouchNode.IsTouchOver(touchId))
        return;
    // Claiming the tap keeps other icons that get the same gesture from pressing too.
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    GenerateEvent(EventPressed);
}

// Tests the touch ray against the "Area" node, not the visible picture; a result of HitLimit or
// more is a miss.
bool cCollectionIconComponent::CheckTouch(const GUI::sTouchEventData& event) const
{
    if (!m_Area.IsValid())
        return false;
    const Qv::Point3_float start(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
    const Qv::Vector3_float vector(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
    return m_Area.IntersectSegmentMin(start, vector) < HitLimit;
}

void cCollectionIconComponent::AddTo(GUI::cGUITouchHandler* handler) { cBasicNavComponent::AddTo(handler); }

void cCollectionIconComponent::OnGainKeyboardFocus()
{
    if (m_SelectionSize == 1 && m_TableId >= 0)
        SwitchParticle(true);
    m_FlashAllowed = IsFocused();
}

// Stops the particles and holds the flash timer where it is; when the keyboard focus returns, a
// focused icon carries on with the time left.
void cCollectionIconComponent::OnLoseKeyboardFocus()
{
    if (m_TableId >= 0)
        SwitchParticle(false);
    m_FlashAllowed = false;
}

const Qv::Fp::Transformable_MaxRectangle* cCollectionIconComponent::GetAutoNavArea() const
{
    return TOVAutoNav::AreaOf(m_Area);
}
