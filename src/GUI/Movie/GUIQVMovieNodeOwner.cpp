/*
 * Gives callers a handle on one node of a movie and turns typed requests into work on whatever
 * class that node has. Set stores a shared reference to the movie and a plain pointer to the node;
 * the operations then go by the node's type code, cast, and reach the engine object behind it.
 * Placement, priority and borders also descend into child nodes. An unbound owner does nothing,
 * and Unserved logs a node of an unsuitable type once. Clip area borders arrive as world points,
 * are brought into the target's local space and end as four fade values per axis in its effect
 * material.
 */
#include "GUI/Movie/GUIQVMovieNodeOwner.h"

#include <cmath>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "render/effectmaterial.h"
#include "scene/model.h"
#include "scene/modelmaterial.h"
#include "scene/renderable.h"
#include "scene/space.h"
#include "scene/transformablekinds.h"

#include "GUI/GUI.h"
#include "GUI/GUITextCreator.h"
#include "GUI/Movie/GUIQVDataNode.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/SpaceWorldMatrix.h"
#include "GUI/RenderableTextObject.h"

namespace {

using eAlign = GUI::cGUITextCreator::eAlign;

// Steep enough to serve as a hard edge: the fade crosses its full range within 1/10000 of a unit.
constexpr float HardEdgeSlope = 10000.0f;
// Bands narrower than this count as having no width, which keeps the divisions below away from
// zero.
constexpr float SlopeThreshold = 1e-16f;

// The slopes of one axis: k1 across the "from" band, k2 across the "to"
// band; a band of no width is a hard edge, its sign following the border's
// direction.
void FadeValues(float a, float b, float c, float d, float out[4])
{
    // With a 0, b 10, c 90 and d 100 the slopes are 0.1 and -0.1 and the output is 1, 0.1, -0.1,
    // -9. The expression out[0] - out[1] * x is then 1 at a and 0 at b, and out[3] - out[2] * x is
    // 1 at d and 0 at c.
    float k1;
    if (std::fabs(b - a) < SlopeThreshold)
        k1 = (d - a) < 0.0f ? -HardEdgeSlope : HardEdgeSlope;
    else
        k1 = 1.0f / (b - a);
    float k2;
    // The sign is turned round against k1 because this band is measured from d back to c: with c
    // and d both 20 and a 5, k2 is -10000, just as 1 / (c - d) is negative for a narrow band with
    // c below d.
    if (std::fabs(c - d) < SlopeThreshold)
        k2 = (d - a) > 0.0f ? -HardEdgeSlope : HardEdgeSlope;
    else
        k2 = 1.0f / (c - d);
    out[0] = 1.0f + a * k1;
    out[1] = k1;
    out[2] = k2;
    out[3] = 1.0f + d * k2;
}

// The point in the frame whose inverse world matrix is given (row vectors).
Qv::Point2_float ToLocal(const Qv::Matrix_float& inverse, const Qv::Point3_float& p)
{
    // The translation stands in elements 12 and 13. The local z is not computed, since the fades
    // are set along x and y only, and there is no division by w, so the matrix must be affine.
    const float* m = inverse.m;
    return Qv::Point2_float(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]);
}

// A space's renderable tested against the space (2.0 without one).
float SpaceHit(const Qv::Fp::Space* space, const Qv::Point3_float& start, const Qv::Vector3_float& vector)
{
    const Qv::Fp::Renderable* renderable = space ? space->getRenderable() : nullptr;
    const Qv::Fp::RenderableSurface* hit = nullptr;
    return renderable ? renderable->intersectSegmentMin(*space, start, vector, hit) : 2.0f;
}

// Sets the world matrix of a space that is a transformable.
using GUIMovie::SetSpaceWorldMatrix;

// The space owner's material 0 as an effect material (the fades live in
// effect materials only), or null.
Qv::EffectMaterial* SpaceMaterial(cGUIQVMovieNode* node)
{
    // The static cast relies on the caller having checked the type code; the dynamic cast turns a
    // material of another kind into null.
    return dynamic_cast<Qv::EffectMaterial*>(static_cast<cGUIQVSpaceOwnerNode*>(node)->GetMaterial(0));
}

// t is the share of the selection: selection 1.0, normal 0.2 and t 0.25 give 0.25 + 0.15 = 0.4.
float Mix(float selection, float normal, float t) { return selection * t + normal * (1.0f - t); }

} // namespace

cGUIQVMovieNodeOwner::~cGUIQVMovieNodeOwner() { m_Movie.release(); }

void cGUIQVMovieNodeOwner::Unserved(const char* operation, const cGUIQVMovieNode* node)
{
    // No node at all is the ordinary unbound owner: nothing to report.
    if (!node || node->m_UnservedReported)
        return;
    // The mark sits on the node, not on the owner, so a second owner or another unsuitable
    // operation on the same node stays silent too.
    node->m_UnservedReported = true;
    Qv::EmbeddedString<96> what;
    what.format(Qv::PureString("%n does not serve nodes of type %n"), Qv::PureString(operation),
                static_cast<int>(node->GetType()));
    GUI::log_gui.log_(Qv::LogError, "GUI movie node %n: %n, left as it is", Qv::PureString(node->GetName()),
                      what.view());
}

void cGUIQVMovieNodeOwner::Set(const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path)
{
    m_Movie = movie;
    // A null node results from no movie, a movie left unloaded or a path without a match. The
    // pointer lasts only as long as the tree: Initialize, and a PostInitialize that fails, delete
    // it, so Set is needed again after them.
    m_Node = movie ? movie->GetNode(path) : nullptr;
}

void cGUIQVMovieNodeOwner::Set(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node)
{
    // The node must be part of this movie's tree, because the reference to the movie is what keeps
    // the node alive. Nothing checks it here.
    m_Movie = movie;
    m_Node = node;
}

void cGUIQVMovieNodeOwner::Invalidate()
{
    // The pointer goes first, as giving up the last reference can destroy the tree it points into.
    m_Node = nullptr;
    m_Movie.release();
}

cGUIQVMovieNode* cGUIQVMovieNodeOwner::FindNodeByName(const Qv::PureString& path) const
{
    if (!m_Node)
        return nullptr;
    for (Qv::s32 i = 0; i < m_Node->GetChildCount(); ++i) {
        // The path starts at a child's name, not at the bound node's: for an owner on "Panel" the
        // text is "Title", not "Panel.Title". The first child with a match wins.
        if (cGUIQVMovieNode* found = m_Node->GetChild(i)->GetNode(path))
            return found;
    }
    return nullptr;
}

// --- typed access -----------------------------------------------------------

cGUIQVTextNode* cGUIQVMovieNodeOwner::TextNode(const char* operation) const
{
    if (!m_Node || m_Node->GetType() != eGUIMovieNode_Text) {
        Unserved(operation, m_Node);
        return nullptr;
    }
    return static_cast<cGUIQVTextNode*>(m_Node);
}

cGUIQVTextNode* cGUIQVMovieNodeOwner::AsTextNode() const { return TextNode("AsText"); }

Qv::Fp::Model* cGUIQVMovieNodeOwner::AsModel() const
{
    if (m_Node && m_Node->GetType() == eGUIMovieNode_Model)
        return static_cast<cGUIQVModelNode*>(m_Node)->GetModel();
    Unserved("AsModel", m_Node);
    return nullptr;
}

cGameGUIQVAnim* cGUIQVMovieNodeOwner::AsAnim() const
{
    if (!m_Node || m_Node->GetType() != eGUIMovieNode_Anim) {
        Unserved("AsAnim", m_Node);
        return nullptr;
    }
    return &static_cast<cGUIQVAnimNode*>(m_Node)->GetPlayer();
}

Qv::Fp::Space* cGUIQVMovieNodeOwner::AsSpace() const
{
    // The value -1 is no type code, so an unbound owner lands in the default case, where Unserved
    // says nothing about a null node.
    switch (m_Node ? m_Node->GetType() : -1) {
    case eGUIMovieNode_SpaceOwner:
        return static_cast<cGUIQVSpaceOwnerNode*>(m_Node)->GetSpace();
    case eGUIMovieNode_Plane:
        return static_cast<cGUIQVPlaneNode*>(m_Node)->GetSpace();
    case eGUIMovieNode_RectangleArea:
        return static_cast<cGUIQVRectangleAreaNode*>(m_Node)->GetRectangle();
    default:
        Unserved("AsSpace", m_Node);
        return nullptr;
    }
}

cGUIQVPlaneNode* cGUIQVMovieNodeOwner::AsPlane() const
{
    if (!m_Node || m_Node->GetType() != eGUIMovieNode_Plane) {
        Unserved("AsPlane", m_Node);
        return nullptr;
    }
    return static_cast<cGUIQVPlaneNode*>(m_Node);
}

cGUIQVRectangleAreaNode* cGUIQVMovieNodeOwner::AsArea() const
{
    if (!m_Node || m_Node->GetType() != eGUIMovieNode_RectangleArea) {
        Unserved("AsArea", m_Node);
        return nullptr;
    }
    return static_cast<cGUIQVRectangleAreaNode*>(m_Node);
}

cRenderableTextObject* cGUIQVMovieNodeOwner::AsText() const
{
    cGUIQVTextNode* node = TextNode("AsText");
    return node ? node->GetTextObject() : nullptr;
}

Qv::Config* cGUIQVMovieNodeOwner::AsData() const
{
    if (!m_Node || m_Node->GetType() != eGUIMovieNode_Data) {
        Unserved("AsData", m_Node);
        return nullptr;
    }
    return static_cast<cGUIQVDataNode*>(m_Node)->GetData();
}

Qv::Material* cGUIQVMovieNodeOwner::AsMaterial(int index) const
{
    // The index counts for space owners and planes; material and text nodes have a single material
    // to give and ignore it.
    switch (m_Node ? m_Node->GetType() : -1) {
    case eGUIMovieNode_SpaceOwner:
        return static_cast<cGUIQVSpaceOwnerNode*>(m_Node)->GetMaterial(index);
    case eGUIMovieNode_Material:
        return static_cast<cGUIQVMaterialNode*>(m_Node)->GetMaterial();
    case eGUIMovieNode_Plane:
        return static_cast<cGUIQVPlaneNode*>(m_Node)->GetMaterial(index);
    case eGUIMovieNode_Text: {
        cRenderableTextObject* text = static_cast<cGUIQVTextNode*>(m_Node)->GetTextObject();
        return text ? text->GetMaterial() : nullptr;
    }
    default:
        Unserved("AsMaterial", m_Node);
        return nullptr;
    }
}

// --- visibility -------------------------------------------------------------

void cGUIQVMovieNodeOwner::Show()
{
    // Goes to the node's SetVisibility, not its Show: binding to the scene remains the work of the
    // movie's Show and Hide. A group passes the change to its children, leaving out those that
    // keep their own visibility.
    if (m_Node)
        m_Node->SetVisibility(true);
}

void cGUIQVMovieNodeOwner::Hide()
{
    if (m_Node)
        m_Node->SetVisibility(false);
}

void cGUIQVMovieNodeOwner::SetShown(bool shown)
{
    if (m_Node)
        m_Node->SetVisibility(shown);
}

bool cGUIQVMovieNodeOwner::IsVisible() const
{
    // Asks whether the movie and the node are shown, that is bound; the node's visible bit is not
    // looked at. The movie is tested because Set accepts a null one together with a node.
    return m_Node && m_Movie && m_Movie->IsShown() && m_Node->IsShown();
}

// --- placement and hit tests ------------------------------------------------

void cGUIQVMovieNodeOwner::InvalidateWorldMatrix(cGUIQVMovieNode* node)
{
    // A group has no matrix of its own, so the call goes on to its children. A model takes care of
    // itself, and other types are passed over without a log line.
    if (node->GetType() == eGUIMovieNode_Group) {
        for (Qv::s32 i = 0; i < node->GetChildCount(); ++i)
            InvalidateWorldMatrix(node->GetChild(i));
    } else if (node->GetType() == eGUIMovieNode_Model) {
        node->InvalidateWorldMatrix();
    }
}

void cGUIQVMovieNodeOwner::InvalidateWorldMatrix()
{
    if (m_Node)
        InvalidateWorldMatrix(m_Node);
}

void cGUIQVMovieNodeOwner::SetWorldMatrix(cGUIQVMovieNode* node, const Qv::Matrix_float& matrix)
{
    switch (node->GetType()) {
    case eGUIMovieNode_Model: {
        Qv::Fp::Model* model = static_cast<cGUIQVModelNode*>(node)->GetModel();
        SetSpaceWorldMatrix(model ? model->getRoot() : nullptr, matrix);
        // The matrix was written straight into the model's root space, past the node, so the node
        // has to be told afterwards.
        node->InvalidateWorldMatrix();
        return;
    }
    case eGUIMovieNode_Plane:
        SetSpaceWorldMatrix(static_cast<cGUIQVPlaneNode*>(node)->GetSpace(), matrix);
        return;
    case eGUIMovieNode_RectangleArea:
        SetSpaceWorldMatrix(static_cast<cGUIQVRectangleAreaNode*>(node)->GetRectangle(), matrix);
        return;
    case eGUIMovieNode_Group:
        // Each child receives the same matrix; offsets between them are not kept.
        for (Qv::s32 i = 0; i < node->GetChildCount(); ++i)
            SetWorldMatrix(node->GetChild(i), matrix);
        return;
    default:
        Unserved("SetWorldMatrix", node);
    }
}

void cGUIQVMovieNodeOwner::SetWorldMatrix(const Qv::Matrix_float& matrix)
{
    if (m_Node)
        SetWorldMatrix(m_Node, matrix);
}

float cGUIQVMovieNodeOwner::IntersectSegmentMin(const Qv::Point3_float& start, const Qv::Vector3_float& vector) const
{
    // Answers 2.0 when there is nothing to test. Groups and models are not searched for children
    // that could be hit.
    switch (m_Node ? m_Node->GetType() : -1) {
    case eGUIMovieNode_SpaceOwner:
        return SpaceHit(static_cast<cGUIQVSpaceOwnerNode*>(m_Node)->GetSpace(), start, vector);
    case eGUIMovieNode_Plane:
        return SpaceHit(static_cast<cGUIQVPlaneNode*>(m_Node)->GetSpace(), start, vector);
    case eGUIMovieNode_Text: {
        const Qv::Fp::Transformable_MaxRectangle* rectangle = static_cast<cGUIQVTextNode*>(m_Node)->GetRectangle();
        return rectangle ? rectangle->intersectSegmentMin(start, vector) : 2.0f;
    }
    case eGUIMovieNode_RectangleArea:
        return static_cast<cGUIQVRectangleAreaNode*>(m_Node)->IntersectSegmentMin(start, vector);
    case eGUIMovieNode_ClipArea:
        return SpaceHit(static_cast<cGUIQVClipAreaNode*>(m_Node)->GetRectangle(), start, vector);
    default:
        Unserved("IntersectSegmentMin", m_Node);
        return 2.0f;
    }
}

// --- render priority --------------------------------------------------------

void cGUIQVMovieNodeOwner::SetRenderPriority(cGUIQVMovieNode* node, int offset)
{
    if (node->GetType() == eGUIMovieNode_SpaceOwner) {
        auto* owner = static_cast<cGUIQVSpaceOwnerNode*>(node);
        // The priority is set from the node's own m_RenderPriority, not added to the material's
        // current one: with a node value of 3, calls with 10 and then 20 leave 23. Without a space
        // the material is left alone.
        if (Qv::Material* material = owner->GetSpace() ? owner->GetMaterial(0) : nullptr)
            material->m_priority = offset + owner->m_RenderPriority;
    } else if (node->GetType() == eGUIMovieNode_Plane) {
        auto* plane = static_cast<cGUIQVPlaneNode*>(node);
        if (Qv::Material* material = plane->GetSpace() ? plane->GetMaterial(0) : nullptr)
            material->m_priority = offset + plane->m_RenderPriority;
    } else if (node->GetType() == eGUIMovieNode_Material) {
        auto* materialNode = static_cast<cGUIQVMaterialNode*>(node);
        if (Qv::Material* material = materialNode->GetMaterial())
            material->m_priority = offset + materialNode->m_RenderPriority;
    } else if (node->GetType() == eGUIMovieNode_Text) {
        auto* text = static_cast<cGUIQVTextNode*>(node);
        if (cRenderableTextObject* object = text->GetTextObject()) {
            if (Qv::Material* material = object->GetMaterial())
                material->m_priority = static_cast<short>(offset + text->m_RenderPriority);
        }
    }
    // Runs whatever the node's type, so models and groups, which have no branch above, still pass
    // the offset on unchanged to the nodes below.
    for (Qv::s32 i = 0; i < node->GetChildCount(); ++i)
        SetRenderPriority(node->GetChild(i), offset);
}

void cGUIQVMovieNodeOwner::SetRenderPriority(int offset)
{
    if (m_Node)
        SetRenderPriority(m_Node, offset);
}

// --- text -------------------------------------------------------------------

void cGUIQVMovieNodeOwner::SetScaleText(const Qv::PureUcs2& text, float fontSize, float minimumSize)
{
    cGUIQVTextNode* node = TextNode("SetScaleText");
    cRenderableTextObject* object = node ? node->GetTextObject() : nullptr;
    // Without a text object the call ends here and the text is kept nowhere, so it has to be set
    // again once an object exists.
    if (!object)
        return;
    // A node without "FontSize" starts at its font's own size.
    const float size = fontSize > 0.0f ? fontSize : node->GetShownFontSize(node->GetFont());
    if (node->m_ToUpperCase) {
        Qv::u16 buffer[ScaleTextCapacity];
        Qv::StaticUcs2 upper(buffer, ScaleTextCapacity);
        GUI::cGUITextCreator::MakeUpper(text, upper);
        object->SetScaleText(upper, static_cast<eAlign>(node->m_VAlign), static_cast<eAlign>(node->m_HAlign), size,
                             minimumSize, 1.0f, true, 0.0f);
        return;
    }
    object->SetScaleText(text, static_cast<eAlign>(node->m_VAlign), static_cast<eAlign>(node->m_HAlign), size,
                         minimumSize, 1.0f, true, 0.0f);
}

void cGUIQVMovieNodeOwner::SetDefaultTextColor(bool withAlpha)
{
    AnimateSelectionColor(0.0f, withAlpha);
}

void cGUIQVMovieNodeOwner::SetSelectionTextColor(bool withAlpha)
{
    AnimateSelectionColor(1.0f, withAlpha);
}

void cGUIQVMovieNodeOwner::AnimateSelectionColor(float t, bool withAlpha)
{
    // t is not limited: values outside 0 to 1 go past the two ends. A mismatch is logged as
    // AnimateSelectionColor also when SetDefaultTextColor or SetSelectionTextColor was called.
    cGUIQVTextNode* node = TextNode("AnimateSelectionColor");
    cRenderableTextObject* object = node ? node->GetTextObject() : nullptr;
    if (!object)
        return;
    const Qv::ColorRgb3f normal = GUIUnpackColor(node->m_Color);
    const Qv::ColorRgb3f selection = GUIUnpackColor(node->m_SelectionColor);
    // The ends are exact: t 0 gives the default and t 1 the selection.
    if (t == 0.0f)
        object->SetColor(normal);
    else if (t == 1.0f)
        object->SetColor(selection);
    else
        object->SetColor(Qv::ColorRgb3f(Mix(selection.r, normal.r, t), Mix(selection.g, normal.g, t),
                                        Mix(selection.b, normal.b, t)));
    if (!withAlpha)
        return;
    if (t == 0.0f)
        object->SetAlpha(node->m_Alpha);
    else if (t == 1.0f)
        object->SetAlpha(node->m_SelectionAlpha);
    else
        object->SetAlpha(Mix(node->m_SelectionAlpha, node->m_Alpha, t));
}

// --- fading borders ---------------------------------------------------------

void cGUIQVMovieNodeOwner::SetBorder(Qv::EffectMaterial& material, const Qv::Point2_float& topLeftFrom,
                                     const Qv::Point2_float& topLeftTo, const Qv::Point2_float& bottomRightFrom,
                                     const Qv::Point2_float& bottomRightTo)
{
    const Qv::s32 horizontal = material.findParameterIndexByName(Qv::PureString("fadeHorizontal"));
    const Qv::s32 vertical = material.findParameterIndexByName(Qv::PureString("fadeVertical"));
    // Both parameters must be there; a material with only one of them is left untouched rather
    // than half set.
    if (horizontal < 0 || vertical < 0)
        return;
    float values[4];
    FadeValues(topLeftFrom.x, topLeftTo.x, bottomRightFrom.x, bottomRightTo.x, values);
    for (int i = 0; i < 4; ++i)
        material.m_parameters[horizontal].setFloatAt(i, values[i]);
    FadeValues(topLeftFrom.y, topLeftTo.y, bottomRightFrom.y, bottomRightTo.y, values);
    for (int i = 0; i < 4; ++i)
        material.m_parameters[vertical].setFloatAt(i, values[i]);
    // The renderer sends the parameters again.
    material.m_flags |= Qv::Material::flagInstanceHashStale;
}

void cGUIQVMovieNodeOwner::SetWorldBorder(const cGUIQVMovieNodeOwner& clipArea, int surface)
{
    const cGUIQVMovieNode* node = clipArea.m_Node;
    // The node tested and reported is the clip area's, not the one this owner would change. An
    // unbound clip area leaves the old border in place without a log line.
    if (!node || node->GetType() != eGUIMovieNode_ClipArea) {
        Unserved("SetWorldBorder", node);
        return;
    }
    const auto* area = static_cast<const cGUIQVClipAreaNode*>(node);
    // The fades are worked out from the positions at this moment; when the clip area or the target
    // moves, the call must be made again.
    SetWorldBorder(m_Node, area->GetWorldBorderPoint(cGUIQVClipAreaNode::eTopLeftFrom),
                   area->GetWorldBorderPoint(cGUIQVClipAreaNode::eTopLeftTo),
                   area->GetWorldBorderPoint(cGUIQVClipAreaNode::eBottomRightFrom),
                   area->GetWorldBorderPoint(cGUIQVClipAreaNode::eBottomRightTo), surface);
}

void cGUIQVMovieNodeOwner::SetWorldBorder(cGUIQVMovieNode* node, const Qv::Point3_float& topLeftFrom,
                                          const Qv::Point3_float& topLeftTo, const Qv::Point3_float& bottomRightFrom,
                                          const Qv::Point3_float& bottomRightTo, int surface)
{
    if (!node)
        return;
    switch (node->GetType()) {
    case eGUIMovieNode_Model:
    case eGUIMovieNode_Group:
        // The surface number is not handed down: children get surface 0, whatever the caller asked
        // for.
        for (Qv::s32 i = 0; i < node->GetChildCount(); ++i)
            SetWorldBorder(node->GetChild(i), topLeftFrom, topLeftTo, bottomRightFrom, bottomRightTo, 0);
        return;
    case eGUIMovieNode_Anim:
    case eGUIMovieNode_Material:
    case eGUIMovieNode_RectangleArea:
    case eGUIMovieNode_ClipArea:
        return;
    case eGUIMovieNode_SpaceOwner: {
        const Qv::Fp::Space* space = static_cast<cGUIQVSpaceOwnerNode*>(node)->GetSpace();
        Qv::EffectMaterial* material = space ? SpaceMaterial(node) : nullptr;
        if (!material)
            return;
        // The fades are expressed in the coordinates of the space itself, so the world points go
        // through the inverse matrix: for a space moved 100 along x, a border at world x 110
        // becomes local x 10.
        Qv::Matrix_float inverse;
        space->getWorldMatrix().getInverse(inverse);
        SetBorder(*material, ToLocal(inverse, topLeftFrom), ToLocal(inverse, topLeftTo),
                  ToLocal(inverse, bottomRightFrom), ToLocal(inverse, bottomRightTo));
        return;
    }
    case eGUIMovieNode_Plane: {
        auto* plane = static_cast<cGUIQVPlaneNode*>(node);
        if (!plane->GetSpace() || !plane->HasSurface(surface))
            return;
        auto* material = dynamic_cast<Qv::EffectMaterial*>(plane->GetMaterial(surface));
        if (!material)
            return;
        Qv::Matrix_float inverse;
        plane->GetSpace()->getWorldMatrix().getInverse(inverse);
        SetBorder(*material, ToLocal(inverse, topLeftFrom), ToLocal(inverse, topLeftTo),
                  ToLocal(inverse, bottomRightFrom), ToLocal(inverse, bottomRightTo));
        return;
    }
    case eGUIMovieNode_Text: {
        cRenderableTextObject* object = static_cast<cGUIQVTextNode*>(node)->GetTextObject();
        Qv::EffectMaterial* material = object ? object->GetMaterial() : nullptr;
        if (!material)
            return;
        Qv::Matrix_float inverse;
        object->GetMesh().getWorldMatrix().getInverse(inverse);
        SetBorder(*material, ToLocal(inverse, topLeftFrom), ToLocal(inverse, topLeftTo),
                  ToLocal(inverse, bottomRightFrom), ToLocal(inverse, bottomRightTo));
        return;
    }
    default:
        Unserved("SetWorldBorder", node);
    }
}

void cGUIQVMovieNodeOwner::SetBorder(cGUIQVMovieNode* node, const Qv::Point2_float& topLeftFrom,
                                     const Qv::Point2_float& topLeftTo, const Qv::Point2_float& bottomRightFrom,
                                     const Qv::Point2_float& bottomRightTo, int surface)
{
    if (!node)
        return;
    // The points are taken as local already, with no matrix applied. Unlike in SetWorldBorder, a
    // model, animation or area node is reported here instead of being walked or skipped.
    switch (node->GetType()) {
    case eGUIMovieNode_SpaceOwner:
        if (Qv::EffectMaterial* material =
                static_cast<cGUIQVSpaceOwnerNode*>(node)->GetSpace() ? SpaceMaterial(node) : nullptr)
            SetBorder(*material, topLeftFrom, topLeftTo, bottomRightFrom, bottomRightTo);
        return;
    case eGUIMovieNode_Material:
        return;
    case eGUIMovieNode_Plane: {
        auto* plane = static_cast<cGUIQVPlaneNode*>(node);
        if (auto* material = dynamic_cast<Qv::EffectMaterial*>(plane->GetSpace() ? plane->GetMaterial(surface)
                                                                                   : nullptr))
            SetBorder(*material, topLeftFrom, topLeftTo, bottomRightFrom, bottomRightTo);
        return;
    }
    case eGUIMovieNode_Group:
        // The same local points go to each child, so they fit only children whose local
        // coordinates agree; the surface becomes 0.
        for (Qv::s32 i = 0; i < node->GetChildCount(); ++i)
            SetBorder(node->GetChild(i), topLeftFrom, topLeftTo, bottomRightFrom, bottomRightTo, 0);
        return;
    case eGUIMovieNode_Text: {
        cRenderableTextObject* object = static_cast<cGUIQVTextNode*>(node)->GetTextObject();
        if (Qv::EffectMaterial* material = object ? object->GetMaterial() : nullptr)
            SetBorder(*material, topLeftFrom, topLeftTo, bottomRightFrom, bottomRightTo);
        return;
    }
    default:
        Unserved("SetBorder", node);
    }
}
