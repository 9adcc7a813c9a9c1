/*
 * Arbitrates resources shared by several owners by priority. Each interface node finds its owner
 * and resources through its reference properties and enters itself with both. Only when all
 * interfaces have done so can an owner's Initialize see its rivals and record which lower owners
 * it pauses. From then on activation, pausing and continuing drive each other: an owner that
 * starts pauses the lower ones, and one that stops lets them continue once none of their pausers
 * runs. Signals run their slots at once, so an owner's state can change in the middle of a method.
 */
#include "CFrond/Common/FRResource.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRGlobalMemoryHolderManager.h"
#include "base/embeddedstring.h"
#include "base/format.h"

// ---------------------------------------------------------------------------
// Resources

FRResource::~FRResource()
{
    interfaces.destroy();
    m_ResourceName.Clear();
}

void FRResource::AutoDump()
{
    for (FRResourceInterfaceBase* iface : interfaces) {
        FRResourceOwnerBase* owner = iface->GetCachedOwner();
        if (!owner)
            continue;
        owner->GetInterfaceForResource(this);
        if (!owner->IsRunning())
            owner->IsPausedAndActivated();
    }
}

// Exposes FRResource as a node interface, which is how InitializeResources recognises a resource
// among a node's references.
FR_NODE_BEGIN(FRResourceTarget, "ResourceTarget")
    FR_INTERFACE(FRResource);
FR_NODE_END()

// ---------------------------------------------------------------------------
// Interfaces

namespace {

// The node a reference property holds, or null. Node references are stored
// as pointers to node classes, whose node part starts the object.
FRTarget* frReferencedNode(FRTarget* node, const FRPropertyDesc& property)
{
    // Only an object provider's value is a node pointer; reading a bool or a number through the
    // cast below would yield a wild pointer.
    if (!property.m_Provider || !property.m_Provider->IsObject())
        return nullptr;
    // The getter gives the address of the property's value, hence the extra dereference.
    void* value = property.m_Getter._Call(node);
    return value ? *static_cast<FRTarget**>(value) : nullptr;
}

} // namespace

FRResourceOwnerBase* FRResourceInterfaceBase::GetCachedOwner()
{
    // Only a found owner is cached; while there is none, each call searches the properties again.
    if (m_CachedOwner)
        return m_CachedOwner;
    FRTarget* node = GetFRTarget();
    if (!node || !node->GetDesc())
        return nullptr;
    const int n = node->GetDesc()->GetPropertyCount();
    for (int i = 0; i < n; ++i) {
        FRTarget* ref = frReferencedNode(node, node->GetProperty(static_cast<unsigned>(i)));
        // The search runs on after a match, so of several owner references the last in property
        // order is kept.
        if (ref && ref->IsInstanceOf("ResourceOwnerBase"))
            m_CachedOwner = static_cast<FRResourceOwnerBase*>(ref);
    }
    return m_CachedOwner;
}

void FRResourceInterfaceBase::InitializeResources()
{
    // Registered but switched off: processing starts only through EnableProcess, which asks the
    // owner first.
    RegisterProcessable();
    DisableProcess();
    FRResourceOwnerBase* owner = GetCachedOwner();
    if (!owner)
        return; // without an owner nothing could arbitrate the resources
    FRTarget* node = GetFRTarget();
    const int n = node->GetDesc()->GetPropertyCount();
    for (int i = 0; i < n; ++i) {
        FRTarget* ref = frReferencedNode(node, node->GetProperty(static_cast<unsigned>(i)));
        FRResource* resource = ref ? ref->GetInterface<FRResource>() : nullptr;
        if (!resource)
            continue;
        // Entered on both sides: the resource's list lets owners find their rivals, the owner's
        // list drives allocation. An interface with two resources gets two entries. Nothing looks
        // for an earlier entry, so this must run once per interface.
        resource->interfaces.add(this);
        owner->entries.add(FRResourceEntry{resource, this});
    }
}

void FRResourceInterfaceBase::Allocate(FRResource*) {}
void FRResourceInterfaceBase::Deallocate(FRResource*) {}
// Exclusive unless overridden: the interface's owner then pauses lower owners that use the same
// resource.
bool FRResourceInterfaceBase::IsExclusive()
{
    return true;
}
void FRResourceInterfaceBase::Pause(bool) {}
void FRResourceInterfaceBase::Continue() {}

// A request made while the owner is not running is dropped, not remembered.
void FRResourceInterfaceBase::EnableProcess()
{
    FRResourceOwnerBase* owner = GetCachedOwner();
    if (owner && owner->IsRunning())
        EnableProcessInternal();
}

FR_NODE_BEGIN(FRResourceInterface, "ResourceInterface")
    FR_PROP(originalProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(processEnabled, FRBoolPVP, false, 2);
    FR_PROP(Owner, FRResourceOwnerPVP, nullptr, 0);
    // RunAuto looks up this property and AutoOff by their names, so a rename must be made there
    // too.
    FR_PROP(AutoOn, FRBoolPVP, false, 0);
    FR_PROP(AutoOff, FRBoolPVP, false, 0);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
FR_NODE_END()

FR_NODE_BEGIN(FRResourceInterfaceRo, "ResourceInterfaceRo")
    FR_PROP(Exclusive, FRBoolPVP, false, 2);
FR_NODE_END()

// ---------------------------------------------------------------------------
// Owners

FRResourceOwnerBase::~FRResourceOwnerBase()
{
    entries.destroy();
}

void FRResourceOwnerBase::Dump(bool)
{
    Qv::EmbeddedString<256> text;
    text.format("%n::%n", GetTypeName().View(), GetName().View());
}

FR_NODE_BEGIN(FRResourceOwnerBase, "ResourceOwnerBase")
FR_NODE_END()

FR_NODE_BEGIN(FakeResourceOwner, "FakeResourceOwner")
FR_NODE_END()

int FRResourceOwnerCompare::compare(FRResourceOwner* a, FRResourceOwner* b)
{
    // Compared rather than subtracted, because the priorities are 64-bit: a difference of
    // 4294967296 cut to a 32-bit int would read as equal.
    if (a->priority < b->priority)
        return -1;
    return b->priority < a->priority ? 1 : 0;
}

FRResourceOwner::~FRResourceOwner()
{
    // Leaves the engine's list, which the reports at the end of this file walk, so that no
    // dangling pointer stays there.
    if (m_Engine) {
        Qv::DynamicArray<FRResourceOwner*>& list = m_Engine->GetResourceOwners().m_Items;
        for (int i = 0; i < list.getCount(); ++i) {
            if (list[i] == this) {
                list.removeAt(i);
                break;
            }
        }
    }
    pausers.destroy();
    pausing.destroy();
}

// The link is kept at both ends: this owner needs to know whom to pause, the other whom to wait
// for.
void FRResourceOwner::RegisterPause(FRResourceOwnerBase* other)
{
    AddToPausing(other);
    other->AddToPausers(this);
}

// Two owners that share several resources are linked once per resource, so repeats are ignored
// here.
void FRResourceOwner::AddToPausers(FRResourceOwnerBase* other)
{
    for (FRResourceOwnerBase* p : pausers)
        if (p == other)
            return;
    pausers.add(other);
}

// Keeps the list in falling priority, so higher owners are paused and continued first. With 5 and
// 3 in the list, a new 4 stops the scan at index 1 and gives 5, 4, 3; an equal priority goes in
// front. The place is fixed on insertion and does not follow later priority changes.
void FRResourceOwner::AddToPausing(FRResourceOwnerBase* other)
{
    int i = 0;
    for (; i < pausing.getCount(); ++i) {
        if (pausing[i]->priority <= other->priority) {
            if (pausing[i] == other)
                return;
            break;
        }
    }
    pausing.addAt(i, other);
}

// An owner without pausers is always available.
bool FRResourceOwner::IsAvailable()
{
    for (FRResourceOwnerBase* p : pausers)
        if (p->IsRunning())
            return false;
    return true;
}

void FRResourceOwner::ContinueIfAvailable()
{
    if (IsAvailable())
        Continue();
}

// The first entry wins when several interfaces of this owner use the resource.
FRResourceInterfaceBase* FRResourceOwner::GetInterfaceResource(FRResource* resource)
{
    for (const FRResourceEntry& e : entries)
        if (e.resource == resource)
            return e.interface;
    return nullptr;
}

void FRResourceOwner::Initialize()
{
    if (m_Engine)
        m_Engine->GetResourceOwners().Insert(this);
    for (int i = 0; i < entries.getCount(); ++i) {
        const FRResourceEntry entry = entries[i];
        // It is this owner's interface that decides, not the rival's: a shared use here pauses
        // nobody over this resource.
        if (!entry.interface->IsExclusive())
            continue;
        Qv::DynamicArray<FRResourceInterfaceBase*>& shared = entry.resource->interfaces;
        for (int k = 0; k < shared.getCount(); ++k) {
            FRResourceOwnerBase* other = shared[k]->GetCachedOwner();
            // Strictly lower only, so owners of equal priority run side by side. Between 10 and 5
            // the link is made by the 10 alone, in its own Initialize.
            if (other && other != this && other->priority < priority)
                RegisterPause(other);
        }
    }
}

// Clears the state flags without sending signals; the pause links, the entries and the activation
// count stay.
void FRResourceOwner::Reset()
{
    Paused = false;
    Activated = false;
    StartSignalEmited = false;
    Allocated = false;
}

void FRResourceOwner::Onactivate()
{
    if (Activated)
        return;
    Activated = true;
    StartSignalEmited = false;
    // A delayed start comes through here again from Continue and is counted a second time.
    ++m_ActivationCount;
    if (IsAvailable()) {
        Allocate();
        EmitSignal(s_started);
        StartSignalEmited = true;
        AutoOn();
    } else {
        // Activated but waiting. Allocated stays false to tell Continue that this start is still
        // to be made, not resumed.
        Paused = true;
        Allocated = false;
        EmitSignal(s_delayedStart);
    }
}

void FRResourceOwner::Ondeactivate()
{
    // A slot on beforeStopped or stoped may deactivate the owner again; the guard ends that inner
    // call at once.
    if (m_DeactivationGuard != 0)
        return;
    m_DeactivationGuard = 1;
    if (Activated) {
        EmitSignal(s_beforeStopped);
        // Cleared before Deallocate, because the lower owners continued there ask this one whether
        // it is running.
        Activated = false;
        AutoOff();
        Deallocate();
        EmitSignal(s_stoped);
        --m_DeactivationGuard;
    } else {
        m_DeactivationGuard = 0;
    }
}

void FRResourceOwner::Allocate()
{
    Allocated = true;
    // Lower owners are paused with release first, so they have given up shared resources before
    // the interfaces here allocate them.
    for (int i = 0; i < pausing.getCount(); ++i)
        pausing[i]->Pause(true);
    for (int i = 0; i < entries.getCount(); ++i)
        entries[i].interface->Allocate(entries[i].resource);
}

void FRResourceOwner::Deallocate()
{
    // The reverse of Allocate: this owner's resources are released before lower owners may
    // continue and take them.
    for (int i = 0; i < entries.getCount(); ++i) {
        entries[i].interface->Deallocate(entries[i].resource);
        entries[i].interface->DisableProcess();
    }
    for (int i = 0; i < pausing.getCount(); ++i)
        pausing[i]->ContinueIfAvailable();
}

// Appends each interface once, in order of first entry, so one that holds two resources is paused
// or continued once rather than twice.
void FRResourceOwner::DistinctInterfaces(Qv::DynamicArray<FRResourceInterfaceBase*>& out)
{
    for (const FRResourceEntry& e : entries) {
        bool seen = false;
        for (FRResourceInterfaceBase* i : out)
            if (i == e.interface) {
                seen = true;
                break;
            }
        if (!seen)
            out.add(e.interface);
    }
}

void FRResourceOwner::Pause(bool release)
{
    if (Paused)
        return;
    // An idle owner only notes the pause, without signals, and Continue clears it just as quietly.
    if (!Activated) {
        Paused = true;
        return;
    }
    EmitSignal(s_beforePause);
    Paused = true;
    // Tested again because a slot on beforePause may have deactivated the owner, which has then
    // released everything already.
    if (!Activated)
        return;
    Qv::DynamicArray<FRResourceInterfaceBase*> distinct;
    DistinctInterfaces(distinct);
    for (FRResourceInterfaceBase* i : distinct)
        i->Pause(release);
    // Without release the interfaces pause but keep their resources.
    if (release)
        Deallocate();
    EmitSignal(s_Paused);
}

void FRResourceOwner::Continue()
{
    if (!Paused)
        return;
    Paused = false;
    if (!Activated)
        return;
    // The start was delayed, so it is made now. Say 5 was activated while 10 ran: when 10 stops, 5
    // gets here with Allocated false and goes through Onactivate, which sends started. Activated
    // is cleared first, or Onactivate would return at once.
    if (!Allocated) {
        Activated = false;
        Onactivate();
        return;
    }
    // An owner paused in mid-run takes its resources back, which also pauses the owners below it
    // again.
    Allocate();
    if (!StartSignalEmited) {
        EmitSignal(s_started);
        StartSignalEmited = true;
        AutoOn();
    }
    Qv::DynamicArray<FRResourceInterfaceBase*> distinct;
    DistinctInterfaces(distinct);
    for (FRResourceInterfaceBase* i : distinct)
        i->Continue();
    EmitSignal(s_continued);
}

// Calls the slot's handler directly with an empty payload, on interfaces whose bool property of
// the given name is set. It goes entry by entry, so an interface with two resources is called
// twice.
void FRResourceOwner::RunAuto(const char* property, const char* slot)
{
    for (int i = 0; i < entries.getCount(); ++i) {
        FRTarget* node = entries[i].interface->GetFRTarget();
        if (!node || node->FindProperty(property) < 0 || !node->GetProperty<bool>(property))
            continue;
        const int s = node->FindSlot(slot);
        if (s < 0)
            continue; // a type without the slot cannot switch itself
        node->GetDesc()->m_Slots[s].m_Handler._Call(node, FRTarget::VoidPayload());
    }
}

void FRResourceOwner::AutoOn()
{
    RunAuto("AutoOn", "setOn");
}

void FRResourceOwner::AutoOff()
{
    RunAuto("AutoOff", "setOff");
}

void FRResourceOwner::Dump(bool full)
{
    FRResourceOwnerBase::Dump(full);
    for (FRResourceOwnerBase* p : pausers)
        p->IsRunning();
}

FRResourceOwner::EngineMap& FRResourceOwner::GetEngineMap()
{
    // A function-local static is built on first use, so the map is ready even for calls made
    // during static initialisation.
    static EngineMap s_Map;
    return s_Map;
}

FRResourceOwner::EngineData& FRResourceOwner::GetRef(FREngine* engine)
{
    EngineMap& map = GetEngineMap();
    EngineData& data = map.GetRef(engine);
    // Set on every access, whether or not the engine already had an entry.
    map.m_Unsorted = true;
    return data;
}

void FRResourceOwner::CleanupGlobalMemory()
{
    // Frees the entries but not the map itself, which stays usable; an empty map counts as sorted.
    GetEngineMap().m_Entries.destroy();
    GetEngineMap().m_Unsorted = false;
}

namespace {
// Constant-initialised, so it is already false when the initialiser below registers the cleanup at
// program start.
bool s_frOwnerCleanupRegistered = false;
[[maybe_unused]] const bool kFrOwnerCleanup =
    FRGlobalMemoryHolderManager::RegisterOnce(&FRResourceOwner::CleanupGlobalMemory, s_frOwnerCleanupRegistered);
} // namespace

FR_NODE_BEGIN(FRResourceOwner, "ResourceOwner")
    FR_PROP(priority, FRInt64PVP, 0, 0);
    // The defaults of these four flags match what Reset restores.
    FR_PROP(Paused, FRBoolPVP, false, 2);
    FR_PROP(Activated, FRBoolPVP, false, 2);
    FR_PROP(StartSignalEmited, FRBoolPVP, false, 2);
    FR_PROP(Allocated, FRBoolPVP, false, 2);
    FR_PROP(godModeSaveChance, FRFloatPVP, 99.5f, 2);
    FR_SLOT("activate", Onactivate);
    FR_SLOT("deactivate", Ondeactivate);
    FR_SIGNAL(s_started, "started", "void");
    FR_SIGNAL(s_delayedStart, "delayedStart", "void");
    FR_SIGNAL(s_beforeStopped, "beforeStopped", "void");
    FR_SIGNAL(s_stoped, "stoped", "void");
    FR_SIGNAL(s_beforePause, "beforePause", "void");
    FR_SIGNAL(s_Paused, "Paused", "void");
    FR_SIGNAL(s_continued, "continued", "void");
FR_NODE_END()

// ---------------------------------------------------------------------------
// The engine's reports over its game modes

Qv::u32 FREngine::GetResourceOwnerCRC()
{
    const int n = m_ResourceOwners.GetCount();
    Qv::DynamicArray<Qv::s64> priorities;
    priorities.reserve(n);
    for (int i = 0; i < n; ++i)
        priorities.add(m_ResourceOwners[i]->priority);
    // An empty array has no element 0 to take the address of, so null is passed with count 0. Only
    // the priorities enter the checksum, in list order.
    return ResourceOwnerCRC(n ? &priorities[0] : nullptr, n);
}

Qv::u8* FREngine::GetResourceOwnerUsageReport(int& byteCount)
{
    const int n = m_ResourceOwners.GetCount();
    Qv::DynamicArray<Qv::s32> counts;
    counts.reserve(n);
    // Counts follow the same list order as the priorities in GetResourceOwnerCRC, so position i
    // means the same owner in both while the list is unchanged.
    for (int i = 0; i < n; ++i)
        counts.add(m_ResourceOwners[i]->GetActivationCount());
    return ResourceOwnerUsageReport(n ? &counts[0] : nullptr, n, byteCount);
}
