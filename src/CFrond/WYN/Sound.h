#pragma once
// The table's sounds as logic objects.
//
// A sample (SampleBase and its subclasses) names one sound file, registers
// it with the sound manager while the table loads and plays it on request,
// refusing a play that comes sooner after the last one than its repeat limit.
// Front objects drive samples from the logic: SampleInterface (play, play
// looped, stop, with a held handle), PositionedPlay (at a model node),
// JukeBox (the table's music), FRSfxInstance (a holder of a voice handle) and
// GrouppedSampleInterface (one winner per sound group and logic step, handed
// out by HandleGroups). Positioned sounds (DirectPositionedSoundBase,
// VoiceOver, DirectPositionedSound) play one at a time per table: a request
// while another one holds the table waits in a short queue that CheckStack
// serves once per logic step.
//
// Plays go through SfxManager::current() (the global sound manager unless a
// test puts another in place). The table's music and its positioned-sound
// state come from the engine's host (TableSoundHost); an engine without one
// plays positioned sounds as if the table were always free and ignores music
// requests. Table sounds never report errors: a refused or failed play gives
// an empty handle.
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "sfx_manager.h"

class FREngine;
class DirectPositionedSoundBase;

namespace Qv {
namespace Fp {
class Space;
}
} // namespace Qv

// A queued positioned-sound request.
struct DPSEntry {
    DirectPositionedSoundBase* sound = nullptr;
    float time = 0.0f;
};

// The table's positioned-sound state: the current sound, the handle of its
// voice (one use held) and the first-in first-out queue of requests. Not
// saved with the table.
class PositionedSoundState {
public:
    enum { kMaxQueued = 5 };

    int GetDPSStackSize() const { return m_Queue.getCount(); }
    // Removes and returns the oldest entry (an empty one when there is none).
    DPSEntry GetNextDPS();
    void PushDPS(const DPSEntry& entry) { m_Queue.add(entry); }
    // Forgets everything (a table that ends).
    void Clear();

    DirectPositionedSoundBase* current = nullptr;
    SfxInstance instance;

private:
    Qv::DynamicArray<DPSEntry> m_Queue;
};

// What the table host gives its sounds. The table host derives from FREngine
// and from this; the sounds find it with TableSoundHost::Of(engine).
class TableSoundHost {
public:
    virtual ~TableSoundHost();
    static TableSoundHost* Of(FREngine* engine);

    // A music request: the wave, or -1 for the table's own music.
    virtual void ChangeMusic(Sfx wave) = 0;
    virtual PositionedSoundState& GetPositionedSoundState() = 0;
};

// ---------------------------------------------------------------------------
// Samples

// "SampleBase": one sound of the table.
class SampleBase : public FRTarget {
    FR_NODE(SampleBase, FRTarget);

    // Registers "sample" (with ".xma" appended when it has no dot) with the
    // sound manager. A name that is not a plain relative file name is logged
    // and plays nothing.
    void AddToLoadRepository() override;
    // "LastPlayed" far in the past: the first play passes the repeat test.
    void Reset() override;

    virtual bool CheckPlayability();
    virtual SfxInstance Play();
    virtual SfxInstance PositionedPlay(Qv::Fp::Space* node);
    // A table (physical) sound; the operator menu's sound test leaves those
    // out. True in the base, so a plain sample stays out of the test.
    virtual bool IsPhysicalSound();

    void OnplayCheck();
    void Onplay() { Play(); }

    // The engine's logic time.
    float Now() const;

    float LastPlayed = 0.0f;
    bool skipTest = false;
    FRStr sample;
    float vol = 1.0f;
    // The sound manager's id of the wave; -1 for none.
    int sfx = -1;

    static inline int s_playCheckResult = -1;
};

FR_OBJECT_PVP(FRObjectPVPSampleBase, SampleBase, "SampleBase");

// "Sample": a sample with a repeat limit, on the effects voices (or, with
// "efx" false, on the table-sound voices).
class Sample : public SampleBase {
    FR_NODE(Sample, SampleBase);

    bool CheckPlayability() override;
    SfxInstance Play() override;
    SfxInstance PositionedPlay(Qv::Fp::Space* node) override;
    bool IsPhysicalSound() override { return !efx; }

    float maxRepeat = 0.0f;
    bool efx = true;

private:
    // The repeat test; an accepted play stamps "LastPlayed".
    bool Accept();
};

// "SampleInterface": plays, loops and stops a sample (queue 3). A restart of
// a looped sound happens at most once per enabling of the processing.
class SampleInterface : public FRProcessableTarget<3> {
    FR_NODE(SampleInterface, FRProcessableTarget<3>);

    void Reset() override;
    void Process(float dt) override;

    void Onplay();
    void Onstop();
    void OnplayLooped();
    void OnplayCheck();
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

    SampleBase* sample = nullptr;
    bool forceInstance = false;
    SfxInstance instance;
    bool looping = false;

    static inline int s_playCheckResult = -1;
};

// "PositionedPlay": plays its sample at a node of the table model.
class PositionedPlay : public FRTarget {
    FR_NODE(PositionedPlay, FRTarget);

    // Finds "geometry" in the table model; a name no node has leaves the
    // object inert (logged).
    void InitializeGeometry() override;
    void Onplay();

    SampleBase* sample = nullptr;
    FRStr geometry;
    Qv::Fp::Space* node = nullptr;
};

// "SfxInstance": a holder of one voice handle.
class FRSfxInstance : public FRTarget {
    FR_NODE(FRSfxInstance, FRTarget);

    void Onset(const SfxInstance& handle) { instance = handle; }
    // Stops the held voice and sets its stopped flag; the handle stays.
    void Onstop() { instance.stop(); }

    SfxInstance instance;
    static inline int s_changed = -1;
};

// "JukeBox": the table's music from a sample, and back.
class JukeBox : public FRTarget {
    FR_NODE(JukeBox, FRTarget);

    void Onplay();
    void Onrestore();

    SampleBase* sample = nullptr;
};

// ---------------------------------------------------------------------------
// Sound groups

// "GrouppedSampleInterface": requests its sample in its group; at the end of
// the logic step HandleGroups plays the strongest request of every group
// (the earlier of equal priorities), groups in ascending order. Groups are 0
// to 2^31 - 1; a request in another group is refused with "notPlay".
class GrouppedSampleInterface : public FRTarget {
    FR_NODE(GrouppedSampleInterface, FRTarget);

    // Gives the engine its (empty) group table.
    void Initialize() override;
    void Onplay();
    void OnplayCheck();

    // Hands out the winners of the engine's groups and empties its table.
    static void HandleGroups(FREngine* engine);
    // The requests of the engine's groups (group, request), in group order.
    static int PendingCount(FREngine* engine);
    // Drops the engine's group table with its requests: its table shuts
    // down, and no request may outlive the objects it points at.
    static void ForgetEngine(FREngine* engine);
    // Frees the group tables of every engine (program end).
    static void CleanupGlobalMemory();

    SampleBase* sample = nullptr;
    Qv::s64 soundGroup = INT64_MIN;
    Qv::s64 priority = INT64_MIN;

    static inline int s_notPlay = -1;
    static inline int s_playCheckResult = -1;
};

// ---------------------------------------------------------------------------
// Positioned sounds

// "DirectPositionedSoundBase": one at a time per table; a request while the
// table is busy waits up to "maxTimeOut" seconds in the table's queue.
class DirectPositionedSoundBase : public SampleBase {
    FR_NODE(DirectPositionedSoundBase, SampleBase);

    // The repeat gap from the object's own "maxRepeat" (0 without one).
    void Initialize() override;
    bool PostLoad() override { return Playing; }
    // A sound that was playing when the state was stored is reported stopped.
    void PostPostLoad() override;
    bool CheckPlayability() override;
    SfxInstance Play() override { return SfxInstance(); }
    bool IsPhysicalSound() override { return false; }

    // The table is free: below logic version 15 when its voice no longer
    // plays, from 15 when no positioned sound is current.
    bool CanPlay();
    // The repeat gap, then the table: accepted (stamped) when free, else
    // queued (at most 5 waiting; more are dropped).
    bool TryPlay();
    // Makes this the table's current sound with the handle.
    void StartPlay(const SfxInstance& handle);

    // The table host's check once per logic step: ends the current sound
    // when its voice has finished and starts the oldest waiting request that
    // has not timed out.
    static void CheckStack(FREngine* engine);

    bool Playing = false;
    float maxTimeOut = 2.0f;
    float repeatGap = 0.0f;

    static inline int s_startPlaying = -1;
    static inline int s_stopPlaying = -1;
};

// "VoiceOver": a positioned sound on the effects voices, at most once in
// "maxRepeat" (120) seconds.
class VoiceOver : public DirectPositionedSoundBase {
    FR_NODE(VoiceOver, DirectPositionedSoundBase);
    SfxInstance Play() override;

    float maxRepeat = 120.0f;
};

// "DirectPositionedSound": a positioned sound that passes eight channel
// volumes to the sound manager.
class DirectPositionedSound : public DirectPositionedSoundBase {
    FR_NODE(DirectPositionedSound, DirectPositionedSoundBase);
    SfxInstance Play() override;

    float maxRepeat = 0.0f;
    float volume_Chanel_FrontLeft = 1.0f;
    float volume_Chanel_FrontRight = 1.0f;
    float volume_Chanel_FrontCenter = 1.0f;
    float volume_Chanel_LowFreqEmiter = 0.0f;
    float volume_Chanel_RearLeft = 0.0f;
    float volume_Chanel_RearRight = 0.0f;
    float volume_Chanel_XtraLeft = 0.0f;
    float volume_Chanel_XtraRight = 0.0f;
};
