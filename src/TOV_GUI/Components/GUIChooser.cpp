/*
 * Implements a widget that shows a name and one option out of a list and lets the user step
 * through the options. Buttons, arrow clicks and gestures all lead to Step, then SetSelected,
 * which wraps the index, reports the change and starts a fade; Update drives that fade and the in
 * and out clips as a state machine. The base class holds the options, the state and the name,
 * while cGUIChooser lays out the option's text beside the name. SetupNodes binds the movie nodes
 * and has to run before Activate; a missing required node makes the chooser inert instead of
 * failing.
 */
#include "TOV_GUI/Components/GUIChooser.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "GUI/GUI.h"
#include "GUI/GUITextCreator.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "applet.h"
#include "base/config.h"
#include "base/format.h"
#include "base/utf8util.h"
#include "render/effectmaterial.h"
#include "scene/animation.h"
#include "scene/transformablekinds.h"
#include "string_table.h"

namespace {

using TOVGUIHelpers::NoText;
using TOVGUIHelpers::TableText;
using TOVGUIHelpers::UpperCapacity;

// The Name node's own string-table key ("Text" of a static text node).
Qv::PureString NodeKey(const cGUIQVMovieNodeOwner& owner)
{
    // Text nodes of another kind carry no such key, so the cast may fail and the result is then
    // empty.
    const auto* node = owner.IsValid() ? dynamic_cast<const cGUIQVStaticTextNode*>(owner.GetNode()) : nullptr;
    return node ? Qv::PureString(node->m_Text) : Qv::PureString();
}

} // namespace

// ---------------------------------------------------------------------------
// Text boxes

namespace ChooserText {

// Gives the node's text object a new box while keeping its font, material and shown font size.
// InitBox receives y plus half the height: y 0 and height 2 give 1. The new box loses the text's
// colour and alpha, so callers have to set them again.
void SetBox(const cGUIQVMovieNodeOwner& node, float x, float y, float width, float height,
            const Qv::Matrix_float& world)
{
    cGUIQVTextNode* text = node.IsValid() ? node.AsTextNode() : nullptr;
    cRenderableTextObject* object = text ? text->GetTextObject() : nullptr;
    if (!object || !object->IsInitialised())
        return;
    object->InitBox(object->GetFont(), x, y + height * 0.5f, width, height, world,
                    text->GetShownFontSize(object->GetFont()), object->GetMaterial(), text->m_CorrectPixels);
}

// Lays out the text in the current box, shrinking it from startSize towards smallest. A startSize
// of 0 or less stands for the size the node shows now.
void Fit(const cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text, int vAlign, int hAlign, float startSize,
         float smallest)
{
    cGUIQVTextNode* textNode = node.IsValid() ? node.AsTextNode() : nullptr;
    cRenderableTextObject* object = textNode ? textNode->GetTextObject() : nullptr;
    if (!object || !object->IsInitialised())
        return;
    const float size = startSize > 0.0f ? startSize : textNode->GetShownFontSize(object->GetFont());
    object->SetScaleText(text, static_cast<GUI::cGUITextCreator::eAlign>(vAlign),
                         static_cast<GUI::cGUITextCreator::eAlign>(hAlign), size, smallest, 1.0f, true, 0.0f);
}

// The width the last layout really took, not the box's width; 0 when the node is unbound or has no
// text. It is meaningful only after Fit.
float LaidWidth(const cGUIQVMovieNodeOwner& node)
{
    const cRenderableTextObject* object = node.IsValid() ? node.AsText() : nullptr;
    return object && object->HasText() ? object->GetTextInfo().m_Width : 0.0f;
}

float LaidHeight(const cGUIQVMovieNodeOwner& node)
{
    const cRenderableTextObject* object = node.IsValid() ? node.AsText() : nullptr;
    return object && object->HasText() ? object->GetTextInfo().m_Height : 0.0f;
}

void SetAlpha(const cGUIQVMovieNodeOwner& node, float alpha)
{
    if (cRenderableTextObject* object = node.IsValid() ? node.AsText() : nullptr)
        object->SetAlpha(alpha);
}

} // namespace ChooserText

// ---------------------------------------------------------------------------
// cGUIChooserBase

RTI_DEFINE_ABSTRACT_CLASS(cGUIChooserBase)
void cGUIChooserBase::InitClass(cClassRTIBase* rti, cGUIChooserBase* p)
{
    rti->AddParent<cBasicNavComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

cGUIChooserBase::cGUIChooserBase() : m_ButtonTarget(this, &cGUIChooserBase::OnClicked) {}

cGUIChooserBase::cGUIChooserBase(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                 const Qv::PureString& path, const sDescriptor& descriptor, int id, float inDelay)
    : cBasicNavComponent(group, movie, path, id), m_ButtonTarget(this, &cGUIChooserBase::OnClicked)
{
    m_NextCode = descriptor.m_NextCode;
    m_PrevCode = descriptor.m_PrevCode;
    m_StepDelegate = descriptor.m_StepDelegate;
    // Button code 0 steps forwards as well, unless the descriptor's flag puts -1 in its place.
    m_SecondNextCode = descriptor.m_Flag ? -1 : 0;
    m_InDelay = inDelay;
    // Comes after the codes are stored, because the arrows are created with them.
    CreateArrows(movie);
}

cGUIChooserBase::~cGUIChooserBase() = default;

// Creates both arrows or none. A movie without "NextButton" is a chooser without arrows and is not
// reported; a "NextButton" alone is logged.
void cGUIChooserBase::CreateArrows(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    if (!m_Owner.IsValid())
        return;
    cGUIQVMovieNode* next = m_Owner.FindNodeByName(Qv::PureString("NextButton"));
    if (!next)
        return;
    cGUIQVMovieNode* prev = m_Owner.FindNodeByName(Qv::PureString("PrevButton"));
    if (!prev) {
        GUI::log_gui.log_(Qv::LogError, "GUI chooser at \"%n\": \"NextButton\" without \"PrevButton\", no arrows",
                          GetNodePath());
        return;
    }
    // The arrows get the step codes as their ids, which OnClicked compares to tell the direction.
    m_NextArrow = std::make_unique<cGUIAnimatedTouchButton>(movie, next, m_NextCode, true);
    m_PrevArrow = std::make_unique<cGUIAnimatedTouchButton>(movie, prev, m_PrevCode, true);
    m_NextArrow->SetTarget(&m_ButtonTarget);
    m_PrevArrow->SetTarget(&m_ButtonTarget);
}

void cGUIChooserBase::MarkInert(const Qv::PureString& why)
{
    // Only the first reason since the last SetupNodes is logged; later ones would mostly follow
    // from it.
    if (!m_Inert)
        GUI::log_gui.log_(Qv::LogError, "GUI chooser at \"%n\": %n, it stays inert", GetNodePath(), why);
    m_Inert = true;
}

void cGUIChooserBase::BindChild(cGUIQVMovieNodeOwner& owner, const char* name, bool required)
{
    // Unbound first, so that a node from an earlier setup does not remain when the name is not
    // found.
    owner.Invalidate();
    cGUIQVMovieNode* node = m_Owner.IsValid() ? m_Owner.FindNodeByName(Qv::PureString(name)) : nullptr;
    if (node) {
        owner.Set(m_Owner.GetMovie(), node);
        return;
    }
    if (!required)
        return;
    Qv::String why;
    why.format("no node \"%n\"", Qv::PureString(name));
    MarkInert(why);
}

void cGUIChooserBase::SetupNodes()
{
    // Cleared on each setup, so a chooser that was inert can recover with a complete movie.
    m_Inert = false;
    if (!m_Owner.IsValid())
        MarkInert("no node");
    BindChild(m_Name, "Name", true);
    if (m_Name.IsValid() && !m_Name.AsTextNode()) {
        MarkInert("\"Name\" is no text");
        // Unbound as well, so that later code sees no name at all instead of a node of the wrong
        // kind.
        m_Name.Invalidate();
    }
    BindChild(m_Anim, "Anim", true);
    BindChild(m_Btn, "Btn", false);
    if (m_NextArrow && m_PrevArrow) {
        m_NextArrow->SetupNode(m_Owner.GetMovie(), m_Owner.FindNodeByName(Qv::PureString("NextButton")));
        m_PrevArrow->SetupNode(m_Owner.GetMovie(), m_Owner.FindNodeByName(Qv::PureString("PrevButton")));
    }
    BindChild(m_Data, "Data", false);
    if (m_Owner.IsValid()) {
        // Starts hidden, with its own visibility, so that showing a parent does not reveal it
        // before Update calls Show.
        m_Owner.Hide();
        m_Owner.GetNode()->SetFlag(eGUIMovieNodeFlag_OwnVisibility, true);
    }
}

void cGUIChooserBase::PostInitialize()
{
    // -1 means that nothing is selected yet; Update turns it into 0 on the first showing if there
    // are options.
    m_Selected = -1;
    SetupNodes();
}

void cGUIChooserBase::AddTo(GUI::cGUITouchHandler* handler)
{
    cBasicNavComponent::AddTo(handler);
}

// Makes the named clip current without starting it and turns looping off, so that it can end.
// Returns null when there is no player, no animation instance or no such clip; callers then go on
// without the animation.
cGameGUIQVAnim* cGUIChooserBase::SelectClip(const char* name)
{
    cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    if (!player || !player->m_Animation || !player->m_Iterator.m_instance)
        return nullptr;
    const int clip = player->m_Animation->findClipIndexByName(Qv::PureString(name));
    if (clip < 0)
        return nullptr;
    player->ActivateClip(clip);
    player->m_Loop = false;
    return player;
}

bool cGUIChooserBase::PlayClip(const char* name)
{
    cGameGUIQVAnim* player = SelectClip(name);
    if (player)
        player->m_Playing = true;
    return player != nullptr;
}

// False without a player as well, so the states that wait for a clip end at once when there is
// none.
bool cGUIChooserBase::AnimPlaying() const
{
    const cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    return player && player->m_Playing;
}

void cGUIChooserBase::PlayStepSound() { gGUISFX.PlaySlot(cGUISFX::SettingsOnOff); }

void cGUIChooserBase::ActivateArrows(bool on)
{
    for (cGUIAnimatedTouchButton* arrow : {m_PrevArrow.get(), m_NextArrow.get()}) {
        if (!arrow)
            continue;
        if (on)
            arrow->Activate();
        else
            arrow->Deactivate();
    }
}

void cGUIChooserBase::Activate()
{
    m_Flags |= FlagActive;
    m_DelayTimer = 0.0f;
    // With a delay above NoClipDelay the chooser stays hidden and the clip waits at its start for
    // Update. Otherwise the clip is put straight at its end and the chooser is shown at once.
    if (cGameGUIQVAnim* player = SelectClip("in")) {
        if (m_InDelay > NoClipDelay) {
            m_DelayTimer = m_InDelay;
            m_Owner.Hide();
        } else {
            player->m_Iterator.setToAndApply(player->m_End);
            player->m_Playing = false;
            m_Owner.Show();
        }
    }
    // Entered even without a delay, since the waiting state is also where Update lays out the
    // texts.
    m_State = StateWaiting;
    if (m_Btn.IsValid())
        m_Btn.Hide();
}

// Advances the state machine. Showing goes from waiting to in to idle; a changed selection goes
// from idle to fade out to fade in and back; hiding goes from waiting to out to idle. The waiting
// state serves both showing and hiding, and the active flag tells which one it is.
void cGUIChooserBase::Update(float dt)
{
    switch (m_State) {
    case StateWaiting:
        m_DelayTimer -= dt;
        // A delay of 0.5 with updates of 0.2 leaves 0.3, then 0.1, then -0.1, so the third update
        // goes on.
        if (m_DelayTimer > 0.0f)
            break;
        if (IsActive() && m_Inert) {
            // Nothing to show: rest idle, hidden.
            m_State = StateIdle;
            break;
        }
        m_Owner.Show();
        if (m_Btn.IsValid())
            m_Btn.Hide();
        // Starts the clip that Activate or Deactivate selected, unless it was already put at its
        // end.
        if (cGameGUIQVAnim* player = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr)
            player->m_Playing = player->m_Clip >= 0 && player->GetTime() != player->m_End;
        if (IsActive()) {
            m_State = StateIn;
            // Without options the selection stays -1, for which GetOptionName returns the empty
            // text.
            if (m_Selected == -1 && m_Options.getCount() > 0)
                m_Selected = 0;
            SetOption();
            SetOptionPos();
            const float alpha = !m_Disabled && HasFlags(FlagNavigable) ? EnabledAlpha : DisabledAlpha;
            SetOptionAlpha(alpha);
            m_Name.SetDefaultTextColor(false);
            m_Alpha = alpha;
            m_TargetAlpha = alpha;
            // Set after the layout, because placing the texts gives the name the earlier target
            // alpha.
            ChooserText::SetAlpha(m_Name, alpha);
        } else {
            m_State = StateOut;
        }
        break;
    case StateIn:
        if (!AnimPlaying()) {
            m_State = StateIdle;
            // Touches and arrows are switched on only when the in clip has ended, so a chooser
            // still moving in cannot be operated by them.
            m_TouchNode.Activate();
            ActivateArrows(true);
            // A focus already held at this point gets its clip and colours now.
            if (IsFocused()) {
                PlayClip("select");
                OnFocusChange();
            }
        }
        break;
    case StateFadeOut:
        // The step is taken once per call and does not depend on dt, so the fade's length follows
        // the number of updates.
        m_Alpha -= FadeStep;
        if (m_Alpha <= 0.0f) {
            m_Alpha = 0.0f;
            m_State = StateFadeIn;
            // The text is exchanged while it is invisible: SetSelected has already stored the new
            // index, and SetOption lays it out here.
            SetOption();
        }
        SetOptionAlpha(m_Alpha);
        break;
    case StateFadeIn:
        m_Alpha += FadeStep;
        // The target may have been changed by Enable or Disable during the fade; the fade ends at
        // whatever it is now.
        if (m_Alpha >= m_TargetAlpha) {
            m_Alpha = m_TargetAlpha;
            m_State = StateIdle;
        }
        SetOptionAlpha(m_Alpha);
        break;
    case StateOut:
        if (!AnimPlaying()) {
            m_State = StateIdle;
            // Set by Deactivate and kept until the out clip has ended.
            m_Flags &= ~FlagProcessing;
        }
        break;
    default:
        break;
    }
    for (cGUIAnimatedTouchButton* arrow : {m_PrevArrow.get(), m_NextArrow.get()})
        if (arrow)
            arrow->Update(dt);
}

// Starts the hiding; Update finishes it. The flags are cleared first, so that OnFocusChange
// restores the default colours and the waiting state leads to out instead of in.
void cGUIChooserBase::Deactivate()
{
    m_Flags &= ~(FlagActive | FlagFocused);
    m_Flags |= FlagProcessing;
    OnFocusChange();
    if (cGameGUIQVAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr)
        anim->m_Playing = false;
    if (cGameGUIQVAnim* player = SelectClip("out")) {
        if (m_InDelay > NoClipDelay) {
            m_DelayTimer = m_InDelay;
            m_State = StateWaiting;
        } else {
            // Without a delay the out clip is not played: it is put at its end, and the next
            // update finds it stopped.
            player->m_Iterator.setToAndApply(player->m_End);
            m_State = StateOut;
        }
    } else {
        m_DelayTimer = 0.0f;
        m_State = StateWaiting;
    }
    m_TouchNode.Deactivate();
    ActivateArrows(false);
}

// Ends at once, whatever the state: no out clip is waited for, and the processing flag goes too.
void cGUIChooserBase::Deactivated()
{
    m_State = StateIdle;
    m_Flags &= ~(FlagActive | FlagFocused | FlagProcessing);
    m_TouchNode.Deactivate();
    ActivateArrows(false);
    if (m_Owner.IsValid())
        m_Owner.Hide();
}

void cGUIChooserBase::ApplyEnabledLook(float alpha)
{
    // Recorded even while inactive or fading. A running fade is not disturbed, it simply ends at
    // the new value; in the idle state the option takes it immediately.
    m_TargetAlpha = alpha;
    if (!IsActive())
        return;
    ChooserText::SetAlpha(m_Name, alpha);
    if (m_State == StateIdle) {
        SetOptionAlpha(alpha);
        m_Alpha = alpha;
    }
}

void cGUIChooserBase::Disable()
{
    m_Disabled = true;
    ApplyEnabledLook(DisabledAlpha);
    // Update tests this flag along with m_Disabled when it picks the alpha for a new showing.
    m_Flags &= ~FlagNavigable;
}

void cGUIChooserBase::Enable()
{
    m_Disabled = false;
    ApplyEnabledLook(EnabledAlpha);
    m_Flags |= FlagNavigable;
}

void cGUIChooserBase::AddOption(const Qv::PureString& key, int userData)
{
    sOption option;
    // Formatted straight into the option's own buffer: a menu that lays out
    // its choosers again allocates nothing.
    Qv::StaticUcs2 text(option.m_Text.buffer(), option.m_Text.capacity());
    text.format(Qv::PureString("%n"), key);
    // The text was written through a separate view of the buffer, so the option has to be told its
    // length.
    option.m_Text.setLength(text.length());
    // Only marks whether the key is in the string table; -1 makes GetOptionName show the stored
    // text as it is.
    option.m_StringIndex = StringTable::sInstance ? StringTable::sInstance->getIndex(key) : -1;
    option.m_UserData = userData;
    m_Options.add(option);
}

// Selects an option and wraps at the ends: with 3 options, -1 selects 2 and 3 selects 0. Any index
// beyond the end goes to the first option, not to a remainder, so 5 gives 0 too.
void cGUIChooserBase::SetSelected(int index)
{
    const int count = m_Options.getCount();
    // Without options there is nothing to select.
    if (count == 0)
        return;
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;
    // A fade makes sense only when the option is on show. In the other states the index is just
    // stored, without an event.
    if (IsActive() && !m_Inert && (m_State == StateIdle || m_State == StateFadeOut || m_State == StateFadeIn)) {
        if (index == m_Selected)
            return;
        // The option on show stands fully visible before it fades out.
        SetOption();
        SetOptionAlpha(m_TargetAlpha);
        // Changed after SetOption, which lays out the option m_Selected names, so that the old
        // text is the one fading out.
        m_Selected = index;
        m_State = StateFadeOut;
        // Sent while the old text still fades; a receiver asking GetSelectedData already gets the
        // new option.
        GenerateEvent(ComponentEventSelectionChanged);
        return;
    }
    m_Selected = index;
}

// The first option with this value wins; without a match the selection stays as it is.
void cGUIChooserBase::SetSelectedByData(int userData)
{
    for (int i = 0; i < m_Options.getCount(); ++i) {
        if (m_Options[i].m_UserData == userData) {
            SetSelected(i);
            return;
        }
    }
}

int cGUIChooserBase::GetSelectedData() const
{
    // -1 also stands for no selection, so it cannot be told apart from an option whose own data is
    // -1.
    return m_Selected >= 0 && m_Selected < m_Options.getCount() ? m_Options[m_Selected].m_UserData : -1;
}

void cGUIChooserBase::Step(int step)
{
    if (m_Options.getCount() == 0)
        return;
    // A delegate, if given, decides the next index itself. Either result passes through
    // SetSelected and is wrapped there: from option 2 of 3, a step of 1 gives 3 and thus selects
    // 0.
    const int next = m_StepDelegate ? m_StepDelegate(m_Selected, step, this) : m_Selected + step;
    SetSelected(next);
}

bool cGUIChooserBase::OnButtonEvent(GUI::sButtonEventData& event)
{
    const int code = static_cast<int>(event.m_Button);
    const bool next = code == m_NextCode || code == m_SecondNextCode;
    // Event types with this bit do not step; the result only tells whether the code is one of the
    // next codes.
    if ((event.m_Type & 2) != 0)
        return next;
    if (next) {
        PlayStepSound();
        Step(1);
        return true;
    }
    if (code == m_PrevCode) {
        PlayStepSound();
        Step(-1);
        return true;
    }
    return false;
}

void cGUIChooserBase::OnClicked(int buttonId)
{
    PlayStepSound();
    if (buttonId == m_NextCode)
        Step(1);
    else if (buttonId == m_PrevCode)
        Step(-1);
}

bool cGUIChooserBase::OnTouchEvent(GUI::sTouchEventData& event)
{
    for (cGUIAnimatedTouchButton* arrow : {m_PrevArrow.get(), m_NextArrow.get()})
        if (arrow)
            arrow->OnTouchEvent(event);
    // The arrows only watch the event; it is not taken, so other receivers still get it.
    return false;
}

void cGUIChooserBase::OnTouchEnter(int) { OnFocused(); }

void cGUIChooserBase::OnGesture(GUI::sGestureData& event)
{
    // The arrows come first and may claim the gesture, in which case it does not step the chooser
    // as well.
    for (cGUIAnimatedTouchButton* arrow : {m_PrevArrow.get(), m_NextArrow.get()})
        if (arrow)
            arrow->OnGesture(event);
    if (event.m_Type != StepGesture || (event.m_Flags & GUI::sGestureData::FlagClaimed) != 0 ||
        m_TouchNode.GetTouchId() != -2)
        return;
    event.m_Flags |= GUI::sGestureData::FlagClaimed;
    // The whole part of the distance is the step, and its sign the direction: 2.7 moves on by 2,
    // -1.4 back by 1.
    Step(static_cast<int>(std::trunc(event.m_DeltaX)));
    PlayStepSound();
}

// The name's node is the hit area; the option and the arrows do not count here.
bool cGUIChooserBase::CheckTouch(const GUI::sTouchEventData& event) const
{
    if (!m_Name.IsValid())
        return false;
    return m_Name.IntersectSegmentMin(
               Qv::Point3_float{event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]},
               Qv::Vector3_float{event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]}) <
           1.5f;
}

void cGUIChooserBase::OnFocused()
{
    // A repeated call is ignored, so the clip does not restart and the event is sent once for each
    // focus gained.
    if (IsFocused())
        return;
    m_Flags |= FlagFocused;
    // Outside these states the focus is only remembered in the flag; Update applies its look when
    // the in clip ends.
    if (m_State >= StateIdle && m_State <= StateOut) {
        PlayClip("select");
        OnFocusChange();
    }
    GenerateEvent(ComponentEventFocused);
}

void cGUIChooserBase::OnFocusLost()
{
    if (!IsFocused())
        return;
    m_Flags &= ~FlagFocused;
    if (m_State >= StateIdle && m_State <= StateOut) {
        PlayClip("default");
        OnFocusChange();
    }
}

// Sets the name's colour from the focus flag. It is also called after a new layout, since a new
// box loses the colour.
void cGUIChooserBase::OnFocusChange()
{
    if (IsFocused())
        m_Name.SetSelectionTextColor(false);
    else
        m_Name.SetDefaultTextColor(false);
}

Qv::PureUcs2 cGUIChooserBase::GetNameText() const
{
    // A key set on the chooser takes precedence over the one in the movie's node.
    if (!m_NameKey.isEmpty())
        return TableText(m_NameKey.view());
    return TableText(NodeKey(m_Name));
}

Qv::PureUcs2 cGUIChooserBase::EmptyText() { return NoText(); }

Qv::PureUcs2 cGUIChooserBase::NodeNameText() const { return TableText(NodeKey(m_Name)); }

Qv::PureUcs2 cGUIChooserBase::GetOptionName(int index) const
{
    if (index < 0 || index >= m_Options.getCount())
        return EmptyText();
    const sOption& option = m_Options[index];
    if (option.m_StringIndex < 0 || !StringTable::sInstance)
        return option.m_Text.view();
    char key[65];
    const Qv::s32 n = Qv::Utf8Util::encode(option.m_Text.units(), option.m_Text.length(), key, 64);
    // Looked up by key on each call instead of being kept from AddOption. A failed conversion,
    // reported as a negative length, becomes an empty key.
    return TableText(Qv::PureString(key, std::max<Qv::s32>(n, 0)));
}

Qv::PureUcs2 cGUIChooserBase::GetTooltip() { return WidgetData::Tooltip(m_TooltipKey.view(), m_Data); }

Qv::PureString cGUIChooserBase::GetDMDClip() const { return WidgetData::DMDClip(m_Data); }

namespace WidgetData {

// The chooser's own key comes first, then the "Tooltip" entry of the data node, which is a
// string-table key as well.
Qv::PureUcs2 Tooltip(const Qv::PureString& tooltipKey, const cGUIQVMovieNodeOwner& data)
{
    if (!tooltipKey.isEmpty())
        return TableText(tooltipKey);
    if (Qv::Config* config = data.IsValid() ? data.AsData() : nullptr) {
        const Qv::ConfigValue* value = config->findConfigValue(Qv::PureString("Tooltip"));
        if (value && value->isText())
            return TableText(value->getText());
    }
    return NoText();
}

Qv::PureString DMDClip(const cGUIQVMovieNodeOwner& data)
{
    if (Qv::Config* config = data.IsValid() ? data.AsData() : nullptr) {
        const Qv::ConfigValue* value = config->findConfigValue(Qv::PureString("DMD"));
        // Returned as it stands, without a table lookup, since it names a clip and is not shown as
        // text.
        if (value && value->isText())
            return value->getText();
    }
    return Qv::PureString();
}

} // namespace WidgetData

// Returns the text unchanged, or its upper-case form in the caller's buffer when the node asks for
// it. That buffer has to live as long as the result is used.
Qv::PureUcs2 cGUIChooserBase::ShownName(Qv::PureUcs2 text, Qv::StaticUcs2& upper) const
{
    const cGUIQVTextNode* node = m_Name.IsValid() ? m_Name.AsTextNode() : nullptr;
    if (!node || !node->m_ToUpperCase)
        return text;
    GUI::cGUITextCreator::MakeUpper(text, upper);
    return upper;
}

float cGUIChooserBase::FitName(const Qv::PureUcs2& text, float boxWidth, float boxHeight, float y, int vAlign,
                               float smallest, bool measureHeight)
{
    const cGUIQVTextNode* name = m_Name.IsValid() ? m_Name.AsTextNode() : nullptr;
    // The box begins at the left edge of a rectangle centred on its origin: a name 4 wide starts
    // at -2.
    ChooserText::SetBox(m_Name, -NameWidth() * 0.5f, y, boxWidth, boxHeight, NameWorld());
    ChooserText::Fit(m_Name, text, vAlign, 4, name ? name->m_FontSize : -1.0f, smallest);
    // The caller chooses the dimension it needs; both come from the layout just made, which
    // replaces the name's former one.
    return measureHeight ? ChooserText::LaidHeight(m_Name) : ChooserText::LaidWidth(m_Name);
}

Qv::Matrix_float cGUIChooserBase::NameWorld() const
{
    const cGUIQVTextNode* node = m_Name.IsValid() ? m_Name.AsTextNode() : nullptr;
    Qv::Fp::Transformable_MaxRectangle* rectangle = node ? node->GetRectangle() : nullptr;
    if (!rectangle)
        return Qv::Matrix_float::identity;
    // Read anew on each call, so the texts follow a rectangle that a clip moves.
    return rectangle->getWorldMatrix();
}

float cGUIChooserBase::NameWidth() const
{
    const cGUIQVTextNode* node = m_Name.IsValid() ? m_Name.AsTextNode() : nullptr;
    return node && node->GetRectangle() ? node->GetRectangle()->m_extentX : 0.0f;
}

float cGUIChooserBase::NameHeight() const
{
    const cGUIQVTextNode* node = m_Name.IsValid() ? m_Name.AsTextNode() : nullptr;
    return node && node->GetRectangle() ? node->GetRectangle()->m_extentY : 0.0f;
}

// ---------------------------------------------------------------------------
// cGUIChooser

RTI_DEFINE_CLASS(cGUIChooser)
void cGUIChooser::InitClass(cClassRTIBase* rti, cGUIChooser* p)
{
    rti->AddParent<cGUIChooserBase>(p);
}

void cGUIChooser::SetupNodes()
{
    // The base has to run first: it clears the inert flag, which would wipe out any mark set here
    // before it.
    cGUIChooserBase::SetupNodes();
    BindChild(m_Option, "Option", true);
    if (m_Option.IsValid() && !m_Option.AsTextNode()) {
        MarkInert("\"Option\" is no text");
        m_Option.Invalidate();
    }
    BindChild(m_TopText, "TopText", false);
    const cGUIQVTextNode* name = m_Name.IsValid() ? m_Name.AsTextNode() : nullptr;
    // SetOptionPos knows these three alignments only, so another value makes the chooser inert.
    if (name && name->m_HAlign != 2 && name->m_HAlign != 4 && name->m_HAlign != 5)
        MarkInert("the name's \"HAlign\" is not 2, 4 or 5");
}

void cGUIChooser::PlaceTexts(const Qv::Matrix_float& world)
{
    // The laid-out texts move without being laid out again: their boxes keep
    // their size and start at the texts' x, so that a placement from the
    // rectangle (the text nodes' own, when the movie moves them) keeps the
    // layout too.
    for (auto [node, x] : {std::pair<const cGUIQVMovieNodeOwner*, float>(&m_Name, m_NameX), {&m_Option, m_OptionX}}) {
        cRenderableTextObject* object = node->IsValid() ? node->AsText() : nullptr;
        if (!object)
            continue;
        object->SetBoxOffsetX(x);
        object->SetWorldMatrix(world);
    }
}

void cGUIChooser::Update(float dt)
{
    // The base comes first, since it may lay the texts out anew and change the offsets used below.
    cGUIChooserBase::Update(dt);
    // The screen's clips move the name's rectangle; the option follows it.
    if (m_Placed && !m_Inert && m_State != StateWaiting)
        PlaceTexts(NameWorld());
    if (!m_TopText.IsValid())
        return;
    if (m_TopTextVisible) {
        m_PulseTime += dt;
        // Pulses between 0.5 and 1: 0.5 at time 0, 1.0 after about 1.57, and 0.5 again after about
        // 3.14.
        m_TopTextAlpha = 0.5f + 0.5f * std::min(std::fabs(std::sin(m_PulseTime)), 1.0f);
        ChooserText::SetAlpha(m_TopText, m_TopTextAlpha);
        m_TopText.Show();
    } else {
        m_TopText.Hide();
    }
}

void cGUIChooser::OnFocusChange()
{
    cGUIChooserBase::OnFocusChange();
    if (IsFocused())
        m_Option.SetSelectionTextColor(false);
    else
        m_Option.SetDefaultTextColor(false);
}

void cGUIChooser::SetOption()
{
    if (m_Inert)
        return;
    const cGUIQVTextNode* option = m_Option.IsValid() ? m_Option.AsTextNode() : nullptr;
    if (!option)
        return;
    const float w = NameWidth();
    // The option may take half the name's width at most, so there is room left for the name beside
    // it.
    ChooserText::SetBox(m_Option, 0.0f, 0.0f, w * 0.5f, NameHeight(), NameWorld());
    ChooserText::Fit(m_Option, GetOptionName(m_Selected), 2, 4, option->m_FontSize, 12.0f);
    // The new box has lost its alpha; the value last shown is put back, so that a layout during a
    // fade does not make the option flash.
    ChooserText::SetAlpha(m_Option, m_OptionAlphaShown);
    // The option's width may have changed, and the name is placed from it.
    SetOptionPos();
}

void cGUIChooser::SetOptionAlpha(float alpha)
{
    // Kept even when the node has no text object, for SetOption to apply later.
    m_OptionAlphaShown = alpha;
    ChooserText::SetAlpha(m_Option, alpha);
}

// Lays out the name and lines up name and option as one block with a gap of 0.05. It measures the
// option's present layout, so the option's text has to be fitted before. The resulting offsets are
// kept for Update, which moves the texts without a new layout.
void cGUIChooser::SetOptionPos()
{
    if (m_Inert)
        return;
    const float w = NameWidth();
    const float h = NameHeight();
    const Qv::Matrix_float world = NameWorld();
    const cGUIQVTextNode* name = m_Name.IsValid() ? m_Name.AsTextNode() : nullptr;
    // Stays false if the method leaves early, so that Update does not place texts by outdated
    // offsets.
    m_Placed = false;
    if (!name)
        return;
    Qv::u16 buffer[UpperCapacity];
    Qv::StaticUcs2 upper(buffer, UpperCapacity);
    const Qv::PureUcs2 text = ShownName(GetNameText(), upper);
    float n = FitName(text, w, h, 0.0f, 2, 6.0f, false);
    const float o = ChooserText::LaidWidth(m_Option);
    // When both do not fit, the name gives way. With w 4, o 2 and n 3 the sum is 5.05, so the name
    // is fitted again into 4 - 2 - 0.1 = 1.9.
    if (w < n + o + 0.05f)
        n = FitName(text, std::max(w - o - 0.1f, 0.0f), h, 0.0f, 2, 6.0f, false);
    const float block = n + o + 0.05f;
    // The block starts at 0 for alignment 4; 2 centres it and 5 moves it to the far end.
    float start = 0.0f;
    if (name->m_HAlign == 2)
        start = (w - block) * 0.5f;
    else if (name->m_HAlign == 5)
        start = w - block;
    if (gApplet.IsTextFromLeftToRight()) {
        // With w 4, n 1.5, o 1 and alignment 2 the block is 2.55 and starts at 0.725, so the name
        // lies at -1.275 and the option at 0.275. From right to left the two swap: option at
        // -1.275, name at -0.225.
        m_NameX = start - w * 0.5f;
        m_OptionX = m_NameX + n + 0.05f;
    } else {
        m_OptionX = start - w * 0.5f;
        m_NameX = m_OptionX + o + 0.05f;
    }
    m_NameTextWidth = n;
    m_OptionTextWidth = o;
    m_Placed = true;
    PlaceTexts(world);
    // A new box starts white and half transparent.
    OnFocusChange();
    ChooserText::SetAlpha(m_Name, m_TargetAlpha);
}
