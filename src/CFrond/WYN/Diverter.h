#pragma once
// Diverters ("Diverter"): a flap on a pivot that balls push aside, either of
// whose sides can be blocked so that it is a free flap, a one-way gate or a
// closed gate; and the interfaces through which game modes block and open
// the sides and hear the balls that hit the flap ("DiverterInterface").
//
// The flap's body turns about its model node's x axis: side 0 is the
// negative turn, side 1 the positive one. The body swings under the balls,
// gravity and friction in the physics sub-steps, stops short of a quarter
// turn and snaps back upright when it swings into a blocked side (a ball
// pushing it there bounces off).
//
// Blocking is kept in three places at once: the body's flag, the diverter's
// "State0"/"State1" and the interface's "Blocked0"/"Blocked1". The logic
// file's "State0"/"State1" reach the body only after a load of a stored
// table; the geometry starts with both sides open. An interface blocks and
// opens sides only while its game mode runs; when the mode continues after
// a pause the interface's own values are written back.
//
// Table data never stops the table: a diverter whose model node is missing
// goes without its body; an interface without "Resource" or "Owner" logs one
// line and does nothing.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"

class Diverter;

class FRDiverter : public FRResourceTarget {
    FR_NODE(FRDiverter, FRResourceTarget);

    FRDiverter() = default;
    ~FRDiverter() override;

    // Makes the body on the model node with the diverter's settings, both
    // sides open.
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    // The body's sides follow State0 and State1.
    bool PostLoad() override;

    // Blocks (true) or opens a side: the body's flag and State0/State1.
    void SetBlocked(int side, bool blocked);

    Diverter* GetBody() const { return body; }

    bool State0 = false;
    bool State1 = false;
    FRStr geometry;
    // Grams.
    float mass = 10.0f;
    float friction0 = 0.0f;
    float friction1 = 3.0f;
    float friction2 = 0.1f;
    float MomentOfInertiaInverse = 200000.0f;
    float CenterOfMass = 0.005f;
    float ContactRegistrationVelocity = 0.0f;

private:
    Diverter* body = nullptr;
};

FR_OBJECT_PVP(FRDiverterPVP, FRDiverter, "Diverter");

// "DiverterInterface": one game mode's hand on one diverter.
class DiverterInterface : public FRResourceInterface {
    FR_NODE(DiverterInterface, FRResourceInterface);

    // Binds to the diverter and the owner; one log line when either is
    // missing.
    void PreInitialize() override;
    // Both sides open everywhere, then processing as registered.
    void Reset() override;
    // The interface's Blocked0/Blocked1 to the diverter, whatever the mode.
    void Continue() override;
    // Reports the frame's contacts when the body listed any.
    void Process(float dt) override;

    // The side slots: act only while the mode runs.
    void Onside0_Open() { Block(0, false); }
    void Onside0_Block() { Block(0, true); }
    void Onside1_Open() { Block(1, false); }
    void Onside1_Block() { Block(1, true); }
    // One "contact" per ball of the body's list.
    void Contacted();

    static inline int s_contact = -1;

    bool Blocked0 = false;
    bool Blocked1 = false;
    FRDiverter* Resource = nullptr;

private:
    void Block(int side, bool blocked);
};
