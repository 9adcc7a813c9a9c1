/*
 * Lays the clips end to end on one frame axis, then uses the summed frames as the animation's
 * length and as the end of its single channel.
 */
#include "support/table/toyanimation.h"

#include <algorithm>

#include "scene/animationchannels.h"
#include "scene/space.h"

namespace zztest {

std::unique_ptr<Qv::Fp::Animation> toyAnimation(const std::string& node, const std::vector<ToyClip>& clips, float rate)
{
    auto animation = std::make_unique<Qv::Fp::Animation>();
    animation->m_rate = rate;
    animation->m_loop = 0;
    float frame = 0.0f;
    for (const ToyClip& c : clips) {
        Qv::Fp::Animation::Clip& clip = animation->m_clips.add();
        // A name longer than the clip's array is cut to fit; no terminator is written, so
        // nameLength tells where it ends.
        const size_t length = std::min(c.name.size(), sizeof clip.name);
        clip.nameLength = static_cast<Qv::u32>(length);
        std::copy_n(c.name.data(), length, clip.name);
        // Clips of 10 and 20 frames span 0 to 10 and 10 to 30.
        clip.start = frame;
        clip.end = frame + c.frames;
        frame = clip.end;
    }
    animation->m_length = frame;
    auto* channel = new Qv::AnimationChannel_float_Linear_float();
    channel->m_keys.add(Qv::AnimationFloatKey{0.0f, 0.0f});
    // At least frame 1, so the two keys stay apart even without clips.
    channel->m_keys.add(Qv::AnimationFloatKey{std::max(frame, 1.0f), std::max(frame, 1.0f) / rate});
    Qv::Fp::Animation::Node& entry = animation->m_nodes.add();
    entry.target = Qv::Animatable::categorySpace;
    entry.name = Qv::PureString(node.data(), static_cast<Qv::s32>(node.size()));
    entry.parameter = Qv::Fp::Transformable::parameterTranslationX;
    entry.channel = channel;
    return animation;
}

} // namespace zztest
