/*
 * Fills, measures and places one icon and caption entry, and limits its touches to the caption.
 * SetupNodes binds the nodes and sets m_Usable, which Activate, Show and Hide test before they use
 * a node. Setup stores the content; Show turns it into the laid-out text, the icon and the size
 * that a layout reads, and Hide sets that size back to zero. The size is therefore worth reading
 * only after Setup and Activate, and SetLayoutPosition comes after that.
 */
#include "TOV_GUI/Components/GUIShortcutButton.h"

#include "base/format.h"
#include "scene/transformablekinds.h"

#include "GUI/GUI.h"
#include "GUI/GUITextCreator.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/GUIHelpers.h"

RTI_DEFINE_ABSTRACT_CLASS(cGUIShortcutButton)

void cGUIShortcutButton::InitClass(cClassRTIBase* rti, cGUIShortcutButton* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
}

namespace {

// A touch ray meets the area at most this far along.
using TOVGUIHelpers::HitLimit;

using eAlign = GUI::cGUITextCreator::eAlign;

// The type is tested before the cast, so an unbound owner and a node of another kind both give
// null.
cGUIQVTextNode* TextNodeOf(const cGUIQVMovieNodeOwner& owner)
{
    return owner.IsValid() && owner.GetNode()->GetType() == eGUIMovieNode_Text ? owner.AsTextNode() : nullptr;
}

} // namespace

cGUIShortcutButton::cGUIShortcutButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                       const Qv::PureString& path, int id)
    : cGUIButtonComponent(group, movie, path, id)
{
    // The bar activates its buttons one by one.
    m_Flags &= ~FlagEnabled;
}

cGUIShortcutButton::~cGUIShortcutButton() = default;

void cGUIShortcutButton::Setup(cGUIQVTexture* texture, const Qv::PureString& captionKey, float iconSpace,
                               bool touchable)
{
    m_Texture.Destroy();
    // This flag, not the state of the texture, decides about the icon later, so an icon that is
    // still loading already gets its room.
    m_HasIcon = texture != nullptr;
    if (texture)
        m_Texture.Create(*texture);
    if (captionKey.length() > CaptionCapacity)
        GUI::log_gui.log_(Qv::LogWarning, "GUI shortcut button %n: the caption key \"%n\" is longer than 64 bytes, cut",
                          m_Id, captionKey);
    m_CaptionKey.set(captionKey);
    m_IconSpace = iconSpace;
    // Kept for the bar to ask; CheckTouch does not look at it.
    m_Touchable = touchable;
    if (IsActive())
        Show();
}

void cGUIShortcutButton::PostInitialize()
{
    SetupNodes();
    m_Width = 0.0f;
    m_Height = 0.0f;
    // Setup has to come after this call, or its touchable setting is lost here.
    m_Touchable = false;
}

void cGUIShortcutButton::SetupNodes()
{
    BindChild(m_Icon, "Icon");
    BindChild(m_Caption, "Caption");
    BindChild(m_Area, "Area");
    // A node of the wrong kind is dropped and then counts as missing, so once m_Usable is set, the
    // casts in Show and Hide need no null check.
    if (m_Icon.IsValid() && !m_Icon.AsPlane())
        m_Icon.Invalidate();
    if (m_Caption.IsValid() && !TextNodeOf(m_Caption))
        m_Caption.Invalidate();
    if (m_Area.IsValid() && !m_Area.AsArea())
        m_Area.Invalidate();
    m_Usable = false;
    if (!m_Owner.IsValid())
        return; // the component said so when it was bound
    // Each result gets its own variable, so that a missing icon does not keep the other two nodes
    // from being tested.
    const bool icon = RequireNode(m_Icon, "Icon");
    const bool caption = RequireNode(m_Caption, "Caption");
    const bool area = RequireNode(m_Area, "Area");
    m_Usable = icon && caption && area;
    // Seen only once the bar activates it, whatever its movie shows.
    HideRootAndKeepOwnVisibility();
}

void cGUIShortcutButton::Activate()
{
    if (!m_Usable)
        return;
    m_Flags |= FlagActive;
    m_TouchNode.Activate();
    Show();
}

void cGUIShortcutButton::Deactivate()
{
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
    Hide();
}

void cGUIShortcutButton::Deactivated()
{
    // The icon goes but the caption key stays: without a new Setup, the next activation shows the
    // caption alone.
    m_Texture.Destroy();
    m_HasIcon = false;
    m_TouchNode.Deactivate();
    m_Flags &= ~(FlagActive | FlagProcessing);
    Hide();
}

float cGUIShortcutButton::GetCaptionWidth() const
{
    const cGUIQVTextNode* node = TextNodeOf(m_Caption);
    const cRenderableTextObject* text = node ? node->GetTextObject() : nullptr;
    return text ? text->GetTextInfo().m_Width : 0.0f;
}

void cGUIShortcutButton::Show()
{
    if (!m_Usable)
        return;
    m_Owner.Show();

    cGUIQVTextNode* node = TextNodeOf(m_Caption);
    cRenderableTextObject* text = node->GetTextObject();
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    const Qv::PureUcs2 source = holder ? holder->GetText(m_CaptionKey.view()) : Qv::PureUcs2();
    Qv::u16 buffer[CaptionCapacity];
    Qv::StaticUcs2 caption(buffer, CaptionCapacity);
    if (node->m_ToUpperCase) {
        GUI::cGUITextCreator::MakeUpper(source, caption);
    } else {
        // The buffer holds 64 units, so a text of 80 loses its last 16.
        const Qv::s32 count = source.length() < CaptionCapacity ? source.length() : CaptionCapacity;
        for (Qv::s32 i = 0; i < count; ++i)
            buffer[i] = source.units()[i];
        caption.setLength(count);
    }

    cGUIQVPlaneNode* icon = m_Icon.AsPlane();
    if (m_HasIcon) {
        icon->SetTexture(&m_Texture);
        m_Icon.Show();
    } else {
        icon->SetDefaultTexture(false);
        m_Icon.Hide();
    }
    if (!text)
        return;
    const float box = text->GetBoxWidth();
    // Without an icon the box is centred on the origin. With one, box and icon space are centred
    // together and then moved by IconGap: a box of 2.0 and an icon space of 0.3 give -1.15 + 0.05
    // = -1.10.
    text->SetBoxOffsetX(m_HasIcon ? -0.5f * (m_IconSpace + box) + IconGap : -0.5f * box);
    if (const Qv::Fp::Transformable_MaxRectangle* rectangle = node->GetRectangle())
        text->SetWorldMatrix(rectangle->getWorldMatrix());
    text->SetScaleText(caption, static_cast<eAlign>(node->m_VAlign), static_cast<eAlign>(node->m_HAlign),
                       node->GetShownFontSize(node->GetFont()), 12.0f, 1.0f, true, 0.0f);
    // Read after SetScaleText, which lays the text out. A text 1.4 wide with an icon space of 0.3
    // makes the button 1.4 + 0.3 + 0.05 = 1.75 wide.
    const GUI::cGUITextCreator::sTextInfo& info = text->GetTextInfo();
    m_Width = m_HasIcon ? info.m_Width + m_IconSpace + IconGap : info.m_Width;
    m_Height = info.m_Height;
}

void cGUIShortcutButton::Hide()
{
    // Reset before the test below, so that an inert button measures nothing either.
    m_Width = 0.0f;
    m_Height = 0.0f;
    if (!m_Usable)
        return;
    m_Owner.Hide();
    if (cRenderableTextObject* text = TextNodeOf(m_Caption)->GetTextObject()) {
        GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
        text->SetText(holder ? holder->GetEmptyText() : Qv::PureUcs2(), GUI::cGUITextCreator::ALIGN_TOP,
                      GUI::cGUITextCreator::ALIGN_LEFT, 1.0f, true, 0.0f);
    }
    m_Icon.AsPlane()->SetDefaultTexture(false);
}

bool cGUIShortcutButton::CheckTouch(const GUI::sTouchEventData& event) const
{
    const cGUIQVRectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    if (!area)
        return false;
    const Qv::Point3_float origin{event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]};
    const Qv::Vector3_float direction{event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]};
    const float t = area->IntersectSegmentMin(origin, direction);
    if (t > HitLimit)
        return false;
    const float x = area->GetDistance(origin, direction, t).x;
    const float half = area->GetWidth() * 0.5f;
    // x counts from the middle of the area. With an area 4 wide and a caption 1.5 wide, touches
    // count from x = -2 to x = -0.5.
    return x >= -half && x + half <= GetCaptionWidth();
}

void cGUIShortcutButton::SetLayoutPosition(Qv::Fp::Space* space, const Qv::Matrix_float& matrix)
{
    cGUIQVMovieNode* root = m_Owner.GetNode();
    // The offset matrix belongs to model nodes; a root of another kind is placed by the base
    // class.
    if (!root || root->GetType() != eGUIMovieNode_Model) {
        cGUIButtonComponent::SetLayoutPosition(space, matrix);
        return;
    }
    auto* model = static_cast<cGUIQVModelNode*>(root);
    // The world matrix is invalidated once the parent space changes and validated only after the
    // new offset is set, so that both take effect.
    model->m_PosDummy = space;
    model->InvalidateWorldMatrix();
    Qv::Matrix_float offset = matrix;
    if (m_HasIcon) {
        // Elements 12 and 13 are the x and y of the translation. With an icon, a place at (1.0,
        // 0.3) becomes (0.84, 0); without one the matrix is used as given.
        offset.m[12] += IconShift;
        offset.m[13] = 0.0f;
    }
    model->SetOffsetMatrix(offset);
    model->ValidateWorldMatrix();
}
