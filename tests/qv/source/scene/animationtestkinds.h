#pragma once
// What the animation tests share: a target that records the values channels
// write, and channels made from the records of our animation writer.
#include <map>
#include <vector>

#include "base/istring.h"
#include "base/memoryinputstream.h"
#include "scene/animatable.h"
#include "scene/animationchannels.h"
#include "tools/animwriter/animwriter.h"

namespace scenetest {

// Takes float, bool and point writes to any parameter and remembers the last.
class RecordingTarget : public Qv::Animatable
{
public:
    Qv::s32 animatableCategory() const override { return categorySpace; }
    const Qv::IString *animatableName() const override { return &name; }
    void animatableSet(Qv::s32 parameter, float value) override { floats[parameter] = value; }
    void animatableSet(Qv::s32 parameter, bool value) override { bools[parameter] = value; }
    void animatableSet(Qv::s32 parameter, const Qv::Point3_float &value) override { points[parameter] = value; }
    using Qv::Animatable::animatableSet;

    Qv::IString name;
    std::map<Qv::s32, float> floats;
    std::map<Qv::s32, bool> bools;
    std::map<Qv::s32, Qv::Point3_float> points;
};

// A model of our writer: root with "child" (with "grandchild") and "other";
// animatables 0 to 3 in that (file) order.
std::vector<Qv::u8> animationTestModel();

// A channel of kind K read from its record by K's creator.
template<class K>
Qv::SharedPointer<K> makeChannel(const std::vector<Qv::u8> &record)
{
    Qv::MemoryInputStream stream(record.data(), static_cast<Qv::s32>(record.size()));
    return Qv::SharedPointer<K>(static_cast<K *>(K::m_stypeInfo.getCreator().create(stream)));
}

} // namespace scenetest
