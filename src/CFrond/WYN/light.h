#pragma once
// The render side of the table's lamps and the timing behind every lamp
// effect.
//
// A lamp (Light1) turns a power between 0 and 1 into the value of one
// parameter of its effect material(s) ("additiveAmount", "amount" or
// "alpha"), ramping towards the power at its rise and fall rates, and hides
// its node while it is dark when asked to. Which power a lamp gets is decided
// by the light controllers that hold it: each lamp follows the controller
// with the highest priority that is on and holds it (the first registered
// among equals); a lamp that no controller holds keeps the last power it got.
// Selection is lazy: whatever can change the winner marks the lamps
// concerned (currentIndex = -1) and they select again at their next use.
//
// SimpleLightController, the only concrete controller, keeps one timer per
// lamp: it makes lamps flash a number of phase changes after a wait, and so
// builds running lights along lamp indices, around a centre or along a
// direction.
//
// The table keeps every lamp and every controller in its list of Processable
// objects: each gets process once per frame with the frame's seconds and
// stores a record with the table state (big-endian).
#include <climits>

#include "base/dynamicarray.h"
#include "base/matrix.h"
#include "base/qvtypes.h"

class FRStr;
namespace Qv {
class EffectMaterial;
class InputStream;
class OutputStream;
namespace Fp {
class Space;
} // namespace Fp
} // namespace Qv

// An object stepped every frame and stored with the table state.
class Processable {
public:
    virtual ~Processable();
    virtual void process(float dt) = 0;
    virtual void loadState(Qv::InputStream& stream);
    virtual void saveState(Qv::OutputStream& stream) const;
    // The bytes of a stored record that begins with the byte first (records
    // are never empty), so that the table can check a stored state whole
    // before it applies any of it.
    virtual Qv::s32 stateSize(Qv::u8 first) const = 0;
    // Whether a whole stored record (stateSize bytes) holds values this
    // object can take: a record that does not is refused with the state.
    virtual bool stateSane(const Qv::u8* record) const;
};

class LightController;

// One lamp as the renderer sees it.
class Light : public Processable {
public:
    struct Data {
        LightController* controller;
        // The lamp's position in that controller's lamp list.
        int index;
    };

    // Appends the pair unless it is there already.
    void addController(LightController& controller, int index);
    // The power of this frame: the current controller's power for the lamp,
    // selecting first when the lamp is marked; without a controller the last
    // power received.
    float powerFromController();
    void updateCurrentController();

    // The lamp's node in the table model (set when the table binds the lamp;
    // none when the model has no node of the lamp's name).
    Qv::Fp::Space* node = nullptr;
    Qv::DynamicArray<Data> controllers;
    float power = 0.0f;
    LightController* currentController = nullptr;
    // Negative: select again before the next use.
    int currentIndex = -1;
    // How many times the lamp selected its controller.
    Qv::s64 selections = 0;
};

// A lamp rendered through effect-material parameters.
class Light1 : public Light {
public:
    // Binds one material (the second becomes none) or two. A material with
    // none of "additiveAmount", "amount" and "alpha" stays unbound (logged).
    void setMaterial(Qv::EffectMaterial& material);
    void setMaterial(Qv::EffectMaterial& first, Qv::EffectMaterial& second);

    // Ramps current towards the controller's power; a frame of no length
    // leaves it; an infinite rate goes straight to the power. Writes the
    // material when current differs from what was last written.
    void process(float dt) override;
    // current as a big-endian float.
    void loadState(Qv::InputStream& stream) override;
    void saveState(Qv::OutputStream& stream) const override;
    Qv::s32 stateSize(Qv::u8) const override { return 4; }
    // current is a finite number.
    bool stateSane(const Qv::u8* record) const override;
    // Writes offValue + (onValue - offValue) x current into the bound
    // parameters (the material uploads it when it changed) and, with
    // autoHide, shows the node while current is not 0.
    void setPowerOnMaterial();

    Qv::EffectMaterial* material = nullptr;
    Qv::EffectMaterial* secondMaterial = nullptr;
    int parameterIndex = -1;
    int secondParameterIndex = -1;
    bool autoHide = false;
    float onValue = 1.0f;
    float offValue = 0.0f;
    float riseRate = 0.0f;
    float fallRate = 0.0f;
    float current = 0.0f;
    // The current last written; kForceWrite makes the next process write.
    float applied = kForceWrite;

    static constexpr float kForceWrite = -42.0f;
};

// A new lamp with no materials, onValue 1, offValue 0, no auto-hide and a
// forced first write; the name is not used.
Light1* CreateLight(const FRStr& name);

// A render-side controller of a fixed list of lamps.
class LightController {
public:
    virtual ~LightController();

    virtual bool power_old(int lamp, float& out) const = 0;
    virtual float power(int lamp) const = 0;
    virtual bool isActive(int lamp) const = 0;
    virtual void setActive(int lamp) = 0;
    virtual void setActive() = 0;
    virtual bool isFinished(int lamp) const = 0;
    virtual bool isFinished() const = 0;
    virtual bool hasControlledLights() const = 0;

    // Each marks the lamps first when the value changes.
    void setPriority(int value);
    void setOn(bool value);
    // Before initialize.
    void addLight(Light& lamp);
    // Registers the controller with each of its lamps.
    void initialize();
    void setLightsDirty();
    int lampCount() const { return lights.getCount(); }

    int priority = 0;
    bool on = true;
    Qv::DynamicArray<Light*> lights;
};

class SimpleLightController : public LightController, public Processable {
public:
    struct Data {
        float onTime;
        float offTime;
        // Phase changes still to make; 0 finished, negative endless.
        Qv::s32 count;
        float time;
        // Seconds before the lamp starts; 0 started, negative never.
        float wait;
        bool lit;
        bool active;
        bool hold;
    };
    // The bytes a lamp's record takes in the stored state.
    static constexpr int kRecordSize = 23;

    // The base's registration, running, and one cleared record per lamp.
    void initialize();

    // An index outside the lamps applies nothing.
    void setFlashing(int lamp, float onTime, float offTime, int count, bool isOnAtBegin, float wait, bool hold);
    void setRunningLight_idx(float onTime, float offTime, int count, bool isOnAtBegin, float delta, bool hold);
    void setRunningLight_radial(float onTime, float offTime, int count, bool isOnAtBegin,
                                const Qv::Point3_float& centre, float speed, bool hold);
    void setRunningLight_linear(float onTime, float offTime, int count, bool isOnAtBegin,
                                const Qv::Vector3_float& direction, float speed, bool hold);

    bool power_old(int lamp, float& out) const override;
    float power(int lamp) const override;
    bool isActive(int lamp) const override;
    // active and hold of one lamp (an index outside the lamps: nothing) or of
    // every lamp; lamps are not marked.
    void setActive(int lamp) override;
    void setActive() override;
    // count = 0; true for an index outside the lamps.
    bool isFinished(int lamp) const override;
    // No lamp has a positive count.
    bool isFinished() const override;
    bool hasControlledLights() const override;

    void process(float dt) override;
    // One byte on; when on, 23 bytes per lamp.
    void loadState(Qv::InputStream& stream) override;
    void saveState(Qv::OutputStream& stream) const override;
    Qv::s32 stateSize(Qv::u8 first) const override { return first ? 1 + kRecordSize * data.getCount() : 1; }
    // Each lamp's phases and wait are numbers (an endless wait is one), its
    // time within the phase finite.
    bool stateSane(const Qv::u8* record) const override;

    Qv::DynamicArray<Data> data;
    bool running = false;

private:
    bool inRange(int lamp) const { return lamp >= 0 && lamp < data.getCount(); }
    void mark(int lamp) { lights[lamp]->currentIndex = -1; }
    // The lamp's world position (the origin for a lamp without a node).
    Qv::Point3_float lampPosition(int lamp) const;
};

// ---------------------------------------------------------------------------
// Light programs: logic objects holding the timing of a lamp effect, applied
// by the light controllers and lamp handlers to their SimpleLightController.
// They keep no per-controller state and save nothing.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"

// The base program ("LampFx"): applies nothing, always finished.
class LampFx : public FRTarget {
    FR_NODE(LampFx, FRTarget);

    virtual void Apply(SimpleLightController* controller, bool hold);
    virtual bool IsMultiLamp();
    virtual bool IsFinished(SimpleLightController* controller);
    virtual void TurnOn(SimpleLightController* controller);

    float onTime = 0.1f;
    float offTime = 0.1f;
    // Its low 32 bits are the phase changes.
    Qv::s64 count = 1;
    bool isOnAtBegin = true;

protected:
    int Count() const { return static_cast<int>(static_cast<Qv::u32>(count)); }
};

FR_OBJECT_PVP(FRObjectPVPLampFx, LampFx, "LampFx");

// One lamp of the controller ("Flash").
class Flash : public LampFx {
    FR_NODE(Flash, LampFx);

    void Apply(SimpleLightController* controller, bool hold) override;
    bool IsMultiLamp() override;
    bool IsFinished(SimpleLightController* controller) override;
    void TurnOn(SimpleLightController* controller) override;

    Qv::s64 idx = 0;
    float wait = 0.0f;

private:
    int Index() const { return static_cast<int>(static_cast<Qv::u32>(idx)); }
};

// Lamp i waits i x delta seconds ("RunningLight_idx").
class RunningLight_idx : public LampFx {
    FR_NODE(RunningLight_idx, LampFx);

    void Apply(SimpleLightController* controller, bool hold) override;
    bool IsFinished(SimpleLightController* controller) override;
    void TurnOn(SimpleLightController* controller) override;

    float delta = 0.0f;
};

// A wave around the world position of the node "center", taken at
// PostInitialize ("RunningLight_radial"); a negative speed runs inward. A
// "center" naming no node of the table makes the program apply nothing
// (logged).
class RunningLight_radial : public LampFx {
    FR_NODE(RunningLight_radial, LampFx);

    void PostInitialize() override;
    void Apply(SimpleLightController* controller, bool hold) override;
    bool IsFinished(SimpleLightController* controller) override;
    void TurnOn(SimpleLightController* controller) override;

    FRStr center;
    float speed = 0.0f;
    Qv::Point3_float centre{0.0f, 0.0f, 0.0f};
    bool hasCentre = false;
};

// A wave along the vector (X, Y, Z) ("RunningLight_linear"); the lamps with
// the smallest projection start at once. "direction" is kept but not read.
// It keeps the base's IsFinished and TurnOn.
class RunningLight_linear : public LampFx {
    FR_NODE(RunningLight_linear, LampFx);

    void PostInitialize() override;
    void Apply(SimpleLightController* controller, bool hold) override;

    FRStr direction;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float speed = 0.0f;
    Qv::Vector3_float directionVector{0.0f, 0.0f, 0.0f};
};
