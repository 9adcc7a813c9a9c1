#pragma once
// Objects of the table logic that hold process-wide or engine-wide memory and
// can release it on request, and the process-wide list of every live one.
#include "base/dynamicarray.h"

class Shutdownable {
public:
    // Appends the object to the shutdown list.
    Shutdownable();
    Shutdownable(const Shutdownable&);
    Shutdownable& operator=(const Shutdownable&) { return *this; }
    // Removes every occurrence of the object from the list.
    virtual ~Shutdownable();
    // Releases what the object holds.
    virtual void Shutdown() = 0;
};

// The list of every live Shutdownable, created on first use and destroyed at
// process exit. Registration and removal are serialised (objects are made on
// the loader thread and the main thread alike); walking the list is for one
// thread at a time at the end of the process.
class ShutdownHandler {
public:
    static Qv::DynamicArray<Shutdownable*>& Get();
    static void Add(Shutdownable* object);
    static void Remove(Shutdownable* object);
    // Whether the object is in the list (for checks).
    static bool Contains(const Shutdownable* object);
};
