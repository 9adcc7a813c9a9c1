// The scene's log channel sits under "qv" at level NOTICE.
#include <gtest/gtest.h>

#include "base/log.h"

TEST(SceneLog, SceneChannelHangsUnderQv)
{
    Qv::Log::update();
    const Qv::Log* scene = nullptr;
    for (Qv::Log* child = Qv::log_qv.getFirstChild(); child; child = child->getNextSibling())
        if (child->getName() == "scene")
            scene = child;
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getLevel(), Qv::LogNotice);
    EXPECT_EQ(scene->getParent(), &Qv::log_qv);
}
