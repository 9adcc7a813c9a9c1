/*
 * Builds and hands out the models, animations, fonts, text materials and preloaded textures that a
 * GUI configuration declares. PreInit creates nodes without loading their files, Initialize loads
 * them and clones models up to the declared counts, and Upload then sends the resources to the
 * graphics context and looks up text materials, which needs the loaded models. PostInitialize
 * uploads the preloaded textures. GetModel and ReleaseModel move instances out of and back into a
 * node's free list, while m_Resources lists them for upload wherever they are.
 */
#include "GUI/GraphicsLib.h"

#include <cstring>

#include "base/config.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"
#include "render/bitmaprepository.h"
#include "render/texture.h"
#include "render/uploadrepository.h"
#include "scene/animation.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/scene.h"

#include "GUI/GUI.h"
#include "GUI/HolderContext.h"
#include "GUI/RenderableTextObject.h"
#include "gui_skin_hook.h"
#include "GUI/GUIQVTexture.h"

namespace {

[[noreturn]] void StopConfig(const Qv::PureString& fileName, const char* section, const char* key,
                             const char* problem)
{
    // The text holds at most 383 bytes, so that the copy and its terminator fit the 384 bytes of
    // reason.
    Qv::EmbeddedString<383> text;
    text.format("GUI configuration %n: %n key %n %n", fileName, Qv::PureString(section), Qv::PureString(key),
                Qv::PureString(problem));
    char reason[384];
    std::memcpy(reason, text.chars(), static_cast<std::size_t>(text.length()));
    reason[text.length()] = '\0';
    Qv::fatalStop(reason);
}

// The text of a required key of an element; a missing key stops.
Qv::PureString RequiredText(const Qv::Config& element, const Qv::PureString& fileName, const char* section,
                            const char* key)
{
    const Qv::ConfigNode* node = element.findNode(Qv::PureString(key));
    // A key that exists but does not hold text is reported as missing too.
    if (!node || !node->value.isText())
        StopConfig(fileName, section, key, "is missing");
    return node->value.getText();
}

int RequiredInt(const Qv::Config& element, const Qv::PureString& fileName, const char* section, const char* key)
{
    // The number is parsed from the key's text, so a missing key stops in RequiredText before the
    // integer test is reached.
    const Qv::PureString text = RequiredText(element, fileName, section, key);
    if (!text.isS32())
        StopConfig(fileName, section, key, "is not an integer");
    return text.asS32();
}

// Copies a name into a fixed field, cutting it with one log line.
template<Qv::s32 N>
void SetCut(Qv::EmbeddedString<N>& out, const Qv::PureString& text, const char* what)
{
    // The copy is cut by the field itself; the length test only decides about the log line. A text
    // of exactly N bytes fits and logs nothing.
    out.set(text);
    if (text.length() > N)
    {
        Qv::EmbeddedString<512> message;
        message.format("GUI graphics library: %n longer than %n bytes, cut: %n", Qv::PureString(what), N, text);
        GUI::log_gui.log_(Qv::LogWarning, "%n", message.view());
    }
}

using GUI::HolderContext;

} // namespace

// ---------------------------------------------------------------------------
// cGUIManagedModelResource

cGUIManagedModelResource::~cGUIManagedModelResource()
{
    if (m_Model)
        Destroy();
}

void cGUIManagedModelResource::AddRenderableTo(Qv::Fp::Scene* scene)
{
    // A model without a root node adds nothing to the scene, and no error is raised.
    if (scene && m_Model && m_Model->getRoot())
        m_Model->getRoot()->addTo(*scene);
}

void cGUIManagedModelResource::RemoveRenderableFrom(Qv::Fp::Scene* scene)
{
    if (scene && m_Model && m_Model->getRoot())
        m_Model->getRoot()->removeFrom(*scene);
}

void cGUIManagedModelResource::Release()
{
    // ReleaseModel needs the node index in the sModelRef to find the right free list, so giving an
    // instance back without it stops the program.
    Qv::fatalStop("GUI graphics library: a model instance goes back with ReleaseModel, not Release");
}

void cGUIManagedModelResource::OnUpload(Qv::GraphicsContext& context)
{
    if (!m_Model)
        return;
    const bool freeTextures = GUI::gGUI.FreeTextures();
    // The source model always passes false here, whatever the setting, because CloneModel may
    // still copy from it later.
    m_Model->upload(context, !m_Source && freeTextures);
    m_Model->uploadTextures(context, freeTextures);
}

void cGUIManagedModelResource::OnRemoveFrom(Qv::GraphicsContext& context)
{
    if (!m_Model)
        return;
    m_Model->removeFrom(context);
    m_Model->removeTexturesFrom(context);
}

// Takes the model off the graphics context before deleting it. Without a context that step is
// skipped and the model is deleted all the same. The cleared pointer makes the other methods do
// nothing afterwards.
void cGUIManagedModelResource::Destroy()
{
    if (m_Uploaded)
        if (Qv::GraphicsContext* context = HolderContext())
            RemoveFrom(*context);
    delete m_Model;
    m_Model = nullptr;
}

// ---------------------------------------------------------------------------
// cGraphicsLib

cGraphicsLib::~cGraphicsLib()
{
    // Only the preloaded textures are deleted here; text objects, free model instances and
    // animations are deleted in Clear.
    for (int i = 0; i < m_PreloadedTextures.getCount(); ++i)
        delete m_PreloadedTextures[i];
    m_PreloadedTextures.destroy();
}

void cGraphicsLib::Clear()
{
    for (int i = 0; i < m_TextObjects.getCount(); ++i) {
        // Each object leaves m_Resources before it is deleted, so the list never points to a
        // deleted object. The free model instances below follow the same order.
        m_Resources.Remove(m_TextObjects[i]);
        delete m_TextObjects[i];
    }
    m_TextObjects.destroy();
    for (int n = 0; n < m_ModelNodes.getCount(); ++n) {
        sModelNode& node = m_ModelNodes[n];
        for (int i = 0; i < node.m_FreeInstances.getCount(); ++i) {
            m_Resources.Remove(node.m_FreeInstances[i]);
            // The source instance owns the model that the node points to, so deleting the instance
            // deletes that model as well. The node's pointer is cleared first.
            if (node.m_FreeInstances[i]->m_Source)
                node.m_Model = nullptr;
            delete node.m_FreeInstances[i];
        }
        // The source model goes with its resource; one still handed out
        // stays with the instance's holder.
        node.m_FreeInstances.destroy();
    }
    m_ModelNodes.destroy();
    for (int i = 0; i < m_AnimationNodes.getCount(); ++i)
        delete m_AnimationNodes[i].m_Animation;
    m_AnimationNodes.destroy();
    m_TextMaterials.destroy();
    for (int i = 0; i < m_PreloadedTextures.getCount(); ++i)
        delete m_PreloadedTextures[i];
    m_PreloadedTextures.destroy();
    m_PendingTextures.destroy();
    m_Resources.clear();
    m_Fonts.Clear();
    m_BasePath.setLength(0);
    // Textures declared by a later PreInit must be uploaded again, which PostInitialize does only
    // while this flag is false.
    m_PreloadedTexturesUploaded = false;
}

// Reads the sections in an order that matters: Models comes before MaterialLib, so that a text
// material finds the node declared with its own copy settings instead of creating one with default
// settings. No model or animation file is loaded here.
void cGraphicsLib::PreInit(const Qv::PureString& basePath, const Qv::Config& config, const Qv::PureString& fileName)
{
    SetCut(m_BasePath, basePath, "base path");
    // An empty configuration sets the base path and nothing else; even the font initialization
    // below is not reached.
    if (config.getCount() == 0)
        return;

    if (const Qv::ConfigNode* models = config.findNode(Qv::PureString("Models"))) {
        for (int i = 0; i < models->value.getCount(); ++i) {
            const Qv::Config* e = models->value[i].getStruct();
            if (!e)
                continue;
            const Qv::PureString file = RequiredText(*e, fileName, "Models", "File");
            const int copyFlags = RequiredInt(*e, fileName, "Models", "CopyFlags");
            const bool copyMaterial = RequiredInt(*e, fileName, "Models", "CopyMaterial") != 0;
            const bool noReload = RequiredInt(*e, fileName, "Models", "NoReload") != 0;
            int count = 1;
            if (e->findNode(Qv::PureString("Num")))
                count = RequiredInt(*e, fileName, "Models", "Num");
            // Always a new node, even for a file already declared.
            sModelNode& node = m_ModelNodes.add();
            SetCut(node.m_FileName, file, "model file name");
            node.m_Index = m_ModelNodes.getCount() - 1;
            node.m_Model = new Qv::Fp::Model;
            node.m_CopyFlags = copyFlags;
            node.m_CopyMaterial = copyMaterial;
            node.m_NoReload = noReload;
            // The count is stored in one byte, so it is limited to 1 to 255: 0 becomes 1 and 300
            // becomes 255. It includes the source instance, so a Num of 3 means the source and two
            // clones.
            node.m_InstanceCount = static_cast<Qv::u8>(count < 1 ? 1 : (count > 255 ? 255 : count));
            // The resource takes ownership of the model; node.m_Model remains a second pointer to
            // it, used for loading and cloning.
            cGUIManagedModelResource* source = new cGUIManagedModelResource(node.m_Model, true);
            node.m_FreeInstances.add(source);
            m_Resources.Add(source);
        }
    }
    if (const Qv::ConfigNode* materials = config.findNode(Qv::PureString("MaterialLib"))) {
        for (int i = 0; i < materials->value.getCount(); ++i) {
            const Qv::Config* e = materials->value[i].getStruct();
            if (!e)
                continue;
            const Qv::PureString file = RequiredText(*e, fileName, "MaterialLib", "File");
            const Qv::PureString material = RequiredText(*e, fileName, "MaterialLib", "TextMaterial");
            sTextMaterial entry;
            // A file that Models does not declare gets a node here, with copy flags 1, no material
            // copy and no NoReload.
            entry.m_ModelNode = FindModelNode(file);
            SetCut(entry.m_MaterialName, material, "text material name");
            const Qv::PureString priority = e->findValue(Qv::PureString("RenderP"));
            // RenderP is optional. A missing or non-integer value becomes -1, which makes Upload
            // leave the material's own priority unchanged.
            entry.m_RenderPriority = priority.isS32() ? priority.asS32() : -1;
            m_TextMaterials.add(entry);
        }
    }
    if (const Qv::ConfigNode* animations = config.findNode(Qv::PureString("Animations"))) {
        for (int i = 0; i < animations->value.getCount(); ++i) {
            const Qv::Config* e = animations->value[i].getStruct();
            if (!e)
                continue;
            CreateAnimNode(RequiredText(*e, fileName, "Animations", "File"));
        }
    }
    // Runs even when the configuration has no Fonts section, and before the first font is created.
    m_Fonts.Initialize();
    if (const Qv::ConfigNode* fonts = config.findNode(Qv::PureString("Fonts"))) {
        for (int i = 0; i < fonts->value.getCount(); ++i) {
            const Qv::Config* e = fonts->value[i].getStruct();
            if (!e)
                continue;
            const Qv::PureString type = RequiredText(*e, fileName, "Fonts", "Type");
            if (type == Qv::PureString("QV")) {
                m_Fonts.CreateQVFont(RequiredText(*e, fileName, "Fonts", "File"));
            } else if (type == Qv::PureString("Embedded")) {
                const Qv::PureString name = RequiredText(*e, fileName, "Fonts", "Name");
                const Qv::ConfigNode* def = e->findNode(Qv::PureString("Default"));
                // Any plain value will do as the default, but a struct or a list is treated like a
                // missing key.
                if (!def || def->value.isStruct() || def->value.isList())
                    StopConfig(fileName, "Fonts", "Default", "is missing");
                m_Fonts.CreateEmbeddedFont(name, def->value.getText());
            } else {
                StopConfig(fileName, "Fonts", "Type", "names an unknown font type");
            }
        }
    }
    if (const Qv::ConfigNode* textures = config.findNode(Qv::PureString("Textures"))) {
        for (int i = 0; i < textures->value.getCount(); ++i) {
            const Qv::PureString name = textures->value[i].getText();
            if (name.isEmpty())
                continue;
            Qv::EmbeddedString<MaxBasePathLength + MaxNameLength> path;
            // A name with a slash, a backslash or a bar is used as it stands. Otherwise the base
            // path is put directly in front, with no separator added: "gui/" and "logo" give
            // "gui/logo", so the base path has to end with its own separator.
            const bool hasPath = name.firstIndexOf(Qv::PureString("/")) >= 0 || name.firstIndexOf(Qv::PureString("\\")) >= 0 ||
                                 name.firstIndexOf(Qv::PureString("|")) >= 0;
            if (hasPath)
                path.set(name);
            else
                path.format("%n%n", m_BasePath.view(), name);
            // A texture that does not load shows the missing texture (and
            // says so in the log once).
            cGUIQVTexture* texture = new cGUIQVTexture;
            texture->Create(path.view(), true);
            m_PreloadedTextures.add(texture);
        }
    }
    m_PreloadedTexturesUploaded = false;
}

int cGraphicsLib::FindModelNode(const Qv::PureString& fileName)
{
    // The searched name is cut to the same length as the stored ones; a name too long for the
    // field would otherwise never match its node.
    NameString name;
    name.set(fileName);
    for (int i = 0; i < m_ModelNodes.getCount(); ++i)
        if (m_ModelNodes[i].m_FileName.view() == name.view())
            return i;
    // The search has just failed, so CreateModelNode is certain to append and the last index is
    // the new node. Its model stays empty until the next Initialize. Where PreInit declared a file
    // twice, the first node is the one found.
    CreateModelNode(fileName, 1, false, false);
    return m_ModelNodes.getCount() - 1;
}

void cGraphicsLib::CreateModelNode(const Qv::PureString& fileName, int copyFlags, bool copyMaterial, bool noReload)
{
    NameString name;
    SetCut(name, fileName, "model file name");
    // Unlike the Models section, this path keeps a file to a single node: a repeated call changes
    // nothing, not even the copy settings.
    for (int i = 0; i < m_ModelNodes.getCount(); ++i)
        if (m_ModelNodes[i].m_FileName.view() == name.view())
            return;
    sModelNode& node = m_ModelNodes.add();
    node.m_FileName = name;
    node.m_Index = m_ModelNodes.getCount() - 1;
    node.m_Model = new Qv::Fp::Model;
    node.m_CopyFlags = copyFlags;
    node.m_CopyMaterial = copyMaterial;
    node.m_NoReload = noReload;
    cGUIManagedModelResource* source = new cGUIManagedModelResource(node.m_Model, true);
    node.m_FreeInstances.add(source);
    m_Resources.Add(source);
}

int cGraphicsLib::FindAnimNode(const Qv::PureString& fileName)
{
    NameString name;
    name.set(fileName);
    for (int i = 0; i < m_AnimationNodes.getCount(); ++i)
        if (m_AnimationNodes[i].m_FileName.view() == name.view())
            return i;
    // As with models, a failed search guarantees that the new node is the last one.
    CreateAnimNode(fileName);
    return m_AnimationNodes.getCount() - 1;
}

void cGraphicsLib::CreateAnimNode(const Qv::PureString& fileName)
{
    NameString name;
    SetCut(name, fileName, "animation file name");
    for (int i = 0; i < m_AnimationNodes.getCount(); ++i)
        if (m_AnimationNodes[i].m_FileName.view() == name.view())
            return;
    sAnimationNode& node = m_AnimationNodes.add();
    node.m_FileName = name;
    node.m_Index = m_AnimationNodes.getCount() - 1;
    // The node owns the animation directly, with no resource wrapper; Clear deletes it.
    node.m_Animation = new Qv::Fp::Animation;
}

void cGraphicsLib::Initialize(bool)
{
    m_LoadRepository.removeAll();
    // Names live until the load is done.
    Qv::DynamicArray<Qv::String> names;
    // Room for every node is reserved up front, so the array does not grow and move its strings
    // while the load repository still refers to the earlier ones.
    names.reserve(m_ModelNodes.getCount() + m_AnimationNodes.getCount());
    for (int i = 0; i < m_ModelNodes.getCount(); ++i) {
        sModelNode& node = m_ModelNodes[i];
        // Nodes already loaded are skipped, so Initialize can run again after new nodes were added
        // and loads only those.
        if (node.m_Loaded)
            continue;
        Qv::EmbeddedString<MaxBasePathLength + MaxNameLength> name;
        name.format("%n%n", m_BasePath.view(), node.m_FileName.view());
        Qv::String& kept = names.add(Qv::String(name.view()));
        m_LoadRepository.add(Qv::ConstString(kept), *node.m_Model);
    }
    for (int i = 0; i < m_AnimationNodes.getCount(); ++i) {
        sAnimationNode& node = m_AnimationNodes[i];
        if (node.m_Loaded)
            continue;
        Qv::EmbeddedString<MaxBasePathLength + MaxNameLength> name;
        name.format("%n%n", m_BasePath.view(), node.m_FileName.view());
        Qv::String& kept = names.add(Qv::String(name.view()));
        m_LoadRepository.add(Qv::ConstString(kept), *node.m_Animation);
    }
    if (m_LoadRepository.getCount() > 0)
        m_LoadRepository.load_(nullptr, false);
    for (int i = 0; i < m_ModelNodes.getCount(); ++i) {
        if (m_ModelNodes[i].m_Loaded)
            continue;
        m_ModelNodes[i].m_Loaded = true;
        // Cloning has to wait for the load above, since a clone copies the source's content. The
        // source is already in the free list, so an instance count of 3 adds two clones. They are
        // not uploaded here; Upload reaches them through m_Resources.
        while (m_ModelNodes[i].m_FreeInstances.getCount() < m_ModelNodes[i].m_InstanceCount) {
            const sModelRef ref = CloneModel(i, false);
            m_ModelNodes[i].m_FreeInstances.add(ref.m_Instance);
        }
    }
    for (int i = 0; i < m_AnimationNodes.getCount(); ++i)
        m_AnimationNodes[i].m_Loaded = true;
    // The entries refer to strings in names, which are destroyed on return, so the repository must
    // be emptied first.
    m_LoadRepository.removeAll();
}

int cGraphicsLib::LoadBundledModels()
{
    Qv::DynamicArray<Qv::String> names;
    // An empty base path and a directory listing that fails both give 0, and nothing is loaded or
    // uploaded.
    if (m_BasePath.isEmpty() || Qv::fileSystem->getFileList(m_BasePath.view(), names, 1) != 0)
        return 0;
    int declared = 0;
    for (int i = 0; i < names.getCount(); ++i) {
        const Qv::PureString name(names[i]);
        // Takes only files directly in the base directory, and the length test rejects a bare
        // ".qvm" with no name before it.
        if (name.length() <= 4 || !name.endsWith(Qv::PureString(".qvm")) || name.firstIndexOf(Qv::PureString("/")) >= 0)
            continue;
        FindModelNode(name);
        // Counts matching files, not new nodes: a model that the configuration already declared is
        // counted too.
        ++declared;
    }
    Initialize(false);
    Qv::bitmapRepository.loadTextures_(nullptr, true);
    Upload();
    return declared;
}

// Copies the node's source model into a new instance and registers it in m_Resources, but not in
// the free list: Initialize adds it there, while GetModel hands it straight out. The source has to
// be loaded already.
cGraphicsLib::sModelRef cGraphicsLib::CloneModel(int index, bool upload)
{
    sModelNode& node = m_ModelNodes[index];
    Qv::Fp::Model* copy = new Qv::Fp::Model;
    node.m_Model->copyTo(*copy, static_cast<Qv::u32>(node.m_CopyFlags), node.m_CopyMaterial);
    if (node.m_CopyMaterial && upload)
        Qv::materialRepository.updateMaterialManagers();
    cGUIManagedModelResource* resource = new cGUIManagedModelResource(copy, false);
    // Without a graphics context the clone is still returned, just not uploaded.
    if (upload)
        if (Qv::GraphicsContext* context = HolderContext())
            resource->Upload(*context);
    m_Resources.Add(resource);
    return sModelRef{index, resource};
}

void cGraphicsLib::Upload()
{
    Qv::bitmapRepository.updateBitmapManagers();
    Qv::materialRepository.updateMaterialManagers();
    if (Qv::GraphicsContext* context = HolderContext())
        m_Resources.Upload(*context);
    m_Fonts.Upload();
    for (int i = 0; i < m_TextMaterials.getCount(); ++i) {
        sTextMaterial& entry = m_TextMaterials[i];
        // A material is looked up once and then kept, so a repeated Upload handles only the
        // entries still without one.
        if (entry.m_Material)
            continue;
        Qv::Fp::Model* model = m_ModelNodes[entry.m_ModelNode].m_Model;
        // A missing source model is treated like a missing material and stops the program with the
        // same message.
        Qv::Material* material = model ? model->findMaterialByName(entry.m_MaterialName.view()) : nullptr;
        if (!material) {
            Qv::EmbeddedString<383> text;
            text.format("GUI graphics library: the model %n has no text material %n",
                        m_ModelNodes[entry.m_ModelNode].m_FileName.view(), entry.m_MaterialName.view());
            char reason[384];
            std::memcpy(reason, text.chars(), static_cast<std::size_t>(text.length()));
            reason[text.length()] = '\0';
            Qv::fatalStop(reason);
        }
        entry.m_Material = material;
        // The priority is written to the source model's material itself, not to a copy, so
        // whatever shares that material is affected.
        if (entry.m_RenderPriority != -1)
            material->m_priority = entry.m_RenderPriority;
    }
}

void cGraphicsLib::Upload(Qv::UploadRepository& repository)
{
    for (int i = 0; i < m_PendingTextures.getCount(); ++i)
        if (m_PendingTextures[i])
            m_PendingTextures[i]->Upload(repository);
    // Emptying the list keeps a texture from being uploaded a second time by the next call.
    m_PendingTextures.removeAll();
}

void cGraphicsLib::PostInitialize()
{
    // The textures are uploaded once per PreInit, while the skin update below runs on every call.
    if (!m_PreloadedTexturesUploaded) {
        for (int i = 0; i < m_PreloadedTextures.getCount(); ++i)
            m_PreloadedTextures[i]->Upload();
        m_PreloadedTexturesUploaded = true;
    }
    guiSkinUpdateMaterials(nullptr);
}

cGraphicsLib::sModelRef cGraphicsLib::GetModel(int index)
{
    if (index < 0 || index >= m_ModelNodes.getCount())
        return sModelRef{};
    sModelNode& node = m_ModelNodes[index];
    if (!node.m_FreeInstances.isEmpty()) {
        // Instances are taken from the end. With source, A and B in the list, callers get B, then
        // A, then the source itself, and only the fourth request makes a clone. The node still
        // points to a source that is handed out, so changes its holder makes can show up in later
        // clones.
        cGUIManagedModelResource* instance = node.m_FreeInstances.last();
        node.m_FreeInstances.chop(node.m_FreeInstances.getCount() - 1);
        return sModelRef{index, instance};
    }
    // The new clone enlarges the pool: once released it stays in the free list for the next
    // caller.
    const sModelRef ref = CloneModel(index, true);
    guiSkinUpdateMaterials(ref.m_Instance->m_Model);
    return ref;
}

void cGraphicsLib::ReleaseModel(const sModelRef& ref)
{
    if (ref.m_Node < 0 || ref.m_Node >= m_ModelNodes.getCount() || !ref.m_Instance)
        return;
    // The instance goes back as it is: nothing is reset, and it is not taken out of a scene.
    // Release a reference only once, because a second call would list the instance twice and
    // GetModel would give it to two holders.
    m_ModelNodes[ref.m_Node].m_FreeInstances.add(ref.m_Instance);
}

Qv::Fp::Animation* cGraphicsLib::GetAnimation(int node) const
{
    if (node < 0 || node >= m_AnimationNodes.getCount())
        return nullptr;
    // Callers with the same index share one animation, which the library owns until Clear.
    return m_AnimationNodes[node].m_Animation;
}

cRenderableTextObject* cGraphicsLib::GetTextObject(int textMaterial, bool large)
{
    for (int i = 0; i < m_TextObjects.getCount(); ++i) {
        cRenderableTextObject* object = m_TextObjects[i];
        // Both the text material and the size class must match for reuse. Objects come back by
        // having their in-use mark cleared, and the list only grows until Clear.
        if (!object->IsInUse() && object->IsInstanceOf(textMaterial, large)) {
            object->SetInUse(true);
            return object;
        }
    }
    cRenderableTextObject* object = new cRenderableTextObject(textMaterial, large);
    m_Resources.Add(object);
    m_TextObjects.add(object);
    object->SetInUse(true);
    return object;
}

cGUIQVTexture* cGraphicsLib::GetPreloadedTextureByName(const Qv::PureString& name) const
{
    for (int i = 0; i < m_PreloadedTextures.getCount(); ++i) {
        const Qv::Texture* texture = m_PreloadedTextures[i]->GetTexture();
        // Compares with the name the texture itself reports, not with the text from the
        // configuration. The first match wins.
        if (texture && texture->getName() == name)
            return m_PreloadedTextures[i];
    }
    return nullptr;
}

Qv::Material* cGraphicsLib::GetTextMaterial(int index) const
{
    if (index < 0 || index >= m_TextMaterials.getCount())
        return nullptr;
    // The result is also null for a valid index as long as Upload has not looked up the material.
    return m_TextMaterials[index].m_Material;
}
