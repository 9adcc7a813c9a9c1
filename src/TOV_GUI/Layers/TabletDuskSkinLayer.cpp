/*
 * Replaces the textures of chosen materials with those of a loaded skin, and shows a landscape or
 * portrait movie whose model animates the switch. The changer matches material names to texture
 * file names, remembers what each matched material carried before, and builds a texture set from
 * the skin's folder during loading. When the skin handler reports a loaded skin, the layer takes
 * that set as its next one. It applies the set at once if no model animation is available;
 * otherwise it waits until the outgoing clip has ended. Layer and changer share ownership of the
 * sets, while a set points back to its changer with a plain pointer.
 */
#include "TOV_GUI/Layers/TabletDuskSkinLayer.h"

#include "GUI/Components/ComponentClips.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "render/bitmaprepository.h"
#include "render/effectmaterial.h"
#include "render/texture.h"
#include "scene/animation.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/modelmeta.h"
#include "table_path.h"

namespace {

void logSkinLayer(const Qv::PureString& pattern, const Qv::FormatParameter& a)
{
    GUI::log_gui.log_(Qv::LogWarning, pattern, a);
}

// Drops what nothing shows any more, after textures changed hands.
void cleanRepositories()
{
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.updateBitmapManagers();
    Qv::bitmapRepository.cleanup();
}

} // namespace

// ------------------------------------------------------------------ texture set

void cTabletDuskSkinTextureSet::Apply()
{
    // The pointer is null once the changer has been destroyed; applying the set then does nothing.
    if (m_Changer)
        m_Changer->ApplyTextureSet(this);
}

// Returns null when the skin brought no file for this definition; UpdateTextures then falls back
// to the material's own texture.
Qv::PlaneTexture* cTabletDuskSkinTextureSet::TextureOf(int definition) const
{
    for (const sTextureSetEntry& entry : m_Entries)
        if (entry.m_Definition == definition)
            return entry.m_Texture->GetTexture();
    return nullptr;
}

// ------------------------------------------------------------------ texture changer

void tTabletDuskTextureChangerRTIClass::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node,
                                                         cConfigSerializer*)
{
    cTabletDuskTextureChanger* changer = object.Cast<cTabletDuskTextureChanger>();
    if (!changer || node.name != Qv::PureString("Materials"))
        return;
    const Qv::ConfigValue& list = node.value;
    for (Qv::s32 i = 0; i < list.getCount(); ++i) {
        const Qv::Config* entry = list[i].getStruct();
        if (!entry)
            continue;
        const Qv::ConfigValue* material = entry->findConfigValue(Qv::PureString("Material"));
        const Qv::ConfigValue* texture = entry->findConfigValue(Qv::PureString("Texture"));
        if (!material || !texture || !material->isText() || !texture->isText()) {
            logSkinLayer(Qv::PureString("skin textures: entry %n of \"Materials\" lacks \"Material\" or \"Texture\"; "
                                        "skipped"),
                         i);
            continue;
        }
        // The order of the list matters: a definition's index is its identity in the material
        // nodes and in the set entries.
        changer->AddDefinition(material->getText(), texture->getText());
    }
}

RTI_DEFINE_CLASS_WITH(cTabletDuskTextureChanger, tTabletDuskTextureChangerRTIClass)
void cTabletDuskTextureChanger::InitClass(cClassRTIBase* rti, cTabletDuskTextureChanger* p)
{
    rti->AddParent<cGUISkinChangerInterface>(p);
}

// The layer may still hold a set after the changer is gone, so the back pointers are cleared here.
// Both members may name the same set, which does no harm.
cTabletDuskTextureChanger::~cTabletDuskTextureChanger()
{
    if (m_CurrentSet)
        m_CurrentSet->m_Changer = nullptr;
    if (m_LoadedSet)
        m_LoadedSet->m_Changer = nullptr;
}

void cTabletDuskTextureChanger::AddDefinition(const Qv::PureString& material, const Qv::PureString& texture)
{
    // A name of exactly kNameBytes is refused too; only shorter ones are stored.
    if (material.length() >= kNameBytes || texture.length() >= kNameBytes) {
        logSkinLayer(Qv::PureString("skin textures: the definition of \"%n\" has a name of 64 characters or more; "
                                    "skipped"),
                     material);
        return;
    }
    sMaterialDef definition;
    definition.m_Material.set(material);
    definition.m_Texture.set(texture);
    m_Definitions.push_back(definition);
}

// Adds at most one node per call: the first definition with the material's name wins, and later
// duplicates are ignored. Materials that are not effect materials, or have no texture parameter
// called "textureSampler", are left out.
void cTabletDuskTextureChanger::AddMaterial(Qv::Material& material)
{
    Qv::EffectMaterial* effect = dynamic_cast<Qv::EffectMaterial*>(&material);
    if (!effect)
        return;
    const Qv::PureString name = material.getName();
    for (size_t d = 0; d < m_Definitions.size(); ++d) {
        if (m_Definitions[d].m_Material.view() != name)
            continue;
        const Qv::s32 parameter = effect->findParameterIndexByName(Qv::PureString("textureSampler"));
        if (parameter < 0 || effect->m_parameters[parameter].m_type != Qv::EffectMaterial::ParameterTexture)
            continue;
        auto node = std::make_unique<sMaterialNode>();
        node->m_Material = &material;
        node->m_Effect = effect;
        node->m_Parameter = static_cast<Qv::u16>(parameter);
        node->m_Definition = static_cast<Qv::u16>(d);
        const Qv::EffectMaterial::Parameter& p = effect->m_parameters[parameter];
        // Whatever the material shows now is recorded as its own texture, so this must run while
        // no skin texture is on it. UpdateMaterials sees to that.
        node->m_Own.Set(p.isResolved() ? p.texture() : nullptr);
        m_Nodes.push_back(std::move(node));
        return;
    }
}

// With a model, only its materials not yet known are added. With null, the node list is rebuilt
// from the whole material repository.
void cTabletDuskTextureChanger::UpdateMaterials(Qv::Fp::Model* model, bool)
{
    if (model) {
        const size_t first = m_Nodes.size();
        Qv::ModelMeta meta;
        model->getModelMeta(meta);
        for (Qv::s32 i = 0; i < meta.m_materials.getCount(); ++i) {
            Qv::Material* material = meta.m_materials[i].get();
            if (!material)
                continue;
            // A second node for the same material would record the current skin's texture as the
            // material's own, and the original could no longer be restored.
            bool known = false;
            for (const auto& node : m_Nodes)
                known = known || node->m_Material.get() == material;
            if (!known)
                AddMaterial(*material);
        }
        // Only the new nodes need the current set. With 5 nodes before and 2 added, first is 5 and
        // nodes 5 and 6 are updated.
        UpdateTextures(first);
        return;
    }
    // Must come before the nodes are cleared: they hold the only record of the own textures used
    // here, and AddMaterial reads the materials afresh below.
    RestoreOwnTextures();
    m_Nodes.clear();
    for (Qv::s32 i = 0; i < Qv::materialRepository.getCount(); ++i)
        if (Qv::Material* material = Qv::materialRepository.getMaterial(i))
            AddMaterial(*material);
    UpdateTextures(0);
}

void cTabletDuskTextureChanger::UpdateMaterialTexture(sMaterialNode& node, Qv::Texture* texture)
{
    node.m_Effect->setParameterValue(node.m_Parameter, texture);
}

void cTabletDuskTextureChanger::UpdateTextures(size_t firstNode)
{
    for (size_t i = firstNode; i < m_Nodes.size(); ++i) {
        sMaterialNode& node = *m_Nodes[i];
        Qv::Texture* texture = m_CurrentSet ? m_CurrentSet->TextureOf(node.m_Definition) : nullptr;
        UpdateMaterialTexture(node, texture ? texture : node.m_Own.Get());
    }
}

void cTabletDuskTextureChanger::RestoreOwnTextures()
{
    for (auto& node : m_Nodes)
        UpdateMaterialTexture(*node, node->m_Own.Get());
}

// Needs a current set. The cleanup comes last, after the materials have been given back their own
// textures; a set also held as m_LoadedSet or by the layer lives on.
void cTabletDuskTextureChanger::DropCurrentSet()
{
    m_CurrentSet->m_Applied = false;
    m_CurrentSet.release();
    RestoreOwnTextures();
    cleanRepositories();
}

// Applying the set that is already current changes nothing. Null drops the current set and leaves
// the materials with their own textures.
void cTabletDuskTextureChanger::ApplyTextureSet(cTabletDuskSkinTextureSet* set)
{
    if (m_CurrentSet.get() == set)
        return;
    if (m_CurrentSet)
        DropCurrentSet();
    m_CurrentSet = set;
    UpdateTextures(0);
    if (set)
        set->m_Applied = true;
}

void cTabletDuskTextureChanger::SetDefaultTextures()
{
    if (m_CurrentSet)
        DropCurrentSet();
    RestoreOwnTextures();
}

// Forgetting the previous result first means that a skin without a folder leaves m_LoadedSet null.
// The set on display is held separately by m_CurrentSet and stays.
void cTabletDuskTextureChanger::OnStartLoad(int skinId, Qv::LoadRepository&, Qv::FileSystem*)
{
    m_LoadedSet.release();
    m_SkinFolder = guiSkinFolderOf(skinId);
}

// Files are optional for each definition. If definitions 0 and 2 of three have a file, the set
// gets entries 0 and 2, and materials of definition 1 keep their own texture. Even if no file is
// found, an empty set is stored.
void cTabletDuskTextureChanger::OnLoad(Qv::LoadRepository&, Qv::FileSystem* fileSystem)
{
    if (m_SkinFolder.isEmpty())
        return;
    Qv::SharedPointer<cTabletDuskSkinTextureSet> set(new cTabletDuskSkinTextureSet(this));
    for (size_t d = 0; d < m_Definitions.size(); ++d) {
        Qv::String path;
        if (!joinTableFileName(m_SkinFolder, m_Definitions[d].m_Texture.view(), path))
            continue;
        if (!fileSystem || fileSystem->eexists(path) != 0)
            continue;
        auto texture = std::make_unique<cGUIQVTexture>();
        if (!texture->Create(path, true)) {
            logSkinLayer(Qv::PureString("skin textures: %n does not load; the material keeps its own texture"), path);
            continue;
        }
        cTabletDuskSkinTextureSet::sTextureSetEntry entry;
        entry.m_Definition = static_cast<int>(d);
        entry.m_Texture = std::move(texture);
        set->m_Entries.push_back(std::move(entry));
    }
    m_LoadedSet = set;
}

// OnLoad only creates the textures; their upload waits for this call.
void cTabletDuskTextureChanger::OnLoadFinished(int)
{
    Qv::bitmapRepository.updateBitmapManagers();
    Qv::materialRepository.updateMaterialManagers();
    if (m_LoadedSet)
        for (auto& entry : m_LoadedSet->m_Entries)
            entry.m_Texture->Upload();
}

// ------------------------------------------------------------------ layer

RTI_DEFINE_CLASS_WITH(cTabletDuskSkinLayer, GUI::tGUILayerClassRTI)
void cTabletDuskSkinLayer::InitClass(cClassRTIBase* rti, cTabletDuskSkinLayer* p)
{
    rti->AddParent<cTOVGUILayer>(p);
}

cTabletDuskSkinLayer::cTabletDuskSkinLayer() = default;
cTabletDuskSkinLayer::~cTabletDuskSkinLayer() = default;

void cTabletDuskSkinLayer::SetOwner(cTOVMenuObject* owner)
{
    SetScene(owner ? owner->GetScene() : nullptr);
}

// Works before and after Initialize: the stored scene is handed to the movies when they are
// created, and existing movies are told directly.
void cTabletDuskSkinLayer::SetScene(Qv::Fp::Scene* scene)
{
    m_Scene = scene;
    if (m_LandscapeMovie)
        m_LandscapeMovie->SetScene(scene);
    if (m_PortraitMovie)
        m_PortraitMovie->SetScene(scene);
}

void cTabletDuskSkinLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    m_LandscapeMovie = new cGUIQVMovie(Qv::PureString("skin.cfg"));
    m_PortraitMovie = new cGUIQVMovie(Qv::PureString("skin_p.cfg"));
    m_LandscapeMovie->Initialize(repository, library, m_Scene);
    m_PortraitMovie->Initialize(repository, library, m_Scene);
}

void cTabletDuskSkinLayer::PostInitialize()
{
    if (m_LandscapeMovie)
        m_LandscapeMovie->PostInitialize();
    if (m_PortraitMovie)
        m_PortraitMovie->PostInitialize();
    m_ChangeState = ChangeIdle;
    // The delegate holds a plain pointer to this layer, so the registration has to be undone in
    // Destroy.
    m_SkinLoadedHandler.Register(gGUISkinHandler.m_SkinLoaded,
                                 Qv::Delegate<void(int)>::create<&cTabletDuskSkinLayer::OnSkinLoaded>(this));
}

void cTabletDuskSkinLayer::Destroy()
{
    m_SkinLoadedHandler.Unregister();
    if (m_CurrentMovie && m_CurrentMovie->IsShown())
        m_CurrentMovie->Hide();
    // The animation reference was set from the current movie, so it is dropped before the movies
    // are released.
    m_ModelAnim.Invalidate();
    m_CurrentMovie.release();
    m_LandscapeMovie.release();
    m_PortraitMovie.release();
    m_Active = false;
}

void cTabletDuskSkinLayer::Activate()
{
    if (m_Active)
        return;
    // The mask keeps the value within the 0 to 3 that ChangeOrientation insists on; 5, for
    // example, becomes 1, portrait. As m_Active is still false, that call only selects the movie,
    // and showing it follows below.
    if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
        ChangeOrientation(holder->GetOrientation() & 3);
    else
        ChangeOrientation(0);
    m_Active = true;
    if (m_CurrentMovie && m_CurrentMovie->IsLoaded() && !m_CurrentMovie->IsShown())
        m_CurrentMovie->Show();
    m_ChangeState = ChangeIdle;
}

void cTabletDuskSkinLayer::Deactivate()
{
    if (!m_Active)
        return;
    m_Active = false;
    if (m_CurrentMovie && m_CurrentMovie->IsShown())
        m_CurrentMovie->Hide();
}

// The lowest bit decides: 0 and 2 choose landscape, 1 and 3 portrait. Turning from 0 to 2
// therefore keeps the movie and its animation. An inactive layer changes its selection without
// showing anything.
void cTabletDuskSkinLayer::ChangeOrientation(int orientation)
{
    Qv::fatalUnless(orientation >= 0 && orientation <= 3, "skin layer: an orientation outside 0 to 3");
    const Qv::SharedPointer<cGUIQVMovie>& chosen = (orientation & 1) ? m_PortraitMovie : m_LandscapeMovie;
    if (chosen.get() != m_CurrentMovie.get()) {
        if (m_CurrentMovie && m_CurrentMovie->IsShown())
            m_CurrentMovie->Hide();
        m_CurrentMovie = chosen;
        m_ModelAnim.Invalidate();
    }
    if (m_Active && m_CurrentMovie && m_CurrentMovie->IsLoaded() && !m_CurrentMovie->IsShown())
        m_CurrentMovie->Show();
    // Looked up again whenever the reference is not valid, not only after a change of movie.
    if (m_CurrentMovie && !m_ModelAnim.IsValid())
        m_ModelAnim.Set(m_CurrentMovie, Qv::PureString("Root.SkinnedModel.Anim"));
}

void cTabletDuskSkinLayer::Process(float dt)
{
    if (!m_Active)
        return;
    // The movie advances first, so that the skin change below sees a clip that ended in this step.
    if (m_CurrentMovie && m_CurrentMovie->IsShown())
        m_CurrentMovie->Process(dt);
    ProcessSkinChange();
}

bool cTabletDuskSkinLayer::HasModelAnim() const
{
    return m_CurrentMovie && m_CurrentMovie->IsShown() && GUIComponentClips::Player(m_ModelAnim, 1) != nullptr;
}

// Loads that are not part of a prepared change are ignored. m_NextSet stays null if there is no
// changer or no loaded set, which FinishSkinChange takes as a return to the materials' own
// textures.
void cTabletDuskSkinLayer::OnSkinLoaded(int)
{
    if (!gGUISkinHandler.IsGuiSkinChangePrepared())
        return;
    m_NextSet.release();
    if (cTabletDuskTextureChanger* changer = gGUISkinHandler.GetHandler<cTabletDuskTextureChanger>())
        m_NextSet = changer->GetLoadedSet();
    if (HasModelAnim())
        StartSkinChange();
    else
        FinishSkinChange();
}

void cTabletDuskSkinLayer::StartSkinChange()
{
    // A skin that loads while the clip is still going out does not restart it; OnSkinLoaded has
    // already replaced m_NextSet, which is picked up when the clip ends.
    if (m_ChangeState >= ChangeGoingOut)
        return;
    if (cGameGUIQVAnim* player = GUIComponentClips::Player(m_ModelAnim, 1))
        player->InvertClip(1, 0);
    m_ChangeState = ChangeGoingOut;
}

void cTabletDuskSkinLayer::ProcessSkinChange()
{
    if (m_ChangeState == ChangeGoingOut) {
        // Both conditions must hold: the outgoing clip has ended and the handler still reports a
        // prepared change. Until then the old textures stay.
        if (GUIComponentClips::IsPlaying(m_ModelAnim) || !gGUISkinHandler.IsGuiSkinChangePrepared())
            return;
        FinishSkinChange();
        GUIComponentClips::Play(m_ModelAnim, 1);
        // Set after FinishSkinChange, which resets the state to idle.
        m_ChangeState = ChangeComingIn;
    } else if (m_ChangeState == ChangeComingIn) {
        if (!GUIComponentClips::IsPlaying(m_ModelAnim))
            m_ChangeState = ChangeIdle;
    }
}

// Makes the next set current. Only a change from a set to none needs SetDefaultTextures; between
// two sets, the changer drops the old one itself in ApplyTextureSet.
void cTabletDuskSkinLayer::FinishSkinChange()
{
    if (m_CurrentSet && !m_NextSet && m_CurrentSet->m_Changer)
        m_CurrentSet->m_Changer->SetDefaultTextures();
    m_CurrentSet = m_NextSet;
    m_NextSet.release();
    if (m_CurrentSet)
        m_CurrentSet->Apply();
    m_ChangeState = ChangeIdle;
    if (HasModelAnim())
        if (cGameGUIQVAnim* player = GUIComponentClips::Player(m_ModelAnim, 0))
            player->m_Iterator.setToAndApply(0.0f);
}
