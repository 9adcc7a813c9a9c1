/*
 * Defines the descriptors and constructors of the test records, and readies the global file system
 * and package manager. A namespace-scope bool per class calls Register() during static
 * initialisation. Each SetupSectionDesc starts from a parent's descriptor, appends the properties
 * the class has, and registers the result last. Each constructor points m_Desc at its own class's
 * descriptor, resets if asked, and ends with Initialize(). Properties reach their members by
 * offset, so a member added to a class needs a matching property line here before its descriptor
 * knows of it.
 */
#include "section_test_records.h"

#include "base/filesystem.h"
#include "base/qvp.h"

namespace sectiontest {

// Declares one property with a full version range and no accessors (the
// default is then stored straight into the member).
#define TEST_PROPERTY(Class, Kind, member, name, defaultValue)                                                         \
    {                                                                                                                  \
        static Kind p_##member(desc.m_Properties.getCount(), name, PLATFORMLIB_MEMBER_OFFSET(Class, member),         \
                               PropertySetter(), PropertyGetter(), 0, 65535, false, defaultValue);                     \
        desc.m_Properties.add(&p_##member);                                                                            \
    }

// Same as TEST_PROPERTY, but the caller picks the version bounds and the optional flag. The
// property object is a function static, so the pointer handed to the descriptor stays valid after
// the setup returns. It is constructed on the first pass only, which fixes its index: the
// descriptor's count before the add, so reordering the lines renumbers the properties. The braces
// give each static its own scope.
#define TEST_PROPERTY_RANGE(Class, Kind, member, name, defaultValue, minVersion, maxVersion, optional)                 \
    {                                                                                                                  \
        static Kind p_##member(desc.m_Properties.getCount(), name, PLATFORMLIB_MEMBER_OFFSET(Class, member),         \
                               PropertySetter(), PropertyGetter(), minVersion, maxVersion, optional, defaultValue);    \
        desc.m_Properties.add(&p_##member);                                                                            \
    }

void ReadyFileSystem()
{
    Qv::fileSystem_default.setNMaxOpenedFiles(1024);
    // Skipped when the size is already 16, so repeated calls from several tests do not size the
    // manager again; the open-file limit above is simply set each time.
    if (Qv::qvpManager.getSize() != 16)
        Qv::qvpManager.setSize(16);
}

const EnumDescriptor& EnumeColour::GetDescriptorStatic()
{
    // Filled by a lambda on the first call and shared from then on. Being a function static, it is
    // complete for whoever asks first, even another static initialiser.
    static const EnumDescriptor descriptor = [] {
        EnumDescriptor d;
        d.Add(eColour_Red, "Red");
        d.Add(eColour_Green, "Green");
        // The values have a gap: Blue is the third entry but has the value 5, so a position in the
        // list cannot stand in for the value.
        d.Add(eColour_Blue, "Blue");
        return d;
    }();
    return descriptor;
}

// ---------------------------------------------------------------------------

PLATFORMLIB_SECTION_DEFINE(PointSection)
static const bool pointRegistered = PointSection::Register();

// Both members start at 0, so they hold a defined value even when reset is false. The declared
// defaults are -1 and 2, which keeps a reset record distinguishable from a merely constructed one.
PointSection::PointSection(const Qv::PureString& name, bool reset) : Section(name, reset), m_X(0), m_Y(0)
{
    // Set ahead of Reset() and Initialize(), so both run with this class's descriptor in place.
    m_Desc = &GetDescStatic();
    if (reset)
        Reset();
    Initialize();
}

// The order matters: the parent's descriptor goes in first because each property takes its index
// from the count so far, and registration comes last so that the registered descriptor already has
// its properties.
void PointSection::SetupSectionDesc(SectionDesc& desc, bool* initialized)
{
    Section::SetupDescFromParent(desc, initialized, Section::GetDescStatic(), "TestPoint", 1, &PointSection::Create);
    TEST_PROPERTY(PointSection, Int32Property, m_X, "X", -1)
    TEST_PROPERTY(PointSection, Int32Property, m_Y, "Y", 2)
    Section::RegisterSection(&desc);
}

// ---------------------------------------------------------------------------

PLATFORMLIB_SECTION_DEFINE(KitchenSinkSection)
static const bool kitchenSinkRegistered = KitchenSinkSection::Register();

// The queue has to be given its size on construction; 4 matches the queue used as the default of
// "Trail" below, so change both together.
KitchenSinkSection::KitchenSinkSection(const Qv::PureString& name, bool reset)
    : Section(name, reset), m_Trail(4)
{
    m_Desc = &GetDescStatic();
    if (reset)
        Reset();
    Initialize();
}

void KitchenSinkSection::SetupSectionDesc(SectionDesc& desc, bool* initialized)
{
    using KS = KitchenSinkSection;
    // With version 3 current, "Legacy" (0 to 1) is out of range and "Recent" (3 to 3) is in.
    // Version 2 falls between the two ranges and holds neither.
    Section::SetupDescFromParent(desc, initialized, Section::GetDescStatic(), "TestKitchenSink", 3, &KS::Create);
    // The integer defaults from here to S64 all differ, and each LE member is one above its plain
    // twin (16 and 17, 32 and 33, 64 and 65), so a value that lands in the wrong member shows up.
    TEST_PROPERTY(KS, UInt8Property, m_U8, "U8", 8)
    TEST_PROPERTY(KS, UInt16Property, m_U16, "U16", 16)
    TEST_PROPERTY(KS, UInt16LEProperty, m_U16LE, "U16LE", 17)
    TEST_PROPERTY(KS, UInt32Property, m_U32, "U32", 32)
    TEST_PROPERTY(KS, UInt32LEProperty, m_U32LE, "U32LE", 33)
    TEST_PROPERTY(KS, UInt64Property, m_U64, "U64", 64)
    TEST_PROPERTY(KS, UInt64LEProperty, m_U64LE, "U64LE", 65)
    TEST_PROPERTY(KS, Int8Property, m_S8, "S8", -8)
    TEST_PROPERTY(KS, Int32Property, m_S32, "S32", -32)
    TEST_PROPERTY(KS, Int64Property, m_S64, "S64", -64)
    TEST_PROPERTY(KS, Float32Property, m_F32, "F32", 1.5f)
    TEST_PROPERTY(KS, BoolProperty, m_Bool, "Bool", true)
    TEST_PROPERTY(KS, StringProperty, m_Text, "Text", Qv::String("text"))
    TEST_PROPERTY(KS, StringProperty2L, m_Text2L, "Text2L", Qv::String("text2"))
    TEST_PROPERTY(KS, ConstStringProperty, m_View, "View", Qv::ConstString("view"))
    TEST_PROPERTY(KS, ConstStringProperty1L, m_View1L, "View1L", Qv::ConstString("v1"))
    TEST_PROPERTY(KS, ConstStringProperty2L, m_View2L, "View2L", Qv::ConstString("v2"))
    TEST_PROPERTY(KS, DateTimeProperty, m_When, "When", DateTime())
    TEST_PROPERTY(KS, DataProperty, m_Data, "Data", RCOReference<DataBuffer>())
    TEST_PROPERTY(KS, StaticDataProperty, m_StaticData, "StaticData", RCOReference<DataBuffer>())
    TEST_PROPERTY(KS, WriteBufferProperty, m_Writer, "Writer", RCOReference<WriteBuffer>())
    TEST_PROPERTY(KS, EnumProperty<EnumeColour>, m_Colour, "Colour", eColour_Green)
    TEST_PROPERTY(KS, ObjectProperty<PointSection>, m_Point, "Point", PointSection())
    using TextIntPair = PairProperty<StringProperty, Int32Property>;
    // The preprocessor splits macro arguments at commas that are not inside parentheses, and angle
    // brackets do not protect them. Hence the alias for the property kind and the extra
    // parentheses around the default value.
    TEST_PROPERTY(KS, TextIntPair, m_Pair, "Pair", (Pair<Qv::String, Qv::s32>(Qv::String("p"), 1)))
    TEST_PROPERTY(KS, ArrayProperty<UInt16Property>, m_Numbers, "Numbers", Qv::DynamicArray<Qv::u16>())
    using SmallArray = EmbeddedArrayProperty<UInt8Property, 4>;
    // The 4 in the alias has to agree with the capacity of m_Small in the class and with that of
    // the default value.
    TEST_PROPERTY(KS, SmallArray, m_Small, "Small", (Qv::EmbeddedFenceArray<Qv::u8, 4>()))
    using ScoreMap = HashMapProperty<StringProperty, Int32Property>;
    TEST_PROPERTY(KS, ScoreMap, m_Scores, "Scores", (HashMap<Qv::String, Qv::s32>()))
    using PlaceMap = HashMapProperty<UInt32Property, ObjectProperty<PointSection>>;
    // Keys are plain numbers and values are whole sections, so this map covers records nested
    // inside a container, as "Trail" does for a queue.
    TEST_PROPERTY(KS, PlaceMap, m_Places, "Places", (HashMap<Qv::u32, PointSection>()))
    TEST_PROPERTY(KS, QueueProperty<ObjectProperty<PointSection>>, m_Trail, "Trail",
                  (QueueBase<PointSection, NoLock>(4)))
    TEST_PROPERTY_RANGE(KS, UInt32Property, m_Legacy, "Legacy", 7, 0, 1, false)
    TEST_PROPERTY_RANGE(KS, UInt32Property, m_Recent, "Recent", 9, 3, 3, false)
    TEST_PROPERTY(KS, UInt32Property, m_Hash, "hash", 0)
    Section::RegisterSection(&desc);
}

// ---------------------------------------------------------------------------

PLATFORMLIB_SECTION_DEFINE(VersionedSection)
static const bool versionedRegistered = VersionedSection::Register();

VersionedSection::VersionedSection(const Qv::PureString& name, bool reset) : Section(name, reset)
{
    m_Desc = &GetDescStatic();
    if (reset)
        Reset();
    Initialize();
}

void VersionedSection::SetupSectionDesc(SectionDesc& desc, bool* initialized)
{
    using VS = VersionedSection;
    // Version 1 selects A, Old and Tail; version 2 selects A, New and Tail. New's range ends at 2,
    // not 65535, so raising the version here to 3 would take New out of the current record. Tail
    // is in range for both and is the only property here marked optional.
    Section::SetupDescFromParent(desc, initialized, Section::GetDescStatic(), "TestVersioned", 2, &VS::Create);
    TEST_PROPERTY_RANGE(VS, UInt8Property, m_A, "A", 1, 0, 65535, false)
    TEST_PROPERTY_RANGE(VS, UInt8Property, m_Old, "Old", 2, 0, 1, false)
    TEST_PROPERTY_RANGE(VS, UInt8Property, m_New, "New", 3, 2, 2, false)
    TEST_PROPERTY_RANGE(VS, UInt32Property, m_Tail, "Tail", 4, 0, 65535, true)
    Section::RegisterSection(&desc);
}

// ---------------------------------------------------------------------------

PLATFORMLIB_SECTION_DEFINE(PlainSection)
static const bool plainRegistered = PlainSection::Register();

PlainSection::PlainSection(const Qv::PureString& name, bool reset) : Section(name, reset), m_First(0), m_Second(0)
{
    m_Desc = &GetDescStatic();
    if (reset)
        Reset();
    Initialize();
}

void PlainSection::SetupSectionDesc(SectionDesc& desc, bool* initialized)
{
    // DerivedPlainSection uses this descriptor as its parent, so a change to these properties
    // affects that record too.
    Section::SetupDescFromParent(desc, initialized, Section::GetDescStatic(), "TestPlain", -1, &PlainSection::Create);
    TEST_PROPERTY(PlainSection, UInt8Property, m_First, "First", 10)
    TEST_PROPERTY(PlainSection, UInt8Property, m_Second, "Second", 20)
    Section::RegisterSection(&desc);
}

// ---------------------------------------------------------------------------

PLATFORMLIB_SECTION_DEFINE(OnlyHashSection)
static const bool onlyHashRegistered = OnlyHashSection::Register();

OnlyHashSection::OnlyHashSection(const Qv::PureString& name, bool reset) : Section(name, reset), m_Hash(0)
{
    m_Desc = &GetDescStatic();
    if (reset)
        Reset();
    Initialize();
}

void OnlyHashSection::SetupSectionDesc(SectionDesc& desc, bool* initialized)
{
    Section::SetupDescFromParent(desc, initialized, Section::GetDescStatic(), "TestOnlyHash", 1,
                                 &OnlyHashSection::Create);
    // The default is 5 while the constructor stores 0, so the two starting states can be told
    // apart.
    TEST_PROPERTY(OnlyHashSection, UInt32Property, m_Hash, "hash", 5)
    Section::RegisterSection(&desc);
}

// ---------------------------------------------------------------------------

PLATFORMLIB_SECTION_DEFINE(WideHashSection)
static const bool wideHashRegistered = WideHashSection::Register();

WideHashSection::WideHashSection(const Qv::PureString& name, bool reset) : Section(name, reset), m_Hash(0), m_Value(0)
{
    m_Desc = &GetDescStatic();
    if (reset)
        Reset();
    Initialize();
}

void WideHashSection::SetupSectionDesc(SectionDesc& desc, bool* initialized)
{
    Section::SetupDescFromParent(desc, initialized, Section::GetDescStatic(), "TestWideHash", 1,
                                 &WideHashSection::Create);
    // Differs from the member of OnlyHashSection in both the case of its name and its width. Value
    // gives the record an ordinary member beside it.
    TEST_PROPERTY(WideHashSection, UInt64Property, m_Hash, "HASH", 5)
    TEST_PROPERTY(WideHashSection, UInt8Property, m_Value, "Value", 1)
    Section::RegisterSection(&desc);
}

// ---------------------------------------------------------------------------

PLATFORMLIB_SECTION_DEFINE(EmptySection)
static const bool emptyRegistered = EmptySection::Register();

EmptySection::EmptySection(const Qv::PureString& name, bool reset) : Section(name, reset)
{
    m_Desc = &GetDescStatic();
    if (reset)
        Reset();
    Initialize();
}

void EmptySection::SetupSectionDesc(SectionDesc& desc, bool* initialized)
{
    // No property lines follow: the descriptor gets a type name, a version and a create function,
    // but no members of its own.
    Section::SetupDescFromParent(desc, initialized, Section::GetDescStatic(), "TestEmpty", 1, &EmptySection::Create);
    Section::RegisterSection(&desc);
}

// ---------------------------------------------------------------------------

PLATFORMLIB_SECTION_DEFINE(DerivedPlainSection)
static const bool derivedPlainRegistered = DerivedPlainSection::Register();

// Passes false to PlainSection so that its constructor does not reset while m_Desc still points at
// the parent's descriptor. The one reset happens below, once m_Desc describes the derived class.
// The parent's Initialize() still runs, so construction calls it twice.
DerivedPlainSection::DerivedPlainSection(const Qv::PureString& name, bool reset) : PlainSection(name, false), m_Extra(0)
{
    m_Desc = &GetDescStatic();
    if (reset)
        Reset();
    Initialize();
}

void DerivedPlainSection::SetupSectionDesc(SectionDesc& desc, bool* initialized)
{
    // The parent here is PlainSection, not Section, and the version is -1 like the parent's.
    Section::SetupDescFromParent(desc, initialized, PlainSection::GetDescStatic(), "TestDerivedPlain", -1,
                                 &DerivedPlainSection::Create);
    TEST_PROPERTY(DerivedPlainSection, Int32Property, m_Extra, "Extra", 30)
    Section::RegisterSection(&desc);
}

} // namespace sectiontest
