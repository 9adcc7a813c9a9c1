/*
 * Builds the descriptors of the logic node classes and keeps the registry that maps type names to
 * them. A descriptor starts as a copy of its base's, gains its own members through FRDescBuilder,
 * and is sorted and registered by Finish. InitializeTypes runs the collected getters under one
 * mutex, sorts the registry and stores each type's rank in its descriptor. Type names from graphs
 * are then split into a base name and a member count and looked up there. Registry shutdown
 * empties the descriptors and clears their built flags, so a later initialisation can build them
 * again.
 */
#include "CFrond/Common/FRTypes.h"

#include <atomic>

#include "CFrond/Common/FRBlockAllocator.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/mutex.h"
#include "base/qvstring.h"
#include "base/syserror.h"

namespace {

const FRStr& frVoidName()
{
    static const FRStr name = FRStr::Ref("void");
    return name;
}

// Slot and signal constructors both pass their argument type through here, so the two sides of a
// connection hold the same spelling for "no value".
FRStr frArgType(const FRStr& argType)
{
    if (argType == "FRVoid")
        return frVoidName();
    return argType;
}

} // namespace

// ---------------------------------------------------------------------------
// Member descriptors

FRPropertyDesc::FRPropertyDesc()
    : m_Index(-1), m_MemberIndex(0), m_Provider(nullptr), m_Flags(0), m_MinVersion(0),
      m_MaxVersion(FRTargetDesc::kAllVersions)
{
}

FRPropertyDesc::FRPropertyDesc(int index, const FRStr& baseName, int memberIndex, const FRStr& name,
                               FRSetter setter, FRGetter getter, FRPropertyValueProviderBase* provider, int flags,
                               unsigned minVersion, unsigned maxVersion)
    : m_Index(index), m_BaseName(baseName), m_MemberIndex(memberIndex), m_Name(name), m_Setter(setter),
      m_Getter(getter), m_Provider(provider), m_Flags(flags), m_MinVersion(minVersion), m_MaxVersion(maxVersion)
{
    // The signature is read once, here, so the provider must be ready to give it when the
    // descriptor is built.
    if (provider)
        m_TypeText = provider->GetSignature();
}

FRSlotDesc::FRSlotDesc() : m_Index(-1), m_MemberIndex(-1) {}

FRSlotDesc::FRSlotDesc(int index, const FRStr& baseName, int memberIndex, const FRStr& name, FRSetter handler,
                       const FRStr& argType)
    : m_Index(index), m_BaseName(baseName), m_MemberIndex(memberIndex), m_Name(name), m_Handler(handler),
      m_ArgType(frArgType(argType))
{
}

FRSignalDesc::FRSignalDesc() : m_Index(-1), m_MemberIndex(-1) {}

FRSignalDesc::FRSignalDesc(int index, const FRStr& baseName, int memberIndex, const FRStr& name,
                           const FRStr& argType)
    : m_Index(index), m_BaseName(baseName), m_MemberIndex(memberIndex), m_Name(name), m_ArgType(frArgType(argType))
{
}

// ---------------------------------------------------------------------------
// FRTargetDesc

FRTargetDesc::FRTargetDesc(const FRStr& name)
    : m_Initialized(nullptr), m_TypeIndex(0), m_MinVersion(0), m_MaxVersion(kAllVersions), m_Name(name),
      m_Create(nullptr), m_NotIndexed(0), m_AutoDumpOrder(0), m_BaseClassMark(0), m_MemberLimit(0)
{
    // Every entry holds a callable function, so a cast through the table needs no null check on
    // the function, only on its result.
    for (int i = 0; i < kMaxInterfaces; ++i)
        m_InterfaceCasts[i] = &NullInterfaceCastFunction;
}

// Copying the base's type chain, member lists and interface casts is how inheritance works here:
// members keep the base's indexes and new ones are appended behind them. The copied built-flag
// pointer still belongs to the base, so it must be replaced before RegisterTarget or Deinit runs,
// or those would change the base's flag.
void FRTargetDesc::CopyFrom(const FRTargetDesc& base)
{
    m_Initialized = base.m_Initialized;
    m_TypeIndex = base.m_TypeIndex;
    m_MinVersion = base.m_MinVersion;
    m_MaxVersion = base.m_MaxVersion;
    m_Name = base.m_Name;
    m_Create = base.m_Create;
    m_NotIndexed = base.m_NotIndexed;
    m_AutoDumpOrder = base.m_AutoDumpOrder;
    m_BaseClassMark = base.m_BaseClassMark;
    m_MemberLimit = base.m_MemberLimit;
    m_MultiSizes = base.m_MultiSizes;
    m_TypeChain = base.m_TypeChain;
    m_Slots = base.m_Slots;
    m_Signals = base.m_Signals;
    m_Properties = base.m_Properties;
    m_InterfaceNames = base.m_InterfaceNames;
    for (int i = 0; i < kMaxInterfaces; ++i)
        m_InterfaceCasts[i] = base.m_InterfaceCasts[i];
    // The base's requests were already applied to its property list when it was registered;
    // keeping them would sort the derived list by them again.
    m_PropertyGroups.destroy();
}

void FRTargetDesc::AddMultiSize(int size)
{
    if (size >= 0)
        m_MultiSizes.add(size);
}

void FRTargetDesc::SetMultiSizes(int s0, int s1, int s2, int s3, int s4, int s5, int s6, int s7, int s8, int s9,
                                 int s10, int s11, int s12, int s13, int s14)
{
    // Inherited sizes are dropped first. The order of the arguments matters, because the first
    // size kept becomes the default member count that FindType uses.
    m_MultiSizes.removeAll();
    const int sizes[] = {s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14};
    for (int size : sizes)
        AddMultiSize(size);
}

void FRTargetDesc::GroupProperties(const FRStr& anchor, const FRStr& member)
{
    PropertyPair& pair = m_PropertyGroups.add();
    pair.m_Anchor = anchor;
    pair.m_Member = member;
}

namespace {

struct FRKeyedProperty {
    long long key;
    int position;
};

struct FRKeyedPropertyOrder {
    bool operator()(const FRKeyedProperty& a, const FRKeyedProperty& b) const { return a.key < b.key; }
};

} // namespace

// Gives every property a numeric key and sorts by it. With anchor family a at positions 2, 3, 4
// and member family b at 5, 6, 7, the keys of a are 2002, 3003, 4004 and those of b are 2005,
// 3006, 4007, so the result is a, b, a, b, a, b. A second family grouped on the same anchor has
// higher positions and lands behind b in each round.
void FRTargetDesc::SortProperties()
{
    if (m_PropertyGroups.isEmpty())
        return;
    const Qv::s32 n = m_Properties.getCount();
    Qv::DynamicArray<FRKeyedProperty> keys;
    keys.reserve(n);
    // The step of 1001 is 1000 for the place in the list plus 1 for the position itself, which
    // leaves room between neighbours for the grouped members.
    for (Qv::s32 i = 0; i < n; ++i)
        keys.add(FRKeyedProperty{static_cast<long long>(i) * 1001, i});
    for (const PropertyPair& group : m_PropertyGroups) {
        long long anchor = -1;
        // The anchor's place is its first position in the unsorted list, not its key, so a family
        // that an earlier group has moved still anchors at its old place.
        for (Qv::s32 i = 0; i < n; ++i) {
            if (m_Properties[i].m_BaseName == group.m_Anchor) {
                anchor = static_cast<long long>(i) * 1000;
                break;
            }
        }
        long long member = 0;
        for (Qv::s32 i = 0; i < n; ++i) {
            if (m_Properties[i].m_BaseName == group.m_Member) {
                // The k-th member shares the thousands of the k-th anchor property, and its own
                // position decides the order within them. It follows the anchor property because
                // it was declared later and so has the higher position.
                keys[i].key = anchor + member * 1000 + i;
                ++member;
            }
        }
    }
    // Keys are distinct while a class has fewer than 1000 properties; ties
    // beyond that keep their list order.
    for (Qv::s32 i = 1; i < n; ++i) {
        const FRKeyedProperty item = keys[i];
        Qv::s32 j = i - 1;
        while (j >= 0 && (keys[j].key > item.key || (keys[j].key == item.key && keys[j].position > item.position))) {
            keys[j + 1] = keys[j];
            --j;
        }
        keys[j + 1] = item;
    }
    Qv::DynamicArray<FRPropertyDesc> sorted;
    sorted.reserve(n);
    for (Qv::s32 i = 0; i < n; ++i) {
        FRPropertyDesc& p = sorted.add(m_Properties[keys[i].position]);
        // The index must equal the position in the list, so it is renumbered after the move. An
        // index taken before the sort may no longer name the same property.
        p.m_Index = i;
    }
    m_Properties = sorted;
}

void FRTargetDesc::Deinit()
{
    // Only the flag is cleared; the pointer to it stays, so that RegisterTarget or a later Deinit
    // can still reach it.
    if (m_Initialized)
        *m_Initialized = false;
    m_MultiSizes.destroy();
    m_TypeChain.destroy();
    m_Slots.destroy();
    m_Signals.destroy();
    m_Properties.destroy();
    m_InterfaceNames.destroy();
    m_PropertyGroups.destroy();
    for (int i = 0; i < kMaxInterfaces; ++i)
        m_InterfaceCasts[i] = &NullInterfaceCastFunction;
}

void* FRTargetDesc::NullInterfaceCastFunction(FRTarget*)
{
    return nullptr;
}

// ---------------------------------------------------------------------------
// Interfaces

InterfaceBase::~InterfaceBase() = default;

int InterfaceBase::GetNextInterfaceID()
{
    // The counter is atomic because different interface types may ask for their first id on
    // different threads. Ids 0 to 7 fit the table; the ninth type stops the program.
    static std::atomic<int> s_Next{0};
    const int id = s_Next.fetch_add(1);
    Qv::fatalUnless(id < FRTargetDesc::kMaxInterfaces, "too many logic interface types for the interface cast table");
    return id;
}

// ---------------------------------------------------------------------------
// The registry

void FRTypeMap::Shutdown()
{
    // The descriptors must be emptied before the entries go, since the entries are the only way to
    // reach them here.
    for (Entry& e : m_Entries)
        e.m_Value->Deinit();
    m_Entries.destroy();
    m_Unsorted = false;
}

namespace {

Qv::Mutex& frTypeMutex()
{
    // Never destroyed: engines may be made while statics are torn down.
    static Qv::Mutex* mutex = new Qv::Mutex();
    return *mutex;
}

} // namespace

FRTypeInitializer& FRTypeInitializer::Get()
{
    // A local static exists from its first use, so static initialisers in other source files can
    // add getters in any order.
    static FRTypeInitializer s_Initializer;
    return s_Initializer;
}

bool FRTypeInitializer::Add(Getter getter)
{
    Qv::MutexLock lock(frTypeMutex());
    Qv::fatalUnless(m_Count < kMaxGetters, "too many logic node classes for the type initializer");
    m_Getters[m_Count++] = getter;
    return true;
}

void FRTypeInitializer::InitializeTypes()
{
    if (m_Flag)
        return;
    Qv::MutexLock lock(frTypeMutex());
    // The getters run on every call, so one whose class is already built must not register it
    // again: the registry appends without looking for the name, and the type would appear twice.
    for (int i = 0; i < m_Count; ++i)
        m_Getters[i]();
    FRTypeMap& registry = FRTarget::GetRegistry();
    // Index access does not sort by itself, so the ranks below would be wrong without this step.
    registry.Sort();
    for (int i = 0; i < registry.GetCount(); ++i) {
        FRTargetDesc* desc = registry.GetValue(i);
        // Only a new registration moves a rank; rewriting equal values would
        // race with engines already reading the descriptors.
        if (desc->m_TypeIndex != i)
            desc->m_TypeIndex = i;
    }
}

// ---------------------------------------------------------------------------
// FRTarget's registry functions

FRTargetDesc& FRTarget::GetDescStatic()
{
    // The root of the descriptor copies. It is not registered here, so it enters neither the
    // registry nor its own type chain.
    static FRTargetDesc s_Desc;
    static bool s_Initialized = false;
    if (!s_Initialized) {
        s_Initialized = true;
        s_Desc.m_Initialized = &s_Initialized;
    }
    return s_Desc;
}

FRTypeMap& FRTarget::GetRegistry()
{
    static FRTypeMap s_Registry;
    return s_Registry;
}

// Completes a descriptor once all its members are added. It must run once per build, because each
// call appends to the type chain and to the registry.
int FRTarget::RegisterTarget(FRTargetDesc* desc)
{
    if (desc->m_Initialized)
        *desc->m_Initialized = true;
    desc->SortProperties();
    int saved = 0;
    for (const FRPropertyDesc& p : desc->m_Properties)
        saved += p.IsSaved() ? 1 : 0;
    // A node record marks its properties in a field of 1024 bits.
    Qv::fatalUnless(saved <= 1024, "a logic node class has more than 1024 saved properties");
    // The chain copied from the base already lists the registered ancestors, so adding the class
    // itself last gives the order from base to derived that IsInstanceOf walks.
    desc->m_TypeChain.add(desc);
    GetRegistry().Add(desc->m_Name, desc);
    return 1;
}

// Gives the rank stored in the descriptor, not the position found. The two agree only after
// InitializeTypes has numbered the types; an unknown name gives -1.
int FRTarget::FindTypeIndex(const Qv::PureString& name)
{
    FRTypeMap& registry = GetRegistry();
    const int i = registry.Find(FRStr::Ref(name));
    return i < 0 ? -1 : registry.GetValue(i)->m_TypeIndex;
}

namespace {

bool frIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal digits as a signed number, saturated at the int range.
int frDigitsValue(const char* digits, Qv::s32 n)
{
    long long v = 0;
    for (Qv::s32 i = 0; i < n; ++i) {
        v = v * 10 + (digits[i] - '0');
        // Checking after every digit keeps the 64-bit sum far from overflow however long the text
        // is: "2147483648" and anything larger give 2147483647.
        if (v > 2147483647LL)
            return 2147483647;
    }
    return static_cast<int>(v);
}

} // namespace

// Splits a type name into its base name, the registered name of its sized form and a member count.
// "FooX4" gives "Foo", "FooX" and 4; "FooX4Bar" gives "FooBar", "FooBarX" and 4; "Foo12" gives
// "Foo" twice and 12; "Foo" gives "Foo" twice and 0. The result is true for every input, a null
// name included.
bool FRTarget::ParseTypeName(const Qv::PureString& name, FRStr& baseName, FRStr& templateName, int& count)
{
    const char* text = name.chars();
    const Qv::s32 n = name.isNull() ? 0 : name.length();
    Qv::s32 x = -1;
    // The last capital 'X' decides. When no digit follows it, the name stays whole even if it ends
    // in digits, so "FooXBar2" has count 0.
    for (Qv::s32 i = n - 1; i >= 0; --i) {
        if (text[i] == 'X') {
            x = i;
            break;
        }
    }
    // An 'X' at the very start has no base name before it, so "X4" is read by the trailing-digits
    // rule below as "X" with count 4.
    if (x > 0) {
        Qv::s32 d = x + 1;
        while (d < n && frIsDigit(text[d]))
            ++d;
        if (d == x + 1) {
            // No digits after the 'X': the name is taken whole.
            baseName = FRStr::Ref(text, n);
            templateName = baseName;
            count = 0;
        } else if (d == n) {
            count = frDigitsValue(text + x + 1, d - x - 1);
            baseName = FRStr::Ref(text, x);
            templateName = FRStr::Ref(text, x + 1);
        } else {
            count = frDigitsValue(text + x + 1, d - x - 1);
            // The text before the 'X', the text after the digits, then "X".
            const Qv::s32 length = x + (n - d) + 1;
            Qv::String joined;
            joined.format("%n%nX", Qv::PureString(text, x), Qv::PureString(text + d, n - d));
            templateName.Set(joined.chars(), static_cast<unsigned>(joined.length()));
            baseName.Set(joined.chars(), static_cast<unsigned>(length - 1));
        }
        return true;
    }
    Qv::s32 d = n;
    while (d > 0 && frIsDigit(text[d - 1]))
        --d;
    if (d < n) {
        count = frDigitsValue(text + d, n - d);
        baseName = FRStr::Ref(text, d);
    } else {
        count = 0;
        baseName = FRStr::Ref(text, n);
    }
    templateName = baseName;
    return true;
}

// Tries the exact name, then the sized form, then the base name, so a class registered under the
// full name wins over a family. The count comes from the parse whichever name matches, and a count
// of 0 is replaced by the class's default. On failure desc is null, but count has still been
// written.
bool FRTarget::FindType(const Qv::PureString& name, FRTargetDesc*& desc, int& count)
{
    desc = nullptr;
    FRStr baseName;
    FRStr templateName;
    ParseTypeName(name, baseName, templateName, count);
    FRTypeMap& registry = GetRegistry();
    int i = registry.Find(FRStr::Ref(name));
    if (i < 0)
        i = registry.Find(templateName);
    if (i < 0)
        i = registry.Find(baseName);
    if (i < 0)
        return false;
    desc = registry.GetValue(i);
    if (count == 0)
        count = desc->GetDefaultMemberCount();
    return true;
}

// Compares names along the type chain, so the class itself counts as well as its registered bases.
// A null descriptor is an instance of nothing.
bool FRTarget::IsInstanceOf(const FRTargetDesc* desc, const Qv::PureString& typeName)
{
    if (!desc)
        return false;
    for (const FRTargetDesc* d : desc->m_TypeChain) {
        if (d->m_Name.View() == typeName)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// FRDescBuilder

FRDescBuilder::FRDescBuilder(FRTargetDesc& desc, bool* initialized, const FRTargetDesc& base, const char* typeName,
                             FRCreateFunction create)
    : m_Desc(desc)
{
    // The copy must come first, because it overwrites every field set below.
    desc.CopyFrom(base);
    desc.m_Initialized = initialized;
    desc.m_Name = FRStr::Ref(typeName);
    desc.m_Create = create;
    desc.m_MinVersion = 0;
    desc.m_MaxVersion = FRTargetDesc::kAllVersions;
    desc.m_BaseClassMark = 0;
}

// The returned reference is for settings chained at once, such as Versions(). Adding another
// property may move the array, and Finish replaces its contents.
FRPropertyDesc& FRDescBuilder::AddProperty(const char* name, FRSetter setter, FRGetter getter,
                                           FRPropertyValueProviderBase* provider, int flags)
{
    const FRStr n = FRStr::Ref(name);
    return m_Desc.m_Properties.add(FRPropertyDesc(m_Desc.m_Properties.getCount(), n, -1, n, setter, getter, provider,
                                                  flags, 0, FRTargetDesc::kAllVersions));
}

// The text is built in a local buffer, so the name is placed in the global allocator to outlive
// this call.
FRStr FRDescBuilder::FamilyName(const char* baseName, int number, const char* nameFormat) const
{
    Qv::EmbeddedString<256> text;
    const Qv::fs32 printed(number, m_FamilyDigits > 0 ? m_FamilyDigits : -1, Qv::FormatPad::zero);
    if (nameFormat)
        text.format(Qv::PureString(nameFormat), printed);
    else
        text.format("%n%n", Qv::PureString(baseName), printed);
    return FRBlockAllocator::GetGlobalAllocator().Allocate(text.chars(), static_cast<unsigned>(text.length()));
}

void FRDescBuilder::LimitMembers(int count)
{
    // Keeps the smallest positive count: families of 10 and 4 members limit the class to 4. The
    // limit copied from the base takes part too, so a derived class can lower it but not raise it.
    if (count > 0 && (m_Desc.m_MemberLimit == 0 || count < m_Desc.m_MemberLimit))
        m_Desc.m_MemberLimit = count;
}

void FRDescBuilder::AddPropertyFamily(const char* baseName, int first, int count, FRSetterFunction setter,
                                      FRGetterFunction getter, FRPropertyValueProviderBase* provider, int flags,
                                      unsigned minVersion, unsigned maxVersion)
{
    AddPropertyFamilyFormatted(baseName, nullptr, first, count, setter, getter, provider, flags, minVersion,
                               maxVersion);
}

// Adds one property per member. For base name "In", first 1, count 3 and no name format, the names
// are "In1" to "In3", the member indexes 0 to 2, and the setters and getters receive 1 to 3. That
// number is stored in 16 bits, where 0xFFFF means a plain member, so it must stay below 65535.
void FRDescBuilder::AddPropertyFamilyFormatted(const char* baseName, const char* nameFormat, int first, int count,
                                               FRSetterFunction setter, FRGetterFunction getter,
                                               FRPropertyValueProviderBase* provider, int flags, unsigned minVersion,
                                               unsigned maxVersion)
{
    const FRStr base = FRStr::Ref(baseName);
    for (int k = 0; k < count; ++k) {
        const unsigned number = static_cast<unsigned>(first + k);
        m_Desc.m_Properties.add(FRPropertyDesc(m_Desc.m_Properties.getCount(), base, k,
                                               FamilyName(baseName, first + k, nameFormat), FRSetter(setter, number),
                                               FRGetter(getter, number), provider, flags, minVersion, maxVersion));
    }
    LimitMembers(count);
}

FRSlotDesc& FRDescBuilder::AddSlot(const char* name, FRSetter handler, const char* argType)
{
    const FRStr n = FRStr::Ref(name);
    return m_Desc.m_Slots.add(FRSlotDesc(m_Desc.m_Slots.getCount(), n, -1, n, handler, FRStr::Ref(argType)));
}

void FRDescBuilder::AddSlotFamily(const char* baseName, int first, int count, FRSetterFunction handler,
                                  const char* argType)
{
    const FRStr base = FRStr::Ref(baseName);
    for (int k = 0; k < count; ++k) {
        m_Desc.m_Slots.add(FRSlotDesc(m_Desc.m_Slots.getCount(), base, k, FamilyName(baseName, first + k),
                                      FRSetter(handler, static_cast<unsigned>(first + k)), FRStr::Ref(argType)));
    }
    LimitMembers(count);
}

// The returned index stays valid after Finish, which reorders only properties, and in derived
// classes, which copy the signals before adding their own.
int FRDescBuilder::AddSignal(const char* name, const char* argType)
{
    const FRStr n = FRStr::Ref(name);
    const int index = m_Desc.m_Signals.getCount();
    m_Desc.m_Signals.add(FRSignalDesc(index, n, -1, n, FRStr::Ref(argType)));
    return index;
}

// Returns the index of the family's first signal; the k-th member, counted from 0, is at that
// index plus k, because the family is added without gaps.
int FRDescBuilder::AddSignalFamily(const char* baseName, int first, int count, const char* argType)
{
    const FRStr base = FRStr::Ref(baseName);
    const int index = m_Desc.m_Signals.getCount();
    for (int k = 0; k < count; ++k) {
        m_Desc.m_Signals.add(FRSignalDesc(m_Desc.m_Signals.getCount(), base, k, FamilyName(baseName, first + k),
                                          FRStr::Ref(argType)));
    }
    LimitMembers(count);
    return index;
}

void FRDescBuilder::AddInterface(const char* name, int interfaceId, FRInterfaceCastFunction cast)
{
    Qv::fatalUnless(interfaceId >= 0 && interfaceId < FRTargetDesc::kMaxInterfaces,
                    "interface id outside the interface cast table");
    m_Desc.m_InterfaceNames.add(FRStr::Ref(name));
    // Replaces whatever cast the base left for this id, so a derived class can supply its own; ids
    // it does not touch keep the base's cast.
    m_Desc.m_InterfaceCasts[interfaceId] = cast;
}

void FRDescBuilder::Group(const char* anchor, const char* member)
{
    m_Desc.GroupProperties(FRStr::Ref(anchor), FRStr::Ref(member));
}

// Members added after this call would miss the sort and the check on the number of saved
// properties.
void FRDescBuilder::Finish()
{
    FRTarget::RegisterTarget(&m_Desc);
}
