#pragma once
// Value providers of the operator settings' storage: a reference to a group
// of the table's permanent storage (the settings handler's "Settings"
// property, "[name]{v, v}" in text) and the array of stored values.
#include "CFrond/Common/FRPermanentStorage.h"
#include "CFrond/Common/FRRefValueProviders.h"

template<>
struct FRArrayElementText<BookingValue> {
    static const char* Get() { return "BookingValue"; }
};

// "{a, b}"; every token a text value; a signed 16-bit count and the records
// when stored (a negative count reads no values).
typedef FRArrayPVP<BookingValue, FRBookingValuePVP> FRBookingValueArrayPVP;

// A group of the table's permanent storage. Text: "[" name "]" and the
// values as an array text, "None" for no group; a text without "[" ... "]"
// is a parse error (no group, the storage's groups unchanged). Stored: the
// name (length byte and bytes) and the group's records, or one 0 byte for no
// group; an empty stored name leaves the property as it was.
class FRPermanentStorageGroupPVP : public FRPropertyValueProvider<PermanentStorageGroup*> {
public:
    FR_PVP_OVERLOADS(FRPropertyValueProvider<PermanentStorageGroup*>);
    FRPermanentStorageGroupPVP() : FRPropertyValueProvider<PermanentStorageGroup*>(nullptr, nullptr) {}

    bool IsObject() override { return false; }
    FRStr GetDefinition(int) override { return FRStr::Ref("PermanentStorageGroup()"); }
    FRStr GetSignature() override { return FRStr::Ref("PermanentStorageGroup"); }
    FRStr ToStringInternal(FREngine* engine, PermanentStorageGroup* const& group) override;
    PermanentStorageGroup* ParseValueInternal(FREngine* engine, const Qv::PureString& text) override;
    void SaveValue(DataBufferIOHandler& handler, PermanentStorageGroup* const& group, unsigned version) override;
    void LoadValue(FREngine* engine, DataBufferIOHandler& handler, PermanentStorageGroup*& group,
                   unsigned version) override;
    // Reads the records against a copy of the group, which stays as it is.
    bool CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version) override;
    int Compare(PermanentStorageGroup* const& a, PermanentStorageGroup* const& b) override;
};
