#pragma once
// The GUI's bitmap fonts: a texture of glyph images and a table from every
// 16-bit character code to a glyph rectangle and advance.
//
// Font file (all numbers unsigned 16-bit little-endian, no magic): format
// code (0, 1, 2, 3 or 5), texture width, height, the texture's pixels (the
// engine's byte count for that format and size, one level), line height,
// glyph count n, then n glyphs of code, x, y, width. A glyph's rectangle is
// x to x + width and y to y + line height in the texture.
//
// Every code without a glyph of its own draws as the file's first glyph;
// the space and the no-break space advance int(line height / 3) pixels and
// draw nothing, whatever the file says of them.
//
// The program's own fonts must load: a damaged one stops the program at
// load, naming the file. Fonts from outside are refused instead (one log
// line, nothing loaded).
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"
#include "render/texture.h"

namespace Qv {
class Graphics;
class GraphicsContext;
} // namespace Qv

namespace GUI {

struct sGlyphInfo {
    float m_Advance = 0.0f; // pixels; also the rectangle's width
    float m_Left = 0.0f;
    float m_Top = 0.0f;
    float m_Right = 0.0f;
    float m_Bottom = 0.0f;
};

class cGUIBasicFont {
public:
    virtual ~cGUIBasicFont() = default;
    virtual bool IsUploaded() const = 0;
    virtual void Upload(Qv::GraphicsContext& context, bool dropPixels) = 0;
    virtual void RemoveFrom(Qv::GraphicsContext& context) = 0;
    virtual void Destroy(Qv::Graphics* graphics) = 0;
    virtual bool HasGlyph(Qv::u16 code) const = 0;
    virtual const sGlyphInfo& GetGlyphInfo(Qv::u16 code) const = 0;
    // size / line height x the vertex-to-pixel scale / 100.
    virtual float GetScaleMultiplier(int size) const;
    // No font of this system measures or builds text itself: both stop.
    virtual float GetTextWidth(const Qv::PureUcs2& text, int size) const;
    virtual void CreateRenderable(int size, const Qv::PureUcs2& text, const float* position, Qv::u16* indices,
                                  float* vertices, int& vertexCount, int& indexCount) const;

    Qv::Texture* m_Texture = nullptr;
    float m_LineHeight = 0.0f;
    float m_Scale = 1.0f;
};

class cGUIQVFont : public cGUIBasicFont {
public:
    static constexpr int GlyphTableSize = 65536;

    cGUIQVFont();
    ~cGUIQVFont() override;
    cGUIQVFont(const cGUIQVFont&) = delete;
    cGUIQVFont& operator=(const cGUIQVFont&) = delete;

    // Reads the font file through the global file system. A missing or
    // damaged file, a texture whose pixel format cannot be drawn or whose
    // sides the graphics' driver does not take stops the program naming it,
    // unless refuse is set: then one log line and false, and the font stays
    // empty.
    bool Create_NoUpload(Qv::Graphics* graphics, const Qv::PureString& fileName, bool refuse = false);
    // The same from the file's bytes (name for messages), with the longest
    // texture side the upload takes.
    bool CreateFromBytes(const Qv::PureString& fileName, const Qv::u8* bytes, Qv::s64 size, bool refuse,
                         Qv::s32 maxSide = Qv::maxTextureSide);

    bool IsUploaded() const override { return m_Uploaded; }
    void Upload(Qv::GraphicsContext& context, bool dropPixels) override;
    void RemoveFrom(Qv::GraphicsContext& context) override;
    void Destroy(Qv::Graphics* graphics) override;
    bool HasGlyph(Qv::u16 code) const override;
    const sGlyphInfo& GetGlyphInfo(Qv::u16 code) const override;

    bool IsCreated() const { return !m_Glyphs.isEmpty(); }
    int GetGlyphCount() const { return m_Glyphs.getCount() - 1; }
    Qv::PlaneTexture& GetPlaneTexture() { return m_PlaneTexture; }

    Qv::PlaneTexture m_PlaneTexture;
    bool m_Uploaded = false;
    bool m_InRepository = false;
    float m_TextureWidth = 0.0f;
    float m_TextureHeight = 0.0f;
    float m_FontLineHeight = 0.0f;
    // Record index per code: 128 KiB, one access per glyph.
    Qv::u16* m_GlyphTable = nullptr;
    // The file's glyphs in file order, then the space record.
    Qv::DynamicArray<sGlyphInfo> m_Glyphs;

private:
    void Reset();
};

// A named font slot that forwards to an inner bitmap font, or stays empty.
class cGUIEmbeddedFont : public cGUIBasicFont {
public:
    cGUIEmbeddedFont() = default;
    ~cGUIEmbeddedFont() override;
    cGUIEmbeddedFont(const cGUIEmbeddedFont&) = delete;
    cGUIEmbeddedFont& operator=(const cGUIEmbeddedFont&) = delete;

    // Takes the inner font (owned when owns is set) and copies its base fields.
    void SetInnerFont(cGUIQVFont* font, bool owns);
    cGUIQVFont* GetInnerFont() const { return m_Inner; }

    bool IsUploaded() const override;
    void Upload(Qv::GraphicsContext& context, bool dropPixels) override;
    void RemoveFrom(Qv::GraphicsContext& context) override;
    void Destroy(Qv::Graphics* graphics) override;
    bool HasGlyph(Qv::u16 code) const override;
    // Without an inner font: the empty record (nothing is drawn with it).
    const sGlyphInfo& GetGlyphInfo(Qv::u16 code) const override;
    float GetTextWidth(const Qv::PureUcs2& text, int size) const override;

    cGUIQVFont* m_Inner = nullptr;
    bool m_OwnsInner = false;
};

class cGUIFontStorage {
public:
    static constexpr int MaxNameLength = 128;
    using NameString = Qv::EmbeddedString<MaxNameLength>;

    struct sGuiFontInstance {
        Qv::String m_Name;
        cGUIBasicFont* m_Font = nullptr;
    };

    cGUIFontStorage() = default;
    ~cGUIFontStorage();
    cGUIFontStorage(const cGUIFontStorage&) = delete;
    cGUIFontStorage& operator=(const cGUIFontStorage&) = delete;

    void Initialize() {}
    // The font path and the file name: read, uploaded at once when a
    // graphics context exists, registered; once per name. Refuse: see
    // cGUIQVFont (false when refused).
    bool CreateQVFont(const Qv::PureString& fileName, bool refuse = false);
    // A font slot of the name; its inner font from the default file when
    // that exists.
    bool CreateEmbeddedFont(const Qv::PureString& name, const Qv::PureString& defaultFile, bool refuse = false);
    int ClaimFontIndex(const Qv::PureString& name) const;
    // Null for an index that no font has.
    cGUIBasicFont* ClaimFont(int index) const;
    int FindFont(const Qv::PureString& fullName) const;
    // Uploads every font that is not uploaded.
    void Upload();
    int GetCount() const { return m_Fonts.getCount(); }
    // Deletes every font.
    void Clear();

    Qv::DynamicArray<sGuiFontInstance> m_Fonts;

private:
    // The font path in front of the name (cut to 128 bytes, one log line).
    static void FullName(const Qv::PureString& name, NameString& out);
    static void UploadNew(cGUIBasicFont& font);
};

} // namespace GUI
