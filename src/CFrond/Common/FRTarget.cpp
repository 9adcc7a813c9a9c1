/*
 * Implements the common base of the logic nodes: creation from a type name, initialization phases,
 * lookup by name, signal connections, and the saving, loading and checking of property values. The
 * class descriptor drives most of this: its property list supplies the getters, setters and
 * providers, and its order is the order of a stored record. Setup has to run first, since it sets
 * the engine, descriptor, member count and connection array that the other methods read. Save,
 * Load and CheckStored agree on a record because they share one test of which properties belong to
 * it.
 */
#include "CFrond/Common/FRTarget.h"

#include <cstring>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "base/syserror.h"

// One per thread, so engines on different threads do not replace each other's allocator;
// SetAllocator must run on the thread that then creates the nodes.
thread_local FRBlockAllocator* FRTarget::m_Allocator = nullptr;
constinit thread_local FREmissionNesting g_FREmissionNesting __attribute__((tls_model("initial-exec"))) = {0};

// ---------------------------------------------------------------------------
// BitField

template<int N>
void BitField<N>::Save(DataBufferIOHandler& handler, int n) const
{
    if (n < 0 || n > kBytes)
        n = kBytes;
    if (n > 0 && static_cast<unsigned>(n) <= handler.GetRemaining())
        handler.WriteRaw(m_Bytes, static_cast<unsigned>(n));
}

template<int N>
void BitField<N>::Load(DataBufferIOHandler& handler, int n)
{
    if (n < 0 || n > kBytes)
        n = kBytes;
    // A short buffer is no error here: the bytes that remain are read and the rest of the field
    // keeps its contents.
    const unsigned remaining = handler.GetRemaining();
    const unsigned count = static_cast<unsigned>(n) < remaining ? static_cast<unsigned>(n) : remaining;
    if (count > 0)
        handler.ReadRaw(m_Bytes, count);
}

template class BitField<1024>;

// ---------------------------------------------------------------------------
// Construction and memory

FRTarget::FRTarget()
    : m_Engine(nullptr), m_Desc(nullptr), m_PhaseFlags(0), m_RefCount(0), m_PostPostLoadPriority(0),
      m_ResetPriority(kDefaultResetPriority), m_MemberCount(0), m_TableIndex(kNoIndex), m_Connections(nullptr),
      m_ConnectionCount(0), m_ConnectorTable(nullptr)
{
}

FRTarget::~FRTarget()
{
    // The array came from the engine's allocator, so it is only forgotten here, not deleted.
    m_Connections = nullptr;
    m_ConnectionCount = 0;
    m_Name.Clear();
}

void FRTarget::SetAllocator(FREngine* engine)
{
    m_Allocator = engine;
}

void* FRTarget::AllocateMemory(unsigned long size)
{
    Qv::fatalUnless(m_Allocator != nullptr, "logic node created without an engine");
    Qv::fatalUnless(size <= 0xFFFFFFF0ul, "logic node too large");
    return m_Allocator->AllocateMemory(static_cast<unsigned>(size));
}

void FRTarget::AddToLoadRepository() {}
void FRTarget::PreInitialize() {}
void FRTarget::InitializeGeometry() {}
void FRTarget::DestroyGeometry() {}
void FRTarget::Initialize() {}
void FRTarget::PostInitialize() {}
void FRTarget::PreSave() {}
void FRTarget::PostSave() {}
void FRTarget::PreLoad() {}
bool FRTarget::PostLoad()
{
    return false;
}
void FRTarget::PostPostLoad() {}
void FRTarget::Reset() {}
void FRTarget::AutoDump() {}

bool FRTarget::IsPropertySerializable(const FRPropertyDesc& property)
{
    return property.IsSaved();
}

FRTarget* FRTarget::Create(FREngine* engine, const Qv::PureString& type, const Qv::PureString& name,
                           bool initialize)
{
    FRTargetDesc* desc = nullptr;
    int count = 0;
    if (!FindType(type, desc, count) || !desc->m_Create)
        return nullptr;
    return desc->m_Create(engine, desc, count, FRStr::Ref(name), initialize);
}

FRTarget* FRTarget::InitTarget(FREngine* engine, FRTarget* node, FRTargetDesc* desc, int memberCount,
                               const FRStr& name, bool initialize)
{
    if (!node)
        return nullptr;
    // Setup comes before the phases because their hooks may use the engine and the descriptor.
    // With initialize false the phases stay pending for later Check calls; geometry is not
    // initialized here in either case.
    node->Setup(engine, desc, memberCount, name);
    if (initialize) {
        node->CheckPreInitialized();
        node->CheckInitialized();
        node->CheckPostInitialized();
    }
    return node;
}

int FRTarget::LimitMemberCount(const FRTargetDesc* desc, int memberCount)
{
    // Without a class limit the bound is 65535, the most the 16-bit m_MemberCount can hold. With a
    // limit of 8, a count of 12 gives 8 and -3 gives 0.
    const int count = memberCount < 0 ? 0 : memberCount;
    const int limit = desc && desc->m_MemberLimit > 0 ? desc->m_MemberLimit : 0xFFFF;
    return count > limit ? limit : count;
}

void FRTarget::Setup(FREngine* engine, FRTargetDesc* desc, int memberCount, const FRStr& name)
{
    m_Engine = engine;
    m_Desc = desc;
    m_ConnectorTable = engine ? &engine->GetConnectors() : nullptr;
    m_Name.Set(name);
    // A count from a type name may exceed the member arrays the class
    // indexes: keep it within the class's limit.
    m_MemberCount = static_cast<Qv::u16>(LimitMemberCount(desc, memberCount));
    const int signals = desc ? desc->m_Signals.getCount() : 0;
    if (signals > 0 && engine) {
        // One 16-bit entry per signal; the 0xFF fill makes each start as 0xFFFF until Connect
        // stores a connector position there.
        m_Connections = static_cast<Qv::u16*>(engine->AllocateMemory(2u * static_cast<unsigned>(signals)));
        std::memset(m_Connections, 0xFF, 2u * static_cast<unsigned>(signals));
        m_ConnectionCount = signals;
    } else {
        m_Connections = nullptr;
        m_ConnectionCount = 0;
    }
    if (!desc)
        return;
    // Defaults go in through the setters before a phase can run. The member index is not tested,
    // so members beyond m_MemberCount get theirs too.
    for (const FRPropertyDesc& p : desc->m_Properties) {
        if (p.m_Provider)
            p.m_Setter._Call(this, p.m_Provider->GetDefaultValue());
    }
}

int FRTarget::AddRef()
{
    Qv::fatalUnless(m_RefCount < 127, "logic node reference count overflow");
    return ++m_RefCount;
}

int FRTarget::RemoveRef()
{
    // The count is kept in a local because the member cannot be read once the node is deleted. A
    // node starts at zero, so it needs an AddRef before its first RemoveRef.
    const int count = --m_RefCount;
    if (count == 0)
        delete this;
    return count;
}

// ---------------------------------------------------------------------------
// Phases

void FRTarget::CheckPreInitialized()
{
    // The flag is set only after the hook returns, so a hook must not call its own Check method,
    // which would enter it again. The same holds for the three phases below.
    if (!(m_PhaseFlags & kPhasePreInitialized))
        PreInitialize();
    m_PhaseFlags |= kPhasePreInitialized;
}

void FRTarget::CheckGeometryInitialized()
{
    if (!(m_PhaseFlags & kPhaseGeometryInitialized))
        InitializeGeometry();
    m_PhaseFlags |= kPhaseGeometryInitialized;
}

void FRTarget::CheckInitialized()
{
    if (!(m_PhaseFlags & kPhaseInitialized))
        Initialize();
    m_PhaseFlags |= kPhaseInitialized;
}

void FRTarget::CheckPostInitialized()
{
    if (!(m_PhaseFlags & kPhasePostInitialized))
        PostInitialize();
    m_PhaseFlags |= kPhasePostInitialized;
}

void FRTarget::CheckGeometryDestroyed()
{
    if (m_PhaseFlags & kPhaseGeometryInitialized)
        DestroyGeometry();
    m_PhaseFlags = static_cast<Qv::u8>(m_PhaseFlags & ~kPhaseGeometryInitialized);
}

// ---------------------------------------------------------------------------
// Reflection

int FRTarget::FindProperty(const Qv::PureString& name, bool) const
{
    if (!m_Desc)
        return -1;
    const Qv::DynamicArray<FRPropertyDesc>& list = m_Desc->m_Properties;
    for (Qv::s32 i = 0; i < list.getCount(); ++i) {
        if (list[i].m_Name.View() == name)
            return i;
    }
    return -1;
}

int FRTarget::FindSlot(const Qv::PureString& name, bool) const
{
    if (!m_Desc)
        return -1;
    const Qv::DynamicArray<FRSlotDesc>& list = m_Desc->m_Slots;
    for (Qv::s32 i = 0; i < list.getCount(); ++i) {
        if (list[i].m_Name.View() == name)
            return i;
    }
    return -1;
}

int FRTarget::FindSignal(const Qv::PureString& name, bool) const
{
    if (!m_Desc)
        return -1;
    const Qv::DynamicArray<FRSignalDesc>& list = m_Desc->m_Signals;
    for (Qv::s32 i = 0; i < list.getCount(); ++i) {
        if (list[i].m_Name.View() == name)
            return i;
    }
    return -1;
}

void* FRTarget::GetPropertyPointer(unsigned index)
{
    // The unsigned index turns the -1 of a failed FindProperty into a huge number, so one
    // comparison refuses it as well.
    if (!m_Desc || index >= static_cast<unsigned>(m_Desc->m_Properties.getCount()))
        return nullptr;
    return m_Desc->m_Properties[static_cast<Qv::s32>(index)].m_Getter._Call(this);
}

FRSlotDesc FRTarget::GetSlot(unsigned index) const
{
    if (!m_Desc || index >= static_cast<unsigned>(m_Desc->m_Slots.getCount()))
        return FRSlotDesc();
    return m_Desc->m_Slots[static_cast<Qv::s32>(index)];
}

FRSignalDesc FRTarget::GetSignal(unsigned index) const
{
    if (!m_Desc || index >= static_cast<unsigned>(m_Desc->m_Signals.getCount()))
        return FRSignalDesc();
    return m_Desc->m_Signals[static_cast<Qv::s32>(index)];
}

bool FRTarget::DuplicateCheck(const FRStr& name)
{
    if (!m_Engine)
        return true;
    return m_Engine->SetItemOwner(*this, name, m_Engine->GetCheckLevel1() < 7);
}

const FRStr& FRTarget::GetTypeName() const
{
    static const FRStr empty;
    return m_Desc ? m_Desc->m_Name : empty;
}

// ---------------------------------------------------------------------------
// Signals

const FRConnector FRTarget::s_EmptyConnection;

void* FRTarget::VoidPayload()
{
    // Zeroed and wide enough for any basic value, so a slot of a value type
    // fed by a signal without one reads zeros, never past the payload.
    alignas(16) static unsigned char s_Zero[32] = {};
    return s_Zero;
}

// A void slot takes a signal of any type. The other way round, a void signal can feed just the
// four types listed, which then read the zeros of VoidPayload: void to float connects, float to
// bool does not.
bool FRTarget::IsConnectable(const FRStr& signalType, const FRStr& slotType)
{
    if (signalType == slotType || slotType == "void")
        return true;
    return signalType == "void" &&
           (slotType == "bool" || slotType == "Qv::s64" || slotType == "float" || slotType == "FRUcs2");
}

Qv::String FRTarget::RefusedConnectionText(const Qv::PureString& sourceName, const FRTarget& source,
                                           const Qv::PureString& signal, const Qv::PureString& targetName,
                                           const FRTarget& target, const Qv::PureString& slot)
{
    Qv::String message;
    const int signalIndex = source.FindSignal(signal);
    const int slotIndex = target.FindSlot(slot);
    if (signalIndex < 0) {
        message.format("'%n' (%n) has no signal '%n'", sourceName, source.GetTypeName().View(), signal);
    } else if (slotIndex < 0) {
        message.format("'%n' (%n) has no slot '%n'", targetName, target.GetTypeName().View(), slot);
    } else {
        // GetSignal returns by value; binding a reference to a member of the temporary keeps the
        // descriptor alive until the end of the block.
        const FRStr& from = source.GetSignal(static_cast<unsigned>(signalIndex)).m_ArgType;
        const FRStr& to = target.GetSlot(static_cast<unsigned>(slotIndex)).m_ArgType;
        if (!IsConnectable(from, to)) {
            const Qv::PureString fromText = from.View();
            const Qv::PureString toText = to.View();
            const Qv::FormatParameter names[] = {sourceName, signal, fromText, targetName, slot, toText};
            message.formatv("'%n'.%n (%n) cannot feed '%n'.%n (%n)", 6, names);
        } else {
            message = "too many connections";
        }
    }
    return message;
}

// Joins a signal to a slot by adding a connector to the source's engine and storing its position
// under the signal's index. The descriptors passed in serve only for their indexes. When it
// returns false, the source's connection array is unchanged.
bool FRTarget::Connect(FRTarget* source, const FRSignalDesc& signal, FRTarget* target, const FRSlotDesc& slot,
                       unsigned)
{
    if (!source || !target || signal.m_Index < 0 || slot.m_Index < 0)
        return false;
    FREngine* engine = source->m_Engine;
    // A signal index below m_ConnectionCount also proves that source->m_Desc is set, because Setup
    // takes that count from the descriptor's signals. Hence only the target's descriptor is
    // tested.
    if (!engine || signal.m_Index >= source->m_ConnectionCount || !target->m_Desc ||
        slot.m_Index >= target->m_Desc->m_Slots.getCount())
        return false;
    // The types and the handler as the two classes declare them.
    const FRSlotDesc& own = target->m_Desc->m_Slots[slot.m_Index];
    if (own.m_Handler.IsEmpty() || !IsConnectable(source->m_Desc->m_Signals[signal.m_Index].m_ArgType, own.m_ArgType))
        return false;
    const int position = engine->AddConnector(
        FRConnector(target, static_cast<unsigned>(signal.m_Index), static_cast<unsigned>(slot.m_Index), own.m_Handler));
    if (position < 0)
        return false;
    source->m_Connections[signal.m_Index] = static_cast<Qv::u16>(position);
    return true;
}

bool FRTarget::Connect(FRTarget* source, const Qv::PureString& signal, FRTarget* target, const Qv::PureString& slot,
                       unsigned position)
{
    if (!source || !target)
        return false;
    // A failed lookup needs no test of its own: -1 becomes an out-of-range index, and the default
    // descriptor it yields is left to the index tests of the overload above.
    return Connect(source, source->GetSignal(static_cast<unsigned>(source->FindSignal(signal))), target,
                   target->GetSlot(static_cast<unsigned>(target->FindSlot(slot))), position);
}

bool FRTarget::Connect(FRTarget* source, int signal, FRTarget* target, int slot, unsigned position)
{
    if (!source || !target)
        return false;
    return Connect(source, source->GetSignal(static_cast<unsigned>(signal)), target,
                   target->GetSlot(static_cast<unsigned>(slot)), position);
}

// ---------------------------------------------------------------------------
// Values and records

bool FRTarget::IsPropertySerializableStatic(const FRTargetDesc& desc, const FRPropertyDesc& property,
                                            unsigned version)
{
    return property.IsSaved() && desc.IsInVersion(version) && property.IsInVersion(version);
}

bool FRTarget::IsPropertySerializable(const FRPropertyDesc& property, unsigned version)
{
    // Decides which properties own a bit in a record. With m_MemberCount 4, members 0 to 3 can
    // pass and member 4 cannot. m_Desc is read without a test, so callers must have checked it.
    return IsPropertySerializable(property) && property.m_MemberIndex < static_cast<int>(m_MemberCount) &&
           property.IsSaved() && m_Desc->IsInVersion(version) && property.IsInVersion(version);
}

bool FRTarget::IsHotseatSaveMode() const
{
    return m_Engine && m_Engine->CheckUserFlag(FRStr::Ref("HotseatSaveMode"));
}

bool FRTarget::IsHotseatSerializable(const FRPropertyDesc& property, bool skipHotseat) const
{
    if (!property.IsSaved())
        return false;
    return !skipHotseat || !IsHotseatSaveMode();
}

int FRTarget::GetSerializableProprtyNum(unsigned version)
{
    if (!m_Desc)
        return 0;
    // This count fixes the length of the bit field, so it has to come out the same when saving and
    // loading: 16 properties take (16 + 7) / 8 = 2 bytes, 17 take 3.
    int n = 0;
    for (const FRPropertyDesc& p : m_Desc->m_Properties)
        n += IsPropertySerializable(p, version) ? 1 : 0;
    return n;
}

void FRTarget::SetPropertiesToDefault(bool onlySerializable)
{
    if (!m_Desc)
        return;
    for (const FRPropertyDesc& p : m_Desc->m_Properties) {
        if (!p.m_Provider || (onlySerializable && !IsPropertySerializable(p)))
            continue;
        p.m_Setter._Call(this, p.m_Provider->GetDefaultValue());
    }
}

void FRTarget::Save(DataBufferIOHandler& handler, unsigned version)
{
    if (!m_Desc)
        return;
    // A record is one bit per serializable property, then only the values that differ from their
    // defaults. If properties 0 and 9 of 10 differ, 2 bytes with bits 0 and 9 set come first and
    // two values follow.
    const int n = GetSerializableProprtyNum(version);
    BitField<1024> bits;
    const unsigned start = handler.GetPosition();
    // Room for the bit field, written once the values are known.
    handler.SetPosition(start + static_cast<unsigned>((n + 7) / 8));
    int k = 0;
    for (const FRPropertyDesc& p : m_Desc->m_Properties) {
        if (!IsPropertySerializable(p, version))
            continue;
        void* value = p.m_Getter._Call(this);
        if (value && p.m_Provider && p.m_Provider->Compare(value, p.m_Provider->GetDefaultValue()) != 0) {
            if (k < 1024)
                bits.Set(k);
            p.m_Provider->SaveValue(handler, value, version);
        }
        // Advances for a default value too: the bit number is the property's rank among the
        // serializable ones, not among the values written.
        ++k;
    }
    // After the bit field is filled in at the start, the position must return to the end, or the
    // next record would overwrite these values.
    const unsigned end = handler.GetPosition();
    handler.SetPosition(start);
    bits.Save(handler, (k + 7) / 8);
    handler.SetPosition(end);
}

void FRTarget::Load(DataBufferIOHandler& handler, unsigned version)
{
    // For a class outside this version no property passes the serializable test, so Save wrote no
    // bytes. Returning here leaves the position and the node's values alone.
    if (!m_Desc || !m_Desc->IsInVersion(version))
        return;
    const int n = GetSerializableProprtyNum(version);
    BitField<1024> bits;
    bits.Load(handler, (n + 7) / 8);
    int k = 0;
    for (const FRPropertyDesc& p : m_Desc->m_Properties) {
        if (!IsPropertySerializable(p, version))
            continue;
        if (p.m_Provider) {
            if (k < 1024 && bits.Get(k)) {
                void* value = p.m_Getter._Call(this);
                if (value)
                    p.m_Provider->LoadValue(m_Engine, handler, value, version);
            } else {
                // A clear bit means the value equalled its default when saved. It is set
                // explicitly because the node may hold another value by now.
                p.m_Setter._Call(this, p.m_Provider->GetDefaultValue());
            }
        }
        ++k;
    }
}

namespace {

// Reads a record of the properties that serializable(p) takes (as
// FRTarget::Load reads one) and applies nothing; a marked property is read
// only when reads(p).
template<class Serializable, class Reads>
bool CheckRecord(FREngine* engine, const FRTargetDesc& desc, DataBufferIOHandler& handler, unsigned version,
                 Serializable serializable, Reads reads)
{
    int n = 0;
    for (const FRPropertyDesc& p : desc.m_Properties)
        n += serializable(p) ? 1 : 0;
    const int bytes = (n + 7) / 8 < BitField<1024>::kBytes ? (n + 7) / 8 : int(BitField<1024>::kBytes);
    // Tested up front because BitField::Load accepts a short buffer without reporting it.
    if (handler.GetRemaining() < static_cast<unsigned>(bytes))
        return false;
    BitField<1024> bits;
    bits.Load(handler, bytes);
    // The writer leaves the bits past the properties clear: one set there is
    // a damaged record, which would read the next record's bytes as values.
    for (int b = n; b < bytes * 8; ++b)
        if (bits.Get(b))
            return false;
    int k = 0;
    for (const FRPropertyDesc& p : desc.m_Properties) {
        if (!serializable(p))
            continue;
        // CheckValue has to consume the same bytes as LoadValue, since the next value starts where
        // this one ends; a different length would shift the rest of the record.
        if (p.m_Provider && k < 1024 && bits.Get(k) && reads(p) && !p.m_Provider->CheckValue(engine, handler, version))
            return false;
        ++k;
    }
    return !handler.HasReadPastEnd();
}

} // namespace

bool FRTarget::CheckStored(DataBufferIOHandler& handler, unsigned version)
{
    if (!m_Desc || !m_Desc->IsInVersion(version))
        return true;
    return CheckRecord(
        m_Engine, *m_Desc, handler, version,
        [&](const FRPropertyDesc& p) { return IsPropertySerializable(p, version); },
        [&](const FRPropertyDesc& p) { return p.m_Getter._Call(this) != nullptr; });
}

bool FRTarget::CheckStoredOfType(FREngine* engine, const FRTargetDesc& desc, int memberCount,
                                 DataBufferIOHandler& handler, unsigned version)
{
    if (!desc.IsInVersion(version))
        return true;
    // There is no node to ask, so the count is clamped just as Setup would do it. With no getter
    // to call, each marked property that has a provider is read.
    const int count = LimitMemberCount(&desc, memberCount);
    return CheckRecord(
        engine, desc, handler, version,
        [&](const FRPropertyDesc& p) {
            return p.IsSaved() && p.m_MemberIndex < count && p.IsInVersion(version);
        },
        [](const FRPropertyDesc&) { return true; });
}

void FRTarget::GetMemStats(FRMemStat& stats, unsigned version)
{
    // Figures are gathered only under entries that already exist: a missing type ends the call, a
    // missing property is passed over.
    FRMemStat* type = stats.GetChild(GetTypeName());
    if (!type || !m_Desc)
        return;
    const int n = GetSerializableProprtyNum(version);
    ++type->m_UseCount;
    type->AddBytes((n + 7) / 8);
    RCOReference<DataBuffer> scratch(new DataBuffer(65536));
    for (const FRPropertyDesc& p : m_Desc->m_Properties) {
        if (!IsPropertySerializable(p, version) || !p.m_Provider)
            continue;
        void* value = p.m_Getter._Call(this);
        if (!value || p.m_Provider->Compare(value, p.m_Provider->GetDefaultValue()) == 0)
            continue;
        // The save serves only to measure: the position of this fresh handler afterwards is taken
        // as the value's size.
        DataBufferIOHandler handler(scratch);
        p.m_Provider->SaveValue(handler, value, version);
        FRMemStat* property = type->GetChild(p.m_Name);
        if (!property)
            continue;
        ++property->m_UseCount;
        property->AddBytes(static_cast<int>(handler.GetPosition()));
    }
}

// ---------------------------------------------------------------------------
// Text

Qv::String FRTarget::ToString()
{
    Qv::String text;
    text += "[";
    text += GetTypeName().View();
    text += "]";
    text += m_Name.View();
    text += " = \n{\n";
    if (m_Desc) {
        for (Qv::s32 i = 0; i < m_Desc->m_Properties.getCount(); ++i) {
            const FRPropertyDesc& p = m_Desc->m_Properties[i];
            // Saved flags and versions play no part in the text, so it can list properties that a
            // record leaves out.
            if (p.m_MemberIndex >= static_cast<int>(m_MemberCount) || !p.m_Provider)
                continue;
            text += p.m_Name.View();
            text += " = ";
            void* value = p.m_Getter._Call(this);
            if (value)
                text += p.m_Provider->ToString(m_Engine, value).View();
            text += "\n";
        }
    }
    text += "}\n";
    return text;
}

FRTarget* FRTarget::Parse(FREngine* engine, const Qv::PureString& text)
{
    // Only the header is used; the property lines after it are not applied. For "[Gate]Door =",
    // close is 5 and equals 11, so the type is the 4 characters from 1, and nameEnd 10 gives the 4
    // characters from 6 as the name.
    if (!engine || text.isNull() || text.length() < 1 || text[0] != '[')
        return nullptr;
    const Qv::s32 close = text.firstIndexOf("]");
    const Qv::s32 equals = text.firstIndexOf("=");
    if (close < 0 || equals < 0 || equals < close)
        return nullptr;
    // The name runs to the blank before the '='.
    Qv::s32 nameEnd = equals - 1;
    // In "[Gate]=" nameEnd would be 5 and the name length -1, a huge number once cast to unsigned.
    // Raising it to 6 gives an empty name.
    if (nameEnd < close + 1)
        nameEnd = close + 1;
    const FRStr type = engine->Allocate(text.chars() + 1, static_cast<unsigned>(close - 1));
    const FRStr name = engine->Allocate(text.chars() + close + 1, static_cast<unsigned>(nameEnd - close - 1));
    return Create(engine, type, name, true);
}

// ---------------------------------------------------------------------------
// FRMemStat

FRMemStat::FRMemStat(FRMemStat* parent) : m_UseCount(0), m_ByteCount(0), m_TotalByteCount(0), m_Parent(parent) {}

FRMemStat::~FRMemStat()
{
    // Each entry owns its children, so deleting the root frees the whole tree.
    m_Children.DeleteAll();
}

FRMemStat* FRMemStat::GetChild(const FRStr& name)
{
    const int i = m_Children.Find(name);
    return i < 0 ? nullptr : m_Children.GetValue(i);
}

FRMemStat* FRMemStat::AddChild(const FRStr& name)
{
    // Adding a name twice returns the first entry with its counts intact.
    FRMemStat* child = GetChild(name);
    if (child)
        return child;
    child = new FRMemStat(this);
    // Setting the key from text and length copies the characters, so the map does not depend on
    // the caller's string.
    FRStr key;
    key.Set(name.GetText(), name.GetLength());
    m_Children.Add(key, child);
    return child;
}

void FRMemStat::AddBytes(int bytes)
{
    m_ByteCount += bytes;
    // The walk starts at this entry and ends at the root, whose parent is null. Adding 20 bytes to
    // a property raises its own count by 20, and the totals of the property, its type and the root
    // by 20 each.
    for (FRMemStat* s = this; s; s = s->m_Parent)
        s->m_TotalByteCount += bytes;
}
