#pragma once
// Section classes of the section and property tests: one member of every
// property kind, version-gated members, hash members and an unversioned
// record. Registered under type names that start with "Test".
#include "Process/PlatformLib/Properties.h"
#include "Process/PlatformLib/Section.h"

namespace sectiontest {

using namespace PlatformLib;

// Sizes the global file system and package manager as start-up does, so that
// files can be opened through Qv::fileSystem.
void ReadyFileSystem();

enum eColour : int { eColour_Red = 0, eColour_Green = 1, eColour_Blue = 5 };

class EnumeColour : public Enum<eColour> {
public:
    static const EnumDescriptor& GetDescriptorStatic();
    static const char* GetTypeName() { return "eColour"; }
    const EnumDescriptor& GetDescriptor() const override { return GetDescriptorStatic(); }
};

// Two Int32 members: the embedded section of the other records.
class PointSection : public Section {
public:
    PLATFORMLIB_SECTION_STATICS()
    PointSection(const Qv::PureString& name = Qv::PureString(), bool reset = true);

    Qv::s32 m_X;
    Qv::s32 m_Y;
};

// One member of every kind; version 3. "Legacy" is held by versions 0 and 1
// only, "Recent" by version 3 only, and "Hash" takes the record hash.
class KitchenSinkSection : public Section {
public:
    PLATFORMLIB_SECTION_STATICS()
    KitchenSinkSection(const Qv::PureString& name = Qv::PureString(), bool reset = true);

    Qv::u8 m_U8;
    Qv::u16 m_U16;
    Qv::u16 m_U16LE;
    Qv::u32 m_U32;
    Qv::u32 m_U32LE;
    Qv::u64 m_U64;
    Qv::u64 m_U64LE;
    Qv::s8 m_S8;
    Qv::s32 m_S32;
    Qv::s64 m_S64;
    float m_F32;
    bool m_Bool;
    Qv::String m_Text;
    Qv::String m_Text2L;
    Qv::ConstString m_View;
    Qv::ConstString m_View1L;
    Qv::ConstString m_View2L;
    DateTime m_When;
    RCOReference<DataBuffer> m_Data;
    RCOReference<DataBuffer> m_StaticData;
    RCOReference<WriteBuffer> m_Writer;
    eColour m_Colour;
    PointSection m_Point;
    Pair<Qv::String, Qv::s32> m_Pair;
    Qv::DynamicArray<Qv::u16> m_Numbers;
    Qv::EmbeddedFenceArray<Qv::u8, 4> m_Small;
    HashMap<Qv::String, Qv::s32> m_Scores;
    HashMap<Qv::u32, PointSection> m_Places;
    QueueBase<PointSection, NoLock> m_Trail;
    Qv::u32 m_Legacy;
    Qv::u32 m_Recent;
    Qv::u32 m_Hash;
};

// Version 2: A (all versions), Old (versions 0-1), New (version 2), then an
// optional Tail.
class VersionedSection : public Section {
public:
    PLATFORMLIB_SECTION_STATICS()
    VersionedSection(const Qv::PureString& name = Qv::PureString(), bool reset = true);

    Qv::u8 m_A;
    Qv::u8 m_Old;
    Qv::u8 m_New;
    Qv::u32 m_Tail;
};

// Unversioned (-1): two bytes, no version byte.
class PlainSection : public Section {
public:
    PLATFORMLIB_SECTION_STATICS()
    PlainSection(const Qv::PureString& name = Qv::PureString(), bool reset = true);

    Qv::u8 m_First;
    Qv::u8 m_Second;
};

// Only a hash member ("hash", UInt32).
class OnlyHashSection : public Section {
public:
    PLATFORMLIB_SECTION_STATICS()
    OnlyHashSection(const Qv::PureString& name = Qv::PureString(), bool reset = true);

    Qv::u32 m_Hash;
};

// A member named "HASH" of signature UInt64, which is hashed like any other.
class WideHashSection : public Section {
public:
    PLATFORMLIB_SECTION_STATICS()
    WideHashSection(const Qv::PureString& name = Qv::PureString(), bool reset = true);

    Qv::u64 m_Hash;
    Qv::u8 m_Value;
};

// No properties at all, versioned.
class EmptySection : public Section {
public:
    PLATFORMLIB_SECTION_STATICS()
    EmptySection(const Qv::PureString& name = Qv::PureString(), bool reset = true);
};

// A derived class: the members of PlainSection and one of its own.
class DerivedPlainSection : public PlainSection {
public:
    PLATFORMLIB_SECTION_STATICS()
    DerivedPlainSection(const Qv::PureString& name = Qv::PureString(), bool reset = true);

    Qv::s32 m_Extra;
};

} // namespace sectiontest
