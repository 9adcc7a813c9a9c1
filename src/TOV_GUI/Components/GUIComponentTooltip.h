#pragma once
// cGUIComponentTooltip: a help bubble that belongs to one component. It
// shows after a finger has rested on the component's hit node for a while
// (0.5 s unless told otherwise), or, with the tap switch, at once after a
// tap, staying 3 s after its show clip; it hides with its clip when the
// finger leaves, or (when a tap showed it) when a touch begins elsewhere.
//
// It is a touch receiver of its own that never reports a touch as taken, so
// the component under it keeps getting every touch: register it with the
// screen's touch handler before its component. The owner binds its nodes
// (SetupNodes), gives it the text and calls UpdateTooltip every frame.
//
// Below the owner's root it needs "Tooltip" with the children "Anim" (clip
// 0 shows, clip 1 hides) and "Text". Without "Tooltip" it does nothing;
// with "Tooltip" but without one of its children it stays inert too, with
// one log line.
#include "base/qvtypes.h"
#include "base/ucs2.h"

#include "GUI/GUITouchInputHandler.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"

class cGUIComponentTooltip : public GUI::cGUITouchInputHandler {
public:
    enum eState : Qv::u8 {
        eState_Hidden = 0,
        eState_Waiting = 1,  // the finger rests; the delay runs
        eState_Showing = 2,  // clip 0 plays
        eState_Shown = 3,    // steady while the finger stays
        eState_Hiding = 4,   // clip 1 plays
        eState_TapShown = 5, // shown after a tap, for a while
    };
    static constexpr float DefaultDelay = 0.5f;
    // How long a tooltip shown by a tap stays after its show clip.
    static constexpr float TapShowTime = 3.0f;

    cGUIComponentTooltip() = default;
    ~cGUIComponentTooltip() override;

    // The tap switch (a tap shows the tooltip at once) and the rest delay.
    void Init(bool showOnTap, float delay);
    // "Tooltip" below the owner's movie root (optional) with its "Anim" and
    // "Text"; the hit node is the component's node whose area takes touches.
    void SetupNodes(const cGUIQVMovieNodeOwner& root, const cGUIQVMovieNodeOwner& hitNode);
    // Hidden, state 0, and the receiver takes touches (only with a tooltip).
    bool Activate() override;
    bool Deactivate() override;
    // Fitted into "Text" (an empty text shows the texts' empty text); the
    // text stays hidden until the tooltip shows.
    void SetText(const Qv::PureUcs2& text);
    // The owner's per-frame step.
    void UpdateTooltip(float dt);

    // --- touch receiver: it watches, it never takes
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    bool HandleMultiTouch() const override { return false; }

    bool HasTooltip() const { return m_Root.IsValid(); }
    Qv::u8 GetState() const { return m_State; }
    bool IsShownByTap() const { return m_ShownByTap; }
    bool GetTapSwitch() const { return m_TapSwitch; }
    float GetDelay() const { return m_ShowDelay; }
    const cGUIQVMovieNodeOwner& GetRoot() const { return m_Root; }
    const cGUIQVMovieNodeOwner& GetText() const { return m_Text; }
    const cGUIQVMovieNodeOwner& GetAnim() const { return m_Anim; }

    cGUIQVMovieNodeOwner m_Root;
    cGUIQVMovieNodeOwner m_Text;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_HitNode;
    float m_Countdown = 0.0f;
    float m_ShowDelay = DefaultDelay;
    Qv::u8 m_State = eState_Hidden;
    bool m_ShownByTap = false;
    bool m_TapSwitch = false;

private:
    void Start();
    void Finish();
    void Show();
    void Hide();
    bool AnimPlaying() const;
};
