#pragma once
// The dot-matrix display on the table-logic side: the controller and the
// base of its layers.
//
// DotMatrix ("DotMatrix", one per table) is bound to the table's display
// device, fills the device's palette from its colour presets and keeps the
// running layers ordered by priority, highest first. Once a frame the host
// calls Process: every running layer does its work (ProcessDMI), the dot
// buffer is cleared and the layers paint it, highest first, until one claims
// the display (Display answers true). Layers that paint late (delayedPaint)
// are kept aside while walking and paint after the claimer, over everything
// painted before; from logic version 10 on the late layers paint lowest
// priority first. When the claimer changes, the previous one is cleared if
// it asks for that (ClearIfNotVisible).
//
// DMInterfaceBase ("DMInterfaceBase") is the base of every layer: its
// priority and run state, the controller it found at Initialize, and the
// virtual operations through which the controller and the other display
// objects drive a layer. The base itself paints nothing. A layer enters the
// controller's list with On; derived layers leave it themselves
// (DotMatrix::RemoveLayer). Without a "DotMatrix" object in the table a
// layer keeps its priority but never runs.
//
// Order of equal priorities: a layer switched on goes where a binary search
// over the priorities lands, in front of an equal one it meets; a change of
// priority sorts the whole list again with the engine's quicksort, which
// does not keep the order of equals. A layer that leaves the list during its
// own ProcessDMI makes the next one miss that frame's ProcessDMI.
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/Nodes/StateHolder.h"

class DMInterfaceBase;
class DotMatrixDevice;
class DotMatrixPalette;
class DotmatrixAnimation;
class Event;
class FRDotMatrixTextRef;
class FRFont;

// What the display objects need of their table: the subtitles switch that
// the display's animations read, and the platform code. A table host
// derives from FREngine and from DotMatrixHost; an engine that is no table
// (a logic-only test engine) has none: the switch is then not kept and the
// platform is 7.
class DotMatrixHost {
public:
    virtual ~DotMatrixHost();

    // The host whose engine this is; null for an engine that is no table.
    static DotMatrixHost* Of(FREngine* engine);
    // The platform code of the device (6 a phone, 7 a tablet), which picks
    // the animations' frame rates; 7 unless the host says otherwise.
    virtual int GetPlatform() const;

    // The table's display events by object name: an event enters at its
    // initialisation, replacing one of the same name; null for a name no
    // event has. The map lives as long as the host.
    Event* GetEvent(const Qv::PureString& name);
    void AddEvent(const FRStr& name, Event* event);
    // Points of a display event for the table's score board, at the model's
    // space of that name (none for an empty or unknown name). Nothing unless
    // the host has a score board.
    virtual void AddEventScore(Qv::s64 points, const Qv::PureString& space);

    bool subtitles = false;

private:
    FRMap<FRStr, Event*> m_Events;
};

// Layers by priority, highest first.
struct DMLayerPriorityOrder {
    static int compare(const DMInterfaceBase* a, const DMInterfaceBase* b);
};

class DotMatrix : public FRTarget {
    FR_NODE(DotMatrix, FRTarget);

    // The engine's single "DotMatrix" object, or null.
    static DotMatrix* Of(FREngine* engine);

    // Stores the device, creates the palette on it, selects preset 0 and
    // takes the buffer's size (128 x 32). The host calls it while the table
    // adds its resources, before any layer is initialised.
    void SetDMD(DotMatrixDevice* dmd);
    // Copies preset n, limited to 0..7, into the palette and makes it the
    // device's palette. Nothing before SetDMD.
    void SetDMDPalette(int n);
    // The layer's DMInit with this controller; the host links every layer
    // once, after all nodes are initialised.
    void LinkInterface(DMInterfaceBase* layer);
    // Sets the layer's priority and sorts the running layers again.
    void SetPriority(DMInterfaceBase* layer, int priority);
    // The frame: ProcessDMI of every running layer (the count read again
    // after each), then, with a device, the buffer cleared to 0 and
    // DisplayInterfaces.
    void Process();
    // Paints the running layers (see the file comment); the host also calls
    // it right after a stored table state is loaded. Nothing without a
    // device.
    void DisplayInterfaces();
    // The string laid out in the font into a text from the pool; the result
    // holds its only reference (FRFont.h). Without a font the text is empty.
    static FRDotMatrixTextRef Text(FRFont* font, const FRUcs2& string);
    // Into the table's subtitles switch.
    void SetSubtitles(bool on);
    // Has no effect.
    void EnablePriorityCheck() {}
    // DumpInterface of every running layer, in order.
    void Dump();
    // Forgets the claimer, so that the next one is taken without clearing it.
    void Reset() override;

    // --- the list of running layers (the layers keep it in step with Run)

    // Inserts the layer at the place a binary search over the priorities
    // finds: at an equal priority it meets, else before the first lower one.
    void InsertLayer(DMInterfaceBase* layer);
    // Takes the layer out of the list; false when it was not in it.
    bool RemoveLayer(DMInterfaceBase* layer);
    bool HasLayer(const DMInterfaceBase* layer) const;
    // Sorts the list by priority with the engine's quicksort.
    void SortLayers();

    DotMatrixDevice* device = nullptr;
    DotMatrixPalette* palette = nullptr;
    FRSortedArray<DMInterfaceBase*, DMLayerPriorityOrder> layers;
    // The late painters of the paint under way; emptied, never shrunk.
    Qv::DynamicArray<DMInterfaceBase*> delayedLayers;
    DMInterfaceBase* currentLayer = nullptr;
    Qv::s32 width = 0;
    Qv::s32 height = 0;

private:
    Qv::s32 FindLayer(const DMInterfaceBase* layer) const;
};

class DMInterfaceBase : public StateHolder {
    FR_NODE(DMInterfaceBase, StateHolder);

    // --- what the controller and the other display objects call

    // The handler of "setPriority": SetPriority with the value cut to int.
    virtual void OnsetPriority(const Qv::s64& priority);
    // Called once by DotMatrix::LinkInterface after all nodes are
    // initialised; the layer binds to the controller and resets its own
    // state. Nothing in the base.
    virtual void DMInit(DotMatrix* dmd);
    // Paints into the controller's device; true claims the display and stops
    // the painting of lower layers. False in the base.
    virtual bool Display(DotMatrix* dmd);
    // The frame's work of a running layer, before the buffer is cleared.
    virtual void ProcessDMI();
    // A display event addressed to this layer, with its text.
    virtual void ProcessEvent(Event* event, const FRUcs2& text);
    virtual void AnimsReset();
    virtual void AnimsAdd(DotmatrixAnimation* animation);
    virtual void AnimsRemove(DotmatrixAnimation* animation);
    // Drops everything the layer shows.
    virtual void Clear();
    // True when the layer has nothing to show; false in the base.
    virtual bool IsEmpty();
    // Whether the controller clears the layer when another one takes the
    // display from it; false in the base.
    virtual bool ClearIfNotVisible();
    // Diagnostic output, from DotMatrix::Dump.
    virtual void DumpInterface();

    // The setter of "Priority" (also called by the ball manager). Type-check
    // level 0 or below: stores it and, when running with a controller, sorts
    // the list again. Above: through the controller (which sorts whether or
    // not the layer runs), or only stored without one.
    void SetPriority(const int& priority);
    int* GetPriority() { return &Priority; }
    // Runs the layer: Run set and the layer inserted into the controller's
    // list. Nothing when it runs already or there is no controller.
    void On();

    // Finds the controller (the engine's "DotMatrix" object), applies the
    // priority and takes reset order 42.
    void Initialize() override;
    // After a stored state: sorts the list, brings the layer's membership in
    // line with Run, and from type-check level 1 applies the priority again.
    // False: no post-post-load.
    bool PostLoad() override;

    int Priority = 0;
    bool Run = false;
    FRResourceOwnerBase* Owner = nullptr;
    Qv::s64 priorityDelta = 0;
    bool userClearAllowed = false;
    bool stopProcess = true;
    bool delayedPaint = false;
    // The table's controller; null without one.
    DotMatrix* display = nullptr;
};

// References to a layer of any kind; a node of another class gives none.
FR_OBJECT_PVP(FRObjectPVPDMInterfaceBase, DMInterfaceBase, "DMInterfaceBase");
