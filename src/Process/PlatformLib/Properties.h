#pragma once
// Properties: the static description of one data member of a section class
// (Section.h): its name, where it lies in the object, the record versions
// that hold it, and how its value is written to and read from data buffers,
// printed, parsed, compared, hashed, saved to and loaded from configuration
// text and loaded from a data source. A property owns no value: every
// operation gets the address of the member (or of an element).
//
// The family is a class template over the value type with one leaf class per
// storage kind; container kinds (arrays, pairs, hash maps, queues, embedded
// sections) hold element properties of their own.
//
// Binary forms use the data-buffer conventions: integers big-endian unless
// the kind says LE, floats little-endian IEEE 754. Hashes feed values in
// native (little-endian) order.
//
//   kind                        signature       binary form
//   BoolProperty                Bool            1 byte (non-zero reads true)
//   Int8/32/64Property          Int8/32/64      1/4/8 bytes
//   UInt8/16/32/64Property      UInt8/16/32/64  1/2/4/8 bytes
//   UInt16/32/64LEProperty      UInt16/32/64    2/4/8 bytes little-endian
//   Float32Property             Float32         4 bytes
//   StringProperty              String          text and a zero byte
//   StringProperty2L            String          u16 length, text
//   ConstStringProperty(1L/2L)  ConstString     as String (1L: u8 length)
//   DateTimeProperty            DateTime        engine time, 8 bytes
//   DataProperty                DataBuffer      Int32 length (-1 null), bytes
//   StaticDataProperty          DataBuffer      as DataProperty
//   WriteBufferProperty         WriteBuffer     Int32 capacity, length and
//                                               write position, bytes
//   EnumProperty                Enum<type>      1 byte
//   ObjectProperty              Object          the section's binary form
//   PairProperty                Pair            first, then second
//   ArrayProperty, Embedded..   Array           u32 count, elements
//   HashMapProperty             HashMap         u32 count, key and value
//   QueueProperty               Queue           u32 count, oldest first
//
// ConstString kinds and StaticDataProperty read without copying: the member
// becomes a view into the data that was read, which the section keeps alive.
//
// Element counts read from data are checked against the bytes that remain
// before any element is read: a count the data cannot hold fails the read.
//
// The text forms of the container, data and embedded-section kinds go
// through their own LoadFromConfig; ParseValue of those kinds is not
// supported (a fatal stop).
//
// Properties are immutable after construction and may be used from any
// thread; the members they work on belong to sections.
#include <cstring>
#include <type_traits>

#include "Process/PlatformLib/ConfigFile.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/DateTime.h"
#include "Process/PlatformLib/Hash.h"
#include "Process/PlatformLib/HashMap.h"
#include "Process/PlatformLib/Queue.h"
#include "Process/PlatformLib/Section.h"
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/fixedarrays.h"
#include "base/format.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/syserror.h"

namespace PlatformLib {

// A setter accessor of a section class (void (S::*)(const T&)), called with
// the section and the address of a value.
class PropertySetter {
public:
    PropertySetter() = default;
    template<class S, class T>
    PropertySetter(void (S::*setter)(const T&))
    {
        static_assert(sizeof(setter) <= sizeof(m_Function), "member function pointer too large");
        std::memcpy(m_Function, &setter, sizeof(setter));
        m_Invoke = &Invoke<S, T>;
    }
    bool IsSet() const { return m_Invoke != nullptr; }
    void _Call(Section* section, const void* value) const
    {
        if (m_Invoke)
            m_Invoke(m_Function, section, value);
    }

private:
    template<class S, class T>
    static void Invoke(const unsigned char* function, Section* section, const void* value)
    {
        void (S::*setter)(const T&);
        std::memcpy(&setter, function, sizeof(setter));
        (static_cast<S*>(section)->*setter)(*static_cast<const T*>(value));
    }

    alignas(void*) unsigned char m_Function[2 * sizeof(void*)] = {};
    void (*m_Invoke)(const unsigned char*, Section*, const void*) = nullptr;
};

// A getter accessor of a section class (const T& (S::*)() const). Kept with
// the property; the runtime itself does not call it.
class PropertyGetter {
public:
    PropertyGetter() = default;
    template<class S, class T>
    PropertyGetter(const T& (S::*getter)() const)
    {
        static_assert(sizeof(getter) <= sizeof(m_Function), "member function pointer too large");
        std::memcpy(m_Function, &getter, sizeof(getter));
        m_Invoke = &Invoke<S, T>;
    }
    bool IsSet() const { return m_Invoke != nullptr; }
    // The member's address, or null without a getter.
    const void* _Call(const Section* section) const { return m_Invoke ? m_Invoke(m_Function, section) : nullptr; }

private:
    template<class S, class T>
    static const void* Invoke(const unsigned char* function, const Section* section)
    {
        const T& (S::*getter)() const;
        std::memcpy(&getter, function, sizeof(getter));
        return &(static_cast<const S*>(section)->*getter)();
    }

    alignas(void*) unsigned char m_Function[2 * sizeof(void*)] = {};
    const void* (*m_Invoke)(const unsigned char*, const Section*) = nullptr;
};

// The untyped face of every property; sections call it with the member's
// address. Note that IsValid(const void*) checks a member and
// IsValid(const Qv::PureString&) a text: pass texts as Qv::PureString.
class PropertyBase {
public:
    // An element property: versions 0 and 0, not optional, index -1, offset
    // -1, empty name.
    PropertyBase();
    PropertyBase(int index, const Qv::PureString& name, int offset, const PropertySetter& setter,
                 const PropertyGetter& getter, Qv::u16 minVersion, Qv::u16 maxVersion, bool optional);
    virtual ~PropertyBase();
    PropertyBase(const PropertyBase&) = delete;
    PropertyBase& operator=(const PropertyBase&) = delete;

    // Leaves the list unchanged (Bool and Enum kinds fill it).
    virtual void GetValueList(Qv::DynamicArray<Qv::String>& list) const;
    virtual Qv::PureString GetSignature() const = 0;
    // True for a negative version; otherwise minimum <= version <= maximum.
    virtual bool IsSerializable(int version) const;
    virtual const void* GetDefaultValue() const = 0;
    // Stores the default value through the setter.
    virtual void ResetToDefault(Section* section) const = 0;
    virtual bool IsValid(const void* member) const = 0;
    virtual bool IsBasicProperty() const;
    virtual Qv::String ToString(const void* member) const = 0;
    // Whether the text parses.
    virtual bool IsValid(const Qv::PureString& text) const = 0;
    // Whether the text parses to the member's value (basic kinds and dates).
    virtual bool IsEqual(const void* member, const Qv::PureString& text) const;
    virtual void SaveToConfig(ConfigFile& config, const Qv::PureString& name, const void* member) const = 0;
    virtual bool LoadFromConfig(const ConfigPosition& position, void* member) const = 0;
    virtual bool LoadFromDataSource(DataSource* source, const Qv::PureString& name, void* member) const = 0;
    // Bytes of the binary form.
    virtual int GetSize(const void* member) const = 0;
    virtual void Write(WriteBuffer& buffer, const void* member) const = 0;
    virtual bool Read(ReadBuffer& reader, void* member) const = 0;
    virtual void AddToHash(Hash& hash, const void* member) const = 0;
    // The fewest bytes the binary form can take.
    virtual int GetMinSize() const = 0;
    // Whether a read leaves the member viewing the data it was read from.
    virtual bool HoldsViews() const;

    Qv::u16 GetMinVersion() const { return m_MinVersion; }
    Qv::u16 GetMaxVersion() const { return m_MaxVersion; }
    bool IsOptional() const { return m_Optional; }
    int GetIndex() const { return m_Index; }
    const Qv::String& GetName() const { return m_Name; }
    int GetOffset() const { return m_Offset; }
    const PropertySetter& GetSetter() const { return m_Setter; }
    const PropertyGetter& GetGetter() const { return m_Getter; }

protected:
    Qv::u16 m_MinVersion;
    Qv::u16 m_MaxVersion;
    bool m_Optional;
    int m_Index;
    Qv::String m_Name;
    int m_Offset;
    PropertySetter m_Setter;
    PropertyGetter m_Getter;
};

// How a property makes and copies values of its type.
template<class T>
struct PropertyValueTraits {
    static T MakeDefault() { return T(); }
    static void Assign(T& to, const T& from) { to = from; }
};

template<class T, class L>
struct PropertyValueTraits<QueueBase<T, L>> {
    static QueueBase<T, L> MakeDefault() { return QueueBase<T, L>(16); }
    static void Assign(QueueBase<T, L>& to, const QueueBase<T, L>& from)
    {
        if (&to == &from)
            return;
        while (to.Pop()) {
        }
        typename QueueBase<T, L>::Iterator it(const_cast<QueueBase<T, L>*>(&from));
        for (bool any = it.First(); any && it.IsValid(); it.Next())
            to.Push(it.GetValue());
    }
};

// A non-null empty text.
inline Qv::PureString PropertyEmptyText() { return Qv::PureString("", 0); }

// Stops the system: the kind has no one-line text form.
[[noreturn]] void PropertyParseUnsupported(const Qv::PureString& signature);

// Whether count elements of at least minSize bytes (taken as 1 when less)
// fit in the reader's remaining bytes.
bool PropertyCountFits(const ReadBuffer& reader, Qv::u64 count, int minSize);

template<class T>
class Property : public PropertyBase {
    static_assert(!std::is_same_v<T, Qv::PureString>, "use ConstString for text views");

public:
    using ValueType = T;
    // Whether ParseValue is supported.
    static constexpr bool TextParsable = true;

    Property() : PropertyBase(), m_Default(PropertyValueTraits<T>::MakeDefault()) {}
    Property(int index, const Qv::PureString& name, int offset, const PropertySetter& setter,
             const PropertyGetter& getter, Qv::u16 minVersion, Qv::u16 maxVersion, bool optional, const T& defaultValue)
        : PropertyBase(index, name, offset, setter, getter, minVersion, maxVersion, optional), m_Default(defaultValue)
    {
    }

    static const T& Cast(const void* member) { return *static_cast<const T*>(member); }
    static T& Cast(void* member) { return *static_cast<T*>(member); }
    const T& GetDefault() const { return m_Default; }

    // --- the untyped operations, cast to the typed ones

    const void* GetDefaultValue() const override { return &m_Default; }
    void ResetToDefault(Section* section) const override
    {
        if (m_Setter.IsSet())
            m_Setter._Call(section, &m_Default);
        else if (m_Offset >= 0)
            PropertyValueTraits<T>::Assign(Cast(section->GetMemberAddress(*this)), m_Default);
    }
    bool IsValid(const void* member) const override { return IsValid(Cast(member)); }
    Qv::String ToString(const void* member) const override { return ToString(Cast(member)); }
    bool IsValid(const Qv::PureString& text) const override
    {
        T scratch(m_Default);
        return ParseValue(text, scratch);
    }
    void SaveToConfig(ConfigFile& config, const Qv::PureString& name, const void* member) const override
    {
        SaveToConfig(config, name, Cast(member));
    }
    bool LoadFromConfig(const ConfigPosition& position, void* member) const override
    {
        return LoadFromConfig(position, Cast(member));
    }
    bool LoadFromDataSource(DataSource* source, const Qv::PureString& name, void* member) const override
    {
        return LoadFromDataSource(source, name, Cast(member));
    }
    int GetSize(const void* member) const override { return GetSize(Cast(member)); }
    void Write(WriteBuffer& buffer, const void* member) const override { Write(buffer, Cast(member)); }
    bool Read(ReadBuffer& reader, void* member) const override { return Read(reader, Cast(member)); }
    void AddToHash(Hash& hash, const void* member) const override { AddToHash(hash, Cast(member)); }
    int GetMinSize() const override { return static_cast<int>(sizeof(T)); }

    // --- typed operations

    // Appends the binary form at the write position.
    virtual void BasicWrite(WriteBuffer& buffer, const T& value) const {}
    // Reads the binary form; the caller checked the width.
    virtual bool BasicRead(ReadBuffer& reader, T& value) const { return false; }
    virtual bool IsValid(const T& value) const { return true; }
    virtual Qv::String ToString(const T& value) const = 0;
    // False leaves the value as the kind says (numbers unchanged).
    virtual bool ParseValue(const Qv::PureString& text, T& value) const = 0;
    virtual void SaveToConfig(ConfigFile& config, const Qv::PureString& name, const T& value) const
    {
        config.AddValue(name, ToString(value));
    }
    virtual bool LoadFromConfig(const ConfigPosition& position, T& value) const
    {
        return ParseValue(position.GetValue(), value);
    }
    virtual bool LoadFromDataSource(DataSource* source, const Qv::PureString& name, T& value) const
    {
        if (source->IsDefault(name) == 1) {
            PropertyValueTraits<T>::Assign(value, m_Default);
            return true;
        }
        const Qv::String text = source->GetText(name);
        return ParseValue(text, value);
    }
    virtual int GetSize(const T& value) const { return GetMinSize(); }
    virtual void Write(WriteBuffer& buffer, const T& value) const { BasicWrite(buffer, value); }
    // Fewer bytes than the width (GetMinSize) give false.
    virtual bool Read(ReadBuffer& reader, T& value) const
    {
        if (reader.GetRemaining() < GetMinSize())
            return false;
        return BasicRead(reader, value);
    }
    virtual void AddToHash(Hash& hash, const T& value) const
    {
        if constexpr (std::is_trivially_copyable_v<T>)
            hash.Add(reinterpret_cast<const char*>(&value), static_cast<int>(sizeof(T)));
    }

protected:
    T m_Default;
};

// Values that print with "%n" and compare after parsing.
template<class T>
class BasicProperty : public Property<T> {
public:
    using Property<T>::Property;
    using Property<T>::IsValid;
    using Property<T>::ToString;

    bool IsBasicProperty() const override { return true; }
    bool IsEqual(const void* member, const Qv::PureString& text) const override
    {
        T scratch(this->m_Default);
        if (!this->ParseValue(text, scratch))
            return false;
        return scratch == this->Cast(member);
    }
    Qv::String ToString(const T& value) const override
    {
        Qv::String text;
        text.format("%n", value);
        return text;
    }
};

// Unsigned numbers: a whole-text unsigned number, cut to the width.
template<class T>
class UIntProperty : public BasicProperty<T> {
public:
    using BasicProperty<T>::BasicProperty;
    bool ParseValue(const Qv::PureString& text, T& value) const override
    {
        if (!text.isU64())
            return false;
        value = static_cast<T>(text.asU64());
        return true;
    }
};

// Signed numbers: a whole-text signed number, cut to the width.
template<class T>
class IntProperty : public BasicProperty<T> {
public:
    using BasicProperty<T>::BasicProperty;
    bool ParseValue(const Qv::PureString& text, T& value) const override
    {
        if (!text.isS64())
            return false;
        value = static_cast<T>(static_cast<Qv::u64>(text.asS64()));
        return true;
    }
};

template<class T>
class FloatProperty : public BasicProperty<T> {
public:
    using BasicProperty<T>::BasicProperty;
    bool ParseValue(const Qv::PureString& text, T& value) const override
    {
        if (!text.isFloat())
            return false;
        value = static_cast<T>(text.asFloat());
        return true;
    }
};

#define PLATFORMLIB_NUMBER_PROPERTY(Class, Base, T, WriteOp, ReadOp)                                                   \
    class Class : public Base<T> {                                                                                     \
    public:                                                                                                            \
        using Base<T>::Base;                                                                                           \
        Qv::PureString GetSignature() const override;                                                                  \
        void BasicWrite(WriteBuffer& buffer, const T& value) const override { buffer.WriteOp(value); }                 \
        bool BasicRead(ReadBuffer& reader, T& value) const override                                                    \
        {                                                                                                              \
            value = static_cast<T>(reader.ReadOp());                                                                   \
            return true;                                                                                               \
        }                                                                                                              \
    };

PLATFORMLIB_NUMBER_PROPERTY(UInt8Property, UIntProperty, Qv::u8, WriteUInt8, ReadUInt8)
PLATFORMLIB_NUMBER_PROPERTY(UInt16Property, UIntProperty, Qv::u16, WriteUInt16, ReadUInt16)
PLATFORMLIB_NUMBER_PROPERTY(UInt16LEProperty, UIntProperty, Qv::u16, WriteUInt16L, ReadUInt16L)
PLATFORMLIB_NUMBER_PROPERTY(UInt32Property, UIntProperty, Qv::u32, WriteUInt32, ReadUInt32)
PLATFORMLIB_NUMBER_PROPERTY(UInt32LEProperty, UIntProperty, Qv::u32, WriteUInt32L, ReadUInt32L)
PLATFORMLIB_NUMBER_PROPERTY(UInt64Property, UIntProperty, Qv::u64, WriteUInt64, ReadUInt64)
PLATFORMLIB_NUMBER_PROPERTY(UInt64LEProperty, UIntProperty, Qv::u64, WriteUInt64L, ReadUInt64L)
PLATFORMLIB_NUMBER_PROPERTY(Int8Property, IntProperty, Qv::s8, WriteInt8, ReadInt8)
PLATFORMLIB_NUMBER_PROPERTY(Int32Property, IntProperty, Qv::s32, WriteInt32, ReadInt32)
PLATFORMLIB_NUMBER_PROPERTY(Int64Property, IntProperty, Qv::s64, WriteInt64, ReadInt64)
PLATFORMLIB_NUMBER_PROPERTY(Float32Property, FloatProperty, float, WriteFloat32, ReadFloat32)

#undef PLATFORMLIB_NUMBER_PROPERTY

// "true" in any letter case, or a non-zero decimal number, is true; any
// other text is false. Parsing always succeeds.
class BoolProperty : public BasicProperty<bool> {
public:
    using BasicProperty<bool>::BasicProperty;
    Qv::PureString GetSignature() const override;
    void GetValueList(Qv::DynamicArray<Qv::String>& list) const override;
    bool ParseValue(const Qv::PureString& text, bool& value) const override;
    void BasicWrite(WriteBuffer& buffer, const bool& value) const override { buffer.WriteUInt8(value ? 1 : 0); }
    bool BasicRead(ReadBuffer& reader, bool& value) const override
    {
        value = reader.ReadUInt8() != 0;
        return true;
    }
};

// An owned text, written with a zero terminator. A read never fails: a short
// buffer yields what is there.
class StringProperty : public BasicProperty<Qv::String> {
public:
    using BasicProperty<Qv::String>::BasicProperty;
    using BasicProperty<Qv::String>::IsValid;
    using BasicProperty<Qv::String>::ToString;
    using BasicProperty<Qv::String>::GetSize;
    using BasicProperty<Qv::String>::Read;
    using BasicProperty<Qv::String>::AddToHash;

    Qv::PureString GetSignature() const override;
    bool IsValid(const Qv::String& value) const override { return !value.isNull(); }
    Qv::String ToString(const Qv::String& value) const override { return value; }
    bool ParseValue(const Qv::PureString& text, Qv::String& value) const override
    {
        value = text;
        return true;
    }
    int GetMinSize() const override { return 1; }
    int GetSize(const Qv::String& value) const override { return value.length() + 1; }
    void BasicWrite(WriteBuffer& buffer, const Qv::String& value) const override { buffer.WriteQvString(value); }
    bool Read(ReadBuffer& reader, Qv::String& value) const override
    {
        value = reader.ReadQvPureString();
        return true;
    }
    void AddToHash(Hash& hash, const Qv::String& value) const override { hash.Add(value.chars(), value.length()); }
};

// An owned text after a big-endian 16-bit length (cut to 65535 bytes).
class StringProperty2L : public StringProperty {
public:
    using StringProperty::StringProperty;
    using StringProperty::GetSize;
    using StringProperty::Read;

    int GetMinSize() const override { return 2; }
    int GetSize(const Qv::String& value) const override { return (value.length() > 65535 ? 65535 : value.length()) + 2; }
    void BasicWrite(WriteBuffer& buffer, const Qv::String& value) const override { buffer.WriteQvString2L(value); }
    bool Read(ReadBuffer& reader, Qv::String& value) const override
    {
        value = reader.ReadQvString2L();
        return true;
    }
};

// A text view. Parsing makes the member a view of the given text; reading
// makes it a view into the reader's data, which the section keeps alive.
class ConstStringProperty : public BasicProperty<Qv::ConstString> {
public:
    using BasicProperty<Qv::ConstString>::BasicProperty;
    using BasicProperty<Qv::ConstString>::IsValid;
    using BasicProperty<Qv::ConstString>::ToString;
    using BasicProperty<Qv::ConstString>::GetSize;
    using BasicProperty<Qv::ConstString>::Read;
    using BasicProperty<Qv::ConstString>::AddToHash;
    using BasicProperty<Qv::ConstString>::LoadFromDataSource;

    Qv::PureString GetSignature() const override;
    bool IsValid(const Qv::ConstString& value) const override { return !value.isNull(); }
    Qv::String ToString(const Qv::ConstString& value) const override { return Qv::String(value); }
    bool ParseValue(const Qv::PureString& text, Qv::ConstString& value) const override
    {
        value = text;
        return true;
    }
    // A data source's text does not outlive the call, so only the default
    // can be taken from it.
    bool LoadFromDataSource(DataSource* source, const Qv::PureString& name, Qv::ConstString& value) const override;
    bool HoldsViews() const override { return true; }
    int GetMinSize() const override { return 1; }
    int GetSize(const Qv::ConstString& value) const override { return value.length() + 1; }
    void BasicWrite(WriteBuffer& buffer, const Qv::ConstString& value) const override { buffer.WriteQvString(value); }
    bool Read(ReadBuffer& reader, Qv::ConstString& value) const override
    {
        value = reader.ReadQvPureString();
        return true;
    }
    void AddToHash(Hash& hash, const Qv::ConstString& value) const override { hash.Add(value.chars(), value.length()); }
};

// A text view after a one-byte length (cut to 255 bytes).
class ConstStringProperty1L : public ConstStringProperty {
public:
    using ConstStringProperty::ConstStringProperty;
    using ConstStringProperty::GetSize;
    using ConstStringProperty::Read;

    int GetSize(const Qv::ConstString& value) const override { return (value.length() > 255 ? 255 : value.length()) + 1; }
    void BasicWrite(WriteBuffer& buffer, const Qv::ConstString& value) const override { buffer.WriteQvString1L(value); }
    bool Read(ReadBuffer& reader, Qv::ConstString& value) const override
    {
        value = reader.ReadQvString1L();
        return true;
    }
};

// A text view after a big-endian 16-bit length (cut to 65535 bytes).
class ConstStringProperty2L : public ConstStringProperty {
public:
    using ConstStringProperty::ConstStringProperty;
    using ConstStringProperty::GetSize;
    using ConstStringProperty::Read;

    int GetMinSize() const override { return 2; }
    int GetSize(const Qv::ConstString& value) const override
    {
        return (value.length() > 65535 ? 65535 : value.length()) + 2;
    }
    void BasicWrite(WriteBuffer& buffer, const Qv::ConstString& value) const override { buffer.WriteQvString2L(value); }
    bool Read(ReadBuffer& reader, Qv::ConstString& value) const override
    {
        value = reader.ReadQvString2L();
        return true;
    }
};

// A calendar date and time: the engine time, 8 bytes big-endian; text
// "YYYY.MM.DD hh:mm:ss.SSS", parsed with the pattern "YYYY.MM.DD hh:mm:ss".
class DateTimeProperty : public Property<DateTime> {
public:
    using Property<DateTime>::Property;
    using Property<DateTime>::ToString;
    using Property<DateTime>::AddToHash;

    Qv::PureString GetSignature() const override;
    bool IsEqual(const void* member, const Qv::PureString& text) const override;
    Qv::String ToString(const DateTime& value) const override;
    bool ParseValue(const Qv::PureString& text, DateTime& value) const override;
    int GetMinSize() const override { return 8; }
    void BasicWrite(WriteBuffer& buffer, const DateTime& value) const override;
    bool BasicRead(ReadBuffer& reader, DateTime& value) const override;
    void AddToHash(Hash& hash, const DateTime& value) const override;
};

// A counted reference to a data buffer (null allowed): Int32 length, -1 for
// null, then the bytes; text "<NULL>" or base64 with 76-character lines.
class DataProperty : public Property<RCOReference<DataBuffer>> {
public:
    using Value = RCOReference<DataBuffer>;
    static constexpr bool TextParsable = false;

    using Property<Value>::Property;
    using Property<Value>::IsValid;
    using Property<Value>::ToString;
    using Property<Value>::SaveToConfig;
    using Property<Value>::LoadFromConfig;
    using Property<Value>::LoadFromDataSource;
    using Property<Value>::GetSize;
    using Property<Value>::Write;
    using Property<Value>::Read;
    using Property<Value>::AddToHash;

    Qv::PureString GetSignature() const override;
    bool IsValid(const Value& value) const override { return value.Get() != nullptr; }
    // "NULL" for null, the empty text for no bytes, otherwise base64.
    Qv::String ToString(const Value& value) const override;
    bool ParseValue(const Qv::PureString& text, Value& value) const override;
    void SaveToConfig(ConfigFile& config, const Qv::PureString& name, const Value& value) const override;
    // "<NULL>" (or the bare NULL) makes the member null; otherwise the base64
    // text is decoded (false for text that is not base64).
    bool LoadFromConfig(const ConfigPosition& position, Value& value) const override;
    // The raw bytes of the source's text, not decoded.
    bool LoadFromDataSource(DataSource* source, const Qv::PureString& name, Value& value) const override;
    int GetMinSize() const override { return 4; }
    int GetSize(const Value& value) const override { return 4 + (value ? value->GetLength() : 0); }
    void Write(WriteBuffer& buffer, const Value& value) const override;
    // A length above the remaining bytes fails; a negative one makes the
    // member null; otherwise the member is a new buffer holding a copy.
    bool Read(ReadBuffer& reader, Value& value) const override;
    void AddToHash(Hash& hash, const Value& value) const override;
};

// As DataProperty, but the member becomes a buffer over the reader's bytes
// (no copy), and a negative length fails the read.
class StaticDataProperty : public DataProperty {
public:
    using DataProperty::DataProperty;
    using DataProperty::Read;

    bool HoldsViews() const override { return true; }
    bool Read(ReadBuffer& reader, Value& value) const override;
};

// A counted reference to a write buffer: Int32 capacity, length and write
// position (null: -1, -1, 0), then the bytes.
class WriteBufferProperty : public Property<RCOReference<WriteBuffer>> {
public:
    using Value = RCOReference<WriteBuffer>;
    static constexpr bool TextParsable = false;
    // A read takes at most this much room beyond the stored length.
    static constexpr int MaxSpareCapacity = 1 << 16;

    using Property<Value>::Property;
    using Property<Value>::IsValid;
    using Property<Value>::ToString;
    using Property<Value>::SaveToConfig;
    using Property<Value>::LoadFromConfig;
    using Property<Value>::LoadFromDataSource;
    using Property<Value>::GetSize;
    using Property<Value>::Write;
    using Property<Value>::Read;
    using Property<Value>::AddToHash;

    Qv::PureString GetSignature() const override;
    bool IsValid(const Value& value) const override { return value.Get() != nullptr; }
    Qv::String ToString(const Value& value) const override;
    bool ParseValue(const Qv::PureString& text, Value& value) const override;
    void SaveToConfig(ConfigFile& config, const Qv::PureString& name, const Value& value) const override;
    // Length and write position are the decoded count.
    bool LoadFromConfig(const ConfigPosition& position, Value& value) const override;
    bool LoadFromDataSource(DataSource* source, const Qv::PureString& name, Value& value) const override;
    int GetMinSize() const override { return 12; }
    int GetSize(const Value& value) const override { return 12 + (value ? value->GetLength() : 0); }
    void Write(WriteBuffer& buffer, const Value& value) const override;
    // Needs the 12 header bytes; a negative capacity makes the member null.
    // Otherwise 0 <= position <= length <= capacity must hold and the length
    // must be present; the new buffer's capacity is cut to the length plus
    // MaxSpareCapacity.
    bool Read(ReadBuffer& reader, Value& value) const override;
    void AddToHash(Hash& hash, const Value& value) const override;
};

// --- enumerations

// The values of an enumeration and their names, in declaration order.
class EnumDescriptor {
public:
    void Add(int value, const Qv::PureString& name);
    // The value of the first name equal to the text (exact case); false and
    // the output unchanged when none is.
    bool Parse(const Qv::PureString& text, int& value) const;
    bool IsListed(int value) const;
    // The name of the first entry with the value, or the empty text.
    Qv::PureString GetName(int value) const;

    Qv::DynamicArray<int> m_Values;
    Qv::DynamicArray<Qv::String> m_Names;
};

// A wrapper of an enumeration E (declared with a fixed underlying type). A
// concrete wrapper supplies static GetDescriptorStatic (built on first use)
// and GetTypeName.
template<class E>
class Enum {
public:
    using ValueType = E;

    Enum() : m_Value(E()) {}
    explicit Enum(E value) : m_Value(value) {}
    virtual ~Enum() = default;

    virtual const EnumDescriptor& GetDescriptor() const = 0;
    // The value's name, or the empty text.
    Qv::String ToString() const { return Qv::String(GetDescriptor().GetName(static_cast<int>(m_Value))); }

    E m_Value;
};

// One byte holding the low 8 bits of the value; text: the value's name. A
// byte that the enumeration does not list is stored and fails the read; an
// unknown name stores 0 and fails the parse.
template<class W>
class EnumProperty : public Property<typename W::ValueType> {
public:
    using E = typename W::ValueType;
    using Property<E>::Property;
    using Property<E>::IsValid;
    using Property<E>::ToString;
    using Property<E>::Read;
    using Property<E>::AddToHash;

    Qv::PureString GetSignature() const override
    {
        static const Qv::EmbeddedString<64> signature = [] {
            Qv::EmbeddedString<64> text;
            text.format("Enum<%n>", Qv::PureString(W::GetTypeName()));
            return text;
        }();
        return signature.view();
    }
    void GetValueList(Qv::DynamicArray<Qv::String>& list) const override { list = W::GetDescriptorStatic().m_Names; }
    bool IsBasicProperty() const override { return true; }
    bool IsEqual(const void* member, const Qv::PureString& text) const override
    {
        E scratch = this->m_Default;
        if (!ParseValue(text, scratch))
            return false;
        return scratch == this->Cast(member);
    }
    bool IsValid(const E& value) const override { return W::GetDescriptorStatic().IsListed(static_cast<int>(value)); }
    Qv::String ToString(const E& value) const override
    {
        return Qv::String(W::GetDescriptorStatic().GetName(static_cast<int>(value)));
    }
    bool ParseValue(const Qv::PureString& text, E& value) const override
    {
        int parsed = 0;
        if (W::GetDescriptorStatic().Parse(text, parsed)) {
            value = static_cast<E>(parsed);
            return true;
        }
        value = static_cast<E>(0);
        return false;
    }
    int GetMinSize() const override { return 1; }
    void BasicWrite(WriteBuffer& buffer, const E& value) const override
    {
        buffer.WriteUInt8(static_cast<Qv::u8>(static_cast<int>(value)));
    }
    bool BasicRead(ReadBuffer& reader, E& value) const override
    {
        value = static_cast<E>(reader.ReadUInt8());
        return W::GetDescriptorStatic().IsListed(static_cast<int>(value));
    }
    void AddToHash(Hash& hash, const E& value) const override
    {
        const Qv::s32 v = static_cast<Qv::s32>(value);
        hash.Add(reinterpret_cast<const char*>(&v), 4);
    }
};

// --- embedded sections

// A section embedded by value; every operation is the section's. In text an
// embedded section is a structure "member:Type = { ... }"; as an element of
// an array or queue a bare structure "{ ... }".
template<class S>
class ObjectProperty : public Property<S> {
public:
    static constexpr bool TextParsable = false;

    using Property<S>::Property;
    using Property<S>::ToString;
    using Property<S>::SaveToConfig;
    using Property<S>::LoadFromConfig;
    using Property<S>::LoadFromDataSource;
    using Property<S>::GetSize;
    using Property<S>::Write;
    using Property<S>::Read;
    using Property<S>::AddToHash;

    Qv::PureString GetSignature() const override { return Qv::PureString("Object"); }
    Qv::String ToString(const S& value) const override { return Qv::String("Object"); }
    bool ParseValue(const Qv::PureString& text, S& value) const override { PropertyParseUnsupported(GetSignature()); }
    void SaveToConfig(ConfigFile& config, const Qv::PureString& name, const S& value) const override
    {
        if (name.isEmpty()) {
            config.AddStruct(name);
            value.SaveToConfig(config, name);
            config.EndStruct();
        } else {
            value.SaveToConfig(config, name);
        }
    }
    bool LoadFromConfig(const ConfigPosition& position, S& value) const override
    {
        if (position.GetName().isEmpty())
            return value.LoadMembersFromConfig(position);
        return value.LoadFromConfig(position);
    }
    bool LoadFromDataSource(DataSource* source, const Qv::PureString& name, S& value) const override
    {
        return value.LoadFromDataSource(source);
    }
    bool HoldsViews() const override { return S::GetDescStatic().m_HoldsViews; }
    int GetMinSize() const override
    {
        const int size = S::GetDescStatic().m_MinDataSize;
        return size > 1 ? size : 1;
    }
    int GetSize(const S& value) const override { return value.GetDataSize(); }
    void Write(WriteBuffer& buffer, const S& value) const override { value.Write(buffer); }
    bool Read(ReadBuffer& reader, S& value) const override { return value.Read(reader); }
    void AddToHash(Hash& hash, const S& value) const override { value.AddToHash(hash); }
};

// --- pairs

template<class A, class B>
struct Pair {
    A first;
    B second;

    Pair() : first(), second() {}
    Pair(const A& a, const B& b) : first(a), second(b) {}
    bool operator==(const Pair& other) const { return first == other.first && second == other.second; }
};

// Two values; text "first:second", split at the first colon (the second part
// keeps any further colons), or an array or structure whose first two
// children give the two texts.
template<class P1, class P2>
class PairProperty : public Property<Pair<typename P1::ValueType, typename P2::ValueType>> {
public:
    using T1 = typename P1::ValueType;
    using T2 = typename P2::ValueType;
    using Value = Pair<T1, T2>;
    static constexpr bool TextParsable = P1::TextParsable && P2::TextParsable;

    using Property<Value>::Property;
    using Property<Value>::IsValid;
    using Property<Value>::ToString;
    using Property<Value>::LoadFromConfig;
    using Property<Value>::GetSize;
    using Property<Value>::Write;
    using Property<Value>::Read;
    using Property<Value>::AddToHash;

    Qv::PureString GetSignature() const override { return Qv::PureString("Pair"); }
    bool IsValid(const Value& value) const override
    {
        return m_First.IsValid(value.first) && m_Second.IsValid(value.second);
    }
    Qv::String ToString(const Value& value) const override
    {
        const Qv::String a = m_First.ToString(value.first);
        const Qv::String b = m_Second.ToString(value.second);
        Qv::String text;
        text.format("%n:%n", a, b);
        return text;
    }
    // Splits at the first colon (no colon: the whole text is the first half
    // and the second parses the empty text).
    bool ParseValue(const Qv::PureString& text, Value& value) const override
    {
        const Qv::s32 colon = FindColon(text);
        Qv::PureString a = text;
        Qv::PureString b = PropertyEmptyText();
        if (colon >= 0) {
            a = Qv::PureString(text.chars(), colon);
            b = Qv::PureString(text.chars() + colon + 1, text.length() - colon - 1);
        }
        // The result is the second half's: the first half is taken as it
        // parses (a text is copied), and a failure there keeps its old value.
        m_First.ParseValue(a, value.first);
        return m_Second.ParseValue(b, value.second);
    }
    bool LoadFromConfig(const ConfigPosition& position, Value& value) const override
    {
        if (position.GetType() == ConfigNode::Value)
            return ParseValue(position.GetValue(), value);
        const ConfigPosition first = position.GetFirstChild();
        const ConfigPosition second = first.GetNext();
        if (!second.IsValid())
            return false;
        if (!m_First.ParseValue(first.GetValue(), value.first))
            return false;
        return m_Second.ParseValue(second.GetValue(), value.second);
    }
    bool HoldsViews() const override { return m_First.HoldsViews() || m_Second.HoldsViews(); }
    int GetMinSize() const override { return m_First.GetMinSize() + m_Second.GetMinSize(); }
    int GetSize(const Value& value) const override { return m_First.GetSize(value.first) + m_Second.GetSize(value.second); }
    void Write(WriteBuffer& buffer, const Value& value) const override
    {
        m_First.Write(buffer, value.first);
        m_Second.Write(buffer, value.second);
    }
    bool Read(ReadBuffer& reader, Value& value) const override
    {
        return m_First.Read(reader, value.first) && m_Second.Read(reader, value.second);
    }
    void AddToHash(Hash& hash, const Value& value) const override
    {
        m_First.AddToHash(hash, value.first);
        m_Second.AddToHash(hash, value.second);
    }

private:
    static Qv::s32 FindColon(const Qv::PureString& text)
    {
        for (Qv::s32 i = 0; i < text.length(); ++i) {
            if (text[i] == ':')
                return i;
        }
        return -1;
    }

    P1 m_First;
    P2 m_Second;
};

// --- arrays

// How the array kinds reach their container.
template<class C>
struct ArrayContainerTraits;

template<class T, class G, class A>
struct ArrayContainerTraits<Qv::DynamicArray<T, G, A>> {
    using Element = T;
    static constexpr Qv::s64 Capacity = -1;
};

template<class T, Qv::s32 N>
struct ArrayContainerTraits<Qv::EmbeddedFenceArray<T, N>> {
    using Element = T;
    static constexpr Qv::s64 Capacity = N;
};

// A u32 element count, then the elements. A read fails when the count is
// more than the remaining bytes can hold (or more than a fixed container
// holds), and at the first element that fails (which stays in the container
// with those before it). In text an array of elements.
template<class C, class CountP, class ElemP>
class ArrayPropertyBase : public Property<C> {
public:
    using T = typename ArrayContainerTraits<C>::Element;
    static constexpr Qv::s64 Capacity = ArrayContainerTraits<C>::Capacity;
    static constexpr bool TextParsable = false;

    using Property<C>::Property;
    using Property<C>::ToString;
    using Property<C>::SaveToConfig;
    using Property<C>::LoadFromConfig;
    using Property<C>::GetSize;
    using Property<C>::Write;
    using Property<C>::Read;
    using Property<C>::AddToHash;

    Qv::PureString GetSignature() const override { return Qv::PureString("Array"); }
    Qv::String ToString(const C& value) const override { return Qv::String("Array"); }
    bool ParseValue(const Qv::PureString& text, C& value) const override { PropertyParseUnsupported(GetSignature()); }
    void SaveToConfig(ConfigFile& config, const Qv::PureString& name, const C& value) const override
    {
        config.AddArray(name);
        for (Qv::s32 i = 0; i < value.getCount(); ++i)
            m_Element.SaveToConfig(config, Qv::PureString(), value[i]);
        config.EndArray();
    }
    // One element per child node; a fixed container fails beyond its size.
    bool LoadFromConfig(const ConfigPosition& position, C& value) const override
    {
        value.removeAll();
        for (ConfigPosition child = position.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
            if (Capacity >= 0 && value.getCount() >= Capacity)
                return false;
            if (!m_Element.LoadFromConfig(child, value.add()))
                return false;
        }
        return true;
    }
    bool HoldsViews() const override { return m_Element.HoldsViews(); }
    int GetMinSize() const override { return 4; }
    int GetSize(const C& value) const override
    {
        int size = 4;
        for (Qv::s32 i = 0; i < value.getCount(); ++i)
            size += m_Element.GetSize(value[i]);
        return size;
    }
    void Write(WriteBuffer& buffer, const C& value) const override
    {
        m_Count.BasicWrite(buffer, static_cast<Qv::u32>(value.getCount()));
        for (Qv::s32 i = 0; i < value.getCount(); ++i)
            m_Element.Write(buffer, value[i]);
    }
    bool Read(ReadBuffer& reader, C& value) const override
    {
        value.removeAll();
        if (reader.GetRemaining() < 4)
            return false;
        Qv::u32 count = 0;
        m_Count.BasicRead(reader, count);
        if (count == 0)
            return true;
        if (Capacity >= 0 && count > static_cast<Qv::u64>(Capacity))
            return false;
        if (!PropertyCountFits(reader, count, m_Element.GetMinSize()))
            return false;
        Reserve(value, static_cast<int>(count));
        for (Qv::u32 i = 0; i < count; ++i) {
            if (!m_Element.Read(reader, value.add()))
                return false;
        }
        return true;
    }
    void AddToHash(Hash& hash, const C& value) const override
    {
        for (Qv::s32 i = 0; i < value.getCount(); ++i)
            m_Element.AddToHash(hash, value[i]);
    }

    // Room for count elements.
    virtual void Reserve(C& value, int count) const = 0;

    const ElemP& GetElementProperty() const { return m_Element; }

protected:
    CountP m_Count;
    ElemP m_Element;
};

// A growable array (Qv::DynamicArray) of the element property's values.
template<class ElemP>
class ArrayProperty
    : public ArrayPropertyBase<Qv::DynamicArray<typename ElemP::ValueType>, UInt32Property, ElemP> {
    using Base = ArrayPropertyBase<Qv::DynamicArray<typename ElemP::ValueType>, UInt32Property, ElemP>;

public:
    using C = Qv::DynamicArray<typename ElemP::ValueType>;
    using Base::Base;
    using Base::LoadFromDataSource;

    void Reserve(C& value, int count) const override { value.reserve(count); }
    // BeginArray, then one element per GetCount, each loaded under the empty
    // name and followed by NextElement.
    bool LoadFromDataSource(DataSource* source, const Qv::PureString& name, C& value) const override
    {
        source->BeginArray();
        value.removeAll();
        const int available = source->GetCount();
        if (available < 1)
            return true;
        Reserve(value, available);
        for (int i = 0; i < source->GetCount(); ++i) {
            if (!this->m_Element.LoadFromDataSource(source, Qv::PureString(), value.add()))
                return false;
            source->NextElement();
        }
        return true;
    }
};

// An array of at most N elements held in place (Qv::EmbeddedFenceArray).
template<class ElemP, Qv::s32 N>
class EmbeddedArrayProperty
    : public ArrayPropertyBase<Qv::EmbeddedFenceArray<typename ElemP::ValueType, N>, UInt32Property, ElemP> {
    using Base = ArrayPropertyBase<Qv::EmbeddedFenceArray<typename ElemP::ValueType, N>, UInt32Property, ElemP>;

public:
    using C = Qv::EmbeddedFenceArray<typename ElemP::ValueType, N>;
    using Base::Base;
    using Base::LoadFromDataSource;

    void Reserve(C& value, int count) const override {}
    // Exactly N elements, named with the property's name and the index
    // ("Slots0", "Slots1", ...).
    bool LoadFromDataSource(DataSource* source, const Qv::PureString& name, C& value) const override
    {
        value.removeAll();
        for (Qv::s32 i = 0; i < N; ++i) {
            Qv::EmbeddedString<256> elementName;
            elementName.format("%n%n", Qv::PureString(this->m_Name), i);
            if (!this->m_Element.LoadFromDataSource(source, elementName.view(), value.add()))
                return false;
        }
        return true;
    }
};

// --- hash maps

// A u32 entry count, then key and value of each entry in the map's
// iteration order; duplicate keys read back as separate entries, and a read
// or load that fails leaves the map empty. In text an
// array of "key = value" lines, or for values without a one-line text form
// of structures Item = { Key = ... Value... }.
template<class KP, class VP>
class HashMapProperty : public Property<HashMap<typename KP::ValueType, typename VP::ValueType>> {
public:
    using K = typename KP::ValueType;
    using V = typename VP::ValueType;
    using Map = HashMap<K, V>;
    static constexpr bool TextParsable = false;

    using Property<Map>::Property;
    using Property<Map>::ToString;
    using Property<Map>::SaveToConfig;
    using Property<Map>::LoadFromConfig;
    using Property<Map>::GetSize;
    using Property<Map>::Write;
    using Property<Map>::Read;
    using Property<Map>::AddToHash;

    Qv::PureString GetSignature() const override { return Qv::PureString("HashMap"); }
    Qv::String ToString(const Map& value) const override { return Qv::String("HashMap"); }
    bool ParseValue(const Qv::PureString& text, Map& value) const override { PropertyParseUnsupported(GetSignature()); }
    void SaveToConfig(ConfigFile& config, const Qv::PureString& name, const Map& value) const override
    {
        config.AddArray(name);
        typename Map::ConstIterator it(value);
        while (it.Next()) {
            if constexpr (VP::TextParsable) {
                config.AddValue(m_Key.ToString(it.GetKey()), m_Value.ToString(it.GetValue()));
            } else {
                config.AddStruct(Qv::PureString("Item"));
                config.AddValue(Qv::PureString("Key"), m_Key.ToString(it.GetKey()));
                m_Value.SaveToConfig(config, Qv::PureString("Value"), it.GetValue());
                config.EndStruct();
            }
        }
        config.EndArray();
    }
    bool LoadFromConfig(const ConfigPosition& position, Map& value) const override
    {
        value.Init(32);
        Entries entries;
        for (ConfigPosition child = position.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
            Entry& entry = entries.add(Entry(m_Key.GetDefault(), m_Value.GetDefault()));
            if (child.GetType() == ConfigNode::Value) {
                if constexpr (VP::TextParsable) {
                    if (!m_Key.ParseValue(child.GetName(), entry.first) ||
                        !m_Value.ParseValue(child.GetValue(), entry.second))
                        return false;
                } else {
                    return false;
                }
            } else {
                const ConfigPosition first = child.GetFirstChild();
                const ConfigPosition second = first.GetNext();
                if (!second.IsValid())
                    return false;
                if (!m_Key.ParseValue(first.GetValue(), entry.first) || !m_Value.LoadFromConfig(second, entry.second))
                    return false;
            }
        }
        Insert(value, entries);
        return true;
    }
    bool HoldsViews() const override { return m_Key.HoldsViews() || m_Value.HoldsViews(); }
    int GetMinSize() const override { return 4; }
    int GetSize(const Map& value) const override
    {
        int size = 4;
        typename Map::ConstIterator it(value);
        while (it.Next())
            size += m_Key.GetSize(it.GetKey()) + m_Value.GetSize(it.GetValue());
        return size;
    }
    void Write(WriteBuffer& buffer, const Map& value) const override
    {
        buffer.WriteUInt32(value.GetCount());
        typename Map::ConstIterator it(value);
        while (it.Next()) {
            m_Key.Write(buffer, it.GetKey());
            m_Value.Write(buffer, it.GetValue());
        }
    }
    bool Read(ReadBuffer& reader, Map& value) const override
    {
        if (reader.GetRemaining() < 4)
            return false;
        const Qv::u32 count = reader.ReadUInt32();
        value.Init(32);
        if (count < 1)
            return true;
        if (!PropertyCountFits(reader, count, m_Key.GetMinSize() + m_Value.GetMinSize()))
            return false;
        Entries entries;
        entries.reserve(static_cast<int>(count));
        for (Qv::u32 i = 0; i < count; ++i) {
            Entry& entry = entries.add(Entry(m_Key.GetDefault(), m_Value.GetDefault()));
            if (!m_Key.Read(reader, entry.first) || !m_Value.Read(reader, entry.second))
                return false;
        }
        Insert(value, entries);
        return true;
    }
    void AddToHash(Hash& hash, const Map& value) const override
    {
        typename Map::ConstIterator it(value);
        while (it.Next()) {
            m_Key.AddToHash(hash, it.GetKey());
            m_Value.AddToHash(hash, it.GetValue());
        }
    }

private:
    using Entry = Pair<K, V>;
    using Entries = Qv::DynamicArray<Entry>;

    // Inserted from the last to the first: an entry goes to the head of its
    // chain, so the map iterates in the order of the data (as long as no
    // bucket splits on the way), and a record reads back to the same bytes.
    static void Insert(Map& value, const Entries& entries)
    {
        for (Qv::s32 i = entries.getCount() - 1; i >= 0; --i)
            PropertyValueTraits<V>::Assign(value.InsertElement(entries[i].first), entries[i].second);
    }

    KP m_Key;
    VP m_Value;
};

// --- queues

// A u32 element count, then the elements from the oldest to the newest. In
// text an array of elements.
template<class ElemP, class L>
class QueuePropertyBase : public Property<QueueBase<typename ElemP::ValueType, L>> {
public:
    using T = typename ElemP::ValueType;
    using Queue = QueueBase<T, L>;
    static constexpr bool TextParsable = false;

    using Property<Queue>::Property;
    using Property<Queue>::ToString;
    using Property<Queue>::SaveToConfig;
    using Property<Queue>::LoadFromConfig;
    using Property<Queue>::GetSize;
    using Property<Queue>::Write;
    using Property<Queue>::Read;
    using Property<Queue>::AddToHash;

    Qv::PureString GetSignature() const override { return Qv::PureString("Queue"); }
    Qv::String ToString(const Queue& value) const override { return Qv::String("Queue"); }
    bool ParseValue(const Qv::PureString& text, Queue& value) const override { PropertyParseUnsupported(GetSignature()); }
    void SaveToConfig(ConfigFile& config, const Qv::PureString& name, const Queue& value) const override
    {
        config.AddArray(name);
        ForEach(value, [&](const T& element) { m_Element.SaveToConfig(config, Qv::PureString(), element); });
        config.EndArray();
    }
    bool LoadFromConfig(const ConfigPosition& position, Queue& value) const override
    {
        Clear(value);
        T scratch(m_Element.GetDefault());
        for (ConfigPosition child = position.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
            if (!m_Element.LoadFromConfig(child, scratch))
                return false;
            value.Push(scratch);
        }
        return true;
    }
    bool HoldsViews() const override { return m_Element.HoldsViews(); }
    int GetMinSize() const override { return 4; }
    int GetSize(const Queue& value) const override
    {
        int size = 4;
        ForEach(value, [&](const T& element) { size += m_Element.GetSize(element); });
        return size;
    }
    void Write(WriteBuffer& buffer, const Queue& value) const override
    {
        buffer.WriteUInt32(static_cast<Qv::u32>(value.GetCount()));
        ForEach(value, [&](const T& element) { m_Element.Write(buffer, element); });
    }
    bool Read(ReadBuffer& reader, Queue& value) const override
    {
        Clear(value);
        if (reader.GetRemaining() < 4)
            return false;
        const Qv::u32 count = reader.ReadUInt32();
        if (!PropertyCountFits(reader, count, m_Element.GetMinSize()))
            return false;
        T scratch(m_Element.GetDefault());
        for (Qv::u32 i = 0; i < count; ++i) {
            if (!m_Element.Read(reader, scratch))
                return false;
            value.Push(scratch);
        }
        return true;
    }
    void AddToHash(Hash& hash, const Queue& value) const override
    {
        ForEach(value, [&](const T& element) { m_Element.AddToHash(hash, element); });
    }

protected:
    template<class F>
    static void ForEach(const Queue& value, F&& function)
    {
        typename Queue::Iterator it(const_cast<Queue*>(&value));
        for (bool any = it.First(); any && it.IsValid(); it.Next())
            function(static_cast<const T&>(it.GetValue()));
    }
    static void Clear(Queue& value)
    {
        while (value.Pop()) {
        }
    }

    ElemP m_Element;
};

template<class ElemP>
class QueueProperty : public QueuePropertyBase<ElemP, NoLock> {
public:
    using QueuePropertyBase<ElemP, NoLock>::QueuePropertyBase;
};

} // namespace PlatformLib
