#pragma once
// Model animations: a model node moved between placements over a parameter
// that runs between a lower and an upper stop at a given speed (per
// second; negative runs backwards). The placement for a parameter value is
// the derived class's; it becomes the node's offset matrix, which acts in
// the frame of the node's position dummy.
//
// Bound with SetTarget, started with a Play form, stopped at a stop or by
// Stop, unbound by Reset. Without a target that is a model node, updates and
// seeks only move the parameter.
#include "base/matrix.h"
#include "base/sharedobject.h"

#include "GUI/Movie/GUIQVMovieNodeOwner.h"

class cGUIQVModelNode;

class cGUIModelAnimation {
public:
    cGUIModelAnimation() = default;
    virtual ~cGUIModelAnimation();
    cGUIModelAnimation(const cGUIModelAnimation&) = delete;
    cGUIModelAnimation& operator=(const cGUIModelAnimation&) = delete;

    virtual void SetTarget(Qv::SharedPointer<cGUIQVMovie>& movie, cGUIQVModelNode* node);
    // Runs at the speed; range and parameter as they are.
    virtual void Play(float speed);
    // Runs from one value to another (the speed's sign says which is the
    // upper stop); seek: starts at from.
    virtual void Play(float speed, float from, float to, bool seek);
    // Runs to the target value from where it stands: below, down to it (the
    // range target..1, the speed negated); otherwise up to it (0..target).
    virtual void PlayTo(float target, float speed);
    // Stands at t: the node's offset becomes the placement for t.
    virtual void Seek(float t);
    // Advances by dt while playing (nothing for |dt| below a millionth),
    // stopping at the range's ends; the node is placed in the same frame.
    virtual void Update(float dt);
    virtual void Stop() { m_Playing = false; }
    // Unbound, stopped, at 0 with speed 0.
    virtual void Reset();
    // The placement for a parameter value.
    virtual void Seek_(float t, Qv::Matrix_float& out) = 0;

    bool IsPlaying() const { return m_Playing; }
    float GetTime() const { return m_Time; }
    float GetSpeed() const { return m_Speed; }
    float GetMinimum() const { return m_Minimum; }
    float GetMaximum() const { return m_Maximum; }
    const cGUIQVMovieNodeOwner& GetTarget() const { return m_Target; }

protected:
    // The target as a model node, or null.
    cGUIQVModelNode* TargetNode() const;

    cGUIQVMovieNodeOwner m_Target;
    bool m_Playing = false;
    float m_Time = 0.0f;
    float m_Speed = 0.0f;
    float m_Minimum = 0.0f;
    float m_Maximum = 1.0f;
};

// Between two matrices: rotation along the shorter arc, no scale, and the
// x and y translation cut to hundredths (toward zero) so that GUI models
// come to rest on whole pixels.
class cGUIBasicModelAnimation : public cGUIModelAnimation {
public:
    cGUIBasicModelAnimation() = default;

    void Init(const Qv::Matrix_float& start, const Qv::Matrix_float& end);
    void Seek_(float t, Qv::Matrix_float& out) override;

    const Qv::Matrix_float& GetStart() const { return m_Start; }
    const Qv::Matrix_float& GetEnd() const { return m_End; }

private:
    Qv::Matrix_float m_Start = Qv::Matrix_float::identity;
    Qv::Matrix_float m_End = Qv::Matrix_float::identity;
};
