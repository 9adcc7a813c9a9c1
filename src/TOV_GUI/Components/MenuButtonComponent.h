#pragma once
// The menu button: a movie sub-tree with a caption, an optional icon and an
// optional tooltip bubble, animated with the clips "in", "out", "select" and
// "default". Menus lay buttons out with staggered entry delays so that they
// come in one after the other; a button reports selection (event 0) and
// focus (event 1) to its group, opens its tooltip when a finger rests on it
// for half a second, and looks dimmed and desaturated when disabled.
//
// Entry: phase 0 waits out the delay (the button hidden), phase 1 plays
// "in", phase 2 is done. A button is busy (the group's processing flag)
// until its entry or exit clip has run; a busy button ignores the confirm
// button.
//
// A movie without one of the required nodes ("Caption", "Anim", the
// tooltip's "Anim") leaves the button inert, with one log line naming the
// movie and the node.
//
// cMETROMenuButtonComponent is the tile variant of tile-style menus: only a
// caption, an area, an animation and an icon plane, no tooltip, colours or
// saturation, and exit phases 32/33 (playing "out") and 64/65 (a pending
// entry delay running out first).
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

#include "GUI/Components/BasicNavComponent.h"
#include "TOV_GUI/Components/TOVAutoNav.h"

class cMenuButtonComponent : public cBasicNavComponent {
    RTI_DECLARE_CLASS(cMenuButtonComponent)
public:
    // Caption and tooltip keys longer than this are cut (one log line).
    static constexpr int KeyCapacity = 64;
    // Seconds a finger rests on the button before its tooltip opens.
    static constexpr float TooltipDelay = 0.5f;
    static constexpr float DisabledAlpha = 0.4f;

    enum ePhase { PhaseDelay = 0, PhaseClip = 1, PhaseDone = 2 };
    enum eTooltip : signed char {
        TooltipHidden = 0,
        TooltipWaiting = 1,
        TooltipAppearing = 2,
        TooltipShown = 3,
        TooltipDisappearing = 4
    };
    enum eEvent { EventSelected = 0, EventFocused = 1 };

    // For creation from configuration: unbound, no delay.
    cMenuButtonComponent();
    // On the node at the path of the movie. withGroup false: the group does
    // not activate it with the others. The owner is kept for the caller.
    cMenuButtonComponent(GUI::cGUIComponentGroup* group, Qv::SharedPointer<cGUIQVMovie>& movie,
                         const Qv::PureString& path, int id, float delay, cGUIQVMovieNodeOwner* owner,
                         bool withGroup);
    ~cMenuButtonComponent() override;

    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    void SetupNodes() override;
    // The tooltip key's text; else the text of the "Data" node's "Tooltip"
    // key; else the string table's missing-text marker.
    Qv::PureUcs2 GetTooltip() override;
    // The "Data" node's "DMD" entry; empty without "Data" (or without the
    // entry, with one log line).
    Qv::PureString GetDMDClip() const override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    // Caption by key: shown (localised) at once while active, else at the
    // next activation.
    void SetCaption(const Qv::PureString& key);
    // Caption by text; forgetKey drops the caption key.
    void SetCaption(const Qv::PureUcs2& text, bool forgetKey);
    void SetTooltip(const Qv::PureString& key);
    // Icon with the caption beside it, or the caption alone.
    void SetIcon(bool icon);
    void SetSaturation(float saturation);
    void SetAnimDelay(float delay) { m_EntryDelay = delay; }
    // Plays "select" with the selection colour.
    void Select();

    int GetPhase() const { return m_Phase; }
    eTooltip GetTooltipState() const { return m_TooltipState; }
    Qv::PureString GetCaptionKey() const { return m_CaptionKey.view(); }
    Qv::PureString GetTooltipKey() const { return m_TooltipKey.view(); }
    float GetEntryDelay() const { return m_EntryDelay; }
    bool IsInert() const { return m_Inert; }

    // The automatic navigation: the node and the caption's text rectangle.
    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const;

    tTOVAutoNavInterface<cMenuButtonComponent> m_AutoNav;

    cGUIQVMovieNodeOwner m_Caption;
    cGUIQVMovieNodeOwner m_CaptionForIcon;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Btn;
    cGUIQVMovieNodeOwner m_Data;
    cGUIQVMovieNodeOwner m_Area;
    cGUIQVMovieNodeOwner m_Touch;
    cGUIQVMovieNodeOwner m_Saturation;
    cGUIQVMovieNodeOwner m_Tooltip;
    cGUIQVMovieNodeOwner m_TooltipAnim;
    cGUIQVMovieNodeOwner m_Icon;

private:
    void StoreKey(Qv::EmbeddedString<KeyCapacity + 1>& key, const Qv::PureString& value, const char* what);
    void ShowCaptionText();
    void SetCaptionLook(bool enabled);
    void SetCaptionColors(bool selected);
    // The clip of "Anim" by name made current, standing at its start.
    int MakeClipCurrent(const char* name);
    void PlayNamedClip(const char* name);
    bool ClipStopped() const;
    void ActivateTouch();
    void DeactivateTouch();
    void StartTooltip();
    void EndTooltip();
    void UpdateTooltip(float dt);
    Qv::PureUcs2 Localised(const Qv::PureString& key) const;

    // Kept in place: a menu change that gives the button other keys
    // allocates nothing.
    Qv::EmbeddedString<KeyCapacity + 1> m_CaptionKey;
    Qv::EmbeddedString<KeyCapacity + 1> m_TooltipKey;
    int m_Phase = PhaseDone;
    int m_Clip = -1;
    float m_Countdown = -1.0f;
    float m_EntryDelay = -1.0f;
    eTooltip m_TooltipState = TooltipHidden;
    float m_TooltipCountdown = 0.0f;
    cGUIQVMovieNodeOwner* m_NodeOwner = nullptr;
    bool m_Inert = true;
};

class cMETROMenuButtonComponent : public cBasicNavComponent {
    RTI_DECLARE_CLASS(cMETROMenuButtonComponent)
public:
    enum ePhase {
        PhaseDelay = 0,
        PhaseClip = 1,
        PhaseDone = 2,
        PhaseOut = 32,
        PhaseOutDone = 33,
        PhasePendingOut = 64,
        PhasePendingOutDone = 65
    };

    cMETROMenuButtonComponent();
    ~cMETROMenuButtonComponent() override;

    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override;
    void Enable() override;
    void SetupNodes() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& event) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    int GetPhase() const { return m_Phase; }
    float GetCountdown() const { return m_Countdown; }
    float GetEntryDelay() const { return m_EntryDelay; }
    void SetAnimDelay(float delay) { m_EntryDelay = delay; }
    int GetLastSource() const { return m_LastSource; }
    bool IsInert() const { return m_Inert; }

    GUI::cGUINavigationNode* GetAutoNavNode() const { return const_cast<cNavNode*>(&m_NavNode); }
    const Qv::Fp::Transformable_MaxRectangle* GetAutoNavArea() const;

    tTOVAutoNavInterface<cMETROMenuButtonComponent> m_AutoNav;

    cGUIQVMovieNodeOwner m_Caption;
    cGUIQVMovieNodeOwner m_Area;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Icon;

private:
    void Selected(int source);
    bool EntryDone() const { return m_Phase >= PhaseDone && m_Owner.GetNode() && m_Owner.GetNode()->IsVisible(); }

    float m_EntryDelay = -1.0f;
    float m_Countdown = -1.0f;
    int m_Phase = PhaseDone;
    int m_LastSource = -1;
    bool m_Inert = true;
};
