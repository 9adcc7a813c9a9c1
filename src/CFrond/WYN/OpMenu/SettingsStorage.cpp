/*
 * Converts a reference to a permanent storage group to and from text and binary data, and checks
 * binary data before it is loaded. The name identifies the group, and the values in text form are
 * left to one shared array provider. Parsing and loading look the name up in the table's storage
 * and fill that group in place, so the resulting pointer refers to the table's own group. Saving,
 * loading and checking must agree on the order: name first, then records.
 */
#include "CFrond/WYN/OpMenu/SettingsStorage.h"

#include "CFrond/WYN/WYN.h"

namespace {
FRBookingValueArrayPVP& ValuesProvider()
{
    static FRBookingValueArrayPVP provider;
    return provider;
}
} // namespace

// Needs a non-null group, since both its name and its values are read directly.
FRStr FRPermanentStorageGroupPVP::ToStringInternal(FREngine* engine, PermanentStorageGroup* const& group)
{
    FRTextAssembler text;
    text.Append('[');
    text.Append(group->name.View());
    text.Append(']');
    text.Append(ValuesProvider().ToString(engine, group->values).View());
    return text.Get();
}

PermanentStorageGroup* FRPermanentStorageGroupPVP::ParseValueInternal(FREngine* engine, const Qv::PureString& text)
{
    // The first closing bracket ends the name, so a name cannot contain one. For "[booking]{1, 2}"
    // close is 8: the name takes 7 characters from index 1 and the values text starts at index 9.
    Qv::s32 close = -1;
    for (Qv::s32 i = 1; i < text.length() && close < 0; ++i)
        if (text.chars()[i] == ']')
            close = i;
    auto* host = dynamic_cast<FRTable*>(engine);
    if (text.length() < 2 || text.chars()[0] != '[' || close < 0 || !host) {
        SetError(Qv::PureString("a storage group is written \"[name]{values}\""));
        return nullptr;
    }
    FRStr name;
    name.Set(text.chars() + 1, static_cast<unsigned>(close - 1));
    // Reached after the text's form and the host have been checked, so a malformed reference does
    // not touch the storage.
    PermanentStorageGroup* group = host->permanentStorage.GetSettings(name);
    const Qv::PureString rest(text.chars() + close + 1, text.length() - close - 1);
    group->values = ValuesProvider().ParseValue(engine, rest);
    FRTakeElementError(*this, ValuesProvider());
    return group;
}

void FRPermanentStorageGroupPVP::SaveValue(DataBufferIOHandler& handler, PermanentStorageGroup* const& group,
                                           unsigned version)
{
    if (!group) {
        // A length byte of 0 reads back as an empty name, which is where LoadValue stops without
        // expecting records.
        handler.se_write<Qv::u8>(0);
        return;
    }
    handler.Write_str(group->name.View());
    group->Save(handler, version);
}

void FRPermanentStorageGroupPVP::LoadValue(FREngine* engine, DataBufferIOHandler& handler,
                                           PermanentStorageGroup*& group, unsigned version)
{
    const Qv::String name = handler.Read_str();
    auto* host = dynamic_cast<FRTable*>(engine);
    if (name.isEmpty() || !host)
        return;
    FRStr key;
    key.Set(name.chars(), static_cast<unsigned>(name.length()));
    group = host->permanentStorage.GetSettings(key);
    group->Load(handler, version);
}

bool FRPermanentStorageGroupPVP::CheckValue(FREngine* engine, DataBufferIOHandler& handler, unsigned version)
{
    const Qv::String name = handler.Read_str();
    auto* host = dynamic_cast<FRTable*>(engine);
    // Tested before the empty name, because data that ends too early could otherwise pass for a
    // stored null group.
    if (handler.HasReadPastEnd())
        return false;
    if (name.isEmpty() || !host)
        return true;
    FRStr key;
    key.Set(name.chars(), static_cast<unsigned>(name.length()));
    // FindSettings may return null, and the result is used just for its value count. The scratch
    // group is grown to that count, or to 0 for an unknown name, so the records are read without
    // changing the table's group.
    const PermanentStorageGroup* group = host->permanentStorage.FindSettings(key);
    PermanentStorageGroup scratch(key);
    scratch.Grow(group ? group->values.getCount() : 0);
    return scratch.Load(handler, version) && !handler.HasReadPastEnd();
}

int FRPermanentStorageGroupPVP::Compare(PermanentStorageGroup* const& a, PermanentStorageGroup* const& b)
{
    const int order = FRCompareNamed(a, b, [](const PermanentStorageGroup& group) { return group.name.View(); });
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
