/*
 * Gives GUI planes their pictures: a handle finds or loads a plane texture, keeps a counted
 * reference on it and puts it onto the graphics context or takes it off. A handle may begin with
 * just a repository slot or a texture object; Upload or IsLoaded then fills in the texture pointer
 * later. Textures in the bitmap repository are shared between handles, so the reference count
 * decides when a picture leaves it. Refer takes a reference, dropTexture gives it back, and a
 * handle's upload is matched by one removal. The handle's resource entry passes context rebuilds
 * on to Upload and RemoveFrom until Destroy unregisters it.
 */
#include "GUI/GUIQVTexture.h"

#include <cstring>

#include "GUI/GUI.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"
#include "render/bitmaploader.h"
#include "render/bitmaprepository.h"
#include "render/effectmaterial.h"
#include "render/graphicscontext.h"
#include "render/texture.h"
#include "render/uploadrepository.h"
#include "scene/space.h"

namespace {

// The GUI's graphics context once the GUI allows uploads, else null.
Qv::GraphicsContext* uploadContext()
{
    if (!GUI::gGUI.IsInitialized() || !GUI::gGUI.GetParamHolder())
        return nullptr;
    return GUI::gGUI.GetParamHolder()->GetGraphicsContext();
}

// Does not ask IsInitialized, unlike uploadContext: creating and taking off must work whenever a
// context exists, even while uploads are not allowed.
Qv::GraphicsContext* guiContext()
{
    return GUI::gGUI.GetParamHolder() ? GUI::gGUI.GetParamHolder()->GetGraphicsContext() : nullptr;
}

cGUIManagedGraphicsResourceHandler& managedResources() { return GUI::gGUI.GetGraphicsLib().GetResources(); }

// Slots of the engine's own textures (the missing texture): never taken out
// of the repository and never freed from main memory by a handle.
bool isReservedSlot(int slot) { return slot >= 0 && slot < Qv::bitmapRepository.m_reservedCount; }

[[noreturn]] void stopForSpace(const Qv::Fp::Space* space, int surface, const char* what)
{
    // At most 255 bytes of text, so the 256-byte buffer below has room for the closing zero.
    Qv::EmbeddedString<255> text;
    text.format("GUI texture: surface %n of the space %n %n", surface,
                space ? space->getName().view() : Qv::PureString("(none)"), Qv::PureString(what));
    char reason[256];
    std::memcpy(reason, text.chars(), static_cast<std::size_t>(text.length()));
    reason[text.length()] = '\0';
    Qv::fatalStop(reason);
}

// The material of the space's surface with its texture "textureSampler",
// or null.
Qv::EffectMaterial* findSamplerMaterial(const Qv::Fp::Space* space, int surface, Qv::s32& parameter)
{
    // Set before the early return; the index means something only when the result is not null.
    parameter = -1;
    Qv::Fp::Renderable* renderable = space ? space->getRenderable() : nullptr;
    if (!renderable || surface < 0 || surface >= renderable->nSurfaces())
        return nullptr;
    auto* material = dynamic_cast<Qv::EffectMaterial*>(renderable->surface(surface)->material());
    // A null material also gives -1, so the test below returns before the material is
    // dereferenced.
    parameter = material ? material->findParameterIndexByName(Qv::PureString("textureSampler")) : -1;
    if (parameter < 0 || material->m_parameters[parameter].m_type != Qv::EffectMaterial::ParameterTexture)
        return nullptr;
    return material;
}

// As above; stops the program when there is none (a plane that takes
// pictures must have it).
Qv::EffectMaterial& samplerMaterial(Qv::Fp::Space* space, int surface, Qv::s32& parameter)
{
    Qv::EffectMaterial* material = findSamplerMaterial(space, surface, parameter);
    if (!material)
        stopForSpace(space, surface, "has no \"textureSampler\" in its material");
    return *material;
}

// Makes sure the context's bitmap manager has a record for the slot.
void ensureManagerRecord(Qv::GraphicsContext& context, int slot)
{
    // Slots index the manager's records. A slot added to the repository after the manager was last
    // sized lies past its end: with 10 records, slot 10 needs the update and slot 9 does not.
    if (!context.m_bitmapManager || slot >= context.m_bitmapManager->getCount())
        Qv::bitmapRepository.updateBitmapManagers();
}

// A named picture whose pixels left main memory with an upload and which
// no longer exists on the context (its last upload went): another upload
// would make an empty texture. Its file is read again into it, so that
// whoever shows it next shows the picture. A file that no longer reads, or
// reads as another shape, leaves it as it is, with one log line.
void restorePixels(Qv::PlaneTexture& texture)
{
    if (texture.getPixels() || texture.m_slot < 0 || isReservedSlot(texture.m_slot) || !texture.m_name ||
        texture.m_nameLength <= 0)
        return;
    // A use count above 0 means the picture is still on the context, so nothing was lost and the
    // file need not be read. Without a context this cannot be asked, and the file is read.
    if (Qv::GraphicsContext* context = guiContext()) {
        ensureManagerRecord(*context, texture.m_slot);
        Qv::BitmapManager* manager = context->m_bitmapManager;
        if (!manager || texture.m_slot >= manager->getCount() || manager->record(texture.m_slot).m_useCount > 0)
            return;
    }
    const Qv::PureString name(texture.m_name, texture.m_nameLength);
    // Loaded as a separate texture that never enters the repository. The pixels are copied into
    // the existing object because other handles and materials may already point to it.
    Qv::Texture* loaded = Qv::BitmapLoader::sloadTexture(name, nullptr, nullptr);
    auto* fresh = dynamic_cast<Qv::PlaneTexture*>(loaded);
    // The copy below takes its byte count from the fresh texture, so size, format, mip count and
    // target must all agree with what the existing texture describes.
    if (fresh && fresh->getPixels() && fresh->m_width == texture.m_width && fresh->m_height == texture.m_height &&
        fresh->m_format == texture.m_format && fresh->m_mipCount == texture.m_mipCount &&
        fresh->m_target == texture.m_target) {
        const Qv::s32 bytes = fresh->pixelsSizeInBytes();
        texture.createPixels(fresh->m_width, fresh->m_height, static_cast<Qv::PixelFormat>(fresh->m_format),
                             fresh->m_mipCount, bytes);
        std::memcpy(texture.m_pixels, fresh->getPixels(), static_cast<std::size_t>(bytes));
    } else {
        GUI::log_gui.log_(Qv::LogWarning, "GUI texture %n does not read again as it was; it shows empty", name);
    }
    // The temporary goes in either case, also when it loaded as something other than a plane
    // texture.
    if (loaded)
        Qv::Texture::destroy(loaded, nullptr);
}

// Gives back one reference and frees the texture if that was the last; the caller must not use the
// pointer afterwards.
void dropTexture(Qv::PlaneTexture* texture)
{
    if (texture->dropReference())
        Qv::Texture::destroy(texture, nullptr);
}

} // namespace

// ---------------------------------------------------------------------------
// TextureObject

TextureObject::~TextureObject()
{
    DestroyTexture();
    delete[] m_Pixels;
}

void TextureObject::CreateTexture(int width, int height, int format, int mipCount)
{
    DestroyTexture();
    auto* texture = new Qv::PlaneTexture();
    // The object's own reference, separate from the repository's; DestroyTexture gives it back.
    texture->addReference();
    Qv::bitmapRepository.add(*texture, true);
    texture->m_width = width;
    texture->m_height = height;
    texture->m_mipCount = mipCount;
    texture->m_format = format;
    m_Texture = texture;
    Qv::GraphicsContext* context = guiContext();
    if (!context)
        return;
    // Has to follow the add above, which gives the texture its slot, and come before the texture
    // is created on the context.
    ensureManagerRecord(*context, texture->m_slot);
    texture->createOn(*context);
    context->setTextureLinear(texture->getTextureObject(*context), true);
    // Marks that there is something on the context, so that DestroyTexture calls destroyOn only
    // after a real creation.
    m_Created = true;
}

// Harmless without a texture, so CreateTexture and the destructor call it unconditionally. The
// object's reference goes last, because the steps before it still use the texture.
void TextureObject::DestroyTexture()
{
    Qv::PlaneTexture* texture = m_Texture;
    if (!texture)
        return;
    if (m_Created)
        if (Qv::GraphicsContext* context = guiContext())
            texture->destroyOn(*context);
    if (texture->m_slot >= 0)
        Qv::bitmapRepository.remove(*texture);
    // Handles that still show the texture keep it alive until they let go.
    dropTexture(texture);
    m_Created = false;
    m_Texture = nullptr;
}

// The new buffer is zeroed. A size of 0 or less leaves no buffer, a null result and size 0.
// Pointers from an earlier call are dead after this one, even if the size is the same.
Qv::u8* TextureObject::AllocatePixels(int bytes)
{
    delete[] m_Pixels;
    m_Pixels = bytes > 0 ? new Qv::u8[static_cast<std::size_t>(bytes)]() : nullptr;
    m_PixelsSize = bytes > 0 ? bytes : 0;
    return m_Pixels;
}

// ---------------------------------------------------------------------------
// cGUIQVTexture

void cGUIQVTexture::cResourceInterface::OnUpload(Qv::GraphicsContext&) { m_Owner->Upload(); }

// Leaves the handle registered and its slot or texture object in place, so that a following
// OnUpload can put the texture back.
void cGUIQVTexture::cResourceInterface::OnRemoveFrom(Qv::GraphicsContext&) { m_Owner->RemoveFrom(); }

// The copy has its own resource entry and its own reference and starts unregistered; it does not
// take over the source's registration.
cGUIQVTexture::cGUIQVTexture(const cGUIQVTexture& other)
    : m_Slot(other.m_Slot), m_TextureObject(other.m_TextureObject), m_Resource(this)
{
    if (other.m_Texture)
        Refer(other.m_Texture);
    if (other.m_Uploaded)
        Upload();
}

cGUIQVTexture::~cGUIQVTexture()
{
    Destroy();
    m_TextureObject.release();
}

// Does not release a texture held before, so m_Texture must be null here or that reference would
// leak.
void cGUIQVTexture::Refer(Qv::PlaneTexture* texture)
{
    texture->addReference();
    m_Texture = texture;
}

bool cGUIQVTexture::Create(const Qv::PureString& name, bool now)
{
    Qv::EmbeddedString<256> path;
    if (name.firstIndexOf(Qv::PureString("/")) >= 0 || name.firstIndexOf(Qv::PureString("\\")) >= 0 ||
        name.firstIndexOf(Qv::PureString("|")) >= 0) {
        path.set(name);
    } else {
        const Qv::PureString base = GUI::gGUI.GetParamHolder() ? GUI::gGUI.GetParamHolder()->GetGFxPath() : Qv::PureString();
        // Joined without a separator, so the base path must end in one: "gfx/" and "icon" give
        // "gfx/icon", while "gfx" would give "gfxicon".
        path.format("%n%n", base, name);
    }
    // Only the slot is known after this; m_Texture stays null until an upload. True here does not
    // say that the file exists.
    if (!now) {
        m_Slot = Qv::bitmapRepository.addTexture(path.view(), false);
        return true;
    }
    m_Slot = Qv::bitmapRepository.findTexture(path.view());
    if (m_Slot >= 0) {
        if (Qv::bitmapRepository.hasTexture(m_Slot))
            if (auto* texture = dynamic_cast<Qv::PlaneTexture*>(Qv::bitmapRepository.texture(m_Slot))) {
                // A shared texture may have lost its pixels after an earlier upload, so they are
                // read back before this handle shows it.
                restorePixels(*texture);
                Refer(texture);
                return true;
            }
        // Named but not loaded yet: the first upload takes it.
        return true;
    }
    Qv::Texture* loaded = Qv::BitmapLoader::sloadTexture(path.view(), nullptr, nullptr);
    auto* texture = dynamic_cast<Qv::PlaneTexture*>(loaded);
    if (!texture) {
        if (loaded)
            Qv::Texture::destroy(loaded, nullptr);
        GUI::log_gui.log_(Qv::LogWarning, "GUI texture %n does not load; the missing texture shows", path.view());
        // The handle stays usable despite the false answer. The missing texture's reserved slot
        // keeps Destroy from taking it out of the repository.
        auto* missing = dynamic_cast<Qv::PlaneTexture*>(Qv::bitmapRepository.m_missingTexture);
        if (missing) {
            m_Slot = missing->m_slot;
            Refer(missing);
        }
        return false;
    }
    m_Slot = Qv::bitmapRepository.add(*texture, true);
    Refer(texture);
    return true;
}

void cGUIQVTexture::Create(const cGUIQVTexture& other)
{
    // Destroy would empty the source before it is read.
    if (&other == this)
        return;
    Destroy();
    // Copied even without a texture, so a name still waiting for its load resolves in this handle
    // too. The other's texture object is not taken over.
    m_Slot = other.m_Slot;
    if (other.m_Texture)
        Refer(other.m_Texture);
}

void cGUIQVTexture::CreateRef(Qv::PlaneTexture* texture)
{
    // Without this, Destroy could free the very texture passed in when only the repository and
    // this handle hold it.
    if (texture && texture == m_Texture && !m_TextureObject)
        return;
    Destroy();
    if (!texture)
        return;
    m_Slot = texture->m_slot;
    Refer(texture);
    Upload();
}

void cGUIQVTexture::CreateRef(Qv::Fp::Space* space, int surface)
{
    Qv::s32 parameter = -1;
    Qv::EffectMaterial& material = samplerMaterial(space, surface, parameter);
    // Null when the material shows nothing or a texture that is not a plane texture; the handle
    // then ends up empty. Unlike the overload for a plane texture, this one does not upload.
    auto* texture = dynamic_cast<Qv::PlaneTexture*>(material.m_parameters[parameter].texture());
    if (texture && texture == m_Texture && !m_TextureObject)
        return;
    Destroy();
    if (texture) {
        m_Slot = texture->m_slot;
        Refer(texture);
    }
}

void cGUIQVTexture::Set(Qv::SharedPointer<TextureObject> object)
{
    // The object is passed by value, so it outlives this call even if it is the one the handle is
    // releasing.
    Destroy();
    m_TextureObject = object;
    if (m_TextureObject && m_TextureObject->GetTexture()) {
        Refer(m_TextureObject->GetTexture());
        Upload();
    }
}

void cGUIQVTexture::SetPlane(Qv::Fp::Space* space, int surface) const
{
    Qv::s32 parameter = -1;
    Qv::EffectMaterial& material = samplerMaterial(space, surface, parameter);
    // A handle that has not yet taken its texture passes null here.
    material.setParameterValue(parameter, m_Texture);
}

bool cGUIQVTexture::TakesTexture(const Qv::Fp::Space* space, int surface)
{
    Qv::s32 parameter = -1;
    return findSamplerMaterial(space, surface, parameter) != nullptr;
}

// More than a query: it may take a reference and upload. A handle that has only a slot answers
// false until an upload finds its texture.
bool cGUIQVTexture::IsLoaded()
{
    if (m_Texture)
        return true;
    if (!m_TextureObject || !m_TextureObject->GetTexture())
        return false;
    Refer(m_TextureObject->GetTexture());
    if (m_TextureObject->IsCreated() && uploadContext())
        Upload();
    return true;
}

void cGUIQVTexture::Upload()
{
    // One upload per handle at a time, so that a single removeFrom undoes it.
    if (m_Uploaded)
        return;
    if (!m_Texture) {
        Qv::PlaneTexture* texture = nullptr;
        // A texture object takes precedence: while it has no texture the handle waits for it and
        // does not fall back to the slot.
        if (m_TextureObject)
            texture = m_TextureObject->GetTexture();
        else if (m_Slot >= 0 && m_Slot < Qv::bitmapRepository.nTextures())
            texture = dynamic_cast<Qv::PlaneTexture*>(Qv::bitmapRepository.texture(m_Slot));
        // Nothing to show yet (an object without texture, a slot still to load).
        if (!texture)
            return;
        Refer(texture);
    }
    if (Qv::GraphicsContext* context = uploadContext(); context && m_Texture->m_slot >= 0) {
        ensureManagerRecord(*context, m_Texture->m_slot);
        // A texture object's pixels are written by code, so there is no file to read them from.
        if (!m_TextureObject)
            restorePixels(*m_Texture);
        // Reserved textures keep their pixels in main memory whatever the GUI's setting.
        const bool freePixels = GUI::gGUI.FreeTextures() && !isReservedSlot(m_Texture->m_slot);
        m_Texture->upload(*context, freePixels);
        m_Uploaded = true;
    }
    // Also reached when no context took the texture, so a later OnUpload can still put it on.
    // m_Registered keeps the entry from being added twice over repeated RemoveFrom and Upload.
    if (!m_Registered) {
        m_Resource.m_Uploaded = true;
        managedResources().Add(&m_Resource);
        m_Registered = true;
    }
}

// Leaves m_Uploaded and the registration alone, so Upload() still does its full work afterwards.
void cGUIQVTexture::Upload(Qv::UploadRepository& repository)
{
    if (!m_Texture && m_Slot >= 0 && m_Slot < Qv::bitmapRepository.nTextures())
        if (auto* texture = dynamic_cast<Qv::PlaneTexture*>(Qv::bitmapRepository.texture(m_Slot)))
            Refer(texture);
    if (m_Texture)
        repository.add(*m_Texture);
}

void cGUIQVTexture::RemoveFrom()
{
    if (!m_Uploaded)
        return;
    // m_Uploaded is set only with a texture in hand, so m_Texture needs no null check here.
    if (Qv::GraphicsContext* context = guiContext())
        m_Texture->removeFrom(*context);
    m_Uploaded = false;
    // The object may make a new texture before the next upload; holding the old pointer would keep
    // showing the old one.
    if (m_TextureObject) {
        Qv::PlaneTexture* texture = m_Texture;
        m_Texture = nullptr;
        dropTexture(texture);
    }
}

void cGUIQVTexture::Destroy()
{
    if (Qv::PlaneTexture* texture = m_Texture) {
        if (m_Uploaded)
            if (Qv::GraphicsContext* context = guiContext())
                texture->removeFrom(*context);
        // The repository's reference and this handle's: no other handle
        // shows it any more.
        if (texture->getReferenceCount() == 2 && texture->m_slot >= 0 && !isReservedSlot(texture->m_slot) &&
            !m_TextureObject)
            Qv::bitmapRepository.remove(*texture);
        m_Uploaded = false;
        m_Texture = nullptr;
        // With a count of 2, the removal above takes the repository's reference and this drop
        // takes the last, freeing the texture. With 3, another holder remains and the picture
        // stays in the repository.
        dropTexture(texture);
    }
    // The entry is a member of this handle, so it must leave the list before the handle dies or
    // the list would point to freed memory.
    if (m_Registered) {
        managedResources().Remove(&m_Resource);
        m_Resource.m_Uploaded = false;
        m_Registered = false;
    }
    m_TextureObject.release();
    m_Slot = -1;
}
