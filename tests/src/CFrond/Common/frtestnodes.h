#pragma once
// Node classes of the engine-core tests, declared with the declaration
// helper. Type names start with "Tst" so they never meet real node types.
#include <string>
#include <vector>

#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRTypes.h"
#include "CFrond/Common/FRValueProviders.h"

namespace frtest {

// Every lifecycle call of TstPhases nodes, as "name:Phase".
std::vector<std::string>& phaseLog();

// Numbered families of every kind: "Value1".."Value8" (saved), slots
// "set1".."set8" and signals "Out1".."Out8". setN stores the value and fires
// OutN.
class TstBank : public FRTarget {
    FR_NODE(TstBank, FRTarget);
    Qv::s64 value_[8] = {};
    static inline int s_Out = -1;
    static inline int s_total = -1;
    void Onset(int number, const Qv::s64& value);
    void Onsum();
};

// Plain properties around four families grouped under "SpringAngle_".
class TstSpinner : public FRTarget {
    FR_NODE(TstSpinner, FRTarget);
    float Mass = 0;
    float angle_[3] = {};
    float strength_[3] = {};
    float limit_[3] = {};
    float bounce_[3] = {};
    float Friction = 0;
};

// A type named with a trailing 'X': "TstDiverterX5" finds it with 5
// members; without a count it takes its first member size, 2.
class TstDiverterX : public FRTarget {
    FR_NODE(TstDiverterX, FRTarget);
    Qv::s64 target_[8] = {};
};

// A registered name that itself ends in 'X' and digits. Its "Lamp1" ..
// "Lamp4" are reached through numbered functions.
class TstLampHandlerX4 : public FRTarget {
    FR_NODE(TstLampHandlerX4, FRTarget);
    float lamps_[4] = {};
    void SetLamp(int number, const float& value) { lamps_[number - 1] = value * 2; }
    float* GetLamp(int number) { return &lamps_[number - 1]; }
};

// "TstRelay4" finds "TstRelay" with the count 4. Forwards "in" to "out".
class TstRelay : public FRTarget {
    FR_NODE(TstRelay, FRTarget);
    static inline int s_out = -1;
    void Onin(const Qv::s64& value) { EmitSignal(s_out, value); }
};

// Nine saved properties of every basic kind, one unsaved, one reached
// through functions (clamped to 0..100) and one of later versions only.
class TstRecord : public FRTarget {
    FR_NODE(TstRecord, FRTarget);
    bool Flag = false;
    int Small = 0;
    Qv::s64 Big = 0;
    float Ratio = 0;
    FRUcs2 Title;
    FRStr Tag;
    Qv::s64 Extra1 = 0;
    Qv::s64 Extra2 = 0;
    Qv::s64 Last = 0;
    Qv::s64 Scratch = 0;
    Qv::s64 clamped_ = 0;
    Qv::s64 Late = 0;
    void SetClamped(const Qv::s64& value) { clamped_ = value < 0 ? 0 : (value > 100 ? 100 : value); }
    Qv::s64* GetClamped() { return &clamped_; }
};

// An interface some test classes implement.
class TstPingable : public Interface<TstPingable> {
public:
    virtual int Ping() = 0;
};

// A base only: registered, never created.
class TstShape : public FRTarget {
    FR_NODE(TstShape, FRTarget);
    Qv::s64 Size = 0;
    virtual int Corners() const = 0;
};

class TstSquare : public TstShape, public TstPingable {
    FR_NODE(TstSquare, TstShape);
    int Corners() const override { return 4; }
    int Ping() override { return 40 + static_cast<int>(Size); }
};

class TstTriangle : public TstShape {
    FR_NODE(TstTriangle, TstShape);
    int Corners() const override { return 3; }
};

// Records its lifecycle calls in phaseLog(); "ResetPriority" sets its reset
// priority at pre-initialisation.
class TstPhases : public FRTarget {
    FR_NODE(TstPhases, FRTarget);
    Qv::s64 ResetPriority = 128;
    ~TstPhases() override { note("Destroyed"); }
    void AddToLoadRepository() override { note("Load"); }
    void PreInitialize() override;
    void InitializeGeometry() override { note("Geometry"); }
    void DestroyGeometry() override { note("DestroyGeometry"); }
    void Initialize() override { note("Initialize"); }
    void PostInitialize() override { note("PostInitialize"); }
    void Reset() override { note("Reset"); }
    void AutoDump() override { note("AutoDump"); }
    void note(const char* phase);
};

} // namespace frtest
