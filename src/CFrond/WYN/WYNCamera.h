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
#include "base/dynamicarray.h"
#include "base/matrix.h"
#include "base/qvtypes.h"

class FRTable;
class PermanentStorageGroup;
class Timer;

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

// ---------------------------------------------------------------------------
// Cameras
//
// The table's views are named by small logic objects: FRCamera ("Camera")
// describes a ball-following view by five nodes of the table model; the
// camera manager keeps the selectable cameras in its camera table (by their
// "index") and shows the selected one, following one moving ball, or a fixed
// view while several balls are in play. Camera interfaces take the view over
// for a while and hand it back; one-shot objects switch the host straight
// to a fixed, six-axis or picture-in-picture view. Every view ends in a
// camera call of the host (FRTable), which places and smooths the real
// camera.

class CameraManager;
class DMInterfaceBase;

// "disableChange": 0 "True" (the interface forbids camera changes), 1
// "False" (allowed), 2 "velorZoruzoz_platformDefault" (decided at
// initialisation: allowed on this program's platforms).
class FRCameraDisableModeList {
public:
    enum { kCount = 3 };
    enum { kTrue = 0, kFalse = 1, kPlatformDefault = 2 };
    static FRStr GetLabel(unsigned int position);
    static FRStr GetSignature();
};

class FRCamera : public FRTarget {
    FR_NODE(FRCamera, FRTarget);

    // Registers the display-name key (section: the object's name).
    void Initialize() override;
    // The slot "activate"; nothing here.
    virtual void Onactivate() {}
    virtual bool IsMultiBallAsked() { return false; }

    void OnactivateSlot() { Onactivate(); }

    FRStr cameraName;
    FRStr centerDummy;
    FRStr bottomLimitDummy;
    FRStr topLimitDummy;
    FRStr bottomCamera;
    FRStr topCamera;
    bool MultiballCamera = false;
    Qv::s64 index = Qv::s64(-9223372036854775807LL - 1);

    // Set when a camera table places the camera.
    CameraManager* manager = nullptr;
};

// The view-taking interfaces' base; the manager fires "activated" and
// "deactivated" on them as they gain and lose the view.
class CameraInterface : public FRTarget {
    FR_NODE(CameraInterface, FRTarget);

    virtual void Activate(bool force) {}
    bool AllowsChange() const { return disableChange == FRCameraDisableModeList::kFalse; }
    void FireActivated() { EmitSignal(s_activated); }
    void FireDeactivated() { EmitSignal(s_deactivated); }

    Qv::s64 disableChange = FRCameraDisableModeList::kTrue;
    bool VRMiniplayfieldCam = false;

    static inline int s_activated = -1;
    static inline int s_notAllowed = -1;
    static inline int s_deactivated = -1;
};

class SimpleFixedCameraInterface : public CameraInterface {
    FR_NODE(SimpleFixedCameraInterface, CameraInterface);

    void Initialize() override;
    // Single-ball mode at once, the change timer cancelled, the fixed node
    // shown.
    void Activate(bool force) override;
    void Onactivate();
    void Onrestore();

    FRStr Camera;
    FRStr SplitScreenCamera;
    bool immediately = false;
};

// Shows its fixed node in single-ball mode without taking the view.
class BallCameraInterface : public FRTarget {
    FR_NODE(BallCameraInterface, FRTarget);

    void Initialize() override;
    bool PostLoad() override;
    void Onactivate();

    bool immediately = false;
    FRStr Camera;
    FRStr SplitScreenCamera;
};

class DebugCamera : public FRTarget {
    FR_NODE(DebugCamera, FRTarget);
    void Onactivate();
    bool immediately = false;
    FRStr Camera;
};

class SixaxisCamera : public FRTarget {
    FR_NODE(SixaxisCamera, FRTarget);
    void Onactivate();
    FRStr cameraName;
    FRStr centerDummy;
    FRStr bottomLimitDummy;
    FRStr topLimitDummy;
    FRStr bottomCamera;
    FRStr topCamera;
};

class PIP_Camera : public FRTarget {
    FR_NODE(PIP_Camera, FRTarget);
    void OnPIPOff();
    void OnActivate();
    FRStr Camera;
};

class PIPConfig : public FRTarget {
    FR_NODE(PIPConfig, FRTarget);
    // "pipMode" with the player's setting, then the signal of that mode; a
    // mode outside 0-3 (the host never reports one) stops the program.
    void OngetConf();

    static inline int s_pipMode = -1;
    // "pip_Off", "pip_GuideOnly", "pip_GuideAndFx", "pip_Permanent".
    static inline int s_pip[4] = {-1, -1, -1, -1};
};

// ---------------------------------------------------------------------------
// The camera manager

// The one logic object that decides the view: the camera table, the
// player's choice kept in the permanent settings group "camera", the
// single-ball and multiball modes switched "changeTimeout" seconds after the
// ball count asks for it, the followed ball, the camera button (a short
// press asks the logic for a change, a long one opens the free view, which
// shows only "camDMI" on the display) and the hand-over to the camera
// interfaces. The host calls Process (before the logic step) and
// ProcessBallMoving (first in it); the ball manager calls Start.
class CameraManager : public FRTarget {
    FR_NODE(CameraManager, FRTarget);

    // Camera indices above this are not placed (table data).
    enum { kMaxCameraIndex = 1023 };

    void Initialize() override;
    void PostInitialize() override { Reset(); }
    bool PostLoad() override;
    void Reset() override;

    virtual void Start();
    virtual void Select(unsigned int index);
    virtual void HandleViewButtonJustPressed();
    virtual void UpdateCamera(bool immediately);
    virtual void OnSplitScreenModeChanged();
    // The second table of a split screen, or an owner that forbids changes.
    virtual bool IsCameraChangeDisabled() const;
    // The camera at "Actual", null when there is none.
    virtual FRCamera* GetActiveFRCamera() const;

    // The camera button; false while the free view is open.
    bool Process();
    // Mode requests and the followed ball.
    void ProcessBallMoving();
    void RequestMode(int mode);
    void StopFreeCamera();
    // Hands the view to the interface (none: the manager's own).
    void ActiveCameraInterface(CameraInterface* owner);
    // Takes the view back from its owner.
    void EnableChange();
    // all: every camera; otherwise only those asked for their role.
    void InitializeCameras(bool all);
    int GetDefaultCamera() const { return 0; }

    // The camera in the table's slot; null outside the table or for an
    // empty slot.
    FRCamera* CameraAt(Qv::s64 index) const;
    // The same, camera 0 for an index outside the table or an empty slot
    // (the index becomes 0); null when that is empty too.
    FRCamera* CameraOrFirst(Qv::s64& index) const;
    // The owner forbids player changes.
    bool OwnerForbidsChange() const { return ActiveCamera && !ActiveCamera->AllowsChange(); }
    bool IsSecondSplitTable() const;
    FRTable* Host() const;
    Timer* GetChangeTimer() const { return changeTimer; }

    void OnEnableFreeCam(bool on);
    void OngetSplitScreenMode();
    void OnforceSetMulticam();

    CameraInterface* ActiveCamera = nullptr;
    Qv::s64 Actual = 0;
    Qv::s64 CameraMode = 0;
    bool EnableFreeCam = false;
    float changeTimeout = 1.0f;
    FRStr FixedCamera;
    FRStr SplitScreenFixedCamera;
    float ps3_specialView_Threshold = 0.3f;
    DMInterfaceBase* camDMI = nullptr;

    Timer* changeTimer = nullptr;
    int requestedMode = 0;
    Qv::DynamicArray<FRCamera*> cameras;
    PermanentStorageGroup* settings = nullptr;
    int followedBall = 0;
    bool resetDone = false;
    bool buttonHeld = false;
    float pressTime = 0.0f;
    bool freeViewActive = false;
    bool laying = true;

    static inline int s_splitScreenMode = -1;
    static inline int s_selected = -1;
    static inline int s_default = -1;
    static inline int s_disabled = -1;
    static inline int s_enabled = -1;
    static inline int s_cameraJustPressed = -1;
    static inline int s_pressed = -1;
    static inline int s_activated = -1;
    static inline int s_deactivated = -1;
    static inline int s_changeNotAllowed = -1;
    static inline int s_laying = -1;
    static inline int s_standing = -1;

protected:
    // The orientation test: fires "laying" or "standing" (always, or only
    // on a change).
    void ReportOrientation(bool always);
    // The display name of the camera at the index, as the logic shows it.
    FRUcs2 DisplayName(Qv::s64 index) const;
    // Settings value i as an integer (the group grown to hold it).
    Qv::s64 StoredValue(int i);
    void Store(int i, Qv::s64 value);
    void ShowSingleBall(const FRCamera& camera, bool immediately);
};

class CameraManagerNG : public CameraManager {
    FR_NODE(CameraManagerNG, CameraManager);

    void Initialize() override;
    bool PostLoad() override;
    void Reset() override;
    void Start() override;
    void Select(unsigned int index) override;
    void HandleViewButtonJustPressed() override;
    void UpdateCamera(bool immediately) override;
    FRCamera* GetActiveFRCamera() const override;

    void OnupdateCamera(bool immediately) { UpdateCamera(immediately); }
    void OnsetDefaulSingleCameraIndex(const Qv::s64& index) { Actual = index; }
    void OnsetDefaultMultiCam(const Qv::s64& index);
    void OnsetSplitScreenFxdCamera(const FRUcs2& name);
    void OnreInitializeCameras() { InitializeCameras(false); }

    Qv::s64 ActualMulti = 0;

    static inline int s_cameraJustPressedMultiball = -1;
    static inline int s_defaultMulti = -1;
    static inline int s_singleCameraSelected = -1;
    static inline int s_splitScreenCameraSelected = -1;
    static inline int s_multiCameraSelected = -1;

private:
    void SelectSingle(const Qv::s64& index);
};

class BallTrackingCamera : public FRCamera {
    FR_NODE(BallTrackingCamera, FRCamera);

    void Initialize() override;
    // Selects itself on its manager (once a camera table placed it).
    void Onactivate() override;
    bool IsMultiBallAsked() override { return multiBallAsked; }
    void OngetMultiballCamera();

    bool multiBallAsked = false;

    static inline int s_multiBallCamera = -1;
    static inline int s_singleBallCamera = -1;
};
