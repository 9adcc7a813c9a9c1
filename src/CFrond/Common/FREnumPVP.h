#pragma once
// FREnumPVP<List, T>: the value provider of enumeration properties, whose
// values are one of a fixed list of labelled entries.
//
// List supplies kCount (the number of entries) and GetLabel(i); lists whose
// values are not their indices (texts, colours, references) also supply
// GetValue(i) and are table-valued. Index-valued lists (integral T) have the
// value i for entry i.
//
// Text form: the label between double quotes; parsing takes exactly one
// label. Binary logic file and snapshot: one byte, the entry's index (0xFF
// for a value outside the list).
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRStreamReader.h"
#include "CFrond/Common/FRValueProviders.h"

template<class List, class T>
class FREnumPVP : public FRPropertyValueProvider<T> {
    typedef FRPropertyValueProvider<T> Base;

public:
    FR_PVP_OVERLOADS(Base);
    enum { kCount = List::kCount };
    static constexpr bool kIndexValued = std::is_integral_v<T> || std::is_enum_v<T>;

    FREnumPVP() : Base(T(), InvalidValue()) {}

    static T InvalidValue()
    {
        if constexpr (kIndexValued)
            return std::numeric_limits<T>::min();
        else
            return T();
    }

    FRStr GetSignature() override
    {
        if constexpr (requires { List::GetSignature(); })
            return List::GetSignature();
        else if constexpr (sizeof(T) == 8)
            return FRStr::Ref("Qv::s64");
        else
            return FRStr::Ref("int");
    }

    // StringListProvider(["a", "b", ...]), built once per list.
    FRStr GetDefinition(int) override
    {
        static char s_Text[2048];
        static int s_Length = -1;
        if (s_Length < 0) {
            int n = std::snprintf(s_Text, sizeof s_Text, "StringListProvider([");
            for (int i = 0; i < kCount; ++i) {
                const FRStr label = List::GetLabel(static_cast<unsigned>(i));
                if (n < static_cast<int>(sizeof s_Text))
                    n += std::snprintf(s_Text + n, sizeof s_Text - n, "%s\"%.*s\"", i ? ", " : "",
                                       static_cast<int>(label.GetLength()), label.GetText());
            }
            if (n < static_cast<int>(sizeof s_Text))
                n += std::snprintf(s_Text + n, sizeof s_Text - n, "])");
            s_Length = n < static_cast<int>(sizeof s_Text) ? n : static_cast<int>(sizeof s_Text) - 1;
        }
        return FRStr::Ref(s_Text, s_Length);
    }

    FRStr ToString(FREngine* engine, const T& value) override
    {
        if (value == this->m_InvalidValue)
            return FRStr::Ref("None");
        const int index = IndexOf(value);
        if (index < 0)
            return FRStr::Ref("None");
        const FRStr label = List::GetLabel(static_cast<unsigned>(index));
        char text[512];
        const int n = std::snprintf(text, sizeof text, "\"%.*s\"", static_cast<int>(label.GetLength()),
                                    label.GetText());
        return FRPropertyValueProviderBase::MakeText(engine, text,
                                                     static_cast<unsigned>(n < int(sizeof text) ? n : int(sizeof text) - 1));
    }

    T ParseValue(FREngine*, const Qv::PureString& text) override
    {
        this->ClearError();
        const int index = FindLabel(text);
        if (index >= 0)
            return ValueOf(static_cast<unsigned>(index));
        char message[4096];
        const FRStr definition = GetDefinition(0);
        int n = std::snprintf(message, sizeof message, "Invalid enum value : %.*s\nEnum definition:\n%.*s",
                              static_cast<int>(text.length()), text.isNull() ? "" : text.chars(),
                              static_cast<int>(definition.GetLength()), definition.GetText());
        if (n >= static_cast<int>(sizeof message))
            n = static_cast<int>(sizeof message) - 1;
        this->SetError(Qv::PureString(message, n));
        return this->m_InvalidValue;
    }

    void Parse(FREngine*, FRStreamReader& reader, T& value) override { value = EntryValue(reader.Read<Qv::u8>()); }

    void SaveValue(DataBufferIOHandler& handler, const T& value, unsigned) override
    {
        const int index = IndexOf(value);
        handler.se_write<Qv::u8>(static_cast<Qv::u8>(index < 0 || index > 254 ? 0xFF : index));
    }
    void LoadValue(FREngine*, DataBufferIOHandler& handler, T& value, unsigned) override
    {
        value = EntryValue(handler.se_read<Qv::u8>());
    }
    int Compare(const T& a, const T& b) override { return IndexOf(a) - IndexOf(b); }

    // The first entry whose label equals the text exactly, or -1.
    static int FindLabel(const Qv::PureString& text)
    {
        if (text.isNull())
            return -1;
        for (int i = 0; i < kCount; ++i) {
            const FRStr label = List::GetLabel(static_cast<unsigned>(i));
            if (label.GetLength() == static_cast<unsigned>(text.length()) &&
                std::memcmp(label.GetText(), text.chars(), label.GetLength()) == 0)
                return i;
        }
        return -1;
    }
    // The first entry whose value equals it, or -1 (table-valued lists).
    static int FindValue(const T& value)
    {
        for (int i = 0; i < kCount; ++i)
            if (List::GetValue(static_cast<unsigned>(i)) == value)
                return i;
        return -1;
    }
    static int IndexOf(const T& value)
    {
        if constexpr (kIndexValued) {
            const long long v = static_cast<long long>(value);
            return v >= 0 && v < kCount ? static_cast<int>(v) : -1;
        } else {
            return FindValue(value);
        }
    }
    static T ValueOf(unsigned index)
    {
        if constexpr (kIndexValued)
            return static_cast<T>(index);
        else
            return List::GetValue(index);
    }

private:
    // The value of a stored index byte: index-valued lists take the byte
    // itself; a table-valued list has no entry beyond its end, so such a
    // byte (0xFF marks a value outside the list) gives the invalid value.
    T EntryValue(unsigned byte)
    {
        if constexpr (kIndexValued)
            return static_cast<T>(byte);
        else
            return byte < static_cast<unsigned>(kCount) ? List::GetValue(byte) : this->m_InvalidValue;
    }
};
