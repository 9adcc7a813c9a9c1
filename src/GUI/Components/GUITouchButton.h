#pragma once
// Touch buttons: receivers that click their target.
//
// - cGUIBasicTouchButton: clicks on touch-down and repeats while held
//   (after 0.5 s, then each interval 0.6 times the last, down to 0.08 s),
//   or clicks once on release (a tap or a scroll end of its held touch that
//   no receiver claimed). A disabled target makes the button ignore touches.
// - cGUITouchButton: a button node of a UI movie and its child "Area",
//   against which touches are tested.
// - cGUIAnimatedTouchButton: adds an animation node, set to its start on
//   activation and playing its "hit" clip on Flash.
// - cGUIQVSpaceTouchButton: tested against an engine scene node the user
//   sets.
#include "GUI/GUITouchInputHandler.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"

namespace Qv {
namespace Fp {
class Space;
} // namespace Fp
} // namespace Qv

class cGUIBasicTouchButton : public GUI::cGUITouchInputHandler {
public:
    // The first repeat comes this long after the press; each interval is
    // the last one times the factor, but not below the shortest.
    static constexpr float FirstRepeat = 0.5f;
    static constexpr float RepeatFactor = 0.6f;
    static constexpr float ShortestRepeat = 0.08f;

    // What a button reports to; the application implements it.
    class cGUITouchButtonTarget {
    public:
        virtual ~cGUITouchButtonTarget() = default;
        virtual void OnClick(int buttonId) = 0;
        virtual bool IsEnabled() const = 0;
        virtual void OnTouchOver(int /*buttonId*/, int /*touchId*/) {}
        virtual void OnTouchLeave(int /*buttonId*/, int /*touchId*/) {}
    };

    cGUIBasicTouchButton() = default;

    // The base update; then, while fired on touch-down, the repeat clicks.
    void Update(float dt) override;
    // Only with an enabled target; then the base behaviour.
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    // Also clears fired.
    void InvalidateTouch() override;
    // Tell the target; leaving also clears fired.
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    // The click on touch-down (gesture start) or on release (tap, scroll end).
    void OnGesture(GUI::sGestureData& event) override;

    void SetTarget(cGUITouchButtonTarget* target) { m_Target = target; }
    cGUITouchButtonTarget* GetTarget() const { return m_Target; }
    void SetButtonId(int id) { m_ButtonId = id; }
    int GetButtonId() const { return m_ButtonId; }
    void SetClickOnRelease(bool onRelease) { m_ClickOnRelease = onRelease; }
    bool IsClickOnRelease() const { return m_ClickOnRelease; }
    bool IsFired() const { return m_Fired; }

    cGUITouchButtonTarget* m_Target = nullptr;
    float m_RepeatCountdown = 0.0f;
    float m_RepeatInterval = 0.0f;
    int m_ButtonId = -1;
    bool m_Fired = false;
    bool m_ClickOnRelease = false;

protected:
    void Click();
};

// A target that forwards the clicks to a member function of its owner; it
// is always enabled and ignores touch-over and touch-leave.
template<class T>
class tSimpleGUITouchButtonTarget : public cGUIBasicTouchButton::cGUITouchButtonTarget {
public:
    using ClickFunction = void (T::*)(int);

    tSimpleGUITouchButtonTarget() = default;
    tSimpleGUITouchButtonTarget(T* owner, ClickFunction onClick) : m_Owner(owner), m_OnClick(onClick) {}
    void Set(T* owner, ClickFunction onClick)
    {
        m_Owner = owner;
        m_OnClick = onClick;
    }

    void OnClick(int buttonId) override
    {
        if (m_Owner && m_OnClick)
            (m_Owner->*m_OnClick)(buttonId);
    }
    bool IsEnabled() const override { return true; }

    T* m_Owner = nullptr;
    ClickFunction m_OnClick = nullptr;
};

class cGUITouchButton : public cGUIBasicTouchButton {
public:
    cGUITouchButton() = default;
    // Binds the button node and its "Area" child; no target, not fired.
    cGUITouchButton(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node, int buttonId,
                    bool clickOnRelease);

    // Rebinds the button node and its "Area" child. A missing node or area
    // (or an area that cannot be hit-tested) leaves the button inert, with
    // one log line.
    void SetupNode(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node);

    // Whether the event's ray hits the "Area" node.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    const cGUIQVMovieNodeOwner& GetButton() const { return m_Button; }
    const cGUIQVMovieNodeOwner& GetArea() const { return m_Area; }

    cGUIQVMovieNodeOwner m_Button;
    cGUIQVMovieNodeOwner m_Area;
};

class cGUIAnimatedTouchButton : public cGUITouchButton {
public:
    cGUIAnimatedTouchButton() = default;
    cGUIAnimatedTouchButton(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* node, int buttonId,
                            bool clickOnRelease)
        : cGUITouchButton(movie, node, buttonId, clickOnRelease)
    {
    }

    // Binds the animation node (an animation-type node; anything else
    // leaves the button without animation, with one log line).
    void SetAnimation(const Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVMovieNode* animationNode);

    // The base activation, then the animation stands at time 0.
    bool Activate() override;
    // Plays the animation's "hit" clip when it has one.
    void Flash();

    const cGUIQVMovieNodeOwner& GetAnimation() const { return m_Animation; }

    cGUIQVMovieNodeOwner m_Animation;
};

class cGUIQVSpaceTouchButton : public cGUIBasicTouchButton {
public:
    cGUIQVSpaceTouchButton() = default;

    // The scene node touches are tested against (not owned; null: none).
    void SetNode(Qv::Fp::Space* node) { m_Node = node; }
    Qv::Fp::Space* GetNode() const { return m_Node; }

    // A rectangle node is tested as a rectangle, any other node through its
    // renderable; a hit is a segment parameter below 1.5.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    Qv::Fp::Space* m_Node = nullptr;
};
