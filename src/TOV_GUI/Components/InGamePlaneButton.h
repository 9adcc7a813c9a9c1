#pragma once
// cInGamePlaneButton: the launch button over a running table. The table
// logic decides whether it shows, where, with which icon and whether it is
// enabled (an OSBState); the button animates in and out with its "in" and
// "out" clips (and repeats "loop" while shown, when the animation has one),
// keeps a dead area in the table controller so that touches on it are not
// also table touches, and while a finger holds it, it holds the controller's
// launch input.
//
// Nodes below the button's node: "Area" (hit area), "Anim" (clips "in",
// "out", "loop"), "Icon" (the icon plane) and "Selection" (shown while a
// finger is over the button).
//
// Icon names come from table data: only a plain name ending in ".qvt" is
// used; anything else counts as no name.
#include "CFrond/WYN/WYN.h"
#include "GUI/Components/BasicNavComponent.h"
#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"

class cInGamePlaneButton : public tBasicTouchComponent<tBasicTouchNode<cInGamePlaneButton, true>> {
    RTI_DECLARE_CLASS(cInGamePlaneButton)
public:
    using Base = tBasicTouchComponent<tBasicTouchNode<cInGamePlaneButton, true>>;

    enum eAnimState { AnimHidden = 0, AnimIn = 1, AnimShown = 2, AnimOut = 3 };
    enum eBlockMode { BlockNone = 0, BlockArea = 1, BlockLeft = 2 };
    // The icon shown for a disabled state without an icon of its own.
    static constexpr const char* DisabledIcon = "gui_icon_not_ok.qvt";
    // The controller's launch bit.
    static constexpr Qv::u32 LaunchBit = 1u;

    cInGamePlaneButton();
    cInGamePlaneButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                       const Qv::PureString& path, int id);
    ~cInGamePlaneButton() override;

    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void SetupNodes() override;

    virtual bool OnTouchEvent(GUI::sTouchEventData&) { return false; }
    virtual void OnTouchEnter(int touchId);
    virtual void OnTouchLeave(int touchId);
    virtual void OnGesture(GUI::sGestureData& event);
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    void AddTo(GUI::cGUITouchHandler* handler) override;

    // The state the table logic gives; shown at once while active.
    void SetFRState(const OSBState& state);

    // The icon name as the button uses it: empty unless it is a plain file
    // name ending in ".qvt".
    static Qv::String CheckedIconName(const Qv::PureString& name);

    eAnimState GetAnimState() const { return m_AnimState; }
    eBlockMode GetBlockMode() const { return m_BlockMode; }
    bool IsPressed() const { return m_Pressed; }
    int GetHeldTouch() const { return m_HeldTouch; }
    const OSBState& GetShownState() const { return m_ShownState; }
    const OSBState& GetGivenState() const { return m_GivenState; }
    const cGUIQVTexture& GetIconTexture() const { return m_IconTexture; }

    cGUIQVMovieNodeOwner m_AreaNode;
    cGUIQVMovieNodeOwner m_Anim;
    cGUIQVMovieNodeOwner m_Icon;
    cGUIQVMovieNodeOwner m_Selection;

protected:
    // The path in front of "meta/custom_icons/": the running table's.
    virtual Qv::String TablePath() const;

private:
    void OnFRStateChanged();
    void ApplyFRState();
    void ChangeIconTexture(bool enabled, const Qv::PureString& name);
    void SetBlock();
    void SetupBlankArea();
    void ProcessAnimState();
    bool SameLook() const;
    bool AnimPlaying() const;
    void PlayClip(int clip);
    void InvertClip(int from, int to);
    void ReleaseHeldTouch();

    int m_LoopClip = -1;
    int m_InClip = -1;
    int m_OutClip = -1;
    bool m_Pressed = false;
    eBlockMode m_BlockMode = BlockNone;
    int m_HeldTouch = -1;
    OSBState m_ShownState;
    OSBState m_GivenState;
    cGUIQVTexture m_IconTexture;
    eAnimState m_AnimState = AnimHidden;
};

// The dead area of a movie's area node in the table controller, under the
// key: the node's size over the display, centred where the movie's first
// camera shows the node. Nothing without the node, a camera or a display.
void TOVSetTouchBlankArea(const cGUIQVMovieNodeOwner& area, int key);
