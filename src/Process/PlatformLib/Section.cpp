#include "Process/PlatformLib/Section.h"

#include "Process/PlatformLib/ConfigFile.h"
#include "Process/PlatformLib/Hash.h"
#include "Process/PlatformLib/Properties.h"
#include "base/format.h"
#include "base/syserror.h"

namespace PlatformLib {

// ---------------------------------------------------------------------------
// Interfaces

SerializerMemoryAllocator::~SerializerMemoryAllocator() = default;

void SerializerMemoryAllocator::Free(void* memory) {}

DataSource::~DataSource() = default;

// ---------------------------------------------------------------------------
// SectionDesc

SectionDesc::SectionDesc()
    : m_SetUp(nullptr), m_Version(1), m_Create(nullptr), m_Building(false), m_HoldsViews(false), m_MinDataSize(1)
{
}

bool SectionDesc::IsA(const SectionDesc* desc) const
{
    for (Qv::s32 i = 0; i < m_ClassChain.getCount(); ++i) {
        if (m_ClassChain[i] == desc)
            return true;
    }
    return this == desc;
}

namespace {

// A record keeps only the data of its latest read alive (KeepViewsOf), so a
// member that views data and was not read from the new data (the failing
// one, those after it, those of other versions) takes its default: its old
// view would outlive the data it points into. It read the members before
// readEnd.
void ForgetStaleViews(Section& section, int version, Qv::s32 readEnd)
{
    const SectionDesc& desc = *section.GetDesc();
    for (Qv::s32 i = 0; i < desc.m_Properties.getCount(); ++i) {
        const PropertyBase* property = desc.m_Properties[i];
        const bool read = i < readEnd && property->IsSerializable(version);
        if (!read && property->HoldsViews())
            property->ResetToDefault(&section);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Section: objects

Section::Section() : m_Desc(nullptr), m_Allocator(nullptr) {}

Section::Section(const Qv::PureString& name, bool reset) : m_Name(name), m_Desc(nullptr), m_Allocator(nullptr) {}

Section::Section(const Section& other)
    : ReferenceCountedObject(other),
      m_Name(other.m_Name),
      m_Desc(other.m_Desc),
      m_Data(other.m_Data),
      m_Reader(other.m_Reader),
      m_Allocator(nullptr)
{
}

Section& Section::operator=(const Section& other)
{
    if (this != &other) {
        m_Name = other.m_Name;
        m_Desc = other.m_Desc;
        m_Data = other.m_Data;
        m_Reader = other.m_Reader;
    }
    return *this;
}

Section::~Section() = default;

void Section::OnFree()
{
    SerializerMemoryAllocator* allocator = m_Allocator;
    if (!allocator) {
        delete this;
        return;
    }
    this->~Section();
    allocator->Free(this);
}

bool Section::Upgrade(int version) { return true; }

void Section::Initialize() {}

Qv::PureString Section::GetTypeName() const { return m_Desc ? Qv::PureString(m_Desc->m_TypeName) : Qv::PureString(); }

void* Section::GetMemberAddress(const PropertyBase& property)
{
    return reinterpret_cast<char*>(this) + property.GetOffset();
}

const void* Section::GetMemberAddress(const PropertyBase& property) const
{
    return reinterpret_cast<const char*>(this) + property.GetOffset();
}

void Section::KeepViewsOf(const ReadBuffer& reader)
{
    if (m_Desc && m_Desc->m_HoldsViews)
        m_Reader = reader;
}

// ---------------------------------------------------------------------------
// Section: class set-up and registry

SectionDesc& Section::GetDescStatic()
{
    static SectionDesc desc;
    return desc;
}

PLock& Section::GetLock()
{
    static PLock lock;
    return lock;
}

bool Section::RegisterGetter(SectionDescGetter getter)
{
    ScopedLock<PLock> hold(GetLock());
    STypeInitializer* initializer = STypeInitializer::Get();
    if (initializer->m_Count >= STypeInitializer::MaxGetters)
        Qv::fatalStop("section registry: more than 512 section classes registered");
    initializer->m_Getters[initializer->m_Count++] = getter;
    // A class registered after the first registry access is built at once.
    if (initializer->m_HasRun)
        getter();
    return true;
}

SectionDesc& Section::BuildDesc(SectionDesc& desc, bool& initialized, SectionSetupFunction setup)
{
    if (__atomic_load_n(&initialized, __ATOMIC_ACQUIRE))
        return desc;
    ScopedLock<PLock> hold(GetLock());
    // The first registry access builds every registered class, one after the
    // other; done first, it never starts in the middle of a set-up, so a
    // class never copies a parent's descriptor that is half built.
    if (!initialized && !STypeInitializer::Get()->m_HasRun)
        GetRegistry();
    if (!initialized && !desc.m_Building) {
        desc.m_Building = true;
        setup(desc, &initialized);
        desc.m_Building = false;
    }
    return desc;
}

void Section::SetupDescFromParent(SectionDesc& desc, bool* initialized, const SectionDesc& parent,
                                  const Qv::PureString& typeName, int version, SectionCreateFunction create)
{
    desc.m_TypeName = parent.m_TypeName;
    desc.m_Version = parent.m_Version;
    desc.m_Create = parent.m_Create;
    desc.m_Properties = parent.m_Properties;
    desc.m_ClassChain = parent.m_ClassChain;

    desc.m_SetUp = initialized;
    desc.m_TypeName = typeName;
    desc.m_Version = version < -1 ? -1 : (version > 255 ? 255 : version);
    desc.m_Create = create;
}

SectionRegistry& Section::GetRegistry()
{
    ScopedLock<PLock> hold(GetLock());
    static SectionRegistry registry;
    STypeInitializer* initializer = STypeInitializer::Get();
    if (!initializer->m_HasRun) {
        initializer->m_HasRun = true;
        for (int i = 0; i < initializer->m_Count; ++i)
            initializer->m_Getters[i]();
    }
    return registry;
}

bool Section::RegisterSection(SectionDesc* desc)
{
    ScopedLock<PLock> hold(GetLock());

    // The descriptor is complete before the registry is reached: its first
    // access builds every registered class, derived classes among them,
    // which copy this descriptor.
    const Qv::s32 chain = desc->m_ClassChain.getCount();
    if (chain == 0 || desc->m_ClassChain[chain - 1] != desc)
        desc->m_ClassChain.add(desc);

    // What generic code needs to know of the class's members.
    desc->m_HoldsViews = false;
    int minSize = desc->m_Version >= 0 ? 1 : 0;
    bool counting = true;
    for (Qv::s32 i = 0; i < desc->m_Properties.getCount(); ++i) {
        const PropertyBase* property = desc->m_Properties[i];
        if (property->HoldsViews())
            desc->m_HoldsViews = true;
        if (property->IsOptional())
            counting = false;
        // Members every readable version holds.
        const bool always = desc->m_Version < 0 ||
            (property->GetMinVersion() == 0 && property->GetMaxVersion() >= desc->m_Version);
        if (counting && always)
            minSize += property->GetMinSize();
    }
    desc->m_MinDataSize = minSize;

    GetRegistry().Insert(desc->m_TypeName, desc);
    if (desc->m_SetUp)
        __atomic_store_n(desc->m_SetUp, true, __ATOMIC_RELEASE);
    return desc->m_Properties.getCount() == 0;
}

RCOReference<Section> Section::Create(const Qv::PureString& typeName, const Qv::PureString& instanceName, bool reset,
                                      SerializerMemoryAllocator* allocator)
{
    SectionDesc* desc = GetRegistry().Get(typeName);
    if (!desc || !desc->m_Create)
        return RCOReference<Section>();
    return desc->m_Create(instanceName, reset, allocator);
}

Qv::EmbeddedString<256> Section::FormatName(const Qv::PureString& name, const Qv::PureString& typeName)
{
    Qv::EmbeddedString<256> text;
    text.format("%n:%n", name, typeName);
    return text;
}

void Section::ParseName(const Qv::PureString& text, Qv::PureString& name, Qv::PureString& typeName)
{
    for (Qv::s32 i = 0; i < text.length(); ++i) {
        if (text[i] == ':') {
            name = Qv::PureString(text.chars(), i);
            typeName = Qv::PureString(text.chars() + i + 1, text.length() - i - 1);
            return;
        }
    }
    name = text;
    typeName = Qv::PureString("", 0);
}

// ---------------------------------------------------------------------------
// Section: per instance

int Section::FindProperty(const Qv::PureString& name, bool flag) const
{
    if (!m_Desc)
        return -1;
    for (Qv::s32 i = 0; i < m_Desc->m_Properties.getCount(); ++i) {
        if (m_Desc->m_Properties[i]->GetName() == name)
            return i;
    }
    return -1;
}

void Section::Reset()
{
    if (!m_Desc)
        return;
    for (Qv::s32 i = 0; i < m_Desc->m_Properties.getCount(); ++i)
        m_Desc->m_Properties[i]->ResetToDefault(this);
}

int Section::GetDataSize() const
{
    if (!m_Desc)
        return 0;
    const int version = m_Desc->m_Version;
    int size = version >= 0 ? 1 : 0;
    for (Qv::s32 i = 0; i < m_Desc->m_Properties.getCount(); ++i) {
        const PropertyBase* property = m_Desc->m_Properties[i];
        if (property->IsSerializable(version))
            size += property->GetSize(GetMemberAddress(*property));
    }
    return size;
}

bool Section::Write(WriteBuffer& buffer) const
{
    if (!m_Desc)
        return false;
    if (buffer.GetMaxLength() - buffer.GetWritePosition() < GetDataSize())
        return false;
    const int version = m_Desc->m_Version;
    if (version >= 0)
        buffer.WriteUInt8(static_cast<Qv::u8>(version));
    for (Qv::s32 i = 0; i < m_Desc->m_Properties.getCount(); ++i) {
        const PropertyBase* property = m_Desc->m_Properties[i];
        if (property->IsSerializable(version))
            property->Write(buffer, GetMemberAddress(*property));
    }
    return true;
}

bool Section::Read(ReadBuffer& reader)
{
    if (!m_Desc || reader.GetRemaining() <= 0)
        return false;
    int version = m_Desc->m_Version;
    if (version >= 0) {
        version = reader.ReadUInt8();
        if (version > m_Desc->m_Version)
            return false;
    }
    // The record keeps only the data of its latest read alive, so views
    // into earlier data must not outlive this read.
    const bool otherData = m_Desc->m_HoldsViews && m_Reader.GetData() != reader.GetData();
    KeepViewsOf(reader);
    const Qv::s32 count = m_Desc->m_Properties.getCount();
    Qv::s32 readEnd = count;
    bool ok = true;
    for (Qv::s32 i = 0; i < count; ++i) {
        const PropertyBase* property = m_Desc->m_Properties[i];
        if (!property->IsSerializable(version))
            continue;
        if (!property->Read(reader, GetMemberAddress(*property))) {
            readEnd = i;
            ok = property->IsOptional();
            break;
        }
    }
    if (otherData)
        ForgetStaleViews(*this, version, readEnd);
    if (!ok)
        return false;
    return Upgrade(version);
}


void Section::AddToHash(Hash& hash) const
{
    if (!m_Desc)
        return;
    for (Qv::s32 i = 0; i < m_Desc->m_Properties.getCount(); ++i) {
        const PropertyBase* property = m_Desc->m_Properties[i];
        property->AddToHash(hash, GetMemberAddress(*property));
    }
}

void Section::CalcHashInternal(Qv::u32& hash, int& hashPropertyIndex) const
{
    Hash digest;
    hashPropertyIndex = -1;
    if (m_Desc) {
        for (Qv::s32 i = 0; i < m_Desc->m_Properties.getCount(); ++i) {
            const PropertyBase* property = m_Desc->m_Properties[i];
            const Qv::String& name = property->GetName();
            if (name.length() == 4 && name.equalsIgnoreCase(Qv::PureString("Hash")) &&
                property->GetSignature() == "UInt32") {
                hashPropertyIndex = i;
                continue;
            }
            property->AddToHash(digest, GetMemberAddress(*property));
        }
    }
    hash = digest.GetAsU32();
}

Qv::u32 Section::CalcHash() const
{
    Qv::u32 hash = 0;
    int index = -1;
    CalcHashInternal(hash, index);
    return hash;
}

void Section::SetSectionHash()
{
    Qv::u32 hash = 0;
    int index = -1;
    CalcHashInternal(hash, index);
    if (index < 0)
        return;
    const PropertyBase* property = m_Desc->m_Properties[index];
    if (property->GetSetter().IsSet())
        property->GetSetter()._Call(this, &hash);
    else
        *static_cast<Qv::u32*>(GetMemberAddress(*property)) = hash;
}

void Section::SaveToConfig(ConfigFile& config, const Qv::PureString& name) const
{
    if (!m_Desc)
        return;
    if (!name.isEmpty())
        config.AddStruct(FormatName(name, m_Desc->m_TypeName).view());
    const int version = m_Desc->m_Version;
    for (Qv::s32 i = 0; i < m_Desc->m_Properties.getCount(); ++i) {
        const PropertyBase* property = m_Desc->m_Properties[i];
        if (property->IsSerializable(version))
            property->SaveToConfig(config, property->GetName(), GetMemberAddress(*property));
    }
    if (!name.isEmpty())
        config.EndStruct();
}

bool Section::LoadFromConfig(const ConfigPosition& position)
{
    if (!position.IsValid())
        return true;
    if (!position.IsRoot()) {
        Qv::PureString name;
        Qv::PureString typeName;
        ParseName(position.GetName(), name, typeName);
        m_Name = name;
        if (!m_Desc || typeName != Qv::PureString(m_Desc->m_TypeName))
            return false;
    }
    return LoadMembersFromConfig(position);
}

bool Section::LoadMembersFromConfig(const ConfigPosition& position)
{
    if (!position.IsValid() || !m_Desc)
        return true;
    if (m_Desc->m_HoldsViews) {
        // Members without an entry would keep views into data the record
        // no longer keeps: they take their defaults.
        const ReadBuffer& input = position.m_File->GetInput();
        if (m_Reader.GetData() != input.GetData())
            ForgetStaleViews(*this, m_Desc->m_Version, 0);
        m_Reader = input;
    }
    for (ConfigPosition child = position.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
        const Qv::PureString childName = child.GetName();
        int index = FindProperty(childName);
        if (index < 0) {
            // An embedded section's entry "member:Type".
            Qv::PureString member;
            Qv::PureString typeName;
            ParseName(childName, member, typeName);
            if (!typeName.isEmpty())
                index = FindProperty(member);
        }
        if (index < 0)
            continue;
        const PropertyBase* property = m_Desc->m_Properties[index];
        if (!property->LoadFromConfig(child, GetMemberAddress(*property)))
            return false;
    }
    return true;
}

bool Section::LoadFromDataSource(DataSource* source)
{
    if (!source || source->GetCount() == 0)
        return true;
    if (!m_Desc)
        return true;
    for (Qv::s32 i = 0; i < m_Desc->m_Properties.getCount(); ++i) {
        const PropertyBase* property = m_Desc->m_Properties[i];
        if (!property->LoadFromDataSource(source, property->GetName(), GetMemberAddress(*property)))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// SectionRegistry and STypeInitializer

SectionRegistry::SectionRegistry() { m_Map.Init(32); }

SectionRegistry::~SectionRegistry() { m_Map.Destroy(); }

void SectionRegistry::Shutdown_AtExit()
{
    ScopedLock<PLock> hold(Section::GetLock());
    m_Map.Destroy();
    m_Map.Init(32);
    m_Map.Destroy();
}

SectionDesc* SectionRegistry::Get(const Qv::PureString& typeName) const
{
    ScopedLock<PLock> hold(Section::GetLock());
    SectionDesc* desc = nullptr;
    if (!m_Map.Find(Qv::String(typeName), desc))
        return nullptr;
    return desc;
}

bool SectionRegistry::Insert(const Qv::PureString& typeName, SectionDesc* desc)
{
    ScopedLock<PLock> hold(Section::GetLock());
    const Qv::String key(typeName);
    if (m_Map.FindPosition(key) != HashMap<Qv::String, SectionDesc*>::kNone)
        return false;
    m_Map.InsertElement(key) = desc;
    return true;
}

STypeInitializer::STypeInitializer() : m_Getters(), m_Count(0), m_HasRun(false) {}

} // namespace PlatformLib
