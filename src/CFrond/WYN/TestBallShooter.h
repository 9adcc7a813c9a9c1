#pragma once
// "TestBallShooter": a development object that table logic files may hold
// (a launch position with random spread, a flipper, a ball, delays and
// frame limits, gamepad key sequences, a speed limit, a repeat count and a
// font). It has no behaviour here: its operations do nothing, it never
// enters its processing queue and never fires "testComplette" or "Launch";
// it is registered with every property, slot and signal so that such files
// load, connect and store their values like any other object.
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "base/qvtypes.h"

class FRArm;
class FRFont;

FR_OBJECT_PVP(FRArmPVP, FRArm, "Arm");

class TestBallShooter : public FRProcessableTarget<4> {
    FR_NODE(TestBallShooter, FRProcessableTarget<4>);

    void PreInitialize() override {}
    void Initialize() override {}
    void PostInitialize() override {}
    void Reset() override {}
    void EnableProcess() override {}
    void Process(float) override {}

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void OnfullTest() {}
    void Ontest() {}
    void Oninc() {}
    void Ondec() {}

    // Properties, in their order (after the two processing states).
    bool ENABLED = false;
    float Pos_X = 0.0f;
    float Pos_Y = 0.0f;
    float Pos_Z = 0.0f;
    float Pos_X_RND = 0.0f;
    float Pos_Y_RND = 0.0f;
    float Pos_Z_RND = 0.0f;
    FRArm* arm = nullptr;
    Qv::s64 ball_idx = 0;
    Qv::s64 mindelay = 30;
    Qv::s64 min_frame = 9;
    Qv::s64 max_frame = 41;
    FRStr dec_xbox36_key_sequence_ABXYUDLR;
    FRStr inc_xbox36_key_sequence_ABXYUDLR;
    FRStr test_xbox36_key_sequence_ABXYUDLR;
    FRStr fullTest_xbox36_key_sequence_ABXYUDLR;
    bool overideOtherDebugKeys = false;
    bool disableRND = false;
    float speedLimit = 0.5f;
    Qv::s64 testRepeat = 3;
    FRFont* font = nullptr;
    bool disablePhysics = true;

    static inline int s_testComplette = -1;
    static inline int s_Launch = -1;
};
