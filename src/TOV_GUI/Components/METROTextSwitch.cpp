/*
 * Lays option texts end to end on a strip and shows the ones that overlap a window sliding along
 * it. InitOptions measures the texts and fixes each start and width, so options have to be added
 * before it runs. OnDialPositionChanged picks the visible range, creates a text object for each
 * entry in it and finds the current option; Update places the same objects again each frame. Taps,
 * GoToIndex and a linked switch change the position that all of this starts from. The visible
 * entries, their text objects and their alphas are parallel lists and have to stay aligned.
 */
#include "TOV_GUI/Components/METROTextSwitch.h"

#include <algorithm>

#include "GUI/GUI.h"
#include "GUI/GUITextCreator.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/GUISFX.h"
#include "base/format.h"
#include "scene/transformablekinds.h"
#include "string_table.h"

RTI_DEFINE_CLASS(cMETROTextSwitch)
void cMETROTextSwitch::InitClass(cClassRTIBase* rti, cMETROTextSwitch* p)
{
    rti->AddParent<cLinearSwitchBaseComponent>(p);
}

cMETROTextSwitch::cMETROTextSwitch() { m_Axis = cGUITouchAreaBase::eFilter_Horizontal; }

cMETROTextSwitch::cMETROTextSwitch(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                   const Qv::PureString& path, int id)
    : cLinearSwitchBaseComponent(group, movie, path, id)
{
    m_Axis = cGUITouchAreaBase::eFilter_Horizontal;
}

// The text objects are held by plain pointers, so they must be taken out of the scene and released
// here. A virtual call from a destructor runs this class's own version.
cMETROTextSwitch::~cMETROTextSwitch() { DeactivateVisibleOptions(true); }

void cMETROTextSwitch::AddOption(const Qv::PureString& key, int userData)
{
    // The last index is kept in a signed byte, see InitOptions. With 127 options it is 126, which
    // still fits.
    if (m_Options.getCount() >= MaxOptions) {
        GUI::log_gui.log_(Qv::LogError, "GUI text switch at \"%n\": too many options, \"%n\" left out",
                          GetNodePath(), key);
        return;
    }
    sOption& option = m_Options.add();
    option.m_Key.set(key);
    option.m_UserData = userData;
}

void cMETROTextSwitch::AddTextOption(const Qv::PureUcs2& text, int userData)
{
    if (m_Options.getCount() >= MaxOptions) {
        GUI::log_gui.log_(Qv::LogError, "GUI text switch at \"%n\": too many options, a text left out",
                          GetNodePath());
        return;
    }
    sOption& option = m_Options.add();
    // The key stays empty, which is how OptionText tells a ready text from a string-table key.
    option.m_Text.set(text);
    option.m_UserData = userData;
}

// The index is not checked, so callers must pass one inside the list. A key that cannot be looked
// up, for want of a parameter holder, falls back to the option's own text, which is empty for
// options added by key.
Qv::PureUcs2 cMETROTextSwitch::OptionText(int option) const
{
    const sOption& o = m_Options[option];
    if (o.m_Key.isEmpty())
        return o.m_Text.view();
    if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
        return holder->GetText(o.m_Key.view());
    return o.m_Text.view();
}

// Without a usable area the width is 0, so it has to be tested before it is used as a divisor.
float cMETROTextSwitch::AreaWidth() const
{
    const cGUIQVRectangleAreaNode* area = m_AreaOwner.IsValid() ? m_AreaOwner.AsArea() : nullptr;
    return area ? area->GetWidth() : 0.0f;
}

Qv::Matrix_float cMETROTextSwitch::AreaWorld() const
{
    const cGUIQVRectangleAreaNode* area = m_AreaOwner.IsValid() ? m_AreaOwner.AsArea() : nullptr;
    const Qv::Fp::Transformable_MaxRectangle* rectangle = area ? area->GetRectangle() : nullptr;
    return rectangle ? rectangle->getWorldMatrix() : Qv::Matrix_float::identity;
}

void cMETROTextSwitch::SetupNodes()
{
    cLinearSwitchBaseComponent::SetupNodes();
    // Cleared first so that a repeated setup cannot keep a node from an earlier one.
    m_Sample.Invalidate();
    if (cGUIQVMovieNode* sample = m_Owner.IsValid() ? m_Owner.FindNodeByName(Qv::PureString("Sample")) : nullptr)
        m_Sample.Set(m_Owner.GetMovie(), sample);
    if (!m_Sample.IsValid() || !m_Sample.AsTextNode()) {
        GUI::log_gui.log_(Qv::LogError, "GUI text switch at \"%n\": no text node \"Sample\", its texts stay empty",
                          GetNodePath());
        m_Sample.Invalidate();
    }
    if (m_Owner.IsValid()) {
        // With its own visibility the switch stays hidden until Activate shows it.
        m_Owner.GetNode()->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
        m_Owner.Hide();
    }
}

void cMETROTextSwitch::Activate()
{
    if (m_Owner.IsValid())
        m_Owner.Show();
    cLinearSwitchBaseComponent::Activate();
}

void cMETROTextSwitch::Deactivated()
{
    cLinearSwitchBaseComponent::Deactivated();
    if (m_Owner.IsValid())
        m_Owner.Hide();
}

// Measures every option and derives the limits of the strip. For texts measuring 1.2 and 0.9 the
// widths are 1.5 and 1.2 and the starts 0 and 1.5. The targets then run from 0 to 1.5, and a drag
// may go half an option further at each end, from -0.75 to 2.1. The period is 2.7 plus the first
// width, 4.2.
void cMETROTextSwitch::InitOptions()
{
    if (m_Sample.IsValid())
        m_Sample.Hide();
    m_ReferenceIndex = -1;
    const cGUIQVTextNode* sample = m_Sample.IsValid() ? m_Sample.AsTextNode() : nullptr;
    const cGUIQVRectangleAreaNode* area = m_AreaOwner.IsValid() ? m_AreaOwner.AsArea() : nullptr;
    GUI::cGUITextCreator creator;
    float position = 0.0f;
    for (sOption& option : m_Options) {
        float measured = 0.0f;
        if (sample && sample->GetFont()) {
            GUI::cGUITextCreator::sTextInfo info;
            const int size = static_cast<int>(sample->GetShownFontSize(sample->GetFont()));
            // The index comes from the element's address, which works because the array is
            // contiguous.
            const int index = static_cast<int>(&option - &m_Options[0]);
            creator.GetTextInfo(info, OptionText(index), sample->GetFont(), size, 100.0f,
                                area ? area->GetHeight() : 1.0f, GUI::cGUITextCreator::ALIGN_CENTER,
                                GUI::cGUITextCreator::ALIGN_LEFT, 1.0f, true,
                                static_cast<float>(sample->m_LineSpacing), false);
            measured = info.m_Width;
        }
        // An option that could not be measured still gets the margin as its width, so starts keep
        // increasing and no width is zero.
        option.m_Width = measured + TextMargin;
        option.m_Position = position;
        position += option.m_Width;
    }
    const int count = m_Options.getCount();
    m_ButtonSpeed = SlideSpeed;
    if (count == 0) {
        // Never activated empty; keep the switch's invariants anyway.
        m_Period = 1.0f;
        m_TargetMin = m_TargetMax = m_DragMin = m_DragMax = 0.0f;
        m_FirstOption = m_LastOption = 0;
        return;
    }
    const sOption& first = m_Options[0];
    const sOption& last = m_Options[count - 1];
    // The strip does not wrap; its period holds every option once.
    m_Period = position + first.m_Width;
    m_TargetMin = first.m_Position;
    m_DragMin = first.m_Position - first.m_Width * 0.5f;
    m_TargetMax = last.m_Position;
    m_DragMax = last.m_Position + last.m_Width * 0.5f;
    m_FirstOption = 0;
    m_LastOption = static_cast<Qv::s8>(count - 1);
}

// An index outside the list gives zero width, which OnProcessLinkedSwitch takes as a sign to leave
// the strip alone.
Qv::Point2_float cMETROTextSwitch::GetOptionInfo(int option) const
{
    if (option < 0 || option >= m_Options.getCount())
        return Qv::Point2_float(0.0f, 0.0f);
    return Qv::Point2_float(m_Options[option].m_Position, m_Options[option].m_Width);
}

int cMETROTextSwitch::GetUserData(int option) const
{
    return option >= 0 && option < m_Options.getCount() ? m_Options[option].m_UserData : -1;
}

float cMETROTextSwitch::GetVisibleAlpha(int index) const
{
    return index >= 0 && index < m_Alphas.getCount() ? m_Alphas[index] : 0.0f;
}

void cMETROTextSwitch::OnDialPositionChanged()
{
    const float p = m_Position;
    const float l = m_DialLength;
    const int count = m_Options.getCount();
    int first = -1;
    int last = -1;
    // An option is visible if it ends after the window's start and begins before its end; merely
    // touching an edge does not count. With starts 0 and 1.5, widths 1.5 and 1.2, and a window
    // from 1 to 3, both options are visible.
    for (int i = 0; i < count; ++i) {
        const sOption& o = m_Options[i];
        if (first < 0 && o.m_Position + o.m_Width > p)
            first = i;
        if (o.m_Position < p + l)
            last = i;
    }
    const int shown = m_VisibleOptions.getCount();
    // Entries are filled in consecutive order, so equal length and equal ends mean an equal range.
    // The length test comes before the indexing and keeps an empty list from being read.
    const bool same = first >= 0 && last >= first && shown == last - first + 1 &&
                      m_VisibleOptions[0].m_Option == first && m_VisibleOptions[shown - 1].m_Option == last;
    if (!same) {
        // The text objects go before the entries are rebuilt, because SetupVisibleOption appends
        // to lists that must start empty to match them index for index.
        DeactivateVisibleOptions(false);
        m_VisibleOptions.removeAll();
        if (first >= 0) {
            for (int i = first; i <= last; ++i) {
                sVisibleOption& entry = m_VisibleOptions.add();
                entry.m_Option = i;
                SetupVisibleOption(entry, 0.0f);
            }
        }
    }
    // Reset so that the value stays -1 when the probe falls inside no visible option.
    m_ReferenceIndex = -1;
    for (const sVisibleOption& entry : m_VisibleOptions)
        UpdateVisibleOption(entry, m_Options[entry.m_Option].m_Position - p - l * 0.5f, p);
}

void cMETROTextSwitch::SetupVisibleOption(sVisibleOption& entry, float)
{
    const sOption& option = m_Options[entry.m_Option];
    entry.m_Size = option.m_Width;
    entry.m_Position = option.m_Position;
    cRenderableTextObject* text = nullptr;
    const cGUIQVTextNode* sample = m_Sample.IsValid() ? m_Sample.AsTextNode() : nullptr;
    const cGUIQVRectangleAreaNode* area = m_AreaOwner.IsValid() ? m_AreaOwner.AsArea() : nullptr;
    Qv::Fp::Scene* scene = m_Owner.IsValid() && m_Owner.GetMovie() ? m_Owner.GetMovie()->GetScene() : nullptr;
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    // Everything the text object needs has to be there, and the area's width must be positive
    // because it divides the option's width below. An option 1.5 wide in an area 3 wide takes a
    // relative width of 0.5.
    if (sample && area && area->GetRectangle() && scene && AreaWidth() > 0.0f) {
        text = lib.GetTextObject(sample->m_MaterialIndex, false);
        if (text) {
            const float position[2] = {0.0f, 0.0f};
            const float relative[2] = {option.m_Width / AreaWidth(), 1.0f};
            text->Init(sample->GetFont(), area->GetRectangle(), position, relative,
                       sample->GetShownFontSize(sample->GetFont()), lib.GetTextMaterial(sample->m_MaterialIndex),
                       sample->m_CorrectPixels);
            text->SetText(OptionText(entry.m_Option), GUI::cGUITextCreator::ALIGN_CENTER,
                          GUI::cGUITextCreator::ALIGN_CENTER, 1.0f, true, 0.0f);
            text->AddRenderableTo(scene);
            text->GetMesh().setVisible(true);
        }
    }
    // A null is added as well when no text could be made, or the later entries would be paired
    // with the wrong objects.
    m_Texts.add(text);
    m_Alphas.add(OtherAlpha);
}

void cMETROTextSwitch::UpdateVisibleOption(const sVisibleOption& entry, float relative, float position)
{
    const sOption& option = m_Options[entry.m_Option];
    // At rest the position equals an option's start, which the strict comparison would miss. The
    // probe moves the test inside: at 1.5 it is 1.55, within an option starting at 1.5.
    const float probe = position + ReferenceProbe;
    const bool reference = probe > option.m_Position && probe < option.m_Position + option.m_Width;
    if (reference)
        m_ReferenceIndex = entry.m_Option;
    // The index is worked out from the address, so the entry passed in must be the element inside
    // m_VisibleOptions and not a copy.
    const int index = static_cast<int>(&entry - &m_VisibleOptions[0]);
    if (index < 0 || index >= m_Texts.getCount())
        return;
    m_Alphas[index] = reference ? 1.0f : OtherAlpha;
    cRenderableTextObject* text = m_Texts[index];
    if (!text)
        return;
    // The box starts at the window's left edge; the strip moves it along.
    Qv::Matrix_float shift = Qv::Matrix_float::identity;
    // The relative value is measured from the window's middle, so half the window is added back.
    // For a start of 1.5, position 1 and length 2 it is -0.5, and the text begins 0.5 from the
    // left edge plus the inset.
    shift[12] = relative + m_DialLength * 0.5f + TextInset * AreaWidth();
    Qv::Matrix_float world;
    const Qv::Matrix_float areaWorld = AreaWorld();
    Qv::multiply(&world, &areaWorld, &shift);
    text->SetWorldMatrix(world);
    text->SetAlpha(m_Alphas[index]);
}

void cMETROTextSwitch::DeactivateVisibleOption(int index)
{
    if (index < 0 || index >= m_Texts.getCount())
        return;
    cRenderableTextObject* text = m_Texts[index];
    // The slot is emptied but kept: a second call finds null and does not release twice, and the
    // other indexes stay valid.
    m_Texts[index] = nullptr;
    if (!text)
        return;
    Qv::Fp::Scene* scene = m_Owner.IsValid() && m_Owner.GetMovie() ? m_Owner.GetMovie()->GetScene() : nullptr;
    // Removal has to come before the release; without a scene the object is still released.
    if (scene)
        text->RemoveRenderableFrom(scene);
    text->Release();
}

void cMETROTextSwitch::DeactivateVisibleOptions(bool)
{
    for (int i = 0; i < m_Texts.getCount(); ++i)
        DeactivateVisibleOption(i);
    // The visible entries themselves remain, but UpdateVisibleOption returns early for them once
    // these lists are empty.
    m_Texts.removeAll();
    m_Alphas.removeAll();
}

void cMETROTextSwitch::Update(float dt)
{
    // The base goes first, so the texts are placed by the position it leaves behind.
    cLinearSwitchBaseComponent::Update(dt);
    // The window may have moved with its movie.
    for (const sVisibleOption& entry : m_VisibleOptions)
        UpdateVisibleOption(entry, m_Options[entry.m_Option].m_Position - m_Position - m_DialLength * 0.5f,
                            m_Position);
}

// Starts from the present position at zero speed and leaves the movement to the snap state. The
// option is not checked here; both callers pass a valid index.
void cMETROTextSwitch::SlideTo(int option)
{
    OnSwitchAnimStart();
    m_TargetOption = option;
    m_Scroller.m_Position = m_Position;
    m_Scroller.m_Target = m_Options[option].m_Position;
    m_Scroller.m_Speed = 0.0f;
    m_FixedTarget = true;
    m_State = eState_Snap;
}

void cMETROTextSwitch::OnGesture(GUI::sGestureData& event)
{
    const bool ending = event.m_Type == GUI::GESTURE_TAP || event.m_Type == GUI::GESTURE_SCROLL_END;
    if (!ending || (event.m_Flags & GUI::sGestureData::FlagClaimed) != 0 ||
        !m_TouchNode.IsTouchOver(static_cast<int>(event.m_TouchId))) {
        cLinearSwitchBaseComponent::OnGesture(event);
        return;
    }
    // Claimed before the search, so a tap that meets no option, or the current one, is used up
    // too.
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    const cGUIQVRectangleAreaNode* area = m_AreaOwner.IsValid() ? m_AreaOwner.AsArea() : nullptr;
    if (!area)
        return;
    const Qv::Point3_float start(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
    const Qv::Vector3_float vector(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
    const float t = m_AreaOwner.IntersectSegmentMin(start, vector);
    const float w = AreaWidth();
    // Converts the hit into a place on the strip. The inset is taken off because the texts are
    // drawn that much to the right. With position 1, width 2 and a distance of 0, x is 1 + 1 -
    // 0.06 = 1.94.
    const float x = m_Position + area->GetDistance(start, vector, t).x + 0.5f * w - TextInset * w;
    for (const sVisibleOption& entry : m_VisibleOptions) {
        const sOption& option = m_Options[entry.m_Option];
        if (x < option.m_Position || x > option.m_Position + option.m_Width)
            continue;
        if (entry.m_Option == m_ReferenceIndex)
            return;
        // The linked switch is put into its following state before this one begins to move.
        if (m_LinkedSwitch)
            m_LinkedSwitch->StartLinkedSwitch();
        OnScrollStarted();
        SlideTo(entry.m_Option);
        gGUISFX.PlaySlot(cGUISFX::Press);
        return;
    }
}

void cMETROTextSwitch::GoToIndex(int option)
{
    // A request during a drag, a slide or a linked move is dropped, not queued.
    if (m_State != eState_Idle || option < 0 || option >= m_Options.getCount())
        return;
    SlideTo(option);
}

void cMETROTextSwitch::StartLinkedSwitch() { m_State = eState_Linked; }

void cMETROTextSwitch::LinkedSwitchFinished() { m_State = eState_Idle; }

// Copies the other switch's progress through its current option onto the option here with the same
// user data; the first match wins. If theirs starts at 3, is 2 wide and stands at 3.5, f is 0.25,
// and an option here at 1.5 with width 1.2 puts the strip at 1.8.
void cMETROTextSwitch::OnProcessLinkedSwitch(float)
{
    cDialSwitchBaseComponent* linked = m_LinkedSwitch;
    if (!linked)
        return;
    const int r = linked->GetReferenceOptionIndex();
    if (r == -1)
        return;
    const int data = linked->GetUserData(r);
    int j = -1;
    for (int i = 0; i < m_Options.getCount() && j < 0; ++i)
        if (m_Options[i].m_UserData == data)
            j = i;
    if (j < 0)
        return;
    const Qv::Point2_float theirs = linked->GetOptionInfo(r);
    if (!(theirs.y > 0.0f))
        return;
    const float f = (linked->GetPosition() - theirs.x) / theirs.y;
    // The probe makes an option current slightly before its start, so f can be a little below 0.
    // That part belongs to the previous option's width: f of -0.02 over a previous option at 0
    // with width 1.5 gives 1.47.
    if (j >= 1 && f < 0.0f)
        m_Position = m_Options[j - 1].m_Position + (f + 1.0f) * m_Options[j - 1].m_Width;
    else
        m_Position = m_Options[j].m_Position + f * m_Options[j].m_Width;
    OnDialPositionChanged();
}
