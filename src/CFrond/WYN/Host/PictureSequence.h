#pragma once
// Picture sequences: flip-book pictures on the playfield, over the table's
// picture-sequence gadget (Bigyo).
//
//   "BigyoManager"   owns the gadget, keeps which sequence is visible
//                    ("VisibleObj") and which parts of each were started
//                    ("BigyoStates", one bit per part), and rebuilds that
//                    picture after a load
//   "Bigyo"          one sequence: background and foreground frame files
//                    ("<base>0000.qvt", ...), rates, loop and part count; it
//                    draws on the manager's nodes ("<geometry_base>_00", ...)
//   "Bigyo_Classic"  a sequence with nodes of its own ("geometry_base")
//
// Sequences register with their manager when the table collects what it
// loads; the first one makes the gadget and hands it to the table. Only one
// sequence of a manager is visible at a time; "play" shows the sequence and
// starts one of its parts.
//
// Table data never stops the table: a sequence without a manager is not
// registered (one log line) and its slots do nothing; part and frame counts
// beyond FRBigyo::kMaxParts and kMaxFrames are cut there (one log line);
// "play" on a sequence without parts does nothing; parts from 32 on play but
// have no bit, so a load does not bring them back; after a load only the bits
// of parts a sequence has are replayed, and a visible index outside the
// sequences shows none.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

#include <climits>

class Bigyo;
class FRBigyo;

class BigyoManager : public FRTarget {
    FR_NODE(BigyoManager, FRTarget);

    static constexpr int kNone = INT_MIN;

    ~BigyoManager() override;

    // Deletes the gadget (the table lets it go first).
    void DestroyGeometry() override;
    void PreSave() override {}
    // Restarts the saved parts and shows the saved sequence.
    bool PostLoad() override;
    // Nothing visible, no part started.
    void Reset() override;

    // Makes the gadget on the first call; the sequence adds its entry.
    void RegisterBigyo(FRBigyo* sequence);
    // Records and starts the part and shows the sequence.
    void Play(FRBigyo* sequence, int part);
    // VisibleObj = index; the gadget shows it (none for an index past the
    // sequences; a negative index changes nothing on the gadget).
    void ShowSequence(int index);

    Bigyo* GetGadget() const { return gadget; }
    FRBigyo* GetSequence(int index) const;

    // Properties, in their order.
    int VisibleObj = kNone;
    Qv::DynamicArray<int> BigyoStates;
    FRStr geometry_base;

private:
    Qv::DynamicArray<FRBigyo*> sequences;
    Bigyo* gadget = nullptr;
};

FR_OBJECT_PVP(FRBigyoManagerPVP, BigyoManager, "BigyoManager");

class FRBigyo : public FRTarget {
    FR_NODE(FRBigyo, FRTarget);

    // Registers with the manager.
    void AddToLoadRepository() override;
    void Initialize() override {}
    // Adds the gadget entry over the manager's nodes and its frame files;
    // the entry's index.
    virtual int Create();

    // "setVisible", "ReSet", "play".
    void OnsetVisible();
    void OnReSet();
    void Onplay(const Qv::s64& part);

    // More parts or frames than these are not loaded (a picture sequence
    // of a table has a handful of parts and some hundred frames).
    static constexpr int kMaxParts = 100;
    static constexpr Qv::s64 kMaxFrames = 10000;

    // The number of parts (the low 32 bits of Foreground_NumOfParts), at
    // most kMaxParts.
    int PartCount() const
    {
        const Qv::s32 parts = static_cast<Qv::s32>(Foreground_NumOfParts);
        return parts > kMaxParts ? kMaxParts : parts;
    }
    int GetSequenceIndex() const { return sequenceIndex; }

    // Properties, in their order.
    BigyoManager* bigyoManager = nullptr;
    FRStr Background_base;
    Qv::s64 Background_frames = LLONG_MIN;
    float Background_FPS = -3.4028235e38f;
    FRStr Foreground_base;
    Qv::s64 Foreground_frames = LLONG_MIN;
    float Foreground_FPS = -3.4028235e38f;
    bool Foreground_looped = true;
    Qv::s64 Foreground_NumOfParts = LLONG_MIN;

protected:
    // The entry over the nodes "<base>_00", ...; its frame files.
    int CreateOver(const FRStr& nodeBase);

private:
    void Setup();
    // The frames of the property, at most kMaxFrames (logged when cut).
    Qv::s64 FrameCount(const char* property, Qv::s64 frames) const;

    int sequenceIndex = -1;
};

class FRBigyoClassic : public FRBigyo {
    FR_NODE(FRBigyoClassic, FRBigyo);

    // The entry over its own nodes.
    int Create() override;

    FRStr geometry_base;
};
