#pragma once
// Sensors: the table logic's view of the physics sensors, and the nodes that
// listen to them.
//
// Every frame the physics leaves two ball masks in each physics sensor (bit i
// = ball i): the balls on it in the previous frame and in this one. A sensor
// node turns their difference into signals ("entered", "enteredList",
// "leaved", "empty", "leavedList") and into calls of its listeners, in queue
// 6 after the physics step; it keeps a bag of the balls that entered, which
// the logic takes out one by one, and answers queries about what is inside.
//
//   "Sensor"      FRSensor       no physics sensor of its own: reads empty
//   "PolySensor"  PolySensor     the collision shape of a model node
//   "WireSensor"  FRWireSensor   a hinged roll-over wire on a model node
//
// A sensor is a resource: game modes reach it through sensor interfaces
// ("SensorInterface") and ramps, which attach themselves as listeners while
// they are switched on and their game mode runs. A sensor processes while it
// was set to ("originalProcessEnabled"), while it has a listener, or after
// "enableProcess"; a sensor that does not process has an empty bag.
//
// The bag: bits 0 to 14 are balls; bit 15 marks a bag filled from the
// physics sensor, so ball 15 is never handed out. From logic version 11 a
// filled bag (one restored from a saved state) is not refilled when
// processing starts again.
//
// Listeners and callbacks: the list is copied before each pass, so a called
// listener may attach or detach listeners (itself included); the running
// pass calls every listener of the copy.
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"
#include "base/dynamicarray.h"

class FRSensor;
class FRSensorInterfaceBase;

namespace Physics {
class SensorBase;
} // namespace Physics

class FRSensor : public FRProcessableTarget<6>, public FRResource {
    FR_NODE(FRSensor, FRProcessableTarget<6>);

    FRSensor() = default;
    ~FRSensor() override;

    // --- the node

    // "Bag" is left out of hot-seat saves.
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;
    // No listeners, an empty bag, then the processing reset (which fills the
    // bag again when the sensor processes from the start).
    void Reset() override;
    void AutoDump() override { FRResource::AutoDump(); }
    FRTarget* GetFRTarget() override { return this; }
    // Fills the bag from the balls inside now (unless a filled bag is kept),
    // then processes.
    void EnableProcess() override;
    // Empties the bag, then stops processing.
    void DisableProcess() override;
    void Process(float dt) override;

    // --- what listeners and other elements use

    // False when the listener is attached already (or null); otherwise
    // appends it, and the first listener starts the processing of a sensor
    // that does not process by itself.
    bool AddListener(FRSensorInterfaceBase* listener);
    // Removes the listener when attached, keeping the others' order; a
    // sensor that does not process by itself stops when none is left.
    void RemoveListener(FRSensorInterfaceBase* listener);

    // The masks of this frame; 0 without a physics sensor.
    Qv::u32 GetEntered() const;
    Qv::u32 GetLeaved() const;
    Qv::u32 GetInside() const;
    Physics::SensorBase* GetPhysicsSensor() const { return m_PhysicsSensor; }

    // The lowest ball of the bag (bits 0 to 14), taken out; -1 when empty.
    int TakeFromBag();

    // --- slots

    void OngetInside();
    void OngetInsideList();
    void OngetInsideListFirst();
    void OngetSafeInsideListFirst();

    static inline int s_entered = -1;
    static inline int s_enteredList = -1;
    static inline int s_leaved = -1;
    static inline int s_nothingInside = -1;
    static inline int s_leavedList = -1;
    static inline int s_inside = -1;
    static inline int s_insideList = -1;
    static inline int s_empty = -1;
    static inline int s_debug_unhandled = -1;

    enum : Qv::s32 { kBagFilled = 0x8000, kBagBalls = 0x7FFF };

    Qv::s32 Bag = 0;
    Qv::DynamicArray<FRSensorInterfaceBase*> Listeners;

protected:
    // The physics sensor is the node's; the derived types make it.
    void SetPhysicsSensor(Physics::SensorBase* sensor);
    void DeletePhysicsSensor();

private:
    void CopyListeners();
    void HandleEntered(Qv::u32 mask);
    void HandleLeft(Qv::u32 mask);
    // Fires the signal once per set bit, ascending, with the ball's index.
    void CallSignal(int signal, Qv::u32 mask);

    Physics::SensorBase* m_PhysicsSensor = nullptr;
    Qv::DynamicArray<FRSensorInterfaceBase*> m_Callbacks;
};

// "PolySensor": the volume is the collision shape of the model node
// "Geometry" (a sphere or a mesh).
class PolySensor : public FRSensor {
    FR_NODE(PolySensor, FRSensor);

    void InitializeGeometry() override;
    void DestroyGeometry() override;

    FRStr Geometry;
};

// "WireSensor": a roll-over wire of two segments p0-p1, p1-p2 (metres, in
// the frame of the model node "Geometry"), hinged about the node's x axis.
// With "wyn2_mode" a second ball in a frame counts only when it touches the
// wire as the first left it; without, every further ball examined in that
// frame counts.
class FRWireSensor : public FRSensor {
    FR_NODE(FRWireSensor, FRSensor);

    void InitializeGeometry() override;
    void DestroyGeometry() override;

    bool wyn2_mode = true;
    FRStr Geometry;
    float p0_X = 0.0f, p0_Y = -0.00987f, p0_Z = 0.00102f;
    float p1_X = 0.0f, p1_Y = -0.01866f, p1_Z = 0.00704f;
    float p2_X = 0.0f, p2_Y = -0.04276f, p2_Z = 0.00094f;
};

// "FRSensorInterfaceBase": what a sensor calls on its listeners; both calls
// do nothing here. The mask's bit i is ball i.
class FRSensorInterfaceBase : public FRResourceInterfaceRo {
    FR_NODE(FRSensorInterfaceBase, FRResourceInterfaceRo);

    virtual void EnteredCB(FRSensor* sensor, int mask) {}
    virtual void LeftCB(FRSensor* sensor, int mask) {}

protected:
    // The owning game mode runs.
    bool IsOwnerRunning();
};

// "SensorInterface": one game mode's listener on one sensor. Switched on
// while its mode runs, it attaches to the sensor and re-emits the sensor's
// entries and leaves; its queries answer only while it is on. Requests while
// the mode does not run are kept in "SavedState" and applied by Continue.
// Without a "sensor" it does nothing (one log line at Initialize).
class FRSensorInterface : public FRSensorInterfaceBase {
    FR_NODE(FRSensorInterface, FRSensorInterfaceBase);

    void Initialize() override;
    void Reset() override;
    void EnteredCB(FRSensor* sensor, int mask) override;
    void LeftCB(FRSensor* sensor, int mask) override;
    // Never processed per frame.
    void EnableProcess() override {}
    void DisableProcess() override {}
    void Deallocate(FRResource* resource) override;
    void Pause(bool release) override;
    // Attaches again (without reporting the balls inside) when the request
    // kept is on; otherwise switches as "set" does.
    void Continue() override;

    // "set": switches on or off while the mode runs; otherwise only records
    // the request.
    void Onset(const bool& on);
    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    void OngetInside();
    void OngetInsideBits();
    void OngetInsideFirst();
    void OngetSafeInsideFirst();
    void OngetBagBits();
    void OnremoveFromBag(const Qv::s64& ball);
    void OninsertToBag(const Qv::s64& ball);
    void OnisBallInside(const Qv::s64& ball);

    static inline int s_ballInside = -1;
    static inline int s_entered = -1;
    static inline int s_enteredList = -1;
    static inline int s_leaved = -1;
    static inline int s_leavedList = -1;
    static inline int s_inside = -1;
    static inline int s_insideBits = -1;
    static inline int s_nothingInside = -1;
    static inline int s_insideFirst = -1;
    static inline int s_empty = -1;
    static inline int s_bagBits = -1;

    bool State = false;
    bool SavedState = false;
    bool OnEntered = true;
    bool OffLeaved = false;
    FRSensor* sensor = nullptr;
};

// "Bits2Balls": "bits" lists the balls of a mask ("balls" each, "first" for
// the lowest, then "count", and "empty" for none).
class Bits2Balls : public FRTarget {
    FR_NODE(Bits2Balls, FRTarget);

    void Onbits(const Qv::s64& mask);

    static inline int s_balls = -1;
    static inline int s_first = -1;
    static inline int s_count = -1;
    static inline int s_empty = -1;
};

// "BallSelector": the ball of a mask that lies highest along Y or Z
// ("topBall"; the lower index on a tie), or "noBall" for an empty mask.
// Bits of slots without a registered ball are skipped.
class BallSelector : public FRTarget {
    FR_NODE(BallSelector, FRTarget);

    void OngetTopBallfromBitsBy_Y(const Qv::s64& mask) { SelectTop(mask, 1); }
    void OngetTopBallfromBitsBy_Z(const Qv::s64& mask) { SelectTop(mask, 2); }

    static inline int s_topBall = -1;
    static inline int s_noBall = -1;

private:
    void SelectTop(Qv::s64 mask, int axis);
};

// References to sensors (type text "Sensor"; a "PolySensor" or "WireSensor"
// is one).
FR_OBJECT_PVP(FRSensorPVP, FRSensor, "Sensor");

// The listeners of a sensor: references with the type text "SensorInterface"
// that take every listener class (interfaces and ramps) when they are read
// from a logic file or a saved state.
class FRSensorListenerPVP : public FRObjectPVP<FRSensorInterfaceBase*> {
public:
    FR_PVP_OVERLOADS(FRObjectPVP<FRSensorInterfaceBase*>);

    FRStr GetDefinition(int) override;
    FRStr GetSignature() override;
    FRSensorInterfaceBase* ParseValue(FREngine* engine, const Qv::PureString& text) override;
    void Parse(FREngine* engine, FRStreamReader& reader, FRSensorInterfaceBase*& value) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, FRSensorInterfaceBase*& value,
                   unsigned version) override;
    bool CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version) override;
};

class FRSensorListenerArrayPVP : public FRArrayPVP<FRSensorInterfaceBase*, FRSensorListenerPVP> {};
