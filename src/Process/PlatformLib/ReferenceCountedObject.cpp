#include "Process/PlatformLib/ReferenceCountedObject.h"

namespace PlatformLib {

void StaticReferenceCountedObject::OnFree() {}

StaticReferenceCountedObject::~StaticReferenceCountedObject() = default;

int StaticReferenceCountedObject::AddRef()
{
    m_RefMutex.lock();
    const int count = ++m_RefCount;
    m_RefMutex.unlock();
    return count;
}

int StaticReferenceCountedObject::RemoveRef()
{
    m_RefMutex.lock();
    const int before = m_RefCount;
    m_RefCount = before - 1;
    m_RefMutex.unlock();
    // The count is read before OnFree, which may delete the object.
    if (before == 1)
        OnFree();
    return before - 1;
}

void ReferenceCountedObject::OnFree()
{
    delete this;
}

} // namespace PlatformLib
