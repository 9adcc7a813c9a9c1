/*
 * Lays out a text in a box through the GUI's text creator, turns it into a mesh and draws it with
 * the object's own clone of a text material. An Init form comes first: it sets the box, prepares
 * material and buffers and places the mesh. SetText and its variants then lay out a text; the
 * shared creator holds that layout until BuildMesh reads it, so no other text may be laid out in
 * between. ResetText hides the text, and Release also gives the object up for reuse, which starts
 * with Init again.
 */
#include "GUI/RenderableTextObject.h"

#include <cstring>

#include "base/format.h"
#include "base/log.h"
#include "render/effectmaterial.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "scene/transformablekinds.h"

#include "GUI/Font/GUIFont.h"
#include "GUI/GUI.h"
#include "GUI/HolderContext.h"

namespace {

// These values index both kParameterNames and m_Parameters, so the order of the enum and of the
// names must change together.
enum { ParamAlpha, ParamColor, ParamFadeHorizontal, ParamFadeVertical, ParamOutlineColor };
const char* const kParameterNames[5] = {"alpha", "color", "fadeHorizontal", "fadeVertical", "outlineColor"};

float Snap(float value) { return GUI::cGUITextCreator::SnapToPixels(value, GUI::cGUITextCreator::PixelScale()); }

using GUI::HolderContext;

constexpr int InitialCharacters = 20;

} // namespace

cRenderableTextObject::cRenderableTextObject(int textMaterial, bool large)
    : m_Large(large), m_TextMaterial(textMaterial)
{
    // The elements describe the creator's sVertex, a position of three floats and a texture
    // coordinate of two, and the stream's stride is that struct's size. A change to sVertex needs
    // the same change here. The mesh stays switched off until ShowText.
    m_Mesh.addVertexElement(Qv::SimpleDynamicRenderable::typeFloat3, Qv::SimpleDynamicRenderable::usagePosition, 0);
    m_Mesh.addVertexElement(Qv::SimpleDynamicRenderable::typeFloat2, Qv::SimpleDynamicRenderable::usageTexCoord, 0);
    m_Mesh.addStream(static_cast<Qv::s32>(sizeof(GUI::cGUITextCreator::sVertex)));
    m_Mesh.setIndexType(Qv::SimpleDynamicRenderable::Index16);
    m_Mesh.setRenderSwitch(false);
}

cRenderableTextObject::~cRenderableTextObject()
{
    // Takes the font's texture out of the material before the material's reference is dropped.
    ResetText();
    m_Mesh.setRenderSwitch(false);
    if (Qv::GraphicsContext* context = HolderContext())
        RemoveFrom(*context);
    if (m_Material && m_Material->dropReference())
        delete m_Material;
    m_Material = nullptr;
}

void cRenderableTextObject::Init(GUI::cGUIBasicFont* font, Qv::Fp::Transformable_MaxRectangle* rectangle,
                                 float fontSize, Qv::Material* material, bool correctPixels)
{
    // Without a rectangle the box is empty and placed by the identity matrix.
    const float width = rectangle ? rectangle->m_extentX : 0.0f;
    const float height = rectangle ? rectangle->m_extentY : 0.0f;
    InitBox(font, -width / 2.0f, height / 2.0f, width, height,
            rectangle ? rectangle->getWorldMatrix() : Qv::Matrix_float::identity, fontSize, material, correctPixels);
}

void cRenderableTextObject::Init(GUI::cGUIBasicFont* font, Qv::Fp::Transformable_MaxRectangle* rectangle,
                                 const float position[2], const float relativeSize[2], float fontSize,
                                 Qv::Material* material, bool correctPixels)
{
    const float width = rectangle ? rectangle->m_extentX : 0.0f;
    const float height = rectangle ? rectangle->m_extentY : 0.0f;
    // The rectangle's origin is its centre with y pointing up, while positions run from the
    // top-left corner with y pointing down. In a 200 by 100 rectangle, position (0.25, 0.1) gives
    // the offset 200 * -0.25 = -50 across and 100 * 0.4 = 40 up. Position (0, 0) gives (-100, 50),
    // the same corner as the form above.
    InitBox(font, width * (position[0] - 0.5f), height * (0.5f - position[1]), width * relativeSize[0],
            height * relativeSize[1], rectangle ? rectangle->getWorldMatrix() : Qv::Matrix_float::identity, fontSize,
            material, correctPixels);
}

void cRenderableTextObject::InitBox(GUI::cGUIBasicFont* font, float offsetX, float offsetY, float width,
                                    float height, const Qv::Matrix_float& world, float fontSize,
                                    Qv::Material* material, bool correctPixels)
{
    m_OffsetX = offsetX;
    m_OffsetY = offsetY;
    m_BoxWidth = width;
    m_BoxHeight = height;
    // Must run after the offsets are stored, because it snaps them, and before SetWorldMatrix,
    // which uses the snapped offsets and m_CorrectPixels. It also looks up the parameter indices
    // that SetDefaultBorder writes through.
    Init_(font, fontSize, material, correctPixels);
    SetWorldMatrix(world);
    SetDefaultBorder(width, height, -0.05f, 0.0f, 1.0f, 1.05f, -0.05f, 0.0f, 1.0f, 1.05f);
    m_Initialised = true;
    m_Uploaded = true;
    m_HasText = false;
    m_Mesh.setRenderSwitch(false);
}

void cRenderableTextObject::Init_(GUI::cGUIBasicFont* font, float fontSize, Qv::Material* material,
                                  bool correctPixels)
{
    Qv::GraphicsContext* context = HolderContext();
    Qv::EffectMaterial* source = dynamic_cast<Qv::EffectMaterial*>(material);
    // The material is cloned only once, so that colour, alpha and fade belong to this object
    // alone. A later Init keeps the clone and takes over nothing but the priority of the material
    // passed in, so an object cannot change to another text material.
    if (!m_Material && source) {
        m_Material = static_cast<Qv::EffectMaterial*>(source->clone());
        m_Material->addReference();
        Qv::materialRepository.add(*m_Material, true);
        if (context)
            m_Material->upload(*context, false);
        m_Mesh.setMaterial(*m_Material);
        for (int i = 0; i < 5; ++i)
            m_Parameters[i] =
                static_cast<Qv::s8>(m_Material->findParameterIndexByName(Qv::PureString(kParameterNames[i])));
    } else if (m_Material && material) {
        m_Material->m_priority = material->m_priority;
    } else if (!source) {
        GUI::log_gui.log_(Qv::LogError, "GUI text object: the text material %n is no effect material",
                          m_TextMaterial);
    }
    m_FontSize = fontSize;
    m_CorrectPixels = correctPixels;
    m_Font = font;
    m_OffsetX = Snap(m_OffsetX);
    m_OffsetY = Snap(m_OffsetY);

    // Every Init starts from white at half alpha, so a reused object does not keep its last user's
    // colour.
    SetColor(Qv::ColorRgb3f(1.0f, 1.0f, 1.0f));
    SetAlpha(0.5f);
    MarkChanged();

    // Room for 20 characters at four vertices and six indices each: 80 vertices and 120 indices.
    // Buffers that are already larger are kept. Smaller ones that were set up before are taken off
    // the context before they are resized. Without a context only the sizes are recorded, and
    // OnUpload creates the buffers from them.
    if (m_VertexCapacity < InitialCharacters * 4 || m_IndexCapacity < InitialCharacters * 6) {
        if (context && m_VertexCapacity > 0)
            m_Mesh.removeFrom(*context);
        m_VertexCapacity = InitialCharacters * 4;
        m_IndexCapacity = InitialCharacters * 6;
        m_Mesh.setVertexCapacity(m_VertexCapacity);
        m_Mesh.setIndexCapacity(m_IndexCapacity);
        if (context)
            m_Mesh.upload(*context, false);
    }
    m_Mesh.clearDrawRanges();
    BindFontTexture();
}

void cRenderableTextObject::BindFontTexture()
{
    if (!m_Material)
        return;
    const Qv::s32 sampler = m_Material->findParameterIndexByName(Qv::PureString("textureSampler"));
    if (sampler >= 0)
        m_Material->setParameterValue(sampler, m_Font ? m_Font->m_Texture : nullptr);
}

// While this is false, SetText, SetScaleText and SetPlayerName still lay out and measure the text,
// but leave the mesh as it was.
bool cRenderableTextObject::CanBuildMesh() const { return m_Uploaded && GUI::gGUI.IsInitialized(); }

// Builds from whatever layout the creator holds at this moment; only the font is passed along. The
// capacities are read back because building may change them, and both the next build and OnUpload
// rely on them.
void cRenderableTextObject::BuildMesh()
{
    GUI::cGUITextCreator::cRenderable target(&m_Mesh, m_VertexCapacity, m_IndexCapacity, HolderContext());
    GUI::gGUI.GetTextCreator().CreateRenderable(target, m_Font);
    m_VertexCapacity = static_cast<Qv::s16>(target.m_VertexCapacity);
    m_IndexCapacity = static_cast<Qv::s16>(target.m_IndexCapacity);
}

void cRenderableTextObject::ShowText()
{
    m_HasText = true;
    m_Mesh.setRenderSwitch(true);
}

bool cRenderableTextObject::Fits(const sTextInfo& info, bool oneLine, bool checkForced) const
{
    if (checkForced && info.m_Forced)
        return false;
    if (oneLine && info.m_LineCount != 1)
        return false;
    // The 0.01 lets a text that fills the box exactly, or exceeds it by a rounding error, still
    // fit: a width of 100 in a box of 100 is compared as 99.99 < 100. A negative position means
    // that the text sticks out at the left or top.
    return info.m_X >= 0.0f && info.m_Y >= 0.0f && info.m_X + info.m_Width - 0.01f < m_BoxWidth &&
           info.m_Y + info.m_Height - 0.01f < m_BoxHeight;
}

void cRenderableTextObject::SetText(const Qv::PureUcs2& text, eAlign vertical, eAlign horizontal, float spacingFactor,
                                    bool trim, float lineSpacing)
{
    GUI::cGUITextCreator& creator = GUI::gGUI.GetTextCreator();
    // Uses the size given to Init as it stands. Nothing is shrunk here, and the result is not
    // checked with Fits.
    creator.WrapText(text, m_Font, static_cast<int>(m_FontSize), m_BoxWidth, m_BoxHeight, spacingFactor, trim,
                     lineSpacing, false);
    creator.SetAlign(vertical, horizontal, m_BoxWidth, m_BoxHeight, Qv::PureUcs2(), 0.0f);
    creator.GetTextInfo(m_TextInfo);
    if (!CanBuildMesh())
        return;
    BuildMesh();
    ShowText();
}

void cRenderableTextObject::SetScaleText(const Qv::PureUcs2& text, eAlign vertical, eAlign horizontal, float fontSize,
                                         float minimumSize, float spacingFactor, bool trim, float lineSpacing)
{
    GUI::cGUITextCreator& creator = GUI::gGUI.GetTextCreator();
    m_TextInfo = sTextInfo{};
    int size = static_cast<int>(GUI::cGUITextCreator::ClampFontSize(GUI::cGUITextCreator::FontScale() * fontSize));
    const int minimum = static_cast<int>(minimumSize);
    // A size already below the minimum is not raised to it; the text is laid out once at that
    // size.
    if (size < minimum) {
        creator.GetTextInfo(m_TextInfo, text, m_Font, size, m_BoxWidth, m_BoxHeight, vertical, horizontal,
                            spacingFactor, trim, lineSpacing, true);
        m_FittedSize = size;
    } else {
        // Shrinks in steps of two until the text fits. From 20 with a minimum of 15 it tries 20,
        // 18 and 16, then stops because 14 is too small. If none fits, the layout at 16 remains,
        // both in the creator and in m_TextInfo, and is the one built.
        while (size >= minimum) {
            creator.GetTextInfo(m_TextInfo, text, m_Font, size, m_BoxWidth, m_BoxHeight, vertical, horizontal,
                                spacingFactor, trim, lineSpacing, true);
            m_FittedSize = size;
            if (Fits(m_TextInfo, false, true))
                break;
            size -= 2;
        }
    }
    if (!CanBuildMesh())
        return;
    BuildMesh();
    ShowText();
}

void cRenderableTextObject::SetListText(const Qv::PureUcs2& text, const Qv::PureUcs2& bullet, eAlign vertical,
                                        eAlign horizontal, float minimumSize, bool trim, float lineSpacing)
{
    // Checked first, unlike in the other text methods, because CreateListText lays out and fills
    // the mesh in one call. When it returns here, m_TextInfo keeps its old values.
    if (!CanBuildMesh())
        return;
    GUI::cGUITextCreator& creator = GUI::gGUI.GetTextCreator();
    GUI::cGUITextCreator::cRenderable target(&m_Mesh, m_VertexCapacity, m_IndexCapacity, HolderContext());
    creator.CreateListText(text, bullet, target, m_Font, static_cast<int>(m_FontSize), static_cast<int>(minimumSize),
                           m_BoxWidth, m_BoxHeight, vertical, horizontal, trim, lineSpacing);
    m_VertexCapacity = static_cast<Qv::s16>(target.m_VertexCapacity);
    m_IndexCapacity = static_cast<Qv::s16>(target.m_IndexCapacity);
    creator.GetTextInfo(m_TextInfo);
    ShowText();
}

void cRenderableTextObject::SetPlayerName(const Qv::PureUcs2& text, eAlign vertical, eAlign horizontal,
                                          float fontSize, float minimumSize, bool allowEllipsis, bool prefixMark,
                                          float spacingFactor, bool trim, float lineSpacing)
{
    GUI::cGUITextCreator& creator = GUI::gGUI.GetTextCreator();
    m_TextInfo = sTextInfo{};
    int length = 0;
    // The name is copied because it may be shortened in place. The mark counts towards
    // PlayerNameCapacity, and characters beyond that are dropped.
    if (prefixMark)
        m_NameBuffer[length++] = PrefixMark;
    for (int i = 0; i < text.length() && length < PlayerNameCapacity; ++i)
        m_NameBuffer[length++] = text[i];
    // Shortening stops at one character and the ellipsis, plus the mark if there is one.
    const int shortest = prefixMark ? 3 : 2;
    const auto name = [&]() { return Qv::PureUcs2(m_NameBuffer, length); };
    const auto measure = [&](int size) {
        creator.GetTextInfo(m_TextInfo, name(), m_Font, size, m_BoxWidth, m_BoxHeight, vertical, horizontal,
                            spacingFactor, trim, lineSpacing, true);
        m_FittedSize = size;
    };

    float f = GUI::cGUITextCreator::FontScale() * fontSize;
    if (text.isEmpty() && !prefixMark) {
        measure(static_cast<int>(f));
    } else if (f <= minimumSize) {
        measure(static_cast<int>(f));
    } else {
        for (;;) {
            bool done = false;
            // The comparison is strict, so the minimum itself is not tried: from 20 with a minimum
            // of 16, only 20 and 18 are measured.
            while (f > minimumSize) {
                measure(static_cast<int>(f));
                if (Fits(m_TextInfo, true, true)) {
                    done = true;
                    break;
                }
                f -= 2.0f;
            }
            if (done || length <= shortest || !allowEllipsis)
                break;
            // Dropping one place and overwriting the new last one removes a single visible
            // character once an ellipsis is there. "Alice" becomes "Ali" plus the ellipsis, then
            // "Al" plus the ellipsis, and at the least "A" plus the ellipsis.
            --length;
            m_NameBuffer[length - 1] = Ellipsis;
            measure(static_cast<int>(fontSize));
            // A shortened name is accepted at the full font size when it is one line and fits
            // across; the height is not looked at here. Otherwise the shrinking starts over with
            // the shorter name.
            if (m_TextInfo.m_X >= 0.0f && m_TextInfo.m_X + m_TextInfo.m_Width - 0.01f < m_BoxWidth &&
                m_TextInfo.m_LineCount == 1)
                break;
            f = fontSize;
        }
    }
    if (!CanBuildMesh())
        return;
    BuildMesh();
    ShowText();
}

void cRenderableTextObject::ResetText()
{
    // The sampler is cleared so that the material no longer refers to the font's texture. The text
    // methods do not bind it again; Init_ and OnUpload do.
    if (m_Material) {
        const Qv::s32 sampler = m_Material->findParameterIndexByName(Qv::PureString("textureSampler"));
        if (sampler >= 0)
            m_Material->setParameterValue(sampler, nullptr);
    }
    m_Mesh.clearDrawRanges();
    m_HasText = false;
    m_Mesh.setRenderSwitch(false);
}

void cRenderableTextObject::SetFloats(int parameter, const float* values, int count)
{
    // An index of -1 means that the material lacks the parameter, and the value is then silently
    // dropped.
    if (!m_Material || m_Parameters[parameter] < 0)
        return;
    Qv::EffectMaterial::Parameter& p = m_Material->m_parameters[m_Parameters[parameter]];
    for (int i = 0; i < count; ++i)
        p.setFloatAt(i, values[i]);
}

void cRenderableTextObject::MarkChanged()
{
    // Raises two signals: m_MaterialChanged, which TakeMaterialChanged reports once and clears,
    // and the flag on the material that marks its instance hash as out of date.
    m_MaterialChanged = true;
    if (m_Material)
        m_Material->m_flags |= Qv::Material::flagInstanceHashStale;
}

bool cRenderableTextObject::TakeMaterialChanged()
{
    const bool changed = m_MaterialChanged;
    m_MaterialChanged = false;
    return changed;
}

void cRenderableTextObject::SetColor(const Qv::ColorRgb3f& color)
{
    const float values[3] = {color.r, color.g, color.b};
    SetFloats(ParamColor, values, 3);
    MarkChanged();
}

void cRenderableTextObject::SetAlpha(float alpha)
{
    if (!m_Material || m_Parameters[ParamAlpha] < 0)
        return;
    Qv::EffectMaterial::Parameter& p = m_Material->m_parameters[m_Parameters[ParamAlpha]];
    // An unchanged alpha returns before MarkChanged, so setting the same value repeatedly does not
    // mark the material.
    if (p.floatAt(0) == alpha)
        return;
    p.setFloatAt(0, alpha);
    MarkChanged();
}

void cRenderableTextObject::SetWorldMatrix(const Qv::Matrix_float& matrix)
{
    Qv::Matrix_float world = matrix;
    // Moves the origin to the box's corner by transforming the offset with the matrix. With a
    // scale of 2, a translation of 100 and an offset of -50, x becomes 2 * -50 + 100 = 0. Pass the
    // placement's own matrix, not one read back from the mesh, or the offset is added twice. Only
    // x and y are snapped; depth stays exact.
    world.m[12] = matrix.m[0] * m_OffsetX + matrix.m[4] * m_OffsetY + matrix.m[12];
    world.m[13] = matrix.m[1] * m_OffsetX + matrix.m[5] * m_OffsetY + matrix.m[13];
    world.m[14] = matrix.m[2] * m_OffsetX + matrix.m[6] * m_OffsetY + matrix.m[14];
    if (m_CorrectPixels) {
        world.m[12] = Snap(world.m[12]);
        world.m[13] = Snap(world.m[13]);
    }
    m_Mesh.setWorldMatrix(world);
}

void cRenderableTextObject::SetDefaultBorder(float width, float height, float a, float b, float c, float d, float e,
                                             float f, float g, float k)
{
    // The arguments are fractions of the box, and these are the signed widths of the four fade
    // bands. With InitBox's values and a box of 100 by 100, r and s are 5 while m and u are -5.
    // That gives (0, 0.2, -0.2, -20) for horizontal and (-20, 0.2, -0.2, 0) for vertical.
    const float r = width * (b - a);
    const float m = width * (c - d);
    const float s = height * (k - g);
    const float u = height * (e - f);
    // A degenerate border (an empty box) would divide by zero: no fade.
    if (r == 0.0f || m == 0.0f || s == 0.0f || u == 0.0f)
        return;
    const float horizontal[4] = {width * a / r + 1.0f, 1.0f / r, 1.0f / m, width * d / m + 1.0f};
    const float vertical[4] = {1.0f - height * k / s, 1.0f / s, 1.0f / u, 1.0f - height * e / u};
    SetFloats(ParamFadeHorizontal, horizontal, 4);
    SetFloats(ParamFadeVertical, vertical, 4);
    MarkChanged();
}

void cRenderableTextObject::AddRenderableTo(Qv::Fp::Scene* scene)
{
    if (scene)
        m_Mesh.addTo(*scene);
}

void cRenderableTextObject::RemoveRenderableFrom(Qv::Fp::Scene* scene)
{
    if (scene)
        m_Mesh.removeFrom(*scene);
}

void cRenderableTextObject::Release()
{
    // The material clone, the buffers and m_Initialised are kept, so the next Init can reuse them.
    ResetText();
    m_Font = nullptr;
    m_InUse = false;
}

void cRenderableTextObject::OnUpload(Qv::GraphicsContext& context)
{
    if (!m_Initialised)
        return;
    // Recreates the buffers at the capacities last recorded, including any change made by
    // BuildMesh. An object that never went through Init has nothing to upload.
    m_Mesh.setVertexCapacity(m_VertexCapacity);
    m_Mesh.setIndexCapacity(m_IndexCapacity);
    m_Mesh.upload(context, false);
    if (m_Material)
        m_Material->upload(context, false);
    m_Uploaded = true;
    if (m_Font)
        BindFontTexture();
}

void cRenderableTextObject::OnRemoveFrom(Qv::GraphicsContext& context)
{
    if (!m_Initialised || !m_Material)
        return;
    m_Mesh.removeFrom(context);
    m_Material->removeFrom(context);
}
