/*
 * Implements the shared behaviour of clickable buttons and the layout object embedded in each one.
 * Input comes in as button events or gestures; those that count as a click end in
 * GenerateEvent(0). Layout runs in two steps: OnMeasure derives a size and a scale from the area
 * node, then OnLayout builds a matrix from that stored scale and passes it back through the owner
 * pointer to SetLayoutPosition, so a measure has to come before the layout that relies on it. The
 * remaining helpers bind child nodes, fit captions and change colours, and do nothing or report
 * failure when a node is unbound.
 */
#include "TOV_GUI/Components/GUIButtonComponent.h"

#include <cmath>

#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"

#include "render/effectmaterial.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

RTI_DEFINE_ABSTRACT_CLASS(cGUIButtonComponent)
RTI_DEFINE_ABSTRACT_CLASS(cMenuSetBasicComponent)

namespace {

cObjectPtr CastToLayoutObject(cObjectPtr object)
{
    // The null test has to come first: the address of a member taken through a null button would
    // not be null, and the caller would get a bogus layout object.
    if (!object.m_Object)
        return cObjectPtr();
    // The layout object is a member, not a base class, so the cast goes through the button and the
    // result carries the interface's own RTI.
    GUI::cGUILayoutObjectInterface* layout = &static_cast<cGUIButtonComponent*>(object.m_Object)->m_LayoutObject;
    return cObjectPtr(layout, &GUI::cGUILayoutObjectInterface::s_ClassRTI);
}

} // namespace

void cGUIButtonComponent::InitClass(cClassRTIBase* rti, cGUIButtonComponent* p)
{
    rti->AddParent<cBasicNavComponent>(p);
    // Registers the conversion above, so that code holding the button by its RTI can reach the
    // embedded layout object as a layout interface.
    rti->AddInterface(new cInterfaceDefinitionBase(GUI::cGUILayoutObjectInterface::s_ClassRTI, &CastToLayoutObject,
                                                   cClassRTIBase::MemberOffset(p)));
}

void cMenuSetBasicComponent::InitClass(cClassRTIBase* rti, cMenuSetBasicComponent* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
}

// Each constructor has to set the back pointer. Without an owner the layout object measures 0 by 0
// and its OnLayout moves nothing.
cGUIButtonComponent::cGUIButtonComponent() { m_LayoutObject.SetOwner(this); }

cGUIButtonComponent::cGUIButtonComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                         const Qv::PureString& path, int id)
    : cBasicNavComponent(group, movie, path, id)
{
    m_LayoutObject.SetOwner(this);
}

cGUIButtonComponent::~cGUIButtonComponent() = default;

bool cGUIButtonComponent::OnButtonEvent(GUI::sButtonEventData& event)
{
    // Other event types of the accept button, and other buttons, are left for the next receiver.
    if (event.m_Type != GUI::sButtonEventData::Pressed || event.m_Button != GUI::GUI_BUTTON_CONFIRM)
        return false;
    GenerateEvent(0);
    return true;
}

void cGUIButtonComponent::OnGesture(GUI::sGestureData& event)
{
    if (!IsClickGesture(event))
        return;
    // Claimed before the event goes out, so that another button given the same gesture data finds
    // the flag in IsClickGesture and does not click too.
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    GenerateEvent(0);
}

bool cGUIButtonComponent::CheckTouch(const GUI::sTouchEventData& event) const
{
    // A button without an area cannot be hit, just as it measures 0.
    if (!m_Area.IsValid())
        return false;
    const Qv::Point3_float origin{event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]};
    const Qv::Vector3_float direction{event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]};
    return m_Area.IntersectSegmentMin(origin, direction) < 1.5f;
}

float cGUIButtonComponent::GetWidth() const
{
    const cGUIQVRectangleAreaNode* area = m_Area.AsArea();
    return area ? area->GetWidth() : 0.0f;
}

float cGUIButtonComponent::GetHeight() const
{
    const cGUIQVRectangleAreaNode* area = m_Area.AsArea();
    return area ? area->GetHeight() : 0.0f;
}

void cGUIButtonComponent::SetLayoutPosition(Qv::Fp::Space* space, const Qv::Matrix_float& matrix)
{
    // The root's type decides how the matrix is used; a button without a root ignores its
    // placement.
    cGUIQVMovieNode* root = m_Owner.GetNode();
    if (!root)
        return;
    if (root->GetType() != eGUIMovieNode_Model) {
        // Only a model node can hang under a space; others take the matrix
        // as their world matrix.
        m_Owner.SetWorldMatrix(matrix);
        return;
    }
    auto* model = static_cast<cGUIQVModelNode*>(root);
    // Without a space the matrix is already the world matrix. With one it becomes an offset
    // relative to that space, and the world matrix is derived from both.
    if (!space) {
        m_Owner.SetWorldMatrix(matrix);
        return;
    }
    model->m_PosDummy = space;
    model->SetOffsetMatrix(matrix);
    // Comes after the space and the offset are both set, since the world matrix depends on the
    // two.
    model->ValidateWorldMatrix();
}

bool cGUIButtonComponent::IsClickGesture(const GUI::sGestureData& event) const
{
    if (event.m_Flags & GUI::sGestureData::FlagClaimed)
        return false;
    if (event.m_Type != GUI::GESTURE_TAP && event.m_Type != GUI::GESTURE_SCROLL_END)
        return false;
    // Many touches can be under way at once; the gesture's touch id must be the one this button's
    // touch node holds.
    return m_TouchNode.IsTouchOver(static_cast<int>(event.m_TouchId));
}

GUI::cGUINavigationLayout* cGUIButtonComponent::GetNavLayout() const { return m_NavNode.GetLayout(); }

bool cGUIButtonComponent::LayoutShowsFocus() const
{
    const GUI::cGUINavigationLayout* layout = GetNavLayout();
    return layout && layout->IsFocusShown();
}

void cGUIButtonComponent::HideRootAndKeepOwnVisibility()
{
    cGUIQVMovieNode* root = m_Owner.GetNode();
    if (!root)
        return;
    // Hidden together with the flag, the root stays hidden when a parent is shown, until the
    // button shows it itself.
    m_Owner.Hide();
    root->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
}

void cGUIButtonComponent::ShowCaptionAlpha(const cGUIQVMovieNodeOwner& caption, bool enabled, float disabledAlpha)
{
    cRenderableTextObject* text = caption.IsValid() ? caption.AsText() : nullptr;
    const cGUIQVTextNode* node = caption.IsValid() ? caption.AsTextNode() : nullptr;
    // The enabled alpha is read from the movie node on each call, so the look the movie gives the
    // caption is kept; disabledAlpha replaces it instead of multiplying it.
    if (text && node)
        text->SetAlpha(enabled ? node->m_Alpha : disabledAlpha);
}

void cGUIButtonComponent::FitCaption(cGUIQVMovieNodeOwner& caption, const Qv::PureUcs2& text)
{
    if (!caption.IsVisible() || !caption.GetNode()->IsVisible() || !m_Owner.GetNode() ||
        !m_Owner.GetNode()->IsVisible())
        return;
    // The text is laid out first and its object is then moved to the rectangle's current world
    // matrix.
    caption.SetScaleText(text, -1.0f, 12.0f);
    const cGUIQVTextNode* node = caption.AsTextNode();
    cRenderableTextObject* object = caption.AsText();
    if (node && object && node->GetRectangle())
        object->SetWorldMatrix(TOVAutoNav::WorldMatrixOf(node->GetRectangle()));
}

bool cGUIButtonComponent::RequireNode(const cGUIQVMovieNodeOwner& owner, const char* name) const
{
    if (owner.IsValid())
        return true;
    const cGUIQVMovie* movie = m_Owner.GetMovie().get();
    GUI::log_gui.log_(Qv::LogWarning, "GUI button: no node \"%n\" in %n, the button stays inert",
                      Qv::PureString(name), movie ? movie->GetPath() : Qv::PureString("(no movie)"));
    return false;
}

void cGUIButtonComponent::BindChild(cGUIQVMovieNodeOwner& owner, const char* name)
{
    cGUIQVMovieNode* node = m_Owner.IsValid() ? m_Owner.FindNodeByName(Qv::PureString(name)) : nullptr;
    if (node)
        owner.Set(m_Owner.GetMovie(), node);
    else
        owner.Invalidate();
}

bool cGUIButtonComponent::SetMaterialColor(const cGUIQVMovieNodeOwner& node, unsigned int color)
{
    Qv::Material* material = node.IsValid() ? node.AsMaterial(0) : nullptr;
    // The type test guards the static cast below; materials of another kind have no parameter list
    // to search.
    if (!material || !material->isKindOf(Qv::EffectMaterial::m_stypeInfo))
        return false;
    auto* effect = static_cast<Qv::EffectMaterial*>(material);
    const Qv::s32 index = effect->findParameterIndexByName(Qv::PureString("color"));
    if (index < 0)
        return false;
    Qv::EffectMaterial::Parameter& parameter = effect->m_parameters[index];
    // Each byte is mapped to 0..1: 0xFF8000 gives 1.0, about 0.502 and 0.0. Further components of
    // the parameter, such as an alpha, keep their value.
    parameter.setFloatAt(0, static_cast<float>((color >> 16) & 0xFF) / 255.0f);
    parameter.setFloatAt(1, static_cast<float>((color >> 8) & 0xFF) / 255.0f);
    parameter.setFloatAt(2, static_cast<float>(color & 0xFF) / 255.0f);
    // The parameters were written directly, so the material has to be told that its instance hash
    // no longer matches them.
    material->m_flags |= Qv::Material::flagInstanceHashStale;
    return true;
}

void cGUIButtonComponent::FocusByTouch(GUI::cGUINavigationNode* node)
{
    GUI::cGUINavigationLayout* layout = node ? node->GetLayout() : nullptr;
    if (!layout) {
        OnFocused();
        return;
    }
    node->SetFocused();
    // A layout that shows the focus itself is left to do so after SetFocused; calling OnFocused
    // here as well would handle the same focus twice.
    if (!layout->IsFocusShown())
        OnFocused();
}

// --- the layout object --------------------------------------------------------

void cLayoutButton::OnMeasure(const GUI::sGUILayoutMeasureParam& param)
{
    // The result of an earlier measure is dropped first, since MakeLayoutMatrix reads these two
    // fields.
    m_Scale = 1.0f;
    m_Scaled = false;
    // Sizes are truncated to whole hundredths: an area 3 units wide measures 300.
    const Qv::s32 width = m_Owner ? static_cast<Qv::s32>(m_Owner->GetWidth() * 100.0f) : 0;
    const Qv::s32 height = m_Owner ? static_cast<Qv::s32>(m_Owner->GetHeight() * 100.0f) : 0;
    const Qv::s32 natural[2] = {width, height};
    for (int axis = 0; axis < 2; ++axis) {
        const GUI::sGUILayoutMeasureParam::sAxis& constraint = param.m_Axis[axis];
        bool scales = false;
        switch (constraint.m_Mode) {
        case GUI::sGUILayoutMeasureParam::eMode_Unconstrained:
            break;
        case GUI::sGUILayoutMeasureParam::eMode_Exact:
            // An exact size scales in both directions, so a button can also be enlarged; the
            // at-most mode below can only shrink it.
            scales = constraint.m_Size != natural[axis];
            break;
        case GUI::sGUILayoutMeasureParam::eMode_AtMost:
            scales = constraint.m_Size < natural[axis];
            break;
        default:
            Qv::fatalStop("GUI button layout: a measure mode other than free, exact or at most");
        }
        // An axis without extent is skipped, which also avoids a division by zero.
        if (!scales || natural[axis] == 0)
            continue;
        const float candidate = static_cast<float>(constraint.m_Size) / static_cast<float>(natural[axis]);
        // The smaller factor wins.
        if (!m_Scaled || candidate < m_Scale) {
            // One factor serves both axes, so the proportions stay. A 300 by 100 button with at
            // most 150 across and exactly 80 down gets candidates 0.5 and 0.8; 0.5 wins and it
            // measures 150 by 50, less than the 80 asked for.
            m_Scale = candidate;
            m_Scaled = true;
        }
    }
    if (m_Scaled) {
        m_MeasuredWidth = static_cast<Qv::s32>(m_Scale * static_cast<float>(width));
        m_MeasuredHeight = static_cast<Qv::s32>(m_Scale * static_cast<float>(height));
    } else {
        m_MeasuredWidth = width;
        m_MeasuredHeight = height;
    }
}

float cLayoutButton::RoundTranslation(float value)
{
    // Tiny values are cut to a plain 0 before rounding, which also avoids a negative zero.
    if (std::fabs(value) <= 0.0001f)
        return 0.0f;
    // Computed in double to keep the multiplication by 100 accurate: 0.125 becomes 0.13 and -0.125
    // becomes -0.13.
    return static_cast<float>(std::round(static_cast<double>(value) * 100.0) / 100.0);
}

Qv::Matrix_float cLayoutButton::MakeLayoutMatrix(Qv::s32 x, Qv::s32 y) const
{
    Qv::Matrix_float matrix = Qv::Matrix_float::identity;
    float tx = static_cast<float>(x) * 0.01f;
    // Layout y grows downwards while the movie's y grows upwards, hence the sign.
    float ty = -static_cast<float>(y) * 0.01f;
    const float s = m_Scaled ? m_Scale : 1.0f;
    const bool pivot = m_Owner && m_Owner->NeedPivotCorrection();
    if (pivot) {
        // The root's origin is its centre, so half the scaled size is added to the corner. At x
        // 100, y 50, with a 3 by 1 area at scale 0.5, tx is 1.0 + 0.75 = 1.75 and ty is -0.5 -
        // 0.25 = -0.75.
        tx += m_Owner->GetWidth() * 0.5f * s;
        ty -= m_Owner->GetHeight() * 0.5f * s;
    }
    if (m_Scaled) {
        matrix.m[0] = s;
        matrix.m[5] = s;
        matrix.m[10] = s;
    }
    // Without pivot or scale the values are whole hundredths already and need no rounding.
    if (pivot || m_Scaled) {
        tx = RoundTranslation(tx);
        ty = RoundTranslation(ty);
    }
    matrix.m[12] = tx;
    matrix.m[13] = ty;
    matrix.m[14] = 0.0f;
    return matrix;
}

// The size offered here is ignored; the scale chosen in OnMeasure already accounts for the
// constraints.
void cLayoutButton::OnLayout(const GUI::sGUILayoutRefPosition& position, const GUI::sGUILayoutSize&)
{
    if (m_Owner)
        m_Owner->SetLayoutPosition(position.m_Space, MakeLayoutMatrix(position.m_X, position.m_Y));
}

// A class name the configurations may still mention; it has no behaviour.
static tAbstractClassRTI s_SimpleLabelButtonRTI(Qv::PureString("cSimpleLabelButton"));
