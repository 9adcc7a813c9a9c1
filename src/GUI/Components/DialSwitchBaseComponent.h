#pragma once
// Dial switches: a strip of options (tables, bundles, pages) that the player
// drags, flicks or steps with buttons; when the motion ends the strip rests
// with one option centred.
//
// cDialSwitchBaseComponent owns the motion and leaves the options to its
// derived class. The dial position runs along one axis of the "Area" node
// below the component's node and is kept within one turn (0..period) of an
// endless strip: the strip repeats every period, so an option is seen again
// one period further on. The switch keeps the list of options that overlap
// the visible window (the dial length, centred on the position) in strip
// order, and asks the derived class to show, place and hide each option's
// visual. A drag moves the position one to one with the finger; on release a
// cSmoothScroller carries the strip on with the drag's last speed and snaps
// it to the option nearest to the moving position. Buttons give an impulse
// (Next/Prev while idle) or step to the neighbouring option (while an
// impulse is under way and has come to its target).
//
// States: 0 idle, 1 following a drag, 2 driven by a linked switch, 3
// snapping after a drag, 4 flick (entered by derived classes only), 5
// button motion, 6 animating to a changed option set.
//
// What the derived class guarantees in InitOptions: a positive period at
// least the options' extent, option centres ascending with their index
// (0 <= centre < period), and at least one option when the switch is first
// activated. Debug builds check it there.
//
// cGUIDialSwitchTouchArea is the switch's touch receiver: a movie-area touch
// area that reports to its switch. A touch that has not yet started to drag
// is not taken, so receivers behind the switch still get it.
#include "base/dynamicarray.h"
#include "base/point2_float.h"

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUITouchArea.h"
#include "GUI/Components/SmoothScroller.h"

class cDialSwitchBaseComponent;

class cGUIDialSwitchTouchArea : public cGUITouchArea {
public:
    cGUIDialSwitchTouchArea() = default;

    void SetSwitch(cDialSwitchBaseComponent* dialSwitch) { m_Switch = dialSwitch; }
    cDialSwitchBaseComponent* GetSwitch() const { return m_Switch; }

    // Gives the event a ray through the switch movie's camera when it has
    // none, then the touch tracking; a touch is only reported taken once
    // the area was already dragging it.
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    // The switch first, then the area.
    void OnTouchEnter(int touchId) override;
    // The ray as for touches, the area's gesture tracking, then the switch.
    void OnGesture(GUI::sGestureData& event) override;
    // The switch decides what it registers.
    void AddTo(GUI::cGUITouchHandler* handler) override;

    cDialSwitchBaseComponent* m_Switch = nullptr;
};

class cDialSwitchBaseComponent : public tBasicNavComponent<cGUIDialSwitchTouchArea> {
public:
    virtual cClassRTIBase* GetClass() const;
    static tSelfInitAbstractClassRTI<cDialSwitchBaseComponent> s_ClassRTI;
    static void InitClass(cClassRTIBase* classRTI, cDialSwitchBaseComponent* probe);
    // A second abstract record registered beside the switch's own.
    static tAbstractClassRTI s_DialSwitchComponentRTI;

    using Base = tBasicNavComponent<cGUIDialSwitchTouchArea>;

    enum eState {
        eState_Idle = 0,
        eState_Touch = 1,
        eState_Linked = 2,
        eState_Snap = 3,
        eState_Flick = 4,
        eState_Button = 5,
        eState_SizeChange = 6,
    };

    // One option on the unrolled strip.
    struct sVisibleOption {
        int m_Option = -1;
        float m_Size = 0.0f;
        // The option's centre plus a whole number of periods.
        float m_Position = 0.0f;
        // Free for the derived class (the visual that shows the option).
        Qv::u32 m_UserData = 0;
    };
    using VisibleOptionList = Qv::DynamicArray<sVisibleOption, Qv::ExponentialGrowth<512>, Qv::DefaultMemoryAllocator>;

    // The two lists never hold more entries than this; a window that would
    // need more shows the first ones.
    static constexpr int MaxVisibleOptions = 1024;

    cDialSwitchBaseComponent();
    cDialSwitchBaseComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                             const Qv::PureString& path, int id);
    ~cDialSwitchBaseComponent() override;

    // --- component
    void Initialize() override {}
    // Position 0, idle, the next activation is the first; binds the nodes.
    void PostInitialize() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    // Binds the area owner to the "Area" node below the component's node.
    void SetupNodes() override;

    // --- navigation face: buttons are the derived class's business
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    void OnFocused() override {}
    void OnFocusLost() override {}
    void OnTouchEnter(int) override {}
    // A flick of the area's touch that ended locked along the strip's axis.
    void OnGesture(GUI::sGestureData& event) override;

    // --- operations a derived class may change
    // While idle: an impulse at the button speed (negated for Prev). During
    // a button motion that has a target: a step to the next (previous)
    // option.
    virtual void Next();
    virtual void Prev();
    virtual void StartButtonSwitch(float speed);
    virtual void StepButtonSwitch(int option);
    virtual void AddTo(GUI::cGUITouchHandler* handler);
    virtual int GetReferenceOptionIndex() const { return -1; }
    virtual int GetUserData(int) const { return -1; }
    virtual void StartLinkedSwitch() {}
    virtual void LinkedSwitchFinished() {}
    virtual void OnFlick(GUI::sGestureData& event);
    virtual void OnScrollStarted() {}
    virtual void OnSwitchAnimStart() {}
    virtual void OnScrollFinished() {}
    virtual void OnSizeChangeFinished(bool) {}
    virtual void OnProcessLinkedSwitch(float) {}
    virtual void StartTouchSwitch();
    virtual void FinishTouchSwitch();
    virtual void UpdateScrollerSpeedFromTouch(float dt);
    virtual void UpdateDialAnim(const Qv::Point2_float& value);
    virtual void UpdateSwitchAnim(float dt);
    virtual void UpdateFlickSwitch(float dt) { UpdateSwitchAnim(dt); }
    virtual void OnDialPositionChanged() { DefaultOnDialPositionChanged(); }

    // --- what the derived class provides
    // Builds the option set; sets the period (and the button speed).
    virtual void InitOptions() = 0;
    // Hides every option visual; with deactivated the switch is going away
    // (reset their state too), otherwise the visible list is being rebuilt.
    virtual void DeactivateVisibleOptions(bool deactivated) = 0;
    // Hides the visual of the visible-list entry at the index.
    virtual void DeactivateVisibleOption(int index) = 0;
    // For an entry whose option is set: its position := the option's centre
    // plus the offset, its size := the option's size; shows the visual.
    virtual void SetupVisibleOption(sVisibleOption& entry, float offset) = 0;
    // Places the entry's visual: its centre relative to the window's centre
    // and the dial position.
    virtual void UpdateVisibleOption(const sVisibleOption& entry, float relative, float position) = 0;
    virtual int GetOptionNum() const = 0;
    // x: the option's centre within one turn; y: its size.
    virtual Qv::Point2_float GetOptionInfo(int option) const = 0;

    // --- helpers for derived classes
    // The visible entry whose centre (or that centre a period either way)
    // is nearest to the position, written to target; -1 (target unchanged)
    // when there is none. Ties keep the earlier entry.
    int FindNearestTarget(float& target) const;
    // Keeps the position within one turn and the visible list matching the
    // window, then places every visible option.
    void DefaultOnDialPositionChanged();
    // Fills the list with the options that overlap from..from + length, in
    // strip order (the first turn that reaches from, then the next ones).
    void AddOptionsTo(VisibleOptionList& list, float from, float length);
    void AddVisibleOptionTo(VisibleOptionList& list, int option, int turn);
    void RemoveVisibleOptions(int index, int count);
    void AddVisibleOption(int option, float offset, int turn, float position);
    // Position := the option's centre - ((reference.x - value) / reference.y)
    // times its size; no notification.
    void UpdateDialPosToReference(int option, float value, const Qv::Point2_float& reference);

    // --- state
    int GetState() const { return m_State; }
    float GetPosition() const { return m_Position; }
    float GetPeriod() const { return m_Period; }
    float GetDialLength() const { return m_DialLength; }
    int GetTargetOption() const { return m_TargetOption; }
    bool IsTouchLocked() const { return m_TouchLocked; }
    void SetTouchLocked(bool locked) { m_TouchLocked = locked; }
    bool IsSwitchedByTouch() const { return m_SwitchedByTouch; }
    void SetLinkedSwitch(cDialSwitchBaseComponent* linked) { m_LinkedSwitch = linked; }
    cDialSwitchBaseComponent* GetLinkedSwitch() const { return m_LinkedSwitch; }
    const VisibleOptionList& GetVisibleOptions() const { return m_VisibleOptions; }
    cSmoothScroller& GetScroller() { return m_Scroller; }
    const cSmoothScroller& GetScroller() const { return m_Scroller; }
    cGUIDialSwitchTouchArea& GetTouchArea() { return m_TouchNode; }
    const cGUIQVMovieNodeOwner& GetAreaOwner() const { return m_AreaOwner; }

    int m_State = eState_Idle;
    cGUITouchAreaBase::eFilters m_Axis = cGUITouchAreaBase::eFilter_Any;
    int m_TouchFilter = -1;
    cGUITouchAreaBase::eTypes m_TouchType = cGUITouchAreaBase::eType_Relative;
    cGUIQVMovieNodeOwner m_AreaOwner;
    float m_DialLength = 0.0f;
    float m_Position = 0.0f;
    float m_DragStart = 0.0f;
    float m_Period = 0.0f;
    bool m_FirstActivation = false;
    bool m_FixedTarget = false;
    bool m_TouchLocked = false;
    bool m_SwitchedByTouch = false;
    float m_ArrivalTolerance = 1e-4f;
    int m_TargetOption = -1;
    float m_ButtonSpeed = 0.0f;
    cDialSwitchBaseComponent* m_LinkedSwitch = nullptr;
    VisibleOptionList m_VisibleOptions;
    VisibleOptionList m_ScratchList;
    cSmoothScroller m_Scroller;

protected:
    // The area's extent along the strip (width for a horizontal strip).
    float AreaLength() const;
    // The strip's component of a touch-area value pair.
    float AlongStrip(const Qv::Point2_float& value) const;
    // Whether the area node is bound and is a rectangle area.
    bool HasArea() const;
    // The end of a snap or button motion: the linked switch and the size
    // change are told, the switch goes idle and says so.
    void ArriveAtTarget();
    // The invariants the derived class promises, checked in debug builds.
    void CheckOptions() const;

private:
    void Construct();
};
