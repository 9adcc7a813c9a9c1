#pragma once
// Value providers: the objects that know a property's value type. Each
// property of a node class has one (a function-local static of the class's
// descriptor setup), holding the property's default, an invalid value that
// stands for "no value" (printed as None), and the conversions between the
// stored value and its text form (logic files, node listings), its binary
// logic-file form and its snapshot form (saved graphs). Compare tells whether
// two values are equal, which is how a snapshot finds the changed values.
//
// Code that only has a property descriptor works through the untyped
// operations of FRPropertyValueProviderBase, which pass values by address;
// FRPropertyValueProvider<T> implements them on typed operations that the
// concrete providers override. A class deriving from a provider and
// overriding one typed operation should bring the other overloads back with
// FR_PVP_OVERLOADS(itsBase).
//
// Texts a provider makes are FRStr values: fixed words borrow the literal,
// formatted texts are copied into the block memory of the engine passed in
// and live as long as it (pooled copies when no engine is given).
#include "CFrond/Common/FRStr.h"
#include "base/qvtypes.h"

class FREngine;
class FRStreamReader;
class DataBufferIOHandler;

// True once a read of the handler found fewer bytes than it wanted.
bool FRHandlerReadPastEnd(const DataBufferIOHandler& handler);

// The value of slots and signals that carry nothing.
struct FRVoid {
    bool operator==(const FRVoid&) const { return true; }
    bool operator!=(const FRVoid&) const { return false; }
};

// Passed as the default of a property whose provider's own default is right
// (for example an empty list).
struct FRKeepDefault {};

class FRPropertyValueProviderBase {
public:
    FRPropertyValueProviderBase() : m_HasError(false) {}
    virtual ~FRPropertyValueProviderBase();

    // True for the node-reference providers.
    virtual bool IsObject();
    virtual void* GetDefaultValue() = 0;
    virtual void* GetInvalidValue() = 0;
    // The value type's definition text; the argument is not used.
    virtual FRStr GetDefinition(int unused) = 0;
    // The type text stored in each property descriptor and hashed into the
    // savegame hash.
    virtual FRStr GetSignature() = 0;
    // Empty.
    virtual FRStr GetAdditionalDependency();
    // The text form of the value at the address.
    virtual FRStr ToString(FREngine* engine, void* value) = 0;
    // Parses a text form into the provider's scratch value and returns its
    // address, valid until the provider's next parse. A text without
    // characters (null) is the word None of the logic file.
    virtual void* Parse(FREngine* engine, const Qv::PureString& text) = 0;
    // Reads the binary logic-file form into the value at the address.
    virtual void Parse(FREngine* engine, FRStreamReader& reader, void* value) = 0;
    // Writes the snapshot form of the value at the address.
    virtual void SaveValue(DataBufferIOHandler& handler, void* value, unsigned version) = 0;
    // Reads the snapshot form into the value at the address.
    virtual void LoadValue(FREngine* engine, DataBufferIOHandler& handler, void* value, unsigned version) = 0;
    // Reads the snapshot form of one value and applies it nowhere: false when
    // it is cut short or refers to a node that is not there or not of the
    // value's type. Nothing of the engine changes.
    virtual bool CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version) = 0;
    // 0 when the two values are equal.
    virtual int Compare(const void* a, const void* b) = 0;

    // The last parse problem. Loaders clear it after every value; it is never
    // reported at run time.
    bool HasError() const { return m_HasError; }
    const FRStr& GetErrorText() const { return m_ErrorText; }
    void SetError(const Qv::PureString& message);
    void ClearError();

    // A copy of the text in the engine's block memory (pooled without an
    // engine).
    static FRStr MakeText(FREngine* engine, const char* text, unsigned length);

protected:
    bool m_HasError;
    FRStr m_ErrorText;
};

template<class T>
class FRPropertyValueProvider : public FRPropertyValueProviderBase {
public:
    typedef T ValueType;

    FRPropertyValueProvider() : m_DefaultValue(), m_InvalidValue(), m_ScratchValue() {}
    FRPropertyValueProvider(const T& defaultValue, const T& invalidValue)
        : m_DefaultValue(defaultValue), m_InvalidValue(invalidValue), m_ScratchValue()
    {
    }

    void SetDefaultValue(const T& value) { m_DefaultValue = value; }
    void SetDefaultValue(FRKeepDefault) {}
    const T& GetDefault() const { return m_DefaultValue; }
    const T& GetInvalid() const { return m_InvalidValue; }

    // --- the untyped operations, forwarded to the typed ones

    void* GetDefaultValue() override { return &m_DefaultValue; }
    void* GetInvalidValue() override { return &m_InvalidValue; }
    FRStr ToString(FREngine* engine, void* value) override { return ToString(engine, *static_cast<const T*>(value)); }
    void* Parse(FREngine* engine, const Qv::PureString& text) override
    {
        m_ScratchValue = ParseValue(engine, text);
        return &m_ScratchValue;
    }
    void Parse(FREngine* engine, FRStreamReader& reader, void* value) override
    {
        Parse(engine, reader, *static_cast<T*>(value));
    }
    void SaveValue(DataBufferIOHandler& handler, void* value, unsigned version) override
    {
        SaveValue(handler, *static_cast<const T*>(value), version);
    }
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, void* value, unsigned version) override
    {
        LoadValue(engine, handler, *static_cast<T*>(value), version);
    }
    // Plain values: read into a scratch value. Providers of references, of
    // containers of them and of anything whose load reaches beyond the value
    // check in their own way.
    bool CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version) override
    {
        T scratch{};
        LoadValue(engine, handler, scratch, version);
        return !FRHandlerReadPastEnd(handler);
    }
    int Compare(const void* a, const void* b) override
    {
        return Compare(*static_cast<const T*>(a), *static_cast<const T*>(b));
    }

    // --- the typed operations

    // The text of a valid value: empty unless overridden.
    virtual FRStr ToStringInternal(FREngine* engine, const T& value) { return FRStr(); }
    // The value of a non-null text: the invalid value unless overridden.
    virtual T ParseValueInternal(FREngine* engine, const Qv::PureString& text) { return m_InvalidValue; }
    // "None" for the invalid value, else ToStringInternal.
    virtual FRStr ToString(FREngine* engine, const T& value)
    {
        if (value == m_InvalidValue)
            return FRStr::Ref("None");
        return ToStringInternal(engine, value);
    }
    // The invalid value for a null text, else ParseValueInternal.
    virtual T ParseValue(FREngine* engine, const Qv::PureString& text)
    {
        if (text.isNull())
            return m_InvalidValue;
        return ParseValueInternal(engine, text);
    }
    // Stores the invalid value and reads nothing unless overridden.
    virtual void Parse(FREngine* engine, FRStreamReader& reader, T& value) { value = m_InvalidValue; }
    // A value loaded into a fresh T.
    virtual T LoadValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version)
    {
        T value{};
        LoadValue(engine, handler, value, version);
        return value;
    }
    virtual void SaveValue(DataBufferIOHandler& handler, const T& value, unsigned version) = 0;
    virtual void LoadValue(FREngine* engine, DataBufferIOHandler& handler, T& value, unsigned version) = 0;
    virtual int Compare(const T& a, const T& b) = 0;

protected:
    T m_DefaultValue;
    T m_InvalidValue;
    T m_ScratchValue;
};

// Brings back the overloads a derived provider hides by overriding one of
// them.
#define FR_PVP_OVERLOADS(Base)                                                                                         \
    using Base::ToString;                                                                                              \
    using Base::Parse;                                                                                                 \
    using Base::SaveValue;                                                                                             \
    using Base::LoadValue;                                                                                             \
    using Base::Compare;                                                                                               \
    using Base::SetDefaultValue

// bool: "True" or "False" (never None); parses a case-insensitive prefix of
// "true", or "1"; one byte in the binary file and the snapshot.
class FRBoolPVP : public FRPropertyValueProvider<bool> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<bool>);
    FRBoolPVP() : FRPropertyValueProvider<bool>(false, false) {}

    FRStr GetDefinition(int) override;
    FRStr GetSignature() override;
    FRStr ToString(FREngine* engine, const bool& value) override;
    bool ParseValue(FREngine* engine, const Qv::PureString& text) override;
    void Parse(FREngine* engine, FRStreamReader& reader, bool& value) override;
    void SaveValue(DataBufferIOHandler& handler, const bool& value, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, bool& value, unsigned version) override;
    int Compare(const bool& a, const bool& b) override;
};

// 32-bit integers (invalid -2147483648). Text that is not a number gives the
// invalid value and the error flag.
class FRIntPVP : public FRPropertyValueProvider<int> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<int>);
    FRIntPVP() : FRPropertyValueProvider<int>(0, -2147483647 - 1) {}

    FRStr GetDefinition(int) override;
    FRStr GetSignature() override;
    FRStr ToStringInternal(FREngine* engine, const int& value) override;
    int ParseValueInternal(FREngine* engine, const Qv::PureString& text) override;
    void SaveValue(DataBufferIOHandler& handler, const int& value, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, int& value, unsigned version) override;
    int Compare(const int& a, const int& b) override;
    // 4 bytes, little-endian.
    void Parse(FREngine* engine, FRStreamReader& reader, unsigned int& value);
};

// 64-bit integers (invalid -9223372036854775808), the integer kind of slots
// and signals.
class FRInt64PVP : public FRPropertyValueProvider<Qv::s64> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<Qv::s64>);
    FRInt64PVP() : FRPropertyValueProvider<Qv::s64>(0, Qv::s64(-9223372036854775807LL - 1)) {}

    FRStr GetDefinition(int) override;
    FRStr GetSignature() override;
    FRStr ToStringInternal(FREngine* engine, const Qv::s64& value) override;
    Qv::s64 ParseValueInternal(FREngine* engine, const Qv::PureString& text) override;
    void Parse(FREngine* engine, FRStreamReader& reader, Qv::s64& value) override;
    void SaveValue(DataBufferIOHandler& handler, const Qv::s64& value, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, Qv::s64& value, unsigned version) override;
    int Compare(const Qv::s64& a, const Qv::s64& b) override;
};

// Floats, printed with three decimals; everything below -1.7014117e38
// (including the invalid value, the lowest float) prints as None.
class FRFloatPVP : public FRPropertyValueProvider<float> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<float>);
    FRFloatPVP();

    FRStr GetDefinition(int) override;
    FRStr GetSignature() override;
    FRStr ToString(FREngine* engine, const float& value) override;
    FRStr ToStringInternal(FREngine* engine, const float& value) override;
    float ParseValueInternal(FREngine* engine, const Qv::PureString& text) override;
    void Parse(FREngine* engine, FRStreamReader& reader, float& value) override;
    void SaveValue(DataBufferIOHandler& handler, const float& value, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, float& value, unsigned version) override;
    int Compare(const float& a, const float& b) override;
};

// UCS-2 texts: printed between double quotes as UTF-8; a text parse widens
// each byte to one unit; saved as UTF-8 (at most 255 bytes).
class FRUcs2PVP : public FRPropertyValueProvider<FRUcs2> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<FRUcs2>);

    // The text widened to UCS-2 (null gives the empty text); the units live
    // in the process-wide block allocator.
    void SetDefaultValue(const char* text);
    void SetDefaultValue(const Qv::PureUcs2& text);

    FRStr GetDefinition(int) override;
    FRStr GetSignature() override;
    FRStr ToStringInternal(FREngine* engine, const FRUcs2& value) override;
    FRUcs2 ParseValueInternal(FREngine* engine, const Qv::PureString& text) override;
    void Parse(FREngine* engine, FRStreamReader& reader, FRUcs2& value) override;
    void SaveValue(DataBufferIOHandler& handler, const FRUcs2& value, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, FRUcs2& value, unsigned version) override;
    int Compare(const FRUcs2& a, const FRUcs2& b) override;
};

// 8-bit texts: printed between double quotes; saved as a string (at most 255
// bytes).
class FRStringPVP : public FRPropertyValueProvider<FRStr> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<FRStr>);

    // The default borrows the text (null gives the empty text).
    void SetDefaultValue(const char* text);

    FRStr GetDefinition(int) override;
    FRStr GetSignature() override;
    FRStr ToStringInternal(FREngine* engine, const FRStr& value) override;
    FRStr ParseValueInternal(FREngine* engine, const Qv::PureString& text) override;
    void Parse(FREngine* engine, FRStreamReader& reader, FRStr& value) override;
    void SaveValue(DataBufferIOHandler& handler, const FRStr& value, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, FRStr& value, unsigned version) override;
    int Compare(const FRStr& a, const FRStr& b) override;
};

// The empty type: "None", nothing saved or read, always equal.
class FRVoidPVP : public FRPropertyValueProvider<FRVoid> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<FRVoid>);

    FRStr GetDefinition(int) override;
    FRStr GetSignature() override;
    void SaveValue(DataBufferIOHandler& handler, const FRVoid& value, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, FRVoid& value, unsigned version) override;
    int Compare(const FRVoid& a, const FRVoid& b) override;
};
