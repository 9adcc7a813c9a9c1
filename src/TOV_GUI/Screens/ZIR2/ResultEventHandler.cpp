/*
 * Plays a queue of result events one after the other and can bring them to their final state at
 * any time. The Add functions fill entries of m_Events, StartProcessing sets m_Index to the first,
 * and each ProcessEvents call either counts the pause down or gives the current event one step
 * through ProcessEvent. SkipEvent holds the final look of each kind; skipping, restoring and the
 * one-step kinds share it, so these paths end in the same picture. After a reset that drops the
 * index nothing runs until StartProcessing is called.
 */
#include "TOV_GUI/Screens/ZIR2/ResultEventHandler.h"

#include <cmath>

#include "GUI/Components/GUIComponent.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "achievement_handler.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Layers/GUIAchiFlipLayer.h"
#include "base/format.h"
#include "base/random.h"
#include "base/syserror.h"
#include "score_text.h"
#include "TOV_GUI/Screens/ZIR2/ScreenClips.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"

namespace {

using TOVGUIHelpers::NoScoreLimit;

cSimpleLabelComponent* Label(GUI::cGUIComponent* component)
{
    return dynamic_cast<cSimpleLabelComponent*>(component);
}

// The label's text in the node's normal or selection colour; the owner
// hides its empty labels, so a label with a text is shown.
void ShowOnLabel(GUI::cGUIComponent* component, const Qv::PureUcs2& text, bool highlight, bool colour)
{
    cSimpleLabelComponent* label = Label(component);
    if (!label)
        return;
    label->SetText(text);
    if (text.length() > 0)
        label->GetOwner().Show();
    if (!colour || !label->GetOwner().IsValid() || !label->GetOwner().AsTextNode())
        return;
    if (highlight)
        label->GetOwner().SetSelectionTextColor(false);
    else
        label->GetOwner().SetDefaultTextColor(false);
}

using TOVScreenClips::Player;

// The animation's length in seconds.
float Duration(const cGameGUIQVAnim& player)
{
    // The length is counted in units of the rate: a length of 60 at rate 30 gives 2 seconds. A
    // rate of 0 or less gives 0, which avoids the division and makes SetAnimTo land on the start.
    const float rate = player.m_Animation->m_rate;
    return rate > 0.0f ? player.m_Animation->m_length / rate : 0.0f;
}

// Poses the animation at a share of its length: 0.25 of a 2 second animation applies the time 0.5.
// A node without a player is left alone.
void SetAnimTo(const cGUIQVMovieNodeOwner& owner, float fraction)
{
    if (cGameGUIQVAnim* player = Player(owner))
        player->m_Iterator.setToAndApply(Duration(*player) * fraction);
}

float Clamp01(double value)
{
    // NaN fails both comparisons below and would reach the cast unchanged, so it is caught first.
    if (std::isnan(value))
        return 0.0f;
    if (value <= 0.0)
        return 0.0f;
    if (value >= 1.0)
        return 1.0f;
    return static_cast<float>(value);
}

cGUIAchiFlipLayer* FlipLayer()
{
    Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("AchiFlip"));
    return dynamic_cast<cGUIAchiFlipLayer*>(layer.get());
}

// Used by the last step of a place change and by SkipEvent, so a skipped climb ends like one that
// ran.
void FinishPlaceChange(cResultEventHandler::sEvent& event)
{
    if (event.m_Description)
        event.m_Description->FinishPlaceChange();
    if (event.m_ListBox)
        event.m_ListBox->Refresh();
}

// Frames 0 to 58 make 59 moves of a sixtieth each, and the 60th call finishes. From row 5 to row 2
// the climbing row moves 3/60 = 0.05 a call, 2.95 in all, while rows 2, 3 and 4 each move 59/60
// the other way; FinishPlaceChange settles the rest.
bool ProcessPlaceChange(cResultEventHandler::sEvent& event)
{
    if (event.m_Frame > 58) {
        FinishPlaceChange(event);
        return true;
    }
    ++event.m_Frame;
    if (SingleResultLBDesc* description = event.m_Description) {
        // Equal rows make no step at all (nothing moves).
        if (event.m_OldRow != event.m_NewRow)
            description->MoveRow(event.m_OldRow, static_cast<float>(event.m_OldRow - event.m_NewRow) / 60.0f);
        for (int row = event.m_NewRow; row < event.m_OldRow; ++row)
            description->MoveRow(row, -1.0f / 60.0f);
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// The trophy event

cRSAchiEvent::cRSAchiEvent(int trophyId)
{
    int group = -1;
    int index = -1;
    cZoruzozAchievementHandler::Get().FindSocialTrophy(trophyId, group, index);
    m_Group = group;
    m_Index = static_cast<Qv::s16>(index);
    m_Pending = true;
}

bool cRSAchiEvent::Process()
{
    cGUIAchiFlipLayer* layer = FlipLayer();
    if (!layer)
        return true;
    // The trophy is handed to the layer once; clearing m_Pending keeps later steps from activating
    // it again.
    if (m_Pending) {
        // The flip layer finds the trophy's picture by the group's id (the
        // table's context id), which the search answered.
        layer->Activate(m_Group, m_Index);
        m_Pending = false;
        return false;
    }
    return layer->IsActive();
}

void cRSAchiEvent::Skip()
{
    if (cGUIAchiFlipLayer* layer = FlipLayer())
        layer->Deactivate();
    // Cleared without a flip layer too, so that a later Process does not bring the trophy up after
    // all.
    m_Pending = false;
}

// ---------------------------------------------------------------------------
// Queueing

cResultEventHandler::sEvent* cResultEventHandler::Append(Qv::u8 kind)
{
    // The index one past the last event must fit the signed byte as well: with 127 events it ends
    // at 127, the largest value.
    if (m_Events.getCount() >= MaxEvents) {
        GUI::log_gui.log_(Qv::LogWarning, "result events: %n events queued already, event of kind %n left out",
                          Qv::fs32(MaxEvents), Qv::fs32(kind));
        return nullptr;
    }
    sEvent& event = m_Events.add();
    event.m_Kind = kind;
    return &event;
}

void cResultEventHandler::AddEvent(const sEvent& event)
{
    // Append needs the kind only for its entry and its log line; the copy then replaces the whole
    // entry.
    if (sEvent* added = Append(event.m_Kind))
        *added = event;
}

void cResultEventHandler::AddScoreCountEvent(int captionId, int labelId, const Qv::PureUcs2& caption, char prefix,
                                             Qv::s64 target, int endSound, bool highlight, Qv::s64 start)
{
    sEvent* event = Append(KindScoreCount);
    if (!event)
        return;
    // The components are looked up now, not when the event runs, so SetComponentGroup has to come
    // first; without a group the count runs and sounds but shows nothing.
    event->m_Label = m_Group ? m_Group->GetComponent(labelId) : nullptr;
    event->m_CaptionLabel = m_Group && captionId != -1 ? m_Group->GetComponent(captionId) : nullptr;
    event->m_Text.set(caption);
    event->m_Prefix = prefix;
    event->m_Target = target;
    event->m_Sound = endSound;
    event->m_Highlight = highlight;
    event->m_Current = start;
    event->m_FirstRun = true;
}

void cResultEventHandler::AddPlaceChangeEvent(SingleResultLBDesc* description, cGUIListBox* listBox, int, int)
{
    sEvent* event = Append(KindPlaceChange);
    if (!event)
        return;
    event->m_Description = description;
    event->m_ListBox = listBox;
    if (description) {
        // The rows are read from the description while queueing, so it must know both by now; a
        // later change there does not reach this event.
        event->m_OldRow = description->GetOldRow();
        event->m_NewRow = description->GetNewRow();
    }
    event->m_Frame = 0;
}

void cResultEventHandler::AddSimpleTextEvent(const cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text, int sound)
{
    sEvent* event = Append(KindSimpleText);
    if (!event)
        return;
    // m_Label stays null here, which makes SkipEvent write the text to the node.
    event->m_Node = node;
    event->m_Text.set(text);
    event->m_Sound = sound;
}

void cResultEventHandler::AddCurrentScoreCountEvent(const cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& format,
                                                    Qv::s64 target, int endSound, Qv::s64 start,
                                                    const cGUIQVMovieNodeOwner* progress, Qv::s64 maximum)
{
    sEvent* event = Append(KindCurrentScoreCount);
    if (!event)
        return;
    event->m_Node = node;
    event->m_Text.set(format);
    event->m_Target = target;
    event->m_Sound = endSound;
    event->m_Current = start;
    // Null means no progress animation. The node owner is copied, so the caller's pointer is
    // needed only during this call.
    event->m_HasProgress = progress != nullptr;
    if (progress)
        event->m_Progress = *progress;
    event->m_Maximum = maximum;
    event->m_FirstRun = true;
}

void cResultEventHandler::AddAnimationEvent(const cGUIQVMovieNodeOwner& node, int clip, int sound)
{
    sEvent* event = Append(KindAnimation);
    if (!event)
        return;
    event->m_Node = node;
    event->m_Clip = static_cast<Qv::s16>(clip);
    event->m_Sound = sound;
    event->m_Started = false;
}

void cResultEventHandler::AddCustomEvent(cResultEventHandlerCustomEvent& custom)
{
    sEvent* event = Append(KindCustom);
    if (!event)
        return;
    event->m_Custom = &custom;
    // A refused event has returned above and gets no Init.
    custom.Init();
}

// ---------------------------------------------------------------------------
// Running

void cResultEventHandler::StartProcessing()
{
    m_Index = 0;
    // With no pause left the first event runs on the very next ProcessEvents.
    m_Countdown = 0;
}

void cResultEventHandler::ProcessEvents()
{
    if (!HasCurrentEvent())
        return;
    // A delay of 45 lets 44 calls pass, and the 45th runs the next event; a delay of 0 or 1 runs
    // it on the next call.
    if (--m_Countdown > 0)
        return;
    // An event of many steps comes by here on each of them; without the reset the countdown would
    // sink further below zero every time.
    m_Countdown = 0;
    if (ProcessEvent(m_Events[m_Index])) {
        m_Countdown = m_Delay;
        ++m_Index;
    }
}

// Each step adds a random amount between half and the whole of target / steps. For 3000000 in 30
// steps that is 50000 up to about 100000, so a count from 0 takes roughly 30 to 60 calls. A target
// of 0, or a start at or above the target, arrives on the first call.
void cResultEventHandler::rinc(Qv::s64& current, Qv::s64 target, int endSound, int steps)
{
    if (steps < 1)
        steps = 1;
    const Qv::s64 q = target / (2 * static_cast<Qv::s64>(steps));
    const Qv::s64 t = target / steps;
    Qv::s64 increment = q;
    // Small or negative targets can leave no range to draw from, and the draw needs a positive
    // one.
    if (t > q)
        increment += static_cast<Qv::s64>(Qv::fastRandom.getU64(static_cast<Qv::u64>(t - q)));
    // Keeps small targets moving: for 20 in 30 steps both quotients are 0, and the count goes up
    // by 1 a call.
    if (increment < 2)
        increment = 1;
    current += increment;
    if (current >= target) {
        current = target;
        gGUISFX.PlaySFX(endSound);
    } else {
        gGUISFX.PlaySFX(gGUISFX.GetSFX(cGUISFX::SRCount));
    }
}

// 250 of 1000 gives 0.25. With a maximum of 0, a value of 0 gives no number and so 0, a positive
// value gives 1 and a negative one 0.
float cResultEventHandler::ProgressFraction(Qv::s64 value, Qv::s64 maximum)
{
    const double quotient = static_cast<double>(value) / static_cast<double>(maximum);
    return std::isinf(quotient) ? (quotient > 0.0 ? 1.0f : 0.0f) : Clamp01(quotient);
}

void cResultEventHandler::ShowScore(sEvent& event, Qv::s64 value)
{
    Qv::EmbeddedUcs2<TextCapacity> text;
    // A negative value stands for no score: the prefix is shown alone, or the text is empty when
    // there is none.
    if (value < 0) {
        if (event.m_Prefix)
            text.format(Qv::PureString("%n"), Qv::fchar(event.m_Prefix));
    } else {
        Qv::u16 units[64];
        Qv::StaticUcs2 score(units, 64);
        getScoreString(value, score, ScoreLimit);
        if (event.m_Prefix)
            text.format(Qv::PureString("%n %n"), Qv::fchar(event.m_Prefix), Qv::PureUcs2(score));
        else
            text.set(score);
    }
    event.m_Shown.set(text.view());
    ShowOnLabel(event.m_Label, text.view(), event.m_Highlight, true);
    if (event.m_CaptionLabel) {
        if (cSimpleLabelComponent* caption = Label(event.m_CaptionLabel); caption && caption->GetOwner().AsTextNode()) {
            if (event.m_Highlight)
                caption->GetOwner().SetSelectionTextColor(false);
            else
                caption->GetOwner().SetDefaultTextColor(false);
        }
    }
}

// m_Text is the format into which the score is put. The label has precedence over the node;
// AddCurrentScoreCountEvent sets only the node, so a label comes from an event handed to AddEvent.
void cResultEventHandler::ShowCurrentScore(sEvent& event, Qv::s64 value)
{
    Qv::u16 units[64];
    Qv::StaticUcs2 score(units, 64);
    getScoreString(value, score, NoScoreLimit);
    Qv::EmbeddedUcs2<TextCapacity> text;
    text.format(event.m_Text.view(), Qv::PureUcs2(score));
    event.m_Shown.set(text.view());
    if (event.m_Label)
        ShowOnLabel(event.m_Label, text.view(), false, false);
    else if (event.m_Node.IsValid())
        event.m_Node.SetScaleText(text.view(), -1.0f, 12.0f);
}

bool cResultEventHandler::ProcessEvent(sEvent& event)
{
    switch (event.m_Kind) {
    case KindScoreCount:
        if (event.m_FirstRun) {
            if (event.m_CaptionLabel)
                ShowOnLabel(event.m_CaptionLabel, event.m_Text.view(), event.m_Highlight, true);
            event.m_FirstRun = false;
        }
        // Without a score there is nothing to count, so the event is complete after one step and
        // plays no sound.
        if (event.m_Target < 0) {
            ShowScore(event, -1);
            return true;
        }
        rinc(event.m_Current, event.m_Target, event.m_Sound, CountSteps);
        ShowScore(event, event.m_Current);
        return event.m_Current >= event.m_Target;
    case KindPlaceChange:
        return ProcessPlaceChange(event);
    case KindSimpleText:
        // The final state is all this kind shows, so one step applies it and adds the sound that
        // SkipEvent leaves out.
        SkipEvent(event);
        gGUISFX.PlaySFX(event.m_Sound);
        return true;
    case KindXP: {
        // The fraction grows by the frame's time, not by a fixed step, so the speed does not hang
        // on the frame rate. It is cut to the target on arrival: from 0.69 with a frame of 0.02
        // and a target of 0.7 it stops at 0.7.
        event.m_CurrentFraction += GUI::gGUI.GetLastFrameTime();
        bool done = false;
        if (event.m_CurrentFraction >= event.m_TargetFraction) {
            event.m_CurrentFraction = event.m_TargetFraction;
            gGUISFX.PlaySFX(event.m_Sound);
            done = true;
        }
        SetAnimTo(event.m_Node, event.m_CurrentFraction);
        return done;
    }
    case KindLevelUp:
        SkipEvent(event);
        gGUISFX.PlaySFX(event.m_Sound);
        return true;
    case KindCurrentScoreCount:
        rinc(event.m_Current, event.m_Target, event.m_Sound, CountSteps);
        ShowCurrentScore(event, event.m_Current);
        if (event.m_HasProgress && event.m_Maximum > 0)
            SetAnimTo(event.m_Progress, ProgressFraction(event.m_Current, event.m_Maximum));
        return event.m_Current >= event.m_Target;
    case KindAnimation: {
        cGameGUIQVAnim* player = Player(event.m_Node);
        if (!event.m_Started) {
            if (player) {
                player->ActivateClip(event.m_Clip);
                // The event ends when the player stops, so the clip must not loop.
                player->m_Loop = false;
                player->m_Playing = true;
            }
            gGUISFX.PlaySFX(event.m_Sound);
            event.m_Started = true;
        }
        // Without a player the event is complete in the step that plays its sound.
        return !player || !player->m_Playing;
    }
    case KindCustom:
        // An event handed to AddEvent may carry no object, as a default sEvent does; it counts as
        // complete and does not hold up the queue.
        return !event.m_Custom || event.m_Custom->Process();
    default:
        Qv::fatalStop("result event of an unknown kind");
    }
}

// Can be applied to an event that has not run, is halfway or is already complete, and
// RestoreEvents relies on that. It plays no sound itself.
void cResultEventHandler::SkipEvent(sEvent& event)
{
    switch (event.m_Kind) {
    case KindScoreCount:
        if (event.m_CaptionLabel)
            ShowOnLabel(event.m_CaptionLabel, event.m_Text.view(), event.m_Highlight, true);
        event.m_FirstRun = false;
        ShowScore(event, event.m_Target);
        // The count then stands on its target, so a further step would arrive at once. A negative
        // target is no score and leaves the count as it was.
        if (event.m_Target >= 0)
            event.m_Current = event.m_Target;
        break;
    case KindPlaceChange:
        FinishPlaceChange(event);
        break;
    case KindSimpleText:
        if (event.m_Label)
            ShowOnLabel(event.m_Label, event.m_Text.view(), false, false);
        else if (event.m_Node.IsValid())
            event.m_Node.SetScaleText(event.m_Text.view(), -1.0f, 12.0f);
        break;
    case KindXP:
        event.m_CurrentFraction = event.m_TargetFraction;
        SetAnimTo(event.m_Node, event.m_CurrentFraction);
        break;
    case KindLevelUp:
        // Unlike the labels of a score count, these two are looked up by id each time, in the
        // group set at that moment.
        if (m_Group) {
            if (cSimpleLabelComponent* a = Label(m_Group->GetComponent(event.m_ComponentA)); a && a->GetOwner().AsTextNode())
                a->GetOwner().SetDefaultTextColor(false);
            if (cSimpleLabelComponent* b = Label(m_Group->GetComponent(event.m_ComponentB)); b && b->GetOwner().AsTextNode())
                b->GetOwner().SetSelectionTextColor(false);
        }
        break;
    case KindCurrentScoreCount: {
        ShowCurrentScore(event, event.m_Target);
        if (event.m_HasProgress)
            SetAnimTo(event.m_Progress, ProgressFraction(event.m_Target, event.m_Maximum));
        break;
    }
    case KindAnimation:
        // Marks the clip as played, so that a later ProcessEvent does not start it again but finds
        // the player stopped and completes.
        event.m_Started = true;
        if (cGameGUIQVAnim* player = Player(event.m_Node)) {
            const int clip = event.m_Clip;
            // The clip number comes from the caller, so it is checked before its end is looked up;
            // an unknown clip only stops the player.
            if (clip >= 0 && clip < player->m_Animation->m_clips.getCount())
                player->m_Iterator.setToAndApply(player->ClipEnd(clip));
            player->m_Playing = false;
        }
        break;
    case KindCustom:
        if (event.m_Custom)
            event.m_Custom->Skip();
        break;
    default:
        Qv::fatalStop("result event of an unknown kind");
    }
}

void cResultEventHandler::SkipEvents()
{
    for (int i = 0; i < m_Events.getCount(); ++i) {
        sEvent& event = m_Events[i];
        // A refusing event at the end of the queue stays current: with three events of which the
        // last refuses, the index ends at 2 and ProcessEvents goes on with it.
        if (event.m_Kind == KindCustom && event.m_Custom && !event.m_Custom->IsSkippable())
            continue;
        SkipEvent(event);
        m_Index = static_cast<Qv::s8>(i + 1);
    }
}

// Works with ResetEvents(true): the owner clears the queue but keeps the index, queues its events
// again and calls this. With index 3 of 5, events 0 to 2 get their final state, event 3 is
// restored and the index moves to 4, unless event 3 is a custom one that stays.
void cResultEventHandler::RestoreEvents()
{
    const int count = m_Events.getCount();
    for (int i = 0; i < m_Index && i < count; ++i)
        SkipEvent(m_Events[i]);
    // An index outside the queue, such as -1 or one kept from a longer queue, is set to the end,
    // so nothing runs until StartProcessing.
    if (m_Index < 0 || m_Index >= count) {
        m_Index = static_cast<Qv::s8>(count);
        return;
    }
    sEvent& event = m_Events[m_Index];
    if (event.m_Kind == KindCustom && event.m_Custom) {
        if (event.m_Custom->Restore())
            return;
    } else {
        SkipEvent(event);
    }
    // The current event now shows its final state, so a count that was halfway is not resumed.
    ++m_Index;
}

void cResultEventHandler::ResetEvents(bool keepIndex)
{
    if (!keepIndex)
        m_Index = -1;
    m_Countdown = 0;
    // This also drops the pointers to custom events, list boxes and descriptions, so an owner that
    // destroys those has to reset first.
    m_Events.removeAll();
}
