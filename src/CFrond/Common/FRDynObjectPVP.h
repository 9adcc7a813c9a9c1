#pragma once
// Value providers of counted nodes made at run time (the display's messages
// and timers), held by FRPtr: FRDynObjectPVP<T>, declared per node class
// with
//
//     FR_DYN_OBJECT_PVP(FRDynObjectPVPTimerBase, TimerBase, "TimerBase");
//
// Text form: "None" or the node's own text form (FRTarget::ToString);
// parsing makes the node that such a text describes (FRTarget::Parse).
// Logic files hold none.
//
// Stored form, in the handler's byte order: a tag byte, 255 for none, 1 for
// a full record, 0 for a node already written in this save; then for tags 0
// and 1 a u32 id (one id per node within a save); then for tag 1 the type
// name and the node name (stored strings) and the node's own record (after
// its PreSave). Loading makes the node by type and name, fully initialised,
// and runs PreLoad, Load, PostLoad and, when asked, PostPostLoad; tag 0
// takes the node read under that id. Any negative tag, an unknown tag-0 id,
// an unknown type name or a node of another class reads as none. The ids
// belong to one save or load pass and are shared by the providers of one
// node class, which forget them when the engine's pass number changes.
#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/dynamicarray.h"

// The nodes one provider has written or read in the current pass.
class FRDynObjectMemory {
public:
    // Forgets everything when the pass differs from the last one seen.
    void Begin(Qv::u64 pass);

    // The id of a node written in this pass, or -1.
    Qv::s64 FindWritten(const FRTarget* node) const;
    Qv::u32 AddWritten(const FRTarget* node);
    // The node read under an id in this pass; found false for an unknown id
    // (a node of another class was remembered as none).
    FRTarget* FindRead(Qv::u32 id, bool& found) const;
    void AddRead(Qv::u32 id, FRTarget* node);

private:
    struct ReadEntry {
        Qv::u32 id;
        FRTarget* node;
    };
    bool m_Started = false;
    Qv::u64 m_Pass = 0;
    Qv::DynamicArray<const FRTarget*> m_Written;
    Qv::DynamicArray<ReadEntry> m_Read;
};

// The stored form of a node (null: none).
void FRDynObjectSave(FRDynObjectMemory& memory, DataBufferIOHandler& handler, FRTarget* node, unsigned version);
// A node of the type text from the stored form, or null. A node made here
// has no reference yet; one of another class is destroyed.
FRTarget* FRDynObjectLoad(FRDynObjectMemory& memory, FREngine* engine, DataBufferIOHandler& handler,
                          unsigned version, const FRStr& typeText);
// Reads the stored form as FRDynObjectLoad reads it and makes nothing: false
// for a tag other than 0, 1 and 255, a tag-0 id not read before in this pass,
// a type that is not of the type text, a nested record deeper than the
// records allow, or a record that FRTarget::CheckStoredOfType refuses.
bool FRDynObjectCheck(FRDynObjectMemory& memory, FREngine* engine, DataBufferIOHandler& handler, unsigned version,
                      const FRStr& typeText);
// "None" or the node's text form, copied into the engine's memory.
FRStr FRDynObjectText(FREngine* engine, FRTarget* node);
// The node the text describes when it is of the type text, else null.
FRTarget* FRDynObjectParse(FREngine* engine, const Qv::PureString& text, const FRStr& typeText);

template<class T>
class FRDynObjectPVP : public FRPropertyValueProvider<FRPtr<T>> {
    typedef FRPropertyValueProvider<FRPtr<T>> Base;

public:
    FR_PVP_OVERLOADS(Base);

    FRStr ToString(FREngine* engine, const FRPtr<T>& value) override { return FRDynObjectText(engine, value.Get()); }
    FRPtr<T> ParseValue(FREngine* engine, const Qv::PureString& text) override
    {
        return FRPtr<T>(static_cast<T*>(FRDynObjectParse(engine, text, this->GetSignature())));
    }
    void Parse(FREngine*, FRStreamReader&, FRPtr<T>& value) override { value.Set(nullptr); }
    void SaveValue(DataBufferIOHandler& handler, const FRPtr<T>& value, unsigned version) override
    {
        FRDynObjectSave(Memory(), handler, value.Get(), version);
    }
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, FRPtr<T>& value, unsigned version) override
    {
        value.Set(static_cast<T*>(FRDynObjectLoad(Memory(), engine, handler, version, this->GetSignature())));
    }
    bool CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version) override
    {
        return FRDynObjectCheck(Memory(), engine, handler, version, this->GetSignature());
    }
    int Compare(const FRPtr<T>& a, const FRPtr<T>& b) override { return FRObjectCompare(a.Get(), b.Get()); }

    // The ids of the node class: every property that holds such nodes has
    // its own provider, and they share one memory.
    static FRDynObjectMemory& Memory()
    {
        static FRDynObjectMemory memory;
        return memory;
    }
};

// Declares the provider of a node class: Name derives from
// FRDynObjectPVP<NodeClass> with the type text typeText (a string literal).
#define FR_DYN_OBJECT_PVP(Name, NodeClass, typeText)                                                                   \
    class Name : public FRDynObjectPVP<NodeClass> {                                                                    \
    public:                                                                                                            \
        FRStr GetDefinition(int) override { return FRStr::Ref("DynObject(" typeText ")"); }                            \
        FRStr GetSignature() override { return FRStr::Ref(typeText); }                                                \
    }
