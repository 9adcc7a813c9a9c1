#include "CFrond/WYN/ElementHost.h"

#include "CFrond/WYN/WYNController.h"

#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRTarget.h"
#include "Physics/rigidbody.h"
#include "Physics/scene.h"
#include "Physics/sensor.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "scene/space.h"

Qv::Log log_wyn(Qv::log, Qv::PureString("wyn"), Qv::LogNotice);

ElementHost::~ElementHost() = default;

ElementHost* ElementHost::Of(FREngine* engine)
{
    return dynamic_cast<ElementHost*>(engine);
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
    if (!log_wyn.isLogging(Qv::LogWarning))
        return;
    Qv::EmbeddedString<512> text;
    text.format("%n \"%n\": %n", element.GetTypeName().View(), element.GetName().View(), problem);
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

bool ElementHost::Place(const Qv::PureString& name, Physics::RigidBodyBase& body)
{
    Qv::Fp::Transformable* node = FindTransformable(name);
    if (!node || !GetScene())
        return false;
    Physics::Collidable* shape = TakeCollidable(*node);
    if (!shape)
        return false;
    body.m_matrix.set(node->getWorldMatrix());
    body.m_changeFlags |= Physics::RigidBodyBase::matrixChanged;
    body.m_linearVelocity = Qv::Vector3_float(0.0f, 0.0f, 0.0f);
    body.m_angularVelocity = Qv::Vector3_float(0.0f, 0.0f, 0.0f);
    body.setCollidable(*shape);
    body.m_transformable = node;
    return true;
}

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

bool ElementHost::add(const Qv::PureString& node, Physics::PointMagnet& magnet)
{
    Qv::Fp::Transformable* transformable = FindTransformable(node);
    if (!transformable || !GetScene())
        return false;
    magnet.m_transformable = transformable;
    GetScene()->add(magnet);
    return true;
}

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
    sensor.setTransformable(*transformable);
    GetScene()->add(sensor);
    return true;
}
