#pragma once
// cAnimatedSelector: moves a fractional item position towards a target item
// with a minimum speed, acceleration up to a speed limit and braking that
// stops on the target, or lets it coast with exponential friction. Items
// count from 1; position 3.25 is a quarter of the way from item 3 to item 4.
// With wrap the range is a ring (passing item 0 continues at the last item);
// without it the position stops at the first and the last item.
#include "base/qvtypes.h"

class cAnimatedSelector {
public:
    enum eModes : Qv::u8 { eMode_Idle = 0, eMode_MoveToTarget = 1, eMode_Coast = 2 };

    struct sDescriptor {
        float m_MinSpeed = 0.0f; // items per second
        float m_MaxSpeed = 0.0f;
        float m_ImpulseStep = 0.0f; // the speed a button impulse adds, in thirtieths
        float m_Acceleration = 0.0f;
        float m_Deceleration = 0.0f;
        float m_Reserved0 = 0.0f;
        float m_Friction = 0.0f; // coast friction per second
        float m_MinCoastSpeed = 0.0f; // a coast ends at or below this speed
        Qv::s32 m_Reserved1 = 0;
        bool m_Wrap = false;
    };

    cAnimatedSelector() = default;

    // Copies the settings and clears the changed flag.
    void Init(const sDescriptor& descriptor);
    // Coasts from the position with the speed; current and target become
    // the nearest item.
    void SetSelection(float position, float speed);
    // The number of items. A current item above it moves to the last item
    // and stops there.
    void SetRange(int n);
    // Stops at once; with snap a moving position goes on to the next item in
    // its direction.
    void Stop(bool snap);
    // Marks the selector locked (for its users; processing does not look at
    // it) and stops it with snap.
    void Lock();
    void Unlock() { m_Locked = false; }
    void Process(float dt);

    // Starts a move to the item (used by buttons and tests).
    void MoveTo(int target)
    {
        m_Target = target;
        m_Mode = eMode_MoveToTarget;
    }

    const sDescriptor& GetDescriptor() const { return m_Descriptor; }
    int GetRange() const { return m_Range; }
    int GetCurrent() const { return m_Current; }
    int GetTarget() const { return m_Target; }
    float GetPosition() const { return m_Position; }
    float GetSpeed() const { return m_Speed; }
    bool IsLocked() const { return m_Locked; }
    bool IsChanged() const { return m_Changed; }
    Qv::u8 GetMode() const { return m_Mode; }

    sDescriptor m_Descriptor;
    int m_Range = 0;
    int m_Current = 1;
    int m_Target = 1;
    float m_Position = 0.0f;
    float m_Speed = 0.0f;
    bool m_Locked = true;
    bool m_Changed = false;
    Qv::u8 m_Mode = eMode_Idle;

private:
    void Arrive();
    void MoveToTarget(float dt);
    void Coast(float dt);
};
