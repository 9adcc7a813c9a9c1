#pragma once
// cSQRef: a reference that keeps one object of the script VM alive.
//
// While set, the reference holds one VM reference count on its object; copies
// share the object and hold a count of their own. A reference that was never
// set has no VM and counts as null.
#include "deps/script_vm/squirrel.h"

class cSQRef {
public:
    cSQRef();
    cSQRef(const cSQRef& other);
    cSQRef& operator=(const cSQRef& other);
    virtual ~cSQRef();

    // Releases the current object and references the stack value at index
    // (which stays on the stack).
    void Set(SQVM* vm, int index);
    // Drops the VM reference and resets the object to the script null; the VM
    // pointer stays.
    void Release();
    // True when no VM is set or the object is the script null.
    bool IsNull() const;

    // Pushes the referenced object (the script null when the reference is null
    // but has a VM); nothing when no VM is set.
    void Push() const;

    SQVM* GetVM() const { return m_VM; }
    const HSQOBJECT& GetObject() const { return m_Object; }

    HSQOBJECT m_Object;
    SQVM* m_VM;
};
