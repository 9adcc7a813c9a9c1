/*
 * Loads bitmap fonts from files, uploads their textures and hands out glyph records by character
 * code. cGUIFontStorage builds the full name, creates the font, uploads it if a graphics context
 * exists and owns it until Clear. cGUIQVFont works in stages: it checks the file's bytes, copies
 * pixels and glyphs, and uploads later; Destroy takes the graphics to undo the upload too.
 * cGUIEmbeddedFont sits in the same list and passes calls on to an inner cGUIQVFont, which may be
 * absent. Font path, graphics and scale come from gGUI's parameter holder, which may be null.
 */
#include "GUI/Font/GUIFont.h"

#include <cstring>

#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"
#include "base/wholefile.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "render/pixelformat.h"
#include "render/texture.h"

#include "GUI/GUI.h"

namespace GUI {

namespace {

// GetGlyphInfo returns a reference, so the record for a font without glyphs must outlive the call.
const sGlyphInfo gEmptyGlyph{};

// The engine pixel format of a font file's format code; -1 for an unknown code.
Qv::s32 EnginePixelFormat(Qv::u16 code)
{
    switch (code) {
    case 0:
        return Qv::SwappedBC5;
    case 1:
        return Qv::TiledETC1A4;
    case 2:
        return Qv::RGBA8;
    case 3:
        return Qv::DXT5;
    case 5:
        return 88;
    default:
        return -1;
    }
}

// The format a font texture of that engine format is drawn in: the format
// itself when the upload takes it, else the one its decompression gives
// when the upload takes that; -1 when neither.
Qv::s32 DrawablePixelFormat(Qv::s32 format)
{
    // SwappedBC5 is never drawn as it is, even if the upload would take it; it goes on to the
    // decompressed format below.
    if (format != Qv::SwappedBC5 && Qv::isUploadablePixelFormat(format, false))
        return format;
    const Qv::s32 decoded = Qv::decompressedPixelFormat(format, 1);
    return decoded >= 0 && decoded != format && Qv::isUploadablePixelFormat(decoded, false) ? decoded : -1;
}

// Reads little-endian 16-bit numbers, never past the end.
class ByteReader {
public:
    // Keeps only a pointer to the bytes, and Take hands out pointers into them, so the buffer must
    // outlive the reader and whatever Take returned.
    ByteReader(const Qv::u8* bytes, Qv::s64 size) : m_Bytes(bytes), m_Size(size) {}
    bool U16(Qv::u16& value)
    {
        if (m_Size - m_Position < 2)
            return false;
        value = static_cast<Qv::u16>(m_Bytes[m_Position] | (m_Bytes[m_Position + 1] << 8));
        m_Position += 2;
        return true;
    }
    const Qv::u8* Take(Qv::s64 count)
    {
        // Compares with what is left instead of adding to the position, so a huge count cannot
        // overflow. On failure the position stays where it was.
        if (count < 0 || m_Size - m_Position < count)
            return nullptr;
        const Qv::u8* p = m_Bytes + m_Position;
        m_Position += count;
        return p;
    }

private:
    const Qv::u8* m_Bytes;
    Qv::s64 m_Size;
    Qv::s64 m_Position = 0;
};

// A font that cannot be used: the program's own stops naming the file, one
// from outside is refused with one log line.
bool FontFailure(const Qv::PureString& fileName, const char* problem, bool refuse)
{
    // At most 383 characters, which leaves room for the terminator in the 384-byte buffer below.
    Qv::EmbeddedString<383> text;
    text.format("GUI font %n: %n", fileName, Qv::PureString(problem));
    if (refuse) {
        log_gui.log_(Qv::LogError, "%n, refused", text.view());
        return false;
    }
    char reason[384];
    std::memcpy(reason, text.chars(), static_cast<std::size_t>(text.length()));
    reason[text.length()] = '\0';
    Qv::fatalStop(reason);
}

float VertexToPixelScale()
{
    const cGUIParamHolder* holder = gGUI.GetParamHolder();
    // Without a holder the 100 cancels the division by 100 in GetScaleMultiplier, leaving plain
    // size / line height.
    return holder ? holder->GetVertexToPixelScale() : 100.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// cGUIBasicFont

float cGUIBasicFont::GetScaleMultiplier(int size) const
{
    // An empty font has line height 0; a multiplier of 0 avoids the division. For a line height of
    // 32, size 16 and a scale of 100 the result is 0.5.
    if (m_LineHeight <= 0.0f)
        return 0.0f;
    return static_cast<float>(size) / m_LineHeight * VertexToPixelScale() / 100.0f;
}

float cGUIBasicFont::GetTextWidth(const Qv::PureUcs2&, int) const
{
    Qv::fatalStop("GUI font: GetTextWidth is not supported by this font");
}

void cGUIBasicFont::CreateRenderable(int, const Qv::PureUcs2&, const float*, Qv::u16*, float*, int&, int&) const
{
    Qv::fatalStop("GUI font: CreateRenderable is not supported by this font");
}

// ---------------------------------------------------------------------------
// cGUIQVFont

cGUIQVFont::cGUIQVFont()
{
    // The font's own texture: nobody else ever frees it.
    m_PlaneTexture.addReference();
}

cGUIQVFont::~cGUIQVFont()
{
    // With no graphics here, the texture is taken out of the repository but not removed from a
    // graphics context. An owner that has the graphics calls Destroy with it before deleting, as
    // cGUIFontStorage::Clear does.
    Destroy(nullptr);
}

void cGUIQVFont::Reset()
{
    delete[] m_GlyphTable;
    m_GlyphTable = nullptr;
    // An empty glyph array is what makes IsCreated false, and with it Upload does nothing. The
    // upload and repository flags are left alone; Destroy handles those before it calls this.
    m_Glyphs.destroy();
    m_Texture = nullptr;
    m_LineHeight = 0.0f;
}

bool cGUIQVFont::Create_NoUpload(Qv::Graphics* graphics, const Qv::PureString& fileName, bool refuse)
{
    Qv::String bytes;
    if (!Qv::ereadWholeFile(*Qv::fileSystem, fileName, bytes))
        return FontFailure(fileName, "the file is missing or cannot be read", refuse);
    // The parser copies what it keeps, so the file's bytes need to live only until this call
    // returns. The side limit is asked of the driver here because a file that is too large must be
    // refused before any upload.
    return CreateFromBytes(fileName, reinterpret_cast<const Qv::u8*>(bytes.chars()), bytes.length(), refuse,
                           Qv::maxUploadTextureSide(graphics ? &graphics->getContext() : nullptr));
}

bool cGUIQVFont::CreateFromBytes(const Qv::PureString& fileName, const Qv::u8* bytes, Qv::s64 size, bool refuse,
                                 Qv::s32 maxSide)
{
    // Dropping the old glyphs first means that a refused file leaves the font empty rather than
    // holding the previous one.
    Reset();
    ByteReader in(bytes, size);
    Qv::u16 code = 0, width = 0, height = 0;
    if (!in.U16(code) || !in.U16(width) || !in.U16(height))
        return FontFailure(fileName, "the file ends inside its header", refuse);
    const Qv::s32 format = EnginePixelFormat(code);
    if (format < 0)
        return FontFailure(fileName, "unknown texture format code", refuse);
    if (width == 0 || height == 0)
        return FontFailure(fileName, "the texture has no pixels", refuse);
    // What the upload cannot take must be found now, while the file can be
    // named: a pixel format that neither uploads nor decompresses to one that
    // does, and sides the driver would not take (a single level is skipped
    // whole, leaving the text invisible).
    const Qv::s32 drawable = DrawablePixelFormat(format);
    if (drawable < 0)
        return FontFailure(fileName, "the texture's pixel format cannot be drawn", refuse);
    // The size is that of the file's own format, not of the drawable one, since these are the
    // bytes stored in the file. The upper limit is 1 GiB.
    const Qv::s64 pixelBytes = Qv::planePixelsSizeInBytes(format, width, height, 1);
    if (pixelBytes <= 0 || pixelBytes > 0x40000000)
        return FontFailure(fileName, "the texture is too large", refuse);
    if (width > maxSide || height > maxSide)
        return FontFailure(fileName, "the texture is larger than the graphics driver takes", refuse);
    const Qv::u8* pixels = in.Take(pixelBytes);
    if (!pixels)
        return FontFailure(fileName, "the file ends inside the texture", refuse);
    Qv::u16 lineHeight = 0, count = 0;
    if (!in.U16(lineHeight) || !in.U16(count))
        return FontFailure(fileName, "the file ends before the glyph table", refuse);
    if (lineHeight > height)
        return FontFailure(fileName, "the line height exceeds the texture", refuse);
    // Eight bytes per glyph: four 16-bit numbers. Nothing is copied yet; table points into the
    // caller's bytes and is walked twice, once to check and once to build the records.
    const Qv::u8* table = in.Take(Qv::s64(count) * 8);
    if (!table)
        return FontFailure(fileName, "the glyph table does not fit the file", refuse);
    // Every glyph inside the texture before anything is kept.
    for (int i = 0; i < count; ++i) {
        const Qv::u8* g = table + i * 8;
        const int x = g[2] | (g[3] << 8);
        const int y = g[4] | (g[5] << 8);
        const int w = g[6] | (g[7] << 8);
        // The sums are made in int, so two large 16-bit values cannot wrap round and pass. In a
        // texture 256 wide, a glyph at x 250 may be 6 wide (250 + 6 = 256) but not 7.
        if (x + w > width || y + lineHeight > height)
            return FontFailure(fileName, "a glyph lies outside the texture", refuse);
    }

    m_PlaneTexture.createPixels(width, height, static_cast<Qv::PixelFormat>(format), 1, 0);
    std::memcpy(m_PlaneTexture.m_pixels, pixels, static_cast<std::size_t>(pixelBytes));
    // Decompression works on the pixels just copied, so it has to follow the memcpy. It is needed
    // only when the upload does not take the file's format directly.
    if (drawable != format)
        m_PlaneTexture.decompress();
    m_TextureWidth = width;
    m_TextureHeight = height;
    m_FontLineHeight = lineHeight;

    // One record more than the file has, for the space. Its index is count, at most 65535, which
    // still fits the 16-bit table entries. GetGlyphCount takes this extra record off again.
    m_Glyphs.resize_tight(count + 1);
    m_GlyphTable = new Qv::u16[GlyphTableSize];
    // Zero is the index of the first record, so a code the file does not list falls back to the
    // first glyph.
    std::memset(m_GlyphTable, 0, sizeof(Qv::u16) * GlyphTableSize);
    for (int i = 0; i < count; ++i) {
        const Qv::u8* g = table + i * 8;
        const Qv::u16 c = static_cast<Qv::u16>(g[0] | (g[1] << 8));
        const float x = static_cast<float>(g[2] | (g[3] << 8));
        const float y = static_cast<float>(g[4] | (g[5] << 8));
        const float w = static_cast<float>(g[6] | (g[7] << 8));
        sGlyphInfo& record = m_Glyphs[i];
        record.m_Advance = w;
        // Texture coordinates are fractions of the texture's size: x 64 with width 32 in a texture
        // 256 wide gives left 0.25 and right 0.375. The advance stays in pixels.
        record.m_Left = x / m_TextureWidth;
        record.m_Top = y / m_TextureHeight;
        record.m_Right = (x + w) / m_TextureWidth;
        record.m_Bottom = (y + m_FontLineHeight) / m_TextureHeight;
        // When a code occurs twice in the file, the later glyph wins.
        m_GlyphTable[c] = static_cast<Qv::u16>(i);
    }
    sGlyphInfo& space = m_Glyphs[count];
    space = sGlyphInfo{};
    // Truncated to whole pixels: a line height of 32 gives 10. The rectangle stays all zero.
    space.m_Advance = static_cast<float>(static_cast<int>(m_FontLineHeight / 3.0f));
    // Set after the loop so that these entries replace any glyph the file gives for the two codes.
    m_GlyphTable[0x20] = count;
    m_GlyphTable[0xA0] = count;

    m_Texture = &m_PlaneTexture;
    m_LineHeight = m_FontLineHeight;
    m_Scale = 1.0f;
    return true;
}

void cGUIQVFont::Upload(Qv::GraphicsContext& context, bool dropPixels)
{
    if (!IsCreated())
        return;
    // The texture is added to the repository once, however often it is uploaded; the flag also
    // tells Destroy whether there is an entry to remove.
    if (!m_InRepository) {
        Qv::bitmapRepository.add(m_PlaneTexture, true);
        m_InRepository = true;
    }
    m_PlaneTexture.upload(context, dropPixels);
    m_Uploaded = true;
}

void cGUIQVFont::RemoveFrom(Qv::GraphicsContext& context)
{
    // Only the upload is undone. Glyphs and the repository entry stay, so the font still answers
    // GetGlyphInfo and can be uploaded again.
    if (m_Uploaded)
        m_PlaneTexture.removeFrom(context);
    m_Uploaded = false;
}

void cGUIQVFont::Destroy(Qv::Graphics* graphics)
{
    // The order is the reverse of Upload: off the graphics, out of the repository, then the glyph
    // tables. Both flags end up false, so a second call, such as the one from the destructor,
    // repeats neither removal.
    if (m_Uploaded && graphics)
        m_PlaneTexture.removeFrom(graphics->getContext());
    m_Uploaded = false;
    if (m_InRepository) {
        Qv::bitmapRepository.remove(m_PlaneTexture);
        m_InRepository = false;
    }
    Reset();
}

bool cGUIQVFont::HasGlyph(Qv::u16 code) const
{
    return m_GlyphTable && m_GlyphTable[code] != 0;
}

const sGlyphInfo& cGUIQVFont::GetGlyphInfo(Qv::u16 code) const
{
    if (!m_GlyphTable)
        return gEmptyGlyph;
    return m_Glyphs.getItems()[m_GlyphTable[code]];
}

// ---------------------------------------------------------------------------
// cGUIEmbeddedFont

cGUIEmbeddedFont::~cGUIEmbeddedFont()
{
    if (m_OwnsInner)
        delete m_Inner;
}

void cGUIEmbeddedFont::SetInnerFont(cGUIQVFont* font, bool owns)
{
    // Passing the font already held must not delete it; such a call only changes the ownership.
    if (m_OwnsInner && m_Inner != font)
        delete m_Inner;
    m_Inner = font;
    m_OwnsInner = owns && font;
    if (font) {
        // These are copies taken now, because callers read the base fields directly and
        // GetScaleMultiplier uses this object's own line height. If the inner font is loaded again
        // later, SetInnerFont has to be called again to follow it.
        m_Texture = font->m_Texture;
        m_LineHeight = font->m_LineHeight;
        m_Scale = font->m_Scale;
    }
}

bool cGUIEmbeddedFont::IsUploaded() const { return m_Inner && m_Inner->IsUploaded(); }

void cGUIEmbeddedFont::Upload(Qv::GraphicsContext& context, bool dropPixels)
{
    if (m_Inner && !m_Inner->IsUploaded())
        m_Inner->Upload(context, dropPixels);
}

void cGUIEmbeddedFont::RemoveFrom(Qv::GraphicsContext& context)
{
    if (m_Inner && m_Inner->IsUploaded())
        m_Inner->RemoveFrom(context);
}

void cGUIEmbeddedFont::Destroy(Qv::Graphics* graphics)
{
    // An inner font that is not owned is only let go, neither destroyed nor taken off the
    // graphics.
    if (m_Inner && m_OwnsInner) {
        m_Inner->Destroy(graphics);
        delete m_Inner;
    }
    m_Inner = nullptr;
    m_OwnsInner = false;
}

bool cGUIEmbeddedFont::HasGlyph(Qv::u16 code) const { return m_Inner && m_Inner->HasGlyph(code); }

const sGlyphInfo& cGUIEmbeddedFont::GetGlyphInfo(Qv::u16 code) const
{
    return m_Inner ? m_Inner->GetGlyphInfo(code) : gEmptyGlyph;
}

float cGUIEmbeddedFont::GetTextWidth(const Qv::PureUcs2& text, int size) const
{
    // cGUIQVFont has no override of its own, so with an inner font this ends in the base version,
    // which stops the program; only an empty slot returns 0.
    return m_Inner ? m_Inner->GetTextWidth(text, size) : 0.0f;
}

// ---------------------------------------------------------------------------
// cGUIFontStorage

cGUIFontStorage::~cGUIFontStorage() { Clear(); }

void cGUIFontStorage::Clear()
{
    const cGUIParamHolder* holder = gGUI.GetParamHolder();
    Qv::Graphics* graphics = holder ? holder->GetGraphics() : nullptr;
    for (int i = 0; i < m_Fonts.getCount(); ++i) {
        // Destroy comes before delete because the destructors have no graphics to remove the
        // texture with.
        m_Fonts[i].m_Font->Destroy(graphics);
        delete m_Fonts[i].m_Font;
    }
    m_Fonts.destroy();
}

void cGUIFontStorage::FullName(const Qv::PureString& name, NameString& out)
{
    const cGUIParamHolder* holder = gGUI.GetParamHolder();
    const Qv::PureString path = holder ? holder->GetFontPath() : Qv::PureString();
    // Creation and ClaimFontIndex both build names here, so a cut name is still found again. Names
    // that differ only after the cut count as the same font: a path of 100 bytes leaves 28 for the
    // name.
    out.format("%n%n", path, name);
    if (path.length() + name.length() > MaxNameLength)
        log_gui.log_(Qv::LogWarning, "GUI font name %n%n longer than 128 bytes, cut", path, name);
}

void cGUIFontStorage::UploadNew(cGUIBasicFont& font)
{
    const cGUIParamHolder* holder = gGUI.GetParamHolder();
    Qv::GraphicsContext* context = holder ? holder->GetGraphicsContext() : nullptr;
    // Without a context the font just stays not uploaded, and a later cGUIFontStorage::Upload
    // picks it up.
    if (context)
        font.Upload(*context, false);
}

bool cGUIFontStorage::CreateQVFont(const Qv::PureString& fileName, bool refuse)
{
    NameString fullName;
    FullName(fileName, fullName);
    // A name already registered counts as success, and the file is not read again.
    if (FindFont(fullName.view()) >= 0)
        return true;
    const cGUIParamHolder* holder = gGUI.GetParamHolder();
    cGUIQVFont* font = new cGUIQVFont;
    if (!font->Create_NoUpload(holder ? holder->GetGraphics() : nullptr, fullName.view(), refuse)) {
        delete font;
        return false;
    }
    // The font joins the list only once it has loaded, so a refused file leaves no entry. From
    // there on the storage owns it.
    UploadNew(*font);
    sGuiFontInstance& entry = m_Fonts.add(sGuiFontInstance{});
    entry.m_Name = fullName.view();
    entry.m_Font = font;
    return true;
}

bool cGUIFontStorage::CreateEmbeddedFont(const Qv::PureString& name, const Qv::PureString& defaultFile, bool refuse)
{
    NameString fullName;
    FullName(name, fullName);
    if (FindFont(fullName.view()) >= 0)
        return true;
    cGUIEmbeddedFont* font = new cGUIEmbeddedFont;
    bool ok = true;
    if (!defaultFile.isEmpty()) {
        NameString defaultName;
        FullName(defaultFile, defaultName);
        // A default file that does not exist is no failure: the slot is registered empty and the
        // result is true.
        if (Qv::fileSystem->exists(defaultName.view())) {
            const cGUIParamHolder* holder = gGUI.GetParamHolder();
            cGUIQVFont* inner = new cGUIQVFont;
            if (inner->Create_NoUpload(holder ? holder->GetGraphics() : nullptr, defaultName.view(), refuse)) {
                UploadNew(*inner);
                // The inner font belongs to the slot and gets no entry of its own in m_Fonts, so
                // it cannot be claimed by its file name.
                font->SetInnerFont(inner, true);
            } else {
                delete inner;
                ok = false;
            }
        }
    }
    // The slot is added even when its default file was refused. The result is then false, but the
    // name is taken, and a second call with it returns true.
    sGuiFontInstance& entry = m_Fonts.add(sGuiFontInstance{});
    entry.m_Name = fullName.view();
    entry.m_Font = font;
    return ok;
}

int cGUIFontStorage::ClaimFontIndex(const Qv::PureString& name) const
{
    NameString fullName;
    FullName(name, fullName);
    // Gives -1 for an unknown name, which ClaimFont turns into null. Fonts are added at the end
    // and removed only all together by Clear, so an index holds until then.
    return FindFont(fullName.view());
}

cGUIBasicFont* cGUIFontStorage::ClaimFont(int index) const
{
    if (index < 0 || index >= m_Fonts.getCount())
        return nullptr;
    return m_Fonts[index].m_Font;
}

int cGUIFontStorage::FindFont(const Qv::PureString& fullName) const
{
    for (int i = 0; i < m_Fonts.getCount(); ++i)
        if (Qv::PureString(m_Fonts[i].m_Name) == fullName)
            return i;
    return -1;
}

void cGUIFontStorage::Upload()
{
    const cGUIParamHolder* holder = gGUI.GetParamHolder();
    Qv::GraphicsContext* context = holder ? holder->GetGraphicsContext() : nullptr;
    if (!context)
        return;
    // An embedded slot without an inner font reports that it is not uploaded each time, but its
    // Upload then does nothing.
    for (int i = 0; i < m_Fonts.getCount(); ++i)
        if (!m_Fonts[i].m_Font->IsUploaded())
            m_Fonts[i].m_Font->Upload(*context, holder->FreeTexturesFromMainMemory());
}

} // namespace GUI
