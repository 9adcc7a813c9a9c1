#pragma once
// Animations of toys for the element tests and benchmarks, made in memory:
// named clips one after another from frame 0, and one channel that moves the
// translation x of a node by a unit a second, so that a node's x tells the
// animation's time.
#include <memory>
#include <string>
#include <vector>

#include "scene/animation.h"

namespace zztest {

struct ToyClip {
    std::string name;
    // Its length in frames.
    float frames;
};

// The clips in order at `rate` frames a second; the channel drives the node
// named `node` (which the table binds by name).
std::unique_ptr<Qv::Fp::Animation> toyAnimation(const std::string& node, const std::vector<ToyClip>& clips,
                                                float rate = 30.0f);

} // namespace zztest
