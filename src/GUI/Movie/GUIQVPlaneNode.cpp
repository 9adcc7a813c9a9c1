/*
 * Binds three kinds of movie nodes to spaces of a loaded model: one puts pictures on a plane, the
 * other two measure a named rectangle. A node keeps its configured name while hidden; Show looks
 * that name up through the parent's model chain and Hide drops the pointer. Initialize has to come
 * before PostInitialize, because the name check starts from the stored parent. A lookup that fails
 * in Show is logged and leaves a null pointer, which later calls test for. The plane node also
 * tracks which picture is bound, so that a texture still loading can be swapped in by Process.
 */
#include "GUI/Movie/GUIQVPlaneNode.h"

#include "base/matrix.h"
#include "render/effectmaterial.h"
#include "scene/model.h"
#include "scene/modelmaterial.h"
#include "scene/renderable.h"
#include "scene/space.h"
#include "scene/transformablekinds.h"

#include "GUI/GUI.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/RTIProperty.h"

namespace {

// A name checked against the loaded models of the parent's chain: a node
// without a parent model, or a name that resolves nowhere, is a
// configuration error of the movie.
void CheckName(const cGUIQVMovieNode* node, cGUIQVMovieNode* parent, const char* what, const Qv::String& name,
               bool emptyAllowed)
{
    // Exactly one error is logged at most: a missing parent model hides any complaint about the
    // name. An empty name passes or fails by emptyAllowed alone and is never looked up.
    cGUIQVModelNode* model = GUIMovieParentModel(parent);
    if (!model)
        cGUIQVMovie::ConfigError(node, "a parent model", Qv::PureString("(none)"));
    else if (name.isEmpty() ? !emptyAllowed : !model->CanResolveSpace(name))
        cGUIQVMovie::ConfigError(node, what, name);
}

// The named space of the parent's model chain, when it is a rectangle;
// otherwise null, with one log line.
Qv::Fp::Transformable_MaxRectangle* FindRectangle(const cGUIQVMovieNode* node, cGUIQVMovieNode* parent,
                                                  const Qv::String& name)
{
    cGUIQVModelNode* model = GUIMovieParentModel(parent);
    Qv::Fp::Space* space = model ? model->FindSpaceByName(name) : nullptr;
    // The isTransformable test has to come first: it justifies the static_cast, and the
    // dynamic_cast then tells a rectangle from other transformables. A null space short-circuits
    // to null.
    auto* rectangle = space && space->isTransformable()
                          ? dynamic_cast<Qv::Fp::Transformable_MaxRectangle*>(static_cast<Qv::Fp::Transformable*>(space))
                          : nullptr;
    if (!rectangle)
        cGUIQVMovie::ConfigError(node, "the rectangle", name);
    return rectangle;
}

} // namespace

// ---------------------------------------------------------------------------
// Plane node

GUI_MOVIE_NODE_DEFINE(cGUIQVPlaneNode)

void cGUIQVPlaneNode::InitClass(cClassRTIBase* rti, cGUIQVPlaneNode* p)
{
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("RenderPriority", RTI_MEMBER(p, m_RenderPriority)));
    rti->AddProperty(RTIProperty("Hidden", RTI_MEMBER(p, m_Hidden)));
    rti->AddProperty(RTIProperty("Plane", RTI_MEMBER(p, m_PlaneName)));
    // Registered with a setter, not as a plain member, because assigning the name must also
    // replace the texture object.
    rti->AddProperty(RTIManualProperty("DefaultTextureName", p, &cGUIQVPlaneNode::SetDefaultTextureName,
                                       &cGUIQVPlaneNode::GetDefaultTextureName));
}

cGUIQVPlaneNode::cGUIQVPlaneNode()
{
    m_Type = eGUIMovieNode_Plane;
    // Process has work to do for this node, namely binding a texture that finishes loading after
    // Show, so it carries the Processed flag, which the rectangle nodes below do not set.
    m_Flags = eGUIMovieNodeFlag_Visible | eGUIMovieNodeFlag_Processed;
}

// The default texture belongs to the node. The one given to SetTexture does not: its owner must
// keep it alive for as long as it stays chosen here, since Show and Process use it again.
cGUIQVPlaneNode::~cGUIQVPlaneNode() { delete m_DefaultTexture; }

void cGUIQVPlaneNode::SetDefaultTextureName(Qv::PureString name)
{
    m_DefaultTextureName = name;
    delete m_DefaultTexture;
    // Cleared before the early return, so an empty name leaves no default texture and no dangling
    // pointer for the destructor.
    m_DefaultTexture = nullptr;
    if (name.isEmpty())
        return;
    m_DefaultTexture = new cGUIQVTexture;
    // A bare name is looked for in the GUI graphics path.
    m_DefaultTexture->Create(name, true);
}

Qv::PureString cGUIQVPlaneNode::GetDefaultTextureName() const { return m_DefaultTextureName; }

void cGUIQVPlaneNode::Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib)
{
    m_Parent = parent;
    if (m_DefaultTexture && lib)
        lib->AddPendingTexture(m_DefaultTexture);
}

void cGUIQVPlaneNode::PostInitialize()
{
    // An empty plane name is accepted here because Show reads it as the root space of the parent's
    // model.
    CheckName(this, m_Parent, "the plane", m_PlaneName, true);
    if (m_DefaultTexture)
        m_DefaultTexture->Upload();
    // Only the visible bit: a parent's later SetVisibility still reaches it.
    if (m_Hidden)
        SetFlag(eGUIMovieNodeFlag_Visible, false);
}

cGUIQVMovieNode* cGUIQVPlaneNode::Clone(const cGUIQVMovieNode* parent) const
{
    auto* clone = new cGUIQVPlaneNode;
    clone->m_Name = m_Name;
    clone->m_Parent = const_cast<cGUIQVMovieNode*>(parent);
    clone->m_PlaneName = m_PlaneName;
    if (m_DefaultTexture) {
        clone->m_DefaultTextureName = m_DefaultTextureName;
        // The clone gets a texture object of its own, created from this one; sharing the pointer
        // would make both destructors delete it.
        clone->m_DefaultTexture = new cGUIQVTexture;
        clone->m_DefaultTexture->Create(*m_DefaultTexture);
    }
    return clone;
}

Qv::Material* cGUIQVPlaneNode::GetMaterial(int surface) const
{
    Qv::Fp::Renderable* renderable = m_Space ? m_Space->getRenderable() : nullptr;
    // With two surfaces, indices 0 and 1 pass while -1 and 2 give null. The plane has a space only
    // after a successful Show, so a hidden node also answers null.
    if (!renderable || surface < 0 || surface >= renderable->nSurfaces())
        return nullptr;
    return renderable->surface(surface)->material();
}

// Checks only that the index exists; the surface may still have no material, so callers of
// GetMaterial test its result separately.
bool cGUIQVPlaneNode::HasSurface(int surface) const
{
    Qv::Fp::Renderable* renderable = m_Space ? m_Space->getRenderable() : nullptr;
    return renderable && surface >= 0 && surface < renderable->nSurfaces();
}

Qv::Material* cGUIQVPlaneNode::SurfaceMaterial() const { return GetMaterial(0); }

// Touches surface 0 only and does not update m_TextureState; the caller has to record what is now
// bound.
void cGUIQVPlaneNode::Bind(const cGUIQVTexture& texture) const
{
    if (m_Space)
        texture.SetPlane(m_Space, 0);
}

void cGUIQVPlaneNode::Show(cGraphicsLib*, Qv::Fp::Scene&)
{
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    m_Space = nullptr;
    if (cGUIQVModelNode* model = GUIMovieParentModel(m_Parent)) {
        if (m_PlaneName.isEmpty())
            m_Space = model->GetModel() ? model->GetModel()->getRoot() : nullptr;
        else
            m_Space = model->FindSpaceByName(m_PlaneName);
    }
    if (!m_Space) {
        cGUIQVMovie::ConfigError(this, "the plane", m_PlaneName);
        return;
    }
    if (!cGUIQVTexture::TakesTexture(m_Space, 0)) {
        // Nothing to show pictures on: the node stays inert.
        cGUIQVMovie::ConfigError(this, "a plane without \"textureSampler\"", m_PlaneName);
        // The Shown flag stays set although the space is dropped, so the flag alone does not mean
        // there is a plane to draw on; code here tests m_Space as well.
        m_Space = nullptr;
        return;
    }
    // Must run before any Bind: it captures the model's own picture, which Hide and
    // SetOriginalTexture put back.
    m_ModelTexture.CreateRef(m_Space, 0);
    // Resets whatever state was recorded while hidden, when nothing was really bound. Without
    // this, a leftover eTexture_Default would make SetTexture(nullptr) below skip binding the
    // default picture.
    m_TextureState = eTexture_Model;
    m_Space->setVisible(IsVisible());
    if (Qv::Material* material = SurfaceMaterial()) {
        // Zero or less means the priority is not configured, so the material's own is adopted and
        // remembered: 0 with a material at 5 becomes 5. A configured 7 is written to the material
        // instead.
        if (m_RenderPriority <= 0)
            m_RenderPriority = material->getPriority();
        else
            material->m_priority = m_RenderPriority;
    }
    SetTexture(m_CurrentTexture);
}

void cGUIQVPlaneNode::Process(float)
{
    // Once the chosen texture is bound the state is eTexture_Current and later calls return here,
    // so the bind happens once per chosen texture.
    if (!IsShown() || !m_Space || !m_CurrentTexture || m_TextureState == eTexture_Current)
        return;
    if (m_CurrentTexture->IsLoaded()) {
        Bind(*m_CurrentTexture);
        m_TextureState = eTexture_Current;
    }
}

void cGUIQVPlaneNode::Hide(cGraphicsLib*, Qv::Fp::Scene&)
{
    if (m_Space) {
        // Undoes a priority changed from outside while shown, by writing back the value settled in
        // Show.
        if (Qv::Material* material = SurfaceMaterial())
            material->m_priority = m_RenderPriority;
        // Needs both m_Space and m_ModelTexture, so it must precede the lines that clear them;
        // otherwise the model would keep showing the node's picture.
        Bind(m_ModelTexture);
    }
    // The texture set by code stays chosen: the next Show applies it again.
    m_TextureState = eTexture_Model;
    m_Space = nullptr;
    m_ModelTexture.Destroy();
    // A SetVisibility(true) made while shown does not outlast Hide: a node configured as hidden
    // starts its next Show invisible again.
    if (m_Hidden)
        SetFlag(eGUIMovieNodeFlag_Visible, false);
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}

void cGUIQVPlaneNode::SetVisibility(bool visible)
{
    SetFlag(eGUIMovieNodeFlag_Visible, visible);
    if (IsShown() && m_Space)
        m_Space->setVisible(visible);
}

void cGUIQVPlaneNode::SetTexture(cGUIQVTexture* texture)
{
    // Stored even while hidden, where nothing can be bound; Show passes it back in here.
    m_CurrentTexture = texture;
    if (!IsShown() || !m_Space)
        return;
    if (!texture) {
        SetDefaultTexture(false);
        return;
    }
    if (texture->IsLoaded()) {
        Bind(*texture);
        m_TextureState = eTexture_Current;
        return;
    }
    // The default (or the model's own) picture shows until it has loaded.
    SetDefaultTexture(false);
    // SetDefaultTexture has just cleared the choice, so it is set again. The state is no longer
    // eTexture_Current either, which lets Process bind the texture once it has loaded.
    m_CurrentTexture = texture;
}

void cGUIQVPlaneNode::SetOriginalTexture(bool force)
{
    m_CurrentTexture = nullptr;
    // The state shortcut skips a redundant bind; force rebinds even if the model's picture is
    // recorded as current.
    if (!force && m_TextureState == eTexture_Model)
        return;
    if (IsShown())
        Bind(m_ModelTexture);
    m_TextureState = eTexture_Model;
}

void cGUIQVPlaneNode::SetDefaultTexture(bool force)
{
    // Choosing the default cancels a texture still waiting to load, so Process will not replace
    // the default later.
    m_CurrentTexture = nullptr;
    if (!m_DefaultTexture) {
        SetOriginalTexture(force);
        return;
    }
    if (!force && m_TextureState == eTexture_Default)
        return;
    if (IsShown())
        Bind(*m_DefaultTexture);
    m_TextureState = eTexture_Default;
}

cGUIQVTexture* cGUIQVPlaneNode::GetDefaultTexture() const
{
    // The fallback points at a member that is filled only between Show and Hide, so callers must
    // not delete it.
    return m_DefaultTexture ? m_DefaultTexture : const_cast<cGUIQVTexture*>(&m_ModelTexture);
}

// ---------------------------------------------------------------------------
// Rectangle area node

GUI_MOVIE_NODE_DEFINE(cGUIQVRectangleAreaNode)

void cGUIQVRectangleAreaNode::InitClass(cClassRTIBase* rti, cGUIQVRectangleAreaNode* p)
{
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("Rectangle", RTI_MEMBER(p, m_RectangleName)));
}

cGUIQVRectangleAreaNode::cGUIQVRectangleAreaNode()
{
    m_Type = eGUIMovieNode_RectangleArea;
    m_Flags = eGUIMovieNodeFlag_Visible;
}

void cGUIQVRectangleAreaNode::Initialize(cGUIQVMovieNode* parent, cGraphicsLib*) { m_Parent = parent; }

// Unlike the plane, an empty name is an error: there is no rectangle to fall back on.
void cGUIQVRectangleAreaNode::PostInitialize() { CheckName(this, m_Parent, "the rectangle", m_RectangleName, false); }

cGUIQVMovieNode* cGUIQVRectangleAreaNode::Clone(const cGUIQVMovieNode* parent) const
{
    auto* clone = new cGUIQVRectangleAreaNode;
    clone->m_Name = m_Name;
    clone->m_Parent = const_cast<cGUIQVMovieNode*>(parent);
    clone->m_RectangleName = m_RectangleName;
    return clone;
}

void cGUIQVRectangleAreaNode::Show(cGraphicsLib*, Qv::Fp::Scene&)
{
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    // May be null after a failed lookup even though the node counts as shown; the size and hit
    // methods therefore test the pointer, not the flag.
    m_Rectangle = FindRectangle(this, m_Parent, m_RectangleName);
}

void cGUIQVRectangleAreaNode::Hide(cGraphicsLib*, Qv::Fp::Scene&)
{
    m_Rectangle = nullptr;
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}

float cGUIQVRectangleAreaNode::GetWidth() const { return m_Rectangle ? m_Rectangle->m_extentX : 0.0f; }

float cGUIQVRectangleAreaNode::GetHeight() const { return m_Rectangle ? m_Rectangle->m_extentY : 0.0f; }

float cGUIQVRectangleAreaNode::IntersectSegmentMin(const Qv::Point3_float& start, const Qv::Vector3_float& vector) const
{
    // 2.0 lies beyond the end of the segment, whose parameter runs from 0 to 1, so it reads as no
    // hit.
    return m_Rectangle ? m_Rectangle->intersectSegmentMin(start, vector) : 2.0f;
}

// Returns an offset, not a length: the segment's point at t, expressed in the rectangle's own
// frame. Start (0,0,10), vector (0,0,-20) and t 0.5 give (0,0,0); for an unrotated, unscaled
// rectangle at (3,0,0) the result is (-3,0,0). Without a rectangle the world point comes back
// unchanged.
Qv::Vector3_float cGUIQVRectangleAreaNode::GetDistance(const Qv::Point3_float& start, const Qv::Vector3_float& vector,
                                                       float t) const
{
    const Qv::Point3_float point(start.x + vector.x * t, start.y + vector.y * t, start.z + vector.z * t);
    if (!m_Rectangle)
        return Qv::Vector3_float(point.x, point.y, point.z);
    Qv::Matrix_float inverse;
    m_Rectangle->getWorldMatrix().getInverse(inverse);
    const Qv::Point3_float local = inverse.transformPoint(point);
    return Qv::Vector3_float(local.x, local.y, local.z);
}

// ---------------------------------------------------------------------------
// Clip area node

GUI_MOVIE_NODE_DEFINE(cGUIQVClipAreaNode)

void cGUIQVClipAreaNode::InitClass(cClassRTIBase* rti, cGUIQVClipAreaNode* p)
{
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("Rectangle", RTI_MEMBER(p, m_RectangleName)));
    rti->AddProperty(RTIManualProperty("TopLeftFromX", p, &cGUIQVClipAreaNode::SetTopLeftFromX,
                                       &cGUIQVClipAreaNode::GetTopLeftFromX));
    rti->AddProperty(RTIManualProperty("TopLeftFromY", p, &cGUIQVClipAreaNode::SetTopLeftFromY,
                                       &cGUIQVClipAreaNode::GetTopLeftFromY));
    rti->AddProperty(
        RTIManualProperty("TopLeftToX", p, &cGUIQVClipAreaNode::SetTopLeftToX, &cGUIQVClipAreaNode::GetTopLeftToX));
    rti->AddProperty(
        RTIManualProperty("TopLeftToY", p, &cGUIQVClipAreaNode::SetTopLeftToY, &cGUIQVClipAreaNode::GetTopLeftToY));
    rti->AddProperty(RTIManualProperty("BottomRightFromX", p, &cGUIQVClipAreaNode::SetBottomRightFromX,
                                       &cGUIQVClipAreaNode::GetBottomRightFromX));
    rti->AddProperty(RTIManualProperty("BottomRightFromY", p, &cGUIQVClipAreaNode::SetBottomRightFromY,
                                       &cGUIQVClipAreaNode::GetBottomRightFromY));
    rti->AddProperty(RTIManualProperty("BottomRightToX", p, &cGUIQVClipAreaNode::SetBottomRightToX,
                                       &cGUIQVClipAreaNode::GetBottomRightToX));
    rti->AddProperty(RTIManualProperty("BottomRightToY", p, &cGUIQVClipAreaNode::SetBottomRightToY,
                                       &cGUIQVClipAreaNode::GetBottomRightToY));
}

cGUIQVClipAreaNode::cGUIQVClipAreaNode()
{
    m_Type = eGUIMovieNode_ClipArea;
    m_Flags = eGUIMovieNodeFlag_Visible;
}

void cGUIQVClipAreaNode::Initialize(cGUIQVMovieNode* parent, cGraphicsLib*) { m_Parent = parent; }

void cGUIQVClipAreaNode::PostInitialize() { CheckName(this, m_Parent, "the rectangle", m_RectangleName, false); }

cGUIQVMovieNode* cGUIQVClipAreaNode::Clone(const cGUIQVMovieNode* parent) const
{
    auto* clone = new cGUIQVClipAreaNode;
    clone->m_Name = m_Name;
    clone->m_Parent = const_cast<cGUIQVMovieNode*>(parent);
    clone->m_RectangleName = m_RectangleName;
    // Only the configured fractions are copied; the points derived from them are computed when the
    // clone is shown.
    for (int i = 0; i < 8; ++i)
        clone->m_Fractions[i] = m_Fractions[i];
    return clone;
}

void cGUIQVClipAreaNode::Show(cGraphicsLib*, Qv::Fp::Scene&)
{
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    m_Rectangle = FindRectangle(this, m_Parent, m_RectangleName);
    // The points have to be computed here, since ValidateWorldMatrix refreshes them only while the
    // parent model's matrix is marked invalid.
    OnWorldMatrixChanged();
}

void cGUIQVClipAreaNode::ValidateWorldMatrix()
{
    cGUIQVModelNode* model = GUIMovieParentModel(m_Parent);
    // Must be called before the model's matrix is marked valid again, otherwise the move goes
    // unnoticed and the world points stay at the old place.
    if (model && !model->IsWorldMatrixValid())
        OnWorldMatrixChanged();
}

void cGUIQVClipAreaNode::Hide(cGraphicsLib*, Qv::Fp::Scene&)
{
    m_Rectangle = nullptr;
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}

void cGUIQVClipAreaNode::OnWorldMatrixChanged()
{
    // Without a rectangle the points keep their previous values, so after Hide they still describe
    // the last shown position.
    if (!m_Rectangle)
        return;
    const Qv::Matrix_float& world = m_Rectangle->getWorldMatrix();
    const float w = m_Rectangle->m_extentX, h = m_Rectangle->m_extentY;
    for (int i = 0; i < ePointCount; ++i) {
        // Fractions are stored as pairs, across then down, and are not clamped. In a 200 by 100
        // rectangle, u 0.25 and v 0.1 give the local point (-50, 40), measured from the centre;
        // values outside 0 to 1 fall outside the rectangle.
        const float u = m_Fractions[2 * i], v = m_Fractions[2 * i + 1];
        // y points up in the rectangle's frame: v = 0 is the top edge.
        m_LocalPoints[i] = Qv::Point3_float((u - 0.5f) * w, (0.5f - v) * h, 0.0f);
        m_WorldPoints[i] = world.transformPoint(m_LocalPoints[i]);
    }
}
