#pragma once
// FREnumPVP<L, T>: the value provider of a property whose value is one entry
// of a fixed label list L. The list supplies
//
//     static constexpr unsigned kCount;           // number of entries
//     static const char* GetLabel(unsigned i);    // the label of entry i
//     static T GetValue(unsigned i);              // the value of entry i
//     static const char* Signature();             // the provider's type text
//
// A value prints as its label between double quotes ("None" for the invalid
// value), parses from its label (exact bytes; an unknown label records the
// enum error and gives the invalid value), is stored as one byte, the
// entry's index (0xFF for a value that is no entry), and compares by index.
// A stored or streamed index past the list reads as the invalid value, so no
// damaged byte can reach past the list.
#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRStreamReader.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/embeddedstring.h"
#include "base/format.h"

// The definition text "StringListProvider([\"a\", \"b\"])" of a label list,
// in the process-wide memory.
FRStr FREnumDefinition(const char* const* labels, unsigned count);
// "Invalid enum value : <text>\nEnum definition:\n<definition>".
void FREnumSetError(FRPropertyValueProviderBase& provider, const Qv::PureString& text, const FRStr& definition);
// The label between double quotes, in the engine's memory.
FRStr FREnumQuoted(FREngine* engine, const char* label);

template<class L, class T>
class FREnumPVP : public FRPropertyValueProvider<T> {
    typedef FRPropertyValueProvider<T> Base;

public:
    FR_PVP_OVERLOADS(Base);

    FREnumPVP() : Base(L::GetValue(0), L::InvalidValue()) {}

    // The entry index of a value, -1 for none.
    static int FindValue(const T& value)
    {
        for (unsigned i = 0; i < L::kCount; ++i) {
            if (L::GetValue(i) == value)
                return static_cast<int>(i);
        }
        return -1;
    }
    // The entry index of a label (exact bytes), -1 for none.
    static int FindLabel(const Qv::PureString& text)
    {
        for (unsigned i = 0; i < L::kCount; ++i) {
            if (text == Qv::PureString(L::GetLabel(i)))
                return static_cast<int>(i);
        }
        return -1;
    }

    FRStr GetDefinition(int) override
    {
        static FRStr s_Definition;
        if (s_Definition.IsEmpty()) {
            const char* labels[L::kCount];
            for (unsigned i = 0; i < L::kCount; ++i)
                labels[i] = L::GetLabel(i);
            s_Definition = FREnumDefinition(labels, L::kCount);
        }
        return s_Definition;
    }
    FRStr GetSignature() override { return FRStr::Ref(L::Signature()); }

    FRStr ToString(FREngine* engine, const T& value) override
    {
        const int i = FindValue(value);
        if (i < 0)
            return FRStr::Ref("None");
        return FREnumQuoted(engine, L::GetLabel(static_cast<unsigned>(i)));
    }
    T ParseValue(FREngine*, const Qv::PureString& text) override
    {
        this->ClearError();
        const int i = text.isNull() ? -1 : FindLabel(text);
        if (i >= 0)
            return L::GetValue(static_cast<unsigned>(i));
        FREnumSetError(*this, text, GetDefinition(0));
        return this->m_InvalidValue;
    }
    void Parse(FREngine*, FRStreamReader& reader, T& value) override { value = FromIndex(reader.Read<unsigned char>()); }
    void SaveValue(DataBufferIOHandler& handler, const T& value, unsigned) override
    {
        const int i = FindValue(value);
        handler.se_write<unsigned char>(static_cast<unsigned char>(i < 0 ? 0xFF : i));
    }
    void LoadValue(FREngine*, DataBufferIOHandler& handler, T& value, unsigned) override
    {
        value = FromIndex(handler.se_read<unsigned char>());
    }
    int Compare(const T& a, const T& b) override { return FindValue(b) - FindValue(a); }

private:
    T FromIndex(unsigned index) const { return index < L::kCount ? L::GetValue(index) : this->m_InvalidValue; }
};
