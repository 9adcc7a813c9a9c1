#pragma once
// An animation player double for the animated spring: one channel that slides
// its node along a straight stroke, position 0 at the start and 1 at the end
// of the animation (time scale 1, so ticks are seconds).
#include "Physics/nodes.h"
#include "Physics/spring.h"
#include "scene/space.h"

namespace SpringTest {

class StrokeAnimation : public Physics::SpringAnimation
{
public:
    float getDuration() const override { return duration; }
    int findChannel(const Qv::Animatable &target, int parameter) const override
    {
        return node && &target == static_cast<const Qv::Animatable *>(node) && parameter == 0 ? 0 : -1;
    }
    void applyChannel(int channel, float time, Qv::Animatable &target, int parameter) override
    {
        ++channelApplications;
        if (channel == 0 && parameter == 0 && &target == static_cast<Qv::Animatable *>(node))
            pose(time);
    }
    void showPose(float seconds) override
    {
        ++poses;
        lastPoseTime = seconds;
        pose(seconds);
    }

    void pose(float time)
    {
        if (!node)
            return;
        Physics::markNodeDirty(*node);
        node->m_matrix.setTranslation(start + stroke * (time / duration));
    }

    Qv::Fp::Transformable *node = nullptr;
    float duration = 2.0f;
    Qv::Point3_float start{0.0f, 0.0f, 0.0f};
    Qv::Vector3_float stroke{0.0f, 0.0f, 0.0f};
    int channelApplications = 0;
    int poses = 0;
    float lastPoseTime = -1.0f;
};

} // namespace SpringTest
