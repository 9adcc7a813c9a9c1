/*
 * Runs one classic dot-matrix layer: it decides whether an event is shown, forwarded or queued,
 * and later tells the event how its content ended. ProcessEvent picks the path; Show starts the
 * content and stores an entry in AnimEnd or MsgEnd for an event whose end signals are connected.
 * ProcessDMI does the frame's work, retiring finished content and firing the stored reports, while
 * Display only draws. Clear ends everything early through the same report methods. Handlers may
 * call back into the layer during a report, so entries are copied or taken out first, and
 * clearDepth above 0 keeps new events from being shown meanwhile.
 */
#include "CFrond/WYN/DotMatrixLayer.h"

#include <utility>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/Sound.h"
#include "CFrond/WYN/WYNLightController.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"

namespace {

// Takes the whole container out of the layer's member, which gets the
// spare's (empty) storage; Return gives the emptied container back as the
// spare when it holds more room. Handlers that change the member while the
// taken one is walked never touch it.
template<class C>
void Detach(C& member, C& spare, C& taken)
{
    // taken must come in empty: its storage passes through member into spare. A Detach nested
    // inside the walk therefore finds a spare without room, which costs an allocation but no
    // correctness.
    std::swap(taken, member);
    std::swap(member, spare);
}

template<class K, class V, class O>
void Return(FRMap<K, V, O>& spare, FRMap<K, V, O>& taken)
{
    // Emptying before the swap keeps the spare from holding on to messages through its FRPtr keys.
    taken.RemoveAll();
    if (taken.m_Entries.getCapacity() > spare.m_Entries.getCapacity())
        std::swap(spare, taken);
}

template<class T>
void Return(Qv::DynamicArray<T>& spare, Qv::DynamicArray<T>& taken)
{
    taken.removeAll();
    // Nested walks return their containers innermost first, so the larger storage wins: with room
    // for 8 in the spare and 16 in taken, the spare ends up with 16.
    if (taken.getCapacity() > spare.getCapacity())
        std::swap(spare, taken);
}

template<class T>
Qv::s32 IndexOf(const Qv::DynamicArray<T>& items, const T& item)
{
    for (Qv::s32 i = 0; i < items.getCount(); ++i)
        if (items[i] == item)
            return i;
    return -1;
}

// Takes one mention of the layer out of the animation's own list. A null animation or a layer that
// is not listed changes nothing, so callers need not check first.
void RemoveLayerOf(DotmatrixAnimation* animation, DMInterfaceBase* layer)
{
    if (!animation)
        return;
    const Qv::s32 i = IndexOf(animation->layers, layer);
    if (i >= 0)
        animation->layers.removeAt(i);
}

typedef FRArrayPVP<Event*, FRObjectPVPEvent> EventArrayPVP;
typedef FRArrayPVP<DotmatrixAnimation*, FRObjectPVPDotmatrixAnimation> AnimationArrayPVP;
typedef FRArrayPVP<FRPtr<MsgBase>, FRDynObjectPVPMsgBase> MessageArrayPVP;
// The map providers must name the same order type as the header's map typedefs, since the order is
// part of the FRMap type.
typedef FRMapPVP<DotmatrixAnimation*, bool, FRObjectPVPDotmatrixAnimation, FRBoolPVP, DMAnimationOrder>
    AnimBoolMapPVP;
typedef FRMapPVP<DotmatrixAnimation*, DMIEventEntry, FRObjectPVPDotmatrixAnimation, FRDMIEventEntryPVP,
                 DMAnimationOrder>
    AnimEntryMapPVP;
typedef FRMapPVP<FRPtr<MsgBase>, DMIEventEntry, FRDynObjectPVPMsgBase, FRDMIEventEntryPVP, DMMessageOrder>
    MsgEntryMapPVP;

} // namespace

// An entry without animation counts as 0xFFFF and so sorts behind lower indexes: 3 against 10
// gives -1, null against 10 gives 1.
int DMAnimationOrder::compare(const DotmatrixAnimation* a, const DotmatrixAnimation* b)
{
    const unsigned x = a ? a->GetTableIndex() : 0xFFFFu;
    const unsigned y = b ? b->GetTableIndex() : 0xFFFFu;
    return x < y ? -1 : x > y ? 1 : 0;
}

// A null message counts as serial 0. The serials are compared rather than subtracted, because a
// 64-bit difference need not fit the int result.
int DMMessageOrder::compare(const FRPtr<MsgBase>& a, const FRPtr<MsgBase>& b)
{
    const Qv::u64 x = a ? a->Serial : 0;
    const Qv::u64 y = b ? b->Serial : 0;
    return x < y ? -1 : x > y ? 1 : 0;
}

// ---------------------------------------------------------------- running

void DMInterface::Start()
{
    // Run guards against a second insertion, so callers such as Show and ProcessDMI can call Start
    // whenever there is content.
    if (Run)
        return;
    Run = true;
    if (display)
        display->InsertLayer(this);
}

void DMInterface::Stop()
{
    if (!Run)
        return;
    Run = false;
    if (display)
        display->RemoveLayer(this);
}

// ---------------------------------------------------------------- events

void DMInterface::ProcessEvent(Event* event, const FRUcs2& text)
{
    if (!event)
        return;
    // The caller's text may live in something a handler changes during the calls below, so the
    // work goes on with a copy.
    const FRUcs2 copy = text;
    // A waiting queue counts as busy even at depth 0. This keeps the order: when a handler of the
    // closing report emits an event, it lines up behind those already waiting.
    if (clearDepth > 0 || eventQueue.getCount() > 0) {
        if (usingEventQueue)
            eventQueue.add(DMIEventEntry(event, copy));
        else
            ForwardEvent(event, copy);
        return;
    }
    // Equal priority is enough to lose the display: if the current layer has priority 28 and
    // content, an event on a layer of 28 is forwarded, while a layer of 29 shows it.
    if (event->OnlyShowIfAvailable && display) {
        // Only a classic layer holds content that an event waits for.
        DMInterface* shown = dynamic_cast<DMInterface*>(display->currentLayer);
        if (shown && shown != this && shown->Priority >= Priority &&
            (shown->Anims.getCount() > 0 || shown->Messages.getCount() > 0)) {
            ForwardEvent(event, copy);
            return;
        }
    }
    Show(event, copy);
}

void DMInterface::AddEventScore(Event* event, FRUcs2& text)
{
    // The text is filled in before the host is looked up, so reports carry the formatted score
    // even when there is no host to add the points.
    if (text.IsEmpty())
        text = DotMatrixScoreText(m_Engine, event->score);
    if (DotMatrixHost* host = DotMatrixHost::Of(m_Engine))
        host->AddEventScore(event->score, event->scoreGeometry.View());
}

// The text is taken by value because AddEventScore may fill it in, and the end entries and
// "emitted" must then carry the filled-in text. Emptying Cleared ends any record of an earlier
// forward chain. Only a positive score counts here, whereas ForwardEvent also passes on negative
// ones.
void DMInterface::Show(Event* event, FRUcs2 text)
{
    Cleared.removeAll();
    Start();
    if (event->score > 0)
        AddEventScore(event, text);
    if (event->lamp)
        event->lamp->Onactivate();
    if (event->sound)
        event->sound->Play();
    DotmatrixAnimation* animation = event->animation;
    if (animation) {
        if (event->IsConnected(Event::s_anim_end)) {
            // An entry left by an earlier event with the same animation is dropped without a
            // report; the animation restarts and now belongs to this event. The entry goes in
            // before Play.
            AnimEnd.Remove(animation);
            AnimEnd.Add(animation, DMIEventEntry(event, text));
        }
        Play(animation);
    }
    if (event->msg) {
        FRPtr<MsgBase> m = event->msg->GetMsg(animation, event->messageClip, text);
        if (m) {
            if (event->IsConnected(Event::s_msg_end) || event->IsConnected(Event::s_last_message_end)) {
                // GetMsg may hand back a message that still has an entry. Its earlier event is
                // told of the end before the entry is replaced, and the copy is needed because
                // Remove destroys the stored one.
                const int i = MsgEnd.Find(m);
                if (i >= 0) {
                    const DMIEventEntry earlier = MsgEnd.GetValue(i);
                    MsgEnd.Remove(m);
                    ProcessMsgEnd(earlier, false, false);
                }
                MsgEnd.Replace(m, DMIEventEntry(event, text));
            }
            AddMsg(m);
        }
    }
    event->Report(Event::s_emitted, this, text);
}

bool DMInterface::ForwardEvent(Event* event, const FRUcs2& text)
{
    if (!event)
        return false;
    if (event->disableForward) {
        event->EmitSignal(Event::s_eventSkipped);
        return false;
    }
    // An empty Cleared marks the start of a chain, which discards events still waiting in the
    // queue.
    if (Cleared.getCount() == 0) {
        eventQueue.removeAll();
        lastMessageEntry.event = nullptr;
    }
    const FRUcs2 emittedText = text;
    // This is set before the check for repeats, so a refused repeat also becomes the chain's last
    // entry. If A leads to B and B to A again, the second A is skipped but is the one considered
    // for "last_message_end".
    lastForwardEntry = DMIEventEntry(event, emittedText);
    if (IndexOf(Cleared, event) >= 0) {
        event->EmitSignal(Event::s_eventSkipped);
        return false;
    }
    Cleared.add(event);
    // From here until the matching decrement, an event emitted by a handler is queued or forwarded
    // by ProcessEvent and never shown.
    ++clearDepth;
    event->Report(Event::s_emitted, this, emittedText);
    if (event->alwaysPlaySound) {
        if (event->sound)
            event->sound->Play();
        if (event->animation && event->animation->sound)
            event->animation->sound->Play();
    }
    // "emitted" has already gone out with the text as it came; only the end reports below get the
    // formatted score in place of an empty text.
    FRUcs2 reportText = emittedText;
    if (event->score != 0)
        AddEventScore(event, reportText);
    if (event->animation)
        ProcessAnimEnd(DMIEventEntry(event, reportText), true);
    // reportLast is false because "last_message_end" belongs to the end of the whole chain, not to
    // one forwarded event.
    if (event->msg)
        ProcessMsgEnd(DMIEventEntry(event, reportText), false, true);
    if (--clearDepth == 0) {
        // Cleared is emptied before the closing report, so a handler that forwards again starts a
        // new chain. The entry is copied because that new chain overwrites lastForwardEntry.
        Cleared.removeAll();
        const DMIEventEntry last = lastForwardEntry;
        if (last.event && !last.event->endReport_Only_NaturalDeath)
            last.event->Report(Event::s_last_message_end, this, last.text);
    }
    // Inside an outer clear or chain the depth is still above 0, so the replayed events go back
    // into the queue in the same order, or are forwarded when queueing is off.
    ProcessEventQueue();
    return true;
}

void DMInterface::TopEvent(const FRStr& name, const FRUcs2& text)
{
    // Only this layer is cleared, even when the event names another layer as its target. A busy or
    // backlogged layer is left alone, and the event joins the queue or is forwarded.
    if (clearDepth == 0 && eventQueue.getCount() == 0)
        Clear();
    CallEvent(name, text);
}

void DMInterface::CallEvent(const FRStr& name, const FRUcs2& text)
{
    DotMatrixHost* host = DotMatrixHost::Of(m_Engine);
    Event* event = host ? host->GetEvent(name.View()) : nullptr;
    if (!event)
        return;
    DMInterfaceBase* layer = event->target ? event->target : this;
    layer->ProcessEvent(event, text);
}

void DMInterface::ProcessEventQueue()
{
    // Events that queue themselves again from their own forward would replay
    // for ever, each replay one call deeper: past the bound the waiting
    // events are dropped.
    if (replayDepth >= kMaxReplayDepth) {
        if (eventQueue.getCount() > 0)
            LogElementProblem(*this, "events keep queueing themselves again; the waiting events are dropped");
        eventQueue.removeAll();
        return;
    }
    ++replayDepth;
    Qv::DynamicArray<DMIEventEntry> taken;
    // The member queue is empty during the walk, so the first event can be shown. If a replayed
    // event leaves new ones waiting, the rest of the walk queues up behind them or is forwarded.
    Detach(eventQueue, spareQueue, taken);
    for (Qv::s32 i = 0; i < taken.getCount(); ++i)
        ProcessEvent(taken[i].event, taken[i].text);
    Return(spareQueue, taken);
    --replayDepth;
}

// ---------------------------------------------------------------- reports

void DMInterface::ProcessAnimEnd(const DMIEventEntry& entry, bool natural)
{
    Event* event = entry.event;
    if (!event)
        return;
    const FRUcs2 text = entry.text;
    if (natural || !event->endReport_Only_NaturalDeath)
        event->Report(Event::s_anim_end, this, text);
    else
        event->Report(Event::s_anim_cleared, this, text);
}

void DMInterface::ProcessMsgEnd(const DMIEventEntry& entry, bool reportLast, bool natural)
{
    Event* event = entry.event;
    if (!event)
        return;
    const FRUcs2 text = entry.text;
    if (natural || !event->endReport_Only_NaturalDeath) {
        event->Report(Event::s_msg_end, this, text);
        // Messages must already lack the ended message when this runs, which is why callers pass
        // the result of RemoveMsg.
        if (reportLast && Messages.getCount() == 0)
            event->Report(Event::s_last_message_end, this, text);
    } else {
        event->Report(Event::s_msg_cleared, this, text);
    }
}

void DMInterface::Clear()
{
    // Raised before the first report: an event shown by a handler now would be wiped by the
    // removals further down.
    ++clearDepth;
    if (eventQueue.getCount() == 0)
        lastMessageEntry.event = nullptr;

    AnimEntryMap anims;
    Detach(AnimEnd, spareAnimEnd, anims);
    anims.Sort();
    for (int i = 0; i < anims.GetCount(); ++i)
        ProcessAnimEnd(anims.GetValue(i), false);
    Return(spareAnimEnd, anims);

    MsgEntryMap msgs;
    Detach(MsgEnd, spareMsgEnd, msgs);
    msgs.Sort();
    for (int i = 0; i < msgs.GetCount(); ++i) {
        // "last_message_end" is held back here and given once after the loop, to the entry stored
        // last.
        ProcessMsgEnd(msgs.GetValue(i), false, false);
        lastMessageEntry = msgs.GetValue(i);
    }
    Return(spareMsgEnd, msgs);

    Messages.removeAll();
    AnimSoundsPlayed.RemoveAll();
    AnimsReset();
    // The layer stops before the closing report and the replay, so that an event shown by either
    // can start it again.
    Stop();
    if (--clearDepth == 0) {
        Cleared.removeAll();
        const DMIEventEntry last = lastMessageEntry;
        if (last.event && !last.event->endReport_Only_NaturalDeath)
            last.event->Report(Event::s_last_message_end, this, last.text);
        // Only the outermost clear replays; a nested one leaves the waiting events to the call
        // around it.
        ProcessEventQueue();
    }
}

// With the flag off, events that handlers emit during the clear are forwarded instead of queued.
// The former value is put back, so a layer that never queued stays that way.
void DMInterface::OnclearWithoutMessageQueue()
{
    const bool queue = usingEventQueue;
    usingEventQueue = false;
    Clear();
    usingEventQueue = queue;
}

// ---------------------------------------------------------------- messages

void DMInterface::AddMsg(FRPtr<MsgBase> message)
{
    if (!message)
        return;
    // First shields a message until its first frame, so several messages added between two frames
    // stay together. With A already drawn and B new, adding C under another Key ends A and leaves
    // B and C.
    message->First = true;
    Qv::s32 i = 0;
    while (i < Messages.getCount()) {
        FRPtr<MsgBase> older = Messages[i];
        if (older->Key == message->Key) {
            Messages.removeAt(i);
            // The replaced message's end entry goes with it, and no end is reported.
            MsgEnd.Remove(older);
        } else if (older->First || message->ReplaceOnly) {
            ++i;
        } else {
            // The index stays put because the removal moves the next message into this place, and
            // the count is read again because handlers may change the list.
            ProcessMsgEnd(RemoveMsg(older), true, false);
        }
    }
    Messages.add(message);
    // The frame's list of ended messages has room for all of them.
    finishedMsgs.reserve(Messages.getCapacity());
}

// Fires nothing itself: the caller passes the entry to ProcessMsgEnd and decides how the end
// counts. A message already gone gives an empty entry, which reports nothing.
DMIEventEntry DMInterface::RemoveMsg(FRPtr<MsgBase> message)
{
    const Qv::s32 at = IndexOf(Messages, message);
    if (at >= 0)
        Messages.removeAt(at);
    DMIEventEntry entry;
    const int i = MsgEnd.Find(message);
    if (i >= 0) {
        entry = MsgEnd.GetValue(i);
        MsgEnd.Remove(message);
    }
    return entry;
}

// ---------------------------------------------------------------- animations

void DMInterface::RegisterAnimation(DotmatrixAnimation* animation)
{
    // The animation must exist here: AnimsAdd accepts null, but the subtitle is read right after
    // it.
    AnimsAdd(animation);
    DotMatrixHost* host = DotMatrixHost::Of(m_Engine);
    if (animation->subtitle && host && host->subtitles) {
        FRPtr<MsgBase> subtitle = animation->subtitle->GetMsg(animation, nullptr, FRUcs2());
        if (subtitle)
            AddMsg(subtitle);
    }
    AnimSoundsPlayed.Remove(animation);
}

void DMInterface::Play(DotmatrixAnimation* animation)
{
    RegisterAnimation(animation);
    animation->ReInit();
    // An animation without a movie stays listed until the next ProcessDMI, which treats it as
    // finished, so its stored end is still reported.
    if (animation->movie) {
        animation->movie->reset();
        animation->movie->playForward(0);
    }
}

void DMInterface::AnimsReset()
{
    // The animations forget the layer before the list forgets them; afterwards nothing would lead
    // to the stale pointers.
    for (Qv::s32 i = 0; i < Anims.getCount(); ++i)
        RemoveLayerOf(Anims[i], this);
    Anims.removeAll();
}

void DMInterface::AnimsAdd(DotmatrixAnimation* animation)
{
    if (!animation)
        return;
    if (IndexOf(Anims, animation) < 0) {
        Anims.add(animation);
        // Reserving here means that collecting finished animations during a frame needs no further
        // room.
        finishedAnims.reserve(Anims.getCapacity());
    }
    animation->AddDMI(this);
}

void DMInterface::AnimsRemove(DotmatrixAnimation* animation)
{
    const Qv::s32 i = IndexOf(Anims, animation);
    if (i >= 0)
        Anims.removeAt(i);
    if (animation)
        RemoveLayerOf(animation, this);
}

// ---------------------------------------------------------------- the frame

void DMInterface::ProcessDMI()
{
    finishedAnims.removeAll();
    for (Qv::s32 i = 0; i < Anims.getCount(); ++i) {
        DotmatrixAnimation* animation = Anims[i];
        DotMatrixMovie* movie = animation->movie;
        // Finished animations are only collected in this loop; removing them here would shift the
        // list being walked.
        if (!movie || !movie->playing) {
            finishedAnims.add(animation);
            continue;
        }
        if (animation->LockedFrame >= 0)
            movie->playForward(animation->LockedFrame);
        if (animation->sound && AnimSoundsPlayed.Find(animation) < 0) {
            Qv::s32 frame = static_cast<Qv::s32>(movie->position);
            // The position is held within the movie: with 40 frames, 12.7 gives frame 12 and 40.0
            // gives frame 39.
            if (movie->position < 1.0f)
                frame = 0;
            else if (movie->position >= static_cast<float>(movie->frameCount))
                frame = movie->frameCount - 1;
            // A rate that is not positive (logged when the animation loaded)
            // plays the sound at frame 0.
            const double trigger =
                animation->fps > 0.0f
                    ? double(animation->sound_delay_idx) * double(animation->declaredFps) / double(animation->fps) + 0.5
                    : 0.0;
            // The delay is rescaled and rounded: index 10 with declaredFps 30 and fps 15 gives
            // 20.5, so the sound plays on frame 20. The bounds keep the cast within 64 bits and
            // also reject a NaN, which fails both comparisons.
            if (trigger > -1.0e18 && trigger < 1.0e18 && frame == static_cast<Qv::s64>(trigger)) {
                animation->sound->Play();
                // Marks the sound as played, since a movie can stay on the same frame over several
                // calls; RegisterAnimation lifts the mark.
                AnimSoundsPlayed.Add(animation, true);
            }
        }
    }
    for (Qv::s32 i = 0; i < finishedAnims.getCount(); ++i) {
        DotmatrixAnimation* animation = finishedAnims[i];
        if (IndexOf(Anims, animation) >= 0)
            AnimsRemove(animation);
        DMIEventEntry entry;
        const int at = AnimEnd.Find(animation);
        if (at >= 0) {
            entry = AnimEnd.GetValue(at);
            // The entry leaves the map before the report, so a handler that shows the same
            // animation again can store a new one without losing it.
            AnimEnd.Remove(animation);
        }
        AnimSoundsPlayed.Remove(animation);
        if (at >= 0)
            ProcessAnimEnd(entry, true);
    }
    finishedAnims.removeAll();
    for (Qv::s32 i = 0; i < Messages.getCount(); ++i) {
        MsgBase* message = Messages[i].Get();
        // From now on AddMsg may displace this message. That includes messages which the animation
        // reports above have just added.
        message->First = false;
        if (message->End())
            finishedMsgs.add(Messages[i]);
    }
    // If two messages end in the same frame, the first removal leaves one and gives only
    // "msg_end"; the second leaves none and adds "last_message_end", provided no handler added
    // another.
    for (Qv::s32 i = 0; i < finishedMsgs.getCount(); ++i)
        ProcessMsgEnd(RemoveMsg(finishedMsgs[i]), true, true);
    finishedMsgs.removeAll();
    if (Messages.getCount() > 0 || Anims.getCount() > 0) {
        // Content can also arrive through AddMsg or AnimsAdd, which do not start the layer, so it
        // is started here.
        Start();
    } else if (Run) {
        // Stopping first lets a handler of "finished" show new content and start the layer again.
        // A layer emptied by Clear is already stopped and does not fire this signal.
        Stop();
        EmitSignal(s_finished);
    }
}

// Display must have set the display first; its device is used here without a check.
void DMInterface::Draw(DotmatrixAnimation* animation)
{
    DotMatrixMovie* movie = animation->movie;
    if (!movie || !movie->playing)
        return;
    // A movie without frames shows nothing.
    if (const DotMatrixImage* image = movie->currentFrame())
        display->device->drawImage(image, 0, 0, 0, 0, dotMatrixWidth, dotMatrixHeight);
}

bool DMInterface::Display(DotMatrix* dmd)
{
    if (!dmd || !dmd->device)
        return stopProcess;
    display = dmd;
    // Drawing order decides what covers what: ordinary animations, then messages, then animations
    // marked top.
    for (Qv::s32 i = 0; i < Anims.getCount(); ++i)
        if (!Anims[i]->top)
            Draw(Anims[i]);
    for (Qv::s32 i = 0; i < Messages.getCount(); ++i)
        Messages[i]->Display(dmd);
    for (Qv::s32 i = 0; i < Anims.getCount(); ++i)
        if (Anims[i]->top)
            Draw(Anims[i]);
    return stopProcess;
}

// ---------------------------------------------------------------- state

bool DMInterface::IsEmpty()
{
    // Pending end entries count as content, so a layer that still owes a report is not empty.
    return Anims.getCount() == 0 && Messages.getCount() == 0 && AnimEnd.GetCount() == 0 && MsgEnd.GetCount() == 0;
}

Qv::s32 DMInterface::GetState()
{
    if (clearDepth > 0)
        return 4;
    return (Anims.getCount() > 0 ? 1 : 0) | (Messages.getCount() > 0 ? 2 : 0);
}

void DMInterface::DMInit(DotMatrix* dmd)
{
    display = dmd;
    Cleared.removeAll();
    AnimsReset();
    Messages.removeAll();
    AnimSoundsPlayed.RemoveAll();
    AnimEnd.RemoveAll();
    MsgEnd.RemoveAll();
    Stop();
}

void DMInterface::Initialize()
{
    DMInterfaceBase::Initialize();
    SetPriority(28);
    clearDepth = 0;
    Cleared.removeAll();
    int priority;
    if (Owner) {
        priority = static_cast<int>(static_cast<Qv::u32>(Owner->priority + priorityDelta));
    } else {
        // The default is written back into priorityDelta itself. With an owner of priority 100, a
        // delta of 5 gives 105 and a delta of 0 stays 0.
        if (priorityDelta == 0)
            priorityDelta = 25;
        priority = static_cast<int>(static_cast<Qv::u32>(priorityDelta));
    }
    SetPriority(priority);
}

void DMInterface::Reset()
{
    FRSuper::Reset();
    DMInit(display);
}

void DMInterface::PreLoad()
{
    FRSuper::PreLoad();
    // Animations listed before the load may not be in the loaded list, so they drop their pointer
    // to this layer now; PostLoad links the loaded ones.
    for (Qv::s32 i = 0; i < Anims.getCount(); ++i)
        RemoveLayerOf(Anims[i], this);
}

bool DMInterface::PostLoad()
{
    DMInterfaceBase::PostLoad();
    // A stored list may hold entries of none; every other use of the lists
    // takes each entry as there, so they go now.
    for (Qv::s32 i = Anims.getCount() - 1; i >= 0; --i)
        if (!Anims[i])
            Anims.removeAt(i);
    for (Qv::s32 i = Messages.getCount() - 1; i >= 0; --i)
        if (!Messages[i])
            Messages.removeAt(i);
    for (Qv::s32 i = 0; i < Anims.getCount(); ++i)
        Anims[i]->AddDMI(this);
    return m_Engine && m_Engine->CheckUserFlag(FRStr::Ref("HotseatSaveMode"));
}

void DMInterface::PostPostLoad()
{
    Clear();
}

FR_NODE_BEGIN(DMInterface, "DMInterface")
    FR_PROP(Cleared, EventArrayPVP, FRKeepDefault(), 3);
    FR_PROP(Anims, AnimationArrayPVP, FRKeepDefault(), 3);
    FR_PROP(Messages, MessageArrayPVP, FRKeepDefault(), 3);
    FR_PROP(AnimSoundsPlayed, AnimBoolMapPVP, FRKeepDefault(), 3);
    FR_PROP(AnimEnd, AnimEntryMapPVP, FRKeepDefault(), 3);
    FR_PROP(MsgEnd, MsgEntryMapPVP, FRKeepDefault(), 3);
    // The default given here repeats the member's initialiser in the header, so the two have to
    // change together.
    FR_PROP_NAMED("ClearIfNotVisible", clearIfNotVisible, FRBoolPVP, true, 2);
    FR_PROP(usingEventQueue, FRBoolPVP, false, 2);
    FR_SLOT("clearWithoutMessageQueue", OnclearWithoutMessageQueue);
    FR_SLOT("clear", Onclear);
    FR_SIGNAL(s_finished, "finished", "void");
FR_NODE_END()
