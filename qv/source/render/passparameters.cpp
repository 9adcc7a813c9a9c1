/*
 * Starts a pass record with nothing located, then carries its render states into the context,
 * where each state but culling has values that leave the context as it is.
 */
#include "render/passparameters.h"

#include "render/graphicscontext.h"

namespace Qv {

PassParameters::PassParameters()
{
    for (s16& a : m_attributes)
        a = -1;
    for (s16& u : m_matrixUniforms)
        u = -1;
    for (s16& u : m_parameterUniforms)
        u = -1;
    for (u16& t : m_parameterUniformTypes)
        t = 0;
    for (u16& t : m_matrixUniformTypes)
        t = 0;
}

void setPassState(GraphicsContext& context, PassParameters& pass)
{
    // Culling is set on every call, and 1 and 2 both just enable it.
    context.setCullFaceEnable(pass.m_cull != 0);
    if (pass.m_blend == 1)
        context.setBlendEnable(true);
    else if (pass.m_blend == 0)
        context.setBlendEnable(false);
    if (pass.m_depthTest >= 0)
        context.setDepthTestEnable(pass.m_depthTest != 0);
    if (pass.m_depthWrite >= 0)
        context.setDepthWriteEnable(pass.m_depthWrite != 0);
    if (pass.m_blendFunc != 0xFFFFFFFFu)
        context.setBlendFunc(pass.m_blendFunc);
}

} // namespace Qv
