#pragma once
// "Button": a switch or target the ball presses. A collider ("Collider") is
// its hit surface, an animated toy ("Mechanics") its moving part with two
// states (0 armed, 1 pressed), and an optional lamp list ("Lamps") shows
// whether it is armed, through the table's one GlobalLampOnOffHandler.
//
// A game mode ("Owner") arms it ("set" true: the toy to 0, the lamps blink
// once the toy is at or heading for 0) and disarms it ("set" false: the toy
// to 1, the lamps steady on). While armed the button watches the collider
// each frame (queue 2): a ball hitting while the toy rests in 0 fires
// "contact" once per ball and sends the toy to 1 ("stateChangeStart" 1); in
// the next frame, with the toy on its way, it reports "mechanicsSate" and
// "pressed" and either stops (lamps on) or, with "AutoOut", arms itself
// again. Hits while the toy moves or stands anywhere but in 0, or with
// "HitEnabled" false ("hitCheck"), are ignored.
//
// "set" while the mode does not run is kept and applied when it continues.
// A pause that releases resources sends the toy to 1; a pause switches the
// lamps off; the mode's release of its resources lets the handler release
// them. "onLamp" and "blinkLamp" false show those states dark.
//
// Table data never stops the table: without "Owner", "Collider" or a toy
// (a "Mechanics" that is no "MechanicsBaseX" counts as none) it logs one
// line and does nothing; without "Lamps" or a GlobalLampOnOffHandler its
// lamp steps are skipped.
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/Nodes/StateHolder.h"
#include "CFrond/WYN/AnimFinishedNotificationTarget.h"

class FRCollider;
class GlobalLampOnOffHandler;
class LampListBase;
class MechanicsBase;
class MechanicsBaseBase;

class Button : public StateHolder, public AnimFinishedNotificationTarget, public FRResourceInterfaceBase {
    FR_NODE(Button, StateHolder);

    // The animation-end list's priority of buttons.
    static constexpr int kNoticePriority = 20;

    // --- the lifecycle

    // Binds to its resources and owner; one log line when one is missing.
    void PreInitialize() override;
    // Reset; registers the lamps with the table's handler.
    void Initialize() override;
    // Told of the toy's clip ends.
    void PostInitialize() override;
    // Off, unarmed, lamps state 0, hits accepted.
    void Reset() override;

    // --- StateHolder: the toy's state

    Qv::s32 GetState() override;
    float GetStateF() override;

    // --- the resource interface

    FREngine* GetEngine() const override { return m_Engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    FRTarget* GetFRTarget() override { return this; }
    FRTarget* GetProcessableTarget() override { return this; }
    void Pause(bool release) override;
    void Continue() override;
    void Deallocate(FRResource* resource) override;

    // --- clip ends and the frame

    // While processing.
    bool NeedAnimNotification() override;
    // Reports the toy's state, and the press when it heads for 1.
    void AnimFinished(bool finished) override;
    void Process(float dt) override;

    // --- slots

    // "set", "setOn", "setOff".
    void Onset(const bool& on);
    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void OnhitCheck(const bool& enabled) { HitEnabled = enabled; }

    // The hit step: the contacts, then the toy to 1.
    void Contacted();

    static inline int s_pressed = -1;
    static inline int s_mechanicsSate = -1;
    static inline int s_stateChangeStart = -1;
    static inline int s_contact = -1;

    // Properties.
    bool originalProcessEnabled = false;
    bool processEnabled = false;
    FRResourceOwnerBase* Owner = nullptr;
    FRCollider* Collider = nullptr;
    MechanicsBaseBase* Mechanics = nullptr;
    bool LastProcessEnabled = false;
    bool On = false;
    int LampState = 0;
    bool HitEnabled = false;
    bool AutoOut = false;
    bool onLamp = true;
    bool blinkLamp = true;
    LampListBase* Lamps = nullptr;
    bool AutoOn = false;
    bool AutoOff = false;

private:
    MechanicsBase* Toy() const;
    // Owner, collider and toy are all there.
    bool Usable();
    void SendToy(int state);
    void LampOn();
    void LampBlink();
    // One "contact" per ball of the collider's list of the frame.
    void HandleContact();

    GlobalLampOnOffHandler* lampHandler = nullptr;
};
