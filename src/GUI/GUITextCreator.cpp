/*
 * Breaks text into lines, places them in a box and builds a mesh with one textured quad per
 * visible character. WrapText fills m_Lines and the metrics, SetAlign positions the lines, and
 * GetTextInfo or CreateRenderable then read them, so the calls have to come in this order. The
 * lines point into the text they were made from, which must stay alive until the mesh is built.
 * CreateListText runs the whole chain for bulleted text and tries smaller sizes until it fits. A
 * new layout replaces the one before.
 */
#include "GUI/GUITextCreator.h"

#include <cctype>
#include <cstring>

#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"
#include "scene/modelmaterial.h"
#include "render/dynamicrenderable.h"

#include "GUI/Font/GUIFont.h"
#include "GUI/GUI.h"

namespace GUI {

namespace {

bool IsSpace(Qv::u16 c) { return c == 0x20 || c == 0xA0; }

float Snap(float value, float p) { return cGUITextCreator::SnapToPixels(value, p); }

} // namespace

// Cuts toward zero to whole pixels, with p pixels to the unit. With p = 100, 0.126 is 12.6 pixels
// and gives 0.12. The added 0.001 rescues a product that rounding left just short of a whole
// number: 28.9995 still counts as 29. Without a positive p the value is returned as it is.
float cGUITextCreator::SnapToPixels(float value, float p)
{
    if (p <= 0.0f)
        return value;
    const float pixels = p * value;
    return static_cast<float>(static_cast<int>(pixels + (pixels >= 0.0f ? 1e-3f : -1e-3f))) / p;
}

// The bounds are those of a signed 16-bit number, because WrapText stores the result in one. A NaN
// fails each comparison and therefore ends as 0.
float cGUITextCreator::ClampFontSize(float size)
{
    constexpr float lowest = -32768.0f;
    constexpr float highest = 32767.0f;
    if (size >= lowest && size <= highest)
        return size;
    const float clamped = size > highest ? highest : (size < lowest ? lowest : 0.0f);
    log_gui.log_(Qv::LogWarning, "GUI font size %n out of range, %n used", size, clamped);
    return clamped;
}

float cGUITextCreator::FontScale()
{
    const cGUIParamHolder* holder = gGUI.GetParamHolder();
    return holder ? holder->GetFontScale() : 1.0f;
}

float cGUITextCreator::PixelScale()
{
    const cGUIParamHolder* holder = gGUI.GetParamHolder();
    return holder ? holder->GetVertexToPixelScale() : 100.0f;
}

// ---------------------------------------------------------------------------
// cRenderable

cGUITextCreator::cRenderable::cRenderable(Qv::SimpleDynamicRenderable* renderable, int vertexCapacity,
                                          int indexCapacity, Qv::GraphicsContext* context)
    : m_Renderable(renderable), m_Context(context), m_VertexCapacity(vertexCapacity), m_IndexCapacity(indexCapacity)
{
}

// If either buffer is too small, both take the requested sizes. A renderable with a context is
// taken out of it before the capacities change and uploaded again afterwards.
void cGUITextCreator::cRenderable::Reserve(int vertices, int indices)
{
    if (vertices <= m_VertexCapacity && indices <= m_IndexCapacity)
        return;
    m_VertexCapacity = vertices;
    m_IndexCapacity = indices;
    if (!m_Renderable)
        return;
    if (m_Context)
        m_Renderable->removeFrom(*m_Context);
    m_Renderable->setVertexCapacity(vertices);
    m_Renderable->setIndexCapacity(indices);
    if (m_Context)
        m_Renderable->upload(*m_Context, false);
}

// Reserve comes first because the copies below do no bounds check of their own. The counts are
// kept even when there is no renderable or context to write to. Each lock may fail by itself, so
// each copy and unlock tests its own pointer.
void cGUITextCreator::cRenderable::Write(const sVertex* vertices, int vertexCount, const Qv::u16* indices,
                                         int indexCount)
{
    Reserve(vertexCount, indexCount);
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    if (!m_Renderable || !m_Context)
        return;
    m_Renderable->advanceSet();
    m_LockedVertices = m_Renderable->lockVertexStream(*m_Context, 0);
    m_LockedIndices = m_Renderable->lockIndexStream(*m_Context);
    if (m_LockedVertices && vertexCount > 0)
        std::memcpy(m_LockedVertices, vertices, sizeof(sVertex) * static_cast<std::size_t>(vertexCount));
    if (m_LockedIndices && indexCount > 0)
        std::memcpy(m_LockedIndices, indices, sizeof(Qv::u16) * static_cast<std::size_t>(indexCount));
    if (m_LockedVertices)
        m_Renderable->unlockVertexStream(*m_Context, 0);
    if (m_LockedIndices)
        m_Renderable->unlockIndexStream(*m_Context);
    m_LockedVertices = nullptr;
    m_LockedIndices = nullptr;
    m_Renderable->clearDrawRanges();
    const bool indexed = m_Renderable->m_indexType != Qv::SimpleDynamicRenderable::IndexNone;
    m_Renderable->addDrawRange(Qv::SimpleDynamicRenderable::PrimitiveTriangles, 0, indexed ? indexCount : vertexCount);
}

// ---------------------------------------------------------------------------
// cGUITextCreator

cGUITextCreator::cGUITextCreator()
    : m_Vertices(new sVertex[MaxVertices]), m_Indices(new Qv::u16[MaxIndices]),
      m_ListText(new Qv::u16[MaxListCharacters])
{
}

cGUITextCreator::~cGUITextCreator()
{
    delete[] m_Vertices;
    delete[] m_Indices;
    delete[] m_ListText;
}

float cGUITextCreator::Advance(const cGUIBasicFont* font, Qv::u16 c) const
{
    if (IsSpace(c))
        return m_SpaceWidth;
    return font->GetGlyphInfo(c).m_Advance * m_GlyphScale;
}

// Fills m_Lines with lines that have no position yet. While a line is open its m_Width holds the
// bare advances; CloseLine adds the letter spacing at the end. Without a font the metrics are zero
// and no lines result.
void cGUITextCreator::WrapText(const Qv::PureUcs2& text, const cGUIBasicFont* font, int size, float boxWidth,
                               float, float spacingFactor, bool trimTrailingSpaces, float lineSpacing,
                               bool sizeIsFinal)
{
    m_Trim = trimTrailingSpaces;
    m_Lines.removeAll();
    float scaled = static_cast<float>(size);
    if (!sizeIsFinal)
        scaled *= FontScale();
    scaled = ClampFontSize(scaled);
    m_FontSize = static_cast<Qv::s16>(static_cast<int>(scaled));
    if (!font) {
        m_GlyphScale = m_LineSpacing = m_LetterSpacing = m_SpaceWidth = 0.0f;
        return;
    }
    m_GlyphScale = font->GetScaleMultiplier(m_FontSize) * 0.01f;
    const float p = PixelScale();
    m_LineSpacing = Snap(lineSpacing * m_GlyphScale, p);
    m_LetterSpacing = Snap(spacingFactor * m_GlyphScale * m_SpacingBase, p);
    m_SpaceWidth = Snap(font->GetGlyphInfo(0x20).m_Advance * m_GlyphScale, p);

    const int length = text.length() > 0 ? text.length() : 0;
    const Qv::u16* chars = text.units();
    sTextLine line;
    line.m_First = chars;
    line.m_Height = m_LineSpacing + m_GlyphScale * static_cast<float>(static_cast<int>(font->m_LineHeight));
    const float fullHeight = line.m_Height;
    int visible = 0;
    for (int i = 0; i < length; ++i) {
        const Qv::u16 c = chars[i];
        // The newline belongs to neither line. Two in a row give an empty line that still takes
        // its full height, while one at the very end of the text adds no line, since an empty
        // remainder is not kept after the loop.
        if (c == 0x0A) {
            CloseLine(line);
            m_Lines.add(line);
            line = sTextLine{};
            line.m_First = chars + i + 1;
            line.m_Height = fullHeight;
            continue;
        }
        // Only characters other than spaces count toward the limit, as spaces need no quad. What
        // was laid out before the limit is kept.
        if (!IsSpace(c) && ++visible > MaxVisibleCharacters) {
            log_gui.log_(Qv::LogWarning, "GUI text longer than %n visible characters: the rest is not laid out",
                         MaxVisibleCharacters);
            break;
        }
        ++line.m_Count;
        line.m_Width += Advance(font, c);
        // Five characters have four gaps, hence the count less one. A space can overflow the line
        // as well; BreakLine then cuts right behind it and the next line starts empty.
        if (line.m_Width + static_cast<float>(line.m_Count - 1) * m_LetterSpacing > boxWidth)
            line = BreakLine(line, font);
    }
    if (line.m_Count > 0) {
        CloseLine(line);
        m_Lines.add(line);
    }
    // The line spacing only separates lines, so the last one gives it back: with a glyph height of
    // 10 and a spacing of 2, three lines take 12 + 12 + 10 = 34.
    if (!m_Lines.isEmpty())
        m_Lines.last().m_Height -= m_LineSpacing;
}

// Run it once per line, because each run adds the gaps to the width. With trimming, "Hello " loses
// its last space and that space's width, then gains four gaps for its five letters. A line trimmed
// to nothing gets exactly 0, with no rounding remainder.
void cGUITextCreator::CloseLine(sTextLine& line)
{
    int count = line.m_Count;
    while (count > 0) {
        const Qv::u16 c = line.m_First[count - 1];
        if (IsSpace(c)) {
            if (!m_Trim)
                break;
            --count;
            line.m_Width -= m_SpaceWidth;
        } else if (c == 0x0A) {
            --count;
        } else {
            break;
        }
    }
    line.m_Count = count;
    if (count == 0)
        line.m_Width = 0.0f;
    else
        line.m_Width += static_cast<float>(count - 1) * m_LetterSpacing;
}

// Looks back for the last 0x20 and moves what follows it to a new line; 0xA0 is no place to break.
// If "one tw" overflows, position is 4: "one " stays with its space and "tw" goes on. The finished
// line is closed and added here, so the caller continues with the returned open line.
cGUITextCreator::sTextLine cGUITextCreator::BreakLine(sTextLine& line, const cGUIBasicFont* font)
{
    int position = -1;
    float moved = 0.0f;
    for (int i = line.m_Count - 1; i >= 0; --i) {
        const Qv::u16 c = line.m_First[i];
        if (c == 0x20) {
            position = i + 1;
            break;
        }
        moved += font->GetGlyphInfo(c).m_Advance * m_GlyphScale;
    }
    sTextLine next;
    next.m_Height = line.m_Height;
    if (position >= 0) {
        next.m_First = line.m_First + position;
        next.m_Count = line.m_Count - position;
        next.m_Width = moved;
        line.m_Count = position;
        line.m_Width -= moved;
    } else {
        // Without a space the word is split before its last character, and m_Forced marks the line
        // so that GetTextInfo can report it.
        const Qv::u16 last = line.m_First[line.m_Count - 1];
        const float advance = font->GetGlyphInfo(last).m_Advance * m_GlyphScale;
        next.m_First = line.m_First + line.m_Count - 1;
        next.m_Count = 1;
        next.m_Width = advance;
        line.m_Count -= 1;
        line.m_Width -= advance;
        line.m_Forced = true;
    }
    CloseLine(line);
    m_Lines.add(line);
    return next;
}

// Line positions are offsets from the top left of the box, with y growing downward; text larger
// than the box gets negative ones when centred or set to the bottom or right. Run it once per
// WrapText with bullet alignment, which widens the bullet lines in place and would count the
// indent twice.
void cGUITextCreator::SetAlign(eAlign vertical, eAlign horizontal, float boxWidth, float boxHeight,
                               const Qv::PureUcs2& bullet, float indent)
{
    const int count = m_Lines.getCount();
    sTextLine* lines = m_Lines.getItems();
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
        total += lines[i].m_Height;
    float y = 0.0f;
    switch (vertical) {
    case ALIGN_NONE:
        for (int i = 0; i < count; ++i)
            lines[i].m_Y = 0.0f;
        break;
    case ALIGN_TOP:
    case ALIGN_CENTER:
    case ALIGN_BOTTOM:
        // With a box height of 100 and 40 of text, the first line starts at 0, 30 or 60.
        y = vertical == ALIGN_TOP ? 0.0f : (vertical == ALIGN_CENTER ? (boxHeight - total) / 2.0f : boxHeight - total);
        for (int i = 0; i < count; ++i) {
            lines[i].m_Y = y;
            y += lines[i].m_Height;
        }
        break;
    default:
        Qv::fatalStop("GUI text: vertical alignment not allowed");
    }
    switch (horizontal) {
    case ALIGN_NONE:
    case ALIGN_LEFT:
        for (int i = 0; i < count; ++i)
            lines[i].m_X = 0.0f;
        break;
    case ALIGN_CENTER:
        for (int i = 0; i < count; ++i)
            lines[i].m_X = (boxWidth - lines[i].m_Width) / 2.0f;
        break;
    case ALIGN_RIGHT:
        for (int i = 0; i < count; ++i)
            lines[i].m_X = boxWidth - lines[i].m_Width;
        break;
    case ALIGN_BLOCK_CENTER: {
        float widest = 0.0f;
        for (int i = 0; i < count; ++i)
            if (lines[i].m_Width > widest)
                widest = lines[i].m_Width;
        for (int i = 0; i < count; ++i)
            lines[i].m_X = (boxWidth - widest) / 2.0f;
        break;
    }
    // Hanging indent: a line that begins with the bullet starts at 0 and the wrapped lines after
    // it at the indent. An empty line ends the item, so text after it is back at 0. An empty
    // bullet matches nothing.
    case ALIGN_BULLET: {
        bool open = false;
        const int bulletLength = bullet.length();
        for (int i = 0; i < count; ++i) {
            sTextLine& line = lines[i];
            const bool startsWithBullet =
                bulletLength > 0 && line.m_Count >= bulletLength &&
                std::memcmp(line.m_First, bullet.units(), sizeof(Qv::u16) * static_cast<std::size_t>(bulletLength)) == 0;
            if (startsWithBullet) {
                line.m_X = 0.0f;
                line.m_Width += indent;
                open = true;
            } else if (line.m_Count == 0) {
                line.m_X = 0.0f;
                open = false;
            } else {
                line.m_X = open ? indent : 0.0f;
            }
        }
        break;
    }
    default:
        Qv::fatalStop("GUI text: horizontal alignment not allowed");
    }
}

// Gives the box around the lines: one at x 10 with width 50 and one at x 20 with width 60 reach
// from 10 to 80, so the width is 70. With no lines the defaults remain.
void cGUITextCreator::GetTextInfo(sTextInfo& info) const
{
    info = sTextInfo{};
    const int count = m_Lines.getCount();
    if (count == 0)
        return;
    const sTextLine* lines = m_Lines.getItems();
    float minX = lines[0].m_X;
    float maxRight = lines[0].m_X + lines[0].m_Width;
    for (int i = 0; i < count; ++i) {
        if (lines[i].m_X < minX)
            minX = lines[i].m_X;
        if (lines[i].m_X + lines[i].m_Width > maxRight)
            maxRight = lines[i].m_X + lines[i].m_Width;
        info.m_Height += lines[i].m_Height;
        info.m_Forced = info.m_Forced || lines[i].m_Forced;
    }
    info.m_X = minX;
    info.m_Y = lines[0].m_Y;
    info.m_Width = maxRight - minX;
    info.m_LineCount = count;
}

// Measuring runs a real layout, so it replaces the lines and metrics that were there.
void cGUITextCreator::GetTextInfo(sTextInfo& info, const Qv::PureUcs2& text, const cGUIBasicFont* font, int size,
                                  float boxWidth, float boxHeight, eAlign vertical, eAlign horizontal,
                                  float spacingFactor, bool trim, float lineSpacing, bool sizeIsFinal)
{
    WrapText(text, font, size, boxWidth, boxHeight, spacingFactor, trim, lineSpacing, sizeIsFinal);
    SetAlign(vertical, horizontal, boxWidth, boxHeight, Qv::PureUcs2(), 0.0f);
    GetTextInfo(info);
}

// Spaces only move x and take no vertices. Mesh y points up while line y points down, hence the
// minus sign on top. A null font or an empty layout still writes an empty mesh, which replaces the
// text drawn before.
void cGUITextCreator::CreateRenderable(cRenderable& renderable, const cGUIBasicFont* font)
{
    int vertices = 0;
    int indices = 0;
    const float p = PixelScale();
    const int count = m_Lines.getCount();
    for (int l = 0; l < count && font; ++l) {
        const sTextLine& line = m_Lines[l];
        float x = Snap(line.m_X, p);
        const float top = -Snap(line.m_Y, p);
        const float bottom = top - font->m_LineHeight * m_GlyphScale;
        for (int i = 0; i < line.m_Count; ++i) {
            const Qv::u16 c = line.m_First[i];
            if (IsSpace(c)) {
                x += m_SpaceWidth + m_LetterSpacing;
                continue;
            }
            if (vertices + 4 > MaxVertices || indices + 6 > MaxIndices) {
                log_gui.log_(Qv::LogWarning, "GUI text mesh full at %n characters: the rest is not drawn",
                             MaxVisibleCharacters);
                // Ends the outer loop too, since break leaves only the inner one.
                l = count;
                break;
            }
            const sGlyphInfo& glyph = font->GetGlyphInfo(c);
            const float w = glyph.m_Advance * m_GlyphScale;
            sVertex* v = m_Vertices + vertices;
            v[0] = sVertex{x, top, 0.0f, glyph.m_Left, glyph.m_Top};
            v[1] = sVertex{x, bottom, 0.0f, glyph.m_Left, glyph.m_Bottom};
            v[2] = sVertex{x + w, bottom, 0.0f, glyph.m_Right, glyph.m_Bottom};
            v[3] = sVertex{x + w, top, 0.0f, glyph.m_Right, glyph.m_Top};
            const Qv::u16 base = static_cast<Qv::u16>(vertices);
            Qv::u16* index = m_Indices + indices;
            // Two triangles share the edge from bottom right to top left: the second quad has base
            // 4 and the indices 5, 6, 4 and 6, 7, 4. Both run the same way round, which matters if
            // faces are culled.
            index[0] = static_cast<Qv::u16>(base + 1);
            index[1] = static_cast<Qv::u16>(base + 2);
            index[2] = base;
            index[3] = static_cast<Qv::u16>(base + 2);
            index[4] = static_cast<Qv::u16>(base + 3);
            index[5] = base;
            vertices += 4;
            indices += 6;
            x += w + m_LetterSpacing;
        }
    }
    m_BuiltVertexCount = vertices;
    m_BuiltIndexCount = indices;
    renderable.Write(m_Vertices, vertices, m_Indices, indices);
}

void cGUITextCreator::CreateListText(const Qv::PureUcs2& text, const Qv::PureUcs2& bullet, cRenderable& renderable,
                                     const cGUIBasicFont* font, int fontSize, int minimumFontSize, float boxWidth,
                                     float boxHeight, eAlign vertical, eAlign horizontal, bool trim,
                                     float lineSpacing)
{
    const int length = text.length() > 0 ? text.length() : 0;
    const int bulletLength = bullet.length() > 0 ? bullet.length() : 0;
    // 1. The working copy: each bullet leaves only its last character.
    int copied = 0;
    int bullets = 0;
    bool cut = false;
    for (int i = 0; i < length;) {
        if (copied >= MaxListCharacters) {
            cut = true;
            break;
        }
        // The bullet is matched anywhere in the text, not just at the start of a line. Of a
        // two-character bullet at position 10 the character at 11 is kept, and 11 is noted in
        // m_Bullets. A bullet of one character needs no shortening and is copied like other text.
        const bool isBullet =
            bulletLength >= 2 && length - i >= bulletLength &&
            std::memcmp(text.units() + i, bullet.units(), sizeof(Qv::u16) * static_cast<std::size_t>(bulletLength)) == 0;
        if (isBullet) {
            if (bullets >= MaxBullets) {
                cut = true;
                break;
            }
            m_Bullets[bullets++] = i + bulletLength - 1;
            m_ListText[copied++] = text[i + bulletLength - 1];
            i += bulletLength;
        } else {
            m_ListText[copied++] = text[i++];
        }
    }
    if (cut)
        log_gui.log_(Qv::LogWarning, "GUI list text over %n characters or %n bullets: the rest is not laid out",
                     MaxListCharacters, MaxBullets);
    const Qv::PureUcs2 working(m_ListText, copied);

    // 2. The largest size from the font size down that fits the box.
    int size = static_cast<int>(ClampFontSize(FontScale() * static_cast<float>(fontSize)));
    // Lays out one size with the box narrowed by the bullet's width, which leaves room for the
    // indent. The lines are aligned top left just for the test, and the 0.01 keeps rounding from
    // failing an exact fit. The size already includes the font scale, so WrapText is told that it
    // is final.
    const auto layOut = [&](int s) -> bool {
        const float glyphScale = font ? font->GetScaleMultiplier(s) * 0.01f : 0.0f;
        const float letterSpacing = glyphScale * (font ? font->m_Scale : 1.0f);
        float bulletWidth = 0.0f;
        for (int b = 0; b < bulletLength && font; ++b)
            bulletWidth += letterSpacing + font->GetGlyphInfo(bullet[b]).m_Advance * glyphScale;
        WrapText(working, font, s, boxWidth - bulletWidth, boxHeight, 0.0f, trim, lineSpacing, true);
        SetAlign(ALIGN_TOP, ALIGN_LEFT, boxWidth, boxHeight, Qv::PureUcs2(), 0.0f);
        sTextInfo info;
        GetTextInfo(info);
        m_BulletWidth = bulletWidth;
        return info.m_X >= 0.0f && info.m_Y >= 0.0f && info.m_X + info.m_Width - 0.01f < boxWidth &&
               info.m_Y + info.m_Height - 0.01f < boxHeight;
    };
    // A starting size below the minimum is laid out once as it is. Otherwise 20 with a minimum of
    // 15 tries 20, 18 and 16; if none fits, the lines from 16 remain and are drawn.
    if (size < minimumFontSize) {
        layOut(size);
    } else {
        while (size >= minimumFontSize) {
            if (layOut(size))
                break;
            size -= 2;
        }
    }

    // 3. The bullets back: lines then point into the caller's text.
    int from = 0;
    sTextLine* lines = m_Lines.getItems();
    for (int b = 0; b < bullets; ++b) {
        const int at = m_Bullets[b];
        // Finds the line whose characters match the caller's text from the kept position on.
        // Bullets and lines are in the same order, so the search resumes after the last match.
        // This has to precede the final SetAlign, which recognises bullet lines by the full
        // bullet.
        for (int l = from; l < m_Lines.getCount(); ++l) {
            sTextLine& line = lines[l];
            if (line.m_Count < 1 || at + line.m_Count > length)
                continue;
            if (std::memcmp(line.m_First, text.units() + at, sizeof(Qv::u16) * static_cast<std::size_t>(line.m_Count)) !=
                0)
                continue;
            line.m_First = text.units() + at - (bulletLength - 1);
            line.m_Count += bulletLength - 1;
            from = l + 1;
            break;
        }
    }

    // 4. Alignment with the hanging indent, 5. the mesh.
    SetAlign(vertical, horizontal, boxWidth, boxHeight, bullet, m_BulletWidth - m_LetterSpacing);
    // Has to happen before the function returns, because lines without a restored bullet still
    // point into working.
    CreateRenderable(renderable, font);
}

// The destination's length on entry is the room, so a longer source is cut; afterwards it is the
// number written. From 0xE0 to 0xFD upper case lies 0x20 lower, so 0xE9 becomes 0xC9, but 0xF7 is
// the division sign and stays. toupper gets only codes below 0x80, which are within the range it
// accepts.
void cGUITextCreator::MakeUpper(const Qv::PureUcs2& source, Qv::StaticUcs2& destination)
{
    const int room = destination.length();
    const int n = source.length() < room ? (source.length() > 0 ? source.length() : 0) : room;
    Qv::u16* out = destination.data();
    for (int i = 0; i < n; ++i) {
        const Qv::u16 c = source[i];
        if ((c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFD))
            out[i] = static_cast<Qv::u16>(c - 0x20);
        else if (c < 0x80)
            out[i] = static_cast<Qv::u16>(std::toupper(c));
        else
            out[i] = c;
    }
    destination.setLength(n);
}

} // namespace GUI
