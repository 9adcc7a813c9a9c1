/*
 * Turns the bit masks of a physics sensor, one bit per ball, into signals and listener calls.
 * Process fetches the entered and left masks; each handler first updates Bag, then emits signals,
 * then calls the listeners. Bag holds the balls not yet handed out by getSafeInsideListFirst, so
 * it can hold fewer than are inside. Unless processing is on by default, the first listener
 * switches it on and removing the last switches it off. The polygon and wire sensors differ in the
 * physics object they create, which FRSensor then owns.
 */
#include "CFrond/WYN/Sensor.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "Physics/sensor.h"

// ---------------------------------------------------------------------------
// Listener references

FRStr FRSensorListenerPVP::GetDefinition(int)
{
    return FRStr::Ref("ObjectSelector(SensorInterface,True)");
}

FRStr FRSensorListenerPVP::GetSignature()
{
    return FRStr::Ref("SensorInterface");
}

namespace {

// Every listener class descends from the listener base; the type text of the
// list names only the interface class.
FRSensorInterfaceBase* frListener(FRTarget* node)
{
    // The static_cast checks nothing at run time, so the type test has to come first; a node of
    // another class becomes null.
    return FRObjectIsOfType(FRStr::Ref("FRSensorInterfaceBase"), node) ? static_cast<FRSensorInterfaceBase*>(node)
                                                                      : nullptr;
}

} // namespace

FRSensorInterfaceBase* FRSensorListenerPVP::ParseValue(FREngine* engine, const Qv::PureString& text)
{
    return frListener(FRObjectCheck(*this, FRStr::Ref("FRSensorInterfaceBase"), engine, FRObjectFind(engine, text)));
}

void FRSensorListenerPVP::Parse(FREngine* engine, FRStreamReader& reader, FRSensorInterfaceBase*& value)
{
    value = frListener(FRObjectCheck(*this, FRStr::Ref("FRSensorInterfaceBase"), engine, FRObjectRead(engine, reader)));
}

void FRSensorListenerPVP::LoadValue(FREngine* engine, DataBufferIOHandler& handler, FRSensorInterfaceBase*& value,
                                    unsigned)
{
    // Unlike the two parsing methods this makes no FRObjectCheck call; a stored node of another
    // class simply loads as null.
    value = frListener(FRObjectLoad(engine, handler));
}

bool FRSensorListenerPVP::CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned)
{
    // The predicate is the same narrowing LoadValue applies, so both agree on which nodes count as
    // listeners.
    return FRObjectCheckStored(engine, handler, GetSignature(),
                               [](FRTarget* node) { return frListener(node) != nullptr; });
}

// ---------------------------------------------------------------------------
// FRSensor

FRSensor::~FRSensor()
{
    DeletePhysicsSensor();
}

// Takes ownership of the sensor. The one held before is deleted first, so the argument must not be
// that same object.
void FRSensor::SetPhysicsSensor(Physics::SensorBase* sensor)
{
    DeletePhysicsSensor();
    m_PhysicsSensor = sensor;
}

void FRSensor::DeletePhysicsSensor()
{
    delete m_PhysicsSensor;
    // With the pointer null the mask getters answer 0 and a second call does nothing, which
    // matters because both DestroyGeometry and the destructor come here.
    m_PhysicsSensor = nullptr;
}

Qv::u32 FRSensor::GetEntered() const
{
    return m_PhysicsSensor ? m_PhysicsSensor->entered() : 0u;
}

Qv::u32 FRSensor::GetLeaved() const
{
    return m_PhysicsSensor ? m_PhysicsSensor->leaved() : 0u;
}

Qv::u32 FRSensor::GetInside() const
{
    return m_PhysicsSensor ? m_PhysicsSensor->inside() : 0u;
}

bool FRSensor::IsPropertySerializable(const FRPropertyDesc& property)
{
    // The bag is the table's, not a player's.
    return IsHotseatSerializable(property, property.m_Name == "Bag");
}

void FRSensor::Reset()
{
    // Cleared directly, not through RemoveListener, so the last-listener DisableProcess does not
    // run here.
    Listeners.removeAll();
    Bag = 0;
    ResetProcess();
}

void FRSensor::EnableProcess()
{
    const int logicVersion = m_Engine ? m_Engine->GetLogicVersion() : 0;
    // From logic version 11 on, enabling again keeps a bag already filled. With balls 0 and 2
    // inside and ball 0 taken, version 11 still offers just ball 2, while version 10 offers both
    // again. Without an engine the version counts as 0 and the bag is refilled.
    if (logicVersion < 11 || (Bag & kBagFilled) == 0)
        Bag = static_cast<Qv::s32>(GetInside()) | kBagFilled;
    EnableProcessInternal();
}

void FRSensor::DisableProcess()
{
    // This clears the filled flag too, so the next EnableProcess fills the bag from the balls then
    // inside.
    Bag = 0;
    DisableProcessInternal();
}

void FRSensor::Process(float)
{
    // Entries go before exits, so a ball in both masks of one step ends up out of Bag.
    const Qv::u32 entered = GetEntered();
    if (entered)
        HandleEntered(entered);
    const Qv::u32 left = GetLeaved();
    if (left)
        HandleLeft(left);
}

void FRSensor::CallSignal(int signal, Qv::u32 mask)
{
    // One emission per set bit, lowest first: mask 5 emits 0, then 2.
    for (Qv::s64 i = 0; i < 32; ++i)
        if (mask & (1u << i))
            EmitSignal(signal, i);
}

void FRSensor::CopyListeners()
{
    // The copy keeps its storage from pass to pass.
    m_Callbacks.removeAll();
    // Callbacks are made from this copy because RemoveListener shifts the items of Listeners; a
    // listener removed during a pass still gets its call in that pass.
    m_Callbacks.addArray(Listeners.getItems(), Listeners.getCount());
}

void FRSensor::HandleEntered(Qv::u32 mask)
{
    // Updated before anything is told, so whoever reacts by asking for a ball from Bag can already
    // get the new one.
    Bag |= static_cast<Qv::s32>(mask);
    EmitSignal(s_entered);
    CallSignal(s_enteredList, mask);
    CopyListeners();
    for (FRSensorInterfaceBase* listener : m_Callbacks)
        if (listener)
            listener->EnteredCB(this, static_cast<int>(mask));
}

void FRSensor::HandleLeft(Qv::u32 mask)
{
    Bag &= ~static_cast<Qv::s32>(mask);
    EmitSignal(s_leaved);
    // Asks the physics sensor, not Bag: TakeFromBag also clears bits, so an empty bag does not
    // mean an empty sensor.
    if (GetInside() == 0)
        EmitSignal(s_empty);
    CallSignal(s_leavedList, mask);
    CopyListeners();
    for (FRSensorInterfaceBase* listener : m_Callbacks)
        if (listener)
            listener->LeftCB(this, static_cast<int>(mask));
}

bool FRSensor::AddListener(FRSensorInterfaceBase* listener)
{
    if (!listener)
        return false;
    // Refusing duplicates is what lets RemoveListener stop at its first match.
    for (FRSensorInterfaceBase* attached : Listeners)
        if (attached == listener)
            return false;
    Listeners.add(listener);
    // The pass's copy has room for every listener from now on.
    m_Callbacks.reserve(Listeners.getCapacity());
    // Tests for a count of exactly one, so later listeners do not enable again, which before logic
    // version 11 would refill Bag.
    if (Listeners.getCount() == 1 && !m_OriginalProcessEnabled)
        EnableProcess();
    return true;
}

void FRSensor::RemoveListener(FRSensorInterfaceBase* listener)
{
    for (Qv::s32 i = 0; i < Listeners.getCount(); ++i) {
        if (Listeners[i] == listener) {
            Listeners.removeAt(i);
            break;
        }
    }
    if (Listeners.getCount() == 0 && !m_OriginalProcessEnabled)
        DisableProcess();
}

int FRSensor::TakeFromBag()
{
    const Qv::s32 balls = Bag & kBagBalls;
    // Needed before the loop, which ends only on finding a set bit. Ball bits 6 give 1, then 2,
    // then -1.
    if (balls == 0)
        return -1;
    int i = 0;
    while ((balls & (1 << i)) == 0)
        ++i;
    Bag &= ~(1 << i);
    return i;
}

void FRSensor::OngetInside()
{
    EmitSignal(GetInside() ? s_inside : s_nothingInside);
}

void FRSensor::OngetInsideList()
{
    const Qv::u32 inside = GetInside();
    if (inside)
        CallSignal(s_insideList, inside);
    else
        EmitSignal(s_nothingInside);
}

void FRSensor::OngetInsideListFirst()
{
    const Qv::u32 inside = GetInside();
    // Adding one to the complement isolates the lowest set bit: inside 12 gives 4, so ball 2 is
    // emitted. Nothing is taken out, so asking again names the same ball while it stays inside.
    if (inside)
        CallSignal(s_insideList, inside & (~inside + 1u));
    else
        EmitSignal(s_nothingInside);
}

void FRSensor::OngetSafeInsideListFirst()
{
    // Takes the ball out of Bag, so repeated requests walk through the balls one by one and end
    // with nothingInside, even while balls are still inside.
    const int ball = TakeFromBag();
    if (ball >= 0)
        EmitSignal(s_insideList, Qv::s64(ball));
    else
        EmitSignal(s_nothingInside);
}

FR_NODE_BEGIN(FRSensor, "Sensor")
    FR_INTERFACE(FRResource);
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(Bag, FRIntPVP, 0, 3);
    FR_PROP(Listeners, FRSensorListenerArrayPVP, FRKeepDefault(), 3);
    FR_SLOT("enableProcess", EnableProcess);
    FR_SLOT("disableProcess", DisableProcess);
    FR_SLOT("getInside", OngetInside);
    FR_SLOT("getInsideList", OngetInsideList);
    FR_SLOT("getInsideListFirst", OngetInsideListFirst);
    FR_SLOT("getSafeInsideListFirst", OngetSafeInsideListFirst);
    FR_SIGNAL(s_entered, "entered", "void");
    FR_SIGNAL(s_enteredList, "enteredList", "Qv::s64");
    FR_SIGNAL(s_leaved, "leaved", "void");
    FR_SIGNAL(s_nothingInside, "nothingInside", "void");
    FR_SIGNAL(s_leavedList, "leavedList", "Qv::s64");
    FR_SIGNAL(s_inside, "inside", "void");
    FR_SIGNAL(s_insideList, "insideList", "Qv::s64");
    FR_SIGNAL(s_empty, "empty", "void");
    FR_SIGNAL(s_debug_unhandled, "debug_unhandled", "void");
FR_NODE_END()

// ---------------------------------------------------------------------------
// PolySensor and FRWireSensor

void PolySensor::InitializeGeometry()
{
    Physics::Sensor* made = new Physics::Sensor();
    // Until AddToTable succeeds the new sensor belongs to this method, which must delete it on
    // failure; m_PhysicsSensor then stays as it was.
    if (!ElementHost::AddToTable(*this, Geometry, *made)) {
        delete made;
        return;
    }
    SetPhysicsSensor(made);
}

void PolySensor::DestroyGeometry()
{
    DeletePhysicsSensor();
}

FR_NODE_BEGIN(PolySensor, "PolySensor")
    FR_PROP(Geometry, FRGeometryPVPTable, "", 0);
FR_NODE_END()

void FRWireSensor::InitializeGeometry()
{
    Physics::WireSensor* made = new Physics::WireSensor();
    made->m_stepCount = 38;
    made->m_reportWhileDeflected = 1;
    made->m_points[0] = Qv::Point3_float(p0_X, p0_Y, p0_Z);
    made->m_points[1] = Qv::Point3_float(p1_X, p1_Y, p1_Z);
    made->m_points[2] = Qv::Point3_float(p2_X, p2_Y, p2_Z);
    // Overrides the 1 set above; as wyn2_mode defaults to true, a wire sensor with default
    // properties runs with 0.
    if (wyn2_mode)
        made->m_reportWhileDeflected = 0;
    if (!ElementHost::AddToTable(*this, Geometry, *made)) {
        delete made;
        return;
    }
    SetPhysicsSensor(made);
}

void FRWireSensor::DestroyGeometry()
{
    DeletePhysicsSensor();
}

FR_NODE_BEGIN(FRWireSensor, "WireSensor")
    FR_PROP(wyn2_mode, FRBoolPVP, true, 2);
    FR_PROP(Geometry, FRGeometryPVPTable, "", 2);
    // The default points all have x 0.0; y falls from -0.00987 to -0.04276 while z peaks at the
    // middle point, giving a bent wire.
    FR_PROP(p0_X, FRFloatPVP, 0.0f, 2);
    FR_PROP(p0_Y, FRFloatPVP, -0.00987f, 2);
    FR_PROP(p0_Z, FRFloatPVP, 0.00102f, 2);
    FR_PROP(p1_X, FRFloatPVP, 0.0f, 2);
    FR_PROP(p1_Y, FRFloatPVP, -0.01866f, 2);
    FR_PROP(p1_Z, FRFloatPVP, 0.00704f, 2);
    FR_PROP(p2_X, FRFloatPVP, 0.0f, 2);
    FR_PROP(p2_Y, FRFloatPVP, -0.04276f, 2);
    FR_PROP(p2_Z, FRFloatPVP, 0.00094f, 2);
FR_NODE_END()
