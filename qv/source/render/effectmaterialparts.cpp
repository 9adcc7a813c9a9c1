/*
 * Copies, moves and destroys a material pass, built around its two spans of program code, which
 * are counted as uses in EffectCodePool. copyFrom and the two setters take a use with add,
 * releaseCode gives it back with remove, and a move hands the use over without touching the pool.
 * Each use taken must be returned exactly once, so a further code span would need handling in the
 * copy, both moves and the release.
 */
#include "render/effectmaterialparts.h"

#include <utility>

#include "render/effectcodepool.h"

namespace Qv {

EffectMaterialPass::EffectMaterialPass(const EffectMaterialPass& other) { copyFrom(other); }

EffectMaterialPass::EffectMaterialPass(EffectMaterialPass&& other) noexcept
    : m_name(std::move(other.m_name)),
      m_vertexCode(other.m_vertexCode),
      m_vertexParameters(other.m_vertexParameters),
      m_fragmentCode(other.m_fragmentCode),
      m_fragmentParameters(other.m_fragmentParameters),
      m_fileStates(std::move(other.m_fileStates)),
      m_vertexFunction(std::move(other.m_vertexFunction)),
      m_vertexProfile(std::move(other.m_vertexProfile)),
      m_pixelFunction(std::move(other.m_pixelFunction)),
      m_pixelProfile(std::move(other.m_pixelProfile)),
      m_glStates(std::move(other.m_glStates)),
      m_vertexProgramIndex(other.m_vertexProgramIndex),
      m_fragmentProgramIndex(other.m_fragmentProgramIndex),
      m_stateBlobIndex(other.m_stateBlobIndex)
{
    // The moved-from pass still runs its destructor; with its spans emptied here it cannot return
    // a use that now belongs to this pass.
    other.m_vertexCode = StaticArray<u8>();
    other.m_fragmentCode = StaticArray<u8>();
}

EffectMaterialPass& EffectMaterialPass::operator=(const EffectMaterialPass& other)
{
    // Without this test a self-assignment would release the code and then copy from its own
    // emptied spans.
    if (this != &other) {
        releaseCode();
        copyFrom(other);
    }
    return *this;
}

EffectMaterialPass& EffectMaterialPass::operator=(EffectMaterialPass&& other) noexcept
{
    if (this != &other) {
        releaseCode();
        m_name = std::move(other.m_name);
        m_vertexCode = other.m_vertexCode;
        m_fragmentCode = other.m_fragmentCode;
        other.m_vertexCode = StaticArray<u8>();
        other.m_fragmentCode = StaticArray<u8>();
        m_vertexParameters = other.m_vertexParameters;
        m_fragmentParameters = other.m_fragmentParameters;
        m_fileStates = std::move(other.m_fileStates);
        m_vertexFunction = std::move(other.m_vertexFunction);
        m_vertexProfile = std::move(other.m_vertexProfile);
        m_pixelFunction = std::move(other.m_pixelFunction);
        m_pixelProfile = std::move(other.m_pixelProfile);
        m_glStates = std::move(other.m_glStates);
        m_vertexProgramIndex = other.m_vertexProgramIndex;
        m_fragmentProgramIndex = other.m_fragmentProgramIndex;
        m_stateBlobIndex = other.m_stateBlobIndex;
    }
    return *this;
}

EffectMaterialPass::~EffectMaterialPass() { releaseCode(); }

// Overwrites the spans without returning them, so they must be empty on entry: the copy
// constructor starts with fresh members, and the assignment calls releaseCode first.
void EffectMaterialPass::copyFrom(const EffectMaterialPass& other)
{
    m_name = other.m_name;
    m_vertexCode = EffectCodePool::add(other.m_vertexCode);
    m_vertexParameters = other.m_vertexParameters;
    m_fragmentCode = EffectCodePool::add(other.m_fragmentCode);
    m_fragmentParameters = other.m_fragmentParameters;
    m_fileStates = other.m_fileStates;
    m_vertexFunction = other.m_vertexFunction;
    m_vertexProfile = other.m_vertexProfile;
    m_pixelFunction = other.m_pixelFunction;
    m_pixelProfile = other.m_pixelProfile;
    m_glStates = other.m_glStates;
    m_vertexProgramIndex = other.m_vertexProgramIndex;
    m_fragmentProgramIndex = other.m_fragmentProgramIndex;
    m_stateBlobIndex = other.m_stateBlobIndex;
}

void EffectMaterialPass::releaseCode()
{
    EffectCodePool::remove(m_vertexCode);
    EffectCodePool::remove(m_fragmentCode);
    // Forgets the returned uses, so that a later release cannot return them twice.
    m_vertexCode = StaticArray<u8>();
    m_fragmentCode = StaticArray<u8>();
}

void EffectMaterialPass::setVertexCode(StaticArray<u8> code)
{
    // Adds before removing: if the new bytes are the ones already held, their last use is not
    // given up in between.
    const StaticArray<u8> pooled = EffectCodePool::add(code);
    EffectCodePool::remove(m_vertexCode);
    m_vertexCode = pooled;
}

void EffectMaterialPass::setFragmentCode(StaticArray<u8> code)
{
    const StaticArray<u8> pooled = EffectCodePool::add(code);
    EffectCodePool::remove(m_fragmentCode);
    m_fragmentCode = pooled;
}

} // namespace Qv
