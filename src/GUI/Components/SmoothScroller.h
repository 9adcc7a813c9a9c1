#pragma once
// cSmoothScroller: a one-dimensional move to a target with acceleration up
// to a maximum speed and braking that stops on the target.
class cSmoothScroller {
public:
    cSmoothScroller() = default;

    void Update(float dt);

    void SetTarget(float target) { m_Target = target; }
    // Jumps to the position and stops there.
    void SetPosition(float position)
    {
        m_Position = position;
        m_Target = position;
        m_Speed = 0.0f;
    }
    void SetMaxSpeed(float speed) { m_MaxSpeed = speed; }
    void SetAcceleration(float acceleration) { m_Acceleration = acceleration; }
    void SetDeceleration(float deceleration) { m_Deceleration = deceleration; }
    float GetPosition() const { return m_Position; }
    float GetTarget() const { return m_Target; }
    float GetSpeed() const { return m_Speed; }

    float m_Position = 0.0f;
    float m_Target = 0.0f;
    float m_Speed = 0.0f;
    float m_MaxSpeed = 1.0f;
    float m_Acceleration = 5.0f;
    float m_Deceleration = 5.0f;
};
