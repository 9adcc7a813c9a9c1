/*
 * Decides what the table's camera shows and lets scene objects follow a ball. CameraManager turns
 * the number of balls, the view button and camera selections into a mode, 0 for one followed ball
 * and 1 for multiball, and UpdateCamera shows the camera of that mode through the table. A
 * fixed-camera interface can take the view over as ActiveCamera until the manager releases it.
 * BallTracking ties an object to a ball and rebuilds that tie after a load. Cameras can be
 * selected only once InitializeCameras has sorted them into slots by index.
 */
#include "CFrond/WYN/WYNCamera.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREnumPVP.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/FRPermanentStorage.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTokenizer.h"
#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/StickBarrier.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/Balls/BallTracker.h"
#include "Physics/ball.h"
#include "base/syserror.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "CFrond/WYN/Input/controller.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "play_table.h"
#include "scene/space.h"

// ---------------------------------------------------------------------------
// FRMatrixPVP

namespace {

// The NaN in the first element marks the value as invalid. A NaN never equals itself, so
// recognising this matrix depends on the bitwise test in Compare.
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
            // The matrix is stored row by row: row 2, column 1 is m[9].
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

// Braces and commas are skipped, so the nested form ToString writes and a flat list read alike.
// Elements not given stay 0: "{1, 2}" sets m[0] and m[1] and leaves fourteen zeros. Tokens after
// the sixteenth number are not looked at.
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
        // One bad element rejects the whole matrix; the numbers read before it are thrown away.
        if (!token.isFloat()) {
            SetError(Qv::PureString("Matrix: an element is not a number"));
            return m_InvalidValue;
        }
        value.m[next++] = token.asFloat();
    }
    return value;
}

// Sixteen raw floats, 64 bytes, without a count or a version. LoadValue must read exactly as many,
// or the values after it are misread.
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

// The first pair that differs decides. For a pair with a NaN the 1 says only that they differ, not
// which is greater.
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
        // OnsetSmoothOrientation and PostLoad test for this value before they attach anything.
        return -1;
    }
}

// The host of the engine when it has a scene; null otherwise.
FRTable* SceneHostOf(FREngine* engine)
{
    FRTable* host = dynamic_cast<FRTable*>(engine);
    return host && host->scene ? host : nullptr;
}

} // namespace

FRTable* BallTracking::Host() const
{
    return SceneHostOf(m_Engine);
}

void BallTracking::Detach(Qv::s64 ball)
{
    if (FRTable* host = Host())
        host->scene->detachFromBall(static_cast<int>(ball), dummy.View());
}

void BallTracking::OnattachPositionToBall(const Qv::s64& ball)
{
    // With avoid_reattach set, asking for the ball already followed does nothing. With it cleared
    // the object is detached and attached anew.
    if (ball == AttachedBallPosition && avoid_reattach)
        return;
    // Runs before the new ball is stored, because it detaches from the ball the property still
    // names.
    Ondetach_position();
    AttachedBallPosition = ball;
    // PostLoad looks for this 1 to know that a position attachment has to be rebuilt.
    PositionAttachMode = 1;
    if (FRTable* host = Host())
        host->scene->attachToBall(static_cast<int>(ball), dummy.View(), Table::AttachPosition, smooth_position);
}

// The mode must be one that SceneMode knows, as its -1 would otherwise be cast to an attach mode.
// The property keeps the object's own mode number and not the scene's, so PostLoad can pass it in
// again.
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
    // A negative ball means not attached, so a second detach does nothing.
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
    // The scene takes the smoothing only when it attaches, so a new value needs a detach and a
    // fresh attach. The ball is copied first because detaching sets the property to -1; that -1
    // also gets the attach past its avoid_reattach test.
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
    // Copied before the detach, which sets the mode to -1 as well.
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
    // Reset returns to these values after slots have changed the smoothing during play.
    original_smooth_orientation = smooth_orientation;
    original_smooth_position = smooth_position;
    FRTable* host = Host();
    if (!host)
        return;
    if (Qv::Fp::Transformable* node = host->GetTransformableByName(dummy.View())) {
        node->getWorldMatrix();
        // Reset puts this back with setMatrix, so the node's own matrix is kept and not its world
        // matrix.
        Matrix = node->getMatrix();
    }
}

void BallTracking::Reset()
{
    // Detaching comes first, so the ball no longer drives the object when its starting matrix is
    // put back.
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
    // Drops the ties by object, whatever ball they belong to; PostLoad makes them anew from the
    // loaded properties.
    if (FRTable* host = Host())
        host->scene->detachFromAllBall(dummy.View());
}

bool BallTracking::PostLoad()
{
    // The loaded properties describe ties the scene no longer has. They are copied and cleared
    // first; otherwise a loaded ball 2 would be compared with itself and avoid_reattach would stop
    // the attach.
    const Qv::s64 position = AttachedBallPosition;
    const Qv::s64 orientation = AttachedBallOrientation;
    AttachedBallPosition = kNone;
    AttachedBallOrientation = kNone;
    if (PositionAttachMode == 1)
        OnattachPositionToBall(position);
    // A stored mode that SceneMode does not know leaves the orientation detached.
    if (SceneMode(OrientationAttachMode) >= 0)
        AttachOrientation(orientation, OrientationAttachMode);
    return false;
}

// ---------------------------------------------------------------------------
// Camera objects

FRStr FRCameraDisableModeList::GetLabel(unsigned int position)
{
    static const char* const labels[kCount] = {"True", "False", "velorZoruzoz_platformDefault"};
    // A position past the end gives an empty label.
    return FRStr::Ref(position < kCount ? labels[position] : "");
}

FRStr FRCameraDisableModeList::GetSignature()
{
    return FRStr::Ref("FRCameraDisableMode");
}

namespace {

class FRCameraDisableModePVP : public FREnumPVP<FRCameraDisableModeList, Qv::s64> {};

FR_OBJECT_PVP(CameraInterfacePVP, CameraInterface, "CameraInterface");
FR_OBJECT_PVP(DMInterfaceBasePVP, DMInterfaceBase, "DMInterfaceBase");


// Null for an engine that is no table, a table without a scene and a table without a manager, so
// callers need a single test.
CameraManager* ManagerOf(FREngine* engine)
{
    FRTable* host = SceneHostOf(engine);
    return host ? host->cameraManager : nullptr;
}

// The fixed node of an interface: the split-screen one on the second table.
const FRStr& FixedNode(FREngine* engine, const FRStr& camera, const FRStr& splitScreen)
{
    FRTable* host = SceneHostOf(engine);
    return host && host->tableMode == -1 ? splitScreen : camera;
}

void ShowFixed(FREngine* engine, const FRStr& node, bool immediately)
{
    if (FRTable* host = SceneHostOf(engine))
        host->SetFixedCameraMode(node.View(), immediately);
}

} // namespace

FR_NODE_BEGIN(FRCamera, "Camera")
    FR_PROP(cameraName, FRStringPVP, "camera", 0);
    FR_PROP(centerDummy, FRGeometryPVPTable, FRKeepDefault(), 0);
    FR_PROP(bottomLimitDummy, FRGeometryPVPTable, FRKeepDefault(), 0);
    FR_PROP(topLimitDummy, FRGeometryPVPTable, FRKeepDefault(), 0);
    FR_PROP(bottomCamera, FRGeometryPVPTable, FRKeepDefault(), 0);
    FR_PROP(topCamera, FRGeometryPVPTable, FRKeepDefault(), 0);
    FR_PROP(MultiballCamera, FRBoolPVP, false, 0);
    // The lowest 64-bit value marks an index the table never set; InitializeCameras leaves such a
    // camera out. It is written as a subtraction because its positive counterpart does not fit a
    // signed literal.
    FR_PROP(index, FRInt64PVP, Qv::s64(-9223372036854775807LL - 1), 0);
    FR_SLOT("activate", OnactivateSlot);
FR_NODE_END()

void FRCamera::Initialize()
{
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->RegisterString(GetName().View(), cameraName.View());
}

FR_NODE_BEGIN(CameraInterface, "CameraInterface")
    FR_PROP(disableChange, FRCameraDisableModePVP, Qv::s64(FRCameraDisableModeList::kTrue), 2);
    FR_PROP(VRMiniplayfieldCam, FRBoolPVP, false, 0);
    FR_SIGNAL(s_activated, "activated", "void");
    FR_SIGNAL(s_notAllowed, "notAllowed", "void");
    FR_SIGNAL(s_deactivated, "deactivated", "void");
FR_NODE_END()

FR_NODE_BEGIN(SimpleFixedCameraInterface, "SimpleFixedCameraInterface")
    FR_PROP(Camera, FRGeometryPVPTable, FRKeepDefault(), 0);
    FR_PROP(SplitScreenCamera, FRGeometryPVPTable, FRKeepDefault(), 0);
    FR_PROP(immediately, FRBoolPVP, false, 0);
    FR_SLOT("activate", Onactivate);
    FR_SLOT("restore", Onrestore);
FR_NODE_END()

void SimpleFixedCameraInterface::Initialize()
{
    // The platform's choice is settled here once, so later tests see only true or false.
    if (disableChange == FRCameraDisableModeList::kPlatformDefault)
        disableChange = FRCameraDisableModeList::kFalse;
    // An interface without a split-screen node shows the same camera on both tables, and FixedNode
    // needs no test for an empty name.
    if (SplitScreenCamera.GetLength() == 0)
        SplitScreenCamera = Camera;
}

void SimpleFixedCameraInterface::Onactivate()
{
    CameraManager* manager = ManagerOf(m_Engine);
    if (Camera.GetLength() == 0 || !manager)
        return;
    // Refused only while multiball is both shown and wanted. CameraMode 1 with requestedMode 0
    // means the change back is already under way, and the fixed camera may come in.
    if (manager->CameraMode != 0 && manager->requestedMode != 0) {
        EmitSignal(s_notAllowed);
        return;
    }
    // Ownership changes first, so the previous owner hears of it before the view moves.
    manager->ActiveCameraInterface(this);
    Activate(false);
}

void SimpleFixedCameraInterface::Activate(bool force)
{
    if (CameraManager* manager = ManagerOf(m_Engine)) {
        // The manager also calls this to give an owner its view back, so the state is set here and
        // not only in Onactivate. A timer left running would later switch the mode, and the
        // UpdateCamera that follows would release this owner.
        manager->CameraMode = 0;
        manager->requestedMode = 0;
        if (manager->changeTimer && manager->changeTimer->GetProcessEnabledRef())
            manager->changeTimer->Oncancel();
    }
    ShowFixed(m_Engine, FixedNode(m_Engine, Camera, SplitScreenCamera), force || immediately);
}

void SimpleFixedCameraInterface::Onrestore()
{
    CameraManager* manager = ManagerOf(m_Engine);
    if (!manager)
        return;
    // EnableChange clears the owner first, because UpdateCamera asks OwnerForbidsChange before it
    // shows a single-ball camera. Without the lock UpdateCamera releases the owner by itself.
    if (disableChange == FRCameraDisableModeList::kTrue)
        manager->EnableChange();
    manager->UpdateCamera(immediately);
}

FR_NODE_BEGIN(BallCameraInterface, "BallCameraInterface")
    FR_PROP(immediately, FRBoolPVP, false, 0);
    FR_PROP(Camera, FRGeometryPVPTable, FRKeepDefault(), 0);
    FR_PROP(SplitScreenCamera, FRGeometryPVPTable, FRKeepDefault(), 0);
    FR_SLOT("activate", Onactivate);
FR_NODE_END()

void BallCameraInterface::Initialize()
{
    if (SplitScreenCamera.GetLength() == 0)
        SplitScreenCamera = Camera;
}

void BallCameraInterface::Onactivate()
{
    CameraManager* manager = ManagerOf(m_Engine);
    // Works only in single-ball mode and does not become the manager's ActiveCamera, so the next
    // UpdateCamera replaces this view.
    if (manager && manager->CameraMode == 0)
        ShowFixed(m_Engine, FixedNode(m_Engine, Camera, SplitScreenCamera), immediately);
}

bool BallCameraInterface::PostLoad()
{
    // After a load the view comes from the manager's state and not from this node's camera.
    if (CameraManager* manager = ManagerOf(m_Engine))
        manager->UpdateCamera(false);
    return false;
}

FR_NODE_BEGIN(DebugCamera, "DebugCamera")
    FR_PROP(immediately, FRBoolPVP, false, 0);
    FR_PROP(Camera, FRGeometryPVPTable, FRKeepDefault(), 0);
    FR_SLOT("activate", Onactivate);
FR_NODE_END()

void DebugCamera::Onactivate()
{
    // Needs no manager and does not tell one: the camera is shown in either mode, and the next
    // UpdateCamera replaces it.
    if (Camera.GetLength() != 0)
        ShowFixed(m_Engine, Camera, immediately);
}

FR_NODE_BEGIN(SixaxisCamera, "SixaxisCamera")
    FR_PROP(cameraName, FRStringPVP, "camera", 2);
    FR_PROP(centerDummy, FRGeometryPVPTable, FRKeepDefault(), 2);
    FR_PROP(bottomLimitDummy, FRGeometryPVPTable, FRKeepDefault(), 2);
    FR_PROP(topLimitDummy, FRGeometryPVPTable, FRKeepDefault(), 2);
    FR_PROP(bottomCamera, FRGeometryPVPTable, FRKeepDefault(), 2);
    FR_PROP(topCamera, FRGeometryPVPTable, FRKeepDefault(), 2);
    FR_SLOT("activate", Onactivate);
FR_NODE_END()

void SixaxisCamera::Onactivate()
{
    FRTable* host = SceneHostOf(m_Engine);
    if (!host)
        return;
    // The host takes the five names by position, in the same order as in
    // CameraManager::ShowSingleBall.
    const Qv::PureString names[5] = {centerDummy.View(), bottomLimitDummy.View(), topLimitDummy.View(),
                                     bottomCamera.View(), topCamera.View()};
    host->SetSixaxisCameraMode(names);
}

FR_NODE_BEGIN(PIP_Camera, "PIP_Camera")
    FR_PROP(Camera, FRGeometryPVPTable, FRKeepDefault(), 0);
    FR_SLOT("PIPOff", OnPIPOff);
    FR_SLOT("Activate", OnActivate);
FR_NODE_END()

void PIP_Camera::OnPIPOff()
{
    if (FRTable* host = SceneHostOf(m_Engine))
        host->SetPipOff();
}

void PIP_Camera::OnActivate()
{
    if (FRTable* host = SceneHostOf(m_Engine))
        host->SetPipCamera(Camera.View());
}

FR_NODE_BEGIN(PIPConfig, "PIPConfig")
    FR_SLOT("getConf", OngetConf);
    FR_SIGNAL(s_pipMode, "pipMode", "Qv::s64");
    // The index in s_pip is the mode itself, which OngetConf uses directly to pick the signal.
    FR_SIGNAL(s_pip[0], "pip_Off", "void");
    FR_SIGNAL(s_pip[1], "pip_GuideOnly", "void");
    FR_SIGNAL(s_pip[2], "pip_GuideAndFx", "void");
    FR_SIGNAL(s_pip[3], "pip_Permanent", "void");
FR_NODE_END()

void PIPConfig::OngetConf()
{
    FRTable* host = SceneHostOf(m_Engine);
    if (!host)
        return;
    const int mode = host->scene->pipMode();
    // The raw number goes out before the range test, so pipMode fires even for a value that has no
    // signal of its own.
    EmitSignal(s_pipMode, Qv::s64(mode));
    if (mode < 0 || mode > 3) {
        // The mode comes from the player's stored screen layout: another
        // value names no mode signal, so none fires.
        if (log_wyn.isLogging(Qv::LogWarning))
            log_wyn.log_(Qv::LogWarning, "PIPConfig: the picture-in-picture mode %n is not 0 to 3; no mode is reported",
                         mode);
        return;
    }
    EmitSignal(s_pip[mode]);
}

// ---------------------------------------------------------------------------
// The camera manager

FR_NODE_BEGIN(CameraManager, "CameraManager")
    FR_PROP(ActiveCamera, CameraInterfacePVP, nullptr, 3);
    FR_PROP(Actual, FRInt64PVP, Qv::s64(0), 3);
    // 0 follows one ball and 1 shows the multiball view. RequestMode moves between them with a
    // delay of changeTimeout.
    FR_PROP(CameraMode, FRInt64PVP, Qv::s64(0), 3);
    FR_PROP(EnableFreeCam, FRBoolPVP, false, 3);
    FR_PROP(changeTimeout, FRFloatPVP, 1.0f, 2);
    FR_PROP(FixedCamera, FRGeometryPVPTable, "Camera_01", 2);
    FR_PROP(SplitScreenFixedCamera, FRGeometryPVPTable, "Camera_01", 2);
    // How long the view button must be held before it means the free view and no longer a change
    // of camera.
    FR_PROP(ps3_specialView_Threshold, FRFloatPVP, 0.3f, 2);
    FR_PROP(camDMI, DMInterfaceBasePVP, nullptr, 2);
    FR_SLOT("EnableFreeCam", OnEnableFreeCam);
    FR_SLOT("getSplitScreenMode", OngetSplitScreenMode);
    FR_SLOT("forceSetMulticam", OnforceSetMulticam);
    FR_SIGNAL(s_splitScreenMode, "splitScreenMode", "bool");
    FR_SIGNAL(s_selected, "selected", "FRUcs2");
    FR_SIGNAL(s_default, "default", "Qv::s64");
    FR_SIGNAL(s_disabled, "disabled", "void");
    FR_SIGNAL(s_enabled, "enabled", "void");
    FR_SIGNAL(s_cameraJustPressed, "cameraJustPressed", "void");
    FR_SIGNAL(s_pressed, "ps3_specialViewPressed", "void");
    FR_SIGNAL(s_activated, "ps3_specialViewActivated", "void");
    FR_SIGNAL(s_deactivated, "ps3_specialViewDeactivated", "void");
    FR_SIGNAL(s_changeNotAllowed, "changeNotAllowed", "void");
    FR_SIGNAL(s_laying, "laying", "void");
    FR_SIGNAL(s_standing, "standing", "void");
FR_NODE_END()

namespace {

// The controlling player's record of the application's input mapper.
const Controller::Node* Input()
{
    return controller.activeNode;
}

bool Laying()
{
    const Controller::Node* input = Input();
    // Without an input record the orientation counts as 0, which is laying.
    const int orientation = input ? input->orientation : 0;
    return orientation == 0 || orientation == 2;
}

} // namespace

FRTable* CameraManager::Host() const
{
    return SceneHostOf(m_Engine);
}

bool CameraManager::IsSecondSplitTable() const
{
    // Casts the engine itself, so a table without a scene is recognised too, where Host returns
    // null.
    const FRTable* host = dynamic_cast<const FRTable*>(m_Engine);
    return host && host->tableMode == -1;
}

FRCamera* CameraManager::CameraAt(Qv::s64 index) const
{
    // The range is tested on the 64-bit value before it is narrowed. Null can also mean an empty
    // slot inside the table.
    if (index < 0 || index >= cameras.getCount())
        return nullptr;
    return cameras[static_cast<Qv::s32>(index)];
}

// Setting 0 holds the single-ball choice and setting 1 the multiball choice of CameraManagerNG.
// Without settings the answer is 0, the first camera.
Qv::s64 CameraManager::StoredValue(int i)
{
    if (!settings)
        return 0;
    return settings->At(i).AsInt();
}

void CameraManager::Store(int i, Qv::s64 value)
{
    if (!settings)
        return;
    settings->At(i) = BookingValue::Int(value);
}

void CameraManager::ReportOrientation(bool always)
{
    const bool now = Laying();
    // Reset and PostLoad force a report because listeners need the state even when it has not
    // changed; Process reports changes only.
    if (!always && now == laying)
        return;
    laying = now;
    EmitSignal(laying ? s_laying : s_standing);
}

void CameraManager::Initialize()
{
    Actual = GetDefaultCamera();
    // The timer is made once and used again if the node is initialised a second time.
    if (!changeTimer && m_Engine) {
        Qv::String name;
        name.format(Qv::PureString("CameraManager(%n).changeTimer"), GetName().View());
        FRTarget* made = m_Engine->AddObject("Timer", name, name, true);
        // The type is tested before the static cast, since the engine returns a plain target.
        changeTimer = made && made->IsInstanceOf("Timer") ? static_cast<Timer*>(made) : nullptr;
        if (!changeTimer)
            LogElementProblem(*this, "its change timer could not be made; modes change at once");
    }
    FRTable* host = dynamic_cast<FRTable*>(m_Engine);
    settings = host ? host->permanentStorage.GetSettings(FRStr::Ref("camera")) : nullptr;
    // Puts the default into the settings, where Reset looks for the choice.
    Store(0, Actual);
    // Taken over without a signal; the forced report in Reset tells the listeners.
    laying = Laying();
    InitializeCameras(true);
    followedBall = 0;
}

void CameraManager::InitializeCameras(bool all)
{
    // Rebuilds the table from nothing. The slot is the camera's own index and not its order of
    // discovery: a lone camera with index 3 gives four slots, the first three null.
    cameras.removeAll();
    if (!m_Engine)
        return;
    auto it = m_Engine->GetTypeManager().GetIterator("Camera");
    FRTarget* node = nullptr;
    while (it.GetNext(node)) {
        FRCamera* camera = static_cast<FRCamera*>(node);
        // Without all, only cameras already asked for their multiball state are kept.
        if (!all && !camera->IsMultiBallAsked())
            continue;
        // The upper bound also limits how far the loop below can grow the table.
        if (camera->index < 0 || camera->index > kMaxCameraIndex) {
            LogElementProblem(*camera, "its index is not 0 to 1023; the camera manager leaves it out");
            continue;
        }
        camera->manager = this;
        while (cameras.getCount() <= camera->index)
            cameras.add(nullptr);
        // Of two cameras with the same index the one found later takes the slot.
        cameras[static_cast<Qv::s32>(camera->index)] = camera;
    }
}

void CameraManager::Reset()
{
    Qv::s64 stored = StoredValue(0);
    // A negative stored value means no choice was made and falls back to the default camera.
    Actual = stored < 0 ? GetDefaultCamera() : stored;
    if (changeTimer)
        changeTimer->Reset();
    CameraMode = 0;
    requestedMode = 0;
    // The owner is released before UpdateCamera, which would otherwise respect its lock and show
    // nothing new.
    EnableChange();
    // Until the first reset Select records a choice but does not show it.
    resetDone = true;
    buttonHeld = false;
    pressTime = 0.0f;
    freeViewActive = false;
    ActiveCamera = nullptr;
    UpdateCamera(false);
    EnableFreeCam = true;
    if (FRTable* host = Host())
        host->SetPipOff();
    ReportOrientation(true);
}

void CameraManager::Start()
{
    EmitSignal(s_default, Actual);
}

bool CameraManager::Process()
{
    ReportOrientation(false);
    const Controller::Node* input = Input();
    const bool down = input && input->viewHeld;
    const float now = m_Engine ? m_Engine->GetTime() : 0.0f;
    if (down) {
        // The press is reported at once, but its meaning is settled later: held past the threshold
        // it starts the free view, released earlier it asks for another camera. With a threshold
        // of 0.3 and a press at 10.0 the free view begins at about 10.3, if it is enabled.
        if (!buttonHeld) {
            EmitSignal(s_pressed);
            buttonHeld = true;
            pressTime = now;
            freeViewActive = false;
        } else if (now >= pressTime + ps3_specialView_Threshold && !freeViewActive && EnableFreeCam &&
                   (!FRInterface::m_Instance || FRInterface::m_Instance->IsFreeViewEnabled())) {
            freeViewActive = true;
            EmitSignal(s_activated);
        }
    } else if (buttonHeld) {
        buttonHeld = false;
        // Letting go after a free view only ends it and does not count as a request for another
        // camera.
        if (freeViewActive) {
            freeViewActive = false;
            StopFreeCamera();
        } else {
            FRTable* host = Host();
            // In the operator menu a short press does nothing, not even a refusal signal.
            if (!host || !host->IsOperatorMenuMode()) {
                if (!OwnerForbidsChange())
                    HandleViewButtonJustPressed();
                else
                    EmitSignal(s_changeNotAllowed);
            }
        }
    }
    if (!freeViewActive)
        return true;
    // The free view: the display shows only its own layer.
    if (camDMI) {
        FRTable* host = Host();
        // The order matters: the buffer is cleared of what other layers have drawn before the free
        // view's layer is displayed.
        camDMI->ProcessDMI();
        if (host && host->dotMatrix && host->dotMatrix->device)
            host->dotMatrix->device->clearPresentBuffer(0);
        camDMI->Display(host ? host->dotMatrix : nullptr);
    }
    // False is returned for as long as the free view is on, true otherwise.
    return false;
}

void CameraManager::HandleViewButtonJustPressed()
{
    // Here a press during multiball is refused; CameraManagerNG gives it a signal of its own.
    EmitSignal(CameraMode != 0 ? s_changeNotAllowed : s_cameraJustPressed);
}

void CameraManager::StopFreeCamera()
{
    buttonHeld = false;
    freeViewActive = false;
    EmitSignal(s_deactivated);
    FRTable* host = Host();
    if (host && host->nudgeManager)
        host->nudgeManager->OnTemporaryDisable();
    // An owner gets its view back through Activate and stays the owner, whereas UpdateCamera would
    // release it.
    if (ActiveCamera)
        ActiveCamera->Activate(false);
    else
        UpdateCamera(false);
}

void CameraManager::ProcessBallMoving()
{
    FRTable* host = Host();
    if (changeTimer && changeTimer->IsAlarmed()) {
        // The mode is set before the tracker and UpdateCamera run, as UpdateCamera picks the
        // camera by it.
        CameraMode = requestedMode;
        if (host && host->ballTracker) {
            if (CameraMode == 1)
                host->ballTracker->OnMultiballStarted();
            else
                host->ballTracker->OnMultiballFinished(followedBall);
        }
        UpdateCamera(false);
    }
    if (!host || !host->ballManager)
        return;
    const int n = host->ballManager->BallsInGame();
    const int b = host->ballManager->BalloutAt;
    // With BalloutAt at -1, no ball or one ball means single and two mean multiball. With
    // BalloutAt at 1, two balls are still single and three are multiball.
    if (n == b + 1 || (n == 1 && b == -1)) {
        RequestMode(0);
        int candidate = followedBall;
        // A ball whose bit is set in this mask is passed over below, like a captured or inactive
        // one.
        const Qv::u32 legal = host->stickBarrier ? host->stickBarrier->GetLegalMask() : 0;
        for (int i = 0; i < FRTable::kMaxBalls; ++i) {
            const FRBall* ball = host->balls[i];
            const Physics::Ball* body = ball ? ball->physicsBall : nullptr;
            if (!body || !body->m_active || ball->Captured || (legal & (1u << i)))
                continue;
            const Qv::Vector3_float& v = body->m_velocity;
            // Squared speeds are compared to avoid a root: 0.0004 is a speed of 0.02. When several
            // balls are fast enough the highest index wins.
            if (v.x * v.x + v.y * v.y + v.z * v.z >= 0.0004f)
                candidate = i;
        }
        // While a fixed camera owns the view followedBall is left alone too, so a later pass finds
        // the difference again.
        if (candidate != followedBall && !ActiveCamera) {
            followedBall = candidate;
            if (host->ballTracker)
                host->ballTracker->OnActiveBallChanged(candidate);
            UpdateCamera(false);
        }
    } else if (n != b && (n > 1 || (b != -1 && n != 0))) {
        RequestMode(1);
    } else {
        // No ball at all, or as many as BalloutAt, goes back to single mode without choosing
        // another ball to follow.
        RequestMode(0);
    }
}

void CameraManager::RequestMode(int mode)
{
    // The delay keeps short changes from moving the camera. With a changeTimeout of 1, a second
    // ball at 5.0 arms the timer; if the ball is gone at 5.6 the timer is cancelled, otherwise
    // ProcessBallMoving switches at about 6.0.
    const bool running = changeTimer && changeTimer->GetProcessEnabledRef();
    if (CameraMode != mode) {
        // There are only two modes, so a running timer is already waiting for this one; arming it
        // again would keep pushing the change back.
        if (running)
            return;
        requestedMode = mode;
        if (changeTimer)
            changeTimer->OnsetAlarmDelta(changeTimeout);
        else
            CameraMode = mode;
    } else if (running) {
        changeTimer->Oncancel();
        // Has to follow the cancel: after a called-off return from multiball a leftover 0 would
        // let SimpleFixedCameraInterface take the view.
        requestedMode = mode;
    }
}

void CameraManager::ShowSingleBall(const FRCamera& camera, bool immediately)
{
    FRTable* host = Host();
    if (!host)
        return;
    const Qv::PureString names[5] = {camera.centerDummy.View(), camera.bottomLimitDummy.View(),
                                     camera.topLimitDummy.View(), camera.bottomCamera.View(),
                                     camera.topCamera.View()};
    host->SetSingleBallCameraMode(followedBall, names, immediately);
}

void CameraManager::UpdateCamera(bool immediately)
{
    FRTable* host = Host();
    // The second split-screen table always shows its fixed camera, whatever the mode or the
    // selection.
    if (IsSecondSplitTable()) {
        if (host)
            host->SetFixedCameraMode(SplitScreenFixedCamera.View(), immediately);
    } else if (CameraMode == 1) {
        if (host)
            host->SetFixedCameraMode(FixedCamera.View(), immediately);
    } else if (CameraMode == 0 && !OwnerForbidsChange()) {
        // A selection outside the table or on an empty slot shows nothing
        // new.
        if (const FRCamera* camera = CameraAt(Actual))
            ShowSingleBall(*camera, immediately);
    }
    // An update ends the ownership even when it left the view alone. Code that wants to keep the
    // owner calls its Activate instead.
    if (ActiveCamera) {
        ActiveCamera->FireDeactivated();
        ActiveCamera = nullptr;
    }
}

// The index is corrected along with the result, so callers store and report the camera really
// used: 7 in a table of four slots becomes 0. Null means slot 0 is empty as well.
FRCamera* CameraManager::CameraOrFirst(Qv::s64& index) const
{
    if (FRCamera* camera = CameraAt(index))
        return camera;
    index = 0;
    return CameraAt(0);
}

// The index is passed by value, so the fallback to camera 0 does not reach the caller's selection.
FRUcs2 CameraManager::DisplayName(Qv::s64 index) const
{
    const FRCamera* camera = CameraOrFirst(index);
    if (!camera || !FRInterface::m_Instance)
        return FRUcs2();
    // The local name is used only when both the table and the application are localised.
    const bool english = !(m_Engine && m_Engine->IsLocalizedText() && FRInterface::m_Instance->IsLocalizationEnabled());
    return FRInterface::m_Instance->GetString(GetName().View(), camera->cameraName.View(), english);
}

void CameraManager::Select(unsigned int index)
{
    // The choice is kept and stored even when it cannot be shown yet, before the first reset or
    // under an owner that forbids changes.
    Actual = index;
    Store(0, Actual);
    if (resetDone && !OwnerForbidsChange()) {
        EmitSignal(s_selected, DisplayName(Actual));
        UpdateCamera(false);
    }
}

void CameraManager::ActiveCameraInterface(CameraInterface* owner)
{
    // The old owner hears of its end before the new one starts. An owner that takes over from
    // itself gets both calls.
    if (ActiveCamera)
        ActiveCamera->FireDeactivated();
    ActiveCamera = owner;
    if (ActiveCamera)
        ActiveCamera->FireActivated();
    EmitSignal(s_disabled);
}

// Releases the owner but leaves the picture as it is; the caller has to follow with UpdateCamera
// to change the view.
void CameraManager::EnableChange()
{
    if (ActiveCamera)
        ActiveCamera->FireDeactivated();
    ActiveCamera = nullptr;
    EmitSignal(s_enabled);
}

void CameraManager::OnSplitScreenModeChanged()
{
    // The owner stays, and its Activate picks the camera or the split-screen node anew from the
    // changed table mode. The argument makes the view jump without a transition.
    if (ActiveCamera)
        ActiveCamera->Activate(true);
    else
        UpdateCamera(true);
}

bool CameraManager::IsCameraChangeDisabled() const
{
    return IsSecondSplitTable() || OwnerForbidsChange();
}

FRCamera* CameraManager::GetActiveFRCamera() const
{
    return CameraAt(Actual);
}

bool CameraManager::PostLoad()
{
    // The wanted mode is not stored; a running change timer can only be
    // waiting for the other mode (RequestMode arms it for no other).
    requestedMode = changeTimer && changeTimer->GetProcessEnabledRef() ? (CameraMode == 0 ? 1 : 0)
                                                                       : static_cast<int>(CameraMode);
    ReportOrientation(true);
    FRTable* host = dynamic_cast<FRTable*>(m_Engine);
    const bool immediately = !(host && host->CheckUserFlag(FRStr::Ref("HotseatSaveMode")));
    // In multiball the owner is passed over, because its Activate would set the loaded CameraMode
    // back to 0.
    if (CameraMode != 1 && ActiveCamera)
        ActiveCamera->Activate(immediately);
    else
        UpdateCamera(immediately);
    return false;
}

void CameraManager::OnEnableFreeCam(bool on)
{
    // A request made during a free view is dropped and not kept for later.
    if (!freeViewActive)
        EnableFreeCam = on;
}

void CameraManager::OngetSplitScreenMode()
{
    EmitSignal(s_splitScreenMode, IsSecondSplitTable());
}

void CameraManager::OnforceSetMulticam()
{
    // A pending change would otherwise still go off and set the mode again. The forced mode lasts
    // until the number of balls makes RequestMode ask for 0.
    if (changeTimer)
        changeTimer->Oncancel();
    CameraMode = 1;
    UpdateCamera(false);
}

// --- CameraManagerNG

FR_NODE_BEGIN(CameraManagerNG, "CameraManagerNG")
    FR_PROP(ActualMulti, FRInt64PVP, Qv::s64(0), 3);
    FR_SLOT("updateCamera", OnupdateCamera);
    FR_SLOT("setDefaulSingleCameraIndex", OnsetDefaulSingleCameraIndex);
    FR_SLOT("setDefaultMultiCam", OnsetDefaultMultiCam);
    FR_SLOT("setSplitScreenFxdCamera_ULRTRAHACK", OnsetSplitScreenFxdCamera);
    FR_SLOT("reInitializeCameras", OnreInitializeCameras);
    FR_SIGNAL(s_cameraJustPressedMultiball, "cameraJustPressedMultiball", "void");
    FR_SIGNAL(s_defaultMulti, "defaultMulti", "Qv::s64");
    FR_SIGNAL(s_singleCameraSelected, "singleCameraSelected", "Qv::s64");
    FR_SIGNAL(s_splitScreenCameraSelected, "splitScreenCameraSelected", "void");
    FR_SIGNAL(s_multiCameraSelected, "multiCameraSelected", "Qv::s64");
FR_NODE_END()

void CameraManagerNG::Initialize()
{
    // The base comes first because it fetches the settings that Store writes to.
    CameraManager::Initialize();
    Store(1, ActualMulti);
}

void CameraManagerNG::Reset()
{
    ActualMulti = StoredValue(1);
    CameraManager::Reset();
}

void CameraManagerNG::Start()
{
    EmitSignal(s_defaultMulti, ActualMulti);
    CameraManager::Start();
}

bool CameraManagerNG::PostLoad()
{
    EmitSignal(s_defaultMulti, ActualMulti);
    return CameraManager::PostLoad();
}

void CameraManagerNG::HandleViewButtonJustPressed()
{
    // A press during multiball has its own signal here, so the table can switch between multiball
    // cameras too.
    EmitSignal(CameraMode != 0 ? s_cameraJustPressedMultiball : s_cameraJustPressed);
}

void CameraManagerNG::OnsetDefaultMultiCam(const Qv::s64& index)
{
    ActualMulti = static_cast<Qv::s32>(index);
    EmitSignal(s_defaultMulti, ActualMulti);
    const FRTable* host = dynamic_cast<const FRTable*>(m_Engine);
    // With several players the choice stays in the property alone, and Reset returns to the stored
    // one. SelectSingle follows the same rule.
    if (!host || host->playerCount <= 1)
        Store(1, ActualMulti);
}

void CameraManagerNG::SelectSingle(const Qv::s64& index)
{
    Actual = static_cast<Qv::s32>(index);
    const FRTable* host = dynamic_cast<const FRTable*>(m_Engine);
    if (!host || host->playerCount <= 1)
        Store(0, Actual);
}

void CameraManagerNG::Select(unsigned int index)
{
    // An index outside the table or on an empty slot selects camera 0;
    // nothing changes when that is empty too.
    Qv::s64 idx = index;
    const FRCamera* camera = CameraOrFirst(idx);
    if (!camera)
        return;
    // Both conditions can hold. A multiball camera picked in single mode, or a single camera
    // picked in multiball, sets both choices; when camera and mode agree only the matching choice
    // changes.
    if (CameraMode == 1 || camera->MultiballCamera)
        OnsetDefaultMultiCam(idx);
    if (CameraMode == 0 || !camera->MultiballCamera)
        SelectSingle(idx);
    if (resetDone && !OwnerForbidsChange()) {
        EmitSignal(s_selected, DisplayName(idx));
        UpdateCamera(false);
    }
}

// Unlike the base version this does not ask OwnerForbidsChange; Select makes that test before it
// calls.
void CameraManagerNG::UpdateCamera(bool immediately)
{
    FRTable* host = Host();
    if (IsSecondSplitTable()) {
        if (host)
            host->SetFixedCameraMode(SplitScreenFixedCamera.View(), immediately);
        EmitSignal(s_splitScreenCameraSelected);
        ActiveCamera = nullptr;
        return;
    }
    Qv::s64 idx = CameraMode == 1 ? ActualMulti : Actual;
    // A selection outside the table or on an empty slot (a stored choice of
    // another table version) shows camera 0; nothing changes when that is
    // empty too.
    const FRCamera* camera = CameraOrFirst(idx);
    // Leaves the owner in place as well, since no other view replaces its own.
    if (!camera)
        return;
    // From logic version 3 on a multiball camera is a fixed view from its topCamera. Older tables
    // follow the ball with it like any other camera.
    if (m_Engine->GetLogicVersion() >= 3 && camera->MultiballCamera) {
        if (host)
            host->SetFixedCameraMode(camera->topCamera.View(), immediately);
    } else {
        ShowSingleBall(*camera, immediately);
    }
    // The owner is told before the selection is reported, and the index reported is the one after
    // the fallback to camera 0.
    if (ActiveCamera)
        ActiveCamera->FireDeactivated();
    EmitSignal(CameraMode != 0 ? s_multiCameraSelected : s_singleCameraSelected, idx);
    ActiveCamera = nullptr;
}

FRCamera* CameraManagerNG::GetActiveFRCamera() const
{
    if (IsSecondSplitTable())
        return nullptr;
    // There is no fallback to camera 0 here, so the result can be null while UpdateCamera shows
    // that camera.
    return CameraAt(CameraMode == 1 ? ActualMulti : Actual);
}

void CameraManagerNG::OnsetSplitScreenFxdCamera(const FRUcs2& name)
{
    char text[1024];
    unsigned n = 0;
    // Node names are plain ASCII: other characters become a question mark, and the text is cut at
    // 1023 characters. Set gets the length, so no terminator is written.
    for (; n < name.GetLength() && n + 1 < sizeof text; ++n)
        text[n] = static_cast<char>(name.GetText()[n] < 128 ? name.GetText()[n] : '?');
    SplitScreenFixedCamera.Set(text, n);
    if (FRTable* host = Host())
        host->SetFixedCameraMode(SplitScreenFixedCamera.View(), false);
}

// --- BallTrackingCamera

FR_NODE_BEGIN(BallTrackingCamera, "BallTrackingCamera")
    FR_SLOT("getMultiballCamera", OngetMultiballCamera);
    FR_SIGNAL(s_multiBallCamera, "multiBallCamera", "void");
    FR_SIGNAL(s_singleBallCamera, "singleBallCamera", "void");
FR_NODE_END()

void BallTrackingCamera::Initialize()
{
    FRCamera::Initialize();
    // Being asked counts anew from each initialisation.
    multiBallAsked = false;
}

// InitializeCameras sets the manager only after it has found the index to be 0 to 1023, so the
// narrowing casts lose nothing.
void BallTrackingCamera::Onactivate()
{
    // A camera no camera table placed has no manager: nothing to select.
    if (manager)
        manager->Select(static_cast<unsigned int>(static_cast<Qv::u32>(index)));
}

void BallTrackingCamera::OngetMultiballCamera()
{
    // Set before the signal, so a listener that has the camera table rebuilt in response finds
    // this camera marked.
    multiBallAsked = true;
    EmitSignal(MultiballCamera ? s_multiBallCamera : s_singleBallCamera);
}
