#pragma once
// Nodes of the table model that follow balls, and the matrix property they
// keep.
//
// BallTracking lets the logic make a node ("dummy") follow a ball: its
// position, its orientation (along the ball's velocity, looking at the
// ball, or looking at it within the horizontal plane), or both, each with
// its own smoothing. The object keeps the attachment state in saved
// properties; the table's scene keeps the live attachments and moves the
// node every frame. A table reset detaches both and puts the node back where
// it stood at initialisation; a loaded table state re-creates the saved
// attachments.
//
// The object acts on the table host (FRTable) it finds through its engine;
// on another engine it only keeps its properties. The code lives with the
// host's other services (Host/WYNCamera.cpp).
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/matrix.h"
#include "base/qvtypes.h"

class FRTable;

// A 4 by 4 float matrix property. Text: "{{a, b, c, d}, {...}, {...},
// {...}}", the 16 elements in memory order; parsing takes the numbers among
// the tokens in order, at most 16 (the rest is ignored; missing ones stay
// 0). Table state: the 16 floats in the buffer's native order, 64 bytes; an
// element without room is not written, one missing on load reads 0. The
// invalid value is a NaN followed by zeros.
class FRMatrixPVP : public FRPropertyValueProvider<Qv::Matrix_float> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<Qv::Matrix_float>);
    FRMatrixPVP();

    FRStr GetDefinition(int) override;
    FRStr GetSignature() override;
    FRStr ToString(FREngine* engine, const Qv::Matrix_float& value) override;
    Qv::Matrix_float ParseValueInternal(FREngine* engine, const Qv::PureString& text) override;
    void SaveValue(DataBufferIOHandler& handler, const Qv::Matrix_float& value, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, Qv::Matrix_float& value, unsigned version) override;
    // Element by element in memory order; the first unequal pair decides.
    int Compare(const Qv::Matrix_float& a, const Qv::Matrix_float& b) override;
};

class BallTracking : public FRTarget {
    FR_NODE(BallTracking, FRTarget);

    // Nothing attached (every negative value means the same).
    static constexpr Qv::s64 kNone = Qv::s64(-9223372036854775807LL - 1);
    // OrientationAttachMode values.
    enum { kLookAt = 1, kHorizontalLookAt = 2, kVelocity = 3 };

    // Keeps the initial smoothing and records the node's matrix.
    void Initialize() override;
    // No attachment of the node survives from before the load.
    void PreLoad() override;
    // Re-creates the loaded attachments.
    bool PostLoad() override;
    // Both detached, the initial smoothing back, the node at its initial
    // matrix.
    void Reset() override;

    void OnsetSmoothPosition(const float& smoothing);
    void OnsetSmoothOrientation(const float& smoothing);
    void OnattachPositionToBall(const Qv::s64& ball);
    void OnattachOrientationToBall_velocity(const Qv::s64& ball) { AttachOrientation(ball, kVelocity); }
    void OnattachOrientationToBall_lookAt(const Qv::s64& ball) { AttachOrientation(ball, kLookAt); }
    void OnattachOrientationToBall_horizontalLookAt(const Qv::s64& ball) { AttachOrientation(ball, kHorizontalLookAt); }
    void Ondetach_position();
    void Ondetach_orientation();
    void Ondetach_all();

    Qv::s64 AttachedBallPosition = kNone;
    Qv::s64 PositionAttachMode = kNone;
    Qv::s64 AttachedBallOrientation = kNone;
    Qv::s64 OrientationAttachMode = kNone;
    float original_smooth_orientation = 0.0f;
    float original_smooth_position = 0.0f;
    Qv::Matrix_float Matrix = Qv::Matrix_float::identity;
    FRStr dummy;
    float smooth_orientation = 0.0f;
    float smooth_position = 0.0f;
    bool avoid_reattach = true;

private:
    // mode: kLookAt, kHorizontalLookAt or kVelocity.
    void AttachOrientation(Qv::s64 ball, Qv::s64 mode);
    // The scene's detach of the node from the ball.
    void Detach(Qv::s64 ball);
    FRTable* Host() const;
};
