#pragma once
// GUI textures: the handle through which the GUI and the game put pictures
// on planes of GUI models (cGUIQVTexture), and the texture whose pixels code
// fills at run time (TextureObject).
//
// A handle refers to one engine texture and holds a reference on it: a
// texture loaded by name (shared through the bitmap repository, now or at
// the engine's next texture load), the texture a model's material shows, a
// given plane texture, or a texture object's texture. Once uploaded the
// handle registers with the GUI's managed graphics resources, so that the
// texture goes onto the graphics context again when the context is rebuilt.
// Main thread only.
#include "base/purestring.h"
#include "base/sharedobject.h"
#include "base/qvtypes.h"

#include "GUI/GUIManagedGraphicsResource.h"

namespace Qv {
class GraphicsContext;
class PlaneTexture;
class UploadRepository;
namespace Fp {
class Space;
}
} // namespace Qv

// A texture made at run time; its user writes the pixels (through the
// engine texture's level operations). Shared through Qv::SharedPointer.
class TextureObject : public Qv::SharedObject {
public:
    TextureObject() = default;
    ~TextureObject();
    TextureObject(const TextureObject&) = delete;
    TextureObject& operator=(const TextureObject&) = delete;

    // Makes the texture (width, height, pixel format, mip count), puts it
    // into the bitmap repository and creates it on the GUI's graphics
    // context with linear filtering and clamped edges. Without a context the
    // texture exists but is not created (IsCreated stays false).
    void CreateTexture(int width, int height, int format, int mipCount);
    // Takes the texture off the context and out of the repository and lets
    // it go.
    void DestroyTexture();

    // The object's own pixel buffer (freed with the object); a new size
    // replaces the old buffer.
    Qv::u8* AllocatePixels(int bytes);
    Qv::u8* GetPixels() const { return m_Pixels; }
    int GetPixelsSize() const { return m_PixelsSize; }

    Qv::PlaneTexture* GetTexture() const { return m_Texture; }
    bool IsCreated() const { return m_Created; }

private:
    Qv::PlaneTexture* m_Texture = nullptr;
    Qv::u8* m_Pixels = nullptr;
    int m_PixelsSize = 0;
    bool m_Created = false;
};

class cGUIQVTexture {
public:
    // The handle's entry in the GUI's managed graphics resources: a rebuilt
    // graphics context takes the texture off and puts it on again.
    class cResourceInterface : public cGUIManagedGraphicsResource {
    public:
        explicit cResourceInterface(cGUIQVTexture* owner) : m_Owner(owner) {}
        void AddRenderableTo(Qv::Fp::Scene*) override {}
        void Release() override {}
        void OnUpload(Qv::GraphicsContext& context) override;
        void OnRemoveFrom(Qv::GraphicsContext& context) override;

        cGUIQVTexture* m_Owner;
    };

    cGUIQVTexture() : m_Resource(this) {}
    // The same texture and texture object; uploads (and registers) when the
    // source had uploaded.
    cGUIQVTexture(const cGUIQVTexture& other);
    cGUIQVTexture& operator=(const cGUIQVTexture&) = delete;
    virtual ~cGUIQVTexture();

    // Refers to the texture of a file. A name with "/", "\" or "|" is used as
    // it is, a bare name is looked for in the GUI graphics path. now: the
    // repository's texture of that name, else the file loaded at once (a
    // file that does not load shows the repository's missing texture; the
    // answer is then false); otherwise the name is only registered for the
    // engine's next texture load and the handle takes the texture at its
    // first upload. Callers create into empty handles.
    bool Create(const Qv::PureString& name, bool now);
    // Empties this handle, then refers to the other's texture (not uploaded).
    void Create(const cGUIQVTexture& other);
    // Empties this handle, then refers to the texture (null: none) and
    // uploads it.
    void CreateRef(Qv::PlaneTexture* texture);
    // Empties this handle, then refers to the texture that the material of
    // the space's surface shows in its "textureSampler"; a surface without
    // one stops the program naming the space.
    void CreateRef(Qv::Fp::Space* space, int surface);
    // Empties this handle, then shows the texture object's texture
    // (uploaded once the object has made it).
    void Set(Qv::SharedPointer<TextureObject> object);
    // Puts this handle's texture into the "textureSampler" of the material of
    // the space's surface (must exist, as for CreateRef).
    void SetPlane(Qv::Fp::Space* space, int surface) const;
    // Whether the space's surface exists and its material has a texture
    // "textureSampler" (what CreateRef and SetPlane require).
    static bool TakesTexture(const Qv::Fp::Space* space, int surface);

    // Whether there is a texture to show; a texture object's texture is taken
    // (and uploaded) as soon as the object has created it.
    bool IsLoaded();
    // Onto the GUI's graphics context once the GUI allows uploads; registers
    // with the managed resources either way.
    void Upload();
    // For the engine's upload pass: takes the slot's texture when there is
    // none yet and adds it to the repository.
    void Upload(Qv::UploadRepository& repository);
    // Takes an uploaded texture off the context; a texture object's texture
    // is let go so that the next Upload takes it from the object again.
    void RemoveFrom();
    // Empty again: off the context, out of the managed resources; a texture
    // that only the repository still holds leaves the repository.
    void Destroy();

    Qv::PlaneTexture* GetTexture() const { return m_Texture; }
    int GetSlot() const { return m_Slot; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsRegistered() const { return m_Registered; }
    const Qv::SharedPointer<TextureObject>& GetTextureObject() const { return m_TextureObject; }
    cResourceInterface& GetResourceInterface() { return m_Resource; }

private:
    void Refer(Qv::PlaneTexture* texture);

    Qv::PlaneTexture* m_Texture = nullptr;
    int m_Slot = -1;
    bool m_Uploaded = false;
    bool m_Registered = false;
    Qv::SharedPointer<TextureObject> m_TextureObject;
    cResourceInterface m_Resource;
};
