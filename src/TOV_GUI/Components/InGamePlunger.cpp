/*
 * Turns a finger's drag into an analog launch value in the controller's input node, and keeps the
 * plunger model and the pull hint in step with it. PostInitialize collects the table's launch
 * controls; after that, Update runs the show: it notices game start and end, picks an enabled
 * launcher, hands a held touch to the virtual ProcessPlunger and finishes with the hint's state
 * machine. The base class reaches the touch zone through m_TouchArea, which each concrete class
 * points at its own member. One variant measures travel from where the finger landed, the other
 * reads the finger's place on a gauge. Activate forgets the chosen launcher, so the next Update in
 * a running game chooses afresh.
 */
#include "TOV_GUI/Components/InGamePlunger.h"

#include <cmath>

#include "base/format.h"
#include "base/matrix.h"
#include "scene/animation.h"
#include "scene/space.h"
#include "scene/transformablekinds.h"

#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/WYNController.h"
#include "GUI/GUI.h"
#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "TOV_GUI/Components/InGamePlungerTable.h"
#include "TOV_GUI/GUIHelpers.h"
#include "applet.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "table_info.h"

cInGamePlungerTable::Finder cInGamePlungerTable::s_Finder = nullptr;

cInGamePlungerTable::~cInGamePlungerTable() = default;

namespace {

// Below this much travel left under the start, a pull has no room to move.
constexpr float MinTravel = 0.0001f;
// The value of a pull without travel and of a touch that holds still.
constexpr float PullBase = 0.2f;
// A touch ray meets a node nearer than this.
using TOVGUIHelpers::HitLimit;
// The movie variant's snaps at the ends of its gauge.
constexpr float SnapFull = 0.95f;
constexpr float SnapRest = 0.05f;
// The hint delay when the configuration's is unusable.
constexpr float DefaultHelperDelay = 0.1f;

// The default touch zones: the right half, or the left half for launchers
// of mode 1.
constexpr float RightHalf[4] = {0.5f, 0.25f, 0.5f, 0.75f};
constexpr float LeftHalf[4] = {0.0f, 0.25f, 0.5f, 0.75f};

// A part longer than the text never enters the loop and gives false.
bool Contains(const Qv::PureString& text, const Qv::PureString& part)
{
    const int n = text.length();
    const int m = part.length();
    for (int i = 0; i + m <= n; ++i)
        if (text.sub(i, m) == part)
            return true;
    return false;
}

Controller::Node& InputNode(Qv::u8 index) { return controller.nodes[index]; }

// The touch receiver is a member of the component and not one of its bases, so the cast asks the
// virtual GetTouchInterface for it. The object must really be a D, as static_cast checks nothing.
template<class D>
cObjectPtr CastToTouchInterface(cObjectPtr object)
{
    if (!object.m_Object)
        return cObjectPtr();
    GUI::cGUITouchInputHandler* receiver = static_cast<D*>(object.m_Object)->GetTouchInterface();
    return cObjectPtr(receiver, &GUI::cGUITouchInputHandler::s_ClassRTI);
}

// The node's transformable space (a space owner's or a model's), or null.
Qv::Fp::Transformable* TransformableOf(const cGUIQVMovieNodeOwner& owner)
{
    if (!owner.IsValid())
        return nullptr;
    Qv::Fp::Space* space = owner.AsSpace();
    if (!space || !space->isKindOf(Qv::Fp::Transformable::m_stypeInfo))
        return nullptr;
    return static_cast<Qv::Fp::Transformable*>(space);
}

// The clip player of an animation node, when it has an animation.
cGameGUIQVAnim* ClipPlayerOf(const cGUIQVMovieNodeOwner& owner)
{
    if (!owner.IsValid())
        return nullptr;
    // A player without an animation counts as no player, so callers may read m_Animation once they
    // have a non-null result.
    cGameGUIQVAnim* player = owner.AsAnim();
    return player && player->m_Animation ? player : nullptr;
}

using TOVGUIHelpers::HasClip;

void StopAnim(const cGUIQVMovieNodeOwner& owner)
{
    if (cGameGUIQVAnim* player = ClipPlayerOf(owner))
        player->m_Playing = false;
}

// Stands the clip at its last frame and stops.
void EndClip(const cGUIQVMovieNodeOwner& owner, int clip)
{
    cGameGUIQVAnim* player = ClipPlayerOf(owner);
    // The player can be null here; this test has to turn that away before the lines below
    // dereference it.
    if (!HasClip(player, clip))
        return;
    player->ActivateClip(clip);
    player->m_Iterator.setToAndApply(player->ClipEnd(clip));
    player->m_Playing = false;
    player->m_Clip = -1;
}

using TOVGUIHelpers::KeepOwnVisibility;

} // namespace

// ---------------------------------------------------------------------------
// cInGamePlungerBase

RTI_DEFINE_ABSTRACT_CLASS(cInGamePlungerBase)

void cInGamePlungerBase::InitClass(cClassRTIBase* rti, cInGamePlungerBase* p)
{
    rti->AddParent<cBasicGUIComponent>(p);
    rti->AddInterface(new cInterfaceDefinitionBase(GUI::cGUITouchInputHandler::s_ClassRTI,
                                                   &CastToTouchInterface<cInGamePlungerBase>,
                                                   cClassRTIBase::MemberOffset(p)));
}

cInGamePlungerBase::cInGamePlungerBase() : cInGamePlungerBase(nullptr, 0, false) {}

cInGamePlungerBase::cInGamePlungerBase(GUI::cGUIComponentGroup* group, int id, bool secondTable)
    : cBasicGUIComponent(group, id), m_SecondTable(secondTable)
{
    // Loads the full delay, so the first hint is not due before that much idle play has passed.
    m_HelperCountdown = HelperDelay();
}

cInGamePlungerBase::cInGamePlungerBase(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                       const Qv::PureString& path, int id, bool secondTable)
    : cBasicGUIComponent(group, movie, path, id), m_SecondTable(secondTable)
{
    m_HelperCountdown = HelperDelay();
}

cInGamePlungerBase::~cInGamePlungerBase() = default;

// A NaN, infinite or negative setting gives 0.1 s instead. Zero is accepted and makes the hint due
// on the first idle frame of a game.
float cInGamePlungerBase::HelperDelay()
{
    const float delay = cQGSOnlineConfigBase::Current().GetPlungerHelperAppaerTimer();
    if (std::isfinite(delay) && delay >= 0.0f)
        return delay;
    // The delay is read again each time a hint falls due, so the static flag holds the warning to
    // one per run.
    static bool reported = false;
    if (!reported) {
        reported = true;
        GUI::log_gui.log_(Qv::LogWarning, "touch plunger: the hint delay %n is unusable, %n s is used", delay,
                          DefaultHelperDelay);
    }
    return DefaultHelperDelay;
}

void cInGamePlungerBase::PostInitialize()
{
    InitPlungers();
    SetupNodes();
}

// Resets the choice, the hint state and the list before looking at the engine. Without a table or
// engine the list therefore stays empty, and HasActiveLauncher answers false from then on.
void cInGamePlungerBase::InitPlungers()
{
    m_Table = cInGamePlungerTable::Find(m_SecondTable);
    m_LastGameRunning = false;
    m_ActivePlunger = NoLauncher;
    m_HelperState = HelperWaiting;
    m_Plungers.removeAll();
    FREngine* engine = m_Table ? m_Table->GetLogicEngine() : nullptr;
    if (!engine)
        return;
    const TableInfo* info = m_Table->GetTableInfo();
    FRTypeManager::Iterator it = engine->GetTypeManager().GetIterator(Qv::PureString("FRControllerInterfaceBase"));
    FRTarget* target = nullptr;
    while (it.GetNext(target)) {
        if (!target)
            continue;
        auto* control = static_cast<FRControllerInterfaceBase*>(target);
        const Qv::PureString name = control->GetName().View();
        // Either sign is enough: the control calls itself a launcher, or its name contains the
        // marker text.
        if (!control->IsLauncher() && !Contains(name, Qv::PureString("Launch_kontroll")))
            continue;
        sPlungerEntry& entry = m_Plungers.add();
        entry = sPlungerEntry();
        // A raw pointer to a control of the table's logic engine. The entry does not own it, so
        // the list must be rebuilt before that engine's controls go away.
        entry.controller = control;
        // The launcher's mode picks the default zone, which stays in force unless a usable table
        // record replaces it below.
        const float* rect = control->LauncherMode == LauncherModeList::kLeft ? LeftHalf : RightHalf;
        const int records = info ? info->plungers.count : 0;
        for (int i = 0; i < records; ++i) {
            // The first record whose name begins the control's name decides. The loop ends there
            // even when its numbers are unusable, so a later match is not tried and the default
            // zone stands.
            if (!name.startsWith(info->plungerName(i)))
                continue;
            const float* values = info->plungers.entries[i].values;
            bool usable = true;
            // The values are fractions of the display that later become int pixels. Refusing NaN,
            // infinity and sizes beyond 16 keeps that conversion defined: 16 on a display 1920
            // wide is 30720.
            for (int k = 0; k < 4; ++k)
                usable = usable && std::isfinite(values[k]) && std::fabs(values[k]) <= 16.0f;
            if (usable) {
                rect = values;
            } else {
                GUI::log_gui.log_(Qv::LogWarning, "touch plunger: the plunger record %n has unusable numbers",
                                  info->plungerName(i));
            }
            break;
        }
        for (int k = 0; k < 4; ++k)
            entry.rect[k] = rect[k];
        // The side follows the zone's left edge and not the launcher's mode, so a record can move
        // a launcher across: x = 0.49 is left, x = 0.5 is right.
        entry.side = entry.rect[0] < 0.5f ? SideLeft : SideRight;
    }
}

// An enabled launcher keeps its place even if an earlier one becomes enabled: with launcher 1
// active, enabling launcher 0 changes nothing until 1 is disabled. The comparison with the old
// index makes Update act on changes and not on every frame.
bool cInGamePlungerBase::CheckPlungers()
{
    const Qv::u8 before = m_ActivePlunger;
    const int count = m_Plungers.getCount();
    if (m_ActivePlunger < count && m_Plungers[m_ActivePlunger].controller->IsEnabled())
        return false;
    m_ActivePlunger = NoLauncher;
    // Stopping before NoLauncher keeps the index within a byte and apart from the value that means
    // none.
    for (int i = 0; i < count && i < NoLauncher; ++i) {
        if (m_Plungers[i].controller->IsEnabled()) {
            m_ActivePlunger = Qv::u8(i);
            break;
        }
    }
    return m_ActivePlunger != before;
}

bool cInGamePlungerBase::IsGameRunning() const { return m_Table && m_Table->IsGameRunning(); }

// NoLauncher is 255, so it fails this test for a list of up to 255 entries, and an empty list
// fails it for every index.
bool cInGamePlungerBase::HasActiveLauncher() const { return m_ActivePlunger < m_Plungers.getCount(); }

Qv::u8 cInGamePlungerBase::ActiveSide() const
{
    return HasActiveLauncher() ? m_Plungers[m_ActivePlunger].side : Qv::u8(SideNone);
}

void cInGamePlungerBase::DropTouch()
{
    if (m_TouchArea)
        m_TouchArea->InvalidateTouch();
}

// The pointer is null until a concrete class's constructor sets it, hence the test here and in
// DropTouch.
bool cInGamePlungerBase::IsTouchHeld() const { return m_TouchArea && m_TouchArea->IsProcessing(); }

// Clears the flipper's flag and its pressure together, so that neither keeps it raised while the
// finger works the plunger. Without an active launcher it falls back on the side last stored in
// m_Side; SideNone leaves the node untouched.
void cInGamePlungerBase::ReleaseSideFlipper()
{
    Controller::Node& node = InputNode(InputNodeIndex());
    const Qv::u8 side = HasActiveLauncher() ? ActiveSide() : m_Side;
    if (side == SideLeft) {
        node.leftFlipper = 0;
        node.leftFlipperPressure = 0.0f;
    } else if (side == SideRight) {
        node.rightFlipper = 0;
        node.rightFlipperPressure = 0.0f;
    }
}

void cInGamePlungerBase::Activate()
{
    m_Flags |= FlagActive;
    // With no launcher chosen, the next Update of a running game sees a change as soon as one is
    // enabled, and that change is what calls ActivatePlunger.
    m_ActivePlunger = NoLauncher;
    m_Pulling = false;
    m_Side = SideNone;
    DeactivatePlunger(true);
    ActivateHelperIfNeeded(false);
    SetPlungerAnim(0.0f);
}

// The order matters: the launcher is settled before the touch is read, so a pull is not credited
// to a launcher that has just been disabled, and the hint comes last because it depends on this
// frame's m_Pulling.
void cInGamePlungerBase::Update(float dt)
{
    const bool running = IsGameRunning();
    if (running != m_LastGameRunning) {
        m_LastGameRunning = running;
        if (running)
            OnGameStarted();
        else
            OnGameEnd();
    }
    // The choice is reviewed only while a game runs; when the game ends, the last launcher stays
    // chosen.
    if (running && CheckPlungers()) {
        if (HasActiveLauncher())
            ActivatePlunger(false);
        else
            DeactivatePlunger(false);
    }
    if (!HasActiveLauncher()) {
        DropTouch();
        m_Pulling = false;
        SetPlungerAnim(0.0f);
    } else {
        const bool held = IsTouchHeld();
        if (m_Pulling) {
            if (held) {
                ProcessPlunger();
            } else {
                // The finger has lifted: one last analog write with a pull of 0 ends the launch
                // input, and later frames without a touch leave the node alone.
                Controller::Node& node = InputNode(InputNodeIndex());
                node.launchState = AnalogLaunch;
                node.launchPull = 0.0f;
                m_Pulling = false;
                SetPlungerAnim(0.0f);
            }
        } else if (held) {
            ProcessPlunger();
        }
        // Repeated each frame of the touch, because one release would not hold against flipper
        // input written to the node later.
        if (m_Pulling || IsTouchHeld())
            ReleaseSideFlipper();
    }
    ProcessHelper(dt);
}

void cInGamePlungerBase::Deactivate() { m_Flags &= ~FlagActive; }

void cInGamePlungerBase::Deactivated()
{
    m_Flags &= ~FlagActive;
    // Passing false hides the side root but keeps the state, so a hint that was showing can come
    // back through ActivateHelperIfNeeded in the next Activate.
    DeactivateHelperIfNeeded(false);
}

// The first frame of a touch only records the start and writes 0. Later frames map the travel left
// below the start onto 0.2 to 1. From a start of 0.3, a finger at 0.65 gives 0.2 + 0.8 * 0.35 /
// 0.7 = 0.6, and at 1.0 gives 1. Moving up to 0.125 brings the value down to 0.
void cInGamePlungerBase::ProcessPlunger()
{
    if (!m_TouchArea)
        return;
    const float v = m_TouchArea->GetValue().y;
    if (!m_Pulling) {
        m_Pulling = true;
        m_PullStart = v;
        // A start at the very bottom would make the division below divide by zero. The negated
        // comparison also catches a NaN position.
        m_PullWithoutTravel = !(1.0f - v >= MinTravel);
        SetPlungerPressure(0.0f);
        return;
    }
    // A pull without travel stays at 0.2, which is under LaunchThreshold, so it cannot press the
    // launch button.
    float value = PullBase;
    if (!m_PullWithoutTravel)
        value = PullBase + (1.0f - PullBase) * (v - m_PullStart) / (1.0f - m_PullStart);
    // Back above the start the pull eases below its base value, never below
    // no pull at all.
    if (!(value >= 0.0f))
        value = 0.0f;
    SetPlungerPressure(value);
}

// A value of exactly 0.8 does not press the button. At or below the threshold launchPressed is not
// written at all, so a press already in the node survives.
void cInGamePlungerBase::SetPlungerPressure(float value)
{
    Controller::Node& node = InputNode(InputNodeIndex());
    node.launchState = AnalogLaunch;
    node.launchPull = value;
    // The launch button goes with the value, so that a second table's
    // plunger launches its own table.
    if (value > LaunchThreshold)
        node.launchPressed = 1;
    SetPlungerAnim(value);
}

void cInGamePlungerBase::SetPlungerAnim(float fraction)
{
    cGameGUIQVAnim* player = ClipPlayerOf(m_Anim);
    // Written as a negation so that a NaN rate is refused along with zero and negative ones,
    // before it becomes the divisor.
    if (!player || !(player->m_Animation->m_rate > 0.0f))
        return;
    if (!(fraction >= 0.0f))
        fraction = 0.0f;
    if (fraction > 1.0f)
        fraction = 1.0f;
    // Length over rate gives the iterator's time scale: a length of 60 at a rate of 30 lasts 2, so
    // a fraction of 0.5 poses the model at 1.
    const float length = player->m_Animation->m_length / player->m_Animation->m_rate;
    // The pull sets the pose directly, so playback is stopped to keep it from moving the model on
    // by itself.
    player->m_Playing = false;
    player->m_Iterator.setToAndApply(fraction * length);
}

// Clears every hint node first, so a failed lookup leaves nothing half bound. The two active
// pointers aim at members of this object and are never null, which is why other methods
// dereference them unchecked; the owners they aim at may still be invalid.
void cInGamePlungerBase::SetHelperNode(const cGUIQVMovieNodeOwner& helper)
{
    m_HelperRoot.Invalidate();
    m_HelperAnimRight.Invalidate();
    m_HelperAnimLeft.Invalidate();
    m_HelperRootRight.Invalidate();
    m_HelperRootLeft.Invalidate();
    m_HelperActiveAnim = &m_HelperAnimRight;
    m_HelperActiveRoot = &m_HelperRootRight;
    if (!helper.IsValid())
        return;
    const Qv::SharedPointer<cGUIQVMovie>& movie = helper.GetMovie();
    cGUIQVMovieNode* animRight = helper.FindNodeByName(Qv::PureString("AnimRight"));
    cGUIQVMovieNode* rootRight = helper.FindNodeByName(Qv::PureString("RootRight"));
    if (!animRight || !rootRight) {
        GUI::log_gui.log_(Qv::LogError, "touch plunger: the hint node lacks %n, the hint stays off",
                          Qv::PureString(!animRight ? "AnimRight" : "RootRight"));
        return;
    }
    // Set only once both required right-hand nodes are found. The other hint methods return early
    // on an invalid root, so this one owner switches the whole hint on or off. The left-hand nodes
    // are optional.
    m_HelperRoot = helper;
    m_HelperAnimRight.Set(movie, animRight);
    m_HelperRootRight.Set(movie, rootRight);
    if (cGUIQVMovieNode* animLeft = helper.FindNodeByName(Qv::PureString("AnimLeft")))
        m_HelperAnimLeft.Set(movie, animLeft);
    if (cGUIQVMovieNode* rootLeft = helper.FindNodeByName(Qv::PureString("RootLeft")))
        m_HelperRootLeft.Set(movie, rootLeft);
    KeepOwnVisibility(m_HelperRoot);
}

// No active launcher counts as the right side. The other side is hidden and stopped, but the
// chosen side is not shown here; that is left to the caller.
void cInGamePlungerBase::SelectHelperSide()
{
    if (ActiveSide() == SideLeft) {
        m_HelperActiveAnim = &m_HelperAnimLeft;
        m_HelperActiveRoot = &m_HelperRootLeft;
        if (m_HelperRootRight.IsValid())
            m_HelperRootRight.Hide();
        StopAnim(m_HelperAnimRight);
    } else {
        m_HelperActiveAnim = &m_HelperAnimRight;
        m_HelperActiveRoot = &m_HelperRootRight;
        if (m_HelperRootLeft.IsValid())
            m_HelperRootLeft.Hide();
        StopAnim(m_HelperAnimLeft);
    }
}

// Shows the hint when it is due or already showing, and otherwise hides it. A held view control, a
// TV device or no running game each prevent it.
void cInGamePlungerBase::ActivateHelperIfNeeded(bool)
{
    if (!m_HelperRoot.IsValid())
        return;
    SelectHelperSide();
    const bool viewHeld = InputNode(InputNodeIndex()).viewHeld != 0;
    if (IsGameRunning() && (m_HelperState == HelperDue || m_HelperState == HelperShown) && !viewHeld &&
        !gApplet.IsTVDevice()) {
        m_HelperRoot.Show();
        // Showing the hint shows its children: the other side goes again,
        // the active side shows (also when it keeps its own visibility).
        SelectHelperSide();
        if (m_HelperActiveRoot->IsValid())
            m_HelperActiveRoot->Show();
        cGameGUIQVAnim* player = ClipPlayerOf(*m_HelperActiveAnim);
        if (HasClip(player, 0)) {
            player->ActivateClip(0);
            player->m_Loop = true;
            player->m_Reverse = false;
            player->m_Playing = true;
        }
        m_HelperState = HelperShown;
    } else {
        m_HelperRoot.Hide();
        StopAnim(*m_HelperActiveAnim);
        // A waiting hint keeps waiting. One that was due but could not show becomes hidden, which
        // sends it through another full delay instead of trying again every frame.
        if (m_HelperState != HelperWaiting)
            m_HelperState = HelperHidden;
    }
}

// Without immediate, only the side root disappears and the state stays. With it, the clip is also
// stood at its end and the state moves to hidden, from which ProcessHelper starts a new wait.
void cInGamePlungerBase::DeactivateHelperIfNeeded(bool immediate)
{
    if (!m_HelperRoot.IsValid())
        return;
    if (m_HelperActiveRoot->IsValid())
        m_HelperActiveRoot->Hide();
    if (!immediate)
        return;
    EndClip(*m_HelperActiveAnim, 0);
    m_HelperState = HelperHidden;
}

// Runs every frame with a launcher, so the hint follows a change of display size without being
// told.
void cInGamePlungerBase::PlaceHelperSideRoot()
{
    const Qv::u8 side = ActiveSide();
    cGUIQVMovieNodeOwner& root = side == SideLeft ? m_HelperRootLeft : m_HelperRootRight;
    Qv::Fp::Transformable* space = TransformableOf(root);
    if (!space)
        return;
    const float w = float(displayManager.m_Width);
    const float h = float(displayManager.m_Height);
    float* m = space->m_matrix.m;
    const float rows[12] = {0.0f, 0.0f, -1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 12; ++i)
        m[i] = rows[i];
    // The last row is the position, at half the display size with 100 pixels to a unit. A 1920 by
    // 1080 display gives -5.4 in m[13] and 9.6 for the left side or -9.6 for the right in m[14].
    m[12] = 0.0f;
    m[13] = -h / 200.0f;
    m[14] = side == SideLeft ? w / 200.0f : -w / 200.0f;
    m[15] = 1.0f;
    // The matrix was written in place, so the space has to be told that its transform changed.
    space->setDirty_(Qv::Fp::Space::dirtyTransform);
    root.Show();
}

// Moves the hint from waiting through due to shown, then hidden, then back to waiting. The
// countdown runs only in a game with an active launcher and no pull. A pull pauses it without
// resetting it: with a delay of 5 s and a pull after 3 s, the hint comes 2 s after the finger
// lifts.
void cInGamePlungerBase::ProcessHelper(double dt)
{
    if (!m_HelperRoot.IsValid())
        return;
    const bool launcher = HasActiveLauncher();
    if (launcher)
        PlaceHelperSideRoot();
    const bool viewHeld = InputNode(InputNodeIndex()).viewHeld != 0;
    switch (m_HelperState) {
    case HelperWaiting:
        if (IsGameRunning() && launcher && !m_Pulling) {
            m_HelperCountdown -= float(dt);
            if (m_HelperActiveRoot->IsValid())
                m_HelperActiveRoot->Hide();
            if (m_HelperCountdown <= 0.0f) {
                // Reloaded before the hint is tried, so the next wait is a full one whether or not
                // this hint gets to show.
                m_HelperCountdown = HelperDelay();
                m_HelperState = HelperDue;
                ActivateHelperIfNeeded(false);
            }
        } else if (m_HelperActiveRoot->IsValid()) {
            m_HelperActiveRoot->Hide();
        }
        break;
    case HelperShown:
        // A pull means the player has understood, so the hint ends at once; it also ends when the
        // launcher goes or the view control is held.
        if (m_Pulling || !launcher || viewHeld)
            DeactivateHelperIfNeeded(true);
        break;
    case HelperHidden:
        m_HelperState = HelperWaiting;
        break;
    // HelperDue does not normally reach this switch, since ActivateHelperIfNeeded turns it into
    // shown or hidden in the same frame.
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// cSimpleInGamePlunger

void cSimplePlungerTouchArea::OnGesture(GUI::sGestureData& event)
{
    // The area's own handling comes first because the test below compares against the touch it
    // holds, where -1 means none.
    cGUISimpleTouchArea::OnGesture(event);
    if (event.m_Type == GUI::GESTURE_DOWN && m_TouchId != -1 && static_cast<int>(event.m_TouchId) == m_TouchId &&
        m_Plunger)
        m_Plunger->OnTouchBegan();
}

RTI_DEFINE_CLASS(cSimpleInGamePlunger)

void cSimpleInGamePlunger::InitClass(cClassRTIBase* rti, cSimpleInGamePlunger* p)
{
    rti->AddParent<cInGamePlungerBase>(p);
}

cSimpleInGamePlunger::cSimpleInGamePlunger() : cSimpleInGamePlunger(nullptr, 0, 0) {}

cSimpleInGamePlunger::cSimpleInGamePlunger(GUI::cGUIComponentGroup* group, int id, int secondTable)
    : cInGamePlungerBase(group, id, secondTable != 0), m_SimpleTouchArea(this)
{
    // Set in the body because the base class is constructed before the member it points to. The
    // component owns the area, so the pointer lives exactly as long as its target.
    m_TouchArea = &m_SimpleTouchArea;
}

void cSimpleInGamePlunger::Activate()
{
    // Takes the current orientation so that the first Update does not mistake it for a change and
    // lay the zone out again.
    m_Orientation = InputNode(InputNodeIndex()).orientation;
    cInGamePlungerBase::Activate();
}

void cSimpleInGamePlunger::Update(float dt)
{
    // Checked before the base Update, so this frame's touch is already judged against the new
    // layout.
    const Qv::s32 orientation = InputNode(InputNodeIndex()).orientation;
    if (orientation != m_Orientation) {
        m_Orientation = orientation;
        if (IsActive())
            ActivatePlunger(true);
    }
    cInGamePlungerBase::Update(dt);
}

// Serves both a new launcher and a new layout. The held touch is dropped in either case, because
// its recorded start belongs to the old rectangle. A layout change can arrive with no launcher
// active, and then the zone is just switched off.
void cSimpleInGamePlunger::ActivatePlunger(bool)
{
    DropTouch();
    m_Pulling = false;
    if (!HasActiveLauncher()) {
        m_SimpleTouchArea.Deactivate();
        return;
    }
    m_SimpleTouchArea.Activate();
    const sPlungerEntry& entry = m_Plungers[m_ActivePlunger];
    m_Side = entry.side;
    const double w = displayManager.m_Width;
    const double h = displayManager.m_Height;
    // Fractions become whole pixels, rounded towards zero. The default right half on 1280 by 720
    // gives x 640, y 180, width 640 and height 540. The normalized type supplies the 0 to 1
    // position that ProcessPlunger measures travel in.
    m_SimpleTouchArea.Init(int(std::trunc(entry.rect[0] * w)), int(std::trunc(entry.rect[1] * h)),
                           int(std::trunc(entry.rect[2] * w)), int(std::trunc(entry.rect[3] * h)),
                           cGUITouchAreaBase::eFilter_Any, cGUITouchAreaBase::eType_Normalized);
}

void cSimpleInGamePlunger::DeactivatePlunger(bool)
{
    DropTouch();
    m_Pulling = false;
    m_SimpleTouchArea.Deactivate();
}

void cSimpleInGamePlunger::OnResolutionChanged()
{
    // An inactive plunger needs no new layout, since Activate clears the launcher and the zone is
    // computed again when one is chosen.
    if (IsActive())
        ActivatePlunger(true);
}

// ---------------------------------------------------------------------------
// cInGamePlunger

RTI_DEFINE_CLASS(cInGamePlunger)

void cInGamePlunger::InitClass(cClassRTIBase* rti, cInGamePlunger* p)
{
    rti->AddParent<cInGamePlungerBase>(p);
}

cInGamePlunger::cInGamePlunger() : cInGamePlunger(nullptr, {}, Qv::PureString(), 0, 0) {}

cInGamePlunger::cInGamePlunger(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                               const Qv::PureString& path, int id, int secondTable)
    : cInGamePlungerBase(group, movie, path, id, secondTable != 0)
{
    // The touch node forwards to the component only while it is navigable
    // and touchable.
    m_Flags |= FlagAutoMovie | FlagNavigable | FlagTouchable;
    m_TapLaunch = true;
    m_TouchArea = &m_MovieTouchArea;
    m_TouchNode.SetComponent(this);
}

void cInGamePlunger::PostInitialize() { cInGamePlungerBase::PostInitialize(); }

// Starts unbound and becomes bound only when the gauge and the touch area are both found. The two
// animations are optional.
void cInGamePlunger::SetupNodes()
{
    m_Bound = false;
    m_Anim.Invalidate();
    m_VisibilityAnim.Invalidate();
    m_PlungerArea.Invalidate();
    if (!m_Owner.IsValid())
        return;
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Owner.GetMovie();
    if (cGUIQVMovieNode* anim = m_Owner.FindNodeByName(Qv::PureString("Anim")))
        m_Anim.Set(movie, anim);
    if (cGUIQVMovieNode* visibility = m_Owner.FindNodeByName(Qv::PureString("VisibilityAnim")))
        m_VisibilityAnim.Set(movie, visibility);
    cGUIQVMovieNode* gauge = m_Owner.FindNodeByName(Qv::PureString("PlungerArea"));
    cGUIQVMovieNode* area = m_Owner.FindNodeByName(Qv::PureString("Area"));
    // The gauge must be a rectangle area because ProcessPlunger reads its height and rectangle
    // through AsArea.
    if (!gauge || !area || gauge->GetType() != eGUIMovieNode_RectangleArea) {
        GUI::log_gui.log_(Qv::LogError, "touch plunger %n: no %n rectangle area, the plunger stays inert",
                          GetNodePath(), Qv::PureString(!gauge || gauge->GetType() != eGUIMovieNode_RectangleArea
                                                                ? "PlungerArea"
                                                                : "Area"));
        m_Anim.Invalidate();
        m_VisibilityAnim.Invalidate();
        return;
    }
    m_PlungerArea.Set(movie, gauge);
    m_MovieTouchArea.Init(movie, area, cGUITouchAreaBase::eFilter_Any, cGUITouchAreaBase::eType_Position);
    m_Bound = m_MovieTouchArea.GetArea().IsValid();
    // Stays hidden until ActivatePlunger shows it for an enabled launcher.
    m_Owner.Hide();
    KeepOwnVisibility(m_Owner);
}

void cInGamePlunger::SetTapNodeActive(bool active)
{
    // An unbound plunger never offers the tap, whatever the caller asks for.
    m_TapNodeActive = active && m_Bound;
    if (m_TapNodeActive)
        m_TouchNode.Activate();
    else
        m_TouchNode.Deactivate();
}

void cInGamePlunger::Activate()
{
    // DeactivatePlunger at once hides from the shown state.
    m_Visibility = VisibilityShown;
    cInGamePlungerBase::Activate();
    // During a game the launch comes from the pull, so the tap is offered only outside one.
    // OnGameStarted and OnGameEnd switch it afterwards.
    SetTapNodeActive(m_TapLaunch && !IsGameRunning());
}

void cInGamePlunger::Update(float dt)
{
    cInGamePlungerBase::Update(dt);
    cGameGUIQVAnim* player = ClipPlayerOf(m_VisibilityAnim);
    // A missing player counts as stopped, so a show or hide cannot stay unfinished for want of an
    // animation.
    const bool stopped = !player || !player->m_Playing;
    if (m_Visibility == VisibilityShowing && stopped) {
        // The touch area opens only when the show clip has ended, so a plunger still sliding in
        // cannot be pulled.
        if (m_Bound)
            m_MovieTouchArea.Activate();
        m_Visibility = VisibilityShown;
    } else if (m_Visibility == VisibilityHiding && stopped) {
        m_Visibility = VisibilityHidden;
        m_Owner.Hide();
    }
}

void cInGamePlunger::Deactivate()
{
    cInGamePlungerBase::Deactivate();
    SetTapNodeActive(false);
}

void cInGamePlunger::Deactivated()
{
    cInGamePlungerBase::Deactivated();
    SetTapNodeActive(false);
    // Hides at once, so that no hide clip is left for a later Update to finish. The initial state
    // passes this test too and is hidden likewise.
    if (m_Visibility != VisibilityHidden)
        HidePlunger(true);
}

// The value is the finger's place on the gauge and not its travel, so a touch landing halfway
// starts at 0.5. Missing nodes give a pull of 0.
void cInGamePlunger::ProcessPlunger()
{
    m_Pulling = true;
    const cGUIQVRectangleAreaNode* area = m_MovieTouchArea.GetArea().IsValid() ? m_MovieTouchArea.GetArea().AsArea()
                                                                               : nullptr;
    const cGUIQVRectangleAreaNode* gauge = m_PlungerArea.IsValid() ? m_PlungerArea.AsArea() : nullptr;
    if (!area || !gauge || !area->GetRectangle() || !gauge->GetRectangle()) {
        SetPlungerPressure(0.0f);
        return;
    }
    const Qv::Point2_float& local = m_MovieTouchArea.GetValue();
    // The touch position is local to the touch area, so it goes out to world space and back
    // through the gauge's inverse matrix. The two nodes may then differ in place, scale or
    // rotation.
    const Qv::Point3_float world =
        area->GetRectangle()->getWorldMatrix().transformPoint(Qv::Point3_float(local.x, local.y, 0.0f));
    Qv::Matrix_float inverse;
    gauge->GetRectangle()->getWorldMatrix().getInverse(inverse);
    const Qv::Point3_float inGauge = inverse.transformPoint(world);
    const float height = gauge->GetHeight();
    float value = 0.0f;
    // The gauge is centred on its origin, so t runs from -0.5 to 0.5. With a height of 2, y = 0.5
    // gives 0.75, y = 0.92 gives 0.96 and snaps to 1, and y = -0.95 gives 0.025 and snaps to 0.
    // Beyond either end, or with no height, the pull is 0 and not the nearest end.
    const float t = height > 0.0f ? inGauge.y / height : NAN;
    if (std::isfinite(t) && std::fabs(t) <= 0.5f) {
        value = t + 0.5f;
        if (value > SnapFull)
            value = 1.0f;
        else if (value < SnapRest)
            value = 0.0f;
    }
    SetPlungerPressure(value);
}

void cInGamePlunger::ShowPlunger(bool immediate)
{
    if (m_Visibility == VisibilityShowing || m_Visibility == VisibilityShown)
        return;
    cGameGUIQVAnim* player = ClipPlayerOf(m_VisibilityAnim);
    // Both clips are needed because the change runs from one into the other, which lets a hide in
    // progress turn round. Otherwise the plunger jumps to the end pose and its touch area opens
    // right away.
    if (HasClip(player, ClipShow) && HasClip(player, ClipHide) && !immediate) {
        player->InvertClip(ClipHide, ClipShow);
        m_Visibility = VisibilityShowing;
        return;
    }
    EndClip(m_VisibilityAnim, ClipShow);
    if (m_Bound)
        m_MovieTouchArea.Activate();
    m_Visibility = VisibilityShown;
}

void cInGamePlunger::HidePlunger(bool immediate)
{
    // An immediate call gets through while a hide is playing, to cut it short; an animated one
    // leaves that hide to finish.
    if (m_Visibility == VisibilityHidden || (m_Visibility == VisibilityHiding && !immediate))
        return;
    cGameGUIQVAnim* player = ClipPlayerOf(m_VisibilityAnim);
    if (HasClip(player, ClipShow) && HasClip(player, ClipHide) && !immediate) {
        player->InvertClip(ClipShow, ClipHide);
        // The owner stays visible while the clip plays; Update hides it when the clip stops.
        m_Visibility = VisibilityHiding;
        return;
    }
    EndClip(m_VisibilityAnim, ClipHide);
    m_Owner.Hide();
    m_Visibility = VisibilityHidden;
}

void cInGamePlunger::ActivatePlunger(bool immediate)
{
    m_Pulling = false;
    DropTouch();
    // The owner is shown before ShowPlunger so that the show clip can be seen. An unbound plunger
    // stays hidden.
    if (m_Bound)
        m_Owner.Show();
    ShowPlunger(immediate);
}

void cInGamePlunger::DeactivatePlunger(bool immediate)
{
    m_Pulling = false;
    DropTouch();
    // Closed before the hide starts, so a plunger on its way out takes no new pull.
    m_MovieTouchArea.Deactivate();
    HidePlunger(immediate);
}

void cInGamePlunger::OnGameStarted() { SetTapNodeActive(false); }

void cInGamePlunger::OnGameEnd() { SetTapNodeActive(m_TapLaunch && IsActive()); }

bool cInGamePlunger::OnTouchEvent(GUI::sTouchEventData&) { return false; }

bool cInGamePlunger::CheckTouch(const GUI::sTouchEventData& event) const
{
    if (!m_Bound)
        return false;
    return m_MovieTouchArea.GetArea().IntersectSegmentMin(
               Qv::Point3_float(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]),
               Qv::Vector3_float(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2])) <
           HitLimit;
}

void cInGamePlunger::OnGesture(GUI::sGestureData& event)
{
    if (!m_TouchNode.IsTouchOver(static_cast<int>(event.m_TouchId)))
        return;
    // Claims every gesture over the node, including those that launch nothing; only a tap, a flick
    // or the end of a scroll goes on to launch.
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    if (event.m_Type != GUI::GESTURE_TAP && event.m_Type != GUI::GESTURE_FLICK &&
        event.m_Type != GUI::GESTURE_SCROLL_END)
        return;
    Controller::Node& node = InputNode(InputNodeIndex());
    // Writes full power and the button straight to the node instead of through SetPlungerPressure,
    // so the plunger model does not move on a tap.
    node.launchPull = 1.0f;
    node.launchState = AnalogLaunch;
    node.launchPressed = 1;
    node.buttons |= 1u;
}

void cInGamePlunger::AddTo(GUI::cGUITouchHandler* handler)
{
    if (!handler)
        return;
    // The handler gets pointers to two members, which are valid only as long as this component
    // lives. The tap node and the pull area are registered together, and each is switched on and
    // off separately.
    handler->AddEventHandler(&m_TouchNode);
    handler->AddEventHandler(&m_MovieTouchArea);
}
