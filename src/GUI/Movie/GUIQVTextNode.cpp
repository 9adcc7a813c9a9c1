/*
 * Takes movie texts from load to hide: properties are registered by name, the shared ones are
 * checked in Initialize, and Show turns them into a text object borrowed from the graphics
 * library. Show finds the box and the font, takes the object, sets it up on both and puts it into
 * the scene; Hide takes it out again and gives it back. In between, validation hands the box's
 * world matrix on only while the parent's placement is marked stale. A text group has to fill in
 * its box and material before its sub texts are shown, because they read both from it, and it may
 * mark itself valid only after they have validated.
 */
#include "GUI/Movie/GUIQVTextNode.h"

#include "base/format.h"
#include "base/log.h"
#include "render/effectmaterial.h"
#include "scene/modelmaterial.h"
#include "scene/scene.h"
#include "scene/space.h"
#include "scene/transformablekinds.h"

#include "GUI/Font/GUIFont.h"
#include "GUI/GUI.h"
#include "GUI/GUITextCreator.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RenderableTextObject.h"

namespace {

using eAlign = GUI::cGUITextCreator::eAlign;

// A space of the parent's model (up its chain of models), or null.
Qv::Fp::Space* ParentSpace(cGUIQVMovieNode* parent, const Qv::PureString& name)
{
    // With no model above the parent there is nothing to search, so the result is null just as for
    // an unknown name.
    cGUIQVModelNode* model = GUIMovieParentModel(parent);
    return model ? model->FindSpaceByName(name) : nullptr;
}

// A rectangle name checked against the loaded models of the parent's chain
// (a configuration error of the movie when it resolves nowhere).
void CheckRectangleName(const cGUIQVMovieNode* node, cGUIQVMovieNode* parent, const Qv::String& name)
{
    // Without a parent model the name goes unchecked here; the lookup at Show then reports it.
    cGUIQVModelNode* model = GUIMovieParentModel(parent);
    if (model && !model->CanResolveSpace(name))
        cGUIQVMovie::ConfigError(node, "the rectangle", name);
}

// Whether the parent's placement stands as it was at the last validation
// (nothing to take again). A parent without a mark never moves.
bool ParentPlacementValid(const cGUIQVMovieNode* parent)
{
    // With no parent nothing can go stale, so the caller has no placement to redo.
    if (!parent)
        return true;
    // The type tag decides which class the pointer is cast to, so a node must carry the tag of its
    // real class.
    if (parent->GetType() == eGUIMovieNode_Model)
        return static_cast<const cGUIQVModelNode*>(parent)->IsWorldMatrixValid();
    if (parent->GetType() == eGUIMovieNode_TextGroup)
        return static_cast<const cGUIQVTextGroupNode*>(parent)->IsWorldMatrixValid();
    return true;
}

// A space of another kind counts as not found: the kind is checked before the cast, and callers
// get null for both cases.
Qv::Fp::Transformable_MaxRectangle* AsRectangle(Qv::Fp::Space* space)
{
    return space && space->isKindOf(Qv::Fp::Transformable_MaxRectangle::m_stypeInfo)
               ? static_cast<Qv::Fp::Transformable_MaxRectangle*>(space)
               : nullptr;
}

// The nodes store the index rather than the name, so clones copy a number and need no second
// lookup. The graphics library must already be reachable through gGUI when a "Font" property is
// set.
int FontIndexOf(const Qv::PureString& name)
{
    return GUI::gGUI.GetGraphicsLib().GetFonts().ClaimFontIndex(name);
}

// Resolved anew at each call; the nodes keep no font pointer between calls.
GUI::cGUIBasicFont* FontAt(int index) { return GUI::gGUI.GetGraphicsLib().GetFonts().ClaimFont(index); }

} // namespace

Qv::ColorRgb3f GUIUnpackColor(int packed)
{
    // Unsigned, so that the shifts bring in zeros for a negative value too. The default colour -1
    // becomes 0xFFFFFFFF and gives 1, 1, 1, which is white.
    const auto bits = static_cast<unsigned int>(packed);
    // For example 0xFF8000 splits into 255, 128 and 0 and gives about 1.0, 0.502 and 0.0.
    return Qv::ColorRgb3f(static_cast<float>((bits >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((bits >> 8) & 0xFF) / 255.0f, static_cast<float>(bits & 0xFF) / 255.0f);
}

// ---------------------------------------------------------------------------

RTI_DEFINE_ABSTRACT_CLASS(cGUIQVTextNode)

void cGUIQVTextNode::InitClass(cClassRTIBase* rti, cGUIQVTextNode* p)
{
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("FontSize", RTI_MEMBER(p, m_FontSize)));
    rti->AddProperty(RTIProperty("VAlign", RTI_MEMBER(p, m_VAlign)));
    rti->AddProperty(RTIProperty("HAlign", RTI_MEMBER(p, m_HAlign)));
    rti->AddProperty(RTIProperty("RenderPriority", RTI_MEMBER(p, m_RenderPriority)));
    rti->AddProperty(RTIProperty("Alpha", RTI_MEMBER(p, m_Alpha)));
    rti->AddProperty(RTIProperty("SelectionAlpha", RTI_MEMBER(p, m_SelectionAlpha)));
    rti->AddProperty(RTIProperty("ToUpperCase", RTI_MEMBER(p, m_ToUpperCase)));
    rti->AddProperty(RTIProperty("Large", RTI_MEMBER(p, m_Large)));
    rti->AddProperty(RTIProperty("CorrectPixels", RTI_MEMBER(p, m_CorrectPixels)));
    rti->AddProperty(RTIProperty("MaterialIndex", RTI_MEMBER(p, m_MaterialIndex)));
    rti->AddProperty(RTIProperty("LineSpacing", RTI_MEMBER(p, m_LineSpacing)));
    // Registered through the accessors as a packed int; it is unpacked only in ShowTextObject, so
    // a colour set while the text is shown does not reach the text object before the next Show.
    rti->AddProperty(RTIManualProperty("Color", p, &cGUIQVTextNode::SetColor, &cGUIQVTextNode::GetColor));
    rti->AddProperty(RTIManualProperty("SelectionColor", p, &cGUIQVTextNode::SetSelectionColor,
                                       &cGUIQVTextNode::GetSelectionColor));
}

cGUIQVTextNode::cGUIQVTextNode()
{
    m_Type = eGUIMovieNode_Text;
    // Starts visible but not shown; the two flags are independent, and both are needed before
    // SetVisibility touches a mesh.
    m_Flags = eGUIMovieNodeFlag_Visible;
}

cGUIQVTextNode::~cGUIQVTextNode()
{
    // Covers a node destroyed while still shown. Hide nulls the pointer after its own release, so
    // the object is not given back twice.
    if (m_TextObject)
        m_TextObject->Release();
}

void cGUIQVTextNode::Initialize(cGUIQVMovieNode* parent, cGraphicsLib*)
{
    m_Parent = parent;
    // The layout refuses an alignment of the other axis outright: the movie
    // is refused here, at load, like any other configuration error of it,
    // not when its text is first laid out. Left as it stands, the layout
    // gets the plain alignment.
    const bool verticalAllowed = m_VAlign >= eAlign::ALIGN_NONE && m_VAlign <= eAlign::ALIGN_BOTTOM;
    // NONE and CENTER are accepted on their own, beside the run from LEFT to BULLET.
    const bool horizontalAllowed = m_HAlign == eAlign::ALIGN_NONE || m_HAlign == eAlign::ALIGN_CENTER ||
                                   (m_HAlign >= eAlign::ALIGN_LEFT && m_HAlign <= eAlign::ALIGN_BULLET);
    if (!verticalAllowed || !horizontalAllowed) {
        Qv::EmbeddedString<15> value;
        // The value is formatted before the resets below, or the message would show the
        // replacement. When both axes are wrong only the vertical one is reported, yet both are
        // reset.
        value.format("%n", static_cast<int>(verticalAllowed ? m_HAlign : m_VAlign));
        cGUIQVMovie::ConfigError(this, verticalAllowed ? "the horizontal alignment" : "the vertical alignment",
                                 value.view());
        if (!verticalAllowed)
            m_VAlign = eAlign::ALIGN_NONE;
        if (!horizontalAllowed)
            m_HAlign = eAlign::ALIGN_NONE;
    }
    // A negative value stands for "not set". The default -1 takes over m_Alpha, for example 0.5,
    // while an explicit 0 is kept. This happens once, so later changes of m_Alpha do not carry
    // over.
    if (m_SelectionAlpha < -0.5f)
        m_SelectionAlpha = m_Alpha;
}

float cGUIQVTextNode::GetShownFontSize(const GUI::cGUIBasicFont* font) const
{
    if (m_FontSize > 0.0f)
        return m_FontSize;
    // With the default size -1 and a font line height of 24 the text takes 24; without a font as
    // well, the size is 0.
    return font ? font->m_LineHeight : 0.0f;
}

// Copies settings only. The text object, the rectangle and the flags stay out, so the clone starts
// unshown with its constructor's flags and borrows its own object at Show. A new property shared
// by the text classes has to be added here, or clones fall back to its default.
void cGUIQVTextNode::CopyTextPropertiesTo(cGUIQVTextNode& clone, const cGUIQVMovieNode* parent) const
{
    clone.m_Name = m_Name;
    // Clone receives a const parent, but the node keeps a mutable pointer to it.
    clone.m_Parent = const_cast<cGUIQVMovieNode*>(parent);
    clone.m_FontSize = m_FontSize;
    clone.m_VAlign = m_VAlign;
    clone.m_HAlign = m_HAlign;
    clone.m_RenderPriority = m_RenderPriority;
    clone.m_Alpha = m_Alpha;
    clone.m_SelectionAlpha = m_SelectionAlpha;
    clone.m_ToUpperCase = m_ToUpperCase;
    clone.m_Large = m_Large;
    clone.m_CorrectPixels = m_CorrectPixels;
    clone.m_MaterialIndex = m_MaterialIndex;
    clone.m_LineSpacing = m_LineSpacing;
    clone.m_Color = m_Color;
    clone.m_SelectionColor = m_SelectionColor;
}

Qv::Fp::Transformable_MaxRectangle* cGUIQVTextNode::FindRectangle(const Qv::String& name) const
{
    Qv::Fp::Transformable_MaxRectangle* rectangle = AsRectangle(ParentSpace(m_Parent, name));
    if (!rectangle)
        cGUIQVMovie::ConfigError(this, "the rectangle", name);
    return rectangle;
}

float cGUIQVTextNode::ShowOnRectangle(cGraphicsLib* lib, const Qv::String& rectangleName)
{
    // Set first, and it stays set even when the rectangle is not found: the text then goes on with
    // a null box.
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    m_Rectangle = FindRectangle(rectangleName);
    GUI::cGUIBasicFont* font = GetFont();
    const float size = GetShownFontSize(font);
    // The object must be taken before Init, and the same material index picks both the object and
    // its material.
    TakeTextObject(lib, m_MaterialIndex);
    m_TextObject->Init(font, m_Rectangle, size, lib->GetTextMaterial(m_MaterialIndex), m_CorrectPixels);
    return size;
}

void cGUIQVTextNode::TakeTextObject(cGraphicsLib* lib, signed char materialIndex)
{
    // A second Show without a Hide in between gives the old object back here instead of losing it.
    if (m_TextObject)
        m_TextObject->Release();
    m_TextObject = lib->GetTextObject(materialIndex, m_Large);
}

void cGUIQVTextNode::ShowTextObject(Qv::Fp::Scene& scene)
{
    m_TextObject->SetAlpha(m_Alpha);
    m_TextObject->SetColor(GUIUnpackColor(m_Color));
    // A priority of 0 or below means the movie leaves it to the material. With -1 on the node and
    // 30 on the material the node becomes 30, and the next Show writes that 30 to the material it
    // gets.
    if (Qv::Material* material = m_TextObject->GetMaterial()) {
        // Offsets of a node owner stay relative to the layering the movie
        // was shown with.
        if (m_RenderPriority <= 0)
            m_RenderPriority = static_cast<short>(material->m_priority);
        else
            material->m_priority = m_RenderPriority;
    }
    m_TextObject->AddRenderableTo(&scene);
    // An invisible node still enters the scene with its mesh switched off, so SetVisibility can
    // switch it on later without another Show.
    m_TextObject->GetMesh().setVisible(IsVisible());
}

void cGUIQVTextNode::PlaceTextObject()
{
    // Nothing to do while hidden, or when the box was not found.
    if (m_TextObject && m_Rectangle)
        m_TextObject->SetWorldMatrix(m_Rectangle->getWorldMatrix());
}

void cGUIQVTextNode::ValidateWorldMatrix()
{
    // Reads the parent's mark without changing it, so every sibling sees the same state. The
    // parent may mark itself valid only after its children have run this.
    if (!ParentPlacementValid(m_Parent))
        PlaceTextObject();
}

void cGUIQVTextNode::Hide(cGraphicsLib*, Qv::Fp::Scene& scene)
{
    if (m_TextObject) {
        // Undoes any change made to the material's priority while the text was shown, and has to
        // come before the object is given back.
        if (Qv::Material* material = m_TextObject->GetMaterial())
            material->m_priority = m_RenderPriority;
        // Out of the scene before the release, so that the library does not get back an object the
        // scene still draws.
        m_TextObject->RemoveRenderableFrom(&scene);
        m_TextObject->Release();
    }
    m_TextObject = nullptr;
    // The rectangle belongs to the parent's model and is looked up again at the next Show.
    m_Rectangle = nullptr;
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}

void cGUIQVTextNode::SetVisibility(bool visible)
{
    // Kept while hidden too; ShowTextObject applies it at the next Show.
    SetFlag(eGUIMovieNodeFlag_Visible, visible);
    if (IsShown() && m_TextObject)
        m_TextObject->GetMesh().setVisible(visible);
}

// ---------------------------------------------------------------------------

GUI_MOVIE_NODE_DEFINE(cGUIQVDynamicTextNode)

void cGUIQVDynamicTextNode::InitClass(cClassRTIBase* rti, cGUIQVDynamicTextNode* p)
{
    rti->AddParent<cGUIQVTextNode>(p);
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("Rectangle", RTI_MEMBER(p, m_RectangleName)));
    rti->AddProperty(RTISetterProperty("Font", p, &cGUIQVDynamicTextNode::SetFontName));
}

void cGUIQVDynamicTextNode::SetFontName(Qv::PureString name) { m_FontIndex = FontIndexOf(name); }

GUI::cGUIBasicFont* cGUIQVDynamicTextNode::GetFont() const { return FontAt(m_FontIndex); }

cGUIQVMovieNode* cGUIQVDynamicTextNode::Clone(const cGUIQVMovieNode* parent) const
{
    auto* clone = new cGUIQVDynamicTextNode;
    CopyTextPropertiesTo(*clone, parent);
    clone->m_RectangleName = m_RectangleName;
    clone->m_FontIndex = m_FontIndex;
    return clone;
}

void cGUIQVDynamicTextNode::PostInitialize() { CheckRectangleName(this, m_Parent, m_RectangleName); }

void cGUIQVDynamicTextNode::Show(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    ShowOnRectangle(lib, m_RectangleName);
    ShowTextObject(scene);
    const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    // Uses a fixed top-left alignment instead of the node's own, as there is no content to lay out
    // yet. Without a parameter holder a default-constructed text serves as the empty one.
    m_TextObject->SetText(holder ? holder->GetEmptyText() : Qv::PureUcs2(), eAlign::ALIGN_TOP, eAlign::ALIGN_LEFT,
                          1.0f, true, 0.0f);
}

// ---------------------------------------------------------------------------

GUI_MOVIE_NODE_DEFINE(cGUIQVStaticTextNode)

void cGUIQVStaticTextNode::InitClass(cClassRTIBase* rti, cGUIQVStaticTextNode* p)
{
    rti->AddParent<cGUIQVTextNode>(p);
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("Rectangle", RTI_MEMBER(p, m_RectangleName)));
    rti->AddProperty(RTIProperty("Text", RTI_MEMBER(p, m_Text)));
    rti->AddProperty(RTISetterProperty("Font", p, &cGUIQVStaticTextNode::SetFontName));
    rti->AddProperty(RTIProperty("MinFontSize", RTI_MEMBER(p, m_MinFontSize)));
}

void cGUIQVStaticTextNode::SetFontName(Qv::PureString name)
{
    // Held in a short here, unlike the int of the other nodes, so font indices must fit that
    // range.
    m_FontIndex = static_cast<short>(FontIndexOf(name));
}

GUI::cGUIBasicFont* cGUIQVStaticTextNode::GetFont() const { return FontAt(m_FontIndex); }

cGUIQVMovieNode* cGUIQVStaticTextNode::Clone(const cGUIQVMovieNode* parent) const
{
    auto* clone = new cGUIQVStaticTextNode;
    CopyTextPropertiesTo(*clone, parent);
    clone->m_RectangleName = m_RectangleName;
    clone->m_Text = m_Text;
    clone->m_FontIndex = m_FontIndex;
    return clone;
}

void cGUIQVStaticTextNode::PostInitialize() { CheckRectangleName(this, m_Parent, m_RectangleName); }

void cGUIQVStaticTextNode::Show(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    // Without "FontSize" the text starts at its font's own size, as a
    // dynamic text does, and shrinks from there.
    const float size = ShowOnRectangle(lib, m_RectangleName);

    Qv::PureUcs2 text;
    // Declared outside the block below because the text may still point into it when SetScaleText
    // runs.
    Qv::u16 upperBuffer[UpperCaseCapacity];
    // An empty key skips the lookup, and the empty text is laid out like any other.
    if (!m_Text.isEmpty()) {
        const GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
        text = holder ? holder->GetText(m_Text) : Qv::PureUcs2();
        if (m_ToUpperCase) {
            // Cut at the buffer, never written past it.
            Qv::StaticUcs2 upper(upperBuffer, UpperCaseCapacity);
            GUI::cGUITextCreator::MakeUpper(text, upper);
            text = upper;
        }
    }
    // Both alignments were checked in Initialize, which is what makes the casts to the enum valid.
    // The size from ShowOnRectangle is the start and m_MinFontSize the lower limit, for example
    // from 24 down to 12.
    m_TextObject->SetScaleText(text, static_cast<eAlign>(m_VAlign), static_cast<eAlign>(m_HAlign), size,
                               static_cast<float>(m_MinFontSize), 1.0f, true, static_cast<float>(m_LineSpacing));
    ShowTextObject(scene);
}

// ---------------------------------------------------------------------------

GUI_MOVIE_NODE_DEFINE(cGUIQVSubTextNode)

void cGUIQVSubTextNode::InitClass(cClassRTIBase* rti, cGUIQVSubTextNode* p)
{
    rti->AddParent<cGUIQVTextNode>(p);
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("OffsetX", RTI_MEMBER(p, m_OffsetX)));
    rti->AddProperty(RTIProperty("OffsetY", RTI_MEMBER(p, m_OffsetY)));
    rti->AddProperty(RTIProperty("SizeX", RTI_MEMBER(p, m_SizeX)));
    rti->AddProperty(RTIProperty("SizeY", RTI_MEMBER(p, m_SizeY)));
}

cGUIQVTextGroupNode* cGUIQVSubTextNode::GetGroup() const
{
    // The type tag is tested before the cast; a sub text placed under another kind of node gets
    // null, and its callers fall back to defaults.
    return m_Parent && m_Parent->GetType() == eGUIMovieNode_TextGroup ? static_cast<cGUIQVTextGroupNode*>(m_Parent)
                                                                       : nullptr;
}

GUI::cGUIBasicFont* cGUIQVSubTextNode::GetFont() const
{
    const cGUIQVTextGroupNode* group = GetGroup();
    // Null without a group, in which case GetShownFontSize gives 0 unless "FontSize" is set.
    return group ? group->GetFont() : nullptr;
}

cGUIQVMovieNode* cGUIQVSubTextNode::Clone(const cGUIQVMovieNode* parent) const
{
    auto* clone = new cGUIQVSubTextNode;
    CopyTextPropertiesTo(*clone, parent);
    // Both come from the group at Show.
    clone->m_MaterialIndex = 0;
    clone->m_LineSpacing = 0;
    clone->m_OffsetX = m_OffsetX;
    clone->m_OffsetY = m_OffsetY;
    clone->m_SizeX = m_SizeX;
    clone->m_SizeY = m_SizeY;
    return clone;
}

void cGUIQVSubTextNode::Show(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    const cGUIQVTextGroupNode* group = GetGroup();
    // Valid only because the group fills in its rectangle before it shows its nodes. This is the
    // whole box of the group, so PlaceTextObject later hands over the group's matrix, and the part
    // of the box comes from the offset and size given to Init.
    m_Rectangle = group ? group->m_Rectangle : nullptr;
    m_LineSpacing = group ? group->m_LineSpacing : 0;
    GUI::cGUIBasicFont* font = GetFont();
    const float size = GetShownFontSize(font);
    TakeTextObject(lib, group ? group->m_MaterialIndex : 0);
    // An offset of 0.5, 0 with a size of 0.5, 1 covers the right half of the box.
    const float position[2] = {m_OffsetX, m_OffsetY};
    const float relativeSize[2] = {m_SizeX, m_SizeY};
    // The material comes from the group, which fetched it once for all its sub texts, and not from
    // the library as for a text with its own rectangle.
    m_TextObject->Init(font, m_Rectangle, position, relativeSize, size, group ? group->m_Material : nullptr,
                       m_CorrectPixels);
    ShowTextObject(scene);
}

// ---------------------------------------------------------------------------

GUI_MOVIE_NODE_DEFINE(cGUIQVTextGroupNode)

void cGUIQVTextGroupNode::InitClass(cClassRTIBase* rti, cGUIQVTextGroupNode* p)
{
    rti->AddParent<cGUIQVMovieNode>(p);
    rti->AddProperty(RTIProperty("MaterialIndex", RTI_MEMBER(p, m_MaterialIndex)));
    rti->AddProperty(RTIProperty("Rectangle", RTI_MEMBER(p, m_RectangleName)));
    rti->AddProperty(RTISetterProperty("Font", p, &cGUIQVTextGroupNode::SetFontName));
}

cGUIQVTextGroupNode::cGUIQVTextGroupNode()
{
    // GetGroup and ParentPlacementValid recognise a group by this tag.
    m_Type = eGUIMovieNode_TextGroup;
    m_Flags = eGUIMovieNodeFlag_Visible;
}

void cGUIQVTextGroupNode::SetFontName(Qv::PureString name) { m_FontIndex = FontIndexOf(name); }

GUI::cGUIBasicFont* cGUIQVTextGroupNode::GetFont() const { return FontAt(m_FontIndex); }

void cGUIQVTextGroupNode::Initialize(cGUIQVMovieNode* parent, cGraphicsLib* lib)
{
    m_Parent = parent;
    // Passes itself on as the parent, which the sub texts need in order to find their group.
    InitializeNodes(this, lib);
}

cGUIQVMovieNode* cGUIQVTextGroupNode::Clone(const cGUIQVMovieNode* parent) const
{
    auto* clone = new cGUIQVTextGroupNode;
    clone->m_Name = m_Name;
    clone->m_Parent = const_cast<cGUIQVMovieNode*>(parent);
    clone->m_RectangleName = m_RectangleName;
    clone->m_FontIndex = m_FontIndex;
    clone->m_MaterialIndex = m_MaterialIndex;
    clone->m_LineSpacing = m_LineSpacing;
    // The rectangle and material are not copied, as the cloned group fetches its own at Show.
    CloneNodesTo(clone);
    return clone;
}

void cGUIQVTextGroupNode::PostInitialize() { CheckRectangleName(this, m_Parent, m_RectangleName); }

void cGUIQVTextGroupNode::Show(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    SetFlag(eGUIMovieNodeFlag_Shown, true);
    // The box and the material must be in place before ShowNodes, since each sub text reads them
    // in its own Show. If the box is not found the sub texts are still shown, but PlaceTextObject
    // skips them.
    m_Rectangle = AsRectangle(ParentSpace(m_Parent, m_RectangleName));
    if (!m_Rectangle)
        cGUIQVMovie::ConfigError(this, "the rectangle", m_RectangleName);
    m_Material = lib->GetTextMaterial(m_MaterialIndex);
    ShowNodes(lib, scene);
    // The sub texts take the box's placement at the next validation.
    m_WorldMatrixValid = false;
}

void cGUIQVTextGroupNode::ValidateWorldMatrix()
{
    // Takes the parent's stale state over into the group's own mark, the only one the sub texts
    // look at. A mark that is already false, as after Show, is left so.
    if (!ParentPlacementValid(m_Parent))
        m_WorldMatrixValid = false;
    // Must run before the mark is set, or the sub texts would find the group valid and keep their
    // old placement. After Show the first pass places them all; the next one places none unless
    // the parent has gone stale or the group was invalidated.
    ValidateNodes();
    m_WorldMatrixValid = true;
}

void cGUIQVTextGroupNode::Hide(cGraphicsLib* lib, Qv::Fp::Scene& scene)
{
    // The sub texts drop their own copies of this pointer in HideNodes. m_Material keeps its
    // value, but Show replaces it before a sub text reads it again.
    m_Rectangle = nullptr;
    HideNodes(lib, scene);
    SetFlag(eGUIMovieNodeFlag_Shown, false);
}
