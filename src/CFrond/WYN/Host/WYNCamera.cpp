#include "CFrond/WYN/WYNCamera.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRTokenizer.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "CFrond/WYN/WYN.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "play_table.h"
#include "scene/space.h"

// ---------------------------------------------------------------------------
// FRMatrixPVP

namespace {

Qv::Matrix_float InvalidMatrix()
{
    Qv::Matrix_float m;
    std::memset(m.m, 0, sizeof m.m);
    m.m[0] = std::numeric_limits<float>::quiet_NaN();
    return m;
}

} // namespace

FRMatrixPVP::FRMatrixPVP() : FRPropertyValueProvider<Qv::Matrix_float>(Qv::Matrix_float::identity, InvalidMatrix()) {}

FRStr FRMatrixPVP::GetDefinition(int)
{
    return FRStr::Ref("Matrix");
}

FRStr FRMatrixPVP::GetSignature()
{
    return FRStr::Ref("Matrix");
}

FRStr FRMatrixPVP::ToString(FREngine* engine, const Qv::Matrix_float& value)
{
    Qv::String text("{");
    for (int row = 0; row < 4; ++row) {
        text += Qv::PureString(row ? ", {" : "{");
        for (int column = 0; column < 4; ++column) {
            Qv::String element;
            element.format("%n", Qv::ffloat(value.m[4 * row + column]));
            if (column)
                text += Qv::PureString(", ");
            text += element;
        }
        text += '}';
    }
    text += '}';
    return MakeText(engine, text.chars(), static_cast<unsigned>(text.length()));
}

Qv::Matrix_float FRMatrixPVP::ParseValueInternal(FREngine*, const Qv::PureString& text)
{
    Qv::Matrix_float value;
    std::memset(value.m, 0, sizeof value.m);
    FRTokenizer tokens(text);
    int next = 0;
    for (Qv::s32 i = 0; i < tokens.GetCount() && next < 16; ++i) {
        const Qv::PureString token = tokens.Text(i);
        if (token.length() == 0 || token == "{" || token == "," || token == "}")
            continue;
        if (!token.isFloat()) {
            SetError(Qv::PureString("Matrix: an element is not a number"));
            return m_InvalidValue;
        }
        value.m[next++] = token.asFloat();
    }
    return value;
}

void FRMatrixPVP::SaveValue(DataBufferIOHandler& handler, const Qv::Matrix_float& value, unsigned)
{
    for (float element : value.m)
        handler.WriteRaw(&element, sizeof element);
}

void FRMatrixPVP::LoadValue(FREngine*, DataBufferIOHandler& handler, Qv::Matrix_float& value, unsigned)
{
    for (float& element : value.m)
        handler.ReadRaw(&element, sizeof element);
}

int FRMatrixPVP::Compare(const Qv::Matrix_float& a, const Qv::Matrix_float& b)
{
    for (int i = 0; i < 16; ++i) {
        if (a.m[i] < b.m[i])
            return -1;
        if (a.m[i] > b.m[i])
            return 1;
        // Unordered (NaN) pairs differ unless both hold the same bits.
        if (!(a.m[i] == b.m[i]) && std::memcmp(&a.m[i], &b.m[i], sizeof(float)) != 0)
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// BallTracking

FR_NODE_BEGIN(BallTracking, "BallTracking")
    FR_PROP(AttachedBallPosition, FRInt64PVP, BallTracking::kNone, 3);
    FR_PROP(PositionAttachMode, FRInt64PVP, BallTracking::kNone, 3);
    FR_PROP(AttachedBallOrientation, FRInt64PVP, BallTracking::kNone, 3);
    FR_PROP(OrientationAttachMode, FRInt64PVP, BallTracking::kNone, 3);
    FR_PROP(original_smooth_orientation, FRFloatPVP, 0.0f, 3);
    FR_PROP(original_smooth_position, FRFloatPVP, 0.0f, 3);
    FR_PROP(Matrix, FRMatrixPVP, FRKeepDefault(), 3).Versions(4, FRTargetDesc::kAllVersions);
    FR_PROP(dummy, FRGeometryPVPTable, FRKeepDefault(), 2);
    FR_PROP(smooth_orientation, FRFloatPVP, 0.0f, 2);
    FR_PROP(smooth_position, FRFloatPVP, 0.0f, 2);
    FR_PROP(avoid_reattach, FRBoolPVP, true, 2);
    FR_SLOT("setSmoothPosition", OnsetSmoothPosition);
    FR_SLOT("setSmoothOrientation", OnsetSmoothOrientation);
    FR_SLOT("attachPositionToBall", OnattachPositionToBall);
    FR_SLOT("attachOrientationToBall_velocity", OnattachOrientationToBall_velocity);
    FR_SLOT("attachOrientationToBall_lookAt", OnattachOrientationToBall_lookAt);
    FR_SLOT("attachOrientationToBall_horizontalLookAt", OnattachOrientationToBall_horizontalLookAt);
    FR_SLOT("detach_position", Ondetach_position);
    FR_SLOT("detach_orientation", Ondetach_orientation);
    FR_SLOT("detach_all", Ondetach_all);
FR_NODE_END()

namespace {

// The scene's attachment mode of an object orientation mode; -1 for none.
int SceneMode(Qv::s64 mode)
{
    switch (mode) {
    case BallTracking::kLookAt:
        return Table::AttachTowardsBall;
    case BallTracking::kHorizontalLookAt:
        return Table::AttachTowardsBallLevel;
    case BallTracking::kVelocity:
        return Table::AttachAlongVelocity;
    default:
        return -1;
    }
}

} // namespace

FRTable* BallTracking::Host() const
{
    FRTable* host = dynamic_cast<FRTable*>(m_Engine);
    return host && host->scene ? host : nullptr;
}

void BallTracking::Detach(Qv::s64 ball)
{
    if (FRTable* host = Host())
        host->scene->detachFromBall(static_cast<int>(ball), dummy.View());
}

void BallTracking::OnattachPositionToBall(const Qv::s64& ball)
{
    if (ball == AttachedBallPosition && avoid_reattach)
        return;
    Ondetach_position();
    AttachedBallPosition = ball;
    PositionAttachMode = 1;
    if (FRTable* host = Host())
        host->scene->attachToBall(static_cast<int>(ball), dummy.View(), Table::AttachPosition, smooth_position);
}

void BallTracking::AttachOrientation(Qv::s64 ball, Qv::s64 mode)
{
    if (ball == AttachedBallOrientation && avoid_reattach)
        return;
    Ondetach_orientation();
    AttachedBallOrientation = ball;
    OrientationAttachMode = mode;
    if (FRTable* host = Host())
        host->scene->attachToBall(static_cast<int>(ball), dummy.View(), Table::AttachMode(SceneMode(mode)),
                                  smooth_orientation);
}

void BallTracking::Ondetach_position()
{
    if (AttachedBallPosition < 0)
        return;
    Detach(AttachedBallPosition);
    AttachedBallPosition = -1;
    PositionAttachMode = -1;
}

void BallTracking::Ondetach_orientation()
{
    if (AttachedBallOrientation < 0)
        return;
    Detach(AttachedBallOrientation);
    AttachedBallOrientation = -1;
    OrientationAttachMode = -1;
}

void BallTracking::Ondetach_all()
{
    Ondetach_position();
    Ondetach_orientation();
}

void BallTracking::OnsetSmoothPosition(const float& smoothing)
{
    smooth_position = smoothing;
    if (AttachedBallPosition < 0)
        return;
    const Qv::s64 ball = AttachedBallPosition;
    Ondetach_position();
    OnattachPositionToBall(ball);
}

void BallTracking::OnsetSmoothOrientation(const float& smoothing)
{
    smooth_orientation = smoothing;
    if (AttachedBallOrientation < 0)
        return;
    const Qv::s64 ball = AttachedBallOrientation;
    const Qv::s64 mode = OrientationAttachMode;
    Ondetach_orientation();
    // Both properties come from table data: an unknown mode re-attaches
    // nothing.
    if (SceneMode(mode) < 0) {
        LogElementProblem(*this, "its orientation mode is not 1, 2 or 3; the node no longer turns with the ball");
        return;
    }
    AttachOrientation(ball, mode);
}

void BallTracking::Initialize()
{
    original_smooth_orientation = smooth_orientation;
    original_smooth_position = smooth_position;
    FRTable* host = Host();
    if (!host)
        return;
    if (Qv::Fp::Transformable* node = host->GetTransformableByName(dummy.View())) {
        node->getWorldMatrix();
        Matrix = node->getMatrix();
    }
}

void BallTracking::Reset()
{
    Ondetach_all();
    smooth_orientation = original_smooth_orientation;
    smooth_position = original_smooth_position;
    FRTable* host = Host();
    if (!host)
        return;
    if (Qv::Fp::Transformable* node = host->GetTransformableByName(dummy.View()))
        node->setMatrix(Matrix);
}

void BallTracking::PreLoad()
{
    if (FRTable* host = Host())
        host->scene->detachFromAllBall(dummy.View());
}

bool BallTracking::PostLoad()
{
    const Qv::s64 position = AttachedBallPosition;
    const Qv::s64 orientation = AttachedBallOrientation;
    AttachedBallPosition = kNone;
    AttachedBallOrientation = kNone;
    if (PositionAttachMode == 1)
        OnattachPositionToBall(position);
    if (SceneMode(OrientationAttachMode) >= 0)
        AttachOrientation(orientation, OrientationAttachMode);
    return false;
}
