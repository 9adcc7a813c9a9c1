#pragma once
// The classic dot-matrix layer ("DMInterface"): it shows display events
// (Event, DotMatrixEvent.h) as animations and run-time messages, keeps them
// until they end and reports every end back to the event that caused it.
//
// Showing an event: score, lamp, sound, animation (remembered for its
// event's "anim_end" when that is connected), message (remembered when
// "msg_end" or "last_message_end" is connected), then "emitted". An event
// that arrives while the layer is busy (inside a clear or a forward chain)
// or backlogged (events wait in its queue) is queued, with
// usingEventQueue, or forwarded: not shown, its end reports given at once.
// An event that asks to be shown only when the display is free is
// forwarded while another classic layer of equal or higher priority holds
// the display with content. A forward chain forwards each event once (the
// second time it gets "eventSkipped") and gives its "last_message_end" to
// the last event it forwarded; a clear gives it to the last message it
// ended.
//
// Re-entry is normal: every signal the layer fires may emit events on it
// before the firing call returns. The clear depth, the forward chain and
// the queue keep it consistent; reports and replays walk containers taken
// out of the layer in one swap (the layer gets the capacity back), so the
// handlers never change what is being walked. A clear reports animations
// in the order of their object index and messages in their creation order,
// so that traces repeat from run to run.
//
// The eight properties are saved with the table state; a message held by
// both Messages and MsgEnd is stored once. After a hot-seat load every
// classic layer is cleared, with its reports.
#include "CFrond/Common/FRDynObjectPVP.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/DotMatrixEvent.h"
#include "CFrond/WYN/DotMatrixMessage.h"
#include "CFrond/WYN/DotmatrixAnimation.h"

// Animations in the order of their object index.
struct DMAnimationOrder {
    static int compare(const DotmatrixAnimation* a, const DotmatrixAnimation* b);
};
// Run-time messages in their creation order.
struct DMMessageOrder {
    static int compare(const FRPtr<MsgBase>& a, const FRPtr<MsgBase>& b);
};

class DMInterface : public DMInterfaceBase {
    FR_NODE(DMInterface, DMInterfaceBase);

    typedef FRMap<DotmatrixAnimation*, bool, DMAnimationOrder> AnimBoolMap;
    typedef FRMap<DotmatrixAnimation*, DMIEventEntry, DMAnimationOrder> AnimEntryMap;
    typedef FRMap<FRPtr<MsgBase>, DMIEventEntry, DMMessageOrder> MsgEntryMap;

    // --- what other display objects call

    // Forwards the event: "emitted", the sounds with alwaysPlaySound, any
    // non-zero score, its end reports at once, and the chain's
    // "last_message_end" when the chain ends. False when refused
    // ("eventSkipped": disableForward, or already forwarded in this chain).
    bool ForwardEvent(Event* event, const FRUcs2& text);
    // Clears an idle layer first, then CallEvent.
    void TopEvent(const FRStr& name, const FRUcs2& text);
    // The event of that name goes to its target layer, or to this one;
    // nothing for a name no event has.
    void CallEvent(const FRStr& name, const FRUcs2& text);
    // Shows a run-time message: it replaces one of the same Key at once and
    // displaces every older message that has been through a frame, unless
    // it is ReplaceOnly.
    void AddMsg(FRPtr<MsgBase> message);
    // Takes the message out and gives its end entry (none without one).
    DMIEventEntry RemoveMsg(FRPtr<MsgBase> message);
    void ProcessEventQueue();
    void ProcessAnimEnd(const DMIEventEntry& entry, bool natural);
    void ProcessMsgEnd(const DMIEventEntry& entry, bool reportLast, bool natural);
    // Adds the animation (with its subtitle while subtitles are on) and lets
    // its sound play again.
    void RegisterAnimation(DotmatrixAnimation* animation);
    // RegisterAnimation, then the animation starts from frame 0.
    void Play(DotmatrixAnimation* animation);

    // --- the layer operations

    void DMInit(DotMatrix* dmd) override;
    bool Display(DotMatrix* dmd) override;
    void ProcessDMI() override;
    void ProcessEvent(Event* event, const FRUcs2& text) override;
    void AnimsReset() override;
    void AnimsAdd(DotmatrixAnimation* animation) override;
    void AnimsRemove(DotmatrixAnimation* animation) override;
    void Clear() override;
    bool IsEmpty() override;
    bool ClearIfNotVisible() override { return clearIfNotVisible; }
    void DumpInterface() override {}
    // 4 inside a clear or forward chain; else bit 0 animations, bit 1
    // messages.
    Qv::s32 GetState() override;
    float GetStateF() override { return static_cast<float>(GetState()); }

    // Priority 28, then the owner's priority plus priorityDelta, or
    // priorityDelta alone (0 meaning 25).
    void Initialize() override;
    void PreLoad() override;
    // True (a clear after all loads) for a hot-seat load.
    bool PostLoad() override;
    void PostPostLoad() override;
    // Drops everything without reports.
    void Reset() override;

    // Slots.
    void Onclear() { Clear(); }
    void OnclearWithoutMessageQueue();

    // Properties, in their order.
    Qv::DynamicArray<Event*> Cleared;
    Qv::DynamicArray<DotmatrixAnimation*> Anims;
    Qv::DynamicArray<FRPtr<MsgBase>> Messages;
    AnimBoolMap AnimSoundsPlayed;
    AnimEntryMap AnimEnd;
    MsgEntryMap MsgEnd;
    bool clearIfNotVisible = true;
    bool usingEventQueue = false;

    Qv::s32 clearDepth = 0;
    DMIEventEntry lastMessageEntry;
    DMIEventEntry lastForwardEntry;
    Qv::DynamicArray<DMIEventEntry> eventQueue;
    // Queue replays in progress, one inside another.
    Qv::s32 replayDepth = 0;
    static constexpr Qv::s32 kMaxReplayDepth = 64;

    static inline int s_finished = -1;

private:
    // Run set and the layer in the controller's list, or the reverse.
    void Start();
    void Stop();
    void Show(Event* event, FRUcs2 text);
    // The score of a shown or forwarded event; an empty text becomes the
    // formatted score.
    void AddEventScore(Event* event, FRUcs2& text);
    void Draw(DotmatrixAnimation* animation);

    Qv::DynamicArray<DotmatrixAnimation*> finishedAnims;
    Qv::DynamicArray<FRPtr<MsgBase>> finishedMsgs;
    // Emptied containers kept for the next detach.
    AnimEntryMap spareAnimEnd;
    MsgEntryMap spareMsgEnd;
    Qv::DynamicArray<DMIEventEntry> spareQueue;
};

// References to a classic layer.
FR_OBJECT_PVP(FRObjectPVPDMInterface, DMInterface, "DMInterface");
