/*
 * Builds the small model that the animation tests play on, and passes an animation description
 * through the writer and the loader, so tests work with an Animation read from file bytes.
 */
#include "animationtestkinds.h"

#include "tools/modelwriter/modelwriter.h"

namespace scenetest {

std::vector<Qv::u8> animationTestModel()
{
    ModelTool::ModelDescription desc;
    desc.root.named("root");
    ModelTool::NodeDescription child;
    child.named("child").translated(0, 5, 0);
    ModelTool::NodeDescription grandchild;
    grandchild.named("grandchild");
    child.add(grandchild);
    ModelTool::NodeDescription other;
    other.named("other");
    desc.root.add(child).add(other);
    return ModelTool::writeModel(desc);
}

void loadAnimation(const AnimTool::AnimationDescription &desc, Qv::Fp::Animation &animation)
{
    const std::vector<Qv::u8> bytes = AnimTool::writeAnimation(desc);
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    // The load result is dropped, so a failed load shows only in the caller's own checks.
    animation.loadableLoad("test.qva", stream, nullptr);
}

} // namespace scenetest
