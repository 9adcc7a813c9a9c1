/*
 * Loads, compares, copies and animates an effect material made of a source text and typed
 * parameters; it reports no passes, so it draws nothing. The constructor reads the parameters
 * before it parses the pass lines of the source, because those lines look parameters up by name.
 * Texture and node parameters start as numbers in word 0, and the two resolve functions turn these
 * into pointers in m_object. A resolved texture holds one reference for each parameter that points
 * to it: copying takes another, and releaseTextures gives it back.
 */
#include "render/maxdxeffectmaterial.h"

#include <cstring>

#include "base/filesystem.h"
#include "base/inputstream.h"
#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"
#include "render/bitmaprepository.h"
#include "render/texture.h"
#include "render/texturerelease.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"

namespace Qv {

namespace {

MaxDxEffectMaterial_creator maxDxCreator;

// Parameters of these types keep a node index in word 0, and the node's address in m_object once
// resolveReferences has run.
bool isNodeType(s32 type) { return type >= 9 && type <= 12; }

[[noreturn]] void stopDrawing() { fatalStop("Max DX effect material: drawing is not supported"); }

[[noreturn]] void stopPassLine(const char *what)
{
    String message("Max DX effect material pass line: ");
    message += PureString(what);
    Fp::stopWithMessage(message);
}

// Compares values, not bits: 0.0 equals -0.0, and a NaN equals nothing, not even the same NaN in a
// copy.
bool floatsEqual(const MaxDxEffectMaterial::Parameter &a, const MaxDxEffectMaterial::Parameter &b, s32 n)
{
    for (s32 i = 0; i < n; ++i)
        if (a.floatAt(i) != b.floatAt(i))
            return false;
    return true;
}

// Compares just the words that the type uses, so leftovers in the other words do not matter. For
// types 8 to 12 the pointer counts as well: a parameter resolved to an object differs from an
// unresolved one with the same index. A type without a case, such as 3, stops the program even
// when name and type agree.
bool parametersEqual(const MaxDxEffectMaterial::Parameter &a, const MaxDxEffectMaterial::Parameter &b)
{
    if (a.m_name != b.m_name || a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case 0:
        return a.m_words[0] == b.m_words[0];
    case 1:
        return floatsEqual(a, b, 1);
    case 2:
        return floatsEqual(a, b, 4);
    case 5:
        return floatsEqual(a, b, 16);
    case 7:
        return (a.m_words[0] & 0xFFu) == (b.m_words[0] & 0xFFu);
    case 8:
    case 9:
    case 10:
    case 11:
        return a.m_words[0] == b.m_words[0] && a.m_object == b.m_object;
    case 12:
        return a.m_words[0] == b.m_words[0] && a.m_words[1] == b.m_words[1] && a.m_object == b.m_object;
    case 13:
        return floatsEqual(a, b, 2);
    case 14:
        return floatsEqual(a, b, 3);
    default:
        fatalStop("Max DX effect material: comparing a parameter of an unsupported type");
    }
}

// The pass-line parser over the source text.
class PassLineReader
{
public:
    PassLineReader(const MaxDxEffectMaterial &material, const char *text, s32 length)
        : m_material(material), m_text(text), m_length(length)
    {
    }

    // Adds one pass for each marker and ignores the text between pass lines. The search goes on
    // from where readLine stopped, so a line is read once. A text without a marker gives no
    // passes.
    void parse(DynamicArray<MaxDxEffectMaterial::PassDescription> &passes)
    {
        // The size less one drops the terminating zero, which leaves 10 characters. The marker
        // ends in a blank, so the first directive begins right at m_position.
        static const char marker[] = "//QVPASS: ";
        const s32 markerLength = s32(sizeof marker - 1);
        for (;;) {
            const s32 at = find(marker, markerLength);
            if (at < 0)
                return;
            m_position = at + markerLength;
            MaxDxEffectMaterial::PassDescription &pass = passes.add();
            readLine(pass);
        }
    }

private:
    s32 left() const { return m_length - m_position; }

    s32 find(const char *marker, s32 markerLength) const
    {
        // The bound keeps the comparison inside the text, which therefore needs no terminating
        // zero.
        for (s32 i = m_position; i + markerLength <= m_length; ++i)
            if (std::memcmp(m_text + i, marker, size_t(markerLength)) == 0)
                return i;
        return -1;
    }

    // Moves the position on a match only, so readLine can try one word after another at the same
    // place. The check of the next character keeps "color" from matching the start of
    // "colorAlpha".
    bool word(const char *w)
    {
        const s32 n = s32(std::strlen(w));
        if (left() < n || std::memcmp(m_text + m_position, w, size_t(n)) != 0)
            return false;
        // A whole word: a blank, a carriage return, a line feed, a quote or the end follows.
        if (left() > n) {
            const char next = m_text[m_position + n];
            if (next != ' ' && next != '\r' && next != '\n' && next != '"')
                return false;
        }
        m_position += n;
        return true;
    }

    // A blank, then a name in double quotes: the text between the quotes.
    PureString quotedName()
    {
        // The position is still on the character after the directive. A quote that follows at
        // once, as in color"x", gets through word() but stops here, since the blank is required.
        if (left() < 2 || m_text[m_position] != ' ' || m_text[m_position + 1] != '"')
            stopPassLine("a name without its opening quote");
        m_position += 2;
        const s32 start = m_position;
        // The name runs to the next quote; there is no escape character, and a line feed does not
        // end it.
        while (m_position < m_length && m_text[m_position] != '"')
            ++m_position;
        if (m_position >= m_length)
            stopPassLine("the text ends without a line feed");
        const PureString name(m_text + start, m_position - start);
        ++m_position;
        return name;
    }

    // Reads directives up to and including the line feed. At least one is required, because the
    // end of the line is tested only after a directive. For example, after the marker, color "A"
    // blendFunction_add sets two fields of the pass and leaves the position at the start of the
    // next line.
    void readLine(MaxDxEffectMaterial::PassDescription &pass)
    {
        for (;;) {
            if (left() < 6)
                stopPassLine("fewer than six characters before a directive");
            if (word("colorAlpha")) {
                const s32 index = m_material.findParameterIndexByName(quotedName());
                // An unknown name or a parameter that is not of type 1 counts as no alpha
                // parameter (-1), whereas an unknown name after "color" is fatal. "texture" also
                // stores -1 for an unknown name.
                pass.m_colorAlphaParameter =
                    index >= 0 && m_material.m_parameters[index].m_type == 1 ? index : -1;
            } else if (word("color")) {
                const s32 index = m_material.findParameterIndexByName(quotedName());
                if (index < 0)
                    stopPassLine("color names no parameter of the material");
                pass.m_colorParameter = index;
            } else if (word("texture")) {
                pass.m_textureParameter = m_material.findParameterIndexByName(quotedName());
            } else if (word("blendFunction_blend")) {
                pass.m_blendFunction = MaxDxEffectMaterial::BlendBlend;
            } else if (word("blendFunction_add")) {
                pass.m_blendFunction = MaxDxEffectMaterial::BlendAdd;
            } else if (word("depthTest_disabled")) {
                pass.m_depthTest = 0;
            } else {
                stopPassLine("an unknown directive");
            }
            // Blanks and carriage returns may separate directives, and lines may end in either
            // style. A tab is not skipped and would be taken for an unknown directive.
            while (m_position < m_length && (m_text[m_position] == ' ' || m_text[m_position] == '\r'))
                ++m_position;
            if (m_position >= m_length)
                stopPassLine("the text ends without a line feed");
            if (m_text[m_position] == '\n') {
                ++m_position;
                return;
            }
        }
    }

    const MaxDxEffectMaterial &m_material;
    const char *m_text;
    s32 m_length;
    // Index of the next unread character, from 0 to m_length.
    s32 m_position = 0;
};

} // namespace

template<>
TypeInfo_WithCreatorDerived<Material_creator>
    TypeInfoableDerived<Fp::kTypeMaxDxEffectMaterial, Material, MaxDxEffectMaterial,
                        MaxDxEffectMaterial_creator>::m_stypeInfo(Fp::kTypeMaxDxEffectMaterial, "MaxDxEffectMaterial",
                                                                  Material::m_stypeInfo, maxDxCreator);

Material *MaxDxEffectMaterial_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new MaxDxEffectMaterial(stream, meta);
}

// Copying the bytes reads the word as a float without breaking the language's aliasing rules; the
// number is not converted.
float MaxDxEffectMaterial::Parameter::floatAt(s32 i) const
{
    float f;
    std::memcpy(&f, &m_words[i], 4);
    return f;
}

void MaxDxEffectMaterial::Parameter::setFloatAt(s32 i, float f) { std::memcpy(&m_words[i], &f, 4); }

// ---------------------------------------------------------------- the record

MaxDxEffectMaterial::MaxDxEffectMaterial(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    const s32 length = Fp::checkModelLength(stream, stream.fread_u32(), "Max DX effect source length");
    if (length > 0) {
        DynamicArray<char> bytes;
        bytes.resize(length);
        stream.fread_(bytes.getItems(), length);
        m_source.set(bytes.getItems(), length);
    }

    const s32 techniques = Fp::readModelCount(stream, 21, "Max DX effect technique count");
    m_techniques.resize(techniques);
    for (TechniqueNode &t : m_techniques) {
        stream.fread_1l(t.m_name);
        t.m_value = stream.fread_u32();
        stream.fread_(t.m_bytes, 16);
    }
    m_currentTechnique = stream.fread_s32();

    const s32 parameters = Fp::readModelCount(stream, 2, "Max DX effect parameter count");
    m_parameters.resize(parameters);
    for (Parameter &p : m_parameters)
        readParameter(stream, meta, p);

    // Has to come last: each pass stores indices into m_parameters, so that array must keep its
    // order from here on.
    parsePasses();
}

// The type decides how many bytes follow it, and a wrong amount would shift every later read of
// the stream. A type without a case takes nothing more.
void MaxDxEffectMaterial::readParameter(InputStream &stream, ModelMeta &meta, Parameter &p)
{
    stream.fread_1l(p.m_name);
    p.m_type = stream.fread_u8();
    auto readWords = [&stream, &p](s32 n) {
        for (s32 i = 0; i < n; ++i)
            p.m_words[i] = stream.fread_u32();
    };
    switch (p.m_type) {
    case 0:
    case 1:
    case 9:
    case 10:
    case 11:
        readWords(1);
        break;
    case 2:
        readWords(4);
        break;
    case 7:
        p.m_words[0] = stream.fread_u8() != 0 ? 1 : 0;
        break;
    case 8: {
        IString name;
        stream.fread_1l(name);
        // As a signed number this is -1, the mark for no texture, and it stays when the name is
        // empty. Otherwise word 0 becomes the repository slot; no reference is taken until
        // resolveBitmapReferences.
        p.m_words[0] = 0xFFFFFFFFu;
        if (!name.isEmpty()) {
            const String path = meta.fullPath(name.view());
            // A texture that is not there loads as missing, as any other.
            p.m_words[0] = u32(bitmapRepository.addTexture(path, false));
        }
        break;
    }
    case 12:
        Fp::stopOnModelFile("Max DX effect material: a parameter record of type 12");
    case 13:
        readWords(2);
        break;
    case 14:
        readWords(3);
        break;
    default:
        break;
    }
}

void MaxDxEffectMaterial::parsePasses()
{
    // Emptied first, so that parsing again replaces the passes instead of adding to them.
    m_passes.removeAll();
    PassLineReader(*this, m_source.chars(), m_source.length()).parse(m_passes);
}

MaxDxEffectMaterial::~MaxDxEffectMaterial() { releaseTextures(); }

// Unresolved parameters hold no reference and are skipped. Clearing m_resolved makes a second call
// do nothing, and word 0 keeps the slot, so the texture can be resolved again.
void MaxDxEffectMaterial::releaseTextures()
{
    for (Parameter &p : m_parameters) {
        if (p.m_type == 8 && p.m_resolved) {
            releaseTexture(p.texture());
            p.m_object = nullptr;
            p.m_resolved = false;
        }
    }
}

// ---------------------------------------------------------------- drawing

// These materials have no programs on this platform: a surface that uses one
// draws nothing (one line at its upload), and nothing stops.
void MaxDxEffectMaterial::upload(GraphicsContext &, bool)
{
    log_qv.log_(LogWarning,
                PureString("Max DX effect material \"%n\" is not drawn on this platform; its surfaces draw nothing"),
                m_name.view());
}
void MaxDxEffectMaterial::removeFrom(GraphicsContext &) {}
s32 MaxDxEffectMaterial::sceneRenderPriority() const
{
    // Multiplied in 64 bits and then clamped to the range of s32: a priority of 600000000 gives
    // 2147483647 instead of wrapping round, and -3 gives -12.
    const s64 priority = s64(m_priority) * 4;
    return priority > 0x7FFFFFFF ? 0x7FFFFFFF : priority < -0x7FFFFFFF - 1 ? s32(-0x7FFFFFFF - 1) : s32(priority);
}
// With a count of 0, a caller that loops over the passes never gets to beginPass or setPass, which
// stop the program.
s32 MaxDxEffectMaterial::nPasses(GraphicsContext &) const { return 0; }
s32 MaxDxEffectMaterial::begin(GraphicsContext &, s32) const { return 0; }
PassParameters_ *MaxDxEffectMaterial::beginPass(GraphicsContext &, s32) const { stopDrawing(); }
void MaxDxEffectMaterial::setPass(Graphics &, PassParameters_ *, const float *, u32) const { stopDrawing(); }

// ---------------------------------------------------------------- references

void MaxDxEffectMaterial::addTo(ModelMeta &meta)
{
    Animatable::addTo(meta);
    Material::addTo(meta);
    for (const Parameter &p : m_parameters) {
        if (p.m_type != 8)
            continue;
        // Once resolved, the texture itself tells its slot; before that, word 0 does. Parameters
        // without a texture add nothing in either state.
        if (p.m_resolved) {
            if (p.texture())
                meta.addTexture(p.texture()->m_slot);
        } else if (s32(p.m_words[0]) != -1) {
            meta.addTexture(s32(p.m_words[0]));
        }
    }
}

void MaxDxEffectMaterial::resolveReferences(ModelMeta &meta)
{
    for (Parameter &p : m_parameters) {
        if (!isNodeType(p.m_type))
            continue;
        // Word 0 is kept, so a copied material, whose pointers still lead to the nodes of its
        // source, can be resolved again with its own model.
        p.m_object = s32(p.m_words[0]) == -1 ? nullptr : &meta.spaceAt(p.m_words[0], "Max DX effect parameter node");
    }
}

// Skips what is already resolved, so running it again takes no second reference. Slot -1 gives a
// null texture but counts as resolved too; any other slot must lie between 0 and the texture count
// less one.
void MaxDxEffectMaterial::resolveBitmapReferences()
{
    for (Parameter &p : m_parameters) {
        if (p.m_type != 8 || p.m_resolved)
            continue;
        const s32 slot = s32(p.m_words[0]);
        Texture *texture = nullptr;
        if (slot != -1) {
            fatalUnless(slot >= 0 && slot < bitmapRepository.nTextures(),
                        "Max DX effect material: texture slot out of range");
            texture = bitmapRepository.texture(slot);
        }
        if (texture)
            texture->addReference();
        p.m_object = texture;
        p.m_resolved = true;
    }
}

// ---------------------------------------------------------------- equality and copies

bool MaxDxEffectMaterial::equals_(const Material &other) const
{
    // The type test has to come before the cast below, which checks nothing itself.
    if (other.getTypeId() != getTypeId() || !equals__(other))
        return false;
    const MaxDxEffectMaterial &o = static_cast<const MaxDxEffectMaterial &>(other);
    if (m_source.length() != o.m_source.length() ||
        (m_source.length() > 0 && std::memcmp(m_source.chars(), o.m_source.chars(), size_t(m_source.length())) != 0))
        return false;
    if (m_currentTechnique != o.m_currentTechnique || m_parameters.getCount() != o.m_parameters.getCount())
        return false;
    // Compared index by index, so the same parameters in another order are not equal. The passes
    // need no comparison: they follow from the source and the parameters' names and types.
    for (s32 i = 0; i < m_parameters.getCount(); ++i)
        if (!parametersEqual(m_parameters[i], o.m_parameters[i]))
            return false;
    return true;
}

void MaxDxEffectMaterial::copyTo_(MaxDxEffectMaterial &target) const
{
    // Without this, copying a material to itself would release its textures before they are
    // copied.
    if (&target == this)
        return;
    Material::copyTo_(target);
    // Has to happen before the parameters are overwritten, or the target's old references would
    // never be given back. A texture used by both materials stays referenced by this one
    // meanwhile.
    target.releaseTextures();
    target.m_source = m_source;
    target.m_techniques = m_techniques;
    target.m_currentTechnique = m_currentTechnique;
    target.m_parameters = m_parameters;
    // The array copy duplicated the pointers without counting them, so each copied texture pointer
    // takes its own reference here. The pass indices stay valid because the parameters keep their
    // order.
    for (Parameter &p : target.m_parameters)
        if (p.m_type == 8 && p.m_resolved && p.texture())
            p.texture()->addReference();
    target.m_passes = m_passes;
}

Material *MaxDxEffectMaterial::clone() const
{
    MaxDxEffectMaterial *copy = new MaxDxEffectMaterial();
    copyTo_(*copy);
    return copy;
}

// ---------------------------------------------------------------- animation

void MaxDxEffectMaterial::animatableSet(s32 parameter, float value)
{
    if (parameter >= 0 && parameter < m_parameters.getCount())
        m_parameters[parameter].setFloatAt(0, value);
}

void MaxDxEffectMaterial::animatableSet(s32 parameter, const Point3_float &value)
{
    if (parameter < 0 || parameter >= m_parameters.getCount())
        return;
    Parameter &p = m_parameters[parameter];
    // The fourth word is not touched, so a type 2 parameter keeps its last float.
    p.setFloatAt(0, value.x);
    p.setFloatAt(1, value.y);
    p.setFloatAt(2, value.z);
}

// With duplicate names the first parameter wins; -1 means that none has the name, which the pass
// lines store or treat as fatal.
s32 MaxDxEffectMaterial::findParameterIndexByName(const PureString &name) const
{
    for (s32 i = 0; i < m_parameters.getCount(); ++i)
        if (m_parameters[i].m_name == name)
            return i;
    return -1;
}

} // namespace Qv
