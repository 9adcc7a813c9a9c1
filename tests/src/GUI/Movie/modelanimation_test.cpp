// Model animations: the parameter's run between its stops, PlayTo in both
// directions, nothing done for a zero step, and the basic animation's
// placement cut to hundredths and applied in the same frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GUI/Movie/GUIModelAnimation.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "movietest.h"
#include "scene/model.h"
#include "scene/space.h"

namespace {

using movietest::Translate;

TEST(ModelAnimation, PlayToRunsTowardsTheTargetFromWhereItStands)
{
    struct Case {
        float from;
        float target;
        float speed;     // the speed after PlayTo
        float minimum, maximum;
        std::vector<float> times; // after each step of 0.1 s
    };
    const Case cases[] = {
        {1.0f, 0.25f, -2.0f, 0.25f, 1.0f, {0.8f, 0.6f, 0.4f, 0.25f, 0.25f}},
        {0.0f, 0.25f, 2.0f, 0.0f, 0.25f, {0.2f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        cGUIBasicModelAnimation animation;
        EXPECT_FALSE(animation.IsPlaying());
        animation.Seek(c.from);
        animation.PlayTo(c.target, 2.0f);
        EXPECT_TRUE(animation.IsPlaying());
        EXPECT_FLOAT_EQ(animation.GetSpeed(), c.speed) << c.from;
        EXPECT_FLOAT_EQ(animation.GetMinimum(), c.minimum) << c.from;
        EXPECT_FLOAT_EQ(animation.GetMaximum(), c.maximum) << c.from;
        for (float expected : c.times) {
            animation.Update(0.1f);
            EXPECT_NEAR(animation.GetTime(), expected, 1e-5f) << c.from;
        }
        EXPECT_FALSE(animation.IsPlaying()) << c.from; // stopped at the stop
    }
}

TEST(ModelAnimation, PlayWithARangeAndReset)
{
    cGUIBasicModelAnimation animation;
    animation.Play(-0.5f, 0.8f, 0.2f, true); // backwards: 0.8 is the upper stop
    EXPECT_FLOAT_EQ(animation.GetTime(), 0.8f);
    EXPECT_FLOAT_EQ(animation.GetMinimum(), 0.2f);
    EXPECT_FLOAT_EQ(animation.GetMaximum(), 0.8f);
    animation.Update(1.0f);
    EXPECT_FLOAT_EQ(animation.GetTime(), 0.3f);
    animation.Stop();
    animation.Update(1.0f);
    EXPECT_FLOAT_EQ(animation.GetTime(), 0.3f);
    animation.Play(1.0f); // the range stays
    animation.Update(1.0f);
    EXPECT_FLOAT_EQ(animation.GetTime(), 0.8f);
    animation.Play(1.0f, 0.0f, 1.0f, false); // no seek: from where it stands
    EXPECT_FLOAT_EQ(animation.GetTime(), 0.8f);
    animation.Reset();
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_FLOAT_EQ(animation.GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(animation.GetSpeed(), 0.0f);
    EXPECT_FALSE(animation.GetTarget().IsValid());
}

TEST(ModelAnimation, BasicPlacementCutsXAndYToHundredthsTowardZero)
{
    struct Case {
        float x, y, z;
        float cutX, cutY;
    };
    const Case cases[] = {
        {1.23456f, -1.23456f, 1.23456f, 1.23f, -1.23f}, // z is not cut
        {0.009f, -0.009f, 0.0f, 0.0f, 0.0f},
        {2.0f, 3.5f, 0.0f, 2.0f, 3.5f},
    };
    for (const Case& c : cases) {
        cGUIBasicModelAnimation animation;
        animation.Init(Qv::Matrix_float::identity, Translate(c.x, c.y, c.z));
        Qv::Matrix_float m;
        animation.Seek_(1.0f, m);
        EXPECT_FLOAT_EQ(m[12], c.cutX) << c.x;
        EXPECT_FLOAT_EQ(m[13], c.cutY) << c.y;
        EXPECT_NEAR(m[14], c.z, 1e-6f);
        animation.Seek_(0.5f, m);
        EXPECT_FLOAT_EQ(m[12], std::trunc(c.x * 0.5f * 100.0f) / 100.0f) << c.x;
    }
}

class ModelAnimationNodeTest : public movietest::MovieNodeTest {};

TEST_F(ModelAnimationNodeTest, UpdatePlacesTheModelInTheSameFrame)
{
    movietest::WriteModel("outer.qvm", "node Slot at 1 2 0\n");
    movietest::WriteModel("inner.qvm", "node Pin\n");
    auto movie = Load("anim.cfg", "Root = { Class = cGUIQVModelNode File = outer.qvm\n"
                                  "  Kid = { Class = cGUIQVModelNode File = inner.qvm PosDummy = Slot } }\n");
    auto* kid = static_cast<cGUIQVModelNode*>(movie->GetNode("Root.Kid"));
    movie->Show();
    cGUIBasicModelAnimation animation;
    animation.Init(Qv::Matrix_float::identity, Translate(4, 0, 0));
    animation.SetTarget(movie, kid);
    EXPECT_TRUE(animation.GetTarget().IsValid());
    animation.Play(1.0f, 0.0f, 1.0f, true);
    animation.Update(0.25f);
    const Qv::Matrix_float& world = kid->GetModel()->getRoot()->getWorldMatrix();
    EXPECT_NEAR(world[12], 2.0f, 1e-5f); // the dummy's 1 plus a quarter of 4
    EXPECT_TRUE(kid->IsWorldMatrixValid());
    // A zero step does nothing, not even applying the matrix again.
    kid->SetOffsetMatrix(Translate(0, 0, 9));
    animation.Update(0.0f);
    EXPECT_FLOAT_EQ(kid->GetOffsetMatrix()[14], 9.0f);
    EXPECT_FALSE(kid->IsWorldMatrixValid());
    // Seek sets the offset for the next validation.
    animation.Seek(0.5f);
    EXPECT_FLOAT_EQ(kid->GetOffsetMatrix()[12], 2.0f);
    movie->Process(0.0f);
    EXPECT_NEAR(kid->GetModel()->getRoot()->getWorldMatrix()[12], 3.0f, 1e-5f);
    // Without a model node as target: only the parameter moves.
    animation.SetTarget(movie, nullptr);
    animation.Play(1.0f);
    animation.Update(0.25f);
    animation.Seek(0.0f);
    EXPECT_FLOAT_EQ(kid->GetOffsetMatrix()[12], 2.0f);
}

} // namespace
