#pragma once
// Value providers of node references, lists and maps.
//
// Node references (FRObjectPVP over a pointer to a node class): a reference
// is printed as the node's name (None for none), parsed from a short ID in a
// text logic file, read as a 16-bit table index from a binary logic file and
// saved as the 16-bit table index (0xFFFF for none). Each referenced class has
// its own provider, declared with
//
//     FR_OBJECT_PVP(FRObjectPVPStateHolder, StateHolder, "StateHolder");
//
// whose type text is the referenced class's registered type name. A parsed
// node that is not of that type (by its type chain) gives none, with a "Type
// mismatch" message from the engine's type-check level 2 upward. The type text
// "FRTarget" (the node base itself) accepts every node.
//
// Lists (FRArrayPVP over an element type and its provider) print as
// "{a, b}", parse from the same form or from "a b", and save as a signed
// 16-bit count and the elements. Maps (FRMapPVP) print as "{k:v, ...}" and
// parse from the form with unquoted keys, "{a:1, b:2}".
#include <type_traits>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRStr.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRTokenizer.h"
#include "CFrond/Common/FRTypes.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/dynamicarray.h"

class FREngine;
class FRStreamReader;

// ---------------------------------------------------------------------------
// What every node-reference provider does, whatever its node class.

// The type check: the node when its type chain holds the type text (every
// node for "FRTarget"), else null; from the engine's type-check level 2 up
// the provider also gets the message "Type mismatch !\nExpected type :
// <type text>\nActual type : <node's type>".
FRTarget* FRObjectCheck(FRPropertyValueProviderBase& provider, const FRStr& typeText, FREngine* engine,
                        FRTarget* node);
// The same test without a message.
bool FRObjectIsOfType(const FRStr& typeText, const FRTarget* node);
// The node under the short ID; null for a null or empty text or no engine.
FRTarget* FRObjectFind(FREngine* engine, const Qv::PureString& shortID);
// A 16-bit little-endian table index from a binary logic file and the node
// at it (null for 0xFFFF, an index past the table or a short read).
FRTarget* FRObjectRead(FREngine* engine, FRStreamReader& reader);
// The node's table index, 0xFFFF for none.
void FRObjectSave(DataBufferIOHandler& handler, const FRTarget* node);
// The node at a saved index; null when fewer than 2 bytes are left.
FRTarget* FRObjectLoad(FREngine* engine, DataBufferIOHandler& handler);
// Reads a saved index: true for none (0xFFFF) and for a node that accepts
// (a node of the type text when accepts is null); false when the index is
// cut short, names no node or a node that is not accepted.
bool FRObjectCheckStored(FREngine* engine, DataBufferIOHandler& handler, const FRStr& typeText,
                         bool (*accepts)(FRTarget*) = nullptr);
// A copy of the node's name, "None" for none.
FRStr FRObjectName(const FRTarget* node);
// 0 for the same node (or both none), 1 when only a is none, -1 when only b
// is, else the order of the names.
int FRObjectCompare(const FRTarget* a, const FRTarget* b);
// The same order over anything named: 0 for the same one (or both none), 1
// when only a is none, -1 when only b is, else the order of name(x).
template<class T, class Name>
int FRCompareNamed(const T* a, const T* b, Name name)
{
    if (a == b)
        return 0;
    if (!a)
        return 1;
    if (!b)
        return -1;
    return name(*a).compare(name(*b));
}

template<class TP>
class FRObjectPVP : public FRPropertyValueProvider<TP> {
    static_assert(std::is_pointer_v<TP>, "FRObjectPVP takes a pointer to a node class");
    typedef FRPropertyValueProvider<TP> Base;

public:
    typedef std::remove_pointer_t<TP> NodeType;
    FR_PVP_OVERLOADS(Base);

    FRObjectPVP() : Base(nullptr, nullptr) {}

    bool IsObject() override { return true; }

    FRStr ToString(FREngine*, const TP& value) override { return FRObjectName(value); }
    TP ParseValue(FREngine* engine, const Qv::PureString& text) override
    {
        return Cast(Check(engine, FRObjectFind(engine, text)));
    }
    void Parse(FREngine* engine, FRStreamReader& reader, TP& value) override
    {
        value = Cast(Check(engine, FRObjectRead(engine, reader)));
    }
    void SaveValue(DataBufferIOHandler& handler, const TP& value, unsigned) override { FRObjectSave(handler, value); }
    // A saved index that names a node of another type (a damaged or foreign
    // state) restores none rather than a pointer of the wrong class.
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, TP& value, unsigned) override
    {
        FRTarget* node = FRObjectLoad(engine, handler);
        value = FRObjectIsOfType(this->GetSignature(), node) ? Cast(node) : nullptr;
    }
    bool CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned) override
    {
        return FRObjectCheckStored(engine, handler, this->GetSignature());
    }
    int Compare(const TP& a, const TP& b) override { return FRObjectCompare(a, b); }

    // The type check of every reference this provider parses.
    FRTarget* Check(FREngine* engine, FRTarget* node) { return FRObjectCheck(*this, this->GetSignature(), engine, node); }

private:
    static TP Cast(FRTarget* node) { return static_cast<TP>(node); }
};

// Declares the reference provider of a node class: Name derives from
// FRObjectPVP<NodeClass*> with the type text typeText (a string literal).
#define FR_OBJECT_PVP(Name, NodeClass, typeText)                                                                       \
    class Name : public FRObjectPVP<NodeClass*> {                                                                      \
    public:                                                                                                            \
        FRStr GetDefinition(int) override { return FRStr::Ref("ObjectSelector(" typeText ",True)"); }                  \
        FRStr GetSignature() override { return FRStr::Ref(typeText); }                                                \
    }

// References to any node.
FR_OBJECT_PVP(FRObjectPVPFRTarget, FRTarget, "FRTarget");

// ---------------------------------------------------------------------------
// Lists

// The element type text of a list's type texts. Lists of other element
// types specialise it; without one the element provider's type text serves.
template<class E>
struct FRArrayElementText {};
template<>
struct FRArrayElementText<FRTarget*> {
    static const char* Get() { return "FRTarget"; }
};
template<>
struct FRArrayElementText<Qv::s64> {
    static const char* Get() { return "s64"; }
};
template<>
struct FRArrayElementText<int> {
    static const char* Get() { return "int"; }
};
template<>
struct FRArrayElementText<float> {
    static const char* Get() { return "float"; }
};

// The pattern ("[%n]", "%n[]", "%n->%n", "Map<%n,%n>") formatted with the
// names into the process-wide block allocator.
FRStr FRFormatTypeText(const char* pattern, const Qv::PureString& a);
FRStr FRFormatTypeText(const char* pattern, const Qv::PureString& a, const Qv::PureString& b);

// Text assembled piece by piece, handed out as a pooled copy.
class FRTextAssembler {
public:
    FRTextAssembler() { m_Chars.reserve(64); }
    void Append(const Qv::PureString& text);
    void Append(char c) { m_Chars.add(c); }
    FRStr Get() const;

private:
    Qv::DynamicArray<char> m_Chars;
};

// A token of a list or map text that is only punctuation: "{", "," or "}",
// or the empty token the tokenizer leaves after trailing blanks.
bool FRIsListPunctuation(const FRToken& token);

// Moves an element provider's parse error to the list or map provider.
void FRTakeElementError(FRPropertyValueProviderBase& list, FRPropertyValueProviderBase& element);

// What tools need to know of any list provider.
class FRArrayPVPBase {
public:
    virtual ~FRArrayPVPBase();
    virtual FRPropertyValueProviderBase& GetElementProvider() = 0;
};

template<class E, class P>
class FRArrayPVP : public FRPropertyValueProvider<Qv::DynamicArray<E>>, public FRArrayPVPBase {
public:
    typedef Qv::DynamicArray<E> Array;
    typedef FRPropertyValueProvider<Array> Base;
    FR_PVP_OVERLOADS(Base);

    // One element provider for every property of this list type.
    static P& ElementProvider()
    {
        static P provider;
        return provider;
    }
    FRPropertyValueProviderBase& GetElementProvider() override { return ElementProvider(); }

    FRStr GetDefinition(int) override
    {
        static const FRStr text = FRFormatTypeText("%n[]", ElementText().View());
        return text;
    }
    FRStr GetSignature() override
    {
        static const FRStr text = FRFormatTypeText("[%n]", ElementText().View());
        return text;
    }

    // "{" the elements' texts separated by ", " "}"; never None.
    FRStr ToString(FREngine* engine, const Array& value) override
    {
        FRTextAssembler text;
        text.Append('{');
        for (Qv::s32 i = 0; i < value.getCount(); ++i) {
            if (i > 0)
                text.Append(", ");
            text.Append(ElementProvider().ToString(engine, value[i]).View());
        }
        text.Append('}');
        return text.Get();
    }

    // Every token but the punctuation is one element: "{a, b}", "{a,b}" and
    // "a b" give the same two; a null or empty text gives the empty list.
    Array ParseValue(FREngine* engine, const Qv::PureString& text) override
    {
        Array result;
        result.reserve(16);
        FRTokenizer tokens(text);
        P& element = ElementProvider();
        for (Qv::s32 i = 0; i < tokens.GetCount(); ++i) {
            if (FRIsListPunctuation(tokens[i]))
                continue;
            result.add(element.ParseValue(engine, tokens[i].View()));
            FRTakeElementError(*this, element);
        }
        return result;
    }

    // A signed 16-bit count (at most 32767 elements are kept), then the
    // elements.
    void SaveValue(DataBufferIOHandler& handler, const Array& value, unsigned version) override
    {
        const Qv::s32 count = value.getCount() < 32767 ? value.getCount() : 32767;
        handler.se_write<short>(static_cast<short>(count));
        for (Qv::s32 i = 0; i < count; ++i)
            ElementProvider().SaveValue(handler, value[i], version);
    }
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, Array& value, unsigned version) override
    {
        const short count = handler.se_read<short>();
        value.removeAll();
        if (count <= 0)
            return;
        value.reserve(count);
        for (short i = 0; i < count; ++i)
            value.add(ElementProvider().LoadValue(engine, handler, version));
    }
    bool CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version) override
    {
        const short count = handler.se_read<short>();
        if (handler.HasReadPastEnd())
            return false;
        for (short i = 0; i < count; ++i)
            if (!ElementProvider().CheckValue(engine, handler, version))
                return false;
        return true;
    }

    // b's count minus a's when they differ; else 1 when an element differs.
    int Compare(const Array& a, const Array& b) override
    {
        if (a.getCount() != b.getCount())
            return b.getCount() - a.getCount();
        for (Qv::s32 i = 0; i < a.getCount(); ++i) {
            if (!(a[i] == b[i]))
                return 1;
        }
        return 0;
    }

private:
    static FRStr ElementText()
    {
        if constexpr (requires { FRArrayElementText<E>::Get(); })
            return FRStr::Ref(FRArrayElementText<E>::Get());
        else
            return ElementProvider().GetSignature();
    }
};

// The lists of the engine core.
typedef FRArrayPVP<FRTarget*, FRObjectPVPFRTarget> FRTargetArrayPVP;
typedef FRArrayPVP<Qv::s64, FRInt64PVP> FRInt64ArrayPVP;
class FRIntArrayPVP : public FRArrayPVP<int, FRIntPVP> {};
class FRFloatArrayPVP : public FRArrayPVP<float, FRFloatPVP> {};

// ---------------------------------------------------------------------------
// Maps

// Entries and their order equal.
template<class K, class V, class C>
bool operator==(const FRMap<K, V, C>& a, const FRMap<K, V, C>& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i) {
        if (!(a.GetKey(i) == b.GetKey(i)) || !(a.GetValue(i) == b.GetValue(i)))
            return false;
    }
    return true;
}

// What tools need to know of any map provider.
class FRMapPVPBase {
public:
    virtual ~FRMapPVPBase();
    virtual FRPropertyValueProviderBase& GetKeyProvider() = 0;
    virtual FRPropertyValueProviderBase& GetValueProvider() = 0;
};

template<class K, class V, class KP, class VP, class C = FRDefaultCompare<K>>
class FRMapPVP : public FRPropertyValueProvider<FRMap<K, V, C>>, public FRMapPVPBase {
public:
    typedef FRMap<K, V, C> Map;
    typedef FRPropertyValueProvider<Map> Base;
    FR_PVP_OVERLOADS(Base);

    static KP& KeyProvider()
    {
        static KP provider;
        return provider;
    }
    static VP& ValueProvider()
    {
        static VP provider;
        return provider;
    }
    FRPropertyValueProviderBase& GetKeyProvider() override { return KeyProvider(); }
    FRPropertyValueProviderBase& GetValueProvider() override { return ValueProvider(); }

    // "Map<key,value>" and "key->value" of the providers' type texts.
    FRStr GetDefinition(int) override
    {
        static const FRStr text = FRFormatTypeText("Map<%n,%n>", KeyProvider().GetSignature().View(),
                                                   ValueProvider().GetSignature().View());
        return text;
    }
    FRStr GetSignature() override
    {
        static const FRStr text = FRFormatTypeText("%n->%n", KeyProvider().GetSignature().View(),
                                                   ValueProvider().GetSignature().View());
        return text;
    }

    // "{" key ":" value, entries separated by ", ", "}" in the map's order.
    FRStr ToString(FREngine* engine, const Map& value) override
    {
        FRTextAssembler text;
        text.Append('{');
        for (int i = 0; i < value.GetCount(); ++i) {
            if (i > 0)
                text.Append(", ");
            text.Append(KeyProvider().ToString(engine, value.GetKey(i)).View());
            text.Append(':');
            text.Append(ValueProvider().ToString(engine, value.GetValue(i)).View());
        }
        text.Append('}');
        return text.Get();
    }

    // Each token "key:value" (split at its first ':'; keys unquoted) is an
    // entry; tokens without ':' are skipped.
    Map ParseValue(FREngine* engine, const Qv::PureString& text) override
    {
        Map result(16);
        FRTokenizer tokens(text);
        for (Qv::s32 i = 0; i < tokens.GetCount(); ++i) {
            const FRToken& token = tokens[i];
            if (token.m_Length == 0 || FRIsListPunctuation(token))
                continue;
            Qv::s32 colon = 0;
            while (colon < token.m_Length && token.m_Text[colon] != ':')
                ++colon;
            if (colon >= token.m_Length)
                continue;
            K key = KeyProvider().ParseValue(engine, Qv::PureString(token.m_Text, colon));
            FRTakeElementError(*this, KeyProvider());
            V entry = ValueProvider().ParseValue(
                engine, Qv::PureString(token.m_Text + colon + 1, token.m_Length - colon - 1));
            FRTakeElementError(*this, ValueProvider());
            result.Add(key, entry);
        }
        return result;
    }

    // A signed 16-bit count (at most 32767 entries are kept), then key and
    // value of each entry.
    void SaveValue(DataBufferIOHandler& handler, const Map& value, unsigned version) override
    {
        const int count = value.GetCount() < 32767 ? value.GetCount() : 32767;
        handler.se_write<short>(static_cast<short>(count));
        for (int i = 0; i < count; ++i) {
            KeyProvider().SaveValue(handler, value.GetKey(i), version);
            ValueProvider().SaveValue(handler, value.GetValue(i), version);
        }
    }
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, Map& value, unsigned version) override
    {
        const short count = handler.se_read<short>();
        value.RemoveAll();
        if (count <= 0)
            return;
        value.Reserve(count);
        for (short i = 0; i < count; ++i) {
            K key = KeyProvider().LoadValue(engine, handler, version);
            V entry = ValueProvider().LoadValue(engine, handler, version);
            value.Add(key, entry);
        }
    }
    bool CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version) override
    {
        const short count = handler.se_read<short>();
        if (handler.HasReadPastEnd())
            return false;
        for (short i = 0; i < count; ++i)
            if (!KeyProvider().CheckValue(engine, handler, version) ||
                !ValueProvider().CheckValue(engine, handler, version))
                return false;
        return true;
    }

    // b's count minus a's when they differ; else the first difference of the
    // keys at the same positions. Values are not compared.
    int Compare(const Map& a, const Map& b) override
    {
        if (a.GetCount() != b.GetCount())
            return b.GetCount() - a.GetCount();
        for (int i = 0; i < a.GetCount(); ++i) {
            const int c = C::compare(a.GetKey(i), b.GetKey(i));
            if (c != 0)
                return c;
        }
        return 0;
    }
};

// Texts to numbers.
typedef FRMapPVP<FRStr, int, FRStringPVP, FRIntPVP, FRDefaultCompare<FRStr>> FRStrIntMapPVP;
