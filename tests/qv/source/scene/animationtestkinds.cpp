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

} // namespace scenetest
