#pragma once
// Point magnets: the element ("PointMagnet") and the interface through which
// a game mode switches it ("PointMagnetInterface").
//
// A magnet pulls the balls of its ball mask towards the position of its
// model node, in every physics sub-step, with its strength (0: off; a
// negative strength pushes). The logic has no per-frame work: it switches
// the strength and the mask. The element answers its state (1 while it pulls
// with a positive strength) to state-driven logic, and is tiltable: with
// tiltAutoDisable the tilt switches it off and no strength reaches it until
// the tilt ends; it stays off afterwards until an interface switches it on
// again.
//
// A game mode's interface holds the mode's wanted state, strength and ball
// mask and applies them while the mode runs; the last interface to act wins.
// Requests made while the mode does not run are kept and applied at the next
// "on" (or the mode's continue).
//
// Table data never stops the table: a magnet whose model node is missing goes
// without its record (one log line) and never pulls; an interface without
// "Resource" or "Owner" logs one line and does nothing.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/Nodes/StateHolder.h"
#include "CFrond/WYN/Tiltable.h"

namespace Physics {
class PointMagnet;
} // namespace Physics

// "PointMagnet": the element on the model node "geometry".
class FRPointMagnet : public StateHolder, public FRResource, public Tiltable {
    FR_NODE(FRPointMagnet, StateHolder);

    FRPointMagnet() = default;
    ~FRPointMagnet() override;

    // Makes the record (every ball, off) and hands it to the table.
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    // Off, not tilted, the balls 0 to 7.
    void Reset() override;
    void AutoDump() override { FRResource::AutoDump(); }
    FRTarget* GetFRTarget() override { return this; }

    // 1 while it pulls with a positive strength, else 0.
    Qv::s32 GetState() override;
    float GetStateF() override;

    // Not tilted; with tiltAutoEnable the current strength (0 after a tilt
    // that switched it off) goes to the record again.
    void TiltEnable() override;
    // With tiltAutoDisable: off, and tilted until TiltEnable.
    void TiltDisable() override;

    // The magnet pulls with the strength; nothing while tilted (or without a
    // record).
    void ApplyStrength(float strength);
    // The balls it pulls (bit i: ball i), also while tilted.
    void SetBallMask(Qv::u32 mask);

    float GetCurrentStrength() const { return currentStrength; }
    bool IsTiltEnabled() const { return tiltEnabled; }
    Physics::PointMagnet* GetRecord() const { return record; }

    // Properties, in their order.
    Qv::s64 BallAttractBitsSave = 0;
    bool tiltAutoDisable = true;
    bool tiltAutoEnable = false;
    FRStr geometry;

private:
    Physics::PointMagnet* record = nullptr;
    float currentStrength = 0.0f;
    bool tiltEnabled = false;
};

FR_OBJECT_PVP(FRPointMagnetPVP, FRPointMagnet, "PointMagnet");

// "PointMagnetInterface": one game mode's wishes for one magnet.
class PointMagnetInterface : public FRResourceInterface {
    FR_NODE(PointMagnetInterface, FRResourceInterface);

    // Binds to the magnet and the owner; one log line when either is
    // missing.
    void PreInitialize() override;
    // Off; the strength and mask of the logic file are kept as initial.
    void Initialize() override;
    // Off, the initial strength and mask, the processing reset.
    void Reset() override;
    // The magnet off while the owner runs; State is kept.
    void Pause(bool release) override;
    // "on" again when State, else off.
    void Continue() override;
    // The owner lets the magnet go: off, whatever the owner does.
    void Deallocate(FRResource* resource) override;

    // "on", "setOn": State true; while the owner runs the magnet pulls with
    // the strength and the mask.
    void Onon();
    // "off", "setOff": State false; while the owner runs the magnet stops.
    void Onoff();
    // The mask (its low 32 bits), one ball's bit (balls 0 to 31; other
    // numbers change no bit), the strength; each applied at once when State.
    void OnsetBallAttractBits(const Qv::s64& bits);
    void OnsetAttractOnBall(const Qv::s64& ball);
    void OnunsetAttractOnBall(const Qv::s64& ball);
    void OnsetStrength(const float& value);

    // Properties, in their order.
    bool State = false;
    Qv::s64 ballAttractBits = 255;
    FRPointMagnet* Resource = nullptr;
    float strength = 1.0f;

private:
    // The magnet pulls with the strength, when the owner runs.
    void ApplyWhileRunning(float value);
    void ChangeBall(const Qv::s64& ball, bool on);

    float initialStrength = 1.0f;
    Qv::s64 initialBallAttractBits = 255;
};
