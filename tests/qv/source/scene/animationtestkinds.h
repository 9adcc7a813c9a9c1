#pragma once
// What the animation tests share: a target that records the values channels
// write, and channels made from the records of our animation writer.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "base/istring.h"
#include "base/matrix.h"
#include "base/memoryinputstream.h"
#include "scene/animatable.h"
#include "scene/animation.h"
#include "scene/animationchannels.h"
#include "tools/animwriter/animwriter.h"

namespace scenetest {

// Takes writes of every value kind to any parameter and remembers the last
// of each kind, and the kinds in the order they came ("float", "quaternion",
// "matrix", "3x3", "3x4", "scale", ...).
class RecordingTarget : public Qv::Animatable
{
public:
    Qv::s32 animatableCategory() const override { return categorySpace; }
    const Qv::IString *animatableName() const override { return &name; }
    void animatableSet(Qv::s32 parameter, float value) override
    {
        floats[parameter] = value;
        writes.push_back("float");
    }
    void animatableSet(Qv::s32 parameter, bool value) override
    {
        bools[parameter] = value;
        writes.push_back("bool");
    }
    void animatableSet(Qv::s32 parameter, const Qv::Point3_float &value) override
    {
        points[parameter] = value;
        writes.push_back("point");
    }
    void animatableSet(Qv::s32 parameter, const Qv::Quaternion_float &value) override
    {
        quaternions[parameter] = value;
        writes.push_back("quaternion");
    }
    void animatableSet(Qv::s32 parameter, const Qv::Scale3_float &value) override
    {
        scales[parameter] = value;
        writes.push_back("scale");
    }
    void animatableSet(Qv::s32 parameter, const Qv::Matrix_float &value) override
    {
        matrices[parameter] = value;
        writes.push_back("matrix");
    }
    void animatableSet_3x3(Qv::s32 parameter, const Qv::Matrix_float &value) override
    {
        matrices3x3[parameter] = value;
        writes.push_back("3x3");
    }
    void animatableSet_3x4(Qv::s32 parameter, const float *value) override
    {
        std::array<float, 12> &m = matrices3x4[parameter];
        for (int i = 0; i < 12; ++i)
            m[static_cast<size_t>(i)] = value[i];
        writes.push_back("3x4");
    }
    using Qv::Animatable::animatableSet;

    Qv::IString name;
    std::map<Qv::s32, float> floats;
    std::map<Qv::s32, bool> bools;
    std::map<Qv::s32, Qv::Point3_float> points;
    std::map<Qv::s32, Qv::Quaternion_float> quaternions;
    std::map<Qv::s32, Qv::Scale3_float> scales;
    std::map<Qv::s32, Qv::Matrix_float> matrices;
    std::map<Qv::s32, Qv::Matrix_float> matrices3x3;
    std::map<Qv::s32, std::array<float, 12>> matrices3x4;
    std::vector<std::string> writes;
};

// A model of our writer: root with "child" (with "grandchild") and "other";
// animatables 0 to 3 in that (file) order.
std::vector<Qv::u8> animationTestModel();

// Loads the animation file our writer makes of desc.
void loadAnimation(const AnimTool::AnimationDescription &desc, Qv::Fp::Animation &animation);

// A channel of kind K read from its record by K's creator.
template<class K>
Qv::SharedPointer<K> makeChannel(const std::vector<Qv::u8> &record)
{
    Qv::MemoryInputStream stream(record.data(), static_cast<Qv::s32>(record.size()));
    return Qv::SharedPointer<K>(static_cast<K *>(K::m_stypeInfo.getCreator().create(stream)));
}

} // namespace scenetest
