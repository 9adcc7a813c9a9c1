/*
 * Paints the on-screen keyboard, or a bare text-entry field, in software and shows it as a picture
 * blended over the finished frame. Process and OnTouchEvent pass display size changes and touches
 * to the attached KeyboardViewController, keeping the index of the touched key in m_PressedKey.
 * Render asks Repaint for an up-to-date picture, and Repaint has cKeyboardPainter fill an RGBA
 * buffer only when the visible state has changed. The shared m_Dirty flag then tells Render that
 * the buffer must go to the texture; it stays set until that upload is done.
 */
#include "TOV_GUI/Layers/KeyboardViewLayer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "GUI/GUI.h"
#include "GUI/GraphicsLib.h"
#include "base/format.h"
#include "base/utf8util.h"
#include "render/bitmaprepository.h"
#include "render/graphicscontext.h"
#include "_linux/ViewControllers.h"

namespace {

// The GUI's small font, which has the Latin-1 letters.
constexpr char kFontName[] = "gui_sans_small.fnt";

// A null unit pointer gives an empty string, so callers need no check of their own.
std::u16string fromUcs2(const Qv::PureUcs2& text)
{
    return text.units() ? std::u16string(reinterpret_cast<const char16_t*>(text.units()), size_t(text.length()))
                        : std::u16string();
}

// Control codes below 0x20 and code points above 0xFFFF are dropped: glyphs are looked up by one
// 16-bit unit, so no surrogate pairs may be produced.
std::u16string fromUtf8(const Qv::PureString& utf8)
{
    std::u16string out;
    const char* p = utf8.chars();
    const char* end = p ? p + utf8.length() : p;
    while (p && p < end) {
        const Qv::s32 code = Qv::Utf8Util::getAndAdvance(p, end);
        if (code >= 0x20 && code <= 0xFFFF)
            out += char16_t(code);
    }
    return out;
}

std::u16string fromAscii(const Qv::PureString& text)
{
    std::u16string out;
    // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9
    // becomes U+00E9, not U+FFE9.
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += char16_t(static_cast<unsigned char>(text[i]));
    return out;
}

// The copy filter's full-screen quad, blended over what is drawn (the filter
// itself draws opaque).
void drawBlended(Qv::RenderTargetFilter& filter, Qv::GraphicsContext& context)
{
    filter.m_program.begin();
    context.setDepthTestEnable(false);
    context.setSpareFlag(false);
    context.setBlendEnable(true);
    // Blend stores colours not multiplied by their alpha, so the source factor has to be the alpha
    // here, not one.
    context.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    context.setFaceCulling_(Qv::FaceCulling_None);
    // Clip-space position and texture coordinate of the four corners.
    static const float corners[16] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
    context.drawClientQuad(corners);
    filter.m_program.end();
    context.setBlendEnable(false);
}

// Clamps before scaling, so a value out of range cannot wrap in the byte; 0.5 gives 127.5 and
// rounds to 128.
Qv::u8 toByte(float v)
{
    return Qv::u8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

// --- the painter

void cKeyboardPainter::Begin(int width, int height)
{
    // Negative sizes become 0 and give an empty buffer. The zero fill makes each picture start
    // fully transparent, with nothing left of the one before.
    m_Width = std::max(0, width);
    m_Height = std::max(0, height);
    m_Pixels.assign(size_t(m_Width) * size_t(m_Height) * 4, 0);
}

// Source-over compositing on straight alpha, with coverage scaling the colour's alpha. White at
// alpha 0.5 over opaque black gives alpha 1 and channels of 128; over an empty pixel it gives
// alpha 0.5 and channels still 255, because the sum is divided by the resulting alpha. Pixels
// outside the buffer are ignored, so callers may draw past its edges.
void cKeyboardPainter::Blend(int x, int y, const sColor& color, float coverage)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height || coverage <= 0.0f)
        return;
    Qv::u8* p = &m_Pixels[(size_t(y) * size_t(m_Width) + size_t(x)) * 4];
    const float sa = color.a * std::min(coverage, 1.0f);
    const float da = p[3] / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    // Both source and destination are fully transparent here; going on would divide by zero.
    if (oa <= 0.0f)
        return;
    const float src[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c)
        p[c] = toByte((src[c] * sa + (p[c] / 255.0f) * da * (1.0f - sa)) / oa);
    p[3] = toByte(oa);
}

void cKeyboardPainter::FillRect(const sKeyRect& rect, const sColor& color)
{
    // Clipping first keeps the loops inside the buffer; an empty or wholly outside rectangle
    // leaves them with nothing to do.
    const int x0 = std::max(0, rect.x), y0 = std::max(0, rect.y);
    const int x1 = std::min(m_Width, rect.x + rect.width), y1 = std::min(m_Height, rect.y + rect.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            Blend(x, y, color, 1.0f);
}

void cKeyboardPainter::FillRoundedRect(const sKeyRect& rect, int radius, const sColor& color)
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    // The radius is held to half the shorter side: a 20 by 10 rectangle asked for radius 8 gets 5.
    // This also keeps the lower bound of the clamps below from passing the upper one, which
    // std::clamp requires.
    const float r = float(std::max(0, std::min(radius, std::min(rect.width, rect.height) / 2)));
    const int x0 = std::max(0, rect.x), y0 = std::max(0, rect.y);
    const int x1 = std::min(m_Width, rect.x + rect.width), y1 = std::min(m_Height, rect.y + rect.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // The pixel's centre against the corner circles.
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // cx, cy is the point nearest to the pixel in the rectangle shrunk by r on each side.
            // With r = 4, a distance up to 3.5 is fully covered, 4 is half covered and 4.5 or more
            // is left out, which smooths the corners.
            const float cx = std::clamp(px, float(rect.x) + r, float(rect.x + rect.width) - r);
            const float cy = std::clamp(py, float(rect.y) + r, float(rect.y + rect.height) - r);
            const float d = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
            // Outside the corners the pixel is covered; at a corner by how
            // far it lies inside the circle.
            Blend(x, y, color, d <= 0.0f ? 1.0f : std::clamp(r + 0.5f - d, 0.0f, 1.0f));
        }
    }
}

// Samples the alpha channel of the font texture bilinearly at a point inside one glyph. It uses
// m_Font unchecked, so DrawText tests the font before calling it.
float cKeyboardPainter::GlyphCoverage(const GUI::sGlyphInfo& glyph, float u, float v) const
{
    const Qv::u8* pixels = m_Font->m_PlaneTexture.getPixels();
    const int tw = int(m_Font->m_TextureWidth), th = int(m_Font->m_TextureHeight);
    if (!pixels || tw <= 0 || th <= 0)
        return 0.0f;
    // u, v in glyph pixels from its top left.
    const float gx = glyph.m_Left * float(tw) + u - 0.5f;
    // Texel centres lie at half positions, so v = 0.5 falls exactly on the glyph's first row and
    // needs no mixing.
    const float gy = glyph.m_Top * float(th) + v - 0.5f;
    const int left = int(std::lround(glyph.m_Left * float(tw)));
    const int right = int(std::lround(glyph.m_Right * float(tw))) - 1;
    const int top = int(std::lround(glyph.m_Top * float(th)));
    const int bottom = int(std::lround(glyph.m_Bottom * float(th))) - 1;
    // Texels outside the glyph's own box count as empty, otherwise the edges would pick up parts
    // of neighbouring glyphs in the texture. The right and bottom limits are inclusive, hence the
    // -1 above.
    auto at = [&](int x, int y) -> float {
        if (x < left || x > right || y < top || y > bottom)
            return 0.0f;
        return pixels[(size_t(y) * size_t(tw) + size_t(x)) * 4 + 3] / 255.0f;
    };
    // floor rather than a plain cast, because the half-texel shift can make the position negative
    // and a cast would round it towards zero.
    const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
    const float fx = gx - float(ix), fy = gy - float(iy);
    return (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
           (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
}

// Adds up the same scaled advances that DrawText steps by, so cursor and selection line up with
// the drawn letters. With a line height of 20 and a height of 30 the scale is 1.5, and an advance
// of 10 takes 15 pixels. Without a usable font the width is 0.
int cKeyboardPainter::TextWidth(const std::u16string& text, int height) const
{
    if (!m_Font || !m_Font->IsCreated() || m_Font->m_FontLineHeight <= 0.0f)
        return 0;
    const float scale = float(height) / m_Font->m_FontLineHeight;
    float width = 0.0f;
    for (char16_t c : text)
        width += m_Font->GetGlyphInfo(Qv::u16(c)).m_Advance * scale;
    return int(std::ceil(width));
}

void cKeyboardPainter::DrawText(const std::u16string& text, const sKeyRect& box, int height, int align,
                                const sColor& color)
{
    if (!m_Font || !m_Font->IsCreated() || m_Font->m_FontLineHeight <= 0.0f || height <= 0 || text.empty())
        return;
    const float scale = float(height) / m_Font->m_FontLineHeight;
    const int width = TextWidth(text, height);
    // Align 1 centres the text; any other value starts it a fifth of the text height in from the
    // left. PaintKeyboard and PaintEntry compute the same fifth as pad for the cursor, so the two
    // must change together.
    float x = float(box.x) + (align == 1 ? float(box.width - width) * 0.5f : float(height) * 0.2f);
    const int y0 = box.y + (box.height - height) / 2;
    for (char16_t c : text) {
        const GUI::sGlyphInfo& glyph = m_Font->GetGlyphInfo(Qv::u16(c));
        const float advance = glyph.m_Advance * scale;
        // Spaces, including the no-break space 0xA0, only move the pen.
        if (c != u' ' && c != 0xA0) {
            // Rounding outwards takes in the pixels the glyph only partly touches, since x keeps
            // its fraction from letter to letter.
            const int gx0 = int(std::floor(x)), gx1 = int(std::ceil(x + advance));
            for (int py = y0; py < y0 + height; ++py) {
                if (py < box.y || py >= box.y + box.height)
                    continue;
                for (int px = gx0; px < gx1; ++px) {
                    if (px < box.x || px >= box.x + box.width)
                        continue;
                    // Maps the screen pixel's centre back to glyph pixels: at scale 2 the first
                    // pixel of a glyph starting on a whole pixel samples u = 0.25.
                    const float u = (float(px) + 0.5f - x) / scale;
                    const float v = (float(py - y0) + 0.5f) / scale;
                    Blend(px, py, color, GlyphCoverage(glyph, u, v));
                }
            }
        }
        x += advance;
    }
}

// Paints from back to front, so the order of the calls decides what covers what. pressedKey is an
// index into GetKeys(), and -1 matches no key.
void cKeyboardPainter::PaintKeyboard(const KeyboardViewController& keyboard, int pressedKey)
{
    FillRect(keyboard.GetViewFrame(), Overlay);
    const sKeyRect& grid = keyboard.GetKeyboardFrame();
    FillRect(grid, GridBack);
    const auto& keys = keyboard.GetKeys();
    // Two fifths of the button height, so 100 gives 40, and at least 1 because DrawText draws
    // nothing at height 0.
    const int textHeight = std::max(1, keyboard.GetButtonHeight() * 2 / 5);
    for (size_t i = 0; i < keys.size(); ++i) {
        const KeyboardViewController::sKey& key = keys[i];
        if (key.hidden)
            continue;
        // Key frames are relative to the keyboard frame; the painter needs them in display pixels.
        const sKeyRect frame{grid.x + key.frame.x, grid.y + key.frame.y, key.frame.width, key.frame.height};
        FillRoundedRect(frame, CornerRadius, Black);
        // Inset by one pixel with the radius one smaller, the inner shape leaves an even black
        // outline from the fill before it.
        const sKeyRect inside{frame.x + 1, frame.y + 1, frame.width - 2, frame.height - 2};
        FillRoundedRect(inside, CornerRadius - 1, int(i) == pressedKey ? KeyPressed : KeyBack);
        DrawText(fromAscii(key.title), frame, textHeight, 1, Black);
    }
    const sKeyRect& label = keyboard.GetLabelFrame();
    DrawText(fromUcs2(keyboard.GetTitle()), label, label.height * 4 / 5, 1, White);
    const sKeyRect& field = keyboard.GetFieldFrame();
    FillRect(field, White);
    const std::u16string& text = keyboard.GetFieldText();
    const int height = field.height * 4 / 5;
    const int pad = int(float(height) * 0.2f);
    // Selection or cursor goes down before the text, so the letters stay readable on top of it.
    if (keyboard.IsAllSelected()) {
        FillRect({field.x + pad, field.y + (field.height - height) / 2, TextWidth(text, height), height}, Selection);
    } else {
        // The cursor.
        const int at = TextWidth(text.substr(0, size_t(keyboard.GetSelectionStart())), height);
        // The bar stands after the text before the selection start and is a twelfth of the text
        // height wide, but at least one pixel so that it does not vanish on small displays.
        FillRect({field.x + pad + at, field.y + (field.height - height) / 2, std::max(1, height / 12), height}, Black);
    }
    DrawText(text, field, height, 0, Black);
}

// The picture for a text entry with no keyboard attached: a field centred vertically with the
// cursor after the last letter. On 1280 by 720 the gap is 12, and the field is 1256 by 72 at y =
// 324 with text 57 high.
void cKeyboardPainter::PaintEntry(const Qv::PureString& utf8)
{
    FillRect({0, 0, m_Width, m_Height}, Overlay);
    const int gap = std::max(1, std::min(m_Width, m_Height) / 60);
    const int height = std::max(8, std::min(m_Width, m_Height) / 10);
    const sKeyRect field{gap, (m_Height - height) / 2, m_Width - 2 * gap, height};
    FillRect(field, White);
    const std::u16string text = fromUtf8(utf8);
    const int textHeight = height * 4 / 5;
    const int pad = int(float(textHeight) * 0.2f);
    DrawText(text, field, textHeight, 0, Black);
    FillRect({field.x + pad + TextWidth(text, textHeight), field.y + (height - textHeight) / 2,
              std::max(1, textHeight / 12), textHeight},
             Black);
}

// --- the layer

RTI_DEFINE_CLASS_WITH(cKeyboardViewLayer, GUI::tGUILayerClassRTI)

void cKeyboardViewLayer::InitClass(cClassRTIBase* rti, cKeyboardViewLayer* p)
{
    rti->AddParent<cTOVGUILayer>(p);
    rti->AddInterface(TOVMemberInterface<cTOVGUIFlaggedRenderableLayerInterface, cKeyboardViewLayer,
                                         tTOVGUIFlaggedRenderableLayerInterface<cKeyboardViewLayer>,
                                         &cKeyboardViewLayer::m_FlaggedRenderable>(p));
}

cKeyboardViewLayer::cKeyboardViewLayer()
{
    // A single mip level, matching Render, which uploads level 0 only.
    m_Texture.m_mipCount = 1;
    m_Texture.m_format = Qv::RGBA8;
    // The layer owns its texture: the repository's reference never frees it.
    m_Texture.addReference();
}

cKeyboardViewLayer::~cKeyboardViewLayer()
{
    // The font outlives ReleaseGraphics and Destroy and goes only here; the painter holds the same
    // pointer and must not draw afterwards.
    ReleaseGraphics();
    if (m_Font) {
        m_Font->Destroy(nullptr);
        delete m_Font;
    }
}

// m_FilterContext being set means that the filters, and perhaps the texture object, exist on that
// context, so they are released there before it is forgotten. A second call finds nothing left to
// release. Setting m_Dirty makes the next Render paint and upload again.
void cKeyboardViewLayer::ReleaseGraphics()
{
    if (m_FilterContext) {
        if (m_Texture.getTextureObject(*m_FilterContext) != 0)
            m_Texture.destroyOn(*m_FilterContext);
        m_Filters.destroy();
        m_FilterContext = nullptr;
    }
    if (m_TextureInRepository) {
        Qv::bitmapRepository.remove(m_Texture);
        m_TextureInRepository = false;
    }
    m_Dirty = true;
}

void cKeyboardViewLayer::Destroy()
{
    ReleaseGraphics();
}

// Nothing is prepared here: Repaint loads the font and Render sets up the filters and texture when
// first needed.
void cKeyboardViewLayer::Initialize(Qv::LoadRepository&, cGraphicsLib*) {}

bool cKeyboardViewLayer::IsActive() const
{
    return KeyboardViewController::GetAttached() != nullptr || cTextEntry::GetShownEntry() != nullptr;
}

void cKeyboardViewLayer::Process(float)
{
    KeyboardViewController* keyboard = KeyboardViewController::GetAttached();
    if (!keyboard) {
        // The index belongs to the keyboard that was attached; kept, it would show a key pressed
        // on the next one.
        m_PressedKey = -1;
        return;
    }
    // A resized window or a turned display lays the keyboard out again.
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    const int width = holder ? holder->GetDisplayWidth() : 0;
    const int height = holder ? holder->GetDisplayHeight() : 0;
    const sKeyRect& view = keyboard->GetViewFrame();
    // A missing param holder reads as size 0 and leaves the layout alone. After a new layout the
    // pressed key is dropped, since the finger may no longer be over it.
    if (width > 0 && height > 0 && (view.width != width || view.height != height)) {
        keyboard->resize(width, height);
        m_PressedKey = -1;
    }
}

bool cKeyboardViewLayer::OnButtonEvent(GUI::sButtonEventData&)
{
    // Nothing under the keyboard hears the buttons meanwhile.
    return IsActive();
}

bool cKeyboardViewLayer::OnTouchEvent(GUI::sTouchEventData& event)
{
    KeyboardViewController* keyboard = KeyboardViewController::GetAttached();
    // A text entry without a keyboard has nothing to touch, but still keeps touches from the
    // layers below.
    if (!keyboard)
        return IsActive();
    // Further fingers are swallowed without effect, so they neither type nor release the key held
    // by the first.
    if (event.m_Flags & GUI::sTouchEventData::FlagNotPrimary)
        return true;
    if (event.m_Type == GUI::sTouchEventData::Begin) {
        // A key acts when it is touched; it shows pressed until released.
        m_PressedKey = keyboard->keyAt(event.m_X, event.m_Y);
        if (m_PressedKey >= 0)
            keyboard->onButtonClick(keyboard->GetKeys()[size_t(m_PressedKey)].tag);
    } else if (event.m_Type == GUI::sTouchEventData::End) {
        m_PressedKey = -1;
    }
    return true;
}

// Returns whether there is something to show, not whether it was painted anew. An attached
// keyboard takes precedence over a shown text entry.
bool cKeyboardViewLayer::Repaint()
{
    const KeyboardViewController* keyboard = KeyboardViewController::GetAttached();
    const cTextEntry* entry = keyboard ? nullptr : cTextEntry::GetShownEntry();
    if (!keyboard && !entry)
        return false;
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    const int width = holder ? holder->GetDisplayWidth() : 0;
    const int height = holder ? holder->GetDisplayHeight() : 0;
    // Loading is tried once, even if it fails, so a missing font is not looked for every frame;
    // the painter then leaves the text out.
    if (!m_FontTried && holder) {
        m_FontTried = true;
        Qv::String name;
        name.format("%n%n", holder->GetFontPath(), Qv::PureString(kFontName));
        m_Font = new GUI::cGUIQVFont();
        m_Font->Create_NoUpload(holder->GetGraphics(), name, true);
        m_Painter.SetFont(m_Font);
    }
    // What the picture shows, so that an unchanged picture is not painted again.
    std::string state = std::to_string(width) + "x" + std::to_string(height) + ":" + (keyboard ? "k" : "e");
    if (keyboard) {
        // Whatever changes the look of the keyboard has to be part of this string; something left
        // out would not show until another part changed.
        state += std::to_string(m_PressedKey) + ":" + std::to_string(keyboard->GetSelectionStart()) + "-" +
                 std::to_string(keyboard->GetSelectionEnd()) + ":" + std::to_string(keyboard->IsShiftPressed()) +
                 std::to_string(keyboard->IsCancelVisible()) + std::to_string(keyboard->GetOrientation()) + ":";
        const Qv::String text = keyboard->getResultString();
        state.append(text.chars() ? text.chars() : "", size_t(text.length()));
        state += ":";
        const std::u16string title = fromUcs2(keyboard->GetTitle());
        state.append(reinterpret_cast<const char*>(title.data()), title.size() * 2);
    } else {
        state.append(entry->GetTypedText().chars() ? entry->GetTypedText().chars() : "",
                     size_t(entry->GetTypedText().length()));
    }
    // m_Dirty is tested too, because Render may return before uploading, or the texture may have
    // been released, with the state unchanged.
    if (state == m_PaintedState && !m_Dirty)
        return true;
    m_PaintedState = state;
    m_Dirty = true;
    m_Painter.Begin(width, height);
    if (keyboard)
        m_Painter.PaintKeyboard(*keyboard, m_PressedKey);
    else
        m_Painter.PaintEntry(entry->GetTypedText());
    return true;
}

// Called with differing flags; the keyboard is drawn only with AfterPostEffect set, so that post
// effects do not alter it.
void cKeyboardViewLayer::Render(int flags)
{
    if (!(Qv::u32(flags) & TOVGUIRender::AfterPostEffect) || !Repaint())
        return;
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    Qv::GraphicsContext* context = holder ? holder->GetGraphicsContext() : nullptr;
    Qv::Graphics* graphics = holder ? holder->GetGraphics() : nullptr;
    const int width = m_Painter.GetWidth(), height = m_Painter.GetHeight();
    if (!context || !graphics || width <= 0 || height <= 0)
        return;
    // Texture objects and filters belong to one context, so a change of context drops the old ones
    // before new ones are made. addNone supplies the copy filter used below as filter 0.
    if (m_FilterContext != context) {
        ReleaseGraphics();
        m_Filters.initialize(*context);
        Qv::addNone(m_Filters);
        m_FilterContext = context;
    }
    // The texture object has the old size and cannot be kept; it is destroyed here and created
    // again below with the new size.
    if (m_Texture.m_width != width || m_Texture.m_height != height) {
        if (m_Texture.getTextureObject(*context) != 0)
            m_Texture.destroyOn(*context);
        m_Texture.m_width = width;
        m_Texture.m_height = height;
        m_Dirty = true;
    }
    if (!m_TextureInRepository) {
        Qv::bitmapRepository.add(m_Texture, false);
        m_TextureInRepository = true;
    }
    const Qv::BitmapManager* manager = context->getBitmapManager();
    // A slot at or beyond the manager's count is not covered by it yet, so the managers are
    // brought up to date before the texture is looked up and created.
    if (manager && m_Texture.m_slot >= manager->getCount())
        Qv::bitmapRepository.updateBitmapManagers();
    // A newly created texture object holds no picture, so an upload is due even if nothing was
    // repainted.
    if (m_Texture.getTextureObject(*context) == 0) {
        m_Texture.createOn(*context);
        m_Dirty = true;
    }
    if (m_Dirty) {
        // The quad's texture rows run from the bottom up.
        const std::vector<Qv::u8>& pixels = m_Painter.GetPixels();
        std::vector<Qv::u8> flipped(pixels.size());
        const size_t row = size_t(width) * 4;
        // Row 0 of the painter is the top, while the quad puts texture coordinate 0 at the bottom;
        // with three rows, row 0 is copied to row 2.
        for (int y = 0; y < height; ++y)
            std::copy_n(&pixels[size_t(y) * row], row, &flipped[size_t(height - 1 - y) * row]);
        m_Texture.setMipmap(*context, 0, flipped.data());
        m_Dirty = false;
    }
    // Reached each time the layer is shown, also when the picture is unchanged, because the frame
    // beneath it is drawn anew.
    Qv::RenderTargetFilter& filter = m_Filters.filter(0);
    filter.setTexture("TextureSampler", m_Texture);
    filter.setLinearFilter("TextureSampler");
    filter.setClampWrap("TextureSampler");
    drawBlended(filter, *context);
}
