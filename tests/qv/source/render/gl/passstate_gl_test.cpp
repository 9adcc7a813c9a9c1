// A pass record's render states reach OpenGL through the context's cache:
// only what changes is set.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "render/graphicscontext.h"
#include "render/passparameters.h"
#include "support/gl/glcalls.h"
#include "support/gl/headlessgl.h"

namespace {

using Qv::PassParameters;
using zztest::gl::glCallCounts;
using zztest::gl::resetGlCallCounts;

// Asks OpenGL itself rather than the context's cache, so a state that changed only in the cache
// would fail the check.
bool enabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

// The three records are applied in turn to one context, so each call count depends on the states
// the record before it left behind.
TEST(PassStateGlTest, AppliesOnlyWhatChanges)
{
    zztest::gl::HeadlessContext gl;
    ASSERT_TRUE(gl.ok());
    Qv::GraphicsContext& context = gl.context();
    context.syncCachedStates();

    PassParameters pass;
    EXPECT_EQ(pass.m_cull, 1);
    EXPECT_EQ(pass.m_blend, -1);
    EXPECT_EQ(pass.m_blendFunc, 0xFFFFFFFFu);
    EXPECT_EQ(pass.m_attributes[PassParameters::AttributeTex0], -1);
    EXPECT_EQ(pass.m_parameterUniforms[127], -1);

    pass.m_cull = 0;
    pass.m_blend = 1;
    pass.m_depthTest = 1;
    pass.m_depthWrite = 0;
    // The source factor sits in the high 16 bits and the destination in the low 16: 0x0302 and
    // 0x0303 pack to 0x03020303.
    pass.m_blendFunc = (GL_SRC_ALPHA << 16) | GL_ONE_MINUS_SRC_ALPHA;
    Qv::setPassState(context, pass);
    EXPECT_FALSE(enabled(GL_CULL_FACE));
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    // Starts at the opposite of the expected value, so a query that wrote nothing would fail.
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);

    // The same states again: no OpenGL call.
    resetGlCallCounts();
    Qv::setPassState(context, pass);
    EXPECT_EQ(glCallCounts().total(), 0);

    // Negative depth values, blend values other than 0 and 1 and the blend
    // function 0xFFFFFFFF leave their states alone; cull 2 turns culling on.
    PassParameters other;
    other.m_cull = 2;
    other.m_blend = 5;
    resetGlCallCounts();
    Qv::setPassState(context, other);
    // The one enable is culling, which the first record had turned off; blending and depth test
    // stay on from that record.
    EXPECT_EQ(glCallCounts().enable, 1);
    EXPECT_EQ(glCallCounts().total(), 1);
    EXPECT_TRUE(enabled(GL_CULL_FACE));
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));

    other.m_blend = 0;
    other.m_depthTest = 0;
    other.m_depthWrite = 1;
    // Without this reset the earlier enable would still count and the total would be 4.
    resetGlCallCounts();
    Qv::setPassState(context, other);
    // Blending and depth test go off; with the depth mask that makes 3 calls. Culling stays at 2
    // and is already on, so it adds none.
    EXPECT_EQ(glCallCounts().disable, 2);
    EXPECT_EQ(glCallCounts().depthMask, 1);
    EXPECT_EQ(glCallCounts().total(), 3);
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));
}

} // namespace
