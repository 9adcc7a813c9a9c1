/*
 * Turns the dot buffer into 4-4-4-4 texels in a staging image and uploads that image into one of
 * two textures. The frame and the dots are separate passes: initialize writes the frame for a
 * mode, and refresh then overwrites the dot area and the frame texels touching it. The constructor
 * registers the textures, initialize creates them on the graphics context, and refresh uploads
 * only into a texture that exists there. The picture function runs the same two passes on a buffer
 * of its own, so it needs no graphics context.
 */
#include "dotmatrix_display.h"

#include <bit>
#include <cstring>

#include "display_manager.h"
#include "dotmatrix_palette.h"
#include "render/bitmaprepository.h"
#include "render/effectmaterial.h"
#include "render/graphicscontext.h"

// ---------------------------------------------------------------- the image

namespace {

constexpr Qv::u16 texelOpaque = 0x000F;
constexpr Qv::u16 texelFrame = 0x000A;
// The level that stands for the frame's inner texels beside the dot area:
// every shade of it is texelFrame.
constexpr Qv::s32 frameLevel = 3;

// The shade (0..3) of every texel of a dot's block, row by row.
const Qv::u8 blockShades1[1] = {3};
const Qv::u8 blockShades2[4] = {0, 1, 1, 2};
const Qv::u8 blockShades3[9] = {2, 1, 2, 1, 0, 1, 2, 1, 2};

// What a texel of a row of the dot area, frame columns included (columns
// 2 .. W + 3), shows: the dot of the row (128 for the frame) and the column
// inside the dot's block.
struct ColumnSource {
    // The frame's marker 128 is one past the last dot index 127 and still fits the byte.
    Qv::u8 dot;
    Qv::u8 column;
};

struct ColumnMap {
    ColumnSource columns[dotMatrixWidth * 3 + 2];

    // In mode 2, texel t = 5 of the dot area is dot 2, column 1 of its block, and is stored at
    // columns[6] because the left frame column takes entry 0.
    explicit ColumnMap(Qv::s32 mode)
    {
        const Qv::s32 w = dotMatrixWidth * mode;
        columns[0] = ColumnSource{dotMatrixWidth, 0};
        for (Qv::s32 t = 0; t < w; ++t)
            columns[t + 1] = ColumnSource{Qv::u8(t / mode), Qv::u8(t % mode)};
        columns[w + 1] = ColumnSource{dotMatrixWidth, 0};
    }
};

const ColumnMap& columnMap(Qv::s32 mode)
{
    // Built on the first call and shared afterwards. The mode must already be 1, 2 or 3, as
    // dotMatrixBlockSize returns it; a raw render mode of -1 would index outside the array.
    static const ColumnMap maps[3] = {ColumnMap(1), ColumnMap(2), ColumnMap(3)};
    return maps[mode - 1];
}

const Qv::u8* blockShades(Qv::s32 mode)
{
    return mode == 1 ? blockShades1 : mode == 2 ? blockShades2 : blockShades3;
}

// Two texels as they lie in memory, the first at the lower address.
inline Qv::u32 texelPair(Qv::u16 first, Qv::u16 second)
{
    // The pair is copied to memory as one 32-bit value, so the half that holds the first texel
    // depends on the byte order.
    if constexpr (std::endian::native == std::endian::little)
        return Qv::u32(first) | Qv::u32(second) << 16;
    else
        return Qv::u32(first) << 16 | Qv::u32(second);
}

} // namespace

void writeDotMatrixFrame(Qv::u16* texels, Qv::s32 mode)
{
    const Qv::s32 m = dotMatrixBlockSize(mode);
    const Qv::s32 w = dotMatrixWidth * m;
    const Qv::s32 h = dotMatrixHeight * m;
    // The whole image is cleared, not just the used area, so going from mode 3 to mode 1 leaves no
    // texels of the larger frame behind.
    std::memset(texels, 0, dotMatrixStagingBytes);
    for (Qv::s32 y = 0; y < h + 6; ++y) {
        Qv::u16* row = texels + y * dotMatrixTextureWidth;
        for (Qv::s32 x = 0; x < w + 6; ++x) {
            // In mode 1 (w = 128) columns 0, 1, 132 and 133 become opaque, and columns 2 and 131
            // take the frame texel. The outer test must come first: row 2 also crosses the outer
            // columns, which have to stay opaque.
            if (x < 2 || x > w + 3 || y < 2 || y > h + 3)
                row[x] = texelOpaque;
            else if (x == 2 || x == w + 3 || y == 2 || y == h + 3)
                row[x] = texelFrame;
        }
    }
}

void convertDotMatrixDots(Qv::u16* texels, const Qv::u8* dots, const DotMatrixPalette& palette, Qv::s32 mode)
{
    const Qv::s32 m = dotMatrixBlockSize(mode);
    // The twelve shades once, and the frame's.
    Qv::u16 shades[4][4];
    for (Qv::s32 level = 0; level < DotMatrixPalette::levels; ++level)
        for (Qv::s32 shade = 0; shade < DotMatrixPalette::shades; ++shade)
            shades[level][shade] =
                dotMatrixTexel(palette.colours + (level * DotMatrixPalette::shades + shade) * 4);
    // Giving the frame a level of its own lets the inner loop treat its two columns like dots,
    // without a branch.
    for (Qv::u16& shade : shades[frameLevel])
        shade = texelFrame;

    const ColumnSource* columns = columnMap(m).columns;
    const Qv::u8* pattern = blockShades(m);
    // Columns 2 .. W + 3 as pairs: the first starts at an even column, so
    // every pair is one aligned 4-byte store.
    const Qv::s32 pairs = (dotMatrixWidth * m + 2) / 2;
    Qv::u8 levels[dotMatrixWidth + 1];
    levels[dotMatrixWidth] = frameLevel;
    for (Qv::s32 y = 0; y < dotMatrixHeight; ++y) {
        const Qv::u8* row = dots + y * dotMatrixWidth;
        // Larger values are mapped to 0 before they serve as an index: 3 would pick the frame's
        // texel, and anything above would read beyond the shade table.
        for (Qv::s32 x = 0; x < dotMatrixWidth; ++x)
            levels[x] = row[x] < DotMatrixPalette::levels ? row[x] : 0;
        for (Qv::s32 r = 0; r < m; ++r) {
            const Qv::u8* shadeRow = pattern + r * m;
            // The row starts at column 2, one before the first dot, so that the store is aligned.
            // This rewrites the frame columns 2 and W + 3 with the value they already have; in
            // mode 1 that is 130 texels in 65 pairs.
            Qv::u8* out = reinterpret_cast<Qv::u8*>(texels + (3 + y * m + r) * dotMatrixTextureWidth + 2);
            for (Qv::s32 j = 0; j < pairs; ++j) {
                const ColumnSource a = columns[2 * j];
                const ColumnSource b = columns[2 * j + 1];
                const Qv::u32 pair = texelPair(shades[levels[a.dot]][shadeRow[a.column]],
                                               shades[levels[b.dot]][shadeRow[b.column]]);
                // Copying through memcpy avoids accessing 16-bit texels through a 32-bit pointer,
                // which the aliasing rules forbid.
                std::memcpy(out + 4 * j, &pair, 4);
            }
        }
    }
}

DotMatrixPicture dotMatrixPicture(const Qv::u8* dots, const DotMatrixPalette& palette, Qv::s32 mode)
{
    // Must have the full texture size even for a small mode, because writing the frame clears
    // dotMatrixStagingBytes.
    std::vector<Qv::u16> staging(size_t(dotMatrixTextureWidth) * dotMatrixTextureHeight);
    writeDotMatrixFrame(staging.data(), mode);
    convertDotMatrixDots(staging.data(), dots, palette, mode);
    const int m = dotMatrixBlockSize(mode);
    DotMatrixPicture picture;
    picture.width = dotMatrixWidth * m + 6;
    picture.height = dotMatrixHeight * m + 6;
    picture.rgba.reserve(size_t(picture.width) * size_t(picture.height) * 4);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Multiplying by 17 spreads 0..15 evenly over 0..255: the frame's alpha 10 becomes 170
            // and 15 becomes 255. The shifts run from red down to alpha, which gives the RGBA byte
            // order.
            const Qv::u16 t = staging[size_t(y) * dotMatrixTextureWidth + size_t(x)];
            for (int shift : {12, 8, 4, 0})
                picture.rgba.push_back(Qv::u8(17 * ((t >> shift) & 15)));
        }
    return picture;
}

// ---------------------------------------------------------------- the display

namespace {

Qv::GraphicsContext* graphicsContext()
{
    return displayManager.m_GraphicsContext;
}

// Whether the texture exists on the context (between initialize and removeFrom).
bool isOn(const Qv::PlaneTexture& texture, const Qv::GraphicsContext& context)
{
    // The slot is compared with the manager's count before the texture object is asked for, since
    // a slot can be newer than the context's records.
    const Qv::BitmapManager* manager = context.getBitmapManager();
    return manager && texture.m_slot >= 0 && texture.m_slot < manager->getCount() &&
           texture.getTextureObject(context) != 0;
}

} // namespace

DotMatrixDisplay::DotMatrixDisplay() : texels(new Qv::u8[2 * dotMatrixStagingBytes])
{
    std::memset(texels, 0, 2 * dotMatrixStagingBytes);
    for (Qv::PlaneTexture& texture : textures) {
        texture.m_width = dotMatrixTextureWidth;
        texture.m_height = dotMatrixTextureHeight;
        texture.m_mipCount = 1;
        texture.m_format = Qv::RGBA4444;
        // The display owns its textures: the references of the repository
        // and of materials never destroy them.
        texture.addReference();
        Qv::bitmapRepository.add(texture, false);
    }
}

DotMatrixDisplay::~DotMatrixDisplay()
{
    for (Qv::PlaneTexture& texture : textures)
        if (texture.m_slot >= 0)
            Qv::bitmapRepository.remove(texture);
    delete[] texels;
}

void DotMatrixDisplay::initialize(int mode)
{
    if (Qv::GraphicsContext* context = graphicsContext()) {
        // Slots taken since the context's last upload have no record there yet.
        const Qv::BitmapManager* manager = context->getBitmapManager();
        // This has to come before the loop, because isOn reports a texture whose slot has no
        // record as absent.
        if (manager && (textures[0].m_slot >= manager->getCount() || textures[1].m_slot >= manager->getCount()))
            Qv::bitmapRepository.updateBitmapManagers();
        for (Qv::PlaneTexture& texture : textures) {
            if (!isOn(texture, *context))
                texture.createOn(*context);
            context->setTextureLinear(texture.getTextureObject(*context), true);
        }
    }
    renderMode = mode;
    // Also wipes the dot area, so after a change of mode the staging image shows no dots until the
    // next refresh.
    writeDotMatrixFrame(stagingTexels(), mode);
    // The first refresh switches before it uploads, so it goes into texture 1.
    currentTexture = 0;
}

void DotMatrixDisplay::removeFrom()
{
    Qv::GraphicsContext* context = graphicsContext();
    if (!context)
        return;
    // The slots in the repository are kept, so a later initialize can create the textures again. A
    // second call finds nothing on the context and does nothing.
    for (Qv::PlaneTexture& texture : textures)
        if (isOn(texture, *context))
            texture.destroyOn(*context);
}

void DotMatrixDisplay::refresh(const unsigned char* dots, const DotMatrixPalette& palette)
{
    // The switch comes before the upload, so currentTexture names the newest picture when
    // setOnMaterial follows. It happens even when there is no context to upload to.
    currentTexture = currentTexture == 0 ? 1 : 0;
    convertDotMatrixDots(stagingTexels(), dots, palette, renderMode);
    Qv::GraphicsContext* context = graphicsContext();
    Qv::PlaneTexture& texture = textures[currentTexture];
    if (context && isOn(texture, *context))
        texture.setMipmap(*context, 0, texels);
}

void DotMatrixDisplay::refresh(const unsigned char* dots, const DotMatrixPalette* palette)
{
    // Without dots or palette the current texture is not switched either, so the last uploaded
    // picture stays the one to draw.
    if (dots && palette)
        refresh(dots, *palette);
}

void DotMatrixDisplay::setOnMaterial(Qv::EffectMaterial& material)
{
    const Qv::s32 index = material.findParameterIndexByName(Qv::PureString("textureSampler"));
    if (index < 0 || material.m_parameters[index].m_type != Qv::EffectMaterial::ParameterTexture)
        return;
    // The material gets one particular texture, so this call has to be repeated after each refresh
    // to follow the switch.
    material.setParameterValue(index, &textures[currentTexture]);
}
