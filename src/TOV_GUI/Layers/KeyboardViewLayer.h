#pragma once
// The layer that draws our on-screen keyboard over everything (after the
// post effect): the dimmed screen, the title, the text field and the keys
// of the keyboard on screen, or, while the shell's one-line text entry takes
// the typing, that entry as a field. While either is up the layer takes
// every touch: a touch on a key presses it.
//
// The picture is painted on the CPU into one screen-sized image (only when
// what it shows has changed) and drawn as one quad blended over the frame.
// Text comes from the GUI's small font ("gui_sans_small.fnt"); without it
// the keys show no titles. Main thread only.
#include <string>
#include <vector>

#include "GUI/Font/GUIFont.h"
#include "TOV_GUI/KeyboardViewController.h"
#include "TOV_GUI/Layers/TOVGUILayer.h"
#include "render/rendertargetfilter.h"
#include "render/texture.h"

// Paints a keyboard into an RGBA image (rows top first, straight alpha).
class cKeyboardPainter {
public:
    struct sColor {
        float r, g, b, a;
    };
    static constexpr sColor Overlay{0.0f, 0.0f, 0.0f, 0.7f};
    static constexpr sColor GridBack{0.667f, 0.667f, 0.667f, 1.0f};
    static constexpr sColor KeyBack{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr sColor KeyPressed{0.5f, 0.5f, 0.5f, 1.0f};
    static constexpr sColor Black{0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr sColor White{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr sColor Selection{0.7f, 0.82f, 1.0f, 1.0f};
    static constexpr int CornerRadius = 10;

    // The font the text is drawn with (null: no text).
    void SetFont(const GUI::cGUIQVFont* font) { m_Font = font; }

    // A cleared image of the size.
    void Begin(int width, int height);
    // The keyboard with the key under the finger (-1: none) drawn pressed.
    void PaintKeyboard(const KeyboardViewController& keyboard, int pressedKey);
    // A one-line entry of UTF-8 text over the dimmed screen.
    void PaintEntry(const Qv::PureString& utf8);

    void FillRect(const sKeyRect& rect, const sColor& color);
    void FillRoundedRect(const sKeyRect& rect, int radius, const sColor& color);
    // Text in the box at a height in pixels; align 0 left, 1 centre.
    void DrawText(const std::u16string& text, const sKeyRect& box, int height, int align, const sColor& color);
    // The width the text takes at the height.
    int TextWidth(const std::u16string& text, int height) const;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const std::vector<Qv::u8>& GetPixels() const { return m_Pixels; }

private:
    void Blend(int x, int y, const sColor& color, float coverage);
    float GlyphCoverage(const GUI::sGlyphInfo& glyph, float u, float v) const;

    const GUI::cGUIQVFont* m_Font = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    std::vector<Qv::u8> m_Pixels;
};

class cKeyboardViewLayer : public cTOVGUILayer {
    RTI_DECLARE_CLASS_WITH(cKeyboardViewLayer, GUI::tGUILayerClassRTI)
public:
    cKeyboardViewLayer();
    ~cKeyboardViewLayer() override;

    void Destroy() override;
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) override;
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float dt) override;
    // Drawn in the pass after the post effect.
    void Render(int flags);
    bool IsActive() const override;
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData&) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void SetOwner(cTOVMenuObject*) override {}

    // The painter as it last painted (tests).
    const cKeyboardPainter& GetPainter() const { return m_Painter; }
    int GetPressedKey() const { return m_PressedKey; }

private:
    // Paints again when what is shown has changed; false when nothing shows.
    bool Repaint();
    void ReleaseGraphics();

    cKeyboardPainter m_Painter;
    GUI::cGUIQVFont* m_Font = nullptr;
    bool m_FontTried = false;
    int m_PressedKey = -1;
    std::string m_PaintedState;
    bool m_Dirty = true;
    Qv::PlaneTexture m_Texture;
    bool m_TextureInRepository = false;
    Qv::RenderTargetFilters m_Filters;
    Qv::GraphicsContext* m_FilterContext = nullptr;
    tTOVGUIFlaggedRenderableLayerInterface<cKeyboardViewLayer> m_FlaggedRenderable{this};
};
