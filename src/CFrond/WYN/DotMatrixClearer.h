#pragma once
// The display clearer ("DotMatrixClearer"): wipes the layers that allow a
// user clear, in the order the controller paints them, up to the first that
// does not (unless such layers are passed over) or that stops the painting.
// The layers on the list when the clear begins are examined once each, in
// order, although clearing a classic layer takes it off the list; a
// render-driven layer's clear does nothing. Two arms, both up at once (two
// buttons held together), clear; each further "up" of an arm while the other
// is up clears again.
#include "CFrond/Common/FRTarget.h"

class DotMatrixClearer : public FRTarget {
    FR_NODE(DotMatrixClearer, FRTarget);

    // Both arms down.
    void Reset() override;

    void Onclear();
    void Onarm_1_up();
    void Onarm_1_down() { State1 = false; }
    void Onarm_2_up();
    void Onarm_2_down() { State2 = false; }

    bool State1 = false;
    bool State2 = false;
    bool ignore_unclearable_background_interfaces = false;
};
