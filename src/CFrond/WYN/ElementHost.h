#pragma once
// ElementHost: what the playfield elements need of the table they stand on.
//
// An element (a flipper, a sensor, a bumper...) is a logic node of the
// table's engine. When the table's geometry is built it makes its physics
// body and hands it to the table with one of the add forms below, naming the
// model node the body belongs to; the table places the body at that node,
// gives it the node's collision shape and enters it in the physics scene.
// Elements also look up model nodes by name and read the table's registered
// balls, ask for animation players and vibrate the controller. Nothing else
// of the table is reached from an element.
//
// The table's logic object is the engine itself: a table host derives from
// FREngine and from ElementHost, and elements find it with
// ElementHost::Of(engine). An engine that is not a table host (a logic-only
// test engine) has none: its elements build no bodies and log that once.
//
// Table data never stops the program: an add form that finds no node of the
// name, or a node without the collision shape the body needs, registers
// nothing and answers false; the element then logs one line naming itself
// and the node (AddToTable does both) and goes without its body.
//
// The add forms have one implementation here, over three things a host
// supplies: its physics scene, its model's nodes by name, and the collision
// shape each node carries (given up to the first body or sensor that takes
// it). A host may override a form to also keep the body in lists of its own.
#include "base/dynamicarray.h"
#include "base/log.h"
#include "base/purestring.h"

class AllLightController;
class AnimationPlayer;
class BallManager;
class Bigyo;
class FRBall;
class Light1;
class Processable;
class AnimFinishedNotificationTarget;
class FREngine;
class FRTarget;
class FRStr;

namespace Qv {
namespace Fp {
class Transformable;
} // namespace Fp
} // namespace Qv

namespace Physics {
class Ball;
class Collidable;
class Effector;
class PointMagnet;
class ProcessableRigidBody;
class ResponsiveRigidBody;
class RigidBody;
class RigidBodyBase;
class Scene;
class Sensor;
class WireSensor;
} // namespace Physics

// The channel of the playfield elements ("wyn").
extern Qv::Log log_wyn;

// Logs a warning on the channel: the element's type and name, then the text.
void LogElementProblem(const FRTarget& element, const Qv::PureString& problem);

class ElementHost {
public:
    virtual ~ElementHost();

    // The host whose engine this is; null for an engine that is no table.
    static ElementHost* Of(FREngine* engine);

    // --- the add forms: false (nothing registered) when no node has the
    // name, or when a body or sensor needs a shape and the node has none.

    // Static body: placed at the node's world matrix, velocities zero, the
    // node's shape, bound to the node, a static body of the scene.
    virtual bool add(const Qv::PureString& node, Physics::RigidBody& body);
    // The same as a responsive body (flippers, spinners, diverters, targets).
    virtual bool add(const Qv::PureString& node, Physics::ResponsiveRigidBody& body);
    // The same as a processable body (animated springs).
    virtual bool add(const Qv::PureString& node, Physics::ProcessableRigidBody& body);
    // The same as an effector (bumpers, sling-shot faces).
    virtual bool add(const Qv::PureString& node, Physics::Effector& body);
    // The magnet pulls towards the node.
    virtual bool add(const Qv::PureString& node, Physics::PointMagnet& magnet);
    // The node's shape (sphere or mesh) is the sensor's volume.
    virtual bool add(const Qv::PureString& node, Physics::Sensor& sensor);
    // The wire hangs in the node's frame as it is now, and swings the node.
    virtual bool add(const Qv::PureString& node, Physics::WireSensor& sensor);

    // --- lamps
    // Binds a lamp to the node: the node goes into the lamp (its materials
    // are the table's to bind) and the lamp into the table's per-frame
    // objects; false (the lamp left without node) when no node has the name.
    // The base binds the node only.
    virtual bool add(const Qv::PureString& node, Light1& lamp);
    // Appends a per-frame object of the lamps (a controller) to the table's
    // list, processed and stored with the table state; the base keeps none.
    virtual void AddProcessable(Processable& object);
    // The table's all-lamps controller, made on first use.
    AllLightController& GetAllLightController();

    // --- model nodes and balls

    // The table model's node of that name; null when there is none.
    virtual Qv::Fp::Transformable* FindTransformable(const Qv::PureString& name) = 0;
    // The physics ball of the logic ball registered in the slot; null for a
    // slot without one (or outside the ball list).
    virtual Physics::Ball* GetRegisteredBall(int index) = 0;
    // The logic ball registered in the slot; null for none. The base: none
    // (a host whose balls are physics balls only).
    virtual FRBall* GetLogicBall(int index);
    // The table's ball manager; null for none. The base: none.
    virtual BallManager* GetBallManager();
    // Shows a picture-sequence gadget with the table's model (the table
    // keeps it until the gadget removes itself); false for a host that
    // shows none. The base: none.
    virtual bool AddBigyo(Bigyo& gadget);

    // Hands a body or sensor to the element's table: the add form of its
    // kind. Without a host, or when the form refuses, logs one line naming
    // the element and the node and answers false.
    template<class Body>
    static bool AddToTable(FRTarget& element, const FRStr& node, Body& body)
    {
        ElementHost* host = HostOf(element);
        if (host && host->add(NodeName(node), body))
            return true;
        LogMissingNode(element, node, host != nullptr);
        return false;
    }

    // A new body of the kind, handed to the element's table at the node; null
    // (the body deleted, one log line) when AddToTable refuses it.
    template<class Body>
    static Body* NewBody(FRTarget& element, const FRStr& node)
    {
        Body* body = new Body();
        if (AddToTable(element, node, *body))
            return body;
        delete body;
        return nullptr;
    }

    // The table's physics scene; null for none.
    virtual Physics::Scene* GetScene() = 0;

    // --- animation players and the controller

    // A new player of the table model's animation file "<table path><name>.qva"
    // for the element, kept by the table as long as it lives (never moved):
    // the table binds it to its model, advances it every frame before the
    // physics, resets it and stores it with the table state. For a name that
    // no file of the table has, a player without an animation, which never
    // plays (the element reports it when it looks up its clip). The base:
    // null (a host without animations).
    virtual AnimationPlayer* AddAnimationPlayer(FRTarget& owner, const Qv::PureString& name);
    // The same for the model of the ball in the slot.
    virtual AnimationPlayer* AddAnimationBallPlayer(FRTarget& owner, const Qv::PureString& name, int ball);
    // The controller's left motor at the strength (0 to 1) for the duration
    // in seconds (0: until stopped); nothing without vibration. The base
    // hands it to the table's controller adapter when the host is also the
    // controller's host (ControllerHost).
    virtual void SetLeftVibration(float duration, float strength);

    // The element's table's AddAnimationPlayer (which, from logic version
    // 4, makes the element the owner of the name first); null without a
    // host.
    static AnimationPlayer* PlayerFor(FRTarget& element, const FRStr& animation);
    // The element's table's SetLeftVibration; nothing without a host.
    static void VibrateLeft(FRTarget& element, float duration, float strength);
    // The element's table's AddAnimationBallPlayer for the ball (owner
    // first, as PlayerFor); null without a host.
    static AnimationPlayer* BallPlayerFor(FRTarget& element, const FRStr& animation, int ball);

    // --- the animation-end list

    // Enters the object in the list for the player at the priority (toys
    // 10, buttons 20, mechanics controllers 50). The list is kept in the
    // order of player, then priority, then entry.
    void AddAnimFinishedNotification(AnimationPlayer& player, int priority, AnimFinishedNotificationTarget& target);
    // The element's table's list; false (nothing entered) without a host or
    // a player.
    static bool RegisterAnimFinished(FRTarget& element, AnimationPlayer* player, int priority,
                                     AnimFinishedNotificationTarget& target);
    // The table's notices of a frame, for the players that stopped in its
    // animation step (in the order given): AnimFinished(true) on each entry
    // of each player, in list order, whose NeedAnimNotification answers
    // true at its turn. An object entered meanwhile is told from the next
    // frame on. Allocates nothing.
    void NotifyAnimationEnds(AnimationPlayer* const* players, int count);
    int GetAnimFinishedEntryCount() const { return m_animEnds.getCount(); }

    // The table's time scale: 1.0 in normal play, lower in slow motion. The
    // base: 1.0.
    virtual float GetTimeScale() { return 1.0f; }
    // The element's table's time scale; 1.0 without a host.
    static float TimeScaleOf(FRTarget& element);

protected:
    // The node's collision shape, given up to the caller: the node holds
    // none afterwards (a second body on the node gets none). Null when the
    // node carries none. The host keeps the shape alive.
    virtual Physics::Collidable* TakeCollidable(Qv::Fp::Transformable& node) = 0;

private:
    static ElementHost* HostOf(FRTarget& element);
    static Qv::PureString NodeName(const FRStr& node);
    static void LogMissingNode(FRTarget& element, const FRStr& node, bool hasHost);
    // Node and shape for a body; false when either is missing.
    bool Place(const Qv::PureString& name, Physics::RigidBodyBase& body);

    struct AnimEndEntry {
        int sequence;
        AnimationPlayer* player;
        int priority;
        AnimFinishedNotificationTarget* target;
    };
    // Sorts when entries were added since the last sort.
    void SortAnimEnds();

    Qv::DynamicArray<AnimEndEntry> m_animEnds;
    AllLightController* m_allLights = nullptr;
    bool m_animEndsUnsorted = false;
};
