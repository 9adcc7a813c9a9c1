#pragma once
// Stand-ins of the application GUI shell's services that the GUI framework
// calls, until the shell's GUI has them: the orientation-changed event (the
// skin handler's is GUISkinHandler.h).

// The event of a completed orientation change; Trigger counts it and keeps
// the orientation.
class cScreenOrientationChangedEvent {
public:
    explicit cScreenOrientationChangedEvent(int orientation) : m_Orientation(orientation) {}
    void Trigger();
    int m_Orientation;

    static int s_TriggerCount;
    static int s_LastOrientation;
};
