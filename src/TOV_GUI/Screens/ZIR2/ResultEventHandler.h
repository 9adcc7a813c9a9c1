#pragma once
// Result screens reveal a finished game as a timed sequence of small
// events: a label counting a score up with a ticking sound, a leaderboard
// row climbing to its new place, a text, an animation clip, a trophy flip,
// or an event object of the owner's own. cResultEventHandler holds that
// sequence for one owner, runs one event at a time from the owner's frame
// update, waits a fixed number of frames between two events, lets the
// player skip to the final state and re-applies what had already run when
// the owner's screen is shown again. Main thread only.
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

#include "GUI/Movie/GUIQVMovieNodeOwner.h"

namespace GUI {
class cGUIComponent;
class cGUIComponentGroup;
} // namespace GUI
class cGUIListBox;
class SingleResultLBDesc;

// An event of the owner's own; the owner keeps it alive while it is queued
// (the handler never deletes one).
class cResultEventHandlerCustomEvent {
public:
    cResultEventHandlerCustomEvent() = default;
    virtual ~cResultEventHandlerCustomEvent() = default;
    cResultEventHandlerCustomEvent(const cResultEventHandlerCustomEvent&) = default;
    cResultEventHandlerCustomEvent& operator=(const cResultEventHandlerCustomEvent&) = default;

    // Once, when the event is queued.
    virtual void Init() {}
    // One step; true when the event is complete.
    virtual bool Process() = 0;
    // Straight to the final state.
    virtual void Skip() = 0;
    // Whether skipping the whole sequence may jump over this event.
    virtual bool IsSkippable() const { return true; }
    // The final state again when the owner comes back: true stays on the
    // event (it runs on from where it stands), false counts it as done.
    virtual bool Restore()
    {
        Skip();
        return false;
    }
};

// A trophy flipping in on the layer "AchiFlip".
class cRSAchiEvent : public cResultEventHandlerCustomEvent {
public:
    // Looks the trophy up among the social trophy groups (index -1 when it
    // is not there); pending.
    explicit cRSAchiEvent(int trophyId);

    // Without a flip layer complete at once; the first run queues the
    // trophy; later runs complete while the layer shows.
    bool Process() override;
    // Ends the flip; nothing is pending any more.
    void Skip() override;

    int m_Group = -1;
    Qv::s16 m_Index = -1;
    bool m_Pending = true;
};

class cResultEventHandler {
public:
    enum eKind : Qv::u8 {
        KindScoreCount = 0,
        KindPlaceChange = 1,
        KindSimpleText = 2,
        KindXP = 3,
        KindLevelUp = 4,
        KindCurrentScoreCount = 5,
        KindAnimation = 6,
        KindCustom = 7
    };
    static constexpr int DefaultDelay = 45;
    // The index is a signed byte: a sequence holds at most this many.
    static constexpr int MaxEvents = 127;
    static constexpr int TextCapacity = 256;
    // Every count-up takes this many steps at the least.
    static constexpr int CountSteps = 30;
    // Score texts switch to millions from here on.
    static constexpr Qv::s64 ScoreLimit = 1000000000LL;

    struct sEvent {
        Qv::u8 m_Kind = KindCustom;
        Qv::EmbeddedUcs2<TextCapacity> m_Text;
        // The value text the event showed last (score counts).
        Qv::EmbeddedUcs2<TextCapacity> m_Shown;
        // Score counts: the labels; simple texts: the label.
        GUI::cGUIComponent* m_Label = nullptr;
        GUI::cGUIComponent* m_CaptionLabel = nullptr;
        Qv::s64 m_Current = 0;
        Qv::s64 m_Target = 0;
        Qv::s64 m_Maximum = 0;
        int m_Sound = -1;
        bool m_FirstRun = false;
        bool m_Highlight = false;
        char m_Prefix = 0;
        // Place changes.
        int m_OldRow = 0;
        int m_NewRow = 0;
        int m_Frame = 0;
        cGUIListBox* m_ListBox = nullptr;
        SingleResultLBDesc* m_Description = nullptr;
        // Texts, animations, XP; the progress node of current score counts.
        cGUIQVMovieNodeOwner m_Node;
        cGUIQVMovieNodeOwner m_Progress;
        bool m_HasProgress = false;
        float m_TargetFraction = 0.0f;
        float m_CurrentFraction = 0.0f;
        int m_ComponentA = -1;
        int m_ComponentB = -1;
        bool m_Started = false;
        Qv::s16 m_Clip = 0;
        cResultEventHandlerCustomEvent* m_Custom = nullptr;
    };

    cResultEventHandler() = default;
    cResultEventHandler(const cResultEventHandler&) = delete;
    cResultEventHandler& operator=(const cResultEventHandler&) = delete;

    // The group in which events find their components by id.
    void SetComponentGroup(GUI::cGUIComponentGroup* group) { m_Group = group; }
    GUI::cGUIComponentGroup* GetComponentGroup() const { return m_Group; }
    // Frames between an event's end and the next one's start.
    void SetDelay(int frames) { m_Delay = frames; }
    int GetDelay() const { return m_Delay; }

    // --- queueing (a 128th event is refused with one log line)
    void AddScoreCountEvent(int captionId, int labelId, const Qv::PureUcs2& caption, char prefix, Qv::s64 target,
                            int endSound, bool highlight, Qv::s64 start);
    void AddPlaceChangeEvent(SingleResultLBDesc* description, cGUIListBox* listBox, int, int);
    void AddSimpleTextEvent(const cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& text, int sound);
    void AddCurrentScoreCountEvent(const cGUIQVMovieNodeOwner& node, const Qv::PureUcs2& format, Qv::s64 target,
                                   int endSound, Qv::s64 start, const cGUIQVMovieNodeOwner* progress, Qv::s64 maximum);
    void AddAnimationEvent(const cGUIQVMovieNodeOwner& node, int clip, int sound);
    // Queues the event and calls its Init.
    void AddCustomEvent(cResultEventHandlerCustomEvent& event);
    // An event filled by the owner (the XP and level-up kinds).
    void AddEvent(const sEvent& event);

    // --- running
    // The first event runs on the next ProcessEvents.
    void StartProcessing();
    // One step per frame.
    void ProcessEvents();
    // Every event to its final state, except custom events that refuse.
    void SkipEvents();
    // The final state of what had run; the current event restored.
    void RestoreEvents();
    // Not started (unless the index is kept); no events.
    void ResetEvents(bool keepIndex);
    // One event to its final state.
    void SkipEvent(sEvent& event);
    // One count-up step toward the target (at least 1); the end sound on
    // arrival, the tick before.
    static void rinc(Qv::s64& current, Qv::s64 target, int endSound, int steps);
    // clamp(value / maximum, 0, 1): a quotient that is no number gives 0,
    // an infinite one 1.
    static float ProgressFraction(Qv::s64 value, Qv::s64 maximum);

    int GetCurrentIndex() const { return m_Index; }
    int GetEventCount() const { return m_Events.getCount(); }
    int GetCountdown() const { return m_Countdown; }
    bool HasCurrentEvent() const { return m_Index >= 0 && m_Index < m_Events.getCount(); }
    const sEvent& GetEvent(int index) const { return m_Events[index]; }

private:
    sEvent* Append(Qv::u8 kind);
    // Runs the event once; true when complete.
    bool ProcessEvent(sEvent& event);
    void ShowScore(sEvent& event, Qv::s64 value);
    void ShowCurrentScore(sEvent& event, Qv::s64 value);

    GUI::cGUIComponentGroup* m_Group = nullptr;
    Qv::DynamicArray<sEvent> m_Events;
    Qv::s8 m_Index = -1;
    int m_Countdown = 0;
    int m_Delay = DefaultDelay;
};
