/*
 * Plays the table logic's sounds through the sound manager and decides which requests are heard.
 * AddToLoadRepository turns a sample's name into the number sfx, which the Play methods hand on
 * after their repeat check. Grouped requests are collected during a logic step, and HandleGroups
 * plays one winner per group. Voice-overs and direct positioned sounds share the host's
 * PositionedSoundState: one is current, later ones queue, and CheckStack ends the current one and
 * starts the next. Both of these static steps have to be called for the engine, or grouped
 * requests stay pending and queued sounds never start.
 */
#include "CFrond/WYN/Sound.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRGlobalMemoryHolderManager.h"
#include "CFrond/WYN/ElementHost.h"
#include "base/format.h"
#include "base/log.h"
#include "scene/space.h"
#include "table_path.h"

namespace {

// The sample's name as the sound manager takes it: with ".xma" appended
// when it has no dot.
class FRSamplePVP : public FRStringPVP {
public:
    FR_PVP_OVERLOADS(FRStringPVP);
    FRStr GetDefinition(int) override { return FRStr::Ref("SoundSampleSelector()"); }
};

} // namespace

// ---------------------------------------------------------------------------
// The table's positioned-sound state and host

DPSEntry PositionedSoundState::GetNextDPS()
{
    if (m_Queue.getCount() == 0)
        return DPSEntry();
    const DPSEntry first = m_Queue[0];
    m_Queue.removeAt(0);
    return first;
}

// Forgets the current sound and the waiting ones without a "stopPlaying" signal; the Playing flag
// of the sound that was current is not touched.
void PositionedSoundState::Clear()
{
    current = nullptr;
    instance.release();
    m_Queue.removeAll();
}

TableSoundHost::~TableSoundHost() = default;

TableSoundHost* TableSoundHost::Of(FREngine* engine)
{
    // Gives null for an engine that is no sound host, and for a null engine; the callers here test
    // for it.
    return dynamic_cast<TableSoundHost*>(engine);
}

// ---------------------------------------------------------------------------
// SampleBase

float SampleBase::Now() const
{
    // Without an engine the time stands at 0.
    return m_Engine ? m_Engine->GetTime() : 0.0f;
}

void SampleBase::AddToLoadRepository()
{
    const Qv::PureString name = sample.View();
    // A name that fails the check never reaches the sound manager. An empty one is passed over
    // without a log line, as a sample need not have a file.
    if (!isPlainTableFileName(name)) {
        if (!name.isEmpty())
            log_table.log_(Qv::LogWarning, "%n: the sample \"%n\" is not a plain relative file name; it plays nothing",
                           m_Name.View(), name);
        sfx = -1;
        return;
    }
    // "bell" is loaded as "bell.xma", while "bell.wav" keeps its name because a dot is found.
    Qv::String file;
    if (name.firstIndexOf(Qv::PureString(".")) >= 0)
        file = Qv::String(name);
    else
        file.format("%n.xma", name);
    sfx = SfxManager::current().addWave(file, SfxManager::StyleGame, -1);
}

void SampleBase::Reset()
{
    // Far enough in the past that the first play passes any ordinary repeat gap, even at time 0.
    LastPlayed = -1.0e9f;
}

bool SampleBase::CheckPlayability()
{
    return true;
}

// The base makes no sound: callers get an empty handle, which tests false.
SfxInstance SampleBase::Play()
{
    return SfxInstance();
}

SfxInstance SampleBase::PositionedPlay(Qv::Fp::Space*)
{
    return SfxInstance();
}

bool SampleBase::IsPhysicalSound()
{
    return true;
}

void SampleBase::OnplayCheck()
{
    EmitSignal(s_playCheckResult, CheckPlayability());
}

FR_NODE_BEGIN(SampleBase, "SampleBase")
    FR_PROP(LastPlayed, FRFloatPVP, 0.0f, 3);
    FR_PROP(skipTest, FRBoolPVP, false, 0);
    FR_PROP(sample, FRSamplePVP, "", 0);
    FR_PROP(vol, FRFloatPVP, 1.0f, 0);
    FR_SLOT("playCheck", OnplayCheck);
    FR_SLOT("play", Onplay);
    FR_SIGNAL(s_playCheckResult, "playCheckResult", "bool");
FR_NODE_END()

// ---------------------------------------------------------------------------
// Sample

bool Sample::CheckPlayability()
{
    return Now() - LastPlayed >= maxRepeat;
}

// Checks the gap and, on success, starts a new one. With maxRepeat 0.5 and a last play at 10.0, a
// request at 10.3 is refused and leaves LastPlayed alone; one at 10.5 is accepted, and the next
// can pass at 11.0.
bool Sample::Accept()
{
    const float now = Now();
    if (now - LastPlayed < maxRepeat)
        return false;
    LastPlayed = now;
    return true;
}

SfxInstance Sample::Play()
{
    if (!Accept())
        return SfxInstance();
    return SfxManager::current().play(sfx, vol, efx ? SfxManager::VoiceEffects : SfxManager::VoicePhysical, false);
}

SfxInstance Sample::PositionedPlay(Qv::Fp::Space* node)
{
    if (!Accept())
        return SfxInstance();
    // The position is read once, at the start of the sound; without a node it is the world origin.
    const Qv::Point3_float at = node ? node->getWorldMatrix().getTranslation() : Qv::Point3_float(0.0f, 0.0f, 0.0f);
    return SfxManager::current().play(sfx, vol, efx ? SfxManager::VoiceEffects : SfxManager::VoicePhysical, false,
                                      at);
}

FR_NODE_BEGIN(Sample, "Sample")
    FR_PROP(maxRepeat, FRFloatPVP, 0.0f, 0);
    FR_PROP(efx, FRBoolPVP, true, 3);
FR_NODE_END()

// ---------------------------------------------------------------------------
// SampleInterface

void SampleInterface::Onstop()
{
    if (instance) {
        instance.stop();
        instance.release();
    }
    DisableProcess();
}

void SampleInterface::Onplay()
{
    // Runs before the new play is tried, so a held sound is cut off even when the sample then
    // refuses because of its repeat gap.
    Onstop();
    if (!sample)
        return;
    SfxInstance played = sample->Play();
    if (forceInstance)
        instance = played;
}

void SampleInterface::OnplayLooped()
{
    Onstop();
    if (!sample)
        return;
    looping = true;
    instance = sample->Play();
}

void SampleInterface::OnplayCheck()
{
    // Without a sample the answer is a plain no, so a waiting rule moves on.
    EmitSignal(s_playCheckResult, sample ? sample->CheckPlayability() : false);
}

void SampleInterface::Process(float)
{
    if (instance && !instance.isPlaying())
        OnplayLooped();
}

void SampleInterface::Reset()
{
    Onstop();
    looping = false;
    ResetProcess();
}

FR_NODE_BEGIN(SampleInterface, "SampleInterface")
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP(sample, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(forceInstance, FRBoolPVP, false, 0);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SLOT("play", Onplay);
    FR_SLOT("stop", Onstop);
    FR_SLOT("playLooped", OnplayLooped);
    FR_SLOT("playCheck", OnplayCheck);
    FR_SIGNAL(s_playCheckResult, "playCheckResult", "bool");
FR_NODE_END()

// ---------------------------------------------------------------------------
// PositionedPlay, SfxInstance, JukeBox

void PositionedPlay::InitializeGeometry()
{
    // Cleared first, so that a failed lookup does not leave the node of an earlier model behind.
    // Onplay then does nothing.
    node = nullptr;
    ElementHost* host = ElementHost::Of(m_Engine);
    if (host && !geometry.View().isEmpty())
        node = host->FindTransformable(geometry.View());
    if (!node)
        log_table.log_(Qv::LogWarning, "%n: no node \"%n\" in the table model; it plays nothing", m_Name.View(),
                       geometry.View());
}

void PositionedPlay::Onplay()
{
    if (sample && node)
        sample->PositionedPlay(node);
}

FR_NODE_BEGIN(PositionedPlay, "PositionedPlay")
    FR_PROP(sample, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(geometry, FRStringPVP, "", 0);
    FR_SLOT("play", Onplay);
FR_NODE_END()

FR_NODE_BEGIN(FRSfxInstance, "SfxInstance")
    FR_SLOT("set", Onset, "SfxInstance");
    FR_SLOT("stop", Onstop);
    FR_SIGNAL(s_changed, "changed", "SfxInstance");
FR_NODE_END()

void JukeBox::Onplay()
{
    TableSoundHost* host = TableSoundHost::Of(m_Engine);
    if (host && sample)
        host->ChangeMusic(sample->sfx);
}

void JukeBox::Onrestore()
{
    if (TableSoundHost* host = TableSoundHost::Of(m_Engine))
        host->ChangeMusic(-1);
}

FR_NODE_BEGIN(JukeBox, "JukeBox")
    FR_PROP(sample, FRObjectPVPSampleBase, nullptr, 2);
    FR_SLOT("play", Onplay);
    FR_SLOT("restore", Onrestore);
FR_NODE_END()

// ---------------------------------------------------------------------------
// Sound groups

namespace {

// Per engine: the current winner of each group in this logic step, by
// ascending group, and the winners being played. Both lists keep their
// storage from step to step, so that a step's plays allocate nothing once
// the table has played its groups.
using GroupWinner = std::pair<Qv::s64, GrouppedSampleInterface*>;
// Between two calls of HandleGroups the list "playing" is empty and merely keeps storage in
// reserve. The entries are plain pointers and own nothing.
struct GroupTable {
    std::vector<GroupWinner> winners;
    std::vector<GroupWinner> playing;
};
// Null until an interface first needs it and again after CleanupGlobalMemory. Code that merely
// reads or erases tests the pointer itself instead of calling tables(), so it does not create the
// map.
std::map<FREngine*, GroupTable>* groupTables = nullptr;
bool groupCleanupRegistered = false;

std::map<FREngine*, GroupTable>& tables()
{
    if (!groupTables) {
        groupTables = new std::map<FREngine*, GroupTable>();
        FRGlobalMemoryHolderManager::RegisterOnce(&GrouppedSampleInterface::CleanupGlobalMemory,
                                                  groupCleanupRegistered);
    }
    return *groupTables;
}

} // namespace

void GrouppedSampleInterface::CleanupGlobalMemory()
{
    delete groupTables;
    groupTables = nullptr;
}

void GrouppedSampleInterface::Initialize()
{
    // Each interface requests one group at the most in a step: the lists
    // have room for all of the engine's interfaces.
    GroupTable& table = tables()[m_Engine];
    // Asking for one more than the present capacity makes each interface add at least one place:
    // after three of them there is room for three groups.
    table.winners.reserve(table.winners.capacity() + 1);
    table.playing.reserve(table.playing.capacity() + 1);
}

void GrouppedSampleInterface::OnplayCheck()
{
    EmitSignal(s_playCheckResult, sample ? sample->CheckPlayability() : false);
}

// Only enters the request; the sound starts in HandleGroups. "notPlay" tells of a sample that may
// not play now or a group out of range, which includes the default INT64_MIN of an interface whose
// group was never set. Losing to another request gives no signal.
void GrouppedSampleInterface::Onplay()
{
    if (!sample)
        return;
    // Valid groups are 0 to 2^31 - 1.
    if (!sample->CheckPlayability() || soundGroup < 0 || soundGroup > INT32_MAX) {
        EmitSignal(s_notPlay);
        return;
    }
    std::vector<GroupWinner>& winners = tables()[m_Engine].winners;
    // Finds the group's entry or the place where it belongs, so the list stays sorted and holds
    // one entry per group.
    const auto at = std::lower_bound(winners.begin(), winners.end(), soundGroup,
                                     [](const GroupWinner& entry, Qv::s64 group) { return entry.first < group; });
    if (at == winners.end() || at->first != soundGroup) {
        winners.insert(at, GroupWinner(soundGroup, this));
        return;
    }
    // A tie goes to the earlier request. With priorities 5, 5 and 7 in one group, the second
    // leaves the first in place and the third replaces it.
    if (at->second && at->second->priority >= priority)
        return;
    at->second = this;
}

void GrouppedSampleInterface::HandleGroups(FREngine* engine)
{
    if (!groupTables)
        return;
    auto found = groupTables->find(engine);
    if (found == groupTables->end())
        return;
    // Taken out first: a play may request again for the next step.
    GroupTable& table = found->second;
    std::vector<GroupWinner> playing;
    // Two swaps rotate the storage: the local list first takes the empty spare, then trades it for
    // the winners. The table is left with an empty winner list that still has room, and requests
    // made during the plays below go there.
    playing.swap(table.playing);
    playing.swap(table.winners);
    // Play checks the repeat gap again. If groups 1 and 4 won with the same Sample and its
    // maxRepeat is above 0, group 1 is heard and group 4 is refused, because the first play has
    // just set LastPlayed.
    for (const GroupWinner& entry : playing)
        if (entry.second && entry.second->sample)
            entry.second->sample->Play();
    // The storage goes back for the next step, unless a play made the
    // table forget the engine meanwhile.
    playing.clear();
    if (groupTables) {
        // Looked up anew because the reference "table" is dangling if a play led to ForgetEngine
        // or CleanupGlobalMemory.
        const auto again = groupTables->find(engine);
        if (again != groupTables->end())
            again->second.playing.swap(playing);
    }
}

// Requests still pending for the engine are dropped unplayed.
void GrouppedSampleInterface::ForgetEngine(FREngine* engine)
{
    if (groupTables)
        groupTables->erase(engine);
}

// Counts groups with a request, not requests: three interfaces asking for the same group count as
// one.
int GrouppedSampleInterface::PendingCount(FREngine* engine)
{
    if (!groupTables)
        return 0;
    auto found = groupTables->find(engine);
    return found == groupTables->end() ? 0 : static_cast<int>(found->second.winners.size());
}

FR_NODE_BEGIN(GrouppedSampleInterface, "GrouppedSampleInterface")
    FR_PROP(sample, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(soundGroup, FRInt64PVP, INT64_MIN, 0);
    FR_PROP(priority, FRInt64PVP, INT64_MIN, 0);
    FR_SLOT("play", Onplay);
    FR_SLOT("playCheck", OnplayCheck);
    FR_SIGNAL(s_notPlay, "notPlay", "void");
    FR_SIGNAL(s_playCheckResult, "playCheckResult", "bool");
FR_NODE_END()

// ---------------------------------------------------------------------------
// Positioned sounds

void DirectPositionedSoundBase::Initialize()
{
    // The property is declared by the derived nodes, each with its own default, so it is fetched
    // by name. The value is copied: a later change of "maxRepeat" has no effect until Initialize
    // runs again.
    repeatGap = GetProperty<float>(Qv::PureString("maxRepeat"), "float");
}

void DirectPositionedSoundBase::PostPostLoad()
{
    // Playing can come back set from a saved state, but nothing here starts the voice again. The
    // signal closes the "startPlaying" that the logic saw before the save.
    if (Playing)
        EmitSignal(s_stopPlaying);
    Playing = false;
}

// Tells whether the shared place is free; without a host there is nothing to share. Before logic
// version 15 the place is free as soon as the voice falls silent. From 15 on it stays taken until
// CheckStack has cleared the current sound, so a request in between queues behind the waiting
// ones.
bool DirectPositionedSoundBase::CanPlay()
{
    TableSoundHost* host = TableSoundHost::Of(m_Engine);
    if (!host)
        return true;
    PositionedSoundState& state = host->GetPositionedSoundState();
    if (m_Engine->GetLogicVersion() < 15)
        return !state.instance || !state.instance.isPlaying();
    return state.current == nullptr;
}

// Answers no while another sound holds the place, although a play at that moment would be queued.
bool DirectPositionedSoundBase::CheckPlayability()
{
    return Now() - LastPlayed >= repeatGap && CanPlay();
}

// True means the caller must start the voice now and call StartPlay. False covers both a refusal
// and a request put in the queue. A request inside the repeat gap is dropped, and so is one that
// meets a full queue.
bool DirectPositionedSoundBase::TryPlay()
{
    const float now = Now();
    if (now - LastPlayed < repeatGap)
        return false;
    if (CanPlay()) {
        // Set on a real start and not on queueing, so the gap of a queued sound runs from when it
        // is heard. If the same sound was queued twice, its second entry is normally refused by
        // that gap.
        LastPlayed = now;
        return true;
    }
    if (TableSoundHost* host = TableSoundHost::Of(m_Engine)) {
        PositionedSoundState& state = host->GetPositionedSoundState();
        if (state.GetDPSStackSize() < PositionedSoundState::kMaxQueued)
            state.PushDPS(DPSEntry{this, now});
    }
    return false;
}

void DirectPositionedSoundBase::StartPlay(const SfxInstance& handle)
{
    if (TableSoundHost* host = TableSoundHost::Of(m_Engine)) {
        PositionedSoundState& state = host->GetPositionedSoundState();
        // The place is taken before the signal goes out, so a sound that the logic plays in answer
        // to "startPlaying" finds it occupied and queues.
        state.current = this;
        state.instance = handle;
    }
    EmitSignal(s_startPlaying);
    Playing = true;
}

// Moves the shared place on once the current voice has ended. An empty handle counts as ended, so
// a sound whose voice did not start also gets its "stopPlaying" and does not block the queue.
void DirectPositionedSoundBase::CheckStack(FREngine* engine)
{
    TableSoundHost* host = TableSoundHost::Of(engine);
    if (!host)
        return;
    PositionedSoundState& state = host->GetPositionedSoundState();
    if (state.instance && state.instance.isPlaying())
        return;
    if (DirectPositionedSoundBase* ended = state.current) {
        // The place is freed before the signal, so the logic may start a new sound from
        // "stopPlaying". That sound goes ahead of the queue, and the test below then leaves the
        // queue as it is.
        state.current = nullptr;
        state.instance.release();
        ended->Playing = false;
        ended->EmitSignal(s_stopPlaying);
        if (state.current)
            return;
    }
    const float now = engine->GetTime();
    // Each pass removes one entry, so the loop ends. It goes on after an entry that is too old or
    // whose Play is refused, since neither sets a current sound.
    while (!state.current) {
        const DPSEntry entry = state.GetNextDPS();
        if (!entry.sound)
            return;
        // A request queued at 10.0 with maxTimeOut 2 still plays at 11.9; at 12.0 it is dropped
        // without a signal.
        if (entry.time + entry.sound->maxTimeOut > now)
            entry.sound->Play();
    }
}

FR_NODE_BEGIN(DirectPositionedSoundBase, "DirectPositionedSoundBase")
    FR_PROP(Playing, FRBoolPVP, false, 3).Versions(25, FRTargetDesc::kAllVersions);
    FR_PROP(maxTimeOut, FRFloatPVP, 2.0f, 3);
    FR_SIGNAL(s_startPlaying, "startPlaying", "void");
    FR_SIGNAL(s_stopPlaying, "stopPlaying", "void");
FR_NODE_END()

SfxInstance VoiceOver::Play()
{
    if (!TryPlay())
        return SfxInstance();
    SfxInstance handle = SfxManager::current().play(sfx, vol, SfxManager::VoiceEffects, false);
    StartPlay(handle);
    return handle;
}

// By default a voice-over that has started is refused for the next 120 units of engine time.
FR_NODE_BEGIN(VoiceOver, "VoiceOver")
    FR_PROP(maxRepeat, FRFloatPVP, 120.0f, 0);
FR_NODE_END()

SfxInstance DirectPositionedSound::Play()
{
    if (!TryPlay())
        return SfxInstance();
    // The overall volume is fixed at 1 and "vol" is not used; the level comes from the eight
    // channel volumes alone. By default the three front channels are at 1 and the others silent.
    SfxInstance handle = SfxManager::current().play(
        sfx, 1.0f, SfxManager::VoiceEffects, false, volume_Chanel_FrontLeft, volume_Chanel_FrontRight,
        volume_Chanel_FrontCenter, volume_Chanel_LowFreqEmiter, volume_Chanel_RearLeft, volume_Chanel_RearRight,
        volume_Chanel_XtraLeft, volume_Chanel_XtraRight);
    StartPlay(handle);
    return handle;
}

FR_NODE_BEGIN(DirectPositionedSound, "DirectPositionedSound")
    FR_PROP(maxRepeat, FRFloatPVP, 0.0f, 0);
    FR_PROP(volume_Chanel_FrontLeft, FRFloatPVP, 1.0f, 3);
    FR_PROP(volume_Chanel_FrontRight, FRFloatPVP, 1.0f, 3);
    FR_PROP(volume_Chanel_FrontCenter, FRFloatPVP, 1.0f, 3);
    FR_PROP(volume_Chanel_LowFreqEmiter, FRFloatPVP, 0.0f, 3);
    FR_PROP(volume_Chanel_RearLeft, FRFloatPVP, 0.0f, 3);
    FR_PROP(volume_Chanel_RearRight, FRFloatPVP, 0.0f, 3);
    FR_PROP(volume_Chanel_XtraLeft, FRFloatPVP, 0.0f, 3);
    FR_PROP(volume_Chanel_XtraRight, FRFloatPVP, 0.0f, 3);
FR_NODE_END()
