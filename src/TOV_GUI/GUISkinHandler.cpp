/*
 * Switches the look of the GUI to the skin of a table: its textures, its two colours and its
 * models. The handler owns a list of changers read from a configuration file, compares the
 * requested skin with the current one and, when they differ, runs a cLoadSkinJob that takes the
 * changers through OnStartLoad, OnLoad and OnLoadFinished. The results then show gradually, as the
 * handler's Process steps the changers every frame: textures cross-fade between three slots of a
 * material and colours glide to their targets. UpdateMaterials tells the changers which materials
 * to drive and has to be called when materials come or go.
 */
#include "TOV_GUI/GUISkinHandler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GUI/GUI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "base/vector.h"
#include "game_flow.h"
#include "render/bitmaprepository.h"
#include "render/effectmaterial.h"
#include "render/light.h"
#include "render/texture.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/modelmeta.h"
#include "table_info_holder.h"
#include "table_path.h"

cGUISkinHandler gGUISkinHandler;

namespace {

void logSkin(const Qv::PureString& pattern, const Qv::FormatParameter& a)
{
    GUI::log_gui.log_(Qv::LogWarning, pattern, a);
}

void logSkin(const Qv::PureString& pattern, const Qv::FormatParameter& a, const Qv::FormatParameter& b)
{
    GUI::log_gui.log_(Qv::LogWarning, pattern, a, b);
}

bool flowChanging()
{
    return gameFlow.isChanging();
}

bool limitedDevice()
{
    return gApplet.IsLimitedDevice();
}

// The part of a texture name after the last "/", then after the last "\",
// then after the last "|".
Qv::PureString baseName(Qv::PureString name)
{
    // Each pass works on what the one before left: "a/b\c|d.qvt" becomes "b\c|d.qvt", then
    // "c|d.qvt", then "d.qvt". A name ending in a separator becomes empty.
    for (char separator : {'/', '\\', '|'}) {
        for (Qv::s32 i = name.length() - 1; i >= 0; --i) {
            if (name[i] == separator) {
                name = name.sub(i + 1);
                break;
            }
        }
    }
    return name;
}

// Orders by bytes, and a name that is the beginning of another comes first: "ab" before "abc".
// MatchTextures must sort and search with this same order, or its binary search misses names.
bool lessByBytes(const Qv::PureString& a, const Qv::PureString& b)
{
    const Qv::s32 n = std::min(a.length(), b.length());
    const int c = n > 0 ? std::memcmp(a.chars(), b.chars(), static_cast<size_t>(n)) : 0;
    return c != 0 ? c < 0 : a.length() < b.length();
}

// Every effect material of a model, or of the engine's repository.
template<class F>
void forEachMaterial(Qv::Fp::Model* model, F&& f)
{
    // With a model only that model's materials are visited; a null model stands for the whole
    // material repository.
    if (model) {
        Qv::ModelMeta meta;
        model->getModelMeta(meta);
        for (Qv::s32 i = 0; i < meta.m_materials.getCount(); ++i)
            if (Qv::Material* material = meta.m_materials[i].get())
                f(*material);
        return;
    }
    for (Qv::s32 i = 0; i < Qv::materialRepository.getCount(); ++i)
        if (Qv::Material* material = Qv::materialRepository.getMaterial(i))
            f(*material);
}

// The range test comes first, so an index of -1 from a failed name lookup is simply answered with
// false.
bool isParameter(const Qv::EffectMaterial& material, int index, Qv::u32 type)
{
    return index >= 0 && index < material.m_parameters.getCount() && material.m_parameters[index].m_type == type;
}

Qv::Texture* parameterTexture(const Qv::EffectMaterial& material, int index)
{
    if (!isParameter(material, index, Qv::EffectMaterial::ParameterTexture))
        return nullptr;
    const Qv::EffectMaterial::Parameter& p = material.m_parameters[index];
    return p.isResolved() ? p.texture() : nullptr;
}

// Skips the write when the value is already there. The index must be that of an existing float
// parameter, as it is not checked here.
void setWeight(Qv::EffectMaterial& material, int index, float weight)
{
    if (material.m_parameters[index].floatAt(0) != weight)
        material.animatableSet(index, weight);
}

} // namespace

// An empty result means "no skin" to the changers: the table is unknown, has no skin folder, or
// has one of kGUISkinFolderBytes or more.
Qv::String guiSkinFolderOf(int skinId)
{
    Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(skinId);
    if (!table)
        return Qv::String();
    Qv::String folder = table->GetSkinPath();
    if (folder.length() >= kGUISkinFolderBytes) {
        logSkin(Qv::PureString("GUI skin: the skin folder of table %n is too long, the table has no skin"), skinId);
        return Qv::String();
    }
    return folder;
}

// ------------------------------------------------------------------ handler

void cGUISkinHandler::Initialize(const Qv::PureString& fileName)
{
    // Both ids start at 0, so no load begins until a different skin is requested or a refresh asks
    // for one. A missing file leaves the handler without changers, and skin changes then finish at
    // once.
    Shutdown();
    m_CurrentSkin = 0;
    m_RequestedSkin = 0;
    m_LoadingSkin = 0;
    m_RefreshKey = 0;
    m_LoadState = 0;
    if (!Qv::fileSystem || !Qv::fileSystem->exists(fileName))
        return;
    cConfigSerializer serializer;
    serializer.Create(fileName);
    for (Qv::s32 i = 0; i < serializer.GetRoots().getCount(); ++i) {
        cObjectPtr object = serializer.GetRoots()[i];
        // Every root ends up either owned by m_Changers or deleted here; none is left to the
        // serializer.
        cGUISkinChangerInterface* changer = object.Cast<cGUISkinChangerInterface>();
        if (!changer) {
            logSkin(Qv::PureString("GUI skin: %n holds an object of class %n, which is no skin changer; skipped"),
                    fileName, object.m_Class ? object.m_Class->GetName() : Qv::PureString("?"));
            object.Delete();
            continue;
        }
        m_Changers.add(Qv::SharedPointer<cGUISkinChangerInterface>(changer));
        // Comes after the configuration has been read, because the colour changer copies its
        // default colours in Initialize.
        changer->Initialize();
    }
}

void cGUISkinHandler::Shutdown()
{
    // The job has its own shared pointers to the changers, so emptying the list does not destroy a
    // changer that a living job still refers to.
    m_LoadJob = nullptr;
    m_LoadState = 0;
    m_Changers.removeAll();
}

void cGUISkinHandler::Process(float dt)
{
    // Runs before the changers so that they step with the load state and current skin of this
    // frame.
    RunLoadCycle();
    for (Qv::s32 i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->Process(dt);
}

void cGUISkinHandler::UpdateMaterials(Qv::Fp::Model* model, bool flag)
{
    for (Qv::s32 i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->UpdateMaterials(model, flag);
}

// Only records the wish; the next load cycle acts on it. Of several requests made before that, the
// last one counts.
void cGUISkinHandler::SetGuiSkin(int skinId)
{
    if (limitedDevice())
        return;
    m_RequestedSkin = skinId;
}

void cGUISkinHandler::RefreshGUISkin(int skinId, bool force)
{
    if (limitedDevice())
        return;
    Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(skinId);
    const Qv::u32 keyId = m_RefreshKey >> 16;
    const Qv::u32 id = static_cast<Qv::u32>(skinId) & 0xFFFFu;
    const Qv::u32 startable = table && table->IsStartable() ? 1u : 0u;
    // Runs when the table or its startable state differs from the last refresh, when another skin
    // is in use, or when forced. The key packs the table id above the startable bit: table 5,
    // startable, gives 0x00050001, and 0x00050000 once it is no longer startable.
    const bool run = (table && id != keyId) || (table && id == keyId && startable != (m_RefreshKey & 0xFFFFu)) ||
                     m_CurrentSkin != skinId || force;
    if (!run)
        return;
    // The changers hear of the refresh before the load cycle below, so a model changer refreshes
    // the holder it has now, not the one a new load creates.
    for (Qv::s32 i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->OnRefreshSkin(skinId);
    // A current skin of -1 differs from the id of a table, so the load cycle loads that table's
    // skin again even if it was already in use.
    m_CurrentSkin = -1;
    m_RequestedSkin = skinId;
    if (table)
        m_RefreshKey = (id << 16) | startable;
    // Begins the load in this call instead of the next Process, unless one is already running or
    // the game flow is changing.
    RunLoadCycle();
}

// Returns the first changer in configuration order that is of the class or derived from it, and an
// empty pointer when there is none. The handler keeps ownership.
cObjectPtr cGUISkinHandler::GetHandler(const cClassRTIBase* classRTI) const
{
    for (Qv::s32 i = 0; i < m_Changers.getCount(); ++i) {
        cGUISkinChangerInterface* changer = m_Changers[i].get();
        cObjectPtr object(changer, changer->GetClass());
        if (object.IsInstanceOf(classRTI))
            return object;
    }
    return cObjectPtr();
}

// State 0 is idle and state 1 waits for the job. The skin id is copied to m_LoadingSkin at the
// start, so a request made meanwhile does not disturb the job: if 7 is asked for while 5 loads, 5
// becomes current first and the next cycle loads 7.
void cGUISkinHandler::RunLoadCycle()
{
    if (m_LoadState == 0) {
        if (m_CurrentSkin == m_RequestedSkin || flowChanging())
            return;
        m_LoadingSkin = m_RequestedSkin;
        if (m_Changers.isEmpty()) {
            FinishLoad();
            return;
        }
        PlatformLib::RCOReference<PlatformLib::Job> job(new cLoadSkinJob(m_LoadingSkin, m_Changers, Qv::fileSystem));
        m_LoadJob = job;
        m_LoadState = 1;
        job->Start(Qv::PureString("FileIO"));
    }
    // Also reached right after starting the job, which may already have finished; otherwise a
    // later Process picks up the end.
    if (m_LoadState == 1 && (!m_LoadJob || m_LoadJob->IsFinished()))
        FinishLoad();
}

// The state is reset and the current skin set before the event goes out, so its listeners find the
// handler idle with the new skin.
void cGUISkinHandler::FinishLoad()
{
    m_LoadJob = nullptr;
    m_LoadState = 0;
    m_CurrentSkin = m_LoadingSkin;
    m_SkinLoaded.Trigger(m_CurrentSkin);
}

// ------------------------------------------------------------------ load job

cLoadSkinJob::cLoadSkinJob(int skinId, const tGUISkinChangerList& changers, Qv::FileSystem* fileSystem)
    : PlatformLib::Job(Qv::PureString("cLoadSkinJob")), m_FileSystem(fileSystem), m_SkinId(skinId)
{
    // The list is copied so that the job keeps the changers alive and works through the same ones
    // in every step, whatever happens to the handler's list.
    for (Qv::s32 i = 0; i < changers.getCount(); ++i)
        m_Changers.add(changers[i]);
}

void cLoadSkinJob::OnStart()
{
    for (Qv::s32 i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->OnStartLoad(m_SkinId, m_Repository, m_FileSystem);
}

void cLoadSkinJob::OnRun()
{
    // The changers first put their content into the repository or create their textures; the two
    // loads below then work on what they have added.
    for (Qv::s32 i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->OnLoad(m_Repository, m_FileSystem);
    // Skin content comes from table packages: a failure leaves things out,
    // it never stops the program.
    if (m_Repository.getCount() > 0)
        m_Repository.load_(nullptr, true);
    Qv::bitmapRepository.loadTextures_(nullptr, true);
}

void cLoadSkinJob::OnFinished()
{
    for (Qv::s32 i = 0; i < m_Changers.getCount(); ++i)
        m_Changers[i]->OnLoadFinished(m_SkinId);
    // Runs after the changers' own finishing steps. The texture changer makes the same two calls
    // itself, since it uploads its textures before this point.
    Qv::bitmapRepository.updateBitmapManagers();
    Qv::materialRepository.updateMaterialManagers();
}

// ------------------------------------------------------------------ changer interface

RTI_DEFINE_ABSTRACT_CLASS(cGUISkinChangerInterface)
void cGUISkinChangerInterface::InitClass(cClassRTIBase*, cGUISkinChangerInterface*) {}
cGUISkinChangerInterface::~cGUISkinChangerInterface() = default;

// The new texture is referenced before the old one is let go, and setting the same texture again
// changes nothing. When dropReference reports that the last reference is gone, the texture is
// destroyed here.
void cGUISkinTextureRef::Set(Qv::Texture* texture)
{
    if (texture == m_Texture)
        return;
    if (texture)
        texture->addReference();
    Qv::Texture* old = m_Texture;
    m_Texture = texture;
    if (old && old->dropReference())
        Qv::Texture::destroy(old, nullptr);
}

// ------------------------------------------------------------------ texture changer

RTI_DEFINE_CLASS(cGUISkinTextureChanger)
void cGUISkinTextureChanger::InitClass(cClassRTIBase* rti, cGUISkinTextureChanger* p)
{
    // The configured values are parameter indices, not names. Only the first weight has a
    // property, because the weights of the second and third texture are taken from the two
    // parameters after it.
    rti->AddParent<cGUISkinChangerInterface>(p);
    rti->AddProperty(RTIProperty("FirstTexture", RTI_MEMBER(p, m_FirstTexture)));
    rti->AddProperty(RTIProperty("SecondTexture", RTI_MEMBER(p, m_SecondTexture)));
    rti->AddProperty(RTIProperty("ThirdTexture", RTI_MEMBER(p, m_ThirdTexture)));
    rti->AddProperty(RTIProperty("FirstTextureW", RTI_MEMBER(p, m_FirstTextureW)));
}

cGUISkinTextureChanger::cGUISkinTextureChanger() = default;
cGUISkinTextureChanger::~cGUISkinTextureChanger() = default;

int cGUISkinTextureChanger::TextureParameter(int slot) const
{
    return slot == 0 ? m_FirstTexture : slot == 1 ? m_SecondTexture : m_ThirdTexture;
}

// Keeps a material from getting two nodes, which would both write its weights.
bool cGUISkinTextureChanger::HasNode(const Qv::Material* material) const
{
    for (const auto& node : m_Nodes)
        if (node->m_Material.get() == material)
            return true;
    return false;
}

// Takes only materials laid out for the cross-fade: three texture parameters and three consecutive
// float weights, the last of them named "tw3". With m_FirstTextureW at 5 the weights are
// parameters 5, 6 and 7. Returns false and leaves the material untouched if anything does not fit.
bool cGUISkinTextureChanger::AddMaterial(Qv::Material& material)
{
    Qv::EffectMaterial* effect = dynamic_cast<Qv::EffectMaterial*>(&material);
    if (!effect || effect->m_parameters.getCount() < 8)
        return false;
    const int w = m_FirstTextureW;
    if (w < 0 || w + 2 >= effect->m_parameters.getCount() ||
        effect->m_parameters[w + 2].m_name != Qv::PureString("tw3"))
        return false;
    for (int slot = 0; slot < 3; ++slot) {
        if (!isParameter(*effect, TextureParameter(slot), Qv::EffectMaterial::ParameterTexture) ||
            !isParameter(*effect, w + slot, Qv::EffectMaterial::ParameterFloat))
            return false;
    }
    Qv::Texture* own = parameterTexture(*effect, m_FirstTexture);
    if (!own)
        return false;
    // All three slots start with the material's own texture and the weights 1, 0, 0, so taking the
    // material over does not change its picture. Slot 0 keeps the own texture for good; skins go
    // only into slots 1 and 2.
    effect->setParameterValue(m_SecondTexture, own);
    effect->setParameterValue(m_ThirdTexture, own);
    setWeight(*effect, w, 1.0f);
    setWeight(*effect, w + 1, 0.0f);
    setWeight(*effect, w + 2, 0.0f);
    auto node = std::make_unique<sMaterialNode>();
    node->m_Material = &material;
    node->m_Effect = effect;
    node->m_Slots[0].Set(own);
    node->m_Target = 0;
    // One bit per slot, set by Process when that weight has arrived; 0 means that nothing has
    // settled yet.
    node->m_Settled = 0;
    m_Nodes.push_back(std::move(node));
    return true;
}

// The extra texture parameters are emptied while the nodes still hold their references; clearing
// the list comes last.
void cGUISkinTextureChanger::ClearNodes(bool clearExtraSlots)
{
    if (clearExtraSlots) {
        for (auto& node : m_Nodes) {
            node->m_Effect->setParameterValue(m_SecondTexture, nullptr);
            node->m_Effect->setParameterValue(m_ThirdTexture, nullptr);
        }
    }
    m_Nodes.clear();
}

void cGUISkinTextureChanger::UpdateMaterials(Qv::Fp::Model* model, bool flag)
{
    // The node list stays as it is while a skin loads or another one is requested, so a caller has
    // to ask again after the change to have new materials taken up.
    if (gGUISkinHandler.IsLoading() || gGUISkinHandler.GetCurrentSkin() != gGUISkinHandler.GetRequestedSkin())
        return;
    if (model) {
        // Only the nodes added by this call are matched, so fades already running go on
        // undisturbed. With 10 nodes present and 3 added, matching starts at node 10.
        const size_t first = m_Nodes.size();
        forEachMaterial(model, [this](Qv::Material& material) {
            if (!HasNode(&material))
                AddMaterial(material);
        });
        MatchTextures(first);
        return;
    }
    // Without a model the list is rebuilt from the whole repository, and every material starts
    // again from its own texture and fades to the skin.
    ClearNodes(flag);
    forEachMaterial(nullptr, [this](Qv::Material& material) { AddMaterial(material); });
    MatchTextures(0);
}

// Drops the skin textures of slots 1 and 2 that are not the target. Without restoreParameters the
// material must already have its own texture in those slots, which Process sees to before a node
// counts as settled.
void cGUISkinTextureChanger::ReleaseHiddenSlots(sMaterialNode& node, bool restoreParameters)
{
    Qv::Texture* own = node.m_Slots[0].Get();
    for (int slot = 1; slot < 3; ++slot) {
        if (node.m_Target == slot)
            continue;
        if (restoreParameters) {
            node.m_Effect->setParameterValue(TextureParameter(slot), own);
            setWeight(*node.m_Effect, m_FirstTextureW + slot, 0.0f);
        }
        node.m_Slots[slot].Set(nullptr);
    }
}

void cGUISkinTextureChanger::OnStartLoad(int skinId, Qv::LoadRepository&, Qv::FileSystem*)
{
    // Kept as a member because OnLoad is not given the skin id.
    m_SkinFolder = guiSkinFolderOf(skinId);
    for (auto& node : m_Nodes)
        if (node->m_Settled == 7)
            ReleaseHiddenSlots(*node, false);
}

void cGUISkinTextureChanger::OnLoad(Qv::LoadRepository&, Qv::FileSystem* fileSystem)
{
    // The textures gather in a separate list, so the ones in use stay until OnLoadFinished.
    // Leaving early with this list empty means "no skin", and the GUI then fades back to its own
    // textures.
    m_PendingTextures.clear();
    if (m_SkinFolder.isEmpty() || !fileSystem)
        return;
    Qv::DynamicArray<Qv::String> files;
    if (fileSystem->getFileList(m_SkinFolder, files, 1) != 0)
        return;
    std::vector<Qv::PureString> names;
    for (Qv::s32 i = 0; i < files.getCount(); ++i)
        names.push_back(files[i]);
    // Sorted so that the loading order does not depend on how the file system lists the folder.
    std::sort(names.begin(), names.end(), lessByBytes);
    static const Qv::PureString extension(".qvt");
    for (Qv::PureString name : names) {
        // The comparison is exact, so a file ending in ".QVT" is passed over.
        if (name.length() < extension.length() || name.sub(name.length() - extension.length()) != extension)
            continue;
        // One leading separator of either kind is cut off, a "\" before a "/", so that the name
        // can be joined to the folder.
        if (name.length() > 0 && name[0] == '\\')
            name = name.sub(1);
        if (name.length() > 0 && name[0] == '/')
            name = name.sub(1);
        Qv::String path;
        if (!joinTableFileName(m_SkinFolder, name, path))
            continue;
        auto texture = std::make_unique<cGUIQVTexture>();
        if (!texture->Create(path, true)) {
            // A skin whose textures do not all load is not used: the GUI
            // keeps its own textures.
            logSkin(Qv::PureString("GUI skin: %n does not load; the skin of %n is not used"), path, m_SkinFolder);
            m_PendingTextures.clear();
            return;
        }
        m_PendingTextures.push_back(std::move(texture));
    }
}

void cGUISkinTextureChanger::OnLoadFinished(int)
{
    Qv::bitmapRepository.updateBitmapManagers();
    Qv::materialRepository.updateMaterialManagers();
    // The old list is put aside and released only after the new textures are uploaded. A texture
    // still shown outlives it, because the slot of its node holds a reference of its own; that
    // lets it fade out.
    std::vector<std::unique_ptr<cGUIQVTexture>> previous = std::move(m_SkinTextures);
    m_SkinTextures = std::move(m_PendingTextures);
    m_PendingTextures.clear();
    for (auto& texture : m_SkinTextures)
        texture->Upload();
    previous.clear();
    for (auto& node : m_Nodes)
        if (node->m_Settled == 7)
            ReleaseHiddenSlots(*node, false);
    // Every node is matched again, since each may have a different counterpart, or none, in the
    // new skin.
    MatchTextures(0);
}

void cGUISkinTextureChanger::MatchTextures(size_t first)
{
    m_Names.clear();
    m_NameOrder.clear();
    for (size_t i = 0; i < m_SkinTextures.size(); ++i) {
        Qv::Texture* texture = m_SkinTextures[i]->GetTexture();
        // A texture that is not there gets an empty name, so that the indices of m_Names and
        // m_SkinTextures stay the same.
        m_Names.push_back(texture ? Qv::String(baseName(texture->getName())) : Qv::String());
        m_NameOrder.push_back(static_cast<int>(i));
    }
    std::sort(m_NameOrder.begin(), m_NameOrder.end(),
              [this](int a, int b) { return lessByBytes(m_Names[a], m_Names[b]); });
    // Without skin textures the nodes from first on go back to slot 0, their own texture, by the
    // same fade as any other change.
    if (m_SkinTextures.empty()) {
        for (size_t i = first; i < m_Nodes.size(); ++i) {
            m_Nodes[i]->m_Target = 0;
            m_Nodes[i]->m_Settled = 0;
        }
        m_Fading = m_Fading || first < m_Nodes.size();
        return;
    }
    for (size_t i = first; i < m_Nodes.size(); ++i) {
        sMaterialNode& node = *m_Nodes[i];
        Qv::EffectMaterial& effect = *node.m_Effect;
        if (!parameterTexture(effect, m_FirstTexture) || !node.m_Slots[0].Get())
            continue;
        const Qv::PureString own = baseName(node.m_Slots[0].Get()->getName());
        // A binary search over the sorted order finds the skin texture whose base name equals that
        // of the material's own texture. lower_bound gives only the first name that is not
        // smaller, so equality is tested afterwards.
        auto found = std::lower_bound(m_NameOrder.begin(), m_NameOrder.end(), own,
                                      [this](int a, const Qv::PureString& n) { return lessByBytes(m_Names[a], n); });
        if (found == m_NameOrder.end() || m_Names[*found] != own) {
            node.m_Target = 0;
        } else {
            Qv::Texture* skin = m_SkinTextures[*found]->GetTexture();
            int slot = -1;
            // If the skin texture is already in one of the slots, that slot becomes the target and
            // fades on from its present weight instead of starting over.
            for (int s = 0; s < 3; ++s)
                if (parameterTexture(effect, TextureParameter(s)) == skin)
                    slot = s;
            if (slot < 0) {
                const float w1 = effect.m_parameters[m_FirstTextureW + 1].floatAt(0);
                const float w2 = effect.m_parameters[m_FirstTextureW + 2].floatAt(0);
                // The less visible of the two extra slots is overwritten. With weights 1 and 0 in
                // slots 1 and 2 the new skin goes into slot 2 while slot 1 fades out; on equal
                // weights slot 1 is taken.
                slot = w2 < w1 ? 2 : 1;
                effect.setParameterValue(TextureParameter(slot), skin);
                // The weight goes to 0 so that the new texture fades in rather than appearing with
                // what its predecessor had left.
                setWeight(effect, m_FirstTextureW + slot, 0.0f);
                node.m_Slots[slot].Set(skin);
            }
            node.m_Target = static_cast<Qv::s8>(slot);
        }
        // Clears the bits even if the target is unchanged, so that Process looks at the node
        // again.
        node.m_Settled = 0;
    }
    m_Fading = true;
}

// Moves each weight by a fixed kFadeStep per call, whatever the frame time: with a step of 0.25,
// slot 0 would go from 1 to 0 in four calls while the target rises from 0 to 1.
void cGUISkinTextureChanger::Process(float)
{
    if (!m_Fading)
        return;
    bool fading = false;
    const bool idle = gGUISkinHandler.IsGuiSkinChangePrepared();
    for (auto& nodePtr : m_Nodes) {
        sMaterialNode& node = *nodePtr;
        if (node.m_Settled == 7)
            continue;
        Qv::EffectMaterial& effect = *node.m_Effect;
        for (int slot = 0; slot < 3; ++slot) {
            const int index = m_FirstTextureW + slot;
            float w = effect.m_parameters[index].floatAt(0);
            if (slot == node.m_Target) {
                w = std::min(1.0f, w + kFadeStep);
                if (w >= 1.0f)
                    node.m_Settled |= static_cast<Qv::u8>(1u << slot);
            } else {
                w = std::max(0.0f, w - kFadeStep);
                if (w <= 0.0f)
                    node.m_Settled |= static_cast<Qv::u8>(1u << slot);
            }
            setWeight(effect, index, w);
        }
        if (node.m_Settled == 7) {
            // The hidden extra slots get the own texture back, so the material no longer refers to
            // a skin that may be released.
            Qv::Texture* own = node.m_Slots[0].Get();
            for (int slot = 1; slot < 3; ++slot) {
                if (node.m_Target == slot)
                    continue;
                effect.setParameterValue(TextureParameter(slot), own);
                setWeight(effect, m_FirstTextureW + slot, 0.0f);
                // When the handler does not report the change as prepared, the reference stays in
                // the slot, and OnStartLoad or OnLoadFinished lets it go later.
                if (idle)
                    node.m_Slots[slot].Set(nullptr);
            }
        } else {
            fading = true;
        }
    }
    // The repository is cleaned up once, after the last node has settled. During a flow change
    // m_Fading stays set, so that this is tried again on the next call.
    if (!fading && !flowChanging()) {
        m_Fading = false;
        Qv::bitmapRepository.cleanup();
    }
}

// ------------------------------------------------------------------ colour changer

RTI_DEFINE_CLASS(cGUISkinColorChanger)
void cGUISkinColorChanger::InitClass(cClassRTIBase* rti, cGUISkinColorChanger* p)
{
    rti->AddParent<cGUISkinChangerInterface>(p);
    rti->AddProperty(RTIManualProperty("DefaultColor1", p, &cGUISkinColorChanger::SetDefaultColor1,
                                       &cGUISkinColorChanger::DefaultColor1));
    rti->AddProperty(RTIManualProperty("DefaultColor2", p, &cGUISkinColorChanger::SetDefaultColor2,
                                       &cGUISkinColorChanger::DefaultColor2));
}

// Takes the colour as 0xRRGGBB: 0xFF8000 gives 1, 128/255 and 0. Bits above the lowest 24 are
// ignored.
Qv::ColorRgb3f cGUISkinColorChanger::FromRGB(int rgb)
{
    return Qv::ColorRgb3f(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                          static_cast<float>(rgb & 0xFF) / 255.0f);
}

namespace {
int toRGB(const Qv::ColorRgb3f& c)
{
    // Clamped so that no component spills into its neighbour, and rounded so that a value made by
    // FromRGB comes back unchanged: 128/255 gives 128 again.
    auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// Moves the shown colour towards the target along a straight line: at most
// dt on the component with the largest distance.
bool moveColor(Qv::ColorRgb3f& shown, const Qv::ColorRgb3f& target, float dt)
{
    const float d[3] = {target.r - shown.r, target.g - shown.g, target.b - shown.b};
    const float largest = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
    if (largest < 0.001f)
        return false;
    if (dt >= largest) {
        shown = target;
        return true;
    }
    // One factor for all components makes them arrive together. From 0, 0, 0 to 1, 0.5, 0 with dt
    // 0.1 the factor is 0.1 and the step gives 0.1, 0.05, 0.
    const float k = dt / largest;
    shown.r += d[0] * k;
    shown.g += d[1] * k;
    shown.b += d[2] * k;
    return true;
}
} // namespace

int cGUISkinColorChanger::DefaultColor1() const
{
    return toRGB(m_Default1);
}
int cGUISkinColorChanger::DefaultColor2() const
{
    return toRGB(m_Default2);
}

void cGUISkinColorChanger::Initialize()
{
    // The shown colours start at the defaults too, so the first frames have nothing to glide from.
    m_Target1 = m_Shown1 = m_Default1;
    m_Target2 = m_Shown2 = m_Default2;
}

void cGUISkinColorChanger::AddMaterial(Qv::Material& material)
{
    Qv::EffectMaterial* effect = dynamic_cast<Qv::EffectMaterial*>(&material);
    if (!effect)
        return;
    const Qv::PureString name = material.getName();
    static const Qv::PureString lampPrefix("gui_skin_lamp");
    // A material whose name begins with this prefix also brings in the directional lights its
    // parameters refer to, which then follow the second skin colour. It still goes on to the
    // colour parameters below.
    if (name.length() >= lampPrefix.length() && name.sub(0, lampPrefix.length()) == lampPrefix) {
        for (Qv::s32 i = 0; i < effect->m_parameters.getCount(); ++i) {
            const Qv::EffectMaterial::Parameter& p = effect->m_parameters[i];
            if (p.m_type != Qv::EffectMaterial::ParameterLightColorTimes)
                continue;
            Qv::Fp::DirectionalLight* light = p.light();
            // Several materials can share a light; it is listed once. Its material is stored
            // beside it because m_Lights has only a bare pointer.
            if (light && std::find(m_Lights.begin(), m_Lights.end(), light) == m_Lights.end()) {
                m_Lights.push_back(light);
                m_LightMaterials.emplace_back(&material);
            }
        }
    }
    if (name == Qv::PureString("gui_table_icon_back"))
        return;
    auto colorIndex = [effect](const char* parameter) {
        const int index = effect->findParameterIndexByName(Qv::PureString(parameter));
        // A parameter of the right name but another type counts as missing, so Process never
        // writes a colour to it.
        return isParameter(*effect, index, Qv::EffectMaterial::ParameterFloat3) ||
                       isParameter(*effect, index, Qv::EffectMaterial::ParameterFloat4)
                   ? index
                   : -1;
    };
    sMaterialNode node;
    node.m_Color1 = colorIndex("skinColor1");
    node.m_Color2 = colorIndex("skinColor2");
    // One of the two colours is enough; Process skips the index that is -1.
    if (node.m_Color1 < 0 && node.m_Color2 < 0)
        return;
    node.m_Material = &material;
    node.m_Effect = effect;
    m_Nodes.push_back(std::move(node));
}

void cGUISkinColorChanger::UpdateMaterials(Qv::Fp::Model* model, bool)
{
    if (model) {
        forEachMaterial(model, [this](Qv::Material& material) {
            // A material already listed is passed over, so a model can be handed in repeatedly.
            for (const sMaterialNode& node : m_Nodes)
                if (node.m_Material.get() == &material)
                    return;
            AddMaterial(material);
        });
        return;
    }
    // The lights go together with their materials, and all three lists are rebuilt from the
    // repository.
    m_Nodes.clear();
    m_Lights.clear();
    m_LightMaterials.clear();
    forEachMaterial(nullptr, [this](Qv::Material& material) { AddMaterial(material); });
}

// Sets only the targets; Process moves the shown colours there. An unknown table brings back the
// defaults, and while the colours are locked the call changes nothing.
void cGUISkinColorChanger::TakeTableColors(int skinId)
{
    if (m_Locked)
        return;
    Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(skinId);
    if (!table) {
        m_Target1 = m_Default1;
        m_Target2 = m_Default2;
        return;
    }
    const float* c1 = table->GetSkinColor1();
    const float* c2 = table->GetSkinColor2();
    m_Target1 = Qv::ColorRgb3f(c1[0], c1[1], c1[2]);
    m_Target2 = Qv::ColorRgb3f(c2[0], c2[1], c2[2]);
}

void cGUISkinColorChanger::SetSkinColors(int color1, int color2)
{
    m_Target1 = FromRGB(color1);
    m_Target2 = FromRGB(color2);
    // From now on the tables' colours no longer replace these two.
    m_Locked = true;
}

void cGUISkinColorChanger::Process(float dt)
{
    moveColor(m_Shown1, m_Target1, dt);
    moveColor(m_Shown2, m_Target2, dt);
    const Qv::Point3_float color1(m_Shown1.r, m_Shown1.g, m_Shown1.b);
    const Qv::Point3_float color2(m_Shown2.r, m_Shown2.g, m_Shown2.b);
    // Written on every call, even when the colours stand still, so a material added in between
    // takes the current colours on the next one.
    for (sMaterialNode& node : m_Nodes) {
        if (node.m_Color1 >= 0)
            node.m_Effect->animatableSet(node.m_Color1, color1);
        if (node.m_Color2 >= 0)
            node.m_Effect->animatableSet(node.m_Color2, color2);
    }
    for (Qv::Fp::DirectionalLight* light : m_Lights)
        light->animatableSet(Qv::Fp::DirectionalLight::parameterColor, color2);
}

// ------------------------------------------------------------------ model changer

RTI_DEFINE_ABSTRACT_CLASS(cGUISkinModelHolder)
void cGUISkinModelHolder::InitClass(cClassRTIBase*, cGUISkinModelHolder*) {}
cGUISkinModelHolder::~cGUISkinModelHolder() = default;

RTI_DEFINE_CLASS(cGUISkinModelChanger)
void cGUISkinModelChanger::InitClass(cClassRTIBase* rti, cGUISkinModelChanger* p)
{
    rti->AddParent<cGUISkinChangerInterface>(p);
    rti->AddProperty(
        RTIManualProperty("Holder", p, &cGUISkinModelChanger::SetHolder, &cGUISkinModelChanger::GetHolder));
}

void cGUISkinModelChanger::SetHolder(Qv::PureString name)
{
    m_HolderName = name;
    m_HolderClass = cClassRTIRegistry::GetInstance()->GetClass(name);
    // The class must derive from cGUISkinModelHolder and must not be abstract, because OnStartLoad
    // creates an object of it. With no usable class the changer stays in place but loads nothing.
    if (m_HolderClass && (!m_HolderClass->IsInstanceOf(&cGUISkinModelHolder::s_ClassRTI) ||
                          dynamic_cast<tAbstractClassRTI*>(m_HolderClass))) {
        m_HolderClass = nullptr;
    }
    if (!m_HolderClass)
        logSkin(Qv::PureString("GUI skin: \"%n\" is no model holder class; the model changer has none"), name);
}

void cGUISkinModelChanger::OnStartLoad(int skinId, Qv::LoadRepository& repository, Qv::FileSystem* fileSystem)
{
    // The previous holder goes before anything else, so a skin without a folder, or the id -1,
    // leaves no model behind.
    m_Holder.release();
    if (skinId == -1 || !m_HolderClass || guiSkinFolderOf(skinId).isEmpty())
        return;
    cObjectPtr object = m_HolderClass->CreateObject();
    cGUISkinModelHolder* holder = object.Cast<cGUISkinModelHolder>();
    if (!holder) {
        // An object that does not cast to a holder has no other owner, so it is deleted here.
        object.Delete();
        return;
    }
    m_Holder = holder;
    holder->StartLoad(skinId, repository, fileSystem);
}

void cGUISkinModelChanger::OnLoad(Qv::LoadRepository& repository, Qv::FileSystem* fileSystem)
{
    // The holder made by OnStartLoad is used through the rest of the load; without one the skin
    // has no models and the remaining steps do nothing.
    if (m_Holder)
        m_Holder->Load(repository, fileSystem);
}

void cGUISkinModelChanger::OnLoadFinished(int skinId)
{
    if (m_Holder)
        m_Holder->LoadFinished(skinId);
}

void cGUISkinModelChanger::OnRefreshSkin(int skinId)
{
    if (m_Holder)
        m_Holder->Refresh(skinId);
}
