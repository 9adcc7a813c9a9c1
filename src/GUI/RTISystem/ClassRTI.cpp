/*
 * Answers, for a typed object reference, which class it has, how to view it as a parent or
 * interface, and which properties it offers. Descriptors register while static objects are
 * constructed and are still empty then; the registry's Initialize later fills the concrete ones
 * through their registration functions. cObjectPtr forwards to its descriptor, so property lookups
 * and casts depend on that filling having happened. Offsets measured from the probe address turn
 * an object's address into that of its parent or interface part.
 */
#include "GUI/RTISystem/ClassRTI.h"

#include "base/config.h"
#include "base/format.h"
#include "base/syserror.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"

namespace {

// The orderly stop with the class name in the reason.
[[noreturn]] void StopWithClass(const char* what, const Qv::PureString& name)
{
    Qv::EmbeddedString<256> reason;
    reason.format("%n: %n", what, name);
    char text[260];
    // At most 259 characters are copied, which leaves text[259] for the terminator.
    const Qv::s32 n = reason.length() < 259 ? reason.length() : 259;
    for (Qv::s32 i = 0; i < n; ++i)
        text[i] = reason[i];
    text[n] = '\0';
    Qv::fatalStop(text);
}

} // namespace

// ---------------------------------------------------------------------------
// cObjectPtr

void cObjectPtr::SerializeFrom(const Qv::ConfigNode& node, bool subObjectPaths, cConfigSerializer* serializer) const
{
    if (m_Class)
        m_Class->SerializeFrom(*this, node, subObjectPaths, serializer);
}

void cObjectPtr::SerializeFrom(const Qv::ConfigValue& value, bool subObjectPaths, cConfigSerializer* serializer) const
{
    if (m_Class)
        m_Class->SerializeFrom(*this, value, subObjectPaths, serializer);
}

void cObjectPtr::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer) const
{
    if (m_Class)
        m_Class->SerializeCustom(*this, node, serializer);
}

cRTIProperty* cObjectPtr::GetProperty(const Qv::PureString& name) const
{
    return m_Class ? m_Class->GetProperty(name) : nullptr;
}

bool cObjectPtr::IsInstanceOf(const cClassRTIBase* classRTI) const
{
    // Tests the class alone, so a reference with a null address but a class set can still match.
    return m_Class && m_Class->IsInstanceOf(classRTI);
}

cObjectPtr cObjectPtr::GetInterface(cClassRTIBase* interfaceRTI) const
{
    return m_Class ? m_Class->GetInterface(*this, interfaceRTI) : cObjectPtr();
}

void cObjectPtr::Delete()
{
    // The descriptor receives this reference itself and can clear it; other copies of the
    // reference keep the old address.
    if (m_Object && m_Class)
        m_Class->DestroyObject(*this);
}

void* cObjectPtr::CastTo(const cClassRTIBase* target) const
{
    // A null address has to be turned away here, because adding a parent's offset to it would give
    // a pointer that is not null.
    if (!m_Object || !m_Class || !target)
        return nullptr;
    int offset = 0;
    // Parents are tried before interfaces. An object at 0x5000 whose parent is recorded at offset
    // 16 gives 0x5010.
    if (m_Class->GetBaseOffset(target, offset))
        return static_cast<char*>(m_Object) + offset;
    return m_Class->GetInterface(*this, target).m_Object;
}

// ---------------------------------------------------------------------------
// cClassRTIBase

cClassRTIBase::cClassRTIBase(const Qv::PureString& name)
    : m_Name(name), m_Initialized(false), m_RegistryIndex(NotRegistered)
{
    // Registering only stores the pointer: the derived part of the descriptor is not constructed
    // yet, so InitClass has to wait for the registry's Initialize.
    m_RegistryIndex = static_cast<Qv::u16>(cClassRTIRegistry::GetInstance()->Register(this));
}

cClassRTIBase::~cClassRTIBase() { Destroy(); }

void cClassRTIBase::SerializeCustom(cObjectPtr, const Qv::ConfigNode&, cConfigSerializer*) {}

void cClassRTIBase::PostSerialize(cObjectPtr, cConfigSerializer*) {}

cRTIProperty* cClassRTIBase::GetProperty(const Qv::PureString& name) const
{
    const int index = FindProperty(name);
    return index >= 0 ? m_Properties[index] : nullptr;
}

int cClassRTIBase::FindProperty(const Qv::PureString& name) const
{
    for (Qv::s32 i = 0; i < m_Properties.getCount(); ++i)
        if (m_Properties[i]->m_Name == name)
            return i;
    return -1;
}

void cClassRTIBase::AddProperty(cRTIProperty* property, bool replace)
{
    if (!property)
        return;
    // Without replace, a second property of the same name is stored, but FindProperty keeps
    // returning the first. AddParent puts the inherited properties in before the class's own, so a
    // class that overrides one has to pass replace.
    if (replace) {
        const int index = FindProperty(property->m_Name);
        if (index >= 0) {
            delete m_Properties[index];
            m_Properties[index] = property;
            return;
        }
    }
    m_Properties.add(property);
}

void cClassRTIBase::AddInterface(cInterfaceDefinitionBase* definition, bool)
{
    if (!definition)
        return;
    // Runs from the back so that a removal cannot make the loop skip an entry.
    for (Qv::s32 i = m_Interfaces.getCount() - 1; i >= 0; --i) {
        if (m_Interfaces[i]->Conflict(definition)) {
            delete m_Interfaces[i];
            m_Interfaces.removeAt(i);
        }
    }
    m_Interfaces.add(definition);
}

cInterfaceDefinitionBase* cClassRTIBase::FindInterfaceDefinition(const cClassRTIBase* interfaceRTI) const
{
    for (Qv::s32 i = 0; i < m_Interfaces.getCount(); ++i)
        if (m_Interfaces[i]->Implements(interfaceRTI))
            return m_Interfaces[i];
    return nullptr;
}

cObjectPtr cClassRTIBase::GetInterface(cObjectPtr object, const cClassRTIBase* interfaceRTI) const
{
    const cInterfaceDefinitionBase* definition = FindInterfaceDefinition(interfaceRTI);
    return definition ? definition->Cast(object) : cObjectPtr();
}

void cClassRTIBase::Destroy()
{
    // Deleting is limited to this descriptor's own objects: AddParent runs the parent's
    // registration again on the derived descriptor instead of sharing the parent's lists. The
    // destructor calls this too, so an earlier explicit call relies on both lists being left
    // empty.
    for (Qv::s32 i = 0; i < m_Properties.getCount(); ++i)
        delete m_Properties[i];
    m_Properties.destroy();
    for (Qv::s32 i = 0; i < m_Interfaces.getCount(); ++i)
        delete m_Interfaces[i];
    m_Interfaces.destroy();
}

void cClassRTIBase::AddParentClass(cClassRTIBase*, int)
{
    StopWithClass("RTI: only a concrete class descriptor takes parents", m_Name);
}

bool cClassRTIBase::GetBaseOffset(const cClassRTIBase* target, int& offset) const
{
    if (target != this)
        return false;
    offset = 0;
    return true;
}

// ---------------------------------------------------------------------------
// tChildRTIClass

bool tChildRTIClass::IsInstanceOf(const cClassRTIBase* other) const
{
    if (other == this)
        return true;
    // The parent list is filled by InitClass; before that, only the class itself matches.
    for (Qv::s32 i = 0; i < m_Parents.getCount(); ++i)
        if (m_Parents[i]->IsInstanceOf(other))
            return true;
    return false;
}

void tChildRTIClass::AddParentClass(cClassRTIBase* parent, int offset)
{
    // Both lists must grow together, since GetBaseOffset reads a parent and its offset at the same
    // index.
    m_Parents.add(parent);
    m_ParentOffsets.add(offset);
}

bool tChildRTIClass::GetBaseOffset(const cClassRTIBase* target, int& offset) const
{
    if (target == this) {
        offset = 0;
        return true;
    }
    // No recursion is needed, because AddParent also records the parent's parents here, measured
    // from the start of this object. With the probe at 0x100000, a parent at offset 16 and its own
    // parent 8 bytes further in are recorded as 16 and 24. For an ancestor recorded twice, the
    // first entry counts.
    for (Qv::s32 i = 0; i < m_Parents.getCount(); ++i) {
        if (m_Parents[i] == target) {
            offset = m_ParentOffsets[i];
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// tClassRTI

tClassRTI::tClassRTI(const Qv::PureString& name, InitClassFunction initClass, CreateObjectFunction createObject,
                     DestroyObjectFunction destroyObject)
    : tChildRTIClass(name), m_InitClassRTI(initClass), m_CreateObject(createObject), m_DestroyObject(destroyObject)
{
}

int tClassRTI::InitClass()
{
    // The registration function comes first so that the script class is made from a descriptor
    // that already has its properties. A second run would append parents and properties again; the
    // registry's flag prevents that for Initialize.
    if (m_InitClassRTI)
        m_InitClassRTI(this);
    InitSquirrelClass();
    m_Initialized = true;
    return 1;
}

cObjectPtr tClassRTI::CreateObject() const { return m_CreateObject ? m_CreateObject() : cObjectPtr(); }

void tClassRTI::DestroyObject(cObjectPtr& object) const
{
    // Without a destroy function only the reference is cleared and the object itself is left
    // alone.
    if (m_DestroyObject)
        m_DestroyObject(object);
    else
        object = cObjectPtr();
}

void tClassRTI::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                              cConfigSerializer* serializer)
{
    // Only the node's value is passed on, so both overloads end in the same ApplyValue call.
    SerializeFrom(object, node.value, subObjectPaths, serializer);
}

void tClassRTI::SerializeFrom(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths,
                              cConfigSerializer* serializer)
{
    if (serializer)
        serializer->ApplyValue(object, value, subObjectPaths);
}

// ---------------------------------------------------------------------------
// tAbstractClassRTI

int tAbstractClassRTI::InitClass()
{
    // Registers nothing on this descriptor and makes no script class. What an abstract class
    // declares in its static InitClass reaches the concrete descriptors that name it in AddParent.
    m_Initialized = true;
    return 1;
}

// No return value is needed, as StopWithClass does not return.
cObjectPtr tAbstractClassRTI::CreateObject() const { StopWithClass("RTI: cannot create an abstract class", m_Name); }

void tAbstractClassRTI::DestroyObject(cObjectPtr&) const
{
    StopWithClass("RTI: cannot destroy through an abstract class", m_Name);
}

void tAbstractClassRTI::SerializeFrom(cObjectPtr, const Qv::ConfigNode&, bool, cConfigSerializer*)
{
    StopWithClass("RTI: cannot configure through an abstract class", m_Name);
}

void tAbstractClassRTI::SerializeFrom(cObjectPtr, const Qv::ConfigValue&, bool, cConfigSerializer*)
{
    StopWithClass("RTI: cannot configure through an abstract class", m_Name);
}

// Overridden along with PostSerialize because the base versions do nothing, which would let
// configuring through an abstract class pass unnoticed.
void tAbstractClassRTI::SerializeCustom(cObjectPtr, const Qv::ConfigNode&, cConfigSerializer*)
{
    StopWithClass("RTI: cannot configure through an abstract class", m_Name);
}

void tAbstractClassRTI::PostSerialize(cObjectPtr, cConfigSerializer*)
{
    StopWithClass("RTI: cannot configure through an abstract class", m_Name);
}

// ---------------------------------------------------------------------------
// cInterfaceDefinitionBase

cInterfaceDefinitionBase::cInterfaceDefinitionBase(const cClassRTIBase& interfaceRTI, CastFunction cast, int offset)
    : m_Interface(&interfaceRTI), m_Cast(cast), m_Offset(offset)
{
}

cInterfaceDefinitionBase::~cInterfaceDefinitionBase() = default;

bool cInterfaceDefinitionBase::Implements(const cClassRTIBase* classRTI) const
{
    return m_Interface->IsInstanceOf(classRTI);
}

bool cInterfaceDefinitionBase::Conflict(const cInterfaceDefinitionBase* other) const
{
    // Checked in both directions, so it holds for the same interface twice and for two where
    // either descriptor has the other as a parent, whichever was added first.
    return Implements(other->m_Interface) || other->Implements(m_Interface);
}

cObjectPtr cInterfaceDefinitionBase::Cast(cObjectPtr object) const
{
    if (!object.m_Object || !m_Cast)
        return cObjectPtr();
    // The cast function expects the address of the implementing class, not of the whole object. If
    // that class is a parent at offset 16, an object at 0x5000 is passed on as 0x5010, and the
    // cast then moves to the interface part.
    return m_Cast(cObjectPtr(static_cast<char*>(object.m_Object) + m_Offset, object.m_Class));
}

// ---------------------------------------------------------------------------
// cClassRTIRegistry

cClassRTIRegistry::cClassRTIRegistry() = default;

cClassRTIRegistry* cClassRTIRegistry::GetInstance()
{
    // Constructed on first use, so it exists for whichever descriptor registers first, regardless
    // of the order in which source files construct their statics.
    static cClassRTIRegistry registry;
    return &registry;
}

int cClassRTIRegistry::Register(cClassRTIBase* classRTI)
{
    // The last index given out is 65534, so a stored index never equals NotRegistered (0xFFFF) and
    // always fits the 16 bits the descriptor keeps.
    if (m_Classes.getCount() >= MaxClasses)
        StopWithClass("RTI: the class registry is full (65535 classes); cannot register", classRTI->GetName());
    m_Classes.add(classRTI);
    return m_Classes.getCount() - 1;
}

void cClassRTIRegistry::Initialize()
{
    if (m_Initialized)
        return;
    // A parent may come after its derived class in this order: AddParent runs the parent's
    // registration function directly and does not read the parent's descriptor lists. The count is
    // read on each round, so a class registered during the loop is still initialised, while one
    // registered after it is not.
    for (int i = 0; i < m_Classes.getCount(); ++i)
        m_Classes[i]->InitClass();
    // Set after the loop, so IsInitialized is still false while the registration functions run.
    m_Initialized = true;
}

cClassRTIBase* cClassRTIRegistry::GetClass(const Qv::PureString& name) const
{
    for (int i = 0; i < m_Classes.getCount(); ++i)
        if (m_Classes[i]->GetName() == name)
            return m_Classes[i];
    return nullptr;
}
