#pragma once
// "ManualAnimationController" (sizes 2 to 64): a game mode drives one
// animated toy ("Resource") like a tape: free play, stop, one state's clip,
// a seek to a fraction of the current state's clip, a jump to a state's end
// pose or to the first frame of its clip, a replay, a speed. Every command
// acts only while the mode ("Owner") runs; "setSpeed" keeps the speed for
// the next command even then. It reports nothing.
//
// When the mode pauses the controller keeps the toy's state; when it
// continues the toy goes back to the last seek position ("Pos", 0 to 1), or
// to the end pose of that state when the last command was no seek.
// "blendTime" is only kept: blended replays use the toy's own.
//
// Without "Resource" (or with a node that is no toy) it logs one line and
// does nothing.
#include "CFrond/Common/FRResource.h"

class MechanicsBase;
class MechanicsBaseBase;

class ManualAnimationController : public FRResourceInterface {
    FR_NODE(ManualAnimationController, FRResourceInterface);

    // "Pos" before initialisation: the most negative float.
    static constexpr float kUnsetPos = -3.40282347e+38f;
    // "Pos" of no seek.
    static constexpr float kNoPos = -1.0f;

    void PreInitialize() override;
    // No seek position; the speed a reset brings back.
    void Initialize() override;
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    void Reset() override;
    void Process(float) override {}
    // Keeps the toy's state.
    void Pause(bool release) override;
    // Back to the seek position or the kept state's end pose, at speed.
    void Continue() override;

    // --- slots

    void Onplay();
    void Onstop();
    void OnplayClip(const Qv::s64& s);
    void Onseek(const float& x);
    void OnsetSpeed(const float& value);
    void OngotoState(const Qv::s64& s);
    void OngotoBegin(const Qv::s64& s);
    void Onrewind(const Qv::s64& s);
    void Onrewind_withBlend(const Qv::s64& s);

    // Properties, in their order (after the resource interface's).
    MechanicsBaseBase* Resource = nullptr;
    Qv::s64 SavedState = 0;
    float Pos = kUnsetPos;
    float speed = 1.0f;
    float blendTime = 0.0f;

private:
    // The toy when the mode runs; null otherwise (or without a toy).
    MechanicsBase* RunningToy();
    MechanicsBase* Toy();
    void Rewind(const Qv::s64& s, float blend);

    float initialSpeed = 1.0f;
};
