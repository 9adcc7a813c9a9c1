#pragma once
// The GUI's resource library, declared by the GUI pre-init configuration:
// model nodes (a model file with a pool of ready instances), animation
// nodes, text materials (a named material inside a model), the fonts, the
// textures loaded at start-up, the managed graphics resources uploaded
// together, and the pool of renderable text objects.
//
// Declared (PreInit, FindModelNode, FindAnimNode) -> loaded (Initialize)
// -> uploaded (Upload). Declaring after a load is allowed: the next
// Initialize loads only what is new. Models, instances and text objects
// live until the process ends.
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/loadrepository.h"
#include "base/purestring.h"

#include "GUI/Font/GUIFont.h"
#include "GUI/GUIManagedGraphicsResource.h"

namespace Qv {
class Config;
class Material;
class UploadRepository;
namespace Fp {
class Animation;
class Model;
class Scene;
} // namespace Fp
} // namespace Qv

class cGUIQVTexture;
class cRenderableTextObject;

// One model of the library: the node's source model or a clone of it.
class cGUIManagedModelResource : public cGUIManagedGraphicsResource {
public:
    cGUIManagedModelResource(Qv::Fp::Model* model, bool source) : m_Model(model), m_Source(source) {}
    ~cGUIManagedModelResource() override;
    void AddRenderableTo(Qv::Fp::Scene* scene) override;
    void RemoveRenderableFrom(Qv::Fp::Scene* scene) override;
    // Model instances go back with ReleaseModel: this stops the program.
    void Release() override;
    void OnUpload(Qv::GraphicsContext& context) override;
    void OnRemoveFrom(Qv::GraphicsContext& context) override;
    // Takes it off the GPU when uploaded, then deletes the model.
    void Destroy();

    Qv::Fp::Model* m_Model;
    bool m_Source;
};

class cGraphicsLib {
public:
    static constexpr int MaxNameLength = 64;
    static constexpr int MaxBasePathLength = 256;
    using NameString = Qv::EmbeddedString<MaxNameLength>;

    struct sModelNode {
        NameString m_FileName;
        int m_Index = 0;
        Qv::Fp::Model* m_Model = nullptr;
        int m_CopyFlags = 1;
        bool m_CopyMaterial = false;
        bool m_NoReload = false;
        bool m_Loaded = false;
        Qv::u8 m_InstanceCount = 1;
        Qv::DynamicArray<cGUIManagedModelResource*> m_FreeInstances;
    };
    struct sAnimationNode {
        NameString m_FileName;
        int m_Index = 0;
        Qv::Fp::Animation* m_Animation = nullptr;
        bool m_Loaded = false;
    };
    struct sTextMaterial {
        int m_ModelNode = 0;
        int m_RenderPriority = -1;
        NameString m_MaterialName;
        Qv::Material* m_Material = nullptr;
    };
    struct sModelRef {
        int m_Node = -1;
        cGUIManagedModelResource* m_Instance = nullptr;
    };

    cGraphicsLib() = default;
    ~cGraphicsLib();
    cGraphicsLib(const cGraphicsLib&) = delete;
    cGraphicsLib& operator=(const cGraphicsLib&) = delete;

    // Stores the base path and reads "Models", "MaterialLib", "Animations",
    // "Fonts" and "Textures". A missing required key, a bad integer or an
    // unknown font type stops the program naming the file and the key.
    void PreInit(const Qv::PureString& basePath, const Qv::Config& config,
                 const Qv::PureString& fileName = Qv::PureString("preinit.cfg"));

    int FindModelNode(const Qv::PureString& fileName);
    void CreateModelNode(const Qv::PureString& fileName, int copyFlags, bool copyMaterial, bool noReload);
    int FindAnimNode(const Qv::PureString& fileName);
    void CreateAnimNode(const Qv::PureString& fileName);

    // Loads what was declared and not yet loaded (fromMemory is not used by
    // this system: every caller passes false).
    void Initialize(bool fromMemory);
    // Declares every model file (".qvm") at the top of the base path (the
    // program's own GUI package) and loads them now, then uploads: a damaged
    // one stops the program at start-up naming its file, and the screens
    // opened later (the pause screens after Play, say) find their models
    // loaded instead of reading them then. The number declared.
    int LoadBundledModels();
    void Upload();
    void Upload(Qv::UploadRepository& repository);
    void PostInitialize();
    void RemoveFrom() {}

    sModelRef GetModel(int node);
    void ReleaseModel(const sModelRef& ref);
    Qv::Fp::Animation* GetAnimation(int node) const;
    cRenderableTextObject* GetTextObject(int textMaterial, bool large);
    cGUIQVTexture* GetPreloadedTextureByName(const Qv::PureString& name) const;
    // Plane nodes hand their default textures over for the next upload.
    void AddPendingTexture(cGUIQVTexture* texture) { m_PendingTextures.add(texture); }

    // The text material of an index; null outside the list or before Upload.
    Qv::Material* GetTextMaterial(int index) const;
    GUI::cGUIFontStorage& GetFonts() { return m_Fonts; }
    cGUIManagedGraphicsResourceHandler& GetResources() { return m_Resources; }
    Qv::PureString GetBasePath() const { return m_BasePath.view(); }
    const Qv::DynamicArray<sModelNode>& GetModelNodes() const { return m_ModelNodes; }
    const Qv::DynamicArray<sAnimationNode>& GetAnimationNodes() const { return m_AnimationNodes; }
    const Qv::DynamicArray<sTextMaterial>& GetTextMaterials() const { return m_TextMaterials; }
    const Qv::DynamicArray<cRenderableTextObject*>& GetTextObjects() const { return m_TextObjects; }
    const Qv::DynamicArray<cGUIQVTexture*>& GetPreloadedTextures() const { return m_PreloadedTextures; }

    // Forgets every node, text object and font (tests start afresh with it;
    // the program never calls it).
    void Clear();

private:
    sModelRef CloneModel(int node, bool upload);

    Qv::DynamicArray<sModelNode> m_ModelNodes;
    Qv::DynamicArray<sAnimationNode> m_AnimationNodes;
    Qv::DynamicArray<cRenderableTextObject*> m_TextObjects;
    Qv::EmbeddedString<MaxBasePathLength> m_BasePath;
    Qv::DynamicArray<sTextMaterial> m_TextMaterials;
    Qv::LoadRepository m_LoadRepository;
    Qv::DynamicArray<cGUIQVTexture*> m_PreloadedTextures;
    bool m_PreloadedTexturesUploaded = false;
    GUI::cGUIFontStorage m_Fonts;
    cGUIManagedGraphicsResourceHandler m_Resources;
    Qv::DynamicArray<cGUIQVTexture*> m_PendingTextures;
};
