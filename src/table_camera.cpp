// The table's cameras: the fixed camera, the camera that travels with one
// ball, and the camera steered by tilting the device; each has a portrait
// variant (the node named "<name>_su"), may carry its own clip planes (its
// user text begins with "useOwnClipPlanes") and a "3d_" child that places
// the stereo focus. The current camera follows the target of the mode with
// exponential smoothing; a snap or a reset jumps.
#include <cmath>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/log.h"
#include "CFrond/WYN/Input/controller.h"
#include "table.h"
#include "table_camera.h"
#include "table_path.h"

namespace {

// tan of half the conversion between a 16:9 horizontal and vertical view.
constexpr float kScreenAspectInverse = 0.5625f;

// A null node counts as unmarked, so callers can pass a portrait variant that the model lacks.
bool ownClipPlanes(const Qv::Fp::Space* node)
{
    if (!node)
        return false;
    const Qv::PureString text(node->getUserString());
    static const Qv::PureString prefix("useOwnClipPlanes");
    return text.startsWith(prefix);
}

// Looks at direct children alone and takes the first match in sibling order; null when there is
// none, which focusOf answers with its defaults.
Qv::Fp::Space* first3dChild(const Qv::Fp::Space* node)
{
    if (!node)
        return nullptr;
    static const Qv::PureString prefix("3d_");
    for (Qv::Fp::Space* child = node->getFirstChild(); child; child = child->getNextSibling())
        if (child->getName().view().startsWith(prefix))
            return child;
    return nullptr;
}

// The camera's portrait variant ("<name>_su"), null when the model has none.
Qv::Fp::Space* portraitVariant(AppModel& model, const Qv::PureString& name)
{
    Qv::EmbeddedString<256> portrait;
    portrait.format(Qv::PureString("%n_su"), name);
    return model.findSpaceByName(portrait);
}

// The pointer leads into the node itself, so it is valid while the node lives. Null for a null
// node and for one that is not a perspective camera.
const Qv::Fp::PerspectiveFrustum* perspectiveOf(const Qv::Fp::Space* node)
{
    const auto* camera = dynamic_cast<const Qv::Fp::PerspectiveCamera*>(node);
    return camera ? &camera->m_frustum : nullptr;
}

// The stereo focus of a camera from its "3d_" node: the distance along the
// view and the node's x scale; 0.5 and 1 without one.
void focusOf(const Qv::Fp::Space* camera, const Qv::Fp::Space* node, float& distance, float& scale)
{
    if (!camera || !node) {
        distance = 0.5f;
        scale = 1.0f;
        return;
    }
    const Qv::Matrix_float& c = camera->getWorldMatrix();
    const Qv::Matrix_float& n = node->getWorldMatrix();
    const Qv::Vector3_float z = c.getAxisZ();
    // The offset from camera to node, projected on the camera's z axis and negated because the
    // camera looks along its negative z. With the camera at the origin, unrotated, a node at z =
    // -3 gives a distance of 3.
    distance = -((n.m[12] - c.m[12]) * z.x + (n.m[13] - c.m[13]) * z.y + (n.m[14] - c.m[14]) * z.z);
    const Qv::Vector3_float x = n.getAxisX();
    scale = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
}

// A camera's own values: world matrix, horizontal field of view and, when
// it keeps its own clip planes, near and far.
struct CameraValues {
    Qv::Matrix_float matrix = Qv::Matrix_float::identity;
    float fov = 0.0f;
    float nearZ = 0.0f;
    float farZ = 0.0f;
    float focusDistance = 0.5f;
    float focusScale = 1.0f;
};

// Writes just what the node provides and leaves the rest of out alone. Callers therefore put the
// default clip planes into out first; a null node keeps the identity matrix and a zero field of
// view.
void readCamera(const Qv::Fp::Space* node, bool ownClip, CameraValues& out)
{
    if (!node)
        return;
    out.matrix = node->getWorldMatrix();
    if (const Qv::Fp::PerspectiveFrustum* frustum = perspectiveOf(node)) {
        out.fov = frustum->getHorizontalFov();
        if (ownClip) {
            out.nearZ = frustum->getNear();
            out.farZ = frustum->getFar();
        }
    }
}

float lerp(float a, float b, float t)
{
    return a + t * (b - a);
}

// (a, b) made unit; false when its squared length is at most 0.01.
bool unit2(float a, float b, float& ua, float& ub)
{
    const float q = a * a + b * b;
    // Keeps the division below away from a vector too short to have a usable direction; ua and ub
    // stay as the caller set them.
    if (q <= 0.01f)
        return false;
    const float r = 1.0f / std::sqrt(q);
    ua = a * r;
    ub = b * r;
    return true;
}

} // namespace

float tableVerticalFov(float fov, bool portrait)
{
    if (portrait) {
        // The factor 16/9 cancels against the 9/16 of the return line, so portrait ends at exactly
        // 4/3 of the given angle: 60 degrees become 80. This holds while the angle is below 135
        // degrees, where the tangent's argument reaches a right angle.
        const float f1 = 2.0f * std::atan((16.0f / 9.0f) * std::tan((4.0f / 3.0f) * fov * 0.5f));
        fov = f1;
    }
    // Half angles convert through their tangents, not in proportion: 60 degrees across become
    // about 36 degrees upright, not 33.75.
    return 2.0f * std::atan(kScreenAspectInverse * std::tan(fov * 0.5f));
}

float score3dRise(float age, bool major)
{
    return age * (major ? 0.2f : 0.125f);
}

float score3dScale(float age, bool major)
{
    float s = 1.0f;
    if (major && age < 0.25f) {
        const float x = 4.0f * age;
        // The polynomial starts at 0, overshoots (about 2.2 at age 0.125) and its coefficients sum
        // to 1, so at age 0.25 it meets the constant size without a jump. Changing one coefficient
        // breaks that joint.
        s = x * (18.146194f + x * (-42.356f + x * (34.273418f + x * -9.063612f)));
    }
    // The factor is 1 at age 5/6 and 0 at age 1, for example 0.6 at 0.9, so the shrinking starts
    // without a jump. Past age 1 the result would turn negative.
    if (age > 0.83333f)
        s = (1.0f - age) * 6.0f * s;
    return s;
}

// ---------------------------------------------------------------------------
// Selecting a mode

void Table::setFixedCameraMode(const Qv::PureString& name, bool snap)
{
    // A missing node leaves the previous mode and its cameras in force, because nothing is written
    // before this check.
    Qv::Fp::Space* node = requireNode(name, "a fixed camera");
    if (!node)
        return;
    m_cameraMode = 1;
    m_fixedCamera = node;
    Qv::Fp::Space* variant = portraitVariant(m_model, name);
    m_fixedCameraPortrait = variant ? variant : node;
    // The focus comes from the landscape camera's child in both orientations; a "3d_" child of the
    // portrait variant is not read.
    m_fixed3dNode = first3dChild(node);
    m_fixedOwnClip = ownClipPlanes(node);
    // Asks the variant, not the fallback stored above: without a variant, portrait draws with the
    // default clip planes even when the landscape camera has its own.
    m_fixedOwnClipPortrait = ownClipPlanes(variant);
    cameraModeSelected(snap);
}

bool Table::setUpTravellingCameras(const Qv::PureString* names)
{
    Qv::Fp::Space* nodes[5];
    static const char* const purposes[5] = {"the camera range's centre", "the camera range's start",
                                            "the camera range's end", "a start camera", "an end camera"};
    bool complete = true;
    for (int i = 0; i < 5; ++i) {
        nodes[i] = requireNode(names[i], purposes[i]);
        // The loop goes on after a miss so that each of the five names is looked up. Members are
        // written after all were found, so a failed call keeps the former set whole.
        complete = complete && nodes[i];
    }
    if (!complete)
        return false;
    // The centre and the two range ends are copied here, so moving those nodes later has no
    // effect. The camera nodes are kept as pointers and read anew at each calculation.
    m_centreX = nodes[0]->getWorldMatrix().m[12];
    m_rangeStart = nodes[1]->getWorldMatrix().getTranslation();
    m_rangeEnd = nodes[2]->getWorldMatrix().getTranslation();
    m_startCamera = nodes[3];
    m_endCamera = nodes[4];
    Qv::Fp::Space* const variants[2] = {portraitVariant(m_model, names[3]), portraitVariant(m_model, names[4])};
    m_startCameraPortrait = variants[0] ? variants[0] : m_startCamera;
    m_endCameraPortrait = variants[1] ? variants[1] : m_endCamera;
    m_start3dNode = first3dChild(m_startCamera);
    m_end3dNode = first3dChild(m_endCamera);
    // One marked camera is enough to make both use their own planes, since the two are blended and
    // share one flag per orientation.
    m_travelOwnClip = ownClipPlanes(m_startCamera) || ownClipPlanes(m_endCamera);
    m_travelOwnClipPortrait = ownClipPlanes(variants[0]) || ownClipPlanes(variants[1]);
    return true;
}

void Table::setSingleBallCameraMode(int ball, const Qv::PureString* names, bool snap)
{
    if (!setUpTravellingCameras(names))
        return;
    m_cameraBall = ball;
    m_cameraMode = 2;
    cameraModeSelected(snap);
}

void Table::setSixaxisCameraMode(const Qv::PureString* names)
{
    if (!setUpTravellingCameras(names))
        return;
    m_cameraMode = 3;
    // The way the device is held now becomes the neutral position. It must be set before
    // cameraModeSelected, which may calculate the camera from it at once.
    m_tiltReference = m_tilt;
    cameraModeSelected(false);
}

void Table::cameraModeSelected(bool snap)
{
    // The first camera jumps even without a snap, as there is no earlier one to glide from. Later
    // changes without a snap are left to the smoothing in stepCamera.
    if (snap || !m_cameraReady) {
        snapCamera();
        m_cameraReady = true;
    }
}

// ---------------------------------------------------------------------------
// The target camera

void Table::calculateCamera(Qv::Matrix_float& matrix, float& fov, float& nearZ, float& farZ, float& focusDistance,
                            float& focusScale, float& roll)
{
    roll = 0.0f;
    if (m_cameraMode < 1 || m_cameraMode > 3) {
        // No mode yet (a table without its "camera"): the camera stays.
        if (!m_cameraModeWarned) {
            m_cameraModeWarned = true;
            log_table.log_(Qv::LogWarning, Qv::PureString("table model %n: no camera mode selected; the camera stays"),
                           m_model.getName().view());
        }
        // Handing back the current values as the target makes the smoothing in stepCamera a
        // standstill.
        matrix = m_cameraMatrix;
        fov = m_cameraFov;
        nearZ = m_cameraNear;
        farZ = m_cameraFar;
        focusDistance = m_focusDistance;
        focusScale = m_focusScale;
        return;
    }
    const int orientation = controller.activeNode ? controller.activeNode->orientation : 0;
    const bool portrait = orientation == 1 || orientation == 3;
    CameraValues target;
    target.nearZ = m_defaultNear;
    target.farZ = m_defaultFar;

    if (m_cameraMode == 1) {
        const Qv::Fp::Space* node = portrait ? m_fixedCameraPortrait : m_fixedCamera;
        readCamera(node, portrait ? m_fixedOwnClipPortrait : m_fixedOwnClip, target);
        focusOf(m_fixedCamera, m_fixed3dNode, target.focusDistance, target.focusScale);
    } else {
        float t = 0.5f;
        const Physics::Ball* ball = nullptr;
        if (m_cameraMode == 2) {
            ball = GetRegisteredBall(m_cameraBall);
            // The span may be negative: with a range from z = 10 to z = -10, a ball at z = 5 gives
            // t = (5 - 10) / -20 = 0.25. t is not clamped here; values outside 0 to 1 select an
            // end camera below.
            const float span = m_rangeEnd.z - m_rangeStart.z;
            // A range without length (or no ball) holds the start camera.
            t = ball && std::fabs(span) >= 1e-6f ? (ball->m_position.z - m_rangeStart.z) / span : 0.0f;
        } else {
            float ry = 0.0f, rz = 0.0f, cy = 0.0f, cz = 0.0f;
            // A reference too short in this plane is replaced by the current tilt, and t stays at
            // the middle for this calculation.
            if (!unit2(m_tiltReference.y, m_tiltReference.z, ry, rz))
                m_tiltReference = m_tilt;
            else if (unit2(m_tilt.y, m_tilt.z, cy, cz))
                t = 0.5f + 3.0f * (ry * cz - rz * cy);
        }

        const bool ownClip = portrait ? m_travelOwnClipPortrait : m_travelOwnClip;
        CameraValues start, end;
        // Preset because readCamera touches the planes only when ownClip is set and the node is a
        // perspective camera.
        start.nearZ = end.nearZ = m_defaultNear;
        start.farZ = end.farZ = m_defaultFar;
        readCamera(portrait ? m_startCameraPortrait : m_startCamera, ownClip, start);
        readCamera(portrait ? m_endCameraPortrait : m_endCamera, ownClip, end);
        focusOf(m_startCamera, m_start3dNode, start.focusDistance, start.focusScale);
        focusOf(m_endCamera, m_end3dNode, end.focusDistance, end.focusScale);
        float x0;
        if (t < 0.0f) {
            target = start;
            x0 = m_rangeStart.x;
        } else if (t > 1.0f) {
            target = end;
            x0 = m_rangeEnd.x;
        } else {
            target.matrix.loadInterpolated_acute_noscale(start.matrix, end.matrix, t);
            target.fov = lerp(start.fov, end.fov, t);
            target.nearZ = lerp(start.nearZ, end.nearZ, t);
            target.farZ = lerp(start.farZ, end.farZ, t);
            target.focusDistance = lerp(start.focusDistance, end.focusDistance, t);
            target.focusScale = lerp(start.focusScale, end.focusScale, t);
            x0 = lerp(m_rangeStart.x, m_rangeEnd.x, t);
        }

        if (m_cameraMode == 2) {
            // The camera slides only while the ball is outside the band
            // symmetric around the centre.
            if (ball) {
                const float x = ball->m_position.x;
                // Mirrors x0 about the centre. With the centre at 0 and x0 = -2 the band is -2 to
                // 2: a ball at 3 shifts the camera by 1, one at -2.5 by -0.5. This expects x0 not
                // to lie above the centre.
                const float far = 2.0f * m_centreX - x0;
                if (x < x0)
                    target.matrix.m[12] += x - x0;
                else if (x > far)
                    target.matrix.m[12] += x - far;
            }
        } else {
            float rx = 0.0f, rz = 0.0f, cx = 0.0f, cz = 0.0f;
            if (!unit2(m_tiltReference.x, m_tiltReference.z, rx, rz)) {
                m_tiltReference = m_tilt;
            } else if (unit2(m_tilt.x, m_tilt.z, cx, cz)) {
                // Eight times the sine of the sideways turn, so the clamp below is reached at a
                // sine of 1/8, about 7 degrees.
                float side = 8.0f * (rz * cx - rx * cz);
                side = side < -1.0f ? -1.0f : (side > 1.0f ? 1.0f : side);
                // x0 sets both reach and direction: with x0 = -2 and side = 0.4 the camera moves
                // by -0.8.
                target.matrix.m[12] += x0 * side;
            }
        }
    }

    matrix = target.matrix;
    fov = tableVerticalFov(target.fov, portrait && !m_viewport.custom);
    nearZ = target.nearZ;
    farZ = target.farZ;
    focusDistance = target.focusDistance;
    focusScale = target.focusScale;
}

// ---------------------------------------------------------------------------
// The current camera

void Table::snapCamera()
{
    float roll = 0.0f;
    // The members are passed as the outputs. That works because calculateCamera writes them after
    // its last calculation, or, without a mode, assigns them to themselves.
    calculateCamera(m_cameraMatrix, m_cameraFov, m_cameraNear, m_cameraFar, m_focusDistance, m_focusScale, roll);
}

void Table::stepCamera(float dt)
{
    Qv::Matrix_float matrix;
    float fov = 0.0f, nearZ = 0.0f, farZ = 0.0f, focusDistance = 0.0f, focusScale = 0.0f, roll = 0.0f;
    // Runs before m_tilt is updated below, so the tilt camera follows the tilt of the previous
    // step.
    calculateCamera(matrix, fov, nearZ, farZ, focusDistance, focusScale, roll);
    // After one second 0.67 % of the old value remains.
    const float a = std::pow(0.00671845f, dt);
    const Controller::Node* node = controller.activeNode;
    m_orientation = node ? node->orientation : 0;
    // The weights multiply over time, so two half steps move as far as one whole step. With dt =
    // 0.1, a is about 0.61 and the value covers 39 % of the way; with dt = 0 it stays.
    m_cameraFov = (1.0f - a) * fov + a * m_cameraFov;
    m_cameraNear = (1.0f - a) * nearZ + a * m_cameraNear;
    m_cameraFar = (1.0f - a) * farZ + a * m_cameraFar;
    // A copy, because the interpolation writes into the matrix it would otherwise be reading.
    const Qv::Matrix_float current = m_cameraMatrix;
    m_cameraMatrix.loadInterpolated_acute_noscale(matrix, current, a);
    // Each result is the next step's input, so rounding errors in the axes would add up without
    // this.
    m_cameraMatrix.orthonormalize3x3();
    m_focusDistance = (1.0f - a) * focusDistance + a * m_focusDistance;
    m_focusScale = (1.0f - a) * focusScale + a * m_focusScale;

    // The acceleration in screen axes.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (node) {
        const float ax = node->accel[0], ay = node->accel[1];
        z = node->accel[2];
        // Turns the device's axes by the screen's quarter turns: in orientation 1 a reading of
        // (0.2, 0.9) becomes (-0.9, 0.2). z points out of the screen plane and needs no turn.
        switch (m_orientation) {
        case 1: x = -ay; y = ax; break;
        case 2: x = -ax; y = -ay; break;
        case 3: x = ay; y = -ax; break;
        default: x = ax; y = ay; break;
        }
    }
    // After one second 5 % of the old tilt remains. This runs in each camera mode, so
    // setSixaxisCameraMode finds a smoothed tilt to take as its reference; without an input node
    // the tilt fades to zero.
    const float b = std::pow(0.05f, dt);
    m_tilt.x = (1.0f - b) * x + b * m_tilt.x;
    m_tilt.y = (1.0f - b) * y + b * m_tilt.y;
    m_tilt.z = (1.0f - b) * z + b * m_tilt.z;
}
