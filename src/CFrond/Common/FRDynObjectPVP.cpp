/*
 * Saves, loads, checks, prints and parses nodes held by counted pointers, accepting only types
 * that fit the provider's type text. A node is written in full the first time a save pass meets it
 * and as a bare id after that. Load and check walk the same record field by field, so a change to
 * the stored layout has to be made in all three. They share an FRDynObjectMemory for the ids and
 * call its Begin before using one, which drops the ids of an earlier pass.
 */
#include "CFrond/Common/FRDynObjectPVP.h"

#include "CFrond/Common/FREngine.h"
#include "base/qvstring.h"

// m_Started makes the first call record its pass even when the number is 0, the initial value of
// m_Pass. Nested records call this again with an unchanged number and so keep the ids gathered so
// far.
void FRDynObjectMemory::Begin(Qv::u64 pass)
{
    if (m_Started && pass == m_Pass)
        return;
    m_Started = true;
    m_Pass = pass;
    m_Written.removeAll();
    m_Read.removeAll();
}

// The id is the node's position in m_Written, compared by address. The 64-bit result leaves room
// for -1 beside the 32-bit ids.
Qv::s64 FRDynObjectMemory::FindWritten(const FRTarget* node) const
{
    for (Qv::s32 i = 0; i < m_Written.getCount(); ++i)
        if (m_Written[i] == node)
            return i;
    return -1;
}

Qv::u32 FRDynObjectMemory::AddWritten(const FRTarget* node)
{
    m_Written.add(node);
    return Qv::u32(m_Written.getCount() - 1);
}

FRTarget* FRDynObjectMemory::FindRead(Qv::u32 id, bool& found) const
{
    for (Qv::s32 i = 0; i < m_Read.getCount(); ++i)
        if (m_Read[i].id == id) {
            found = true;
            return m_Read[i].node;
        }
    found = false;
    return nullptr;
}

// An id already present gets its node replaced, so there is one entry per id and FindRead can stop
// at the first match.
void FRDynObjectMemory::AddRead(Qv::u32 id, FRTarget* node)
{
    for (Qv::s32 i = 0; i < m_Read.getCount(); ++i)
        if (m_Read[i].id == id) {
            m_Read[i].node = node;
            return;
        }
    m_Read.add(ReadEntry{id, node});
}

void FRDynObjectSave(FRDynObjectMemory& memory, DataBufferIOHandler& handler, FRTarget* node, unsigned version)
{
    if (!node) {
        handler.se_write<Qv::u8>(255);
        return;
    }
    FREngine* engine = node->GetEngine();
    memory.Begin(engine ? engine->GetSavePassNumber() : 0);
    const Qv::s64 written = memory.FindWritten(node);
    if (written >= 0) {
        handler.se_write<Qv::u8>(0);
        handler.se_write<Qv::u32>(Qv::u32(written));
        return;
    }
    handler.se_write<Qv::u8>(1);
    // The id is assigned before Save runs, so a node that is reached again from its own record is
    // written as tag 0 instead of recursing without end.
    handler.se_write<Qv::u32>(memory.AddWritten(node));
    handler.Write_str(node->GetTypeName().View());
    handler.Write_str(node->GetName().View());
    node->PreSave();
    node->Save(handler, version);
}

FRTarget* FRDynObjectLoad(FRDynObjectMemory& memory, FREngine* engine, DataBufferIOHandler& handler,
                          unsigned version, const FRStr& typeText)
{
    memory.Begin(engine ? engine->GetSavePassNumber() : 0);
    // Read as signed, the 255 written for none arrives as -1 and leaves at the next test.
    const Qv::s8 tag = handler.se_read<Qv::s8>();
    if (tag != 0 && tag != 1)
        return nullptr;
    const Qv::u32 id = handler.se_read<Qv::u32>();
    if (handler.HasReadPastEnd())
        return nullptr;
    if (tag == 0) {
        bool found = false;
        return memory.FindRead(id, found);
    }
    const Qv::String type = handler.Read_str();
    const Qv::String name = handler.Read_str();
    // A record cut by the end of the state names nothing that can be made.
    if (handler.HasReadPastEnd()) {
        memory.AddRead(id, nullptr);
        return nullptr;
    }
    // Only a type of the provider's class is made: a node of another class
    // could enter itself into the engine while it initialises.
    FRTargetDesc* desc = nullptr;
    int count = 0;
    FRTarget* node = nullptr;
    if (engine && FRTarget::FindType(type, desc, count) && desc &&
        (typeText == "FRTarget" || FRTarget::IsInstanceOf(desc, typeText.View())))
    {
        // A node borrows its name: the engine's memory keeps it.
        const FRStr kept = engine->Allocate(name.chars(), unsigned(name.length()));
        node = FRTarget::Create(engine, type, kept.View(), true);
    }
    // Entered before Load, so a record nested in this node can refer back to it. A refused type is
    // entered as null, and later references to its id then read as none.
    memory.AddRead(id, node);
    if (!node)
        return nullptr;
    node->PreLoad();
    node->Load(handler, version);
    if (node->PostLoad())
        node->PostPostLoad();
    return node;
}

bool FRDynObjectCheck(FRDynObjectMemory& memory, FREngine* engine, DataBufferIOHandler& handler, unsigned version,
                      const FRStr& typeText)
{
    // Run-time nodes hold no others in practice; a chain of them nested
    // without end is a damaged record, not a deep stack.
    constexpr int kMaxDepth = 16;
    // Counts the full records open on this thread, whatever their node class. With the limit of
    // 16, a record met at depth 15 is still checked and one nested inside it is refused.
    thread_local int depth = 0;
    memory.Begin(engine ? engine->GetSavePassNumber() : 0);
    const Qv::u8 tag = handler.se_read<Qv::u8>();
    if (handler.HasReadPastEnd())
        return false;
    if (tag == 255)
        return true;
    if (tag != 0 && tag != 1)
        return false;
    const Qv::u32 id = handler.se_read<Qv::u32>();
    if (handler.HasReadPastEnd())
        return false;
    if (tag == 0) {
        bool found = false;
        memory.FindRead(id, found);
        return found;
    }
    const Qv::String type = handler.Read_str();
    handler.Read_str();
    FRTargetDesc* desc = nullptr;
    int count = 0;
    if (handler.HasReadPastEnd() || !FRTarget::FindType(type, desc, count) || !desc ||
        !(typeText == "FRTarget" || FRTarget::IsInstanceOf(desc, typeText.View())) || depth >= kMaxDepth)
        return false;
    // A check makes no node, so null marks the id as known. Entering it before the nested check
    // lets a tag 0 inside the record pass, as it would resolve during a load.
    memory.AddRead(id, nullptr);
    ++depth;
    const bool valid = FRTarget::CheckStoredOfType(engine, *desc, count, handler, version);
    --depth;
    return valid;
}

FRStr FRDynObjectText(FREngine* engine, FRTarget* node)
{
    if (!node)
        return FRStr::Ref("None");
    const Qv::String text = node->ToString();
    return FRPropertyValueProviderBase::MakeText(engine, text.chars(), unsigned(text.length()));
}

FRTarget* FRDynObjectParse(FREngine* engine, const Qv::PureString& text, const FRStr& typeText)
{
    // The head names the type: only a type of the provider's class is made.
    const Qv::s32 close = text.isNull() ? -1 : text.firstIndexOf(Qv::PureString("]"));
    FRTargetDesc* desc = nullptr;
    int count = 0;
    // The first character is skipped and the type name runs up to the bracket: in "[TimerBase]"
    // close is 10, so 9 characters are taken from position 1. A bracket at position 0 would give a
    // length of -1, hence the test for close < 1.
    if (close < 1 || !FRTarget::FindType(Qv::PureString(text.chars() + 1, close - 1), desc, count) || !desc ||
        !(typeText == "FRTarget" || FRTarget::IsInstanceOf(desc, typeText.View())))
        return nullptr;
    return FRTarget::Parse(engine, text);
}
