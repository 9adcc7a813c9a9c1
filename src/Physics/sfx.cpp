/*
 * Turns the sound requests left in each ball into voices, once per call of postSfx(). Ended
 * collision voices are released first, then an inactive ball loses its rolling voice, then a
 * collision request takes one of three slots, and last the rolling voice is started, steered or
 * dropped. A sound of -1 means no request, and the requests are read here but not reset. The
 * manager may be null; no voice is started then.
 */
#include "Physics/sfx.h"

#include "Physics/ball.h"
#include "Physics/scene.h"

namespace Physics {

SoundVoice::~SoundVoice() = default;

SoundManager::~SoundManager() = default;

namespace {

// The rolling voice follows the requested volume at this rate (volume per
// second).
constexpr float rollingFadeRate = 25.0f;
constexpr int collisionVoiceCount = 3;

void stopByOwner(SoundVoice &voice)
{
    voice.stop();
    voice.m_stoppedByOwner = 1;
}

// Stops, marks and releases the voice in the slot and empties the slot.
void dropVoice(SoundManager *manager, SoundVoice *&slot)
{
    if (!slot)
        return;
    // Stopping and marking come before the release, because afterwards the record is no longer
    // ours to touch.
    stopByOwner(*slot);
    if (manager)
        manager->release(*slot);
    slot = nullptr;
}

void releaseVoice(SoundManager *manager, SoundVoice *&slot)
{
    if (manager)
        manager->release(*slot);
    slot = nullptr;
}

void postBallSfx(SoundManager *manager, Ball &ball)
{
    // Voices that ended give their slots back.
    for (SoundVoice *&voice : ball.m_collisionVoices)
        if (voice && !voice->isPlaying())
            releaseVoice(manager, voice);

    if (!ball.m_active) {
        // Collision voices are left to ring out.
        dropVoice(manager, ball.m_rollingVoice);
        return;
    }

    if (ball.m_collisionSound != -1 && manager) {
        int slot = -1;
        for (int k = 0; k < collisionVoiceCount; ++k)
            if (!ball.m_collisionVoices[k] || !ball.m_collisionVoices[k]->isPlaying()) {
                slot = k;
                break;
            }
        if (slot < 0) {
            // Every voice plays: the one started most quietly gives way.
            slot = 0;
            // Starting volumes 0.8, 0.3 and 0.5 pick slot 1; on a tie the lower slot goes. The new
            // sound wins even if it is quieter.
            for (int k = 1; k < collisionVoiceCount; ++k)
                if (ball.m_collisionVoiceVolumes[k] < ball.m_collisionVoiceVolumes[slot])
                    slot = k;
        }
        dropVoice(manager, ball.m_collisionVoices[slot]);
        ball.m_collisionVoices[slot] = manager->play(ball.m_collisionSound, ball.m_collisionVolume,
                                                     SoundManager::physicsVoiceType, false, ball.m_collisionPosition);
        ball.m_collisionVoiceVolumes[slot] = ball.m_collisionVolume;
    }

    if (ball.m_rollingSound != -1) {
        if (manager && (!ball.m_rollingVoice || ball.m_rollingVoice->m_sound != ball.m_rollingSound)) {
            dropVoice(manager, ball.m_rollingVoice);
            // Starts silent and fades in: at 25 per second, volume 1 takes 0.04 s.
            ball.m_rollingVoice =
                manager->play(ball.m_rollingSound, 0.0f, SoundManager::physicsVoiceType, false, ball.m_position);
        }
        if (SoundVoice *voice = ball.m_rollingVoice) {
            voice->m_targetVolume = ball.m_rollingVolume;
            voice->m_fadeRate = rollingFadeRate;
            // A requested volume of 0 must not end the voice.
            voice->m_stopAtTarget = 0;
            voice->m_pitch = ball.m_rollingPitch;
        }
    } else if (ball.m_rollingHoldCount <= 0) {
        // While the hold count is positive, the voice keeps its last volume and pitch.
        dropVoice(manager, ball.m_rollingVoice);
    }
}

} // namespace

void Scene::postSfx()
{
    for (Ball *ball : m_balls)
        postBallSfx(m_soundManager, *ball);
}

} // namespace Physics
