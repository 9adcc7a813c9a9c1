#pragma once
// A table for the tests of animations and the timers that follow them: a
// test engine on a chosen platform with its display controller, device and
// one animation "anim" over a movie of small frames.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "game_flow.h"
#include "dmdtest.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"

namespace dmdtest {

class PlatformEngine : public zztest::TestLogicEngine, public DotMatrixHost {
public:
    explicit PlatformEngine(int platform) : m_Platform(platform) {}
    int GetPlatform() const override { return m_Platform; }

private:
    int m_Platform;
};

// A table on the given platform with its controller, device and the
// animation "anim" of the given properties over a movie of the given frames.
class AnimationTable {
public:
    AnimationTable(int platform, const std::vector<std::pair<const char*, const char*>>& properties, int frames = 30)
        : engine(platform)
    {
        dmd = static_cast<DotMatrix*>(engine.add("DotMatrix", "dmd"));
        anim = static_cast<DotmatrixAnimation*>(engine.add("DotmatrixAnimation", "anim"));
        zztest::setLogicProperty(anim, "filename", "clip.dmv");
        for (const auto& [name, value] : properties)
            EXPECT_TRUE(zztest::setLogicProperty(anim, name, value)) << name;
        dmd->SetDMD(&device);
        anim->AddToLoadRepository();
        if (anim->movie)
            dmdtest::loadFrom(*anim->movie,
                              dmdtest::movieFile(std::vector<DmdTool::Image>(size_t(frames), dmdtest::dots(4, 1, {2, 2, 2, 2}))));
        engine.Initialize();
    }
    ~AnimationTable() { gameFlow.getLoadRepository().removeAll(); }

    PlatformEngine engine;
    DotMatrixDevice device;
    DotMatrix* dmd = nullptr;
    DotmatrixAnimation* anim = nullptr;
};

} // namespace dmdtest
