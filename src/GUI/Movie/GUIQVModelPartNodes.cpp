/*
 * Binds movie nodes to parts of the model their parent shows and writes the configured values into
 * them. PostInitialize checks the configured names and indices against what is already loaded,
 * Show looks the same things up in the live instance, and Hide ends the use. The pointers to
 * spaces and materials are therefore only good between Show and Hide. Each lookup starts at
 * GUIMovieParentModel, so a parent that is not of the model type counts as no parent. A space or
 * material that is not found is reported and leaves the pointer null, which the later methods test
 * for.
 */
#include "GUI/Movie/GUIQVModelPartNodes.h"

#include "base/embeddedstring.h"
#include "base/format.h"
#include "render/effectmaterial.h"
#include "scene/animation.h"
#include "scene/model.h"
#include "scene/modelmaterial.h"
#include "scene/renderable.h"
#include "scene/space.h"
#include "scene/typeids.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/RTIProperty.h"

namespace {

// The space a name gives in the parent's chain; an empty name gives the
// root space of the parent's own model. Null when nothing matches.
Qv::Fp::Space* PartSpace(cGUIQVMovieNode* parent, const Qv::String& name)
{
    // An empty name stays with the parent's own model, while a given name may also match further
    // up the chain. Null also comes back when the parent has no model at the moment.
    cGUIQVModelNode* model = GUIMovieParentModel(parent);
    if (!model)
        return nullptr;
    if (name.isEmpty())
        return model->GetModel() ? model->GetModel()->getRoot() : nullptr;
    return model->FindSpaceByName(name);
}

// The parent as a model-type node; a node that needs one and has none is a
// configuration error of the movie.
cGUIQVModelNode* RequireParentModel(const cGUIQVMovieNode* node, cGUIQVMovieNode* parent)
{
    // The result still has to be tested after the report: callers go on with null and must skip
    // their remaining checks.
    cGUIQVModelNode* model = GUIMovieParentModel(parent);
    if (!model)
        cGUIQVMovie::ConfigError(node, "a parent model", Qv::PureString("(none)"));
    return model;
}

// A space name checked against the loaded models of the parent's chain.
void CheckSpaceName(const cGUIQVMovieNode* node, cGUIQVMovieNode* parent, const Qv::String& name)
{
    // A parent model is demanded even for an empty name, because PartSpace then needs that model's
    // root space. CanResolveSpace also answers true while a model of the chain is not known yet,
    // so passing here does not guarantee that Show finds the space.
    cGUIQVModelNode* model = RequireParentModel(node, parent);
    if (model && !name.isEmpty() && !model->CanResolveSpace(name))
        cGUIQVMovie::ConfigError(node, "the space", name);
}

// To be called after parameter values were written directly, since this flag is what marks the
// material's instance hash as outdated.
void MarkParametersChanged(Qv::Material& material) { material.m_flags |= Qv::Material::flagInstanceHashStale; }

} // namespace

// The cast is unchecked and rests on the type value alone: a class that sets eGUIMovieNode_Model
// without deriving from cGUIQVModelNode would break every caller. A null parent is allowed and
// gives null.
cGUIQVModelNode* GUIMovieParentModel(cGUIQVMovieNode* parent)
{
    // Every node of the model type derives from the model node.
    return parent && parent->GetType() == eGUIMovieNode_Model ? static_cast<cGUIQVModelNode*>(parent) : nullptr;
}

// ---------------------------------------------------------------------------

GUI_MOVIE_NODE_DEFINE(cGUIQVAnimNode)

void cGUIQVAnimNode::InitClass(cClassRTIBase* rti, cGUIQVAnimNode* p)
{
    rti->AddParent<cGUIQVMovieNode>(p);
    // File and Target are held as library indices rather than names, so they need setter and
    // getter pairs; the other properties bind straight to their members.
    rti->AddProperty(RTIManualProperty("File", p, &cGUIQVAnimNode::SetFileName, &cGUIQVAnimNode::GetFileName));
    rti->AddProperty(RTIManualProperty("Target", p, &cGUIQVAnimNode::SetTargetName, &cGUIQVAnimNode::GetTargetName));
    rti->AddProperty(RTIProperty("TimeCorrection", RTI_MEMBER(p, m_TimeCorrection)));
    rti->AddProperty(RTIProperty("AutoLoop", RTI_MEMBER(p, m_AutoLoop)));
    rti->AddProperty(RTIProperty("ClipIndex", RTI_MEMBER(p, m_ClipIndex)));
}

cGUIQVAnimNode::cGUIQVAnimNode()
{
    m_Type = eGUIMovieNode_Anim;
    m_Flags = eGUIMovieNodeFlag_Visible | eGUIMovieNodeFlag_Processed;
}

void cGUIQVAnimNode::SetFileName(Qv::PureString name)
{
    // Only the index is kept. PostInitialize reports a negative one as a missing animation file.
    m_AnimationIndex = GUI::gGUI.GetGraphicsLib().FindAnimNode(name);
}

Qv::PureString cGUIQVAnimNode::GetFileName() const
{
    const auto& nodes = GUI::gGUI.GetGraphicsLib().GetAnimationNodes();
    // The range test covers both the unset index -1 and an index past the library's list; either
    // gives an empty name.
    if (m_AnimationIndex < 0 || m_AnimationIndex >= nodes.getCount())
        return Qv::PureString();
    return nodes[m_AnimationIndex].m_FileName.view();
}

void cGUIQVAnimNode::SetTargetName(Qv::PureString name)
{
    // This index is later compared with GetFileIndex of the nodes up the chain, so both must come
    // from the same library list.
    m_TargetModelIndex = GUI::gGUI.GetGraphicsLib().FindModelNode(name);
}

Qv::PureString cGUIQVAnimNode::GetTargetName() const
{
    const auto& nodes = GUI::gGUI.GetGraphicsLib().GetModelNodes();
    if (m_TargetModelIndex < 0 || m_TargetModelIndex >= nodes.getCount())
        return Qv::PureString();
    return nodes[m_TargetModelIndex].m_FileName.view();
}

void cGUIQVAnimNode::Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib)
{
    m_Parent = parent;
    m_Library = lib;
}

cGUIQVMovieNode* cGUIQVAnimNode::Clone(const cGUIQVMovieNode* parent) const
{
    // Only configuration is copied. The player is left as constructed, and the clone gets its own
    // binding at its first Show.
    auto* clone = new cGUIQVAnimNode;
    clone->m_Name = m_Name;
    clone->m_Parent = const_cast<cGUIQVMovieNode*>(parent);
    clone->m_Library = m_Library;
    clone->m_AnimationIndex = m_AnimationIndex;
    clone->m_TargetModelIndex = m_TargetModelIndex;
    clone->m_AutoLoop = m_AutoLoop;
    clone->m_ClipIndex = m_ClipIndex;
    // A clone plays at the same pace.
    clone->m_TimeCorrection = m_TimeCorrection;
    return clone;
}

void cGUIQVAnimNode::PostInitialize()
{
    cGUIQVModelNode* parent = RequireParentModel(this, m_Parent);
    if (!parent)
        return;
    if (m_AnimationIndex < 0) {
        cGUIQVMovie::ConfigError(this, "the animation file", Qv::PureString("(none)"));
        return;
    }
    if (m_TargetModelIndex >= 0) {
        // The target is the model of a node up the chain; a linked group's
        // host is only known once shown.
        bool found = false;
        // The walk begins at the parent itself. With target 3 and a chain whose file indices are 5
        // and then 3, the first step fails and the second one matches.
        for (const cGUIQVModelNode* node = parent; node && !found; node = node->GetParentModel()) {
            found = node->GetFileIndex() == m_TargetModelIndex ||
                    node->GetClass()->IsInstanceOf(&cGUIQVLinkedGroupNode::s_ClassRTI);
        }
        if (!found) {
            cGUIQVMovie::ConfigError(this, "a target model that is no model of its parents", GetTargetName());
            return;
        }
    }
    // The library given to Initialize is preferred, with the GUI's as fallback. The clip count can
    // only be read from a loaded animation, so for others the check is skipped and Show deals with
    // a clip index that is too high.
    const auto& animations = m_Library ? m_Library->GetAnimationNodes() : GUI::gGUI.GetGraphicsLib().GetAnimationNodes();
    if (m_ClipIndex >= 0 && m_AnimationIndex < animations.getCount() && animations[m_AnimationIndex].m_Loaded &&
        m_ClipIndex >= animations[m_AnimationIndex].m_Animation->m_clips.getCount()) {
        // The index is a signed char and not negative here, so it has at most three digits (127).
        Qv::EmbeddedString<15> clip;
        clip.format("%n", static_cast<int>(m_ClipIndex));
        cGUIQVMovie::ConfigError(this, "the clip", clip.view());
    }
}

void cGUIQVAnimNode::Show(cGraphicsLib* lib, Qv::Fp::Scene&)
{
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    // Target -1 means the parent's own model; another index is searched by GetModel(int) from the
    // parent upwards.
    Qv::Fp::Model* model = nullptr;
    if (cGUIQVModelNode* parent = GUIMovieParentModel(m_Parent))
        model = m_TargetModelIndex == -1 ? parent->GetModel() : parent->GetModel(m_TargetModelIndex);
    Qv::Fp::Animation* animation = lib ? lib->GetAnimation(m_AnimationIndex) : nullptr;
    if (!model || !animation) {
        // Nothing to play on: the player stays unbound and never plays.
        m_Player.m_Animation = nullptr;
        // Process tests this flag and the animation pointer, so an unbound player is skipped each
        // frame.
        m_Player.m_Playing = false;
        return;
    }
    // Binding comes first, as the range, clip and loop settings below act on the bound player.
    // Without AutoLoop this method stops after binding, and starting is left to whoever uses
    // GetPlayer.
    m_Player.Init(*model, animation);
    if (!m_AutoLoop)
        return;
    // A negative clip index plays the whole animation. The end is length divided by rate: a length
    // of 60 at a rate of 30 ends at 2.0. A rate of zero or less gives an end of 0 instead of a
    // division by zero.
    if (m_ClipIndex < 0) {
        m_Player.m_Start = 0.0f;
        m_Player.m_End = animation->m_rate > 0.0f ? animation->m_length / animation->m_rate : 0.0f;
        m_Player.m_Iterator.setToAndApply(0.0f);
    } else if (m_ClipIndex < animation->m_clips.getCount()) {
        m_Player.ActivateClip(m_ClipIndex);
    } else {
        return; // no such clip: stands at time 0
    }
    m_Player.m_Playing = true;
    m_Player.m_Loop = true;
}

void cGUIQVAnimNode::Process(float dt)
{
    // Returning here also leaves the parent's matrix mark alone, so a stopped animation causes no
    // recomputation.
    if (!m_Player.m_Playing || !m_Player.m_Animation)
        return;
    // The correction scales the pace: with 0.5, a frame time of 0.04 advances the player by 0.02.
    // The parent is invalidated after the update because the animation may have moved what its
    // placement depends on.
    m_Player.Update(m_TimeCorrection * dt);
    if (m_Parent)
        m_Parent->InvalidateWorldMatrix();
}

void cGUIQVAnimNode::Hide(cGraphicsLib*, Qv::Fp::Scene&)
{
    m_Player.m_Playing = false;
    // The loop flag is cleared only where Show set it; without AutoLoop it belongs to the code
    // that drives the player.
    if (m_AutoLoop)
        m_Player.m_Loop = false;
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}

// ---------------------------------------------------------------------------

GUI_MOVIE_NODE_DEFINE(cGUIQVSpaceOwnerNode)

void cGUIQVSpaceOwnerNode::InitClass(cClassRTIBase* rti, cGUIQVSpaceOwnerNode* p)
{
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("SpaceName", RTI_MEMBER(p, m_SpaceName)));
    rti->AddProperty(RTIProperty("RenderPriority", RTI_MEMBER(p, m_RenderPriority)));
    rti->AddProperty(RTIProperty("Hidden", RTI_MEMBER(p, m_Hidden)));
}

cGUIQVSpaceOwnerNode::cGUIQVSpaceOwnerNode()
{
    m_Type = eGUIMovieNode_SpaceOwner;
    m_Flags = eGUIMovieNodeFlag_Visible;
}

cGUIQVMovieNode* cGUIQVSpaceOwnerNode::Clone(const cGUIQVMovieNode* parent) const
{
    auto* clone = new cGUIQVSpaceOwnerNode;
    clone->m_Name = m_Name;
    clone->m_Parent = const_cast<cGUIQVMovieNode*>(parent);
    clone->m_SpaceName = m_SpaceName;
    clone->m_RenderPriority = m_RenderPriority;
    // A hidden space stays hidden in the clone.
    clone->m_Hidden = m_Hidden;
    // Unlike the other nodes here, the flags are copied, so visibility settings carry over. Shown
    // is masked out because the clone has no space bound yet.
    clone->m_Flags = m_Flags & ~eGUIMovieNodeFlag_Shown;
    return clone;
}

void cGUIQVSpaceOwnerNode::PostInitialize()
{
    // Has to run before Show, which passes IsVisible() on to the space.
    if (m_Hidden) {
        SetFlag(eGUIMovieNodeFlag_Visible, false);
        SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
    }
    CheckSpaceName(this, m_Parent, m_SpaceName);
}

Qv::Material* cGUIQVSpaceOwnerNode::GetMaterial(int n) const
{
    // Null while the node is not shown, since m_Space is only set between Show and Hide.
    Qv::Fp::Renderable* renderable = m_Space ? m_Space->getRenderable() : nullptr;
    if (!renderable)
        return nullptr;
    switch (m_Space->getTypeId()) {
    // An emitter ignores n and gives surface 0, whereas a mesh checks n against its surface count.
    case Qv::Fp::kTypeEffectElement_ParticleEmitter:
        return renderable->nSurfaces() > 0 ? renderable->surface(0)->material() : nullptr;
    case Qv::Fp::kTypeTransformable_Mesh:
        return n >= 0 && n < renderable->nSurfaces() ? renderable->surface(n)->material() : nullptr;
    default:
        return nullptr;
    }
}

void cGUIQVSpaceOwnerNode::Show(cGraphicsLib*, Qv::Fp::Scene&)
{
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    m_Space = PartSpace(m_Parent, m_SpaceName);
    if (!m_Space) {
        cGUIQVMovie::ConfigError(this, "the space", m_SpaceName);
        return;
    }
    // A priority of zero or less counts as unset and is taken from the material, then kept for
    // later. With the material at 5, a configured 0 becomes 5 and the material is unchanged; a
    // configured 7 sets the material to 7. Only surface 0 is concerned.
    if (Qv::Material* material = GetMaterial(0)) {
        if (m_RenderPriority <= 0)
            m_RenderPriority = material->m_priority;
        else
            material->m_priority = m_RenderPriority;
    }
    m_Space->setVisible(IsVisible());
}

void cGUIQVSpaceOwnerNode::Hide(cGraphicsLib*, Qv::Fp::Scene&)
{
    // Puts the node's priority back if something changed it on the material meanwhile. This must
    // come before m_Space is cleared, because GetMaterial finds the material through it.
    if (Qv::Material* material = GetMaterial(0))
        material->m_priority = m_RenderPriority;
    m_Space = nullptr;
    // SetVisibility may have set the flag while the node was shown; clearing it makes the next
    // Show start invisible again.
    if (m_Hidden)
        SetFlag(eGUIMovieNodeFlag_Visible, false);
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}

void cGUIQVSpaceOwnerNode::SetVisibility(bool visible)
{
    // The flag is recorded even while the node is not shown, so a change made then takes effect at
    // the next Show.
    SetFlag(eGUIMovieNodeFlag_Visible, visible);
    if (IsShown() && m_Space)
        m_Space->setVisible(visible);
}

// ---------------------------------------------------------------------------

GUI_MOVIE_NODE_DEFINE(cGUIQVMaterialNode)

void cGUIQVMaterialNode::InitClass(cClassRTIBase* rti, cGUIQVMaterialNode* p)
{
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("Color", RTI_MEMBER(p, m_Color)));
    rti->AddProperty(RTIProperty("RenderPriority", RTI_MEMBER(p, m_RenderPriority)));
    rti->AddProperty(RTIProperty("Saturation", RTI_MEMBER(p, m_Saturation)));
    rti->AddProperty(RTIProperty("Material", RTI_MEMBER(p, m_MaterialName)));
}

cGUIQVMaterialNode::cGUIQVMaterialNode()
{
    m_Type = eGUIMovieNode_Material;
    m_Flags = eGUIMovieNodeFlag_Visible;
}

cGUIQVMovieNode* cGUIQVMaterialNode::Clone(const cGUIQVMovieNode* parent) const
{
    // The flags come from the constructor and m_Material stays null until the clone is shown
    // itself.
    auto* clone = new cGUIQVMaterialNode;
    clone->m_Name = m_Name;
    clone->m_Parent = const_cast<cGUIQVMovieNode*>(parent);
    clone->m_MaterialName = m_MaterialName;
    clone->m_RenderPriority = m_RenderPriority;
    clone->m_Color = m_Color;
    clone->m_Saturation = m_Saturation;
    return clone;
}

void cGUIQVMaterialNode::PostInitialize()
{
    cGUIQVModelNode* parent = RequireParentModel(this, m_Parent);
    if (!parent)
        return;
    // Only the parent's own model is checked, not the chain, which matches the lookup in Show.
    // While that model is not known yet, the check is skipped.
    const Qv::Fp::Model* known = parent->GetKnownModel();
    if (known && !known->findMaterialByName(m_MaterialName))
        cGUIQVMovie::ConfigError(this, "the material", m_MaterialName);
}

void cGUIQVMaterialNode::Show(cGraphicsLib*, Qv::Fp::Scene&)
{
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    cGUIQVModelNode* parent = GUIMovieParentModel(m_Parent);
    Qv::Fp::Model* model = parent ? parent->GetModel() : nullptr;
    m_Material = model ? model->findMaterialByName(m_MaterialName) : nullptr;
    if (!m_Material) {
        cGUIQVMovie::ConfigError(this, "the material", m_MaterialName);
        return;
    }
    // Here only a negative priority is unset, so 0 is written to the material as a real value. An
    // adopted priority stays in the node and is written again by Hide and by later Shows.
    if (m_RenderPriority < 0)
        m_RenderPriority = m_Material->m_priority;
    else
        m_Material->m_priority = m_RenderPriority;

    // This test is what makes the cast below valid; other kinds of material get the priority only.
    if (!m_Material->isKindOf(Qv::EffectMaterial::m_stypeInfo))
        return; // no parameters to set
    auto* effect = static_cast<Qv::EffectMaterial*>(m_Material);
    // The colour is packed as 0xRRGGBB and -1 means none. 0xFF8000 gives 1.0, about 0.502 and 0.0.
    // The top byte is ignored and component 3 of the parameter keeps its value. White must be
    // given as 0x00FFFFFF, because 0xFFFFFFFF is -1 in an int and would count as unset.
    if (m_Color != -1) {
        const Qv::s32 index = effect->findParameterIndexByName(Qv::PureString("color"));
        if (index < 0) {
            cGUIQVMovie::ConfigError(this, "a colour for a material without one", m_MaterialName);
        } else {
            Qv::EffectMaterial::Parameter& color = effect->m_parameters[index];
            color.setFloatAt(0, static_cast<float>((m_Color >> 16) & 0xFF) / 255.0f);
            color.setFloatAt(1, static_cast<float>((m_Color >> 8) & 0xFF) / 255.0f);
            color.setFloatAt(2, static_cast<float>(m_Color & 0xFF) / 255.0f);
            MarkParametersChanged(*m_Material);
        }
    }
    // The default -1 lies below the limit and leaves the material alone, while 0 is a value that
    // gets applied.
    if (m_Saturation > -0.5f) {
        bool changed = false;
        // A material may have either parameter, both or neither; each one found gets the same
        // value, and a missing one is no error.
        for (const char* name : {"textureSaturation", "saturation"}) {
            const Qv::s32 index = effect->findParameterIndexByName(Qv::PureString(name));
            if (index < 0)
                continue;
            Qv::EffectMaterial::Parameter& parameter = effect->m_parameters[index];
            if (parameter.floatAt(0) != m_Saturation) {
                parameter.setFloatAt(0, m_Saturation);
                changed = true;
            }
        }
        // The hash is only marked when a value really differed, so showing the node again with the
        // same saturation does not mark it.
        if (changed)
            MarkParametersChanged(*m_Material);
    }
}

void cGUIQVMaterialNode::Hide(cGraphicsLib*, Qv::Fp::Scene&)
{
    // Writes the priority only; the material pointer has to be valid for this, so it is cleared
    // afterwards.
    if (m_Material)
        m_Material->m_priority = m_RenderPriority;
    m_Material = nullptr;
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}

// ---------------------------------------------------------------------------

GUI_MOVIE_NODE_DEFINE(cGUIDummyLinkNode)

void cGUIDummyLinkNode::InitClass(cClassRTIBase* rti, cGUIDummyLinkNode* p)
{
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("DummyName", RTI_MEMBER(p, m_DummyName)));
}

cGUIDummyLinkNode::cGUIDummyLinkNode()
{
    m_Type = eGUIMovieNode_DummyLink;
    m_Flags = eGUIMovieNodeFlag_Visible;
}

cGUIQVMovieNode* cGUIDummyLinkNode::Clone(const cGUIQVMovieNode* parent) const
{
    auto* clone = new cGUIDummyLinkNode;
    clone->m_Name = m_Name;
    clone->m_Parent = const_cast<cGUIQVMovieNode*>(parent);
    clone->m_DummyName = m_DummyName;
    return clone;
}

void cGUIDummyLinkNode::PostInitialize() { CheckSpaceName(this, m_Parent, m_DummyName); }

void cGUIDummyLinkNode::Show(cGraphicsLib*, Qv::Fp::Scene&)
{
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    // An empty name binds the root space of the parent's model.
    m_Dummy = PartSpace(m_Parent, m_DummyName);
    if (!m_Dummy)
        cGUIQVMovie::ConfigError(this, "the dummy", m_DummyName);
}

void cGUIDummyLinkNode::Hide(cGraphicsLib*, Qv::Fp::Scene&)
{
    // The parent gives its model instance back when it hides, so the space must not be kept beyond
    // this point; GetDummy returns null until the next Show.
    m_Dummy = nullptr;
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}
