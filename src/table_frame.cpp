// The table scene's frame: players, lamps, model effects, the nudge, gravity,
// the physics sub-steps, the display, floating scores, nodes that follow
// balls and the trophy; the services the logic calls during play; resets.
#include <cmath>
#include <cstring>

#include "Physics/ballspline.h"
#include "Physics/nodes.h"
#include "display_manager.h"
#include "game_flow.h"
#include "CFrond/WYN/light.h"
#include "sfx_manager.h"
#include "base/format.h"
#include "base/log.h"
#include "base/ucs2.h"
#include "bigyo.h"
#include "table.h"
#include "table_path.h"
#include "table_pause_menu.h"
#include "table_stream.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;

void processModel(const Qv::tModel<Qv::Fp::Tc, 32u>& model, float dt)
{
    for (Qv::Fp::Processable* processable : model.getProcessables())
        processable->process(dt);
}

void resetModel(const Qv::tModel<Qv::Fp::Tc, 32u>& model)
{
    for (Qv::Fp::Processable* processable : model.getProcessables())
        processable->reset();
}

} // namespace

// Runs before process in a frame: the physics scene's preSfx precedes the sub-steps, and
// postProcess closes with postSfx.
void Table::preProcess(float dt)
{
    m_physicsScene.preSfx();
    stepCamera(dt);
}

// The test process uses to decide whether the frame advances. The tiny lower bound turns away a
// zero or negative dt, and a NaN as well, since the comparison is then false.
bool Table::stepsPhysics(float dt, bool paused) const
{
    return m_playingTrophy == -1 && !paused && !m_hold && dt > 1e-30f;
}

void Table::process(float dt, bool paused, bool& physicsRan, bool& tablePaused)
{
    physicsRan = false;

    // A trophy being shown holds the table still until its animation ends.
    if (m_playingTrophy != -1) {
        if (!paused) {
            // The trophy's clock advances by dt only while not paused, so a pause menu freezes the
            // animation and it resumes where it stood.
            const float t = m_trophyIterator.getRequestedTime() + dt;
            m_trophyIterator.forwardToAndApply(t);
            const float rate = m_trophyAnimation.m_rate;
            // A rate that is zero, negative or NaN ends the trophy at once; otherwise the table
            // would be held for good. A length of 3 at rate 1.5 ends after 2 seconds.
            if (!(rate > 0.0f) || t >= m_trophyAnimation.m_length / rate) {
                m_trophyNodes[m_playingTrophy]->setVisible(false);
                m_playingTrophy = -1;
            }
        }
        // Also reported on the frame in which the trophy ends; the physics runs again from the
        // next frame.
        tablePaused = true;
        return;
    }
    // A frame refused only for its dt is not reported as paused.
    if (!stepsPhysics(dt, paused)) {
        tablePaused = paused || m_hold;
        return;
    }
    // Counts only frames that advance the table, and changeMusic stamps its requests with it.
    ++s_frameCounter;

    // Rebuilt on each advancing frame to hold just the players that stopped during it. The entries
    // point into m_animationPlayers.
    m_finishedPlayers.removeAll();
    for (Qv::s32 i = 0; i < m_animationPlayers.getCount(); ++i) {
        AnimationPlayer& player = m_animationPlayers[i];
        const bool wasPlaying = player.playing;
        player.process(dt);
        if (wasPlaying && !player.playing)
            m_finishedPlayers.add(&player);
    }

    for (Processable* lamp : m_lamps)
        lamp->process(dt);
    processModel(m_model, dt);
    for (Qv::Fp::Model* ballModel : m_ballModels)
        processModel(*ballModel, dt);

    // The nudge: 2 pi / 50 s in which the table moves out by one amplitude
    // and back.
    Qv::Vector3_float offset(0.0f, 0.0f, 0.0f);
    Qv::Vector3_float velocity(0.0f, 0.0f, 0.0f);
    if (m_nudgePhase >= 0.0f) {
        // The phase runs at 50 radians a second, so a nudge lasts about 0.126 s, some 7 or 8
        // frames at 60 a second. A phase of -1 means no nudge.
        m_nudgePhase += 50.0f * dt;
        if (m_nudgePhase < kTwoPi) {
            const float s = std::sin(m_nudgePhase);
            // Rises from 0 to 1 at half the turn and falls back to 0, so the table starts and ends
            // at its place.
            const float out = (1.0f - std::cos(m_nudgePhase)) * 0.5f;
            offset = Qv::Vector3_float(out * m_nudgeAmplitudeX, 0.0f, out * m_nudgeAmplitudeZ);
            // The time derivative of the offset: half the amplitude times 50 gives the factor 25.
            // The two must be changed together, or the physics sees a speed that does not match
            // the movement.
            velocity = Qv::Vector3_float(25.0f * s * m_nudgeAmplitudeX, 0.0f, 25.0f * s * m_nudgeAmplitudeZ);
        } else {
            m_nudgePhase = -1.0f;
        }
    }

    // The node's local translation is taken as the gravity vector itself. It is read after the
    // players and the model have run, so an animation of the node acts on this frame's sub-steps.
    if (m_gravityNode)
        m_physicsScene.setGravity(Qv::Vector3_float(m_gravityNode->getLocalMatrix().getTranslation()));

    // Set even when zero, so that the frame in which a nudge ends clears the last velocity and
    // offset from the physics.
    m_physicsScene.setAdditionalVelocity(velocity);
    m_physicsScene.setAdditionalPosition(offset);
    // The drawn table gets the same offset as the physics. The root's matrix is overwritten each
    // frame, so a transform of its own would not last.
    if (Qv::Fp::Space* root = m_model.getRoot(); root && root->isTransformable()) {
        auto& node = static_cast<Qv::Fp::Transformable&>(*root);
        Physics::markNodeDirty(node);
        node.m_matrix = Qv::Matrix_float::identity;
        node.m_matrix.setTranslation(offset);
    }

    m_lastSubSteps = m_physicsScene.stepFrame(dt, m_physicsStep);
    physicsRan = true;

    m_dotMatrixDevice.process(dt);

    // The index stands still after a removal, because another entry may now be in that slot.
    for (Qv::s32 i = 0; i < m_score3d.getCount();) {
        Score3dNode& score = m_score3d[i];
        // Age runs from 0 to 1: a major score floats for 2 seconds (1 / 0.5), a minor one for 1.25
        // (1 / 0.8).
        score.age += (score.major ? 0.5f : 0.8f) * dt;
        if (score.age > 1.0f)
            m_score3d.removeAt(i);
        else
            ++i;
    }

    // Done after the sub-steps, so the nodes follow where the balls are now and not where they
    // were a frame ago.
    for (int i = 0; i < m_ballAttachmentCount; ++i)
        applyAttachment(m_ballAttachments[i], dt);

    // m_hold was false when this frame began, so true here means it was set during the frame; the
    // physics has run all the same.
    tablePaused = m_hold;
}

void Table::postProcess(bool physicsRan, float dt)
{
    if (physicsRan)
        for (Bigyo* gadget : m_gadgets)
            gadget->process(dt);
    // The physics sounds are skipped while the game flow is changing.
    if (!gameFlow.isChanging())
        m_physicsScene.postSfx();
}

void Table::nudge(float amplitudeX, float amplitudeZ)
{
    // A nudge under way is neither restarted nor added to; the new one is dropped.
    if (m_nudgePhase >= 0.0f)
        return;
    m_nudgePhase = 0.0f;
    m_nudgeAmplitudeX = amplitudeX;
    m_nudgeAmplitudeZ = amplitudeZ;
}

// ---------------------------------------------------------------------------
// Floating scores

void Table::addScore3d(const Qv::PureString& text, bool major, const Qv::Matrix_float& at)
{
    Score3dNode& score = m_score3d.add();
    // The text is copied into the entry, so the caller's string need not outlive the call. Its
    // byte count is kept in length and no terminator is written.
    score.length = TableStream::utf8Prefix(text, Score3dNode::kTextBytes);
    if (score.length > 0)
        std::memcpy(score.text, text.chars(), static_cast<size_t>(score.length));
    score.x = at.m[12];
    score.y = at.m[13];
    score.z = at.m[14];
    score.age = 0.0f;
    score.major = major ? 1 : 0;
}

void Table::addScore3d(const Qv::PureString& text, bool major, Physics::Ball& ball)
{
    Qv::Matrix_float at = Qv::Matrix_float::identity;
    // Prefers the world position of the ball's model node; a ball without one uses its physics
    // position.
    at.setTranslation(ball.m_modelNode ? Physics::getNodeWorldPosition(*ball.m_modelNode) : ball.m_position);
    addScore3d(text, major, at);
}

// ---------------------------------------------------------------------------
// Nodes that follow balls

void Table::attachToBall(int ball, const Qv::PureString& name, AttachMode mode, float smoothing)
{
    if (m_ballAttachmentCount >= kMaxBallAttachments)
        return;
    Qv::Fp::Transformable* node = FindTransformable(name);
    if (!node) {
        requireNode(name, "to follow a ball");
        return;
    }
    if (!GetRegisteredBall(ball)) {
        log_table.log_(Qv::LogWarning, "node \"%n\" cannot follow ball %n: the table has no such ball", name,
                       Qv::fs32(ball));
        return;
    }
    BallAttachment& attachment = m_ballAttachments[m_ballAttachmentCount++];
    attachment.mode = mode;
    attachment.ball = ball;
    attachment.node = node;
    attachment.smoothing = smoothing;
    // Smoothing starts from where the node faces now, so it does not jump. A node scaled to
    // nothing has no usable axis and starts along x.
    const Qv::Vector3_float z = node->getWorldMatrix().getAxisZ();
    const float length = z.length();
    attachment.direction = length < 1e-6f ? Qv::Vector3_float(1.0f, 0.0f, 0.0f) : z / length;
    // With dt 0 a smoothed node keeps its place or direction, while one without smoothing goes to
    // its goal at once.
    applyAttachment(attachment, 0.0f);
}

void Table::applyAttachment(BallAttachment& attachment, float dt)
{
    // The share of the old value that is kept. The power makes it independent of the frame rate:
    // smoothing 0.5 keeps 0.5 over one step of 0.05 s, and two steps of 0.025 s keep 0.707 each,
    // again 0.5 together.
    float blend = 1.0f;
    if (attachment.smoothing < 1e-5f)
        blend = 0.0f;
    else if (dt > 0.0f)
        blend = std::pow(attachment.smoothing, 20.0f * dt);
    // Looked up by number each time, not stored, so a ball that is gone leaves the node as it is
    // and the attachment waiting.
    Physics::Ball* ball = GetRegisteredBall(attachment.ball);
    if (!ball)
        return;
    Qv::Fp::Transformable& node = *attachment.node;
    const Qv::Point3_float nodePosition = node.getWorldMatrix().getTranslation();
    const Qv::Fp::Space* parent = node.getParent();

    if (attachment.mode == AttachPosition) {
        const Qv::Point3_float target = nodePosition + (ball->m_position - nodePosition) * (1.0f - blend);
        Qv::Point3_float local = target;
        // The node's matrix is relative to its parent. The dot products undo the parent's rotation
        // only if its axes are perpendicular and of unit length, so a scaled parent would give a
        // wrong place.
        if (parent) {
            const Qv::Matrix_float& world = parent->getWorldMatrix();
            const Qv::Vector3_float d = target - world.getTranslation();
            local = Qv::Point3_float(d.dot(world.getAxisX()), d.dot(world.getAxisY()), d.dot(world.getAxisZ()));
        }
        Physics::markNodeDirty(node);
        node.m_matrix.setTranslation(local);
        return;
    }

    Qv::Vector3_float d = attachment.mode == AttachAlongVelocity ? ball->m_velocity : ball->m_position - nodePosition;
    // Dropping the height keeps the node level: it turns towards the ball but does not tilt.
    if (attachment.mode == AttachTowardsBallLevel)
        d.y = 0.0f;
    // A ball at rest, or one right at the node, gives no direction; the node keeps its last one
    // and a division by zero is avoided.
    if (d.lengthSquared() <= 1e-8f)
        return;
    d = d / d.length();
    const Qv::Vector3_float smoothed = attachment.direction * blend + d * (1.0f - blend);
    // Old and new directions can cancel, as opposite ones do at blend 0.5. The stored zero adds
    // nothing next time, so the new direction then wins outright.
    if (smoothed.lengthSquared() <= 1e-8f) {
        attachment.direction = Qv::Vector3_float(0.0f, 0.0f, 0.0f);
        return;
    }
    attachment.direction = smoothed / smoothed.length();
    Qv::Matrix_float look;
    look.loadCamera(Qv::Point3_float(0.0f, 0.0f, 0.0f), attachment.direction, Qv::Vector3_float(0.0f, 1.0f, 0.0f));
    Qv::Matrix_float local = look;
    // Takes the parent's transform out of the world-space look, so that the node faces the wanted
    // way once the parent is applied again.
    if (parent) {
        Qv::Matrix_float inverse;
        parent->getWorldMatrix().getCuteInverse(inverse);
        Qv::Fp::multiplyAffine(local, look, inverse);
    }
    Physics::markNodeDirty(node);
    // Only the 3 x 3 rotation part is written; the node's translation stays.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            node.m_matrix.m[4 * row + column] = local.m[4 * row + column];
}

void Table::detachFromBall(int ball, const Qv::PureString& name)
{
    Qv::Fp::Transformable* node = FindTransformable(name);
    if (!node) {
        requireNode(name, "to stop following a ball");
        return;
    }
    // Closes the gaps in place and keeps the order. Both ball and node must match, so the node
    // goes on following other balls.
    int kept = 0;
    for (int i = 0; i < m_ballAttachmentCount; ++i)
        if (m_ballAttachments[i].ball != ball || m_ballAttachments[i].node != node)
            m_ballAttachments[kept++] = m_ballAttachments[i];
    m_ballAttachmentCount = kept;
}

void Table::detachFromAllBall(const Qv::PureString& name)
{
    Qv::Fp::Transformable* node = FindTransformable(name);
    if (!node) {
        requireNode(name, "to stop following the balls");
        return;
    }
    int kept = 0;
    for (int i = 0; i < m_ballAttachmentCount; ++i)
        if (m_ballAttachments[i].node != node)
            m_ballAttachments[kept++] = m_ballAttachments[i];
    m_ballAttachmentCount = kept;
}

// ---------------------------------------------------------------------------
// Rails

void Table::attachBallToSpline(int ball, const Qv::PureString& name)
{
    // A missing ball is passed over silently; the warning is only for a rail name that is not
    // found.
    Physics::Ball* physicsBall = GetRegisteredBall(ball);
    for (Physics::BallSpline* rail : m_ballSplines)
        if (rail->m_name == name) {
            if (physicsBall)
                physicsBall->setSpline(rail);
            return;
        }
    log_table.log_(Qv::LogWarning, "table model %n: no rail \"%n\"; the ball stays free", m_model.getName().view(), name);
}

void Table::detachBallFromSpline(int ball)
{
    if (Physics::Ball* physicsBall = GetRegisteredBall(ball))
        physicsBall->setSpline(nullptr);
}

// ---------------------------------------------------------------------------
// Trophy, notices, music, players

void Table::playAchievementAnimation(int trophy)
{
    // One trophy at a time: a request during another is dropped, as is an index out of range.
    if (m_playingTrophy != -1 || trophy < 0 || trophy >= m_trophyNodes.getCount())
        return;
    m_playingTrophy = trophy;
    for (Qv::Fp::Space* node : m_trophyNodes)
        node->setVisible(false);
    m_trophyNodes[trophy]->setVisible(true);
    // Puts the animation at its first pose before process moves it on; from now on process holds
    // the table until it ends.
    m_trophyIterator.setToAndApply(0.0f);
    cTablePauseMenuInterface::PlayTrophySound();
}

void Table::setCompetitionNotify(const Qv::PureUcs2& top, const Qv::PureUcs2& bottom)
{
    // The two lines, joined by a line feed.
    cTablePauseMenuInterface::Get().SetNotify(cTablePauseMenuInterface::JoinLines(top, bottom));
}

void Table::changeMusic(int wave)
{
    // Only notes the wave and the frame of the request; no sound is started here.
    m_musicWave = wave;
    m_musicRequestFrame = s_frameCounter;
}

int Table::multiPlayerIndex(int player) const
{
    if (!m_multiplayer || !m_multiplayer->IsValid())
        return -1;
    // A negative player number asks for the local player's own colour.
    return player < 0 ? m_multiplayer->GetMyColor() : m_multiplayer->GetPlayerColor(player);
}

// ---------------------------------------------------------------------------
// Picture-in-picture

void Table::setPipCamera(const Qv::PureString& name)
{
    Qv::Fp::Space* node = requireNode(name, "the picture-in-picture camera");
    // An unknown name leaves the previous picture-in-picture camera and mode untouched.
    if (!node)
        return;
    m_pipMode = 1;
    m_pipCamera = node;
    if (auto* camera = dynamic_cast<Qv::Fp::PerspectiveCamera*>(node)) {
        Qv::Fp::PerspectiveFrustum& frustum = camera->m_frustum;
        // The camera keeps its field of view but takes the main camera's near and far planes, then
        // the display's aspect ratio; 1 stands in when the height is 0.
        frustum.set(frustum.getHorizontalFov(), frustum.getAspectRatio(), m_camera.m_frustum.getNear(),
                    m_camera.m_frustum.getFar());
        frustum.setAspectRatio(displayManager.m_Height > 0 ? float(displayManager.m_Width) / float(displayManager.m_Height)
                                                            : 1.0f);
    }
}

void Table::setPipOff()
{
    m_pipMode = 0;
}

// ---------------------------------------------------------------------------
// Resets

void Table::resetProcessables()
{
    resetModel(m_model);
    for (Qv::Fp::Model* ballModel : m_ballModels)
        resetModel(*ballModel);
}

void Table::preReset(bool resetPlayers)
{
    if (resetPlayers) {
        for (Qv::s32 i = 0; i < m_animationPlayers.getCount(); ++i)
            m_animationPlayers[i].reset();
        m_animationTimeStamp = 0;
    }
    resetProcessables();
    // Undoes the offset a nudge may have left in the root, before the physics restarts and puts
    // its bodies at their nodes.
    if (Qv::Fp::Space* root = m_model.getRoot(); root && root->isTransformable()) {
        auto& node = static_cast<Qv::Fp::Transformable&>(*root);
        Physics::markNodeDirty(node);
        node.m_matrix = Qv::Matrix_float::identity;
    }
    // No nudge, a full reset, the bodies at their nodes.
    m_physicsScene.restart();
    m_score3d.removeAll();
}

void Table::reset(bool resetPlayers)
{
    snapCamera();

    // Cancels a running nudge first; otherwise process would carry on with its old phase and move
    // the reset table.
    m_nudgePhase = -1.0f;
    preReset(resetPlayers);
    cTablePauseMenuInterface::Get().OnResetTable();
    // Only the effect and physical voices are stopped here; other types, if playing, go on.
    sfxManager.killAllByType(SfxManager::VoiceEffects);
    sfxManager.killAllByType(SfxManager::VoicePhysical);
}

void Table::onMultiplayExit()
{
}

void Table::restart()
{
    reset(true);
}
