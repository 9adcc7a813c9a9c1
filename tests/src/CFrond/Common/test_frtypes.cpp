// Type descriptors, the registry, type names with member counts, the
// declaration helper and the sorted map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRTypes.h"
#include "frtestnodes.h"
#include "support/logic/logicengine.h"

namespace {

// Checks how node types are described and found: type names are split into base and member count,
// looked up in the registry, and their descriptors inspected for properties, slots, signals,
// groups and inheritance. Building an engine fills the registry and numbers the types, so tests
// that read registered types do that first. Registry and descriptors are static and outlive each
// engine, which lets a test shut them down and watch the next engine rebuild them. The sorted map
// is tested by itself, as are descriptors made by hand. Limits that end the program are checked
// last, as death tests.
std::string frtStr(const FRStr& s)
{
    return std::string(s.GetText(), s.GetLength());
}

// Returns the names in stored order, which is what the ordering tests compare.
std::vector<std::string> frtPropertyNames(const FRTargetDesc& desc)
{
    std::vector<std::string> names;
    for (const FRPropertyDesc& p : desc.m_Properties)
        names.push_back(frtStr(p.m_Name));
    return names;
}

// Every engine construction builds the registered types; most tests need
// them numbered.
void frtTypesReady()
{
    // Constructing the engine is the whole point. It is gone when this returns, but the registry
    // and the descriptors stay filled.
    zztest::TestLogicEngine engine;
}

} // namespace

TEST(FRTypeNameTest, ParseTypeNameSplitsCounts)
{
    struct Case {
        const char* name;
        const char* base;
        const char* templ;
        int count;
    };
    // In "AX12Bc" the digits behind the last 'X' give 12, the text around them joins to the base
    // "ABc", and the template name is that base with an 'X' added. Parsing succeeds for every
    // name, even an empty one, so the result doesn't tell whether such a type exists.
    const Case cases[] = {
        {"DiverterX5", "Diverter", "DiverterX", 5},
        {"DiverterX", "DiverterX", "DiverterX", 0},
        {"Replicator4", "Replicator", "Replicator", 4},
        {"LampHandlerX4", "LampHandler", "LampHandlerX", 4},
        // Digits after the 'X' and more text: the 'X' moves to the end.
        {"AX12Bc", "ABc", "ABcX", 12},
        // The last 'X' is followed by no digit: taken whole, trailing digits
        // are not looked at.
        {"PanX_Tilt12", "PanX_Tilt12", "PanX_Tilt12", 0},
        // An 'X' only at the very start counts as no 'X'.
        {"X12", "X", "X", 12},
        {"123", "", "", 123},
        {"Plain", "Plain", "Plain", 0},
        {"", "", "", 0},
        // A count beyond the int range saturates.
        {"BankX99999999999", "Bank", "BankX", 2147483647},
    };
    for (const Case& c : cases) {
        FRStr base;
        FRStr templ;
        // Starts at -1 so that a count of 0 has to come from the call.
        int count = -1;
        EXPECT_TRUE(FRTarget::ParseTypeName(c.name, base, templ, count)) << c.name;
        EXPECT_EQ(frtStr(base), c.base) << c.name;
        EXPECT_EQ(frtStr(templ), c.templ) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
}

TEST(FRTypeNameTest, FindTypeResolvesNamesWithCounts)
{
    frtTypesReady();
    struct Case {
        const char* name;
        const char* found; // null: not found
        int count;
    };
    // The count comes back even when no type is found, as with 7 for "TstLampHandlerX7". Only the
    // four-lamp type is registered under that stem, and its own digits are part of its name.
    const Case cases[] = {
        {"TstDiverterX5", "TstDiverterX", 5},
        // No count in the name: the type's first member size.
        {"TstDiverterX", "TstDiverterX", 2},
        {"TstRelay4", "TstRelay", 4},
        {"TstRelay", "TstRelay", 0},
        // An exact registered name wins over the parse, the count stays.
        {"TstLampHandlerX4", "TstLampHandlerX4", 4},
        {"TstLampHandlerX7", nullptr, 7},
        {"TstBank3", "TstBank", 3},
        {"TstNoSuchType", nullptr, 0},
        {"123", nullptr, 123},
    };
    for (const Case& c : cases) {
        // A deliberately invalid, non-null pointer: on failure the call has to set it to null, not
        // just leave it alone. It is never dereferenced unless the lookup succeeded.
        FRTargetDesc* desc = reinterpret_cast<FRTargetDesc*>(1);
        int count = -1;
        const bool found = FRTarget::FindType(c.name, desc, count);
        EXPECT_EQ(found, c.found != nullptr) << c.name;
        if (c.found) {
            ASSERT_NE(desc, nullptr) << c.name;
            EXPECT_EQ(frtStr(desc->m_Name), c.found) << c.name;
        } else {
            EXPECT_EQ(desc, nullptr) << c.name;
        }
        EXPECT_EQ(count, c.count) << c.name;
    }
}

TEST(FRTypeRegistryTest, TypesAreNumberedByNameAndSurviveLinking)
{
    frtTypesReady();
    FRTypeMap& registry = FRTarget::GetRegistry();
    ASSERT_GT(registry.GetCount(), 10);
    EXPECT_FALSE(registry.IsUnsorted());
    for (int i = 0; i < registry.GetCount(); ++i) {
        // A type's index is its position in the name-sorted registry, so adding a type can shift
        // the indices of those that sort after it.
        EXPECT_EQ(registry.GetValue(i)->m_TypeIndex, i);
        if (i > 0) {
            EXPECT_LE(registry.GetKey(i - 1).View().compare(registry.GetKey(i).View()), 0);
        }
    }
    // The fan-out nodes live in a file of the core library that this program
    // never names: their static registration still ran.
    for (const char* name : {"ReplicatorVOID", "ReplicatorBOOL", "ReplicatorINT", "ReplicatorFLOAT",
                             "ReplicatorSTRING", "LogicProbe", "TstBank", "TstShape"}) {
        EXPECT_GE(FRTarget::FindTypeIndex(name), 0) << name;
    }
    // This lookup takes exact registered names only. It neither strips a count, as FindType does
    // for the same name, nor accepts a prefix.
    EXPECT_EQ(FRTarget::FindTypeIndex("TstRelay4"), -1);
    EXPECT_EQ(FRTarget::FindTypeIndex("Tst"), -1);
    EXPECT_GE(FRTypeInitializer::Get().GetCount(), 15);
}

TEST(FRTypeRegistryTest, ShutdownClearsAndTheNextEngineRebuilds)
{
    frtTypesReady();
    FRTypeMap& registry = FRTarget::GetRegistry();
    const int count = registry.GetCount();
    // The descriptor is a static object, so this reference stays valid while Shutdown empties it
    // and the next engine fills it again.
    FRTargetDesc& bank = frtest::TstBank::GetDescStatic();
    const int properties = bank.GetPropertyCount();
    registry.Shutdown();
    EXPECT_EQ(registry.GetCount(), 0);
    // Shutdown clears the declared contents but keeps the type's name.
    EXPECT_EQ(bank.GetPropertyCount(), 0);
    EXPECT_EQ(frtStr(bank.m_Name), "TstBank");
    frtTypesReady();
    EXPECT_EQ(registry.GetCount(), count);
    EXPECT_EQ(bank.GetPropertyCount(), properties);
    // The static signal index of the class has to agree with the rebuilt descriptor, since signals
    // are emitted by that index.
    EXPECT_EQ(frtest::TstBank::s_Out, bank.m_Signals[0].m_Index);
}

TEST(FRDeclareTest, NumberedFamiliesAndTypeTexts)
{
    frtTypesReady();
    const FRTargetDesc& d = frtest::TstBank::GetDescStatic();
    ASSERT_EQ(d.GetPropertyCount(), 8);
    ASSERT_EQ(d.GetSlotCount(), 9);
    ASSERT_EQ(d.GetSignalCount(), 9);
    EXPECT_EQ(d.m_MemberLimit, 8);
    // Two numberings meet here. Descriptors use the zero-based member index k, while setters and
    // getters carry k + 1, the number seen in the name: "Value1" has member index 0 and calls its
    // functions with 1.
    for (int k = 0; k < 8; ++k) {
        const FRPropertyDesc& p = d.m_Properties[k];
        EXPECT_EQ(frtStr(p.m_Name), "Value" + std::to_string(k + 1));
        EXPECT_EQ(frtStr(p.m_BaseName), "Value");
        EXPECT_EQ(p.m_MemberIndex, k);
        EXPECT_EQ(p.m_Index, k);
        EXPECT_EQ(p.m_Setter.m_MemberIndex, k + 1);
        EXPECT_EQ(p.m_Getter.m_MemberIndex, k + 1);
        EXPECT_EQ(frtStr(p.m_TypeText), "s64");
        EXPECT_EQ(frtStr(d.m_Slots[k].m_Name), "set" + std::to_string(k + 1));
        EXPECT_EQ(frtStr(d.m_Slots[k].m_ArgType), "Qv::s64");
        EXPECT_EQ(frtStr(d.m_Signals[k].m_Name), "Out" + std::to_string(k + 1));
        EXPECT_EQ(d.m_Signals[k].m_Index, frtest::TstBank::s_Out + k);
    }
    EXPECT_EQ(frtStr(d.m_Slots[8].m_Name), "sum");
    EXPECT_EQ(frtStr(d.m_Slots[8].m_ArgType), "void");
    // A slot outside a numbered family has -1 as its member index, and its handler holds kNoIndex,
    // so no number is passed on.
    EXPECT_EQ(d.m_Slots[8].m_MemberIndex, -1);
    EXPECT_EQ(d.m_Slots[8].m_Handler.m_MemberIndex, FRSetter::kNoIndex);
    EXPECT_EQ(frtest::TstBank::s_total, 8);
    EXPECT_EQ(d.m_Create, &frtest::TstBank::Create);
    // Together with the next check this is the unrestricted range: the type is saved at every
    // version.
    EXPECT_EQ(d.m_MinVersion, 0u);
    EXPECT_EQ(d.m_MaxVersion, 0xFFFFFFFFu);

    // The fan-out family: Signal1..Signal32, member indices 0..31.
    FRTargetDesc* replicator = nullptr;
    int count = 0;
    ASSERT_TRUE(FRTarget::FindType("ReplicatorINT", replicator, count));
    ASSERT_EQ(replicator->GetSignalCount(), 32);
    EXPECT_EQ(frtStr(replicator->m_Signals[31].m_Name), "Signal32");
    EXPECT_EQ(replicator->m_Signals[31].m_MemberIndex, 31);
    EXPECT_EQ(frtStr(replicator->m_Signals[0].m_ArgType), "Qv::s64");
    ASSERT_TRUE(FRTarget::FindType("ReplicatorVOID", replicator, count));
    EXPECT_EQ(frtStr(replicator->m_Slots[0].m_ArgType), "void");
    ASSERT_TRUE(FRTarget::FindType("ReplicatorSTRING", replicator, count));
    EXPECT_EQ(frtStr(replicator->m_Slots[0].m_ArgType), "FRUcs2");
}

TEST(FRDeclareTest, PropertyOrderFollowsGroups)
{
    frtTypesReady();
    // Grouped families interleave by number; plain properties keep their
    // places before and after them.
    const std::vector<std::string> spinner = {
        "Mass",
        "SpringAngle_1", "SpringStrength_1", "LimitAngle_1", "LimitBounce_1",
        "SpringAngle_2", "SpringStrength_2", "LimitAngle_2", "LimitBounce_2",
        "SpringAngle_3", "SpringStrength_3", "LimitAngle_3", "LimitBounce_3",
        "Friction",
    };
    const FRTargetDesc& d = frtest::TstSpinner::GetDescStatic();
    EXPECT_EQ(frtPropertyNames(d), spinner);
    // Indices are renumbered after sorting, so a property's index is always its place in the final
    // order, not in the declaration.
    for (int i = 0; i < d.GetPropertyCount(); ++i)
        EXPECT_EQ(d.m_Properties[i].m_Index, i);
    EXPECT_TRUE(d.m_PropertyGroups.isEmpty() == false);

    // Without groups the declaration order stays.
    const std::vector<std::string> record = {"Flag",   "Small",  "Big",  "Ratio",   "Title",   "Tag",
                                             "Extra1", "Extra2", "Last", "Scratch", "Clamped", "Late"};
    EXPECT_EQ(frtPropertyNames(frtest::TstRecord::GetDescStatic()), record);
}

TEST(FRDeclareTest, SortPropertiesRules)
{
    // A group whose anchor matches nothing places its members with the anchor
    // term -1: before everything else.
    FRTargetDesc d(FRStr::Ref("Manual"));
    for (const char* name : {"A", "B", "C", "M"}) {
        const FRStr n = FRStr::Ref(name);
        // Added by hand in the order A, B, C, M with indices 0 to 3 and no member number, so that
        // only the sort can move them.
        d.m_Properties.add(FRPropertyDesc(d.GetPropertyCount(), n, -1, n, FRSetter(), FRGetter(), nullptr, 2, 0,
                                          FRTargetDesc::kAllVersions));
    }
    d.GroupProperties(FRStr::Ref("Missing"), FRStr::Ref("M"));
    d.SortProperties();
    // M was declared last and moves up to second place, behind A and ahead of B and C. Its index
    // changes from 3 to 1 to match.
    EXPECT_EQ(frtPropertyNames(d), (std::vector<std::string>{"A", "M", "B", "C"}));
    EXPECT_EQ(d.m_Properties[1].m_Index, 1);
}

TEST(FRDeclareTest, InheritanceChainsAndInterfaces)
{
    frtTypesReady();
    const FRTargetDesc& square = frtest::TstSquare::GetDescStatic();
    // The chain runs from the root type down to the type itself, which is always the last entry.
    ASSERT_EQ(square.m_TypeChain.getCount(), 2);
    EXPECT_EQ(square.m_TypeChain[0], &frtest::TstShape::GetDescStatic());
    EXPECT_EQ(square.m_TypeChain[1], &square);
    // Base properties come first and are inherited whole.
    ASSERT_EQ(square.GetPropertyCount(), 1);
    EXPECT_EQ(frtStr(square.m_Properties[0].m_Name), "Size");
    EXPECT_TRUE(FRTarget::IsInstanceOf(&square, "TstShape"));
    EXPECT_TRUE(FRTarget::IsInstanceOf(&square, "TstSquare"));
    // Only names in the type chain count here, so an interface the type implements gives false.
    // Interfaces are reached through the cast table instead.
    EXPECT_FALSE(FRTarget::IsInstanceOf(&square, "TstPingable"));
    EXPECT_FALSE(FRTarget::IsInstanceOf(&square, "TstTriangle"));
    ASSERT_EQ(square.m_InterfaceNames.getCount(), 1);
    EXPECT_EQ(frtStr(square.m_InterfaceNames[0]), "TstPingable");
    // The first call hands out the id and later calls return the same one. It indexes the cast
    // table of every type, so it has to stay below 8.
    const int id = frtest::TstPingable::StaticGetInterfaceID();
    EXPECT_EQ(frtest::TstPingable::StaticGetInterfaceID(), id);
    EXPECT_GE(id, 0);
    EXPECT_LT(id, 8);
    EXPECT_NE(square.m_InterfaceCasts[id], &FRTargetDesc::NullInterfaceCastFunction);
    // A type without the interface holds the null cast function in that entry rather than an empty
    // pointer, so the entry can be called without a check.
    EXPECT_EQ(frtest::TstTriangle::GetDescStatic().m_InterfaceCasts[id], &FRTargetDesc::NullInterfaceCastFunction);
    // The abstract base registers without a create function.
    EXPECT_EQ(frtest::TstShape::GetDescStatic().m_Create, nullptr);
}

TEST(FRMapTest, LazySortAndLookups)
{
    FRMap<FRStr, int> map;
    EXPECT_EQ(map.Find(FRStr::Ref("a")), -1);
    EXPECT_FALSE(map.IsUnsorted());
    // Adding only appends and marks the map unsorted; the next Find sorts it. Positions taken
    // before an Add may therefore no longer hold after the next lookup.
    map.Add(FRStr::Ref("b"), 2);
    map.Add(FRStr::Ref("a"), 1);
    EXPECT_TRUE(map.IsUnsorted());
    EXPECT_EQ(map.Find(FRStr::Ref("a")), 0);
    EXPECT_FALSE(map.IsUnsorted());
    EXPECT_EQ(frtStr(map.GetKey(0)), "a");
    EXPECT_EQ(map.GetValue(1), 2);
    EXPECT_EQ(map.Find(FRStr::Ref("c")), -1);

    map.Replace(FRStr::Ref("b"), 20);
    // Replacing a key that is not there adds it, which brings the count to 3. GetRef does the same
    // for "d" below, while Remove ignores an unknown key.
    map.Replace(FRStr::Ref("c"), 3);
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_EQ(map.GetValue(map.Find(FRStr::Ref("b"))), 20);
    map.GetRef(FRStr::Ref("d")) = 4;
    EXPECT_EQ(map.GetRef(FRStr::Ref("d")), 4);
    EXPECT_EQ(map.GetCount(), 4);
    map.Remove(FRStr::Ref("a"));
    map.Remove(FRStr::Ref("zz"));
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_EQ(frtStr(map.GetKey(0)), "b");

    // Bytes compare signed: 0x80 and above sort before ASCII.
    FRMap<FRStr, int> bytes;
    bytes.Add(FRStr::Ref("a"), 1);
    bytes.Add(FRStr::Ref("\xC3\xA9"), 2);
    // Called only for its side effect of sorting, as GetValue reads by position. As a signed byte
    // 0xC3 is -61, less than 'a' at 97, so the second entry comes first.
    bytes.Find(FRStr::Ref("a"));
    EXPECT_EQ(bytes.GetValue(0), 2);

    FRMap<int, int*> owned;
    owned.Add(3, new int(3));
    owned.Add(1, new int(1));
    // Deletes the pointed-to values as well as the entries, so it suits only maps that own what
    // they point to.
    owned.DeleteAll();
    EXPECT_EQ(owned.GetCount(), 0);
}

TEST(FRDescriptorTest, DefaultsAndCopies)
{
    const FRPropertyDesc p;
    EXPECT_EQ(p.m_Index, -1);
    // A blank property has member index 0, whereas a blank slot has -1, so 0 alone doesn't show
    // that a property belongs to a family.
    EXPECT_EQ(p.m_MemberIndex, 0);
    EXPECT_EQ(p.m_Setter.m_MemberIndex, 0xFFFF);
    EXPECT_TRUE(p.m_Getter.IsEmpty());
    EXPECT_EQ(p.m_Provider, nullptr);
    EXPECT_EQ(p.m_MaxVersion, 0xFFFFFFFFu);
    const FRSlotDesc s;
    EXPECT_EQ(s.m_Index, -1);
    EXPECT_EQ(s.m_MemberIndex, -1);
    // The argument type "FRVoid" is stored as "void", the same text that slots without an argument
    // show.
    const FRSignalDesc v(3, FRStr::Ref("a"), -1, FRStr::Ref("a"), FRStr::Ref("FRVoid"));
    EXPECT_EQ(frtStr(v.m_ArgType), "void");
    const FRSignalDesc copy = v;
    EXPECT_EQ(copy.m_Index, 3);
    EXPECT_EQ(frtStr(copy.m_Name), "a");

    FRTargetDesc d(FRStr::Ref("Sizes"));
    // Negative sizes are skipped, which leaves 4 and 7. The first one kept serves as the default
    // member count.
    d.SetMultiSizes(4, -1, 7);
    EXPECT_EQ(d.m_MultiSizes.getCount(), 2);
    EXPECT_EQ(d.GetDefaultMemberCount(), 4);
    d.AddMultiSize(-3);
    EXPECT_EQ(d.m_MultiSizes.getCount(), 2);
    bool built = true;
    // The descriptor holds a pointer to the flag that says its type is built. Deinit clears the
    // flag through it, so the variable has to outlive the call.
    d.m_Initialized = &built;
    d.Deinit();
    EXPECT_FALSE(built);
    EXPECT_EQ(d.m_MultiSizes.getCount(), 0);
    EXPECT_EQ(frtStr(d.m_Name), "Sizes");
}

TEST(FRTypesDeathTest, BuildLimitsStopInAnOrderlyWay)
{
    // Each death test runs its statement in a child process, so the ids and registrations used up
    // here don't affect the other tests. Valid ids are 0 to 7, so nine requests go over the limit
    // even if none was handed out before.
    EXPECT_DEATH(
        {
            for (int i = 0; i < 9; ++i)
                InterfaceBase::GetNextInterfaceID();
        },
        "too many logic interface types");
    // The same class is added again and again: the limit counts registrations, not distinct types.
    EXPECT_DEATH(
        {
            for (int i = 0; i < 1100; ++i)
                FRTypeInitializer::Get().Add(&frtest::TstRelay::GetDescStatic);
        },
        "too many logic node classes");
    // 1025 is one more than the limit. The properties are added without complaint, and it is
    // RegisterTarget that stops the program.
    EXPECT_DEATH(
        {
            static FRTargetDesc d(FRStr::Ref("Huge"));
            for (int i = 0; i < 1025; ++i)
                d.m_Properties.add(FRPropertyDesc(i, FRStr::Ref("P"), -1, FRStr::Ref("P"), FRSetter(), FRGetter(),
                                                  nullptr, 2, 0, FRTargetDesc::kAllVersions));
            FRTarget::RegisterTarget(&d);
        },
        "more than 1024 saved properties");
}
