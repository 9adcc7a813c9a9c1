#pragma once
// The single text-layout engine of the GUI (a member of the GUI root): lays
// a UCS-2 text out into lines for a bitmap font, a size and a box, aligns
// and measures them, and builds the text mesh (one quad per visible
// character). Lines break at spaces only; a word wider than the box is cut
// before the character that overflows. No hyphenation, no ellipsis, no line
// limit: callers fit a text by laying it out at smaller sizes.
//
// A layout is valid until the next one; its lines point into the caller's
// text, which must stay alive until the mesh is built and the measurement
// read. Texts from data never overrun the fixed buffers: beyond 1,600
// visible characters (or the list limits) nothing more is laid out, with one
// log line. Layout allocates nothing once the line array has grown.
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

namespace Qv {
class GraphicsContext;
class SimpleDynamicRenderable;
} // namespace Qv

namespace GUI {

class cGUIBasicFont;

class cGUITextCreator {
public:
    static constexpr int MaxVisibleCharacters = 1600;
    static constexpr int MaxVertices = MaxVisibleCharacters * 4;
    static constexpr int MaxIndices = MaxVisibleCharacters * 6;
    static constexpr int MaxBullets = 100;
    static constexpr int MaxListCharacters = 2048;

    enum eAlign {
        ALIGN_NONE = 0,
        ALIGN_TOP = 1,
        ALIGN_CENTER = 2,
        ALIGN_BOTTOM = 3,
        ALIGN_LEFT = 4,
        ALIGN_RIGHT = 5,
        ALIGN_BLOCK_CENTER = 6,
        ALIGN_BULLET = 7,
    };

    struct sTextLine {
        const Qv::u16* m_First = nullptr;
        int m_Count = 0;
        float m_X = 0.0f;
        float m_Y = 0.0f; // downward from the box top
        float m_Width = 0.0f;
        float m_Height = 0.0f;
        bool m_Forced = false; // cut inside a word
    };

    struct sTextInfo {
        float m_X = 0.0f;
        float m_Y = 0.0f;
        float m_Width = 0.0f;
        float m_Height = 0.0f;
        int m_LineCount = 0;
        bool m_Forced = false;
    };

    struct sVertex {
        float x, y, z;
        float u, v;
    };
    static_assert(sizeof(sVertex) == 20, "the text vertex is 20 bytes");

    // The target of a mesh build: a dynamic renderable and its capacities.
    // Without a graphics context (or renderable) only the counts are kept.
    class cRenderable {
    public:
        cRenderable(Qv::SimpleDynamicRenderable* renderable, int vertexCapacity, int indexCapacity,
                    Qv::GraphicsContext* context);
        // Re-creates the buffers with exactly these capacities when either is
        // too small.
        void Reserve(int vertices, int indices);
        // Writes the mesh into the next buffer set and sets the draw range.
        void Write(const sVertex* vertices, int vertexCount, const Qv::u16* indices, int indexCount);

        Qv::SimpleDynamicRenderable* m_Renderable;
        Qv::GraphicsContext* m_Context;
        void* m_LockedVertices = nullptr;
        void* m_LockedIndices = nullptr;
        int m_VertexCount = 0;
        int m_IndexCount = 0;
        int m_VertexCapacity;
        int m_IndexCapacity;
    };

    cGUITextCreator();
    ~cGUITextCreator();
    cGUITextCreator(const cGUITextCreator&) = delete;
    cGUITextCreator& operator=(const cGUITextCreator&) = delete;

    void WrapText(const Qv::PureUcs2& text, const cGUIBasicFont* font, int size, float boxWidth, float boxHeight,
                  float spacingFactor, bool trimTrailingSpaces, float lineSpacing, bool sizeIsFinal);
    void SetAlign(eAlign vertical, eAlign horizontal, float boxWidth, float boxHeight, const Qv::PureUcs2& bullet,
                  float indent);
    void GetTextInfo(sTextInfo& info) const;
    void GetTextInfo(sTextInfo& info, const Qv::PureUcs2& text, const cGUIBasicFont* font, int size, float boxWidth,
                     float boxHeight, eAlign vertical, eAlign horizontal, float spacingFactor, bool trim,
                     float lineSpacing, bool sizeIsFinal);
    void CreateRenderable(cRenderable& renderable, const cGUIBasicFont* font);
    void CreateListText(const Qv::PureUcs2& text, const Qv::PureUcs2& bullet, cRenderable& renderable,
                        const cGUIBasicFont* font, int fontSize, int minimumFontSize, float boxWidth, float boxHeight,
                        eAlign vertical, eAlign horizontal, bool trim, float lineSpacing);
    // Upper case (Latin-1 letters and a to z) into the destination, at most
    // as many characters as its length on entry.
    static void MakeUpper(const Qv::PureUcs2& source, Qv::StaticUcs2& destination);

    const Qv::DynamicArray<sTextLine>& GetLines() const { return m_Lines; }
    float GetGlyphScale() const { return m_GlyphScale; }
    float GetSpaceWidth() const { return m_SpaceWidth; }
    float GetLetterSpacing() const { return m_LetterSpacing; }
    float GetLineSpacing() const { return m_LineSpacing; }
    Qv::s16 GetFontSize() const { return m_FontSize; }
    // The mesh of the last build, as written.
    const sVertex* GetBuiltVertices() const { return m_Vertices; }
    const Qv::u16* GetBuiltIndices() const { return m_Indices; }
    int GetBuiltVertexCount() const { return m_BuiltVertexCount; }
    int GetBuiltIndexCount() const { return m_BuiltIndexCount; }

    // A font size the layout can hold (a signed 16-bit number): the size
    // itself when it fits, else the nearest end of the range (0 for NaN),
    // with one log line.
    static float ClampFontSize(float size);
    // The parameter holder's scales (font 1, vertex-to-pixel 100 without one).
    static float FontScale();
    static float PixelScale();
    // int(p x value) / p: truncated to whole pixels, where a thousandth of a
    // pixel of float rounding error does not lose a pixel.
    static float SnapToPixels(float value, float p);

private:
    float Advance(const cGUIBasicFont* font, Qv::u16 c) const;
    void CloseLine(sTextLine& line);
    // Closes the full line at a break and returns the line that continues.
    sTextLine BreakLine(sTextLine& line, const cGUIBasicFont* font);

    Qv::DynamicArray<sTextLine> m_Lines;
    float m_LetterSpacing = 0.0f;
    float m_LineSpacing = 0.0f;
    float m_SpaceWidth = 0.0f;
    float m_GlyphScale = 0.0f;
    float m_SpacingBase = 0.0f;
    Qv::s16 m_FontSize = 0;
    bool m_Trim = false;

    // The fixed buffers of a mesh build and of a list text.
    sVertex* m_Vertices;
    Qv::u16* m_Indices;
    int m_BuiltVertexCount = 0;
    int m_BuiltIndexCount = 0;
    Qv::u16* m_ListText;
    int m_Bullets[MaxBullets];
    float m_BulletWidth = 0.0f;
};

} // namespace GUI
