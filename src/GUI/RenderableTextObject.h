#pragma once
// The drawable text of the GUI: a dynamic mesh of glyph quads built by the
// text creator for one font, drawn with the object's own instance of a text
// material, placed in a box on a rectangle node. Pooled by the graphics
// library (by text material index and the large flag) and never deleted
// while the library lives.
//
// The text material must provide "alpha" and "color" (and "fadeHorizontal"
// and "fadeVertical" for the border fade) and a "textureSampler" for the
// font's texture.
#include "base/colorrgb3f.h"
#include "base/matrix.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"
#include "scene/modelmaterial.h"
#include "render/dynamicrenderable.h"

#include "GUI/GUIManagedGraphicsResource.h"
#include "GUI/GUITextCreator.h"

namespace Qv {
class EffectMaterial;
class Material;
namespace Fp {
class Transformable_MaxRectangle;
}
} // namespace Qv

namespace GUI {
class cGUIBasicFont;
}

class cRenderableTextObject : public cGUIManagedGraphicsResource {
public:
    using eAlign = GUI::cGUITextCreator::eAlign;
    using sTextInfo = GUI::cGUITextCreator::sTextInfo;

    static constexpr Qv::u16 PrefixMark = 0x265C;
    static constexpr Qv::u16 Ellipsis = 0x2026;
    static constexpr int PlayerNameCapacity = 256;

    cRenderableTextObject(int textMaterial, bool large);
    ~cRenderableTextObject() override;
    cRenderableTextObject(const cRenderableTextObject&) = delete;
    cRenderableTextObject& operator=(const cRenderableTextObject&) = delete;

    bool IsInstanceOf(int textMaterial, bool large) const
    {
        return textMaterial == m_TextMaterial && large == m_Large;
    }
    bool IsInUse() const { return m_InUse; }
    void SetInUse(bool inUse) { m_InUse = inUse; }

    // The box covers the rectangle.
    void Init(GUI::cGUIBasicFont* font, Qv::Fp::Transformable_MaxRectangle* rectangle, float fontSize,
              Qv::Material* material, bool correctPixels);
    // The box at a position and relative size of the rectangle (fractions,
    // measured from its top-left corner).
    void Init(GUI::cGUIBasicFont* font, Qv::Fp::Transformable_MaxRectangle* rectangle, const float position[2],
              const float relativeSize[2], float fontSize, Qv::Material* material, bool correctPixels);
    // The same for a box given directly (width and height in GUI units, the
    // offset of its top-left corner from the placement's origin) and a world
    // matrix: what both forms above come down to.
    void InitBox(GUI::cGUIBasicFont* font, float offsetX, float offsetY, float width, float height,
                 const Qv::Matrix_float& world, float fontSize, Qv::Material* material, bool correctPixels);

    void SetText(const Qv::PureUcs2& text, eAlign vertical, eAlign horizontal, float spacingFactor, bool trim,
                 float lineSpacing);
    void SetScaleText(const Qv::PureUcs2& text, eAlign vertical, eAlign horizontal, float fontSize, float minimumSize,
                      float spacingFactor, bool trim, float lineSpacing);
    void SetListText(const Qv::PureUcs2& text, const Qv::PureUcs2& bullet, eAlign vertical, eAlign horizontal,
                     float minimumSize, bool trim, float lineSpacing);
    void SetPlayerName(const Qv::PureUcs2& text, eAlign vertical, eAlign horizontal, float fontSize,
                       float minimumSize, bool allowEllipsis, bool prefixMark, float spacingFactor, bool trim,
                       float lineSpacing);
    void ResetText();

    void SetColor(const Qv::ColorRgb3f& color);
    void SetAlpha(float alpha);
    void SetWorldMatrix(const Qv::Matrix_float& matrix);
    void SetDefaultBorder(float width, float height, float a, float b, float c, float d, float e, float f, float g,
                          float k);

    // --- managed resource
    void AddRenderableTo(Qv::Fp::Scene* scene) override;
    void RemoveRenderableFrom(Qv::Fp::Scene* scene) override;
    void Release() override;
    void OnUpload(Qv::GraphicsContext& context) override;
    void OnRemoveFrom(Qv::GraphicsContext& context) override;
    virtual void redrawText() {}

    const sTextInfo& GetTextInfo() const { return m_TextInfo; }
    bool HasText() const { return m_HasText; }
    bool IsInitialised() const { return m_Initialised; }
    // Whether a text is laid out and drawn. The mesh's render switch carries
    // it; its visible flag belongs to whoever places the object (a text
    // node's visibility), so setting a text never shows a hidden node.
    bool IsShown() const { return m_Mesh.getRenderSwitch(); }
    Qv::EffectMaterial* GetMaterial() const { return m_Material; }
    Qv::SimpleDynamicRenderable& GetMesh() { return m_Mesh; }
    GUI::cGUIBasicFont* GetFont() const { return m_Font; }
    float GetBoxWidth() const { return m_BoxWidth; }
    float GetBoxHeight() const { return m_BoxHeight; }
    // The box's top-left corner from the placement's origin; a text that
    // scrolls moves its box (the next SetWorldMatrix places it).
    float GetBoxOffsetY() const { return m_OffsetY; }
    void SetBoxOffsetY(float offsetY) { m_OffsetY = offsetY; }
    // The same across: a caption making room for an icon beside it.
    float GetBoxOffsetX() const { return m_OffsetX; }
    void SetBoxOffsetX(float offsetX) { m_OffsetX = offsetX; }
    int GetVertexCapacity() const { return m_VertexCapacity; }
    int GetIndexCapacity() const { return m_IndexCapacity; }
    // The font size of the last fitted text (SetScaleText, SetPlayerName).
    int GetFittedSize() const { return m_FittedSize; }
    Qv::s8 GetParameterIndex(int i) const { return m_Parameters[i]; }
    // Whether the material was marked changed since the last call.
    bool TakeMaterialChanged();

private:
    void Init_(GUI::cGUIBasicFont* font, float fontSize, Qv::Material* material, bool correctPixels);
    bool CanBuildMesh() const;
    void BuildMesh();
    void ShowText();
    void SetFloats(int parameter, const float* values, int count);
    void MarkChanged();
    void BindFontTexture();
    bool Fits(const sTextInfo& info, bool oneLine, bool checkForced) const;

    GUI::cGUIBasicFont* m_Font = nullptr;
    float m_FontSize = 0.0f;
    float m_OffsetX = 0.0f;
    float m_OffsetY = 0.0f;
    float m_BoxWidth = 0.0f;
    float m_BoxHeight = 0.0f;
    Qv::EffectMaterial* m_Material = nullptr;
    Qv::SimpleDynamicRenderable m_Mesh;
    Qv::s16 m_VertexCapacity = 0;
    Qv::s16 m_IndexCapacity = 0;
    // alpha, color, fadeHorizontal, fadeVertical, outlineColor
    Qv::s8 m_Parameters[5] = {-1, -1, -1, -1, -1};
    bool m_Initialised = false;
    bool m_Large;
    int m_TextMaterial;
    bool m_InUse = false;
    bool m_CorrectPixels = true;
    bool m_HasText = false;
    bool m_MaterialChanged = false;
    int m_FittedSize = 0;
    sTextInfo m_TextInfo;
    Qv::u16 m_NameBuffer[PlayerNameCapacity + 1];
};
