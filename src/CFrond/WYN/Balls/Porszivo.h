#pragma once
// "Porszivo": an invisible redirector. A fast ball in a band around the
// tail node that already travels roughly towards the head node is turned to
// travel straight at the head at the same speed. The host runs the enabled
// redirectors once a frame, lowest priority first, until one claims a ball.
//
// The reach of the correction is scaled by the server's "PorszivoFactor"
// (0..1). A head or tail the table model lacks, or a head and tail at the
// same place, leave the redirector inert (one log line).
#include "CFrond/Common/FRTarget.h"
#include "base/dynamicarray.h"
#include "base/matrix.h"
#include "base/qvtypes.h"

class FRTable;

class Porszivo : public FRTarget {
    FR_NODE(Porszivo, FRTarget);

    void Initialize() override;
    // Game start: the initial enabled state; the factor read again.
    void Reset() override;
    // Once, from the host after the engine's initialisation: the node
    // positions, the converted thresholds and the id.
    void InitPorszivo();
    // True when it claimed a ball this frame (aimed already, or corrected).
    bool Process();

    void OnenableProcess() { processEnabled = true; }
    void OndisableProcess() { processEnabled = false; }
    // Keeps the value clamped to 0..1 as the factor; the thresholds take the
    // factor only at initialisation and game start, which read the server's
    // value first.
    void OnsetFactor(const float& factor);

    // The next redirector id of this run of the program (from 0).
    static int GetNextIndex();
    // "PorszivoFactor" clamped to 0..1; 1 when missing or not a float.
    static float ReadFactor(FRTable* host);
    // Orders by the low 32 bits of priority, ascending; equal ones keep
    // their order.
    static void Sort(Qv::DynamicArray<Porszivo*>& redirectors);

    Qv::s64 priority = 0;
    FRStr Head;
    FRStr Tail;
    float HeadAngleThreshold = 1.75f;
    float TailAngleThreshold = 2.5f;
    float TailAngleThreshold2 = 5.0f;
    float SpeedLimit = 1.5f;
    float minDistance = 10.0f;
    float maxDistance = 200.0f;
    Qv::s64 Rgb = 255;
    Qv::s64 rGb = 0;
    Qv::s64 rgB = 0;
    bool processEnabled = false;

    FRTable* host = nullptr;
    int id = -1;
    bool initialEnabled = false;
    bool inert = true;
    Qv::Point3_float headPosition{0.0f, 0.0f, 0.0f};
    Qv::Point3_float tailPosition{0.0f, 0.0f, 0.0f};
    // The unit direction from the tail to the head (set with the positions).
    Qv::Vector3_float axis{0.0f, 0.0f, 0.0f};
    float tailCosine = 1.0f;
    float tailCosine2 = 1.0f;
    float factor = 1.0f;

    static inline int s_corrected = -1;

private:
    void ComputeTailCosines();
};
