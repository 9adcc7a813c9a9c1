/*
 * Lets playfield elements enter bodies, magnets and sensors in the table's physics scene, obtain
 * animation players and hear when those players stop. The static helpers find the host by casting
 * the element's engine and then call its virtual methods, so an engine that is no table gives
 * null, false or a neutral value. The add forms look up the model node first and touch the scene
 * last, so a refused call registers nothing. The animation-end list is appended to freely and
 * sorted only when notices are due, then searched once for each stopped player.
 */
#include "CFrond/WYN/ElementHost.h"

#include <functional>

#include "CFrond/WYN/AnimFinishedNotificationTarget.h"
#include "CFrond/WYN/WYNController.h"
#include "CFrond/WYN/WYNLight.h"

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRTarget.h"
#include "Physics/rigidbody.h"
#include "Physics/scene.h"
#include "Physics/sensor.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "scene/space.h"

Qv::Log log_wyn(Qv::log, Qv::PureString("wyn"), Qv::LogNotice);

ElementHost::~ElementHost()
{
    // The host owns this controller; deleting null does nothing when it was never made.
    delete m_allLights;
}

ElementHost* ElementHost::Of(FREngine* engine)
{
    // A cast between two unrelated bases that only the table's own class joins, so it needs the
    // run-time type. A null engine gives null.
    return dynamic_cast<ElementHost*>(engine);
}

FRBall* ElementHost::GetLogicBall(int)
{
    return nullptr;
}

BallManager* ElementHost::GetBallManager()
{
    return nullptr;
}

bool ElementHost::AddBigyo(Bigyo&)
{
    return false;
}

ElementHost* ElementHost::HostOf(FRTarget& element)
{
    return Of(element.GetEngine());
}

Qv::PureString ElementHost::NodeName(const FRStr& node)
{
    return node.View();
}

void LogElementProblem(const FRTarget& element, const Qv::PureString& problem)
{
    // Tested first so that a muted channel costs no formatting.
    if (!log_wyn.isLogging(Qv::LogWarning))
        return;
    Qv::EmbeddedString<512> text;
    text.format("%n \"%n\": %n", element.GetTypeName().View(), element.GetName().View(), problem);
    // The text goes in as an argument, not as the format, so a percent sign in an element's name
    // is not taken for a placeholder.
    log_wyn.log_(Qv::LogWarning, "%n", Qv::PureString(text));
}

void ElementHost::LogMissingNode(FRTarget& element, const FRStr& node, bool hasHost)
{
    Qv::EmbeddedString<384> text;
    if (hasHost)
        text.format("the table has no model node \"%n\" with the shape it needs; it goes without its body",
                    node.View());
    else
        text.format("no table to place the model node \"%n\" in; it goes without its body", node.View());
    LogElementProblem(element, text);
}

AnimationPlayer* ElementHost::AddAnimationPlayer(FRTarget&, const Qv::PureString&)
{
    return nullptr;
}

AnimationPlayer* ElementHost::AddAnimationBallPlayer(FRTarget&, const Qv::PureString&, int)
{
    return nullptr;
}

void ElementHost::SetLeftVibration(float duration, float strength)
{
    // A table is also the controller's host: the element's vibration goes
    // to the table's controller adapter.
    if (ControllerHost* host = dynamic_cast<ControllerHost*>(this))
        if (FRController* controller = host->GetController())
            controller->SetLeftVibration(duration, strength);
}

AnimationPlayer* ElementHost::PlayerFor(FRTarget& element, const FRStr& animation)
{
    ElementHost* host = HostOf(element);
    if (!host)
        return nullptr;
    // A host was found, so the engine it was cast from cannot be null here.
    if (element.GetEngine()->GetLogicVersion() >= 4)
        element.DuplicateCheck(animation);
    return host->AddAnimationPlayer(element, NodeName(animation));
}

void ElementHost::VibrateLeft(FRTarget& element, float duration, float strength)
{
    if (ElementHost* host = HostOf(element))
        host->SetLeftVibration(duration, strength);
}

float ElementHost::TimeScaleOf(FRTarget& element)
{
    ElementHost* host = HostOf(element);
    return host ? host->GetTimeScale() : 1.0f;
}

AnimationPlayer* ElementHost::BallPlayerFor(FRTarget& element, const FRStr& animation, int ball)
{
    ElementHost* host = HostOf(element);
    if (!host)
        return nullptr;
    if (element.GetEngine()->GetLogicVersion() >= 4)
        element.DuplicateCheck(animation);
    return host->AddAnimationBallPlayer(element, NodeName(animation), ball);
}

// ---------------------------------------------------------------------------
// The animation-end list

namespace {

// Lower priority numbers come first. For one player, entries made with priorities 20, 10, 10 are
// called as second, third, first. The sequence number breaks the last tie, so entry order survives
// a sort that is not stable.
struct AnimEndOrder {
    template<class E>
    bool operator()(const E& a, const E& b) const
    {
        // std::less gives a total order over unrelated pointers, which a plain < does not promise.
        if (a.player != b.player)
            return std::less<const void*>()(a.player, b.player);
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return a.sequence < b.sequence;
    }
};

} // namespace

void ElementHost::AddAnimFinishedNotification(AnimationPlayer& player, int priority,
                                              AnimFinishedNotificationTarget& target)
{
    // The count before the add is the sequence number: 0, 1, 2 and so on. Sorting moves entries
    // but leaves the count alone, so later entries still get higher numbers.
    m_animEnds.add(AnimEndEntry{m_animEnds.getCount(), &player, priority, &target});
    // Only flagged, not sorted: an add made from inside AnimFinished must not reorder the list
    // under the loop that is calling it.
    m_animEndsUnsorted = true;
}

bool ElementHost::RegisterAnimFinished(FRTarget& element, AnimationPlayer* player, int priority,
                                       AnimFinishedNotificationTarget& target)
{
    ElementHost* host = HostOf(element);
    if (!host || !player)
        return false;
    host->AddAnimFinishedNotification(*player, priority, target);
    return true;
}

void ElementHost::SortAnimEnds()
{
    if (!m_animEndsUnsorted)
        return;
    // The upper bound is inclusive, and an empty list would make it -1.
    if (m_animEnds.getCount() > 1)
        m_animEnds.quickSort(0, m_animEnds.getCount() - 1, AnimEndOrder());
    m_animEndsUnsorted = false;
}

void ElementHost::NotifyAnimationEnds(AnimationPlayer* const* players, int count)
{
    if (count <= 0 || m_animEnds.getCount() == 0)
        return;
    SortAnimEnds();
    // Entries added by a called object go behind the sorted ones (and are
    // sorted in with the next frame's notices): the range of each player
    // stays where it is while its objects are called.
    const Qv::s32 listed = m_animEnds.getCount();
    for (int p = 0; p < count; ++p) {
        AnimationPlayer* player = players[p];
        Qv::s32 lo = 0;
        Qv::s32 hi = listed;
        // Finds the first entry whose player is not ordered before this one. With entries for
        // players A, A, B, B and a search for B, the range goes from 0-4 to 0-2 to 2-2, so lo is
        // 2. A player without entries leaves lo at another player's entry or at the end, and the
        // loop below does not run.
        while (lo < hi) {
            const Qv::s32 mid = (lo + hi) / 2;
            if (std::less<const void*>()(m_animEnds[mid].player, player))
                lo = mid + 1;
            else
                hi = mid;
        }
        for (Qv::s32 i = lo; i < listed && m_animEnds[i].player == player; ++i) {
            // The entry is read by index on each turn and its target copied out, because the call
            // may add entries and so move the array's storage.
            AnimFinishedNotificationTarget* target = m_animEnds[i].target;
            if (target->NeedAnimNotification())
                target->AnimFinished(true);
        }
    }
}

bool ElementHost::Place(const Qv::PureString& name, Physics::RigidBodyBase& body)
{
    Qv::Fp::Transformable* node = FindTransformable(name);
    // The scene is checked before the shape is taken, because taking it is final: a refusal for
    // lack of a scene leaves the node its shape.
    if (!node || !GetScene())
        return false;
    Physics::Collidable* shape = TakeCollidable(*node);
    // The last test that can refuse; the body is written only below it, so a refused body keeps
    // its old state.
    if (!shape)
        return false;
    body.m_matrix.set(node->getWorldMatrix());
    // Or-ed in, so changes already flagged on the body stay flagged.
    body.m_changeFlags |= Physics::RigidBodyBase::matrixChanged;
    body.m_linearVelocity = Qv::Vector3_float(0.0f, 0.0f, 0.0f);
    body.m_angularVelocity = Qv::Vector3_float(0.0f, 0.0f, 0.0f);
    body.setCollidable(*shape);
    body.m_transformable = node;
    return true;
}

// Place has already found the scene, so GetScene is used below without a test. The four body forms
// share these steps and differ in the body type handed to the scene's add.
bool ElementHost::add(const Qv::PureString& node, Physics::RigidBody& body)
{
    if (!Place(node, body))
        return false;
    GetScene()->add(body);
    return true;
}

bool ElementHost::add(const Qv::PureString& node, Physics::ResponsiveRigidBody& body)
{
    if (!Place(node, body))
        return false;
    GetScene()->add(body);
    return true;
}

bool ElementHost::add(const Qv::PureString& node, Physics::ProcessableRigidBody& body)
{
    if (!Place(node, body))
        return false;
    GetScene()->add(body);
    return true;
}

bool ElementHost::add(const Qv::PureString& node, Physics::Effector& body)
{
    if (!Place(node, body))
        return false;
    GetScene()->add(body);
    return true;
}

// A magnet needs only the node, so the node keeps its shape for a body or sensor added later.
bool ElementHost::add(const Qv::PureString& node, Physics::PointMagnet& magnet)
{
    Qv::Fp::Transformable* transformable = FindTransformable(node);
    if (!transformable || !GetScene())
        return false;
    magnet.m_transformable = transformable;
    GetScene()->add(magnet);
    return true;
}

// Uses up the node's shape as a body does, so of a body and a sensor of this kind naming the same
// node, the first one added gets it.
bool ElementHost::add(const Qv::PureString& node, Physics::Sensor& sensor)
{
    Qv::Fp::Transformable* transformable = FindTransformable(node);
    if (!transformable || !GetScene())
        return false;
    Physics::Collidable* shape = TakeCollidable(*transformable);
    if (!shape)
        return false;
    sensor.place(*shape, *transformable);
    GetScene()->add(sensor);
    return true;
}

bool ElementHost::add(const Qv::PureString& node, Physics::WireSensor& sensor)
{
    Qv::Fp::Transformable* transformable = FindTransformable(node);
    if (!transformable || !GetScene())
        return false;
    // Bound to its node before the scene receives it; the node's shape is not taken.
    sensor.setTransformable(*transformable);
    GetScene()->add(sensor);
    return true;
}
