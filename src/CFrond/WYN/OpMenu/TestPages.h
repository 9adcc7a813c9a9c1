#pragma once
// The operator menu's test pages: the table's sound samples and display
// animations played on demand, and its flashers and lamps lit one at a time.
//
// GUISoundTester lists, at each focus, the samples that are no table
// (physical) sounds and are not marked "skipTest", and plays the selected
// one through the sound manager on enter (its keys answer false, so the menu
// sounds its refusal over nothing else). GUIDotmatrixAnimTester lists every
// display animation once, sorted by its short name, shows its rate, frames
// and sound, and plays it on enter, with its sound at its cue frame.
//
// GUIFlasherTester steps through the flashers and reports the chosen index
// ("activatedFlasherIdx"); the logic fires it. GUILightTester steps through
// the flashers or the other lamps and runs one of up to three lamp programs
// on the chosen one; enter switches program. Both take the lamps over from
// the light controllers while they have the focus and give them back when
// left with back ("leave").
//
// With an empty list no selection arithmetic runs and no element is read.
#include "CFrond/WYN/OpMenu/GUIParent.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/WYN/light.h"
#include "sfx_manager.h"

class AllLightController;
class DotmatrixAnimation;
class FRLight;
class SampleBase;

FR_OBJECT_PVP(FRObjectPVPFlash, Flash, "Flash");

class GUISoundTester : public GUIElement {
    FR_NODE(GUISoundTester, GUIElement);

    // The parent's selected index, two digits at least.
    FRUcs2 GetTag() override;
    // Takes the focus, selects the first sample and lists the testable
    // samples anew.
    void TakeFocus() override;
    // Stops the voice of the last enter and plays the selected sample
    // (nothing for a sample without a wave); false.
    bool Enter() override;
    // The previous / next sample, wrapping; false.
    bool Left() override;
    bool Right() override;
    // The lamps back to their controllers, the focus to the parent; true.
    bool Back() override;
    void Render(GUIDisplay& display) override;
    virtual int Len() { return samples.getCount(); }

    int selected = 0;
    SfxInstance voice;
    Qv::DynamicArray<SampleBase*> samples;
};

class GUIDotmatrixAnimTester : public GUIElement {
    FR_NODE(GUIDotmatrixAnimTester, GUIElement);

    // As an element; then every display animation joins the sorted list.
    void Initialize() override;
    FRUcs2 GetTag() override;
    // Takes the focus: the first animation, its text page.
    void TakeFocus() override;
    // While an animation plays: back to the text page, true. Otherwise it
    // plays the selected one, false (refused without animations).
    bool Enter() override;
    bool Left() override;
    bool Right() override;
    bool Back() override;
    // The text page, or the playing frame (over the text page with "top"),
    // the sound at its cue frame.
    void Render(GUIDisplay& display) override;

    // Starts the selected animation's movie from its first frame.
    void Play();
    // The text page: tags, index and name; rate, frames and sound.
    void DrawTxt(GUIDisplay& display);
    // The part of the node name after its last full stop, or, when that is
    // "Animation", after the full stop before it; empty without one.
    static Qv::PureString GetAnimName(const DotmatrixAnimation* animation);
    // Inserts at the first place whose name is not smaller (in front of an
    // equal one that the search meets).
    void Insert(DotmatrixAnimation* animation);

    bool soundPlayed = false;
    Qv::DynamicArray<DotmatrixAnimation*> animations;
    int selected = 0;
    int playing = 0;
};

class GUIFlasherTester : public GUIElement {
    FR_NODE(GUIFlasherTester, GUIElement);

    FRUcs2 GetTag() override;
    // Takes the focus and the lamps; lists the flashers (not "skipTest")
    // when the list is still empty; the first one selected.
    void TakeFocus() override;
    // Emits "activatedFlasherIdx" with the selection; true.
    bool Enter() override;
    bool Left() override;
    bool Right() override;
    // The lamps back, the focus to the parent, then "leave"; true.
    bool Back() override;
    void Render(GUIDisplay& display) override;

    // The slot "sortFlashers": by node name.
    void OnsortFlashers();

    Qv::DynamicArray<FRLight*> flashers;
    int selected = 0;

    static inline int s_activatedFlasherIdx = -1;
    static inline int s_leave = -1;
};

class GUILightTester : public GUIElement {
    FR_NODE(GUILightTester, GUIElement);

    // The numbers of the flashers ("flasher") or of the other lamps, without
    // those marked "skipTest".
    void PostInitialize() override;
    FRUcs2 GetTag() override;
    // Takes the focus and the lamps: the first lamp ("selected_light" 0),
    // the set programs, the first of them applied.
    void TakeFocus() override;
    // The next program (wrapping), applied; true.
    bool Enter() override;
    // The previous / next lamp (wrapping), "selected_light", applied; true.
    bool Left() override;
    bool Right() override;
    bool Back() override;
    void Render(GUIDisplay& display) override;

    // Every lamp held dark, "apply_prg" with the program index, then the
    // program on the selected lamp.
    void Apply();

    bool flasher = false;
    Flash* prg0 = nullptr;
    Flash* prg1 = nullptr;
    Flash* prg2 = nullptr;
    Qv::DynamicArray<int> lampNumbers;
    Qv::DynamicArray<Flash*> programs;
    int selected = 0;
    int programIndex = 0;

    static inline int s_leave = -1;
    static inline int s_apply_prg = -1;
    static inline int s_selected_light = -1;

private:
    FRLight* SelectedLamp();
};
