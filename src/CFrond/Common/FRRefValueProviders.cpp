/*
 * Does the work of the reference, list and map providers that needs no template type. References
 * parsed from text or binary logic files are first looked up and then pass through FRObjectCheck,
 * which can leave an error on the provider. Saved references take a separate path that answers
 * only with null or false. Saving, loading and checking must agree on the same two-byte index.
 */
#include "CFrond/Common/FRRefValueProviders.h"

#include "CFrond/Common/FRBlockAllocator.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRStreamReader.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/qvstring.h"

// ---------------------------------------------------------------------------
// Node references

bool FRObjectIsOfType(const FRStr& typeText, const FRTarget* node)
{
    if (!node)
        return false;
    // The node base is no registered type, yet every node is one.
    return typeText == "FRTarget" || FRTarget::IsInstanceOf(node->GetDesc(), typeText.View());
}

FRTarget* FRObjectCheck(FRPropertyValueProviderBase& provider, const FRStr& typeText, FREngine* engine,
                        FRTarget* node)
{
    // None is returned before the type test, so an absent reference never counts as a mismatch and
    // the message below always has a node to name.
    if (!node)
        return nullptr;
    if (FRObjectIsOfType(typeText, node))
        return node;
    // A pointer of the wrong class must never reach node code, so the node
    // is refused at every level; the levels only decide about the message.
    if (engine && engine->GetTypeCheckLevel() >= 2) {
        Qv::String message;
        message.format("Type mismatch !\nExpected type : %n\nActual type : %n", typeText.View(),
                       node->GetTypeName().View());
        provider.SetError(message);
    }
    return nullptr;
}

FRTarget* FRObjectFind(FREngine* engine, const Qv::PureString& shortID)
{
    if (!engine || shortID.isNull() || shortID.length() <= 0)
        return nullptr;
    return engine->FindObjectByShortID(shortID);
}

FRTarget* FRObjectRead(FREngine* engine, FRStreamReader& reader)
{
    Qv::u8 bytes[2] = {0xFF, 0xFF};
    if (!reader.ReadLE(bytes, 2) || !engine)
        return nullptr;
    // The low byte comes first: 0x02 0x01 gives 0x0102, index 258.
    return engine->GetObject(static_cast<unsigned>(bytes[0] | (bytes[1] << 8)));
}

void FRObjectSave(DataBufferIOHandler& handler, const FRTarget* node)
{
    handler.se_write<unsigned short>(static_cast<unsigned short>(node ? node->GetTableIndex() : 0xFFFFu));
}

FRTarget* FRObjectLoad(FREngine* engine, DataBufferIOHandler& handler)
{
    // Without its two bytes a reference is none, not the node at index 0.
    if (handler.GetRemaining() < 2) {
        // The read is made even so, to take the handler past its end as any other short read
        // would.
        handler.se_read<unsigned short>();
        return nullptr;
    }
    const unsigned index = handler.se_read<unsigned short>();
    return engine ? engine->GetObject(index) : nullptr;
}

bool FRObjectCheckStored(FREngine* engine, DataBufferIOHandler& handler, const FRStr& typeText,
                         bool (*accepts)(FRTarget*))
{
    const unsigned index = handler.se_read<unsigned short>();
    // Tested before the index is used, since a value cut short says nothing about the reference.
    if (handler.HasReadPastEnd())
        return false;
    if (index == 0xFFFFu)
        return true;
    // Without an engine no index can be resolved, so only a stored none passes.
    FRTarget* node = engine ? engine->GetObject(index) : nullptr;
    return node && (accepts ? accepts(node) : FRObjectIsOfType(typeText, node));
}

FRStr FRObjectName(const FRTarget* node)
{
    if (!node)
        return FRStr::Ref("None");
    return node->GetName();
}

int FRObjectCompare(const FRTarget* a, const FRTarget* b)
{
    return FRCompareNamed(a, b, [](const FRTarget& node) { return node.GetName().View(); });
}

// ---------------------------------------------------------------------------
// Lists and maps

FRStr FRFormatTypeText(const char* pattern, const Qv::PureString& a)
{
    // The text is built on the stack and copied into the allocator, because the list and map
    // providers keep the result in function-local statics.
    Qv::EmbeddedString<256> text;
    text.format(pattern, a);
    return FRBlockAllocator::GetGlobalAllocator().Allocate(text.chars(), static_cast<unsigned>(text.length()));
}

FRStr FRFormatTypeText(const char* pattern, const Qv::PureString& a, const Qv::PureString& b)
{
    Qv::EmbeddedString<256> text;
    text.format(pattern, a, b);
    return FRBlockAllocator::GetGlobalAllocator().Allocate(text.chars(), static_cast<unsigned>(text.length()));
}

void FRTextAssembler::Append(const Qv::PureString& text)
{
    if (!text.isNull() && text.length() > 0)
        m_Chars.addArray(text.chars(), text.length());
}

FRStr FRTextAssembler::Get() const
{
    FRStr result;
    result.Set(m_Chars.getItems(), static_cast<unsigned>(m_Chars.getCount()));
    return result;
}

bool FRIsListPunctuation(const FRToken& token)
{
    // An empty token that was quoted is a real, empty element of a list; only the unquoted one is
    // dropped.
    if (token.m_Length == 0)
        return !token.m_Quoted;
    if (token.m_Length != 1)
        return false;
    const char c = token.m_Text[0];
    return c == '{' || c == ',' || c == '}';
}

void FRTakeElementError(FRPropertyValueProviderBase& list, FRPropertyValueProviderBase& element)
{
    if (!element.HasError())
        return;
    // The first error is kept and later ones are dropped. The element provider is shared by all
    // properties of its type, so its error is cleared either way, or the next list would inherit
    // it.
    if (!list.HasError())
        list.SetError(element.GetErrorText().View());
    element.ClearError();
}

FRArrayPVPBase::~FRArrayPVPBase() {}

FRMapPVPBase::~FRMapPVPBase() {}
