/*
 * Lays out two looks of the option chooser: one stacks the option's text under the name, the other
 * sets a text or a picture beside it. In both, SetOption first puts the option on its node and
 * then calls SetOptionPos, which measures that laid-out option, fits the name into the room left
 * over and moves the pieces on the Name rectangle's world matrix. The order matters, because the
 * layout reads sizes that exist only once the option has been set. An inert chooser skips both
 * steps, so the code behind those checks relies on SetupNodes having bound a real text node as the
 * option.
 */
#include "TOV_GUI/Components/GUIChooserVariants.h"

#include <algorithm>

#include "GUI/GUI.h"
#include "GUI/GUITextCreator.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/GUIHelpers.h"
#include "base/format.h"
#include "base/utf8util.h"
#include "scene/transformablekinds.h"

namespace {

using TOVGUIHelpers::UpperCapacity;

// Sets a text without fitting it.
void PlainText(const cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text, int vAlign, int hAlign)
{
    // An unbound node, a node without a text object and an object not yet initialised are passed
    // over silently.
    cRenderableTextObject* object = node.IsValid() ? node.AsText() : nullptr;
    if (!object || !object->IsInitialised())
        return;
    object->SetText(text, static_cast<GUI::cGUITextCreator::eAlign>(vAlign),
                    static_cast<GUI::cGUITextCreator::eAlign>(hAlign), 1.0f, true, 0.0f);
}

// x and y are offsets from the Name rectangle's centre, in the same units as its width and height.
Qv::Matrix_float Shifted(const Qv::Matrix_float& world, float x, float y)
{
    Qv::Matrix_float shift = Qv::Matrix_float::identity;
    shift[12] = x;
    shift[13] = y;
    Qv::Matrix_float placed;
    Qv::multiply(&placed, &world, &shift);
    return placed;
}

} // namespace

// ---------------------------------------------------------------------------
// cMETROChooser

RTI_DEFINE_CLASS(cMETROChooser)
void cMETROChooser::InitClass(cClassRTIBase* rti, cMETROChooser* p)
{
    rti->AddParent<cGUIChooserBase>(p);
}

void cMETROChooser::SetupNodes()
{
    cGUIChooserBase::SetupNodes();
    BindChild(m_Option, "Option", true);
    // SetOption reads the font size through AsTextNode without a null check, so a node of another
    // type must make the chooser inert here.
    if (m_Option.IsValid() && !m_Option.AsTextNode()) {
        MarkInert("\"Option\" is no text");
        m_Option.Invalidate();
    }
}

void cMETROChooser::SetOption()
{
    if (m_Inert)
        return;
    const float w = NameWidth();
    const float h = NameHeight();
    // The box has to be set before Fit, which sizes the text to it. It starts centred on the
    // rectangle; SetOptionPos moves it below the name afterwards.
    ChooserText::SetBox(m_Option, -w * 0.5f, 0.0f, w, OptionShare * h, NameWorld());
    // The stored text is shown as it stands, without the string-table lookup of GetOptionName. A
    // selection outside the list, such as -1, shows the empty text.
    const Qv::PureUcs2 text =
        m_Selected >= 0 && m_Selected < m_Options.getCount() ? m_Options[m_Selected].m_Text.view() : EmptyText();
    ChooserText::Fit(m_Option, text, 1, 4, m_Option.AsTextNode()->m_FontSize, 12.0f);
    SetOptionPos();
}

void cMETROChooser::SetOptionAlpha(float alpha) { ChooserText::SetAlpha(m_Option, alpha); }

void cMETROChooser::SetOptionPos()
{
    if (m_Inert)
        return;
    const float w = NameWidth();
    const float h = NameHeight();
    const Qv::Matrix_float world = NameWorld();
    Qv::u16 buffer[UpperCapacity];
    Qv::StaticUcs2 upper(buffer, UpperCapacity);
    const Qv::PureUcs2 text = ShownName(NodeNameText(), upper);
    float box = h;
    float n = FitName(text, w, box, 0.0f, 1, 12.0f, true);
    const float o = ChooserText::LaidHeight(m_Option);
    // The option keeps its size and the name gives way. With h = 1.0, n = 0.7 and o = 0.4 the sum
    // 1.15 is too tall, so the name is fitted again into a box of 0.5 whose centre line is at
    // 0.25, which keeps its top at 0.5. An option taller than the rectangle leaves a box of 0, not
    // a negative one.
    if (h < n + o + 0.05f) {
        box = std::max(h - o - 0.1f, 0.0f);
        // The box's top edge stays at the rectangle's top.
        n = FitName(text, w, box, (h - box) * 0.5f, 1, 12.0f, true);
    }
    m_NameBoxHeight = box;
    // Continuing with h = 1.0 and a refitted name of 0.5, the option's top is 0.5 - 0.5 - 0.05 =
    // -0.05, and its box of 0.66 is then centred at -0.38.
    m_OptionTop = h * 0.5f - n - 0.05f;
    // The option's box (0.66 H, centred at first) moves so that its top
    // edge stands just below the name.
    if (cRenderableTextObject* option = m_Option.AsText())
        option->SetWorldMatrix(Shifted(world, 0.0f, m_OptionTop - OptionShare * h * 0.5f));
    // The alpha goes on after the recolouring, so the name ends at the target alpha whatever the
    // recolouring set.
    OnFocusChange();
    ChooserText::SetAlpha(m_Name, m_TargetAlpha);
}

// ---------------------------------------------------------------------------
// cGUITextureChooser

RTI_DEFINE_CLASS(cGUITextureChooser)
void cGUITextureChooser::InitClass(cClassRTIBase* rti, cGUITextureChooser* p)
{
    rti->AddParent<cGUIChooserBase>(p);
}

cGUITextureChooser::~cGUITextureChooser() { m_Picture.Destroy(); }

void cGUITextureChooser::SetupNodes()
{
    cGUIChooserBase::SetupNodes();
    BindChild(m_Option, "Option", true);
    if (m_Option.IsValid() && !m_Option.AsTextNode()) {
        MarkInert("\"Option\" is no text");
        m_Option.Invalidate();
    }
    // Unlike a bad "Option", a bad "Btn" does not make the chooser inert: it is unbound, text
    // options work as before, and the later code checks the plane before using it.
    if (m_Btn.IsValid() && !m_Btn.AsPlane()) {
        GUI::log_gui.log_(Qv::LogError, "GUI chooser at \"%n\": \"Btn\" is no plane, pictures are not shown",
                          GetNodePath());
        m_Btn.Invalidate();
    }
}

void cGUITextureChooser::Activate() { cGUIChooserBase::Activate(); }

void cGUITextureChooser::Deactivated()
{
    cGUIChooserBase::Deactivated();
    m_Picture.Destroy();
    // SetOption gave the plane a pointer to m_Picture, so the plane must be taken off it whenever
    // the picture is destroyed.
    if (cGUIQVPlaneNode* plane = m_Btn.IsValid() ? m_Btn.AsPlane() : nullptr)
        plane->SetDefaultTexture(false);
}

// The range check also serves SetOption, which indexes the options directly once this has answered
// true. For "a.qvt" n is 5 and the last four bytes match; "a.QVT" does not.
bool cGUITextureChooser::IsPicture(int index) const
{
    if (index < 0 || index >= m_Options.getCount())
        return false;
    const sOption& option = m_Options[index];
    char bytes[129];
    const Qv::s32 n = Qv::Utf8Util::encode(option.m_Text.units(), option.m_Text.length(), bytes, 128);
    return n >= 4 && bytes[n - 4] == '.' && bytes[n - 3] == 'q' && bytes[n - 2] == 'v' && bytes[n - 1] == 't';
}

void cGUITextureChooser::SetOption()
{
    if (m_Inert)
        return;
    m_Picture.Destroy();
    cGUIQVPlaneNode* plane = m_Btn.IsValid() ? m_Btn.AsPlane() : nullptr;
    if (IsPicture(m_Selected)) {
        // m_TextShown must be settled before SetOptionPos runs, since it picks the layout, and it
        // also decides whether SetOptionAlpha has any effect.
        m_TextShown = false;
        const sOption& option = m_Options[m_Selected];
        char path[129];
        const Qv::s32 n = Qv::Utf8Util::encode(option.m_Text.units(), option.m_Text.length(), path, 128);
        m_Picture.Create(Qv::PureString(path, n), true);
        if (plane) {
            plane->SetTexture(&m_Picture);
            m_Btn.Show();
        }
        // Emptying the text keeps the previous text option from staying beside the picture.
        PlainText(m_Option, EmptyText(), 1, 4);
    } else {
        if (plane) {
            plane->SetDefaultTexture(false);
            m_Btn.Hide();
        }
        m_TextShown = true;
        const Qv::PureUcs2 text =
            m_Selected >= 0 && m_Selected < m_Options.getCount() ? m_Options[m_Selected].m_Text.view() : EmptyText();
        // The option's text is not shrunk here; when the pair is too wide, SetOptionPos narrows
        // the name instead.
        PlainText(m_Option, text, 2, 4);
    }
    SetOptionPos();
}

void cGUITextureChooser::SetOptionAlpha(float alpha)
{
    if (!m_TextShown)
        return;
    m_OptionAlphaShown = alpha;
    ChooserText::SetAlpha(m_Option, alpha);
}

void cGUITextureChooser::SetOptionPos()
{
    if (m_Inert)
        return;
    const float w = NameWidth();
    const float h = NameHeight();
    const Qv::Matrix_float world = NameWorld();
    const Qv::PureUcs2 text = NodeNameText();
    float n = FitName(text, w, h, 0.0f, 2, 12.0f, false);
    if (m_TextShown) {
        const float o = ChooserText::LaidWidth(m_Option);
        if (w < n + o + 0.05f)
            n = FitName(text, std::max(w - o - 0.1f, 0.0f), h, 0.0f, 2, 12.0f, false);
        // Name, gap and option are centred as one strip. With n = 1.45 and o = 0.5 the strip is
        // 2.0 wide, the name starts at -1.0 and the option at 0.5, ending at 1.0.
        m_NameX = -(n + o + 0.05f) * 0.5f;
        m_OptionX = m_NameX + n + 0.05f;
        // The option's box is the rectangle's: its left edge at -w / 2.
        if (cRenderableTextObject* option = m_Option.AsText())
            option->SetWorldMatrix(Shifted(world, m_OptionX + w * 0.5f, 0.0f));
    } else {
        // Here m_OptionX is the centre of the picture's slot, not a left edge as for a text. With
        // n = 1.36 the name starts at -1.0 and the picture is centred at 0.68, its slot reaching
        // from 0.36 to 1.0.
        m_NameX = -(n + PictureSlot) * 0.5f;
        m_OptionX = m_NameX + n + PictureSlot * 0.5f;
        if (m_Btn.IsValid())
            m_Btn.SetWorldMatrix(Shifted(world, m_OptionX, 0.0f));
    }
    // The name was fitted in a box starting at -w / 2, so adding w / 2 brings that edge to
    // m_NameX: with w = 4 and m_NameX = -1.0 the shift is 1.0.
    if (cRenderableTextObject* object = m_Name.AsText())
        object->SetWorldMatrix(Shifted(world, m_NameX + w * 0.5f, 0.0f));
    OnFocusChange();
    ChooserText::SetAlpha(m_Name, m_TargetAlpha);
}
