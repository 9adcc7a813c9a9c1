#pragma once
// Sections: reflective records. A section class derives from
// PlatformLib::Section and declares its data members once, in a static
// descriptor (SectionDesc), as a list of typed properties (Properties.h).
// From that list alone every record gets
//   - a compact versioned binary form over the runtime's data buffers: an
//     optional version byte, then the members in declaration order, each
//     gated by an inclusive version range; no names, tags or lengths;
//   - a text form in configuration files (ConfigFile.h): a structure named
//     "instance:Type" holding one entry per member;
//   - a record hash (the XOR fold of the SHA-256 of the members);
//   - a reset to the declared defaults;
//   - creation by type name through the section registry.
//
// A section class supplies the statics below (PLATFORMLIB_SECTION_STATICS
// and PLATFORMLIB_SECTION_DEFINE write the routine ones):
//   Register          appends GetDescStatic to the type initializer; called
//                     from a static initializer, its result kept in a flag
//   GetDescStatic     the function-local descriptor, built on first use
//   SetupSectionDesc  copies the parent's descriptor (SetupDescFromParent),
//                     appends the class's function-local property objects and
//                     ends with RegisterSection
//   Create            builds an instance (CreateInstance)
// and a constructor (instance name, reset flag) that sets the descriptor to
// its GetDescStatic, calls Reset when the flag is set, then Initialize.
//
// The registry, the type initializer and descriptor building run under the
// section lock, which is re-entrant. Sections themselves have no lock: a
// section (and a serializer holding it) is used by one thread at a time.
#include <cstddef>
#include <new>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/HashMap.h"
#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class ConfigFile;
struct ConfigPosition;
class Hash;
class PropertyBase;
class Section;
class SectionDesc;
class SectionRegistry;

// Serves the memory of sections built by a create function, in place of the
// global allocator. The system passes none.
class SerializerMemoryAllocator {
public:
    virtual ~SerializerMemoryAllocator();
    virtual void* Allocate(int size) = 0;
    // Takes the memory back when the section's last reference goes (after its
    // destructor ran). The default keeps it: arena allocators release
    // everything at once.
    virtual void Free(void* memory);
};

// A source of named values as text that sections and properties load from.
// The system declares it and provides no implementation.
class DataSource {
public:
    virtual ~DataSource();
    // Called once before an array's elements are loaded.
    virtual void BeginArray() = 0;
    // Called after each loaded element.
    virtual void NextElement() = 0;
    // The number of elements available at the current place; 0 for nothing.
    virtual int GetCount() = 0;
    // 1: the member takes its default value.
    virtual int IsDefault(const Qv::PureString& name) = 0;
    // The value's text.
    virtual Qv::String GetText(const Qv::PureString& name) = 0;
};

using SectionCreateFunction = RCOReference<Section> (*)(const Qv::PureString& name, bool reset,
                                                         SerializerMemoryAllocator* allocator);
using SectionDescGetter = SectionDesc& (*)();
using SectionSetupFunction = void (*)(SectionDesc& desc, bool* initialized);

// One static instance per section class.
class SectionDesc {
public:
    SectionDesc();
    SectionDesc(const SectionDesc&) = delete;
    SectionDesc& operator=(const SectionDesc&) = delete;

    // The class's flag that its descriptor is built (set by RegisterSection).
    bool* m_SetUp;
    // The class's name in data and text.
    Qv::String m_TypeName;
    // The record format version: -1 unversioned, otherwise 0 to 255.
    int m_Version;
    SectionCreateFunction m_Create;
    // Declared properties, inherited ones first, in declaration order.
    Qv::DynamicArray<PropertyBase*> m_Properties;
    // The registered ancestors' descriptors followed by the class's own.
    Qv::DynamicArray<SectionDesc*> m_ClassChain;

    // --- derived at registration

    // True while the set-up runs: a re-entrant request (the first registry
    // access builds every registered class) gets the descriptor as it is.
    bool m_Building;
    // Some member is read as a view into the data it came from (ConstString
    // kinds, static data buffers): records of the class keep that data alive.
    bool m_HoldsViews;
    // The fewest bytes a record's binary form can take (a version byte and
    // the members every version reads, up to the first optional one).
    int m_MinDataSize;

    // Whether the class is the descriptor's class or derives from it.
    bool IsA(const SectionDesc* desc) const;
};

class Section : public ReferenceCountedObject {
public:
    // No name, no descriptor (a concrete class sets its own).
    Section();
    // Stores the name and clears the descriptor; the reset flag is the
    // concrete class's to act on.
    explicit Section(const Qv::PureString& name, bool reset = true);
    // The copy is a new object with its own count and lock, and copies of the
    // name, the descriptor, the data reference and the reader.
    Section(const Section& other);
    Section& operator=(const Section& other);
    ~Section() override;

    // Deletes the object (or gives it back to the allocator it came from).
    void OnFree() override;
    // Called at the end of a binary read with the version that was read; the
    // result is the read's. Default: true.
    virtual bool Upgrade(int version);
    // Called by the concrete constructor after the optional reset.
    virtual void Initialize();

    const Qv::String& GetName() const { return m_Name; }
    void SetName(const Qv::PureString& name) { m_Name = name; }
    SectionDesc* GetDesc() const { return m_Desc; }
    Qv::PureString GetTypeName() const;

    // --- class set-up

    // The root descriptor: empty type name, version 1, no create function, no
    // properties, never registered.
    static SectionDesc& GetDescStatic();
    // Appends a descriptor getter to the type initializer (at most 512; more
    // is a fatal stop). After the first registry access the getter runs at
    // once. Returns true.
    static bool RegisterGetter(SectionDescGetter getter);
    // Builds the descriptor with the set-up function unless it is built or
    // being built; under the section lock. Returns it.
    static SectionDesc& BuildDesc(SectionDesc& desc, bool& initialized, SectionSetupFunction setup);
    // The first step of a SetupSectionDesc: copies the parent's type name,
    // version, create function, properties and class chain, then stores the
    // flag, the class's type name, version and create function.
    static void SetupDescFromParent(SectionDesc& desc, bool* initialized, const SectionDesc& parent,
                                    const Qv::PureString& typeName, int version, SectionCreateFunction create);
    // Builds a section of class S (through the allocator when one is given)
    // and returns it with one reference.
    template<class S>
    static RCOReference<Section> CreateInstance(const Qv::PureString& name, bool reset,
                                                SerializerMemoryAllocator* allocator);

    // --- registry

    static PLock& GetLock();
    // The registry; the first call builds and registers every class whose
    // getter is in the type initializer.
    static SectionRegistry& GetRegistry();
    // Marks the descriptor built, appends it to its own class chain and
    // enters its type name in the registry (the first class to register a
    // name keeps it). Returns whether the descriptor has no properties.
    static bool RegisterSection(SectionDesc* desc);
    // A new section of the registered type, or null for an unknown type.
    static RCOReference<Section> Create(const Qv::PureString& typeName, const Qv::PureString& instanceName, bool reset,
                                        SerializerMemoryAllocator* allocator);
    // "name:type", cut at 256 bytes.
    static Qv::EmbeddedString<256> FormatName(const Qv::PureString& name, const Qv::PureString& typeName);
    // Splits at the first colon; without one the whole text is the name and
    // the type name is empty.
    static void ParseName(const Qv::PureString& text, Qv::PureString& name, Qv::PureString& typeName);

    // --- per instance

    // The index of the first declared property of that exact name, or -1.
    // The flag is not used.
    int FindProperty(const Qv::PureString& name, bool flag = false) const;
    // Every declared property writes its default value through its setter.
    void Reset();
    // The binary size: the version byte when versioned, plus every property
    // the descriptor's version holds.
    int GetDataSize() const;
    // The binary form at the buffer's write position. False, with nothing
    // written, when the buffer's free room (capacity minus write position)
    // is below GetDataSize: the buffer is not grown.
    bool Write(WriteBuffer& buffer) const;
    // Reads the binary form. False at the end of the data, for a version
    // above the class's (before any member is touched), or when a member that
    // is not optional fails (earlier members keep what was read); a failing
    // optional member ends the read quietly. Otherwise Upgrade's result.
    bool Read(ReadBuffer& reader);
    // Every declared property, in order and regardless of version.
    void AddToHash(Hash& hash) const;
    // The record hash: the XOR fold of the SHA-256 of every member except a
    // UInt32 member named "Hash" (any letter case), whose index is given
    // (-1 without one).
    void CalcHashInternal(Qv::u32& hash, int& hashPropertyIndex) const;
    Qv::u32 CalcHash() const;
    // Computes the record hash and stores it in the hash member, if any.
    void SetSectionHash();
    // With a name: a structure "name:type" holding the members the version
    // holds; with an empty name the members at the current level.
    void SaveToConfig(ConfigFile& config, const Qv::PureString& name) const;
    // Loads from a structure node. Below the root, the node's name gives the
    // instance name, and a type part that differs from the class's fails.
    // Each child loads the member of its name (an entry "member:Type" the
    // member named by its first part); unknown names are skipped, members
    // without an entry keep their values, the first failing member ends the
    // load with false.
    bool LoadFromConfig(const ConfigPosition& position);
    // The members of a structure node, without looking at its name.
    bool LoadMembersFromConfig(const ConfigPosition& position);
    // Nothing to do (true) when the source offers nothing; otherwise every
    // member loads under its own name until one fails.
    bool LoadFromDataSource(DataSource* source);

    // The address of a declared property's member in this object.
    void* GetMemberAddress(const PropertyBase& property);
    const void* GetMemberAddress(const PropertyBase& property) const;

protected:
    // Keeps the data a read took views from alive while the record lives.
    void KeepViewsOf(const ReadBuffer& reader);

    Qv::String m_Name;
    SectionDesc* m_Desc;
    RCOReference<DataBuffer> m_Data;
    ReadBuffer m_Reader;

private:
    // The allocator the object came from (not copied).
    SerializerMemoryAllocator* m_Allocator;
};

// Type names to descriptors. One instance, created on first use; it lists
// itself for shutdown at exit.
class SectionRegistry : public Shutdownable {
public:
    SectionRegistry();
    ~SectionRegistry() override;
    // Empties the map.
    void Shutdown_AtExit() override;
    // The descriptor registered under the exact type name, or null.
    SectionDesc* Get(const Qv::PureString& typeName) const;
    // Enters the name unless it is taken; whether it was entered.
    bool Insert(const Qv::PureString& typeName, SectionDesc* desc);

private:
    HashMap<Qv::String, SectionDesc*> m_Map;
};

// The descriptor getters of every registered section class, run on the first
// registry access.
class STypeInitializer : public Singleton<STypeInitializer> {
public:
    static constexpr int MaxGetters = 512;

    SectionDescGetter m_Getters[MaxGetters];
    int m_Count;
    bool m_HasRun;

private:
    friend class Singleton<STypeInitializer>;
    STypeInitializer();
};

template<class S>
RCOReference<Section> Section::CreateInstance(const Qv::PureString& name, bool reset, SerializerMemoryAllocator* allocator)
{
    S* section;
    if (allocator) {
        void* memory = allocator->Allocate(static_cast<int>(sizeof(S)));
        if (!memory)
            return RCOReference<Section>();
        section = ::new (memory) S(name, reset);
        static_cast<Section*>(section)->m_Allocator = allocator;
    } else {
        section = new S(name, reset);
    }
    return RCOReference<Section>(section);
}

} // namespace PlatformLib

// The byte offset of a data member in a section class (section classes have
// no virtual bases).
#define PLATFORMLIB_MEMBER_OFFSET(Class, member)                                                                       \
    ([]() {                                                                                                            \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return static_cast<   \
            int>(offsetof(Class, member));                                                                             \
        _Pragma("GCC diagnostic pop")                                                                                  \
    }())

// The statics every section class declares.
#define PLATFORMLIB_SECTION_STATICS()                                                                                  \
    static bool Register();                                                                                            \
    static PlatformLib::SectionDesc& GetDescStatic();                                                                  \
    static void SetupSectionDesc(PlatformLib::SectionDesc& desc, bool* initialized);                                   \
    static PlatformLib::RCOReference<PlatformLib::Section> Create(                                                     \
        const Qv::PureString& name, bool reset, PlatformLib::SerializerMemoryAllocator* allocator);

// Definitions of Register, GetDescStatic and Create; the class writes its
// SetupSectionDesc and constructor.
#define PLATFORMLIB_SECTION_DEFINE(Class)                                                                              \
    bool Class::Register() { return PlatformLib::Section::RegisterGetter(&Class::GetDescStatic); }                     \
    PlatformLib::SectionDesc& Class::GetDescStatic()                                                                   \
    {                                                                                                                  \
        static PlatformLib::SectionDesc desc;                                                                          \
        static bool initialized = false;                                                                               \
        return PlatformLib::Section::BuildDesc(desc, initialized, &Class::SetupSectionDesc);                           \
    }                                                                                                                  \
    PlatformLib::RCOReference<PlatformLib::Section> Class::Create(                                                     \
        const Qv::PureString& name, bool reset, PlatformLib::SerializerMemoryAllocator* allocator)                     \
    {                                                                                                                  \
        return PlatformLib::Section::CreateInstance<Class>(name, reset, allocator);                                    \
    }

// One field's descriptor (record versions 0 to MaxVersion), appended to the
// description a SetupSectionDesc builds for its RecordClass.
#define PLATFORMLIB_SECTION_DESCRIBE_FIELD(Name, Kind, Default, MaxVersion)                                            \
    {                                                                                                                  \
        static Kind p_##Name(desc.m_Properties.getCount(), Qv::PureString(#Name),                                     \
                             PLATFORMLIB_MEMBER_OFFSET(RecordClass, m_##Name),                                          \
                             PlatformLib::PropertySetter(&RecordClass::Set##Name),                                      \
                             PlatformLib::PropertyGetter(&RecordClass::Get##Name), 0, MaxVersion, false, Default);      \
        desc.m_Properties.add(&p_##Name);                                                                              \
    }

// The definitions of a record class over Parent (in its .cpp): the statics,
// the constructor (the parent built with ParentReset) and the description,
// whose FIELDS describe themselves with DESCRIBE. Defining it also registers
// it, in the order of the definitions in that file.
#define PLATFORMLIB_SECTION_RECORD_DEFINE(Class, Parent, ParentReset, TypeName, FIELDS, DESCRIBE)                      \
    PLATFORMLIB_SECTION_DEFINE(Class)                                                                                  \
    bool Class::m_##Class##Registered = Class::Register();                                                             \
    Class::Class(const Qv::PureString& name, bool reset) : Parent(name, ParentReset)                                   \
    {                                                                                                                  \
        m_Desc = &GetDescStatic();                                                                                     \
        if (reset)                                                                                                     \
            Reset();                                                                                                   \
        Initialize();                                                                                                  \
    }                                                                                                                  \
    void Class::SetupSectionDesc(PlatformLib::SectionDesc& desc, bool* initialized)                                    \
    {                                                                                                                  \
        using RecordClass = Class;                                                                                     \
        PlatformLib::Section::SetupDescFromParent(desc, initialized, Parent::GetDescStatic(), Qv::PureString(TypeName), \
                                                  1, &Class::Create);                                                  \
        FIELDS(DESCRIBE)                                                                                               \
        PlatformLib::Section::RegisterSection(&desc);                                                                  \
    }
