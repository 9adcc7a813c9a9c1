// The settings handler: binding to the permanent storage, resets, presets,
// audit writes and the statistics list (Settings.h).
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/OpMenu/GUIDisplay.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/WYN.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "play_table.h"
#include "table_info.h"

namespace {
void AddName(FRHash& hash, const FRStr& name)
{
    hash.Add(name.GetText(), static_cast<int>(name.GetLength()));
}

// Visits the engine's registered Setting objects in the order the type manager's iterator yields
// them. Initialize hands out slots in that order. The cast is unchecked, so it relies on the
// iterator returning nothing but objects of the requested type.
template<class Visit>
void ForEachSetting(FREngine* engine, Visit visit)
{
    auto it = engine->GetTypeManager().GetIterator(Qv::PureString("Setting"));
    FRTarget* node = nullptr;
    while (it.GetNext(node))
        visit(static_cast<Setting*>(node));
}
} // namespace

// Orders by statRank first and by table index when the ranks are equal, so two audits of one rank
// still have a defined order. Ranks 2 and 1 give 1; equal ranks with table indices 4 and 7 give
// -1. Comparing instead of subtracting keeps extreme values from overflowing.
int BookingCompare::compare(Booking* const& a, Booking* const& b)
{
    const Qv::s32 x = static_cast<Qv::s32>(a->statRank);
    const Qv::s32 y = static_cast<Qv::s32>(b->statRank);
    if (x != y)
        return x < y ? -1 : 1;
    const unsigned i = a->GetTableIndex();
    const unsigned j = b->GetTableIndex();
    return i < j ? -1 : (i > j ? 1 : 0);
}

// Gives every audit and setting a slot in the storage groups, fills those slots with starting
// values and records name hashes on the groups. Both lists and the setting counter are cleared
// first, so a repeated call numbers from 0 again.
void SettingsHandler::Initialize()
{
    FRTarget::Initialize();
    bookings.removeAll();
    statistics.RemoveAll();
    settingCount = 0;
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    // An engine without a table host (a tool's) has no storage: audits and
    // adjustments stay unbound and show their defaults.
    if (!host)
        return;
    PermanentStorage& storage = host->permanentStorage;
    settings = storage.GetSettings(FRStr::Ref(Qv::PureString("settings")));
    booking = storage.GetSettings(FRStr::Ref(Qv::PureString("booking")));
    permBooking = storage.GetSettings(FRStr::Ref(Qv::PureString("perm_booking")));

    FRHash objectNames;
    FRHash entryNames;
    auto audits = m_Engine->GetTypeManager().GetIterator(Qv::PureString("Booking"));
    FRTarget* node = nullptr;
    while (audits.GetNext(node)) {
        auto* audit = static_cast<Booking*>(node);
        audit->handler = this;
        // The slot is the count before the audit is added, so the first audit gets 0. It must be
        // set before InitBooking, which uses it as the index into both audit groups.
        audit->slot = bookings.getCount();
        audit->CheckInitialized();
        InitBooking(audit);
        bookings.add(audit);
        AddName(objectNames, audit->GetName());
        AddName(entryNames, audit->EntryName);
    }
    // Both audit groups keep the same audit in the same slot, so they share one pair of hashes:
    // legacyHash over the object names, hash over the entry names, each fed in slot order.
    for (PermanentStorageGroup* group : {booking, permBooking}) {
        group->legacyHash = objectNames;
        group->hash = entryNames;
    }

    FRHash settingNames;
    FRHash settingEntries;
    ForEachSetting(m_Engine, [&](Setting* setting) {
        setting->handler = this;
        setting->slot = settingCount++;
        setting->CheckInitialized();
        // A setting has a single stored value, seeded with its current choice as an integer,
        // whereas an audit is seeded with its default in two groups.
        settings->At(setting->slot) = BookingValue::Int(setting->GetAct());
        AddName(settingNames, setting->GetName());
        AddName(settingEntries, setting->EntryName);
    });
    settings->legacyHash = settingNames;
    settings->hash = settingEntries;

    // An audit with a rank below 1 stays out of the statistics list but is still bound and
    // counted.
    for (Booking* audit : bookings) {
        if (audit->statRank >= 1)
            statistics.Insert(audit);
    }
    // Has to come after the audit loop, because Reset walks bookings and writes through the slots
    // assigned there.
    if (!BookingSaveEnabled())
        Reset(true);
}

bool SettingsHandler::PostLoad()
{
    ApplyAllSettings();
    return false;
}

// Puts the default into both groups, including a default equal to the marker value that Reset
// passes over. Without a slot or without both groups nothing is written.
void SettingsHandler::InitBooking(Booking* audit)
{
    if (!audit || audit->slot < 0 || !booking || !permBooking)
        return;
    booking->At(audit->slot) = audit->GetDefault();
    permBooking->At(audit->slot) = audit->GetDefault();
}

// Audits are kept unless the scene's online configuration holds a nonzero integer under the
// table's key. A table with the short name "ABC" asks for "DisableBooking_ABC"; one without a
// short name uses "TABLE". With no table host or no scene there is nothing to ask and the answer
// is true.
bool SettingsHandler::BookingSaveEnabled()
{
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    if (!host || !host->scene)
        return true;
    const Qv::PureString table = host->tableInfo && host->tableInfo->shortName.length() > 0
                                     ? Qv::PureString(host->tableInfo->shortName)
                                     : Qv::PureString("TABLE");
    Qv::EmbeddedString<256> key;
    key.format("DisableBooking_%n", table);
    return host->scene->GetOnlineConfigValue(key).intValue == 0;
}

// Returns audits to their defaults: the booking group in any case, the permBooking group as well
// when all is true.
void SettingsHandler::Reset(bool all)
{
    if (!booking || !permBooking)
        return;
    const BookingValue marker = BookingValue::Float(kBookingMarker);
    for (Booking* audit : bookings) {
        const BookingValue value = audit->GetDefault();
        // A default equal to the marker exempts the audit from resets: its stored values stay in
        // both groups, even when all is true.
        if (BookingValue::Equal(value, marker))
            continue;
        booking->At(audit->slot) = value;
        if (all)
            permBooking->At(audit->slot) = value;
    }
}

void SettingsHandler::OnRestart()
{
    if (!BookingSaveEnabled())
        Reset(true);
}

void SettingsHandler::ApplyAllSettings()
{
    ForEachSetting(m_Engine, [](Setting* setting) { setting->Apply(); });
}

// Each setting works out for itself what the preset means for it. The commit follows the loop, so
// one commit covers all the changes; without a table host the settings still change but nothing is
// committed.
void SettingsHandler::PresetSetting(const Qv::PureString& preset)
{
    ForEachSetting(m_Engine, [&](Setting* setting) { setting->PresetSetting(preset); });
    if (auto* host = dynamic_cast<FRTable*>(m_Engine))
        host->CommitPermanent();
}

// The first value of the pair comes from booking, the second from permBooking. An unbound audit
// reports its default twice, and a null audit a default-constructed value twice.
BookingValuePair SettingsHandler::GetBooking(Booking* audit)
{
    if (!Binds(audit)) {
        const BookingValue value = audit ? audit->GetDefault() : BookingValue();
        return BookingValuePair(value, value);
    }
    return BookingValuePair(booking->At(audit->slot), permBooking->At(audit->slot));
}

// The common path of the four audit writers below. The change runs once on each group's own value,
// so an increment turns 3 and 40 into 4 and 41. The write is dropped silently when there is no
// table, recording is off or the audit is not bound.
template<class Change>
void SettingsHandler::Write(Booking* audit, Change change)
{
    const auto* host = dynamic_cast<const FRTable*>(m_Engine);
    if (!host || !host->AuditsRecorded() || !Binds(audit))
        return;
    // Two separate groups: neither grows once both references are taken.
    BookingValue& since = booking->At(audit->slot);
    BookingValue& allTime = permBooking->At(audit->slot);
    // A copy, because change(allTime) overwrites the value through the reference. Listeners get
    // the old and new all-time values, and the trigger fires even when the two are equal.
    const BookingValue before = allTime;
    change(since);
    change(allTime);
    bookingChanged.Trigger(audit->EntryName.View(), before, allTime);
}

void SettingsHandler::SetBooking(Booking* audit, const BookingValue& value)
{
    Write(audit, [&](BookingValue& v) { v = value; });
}

void SettingsHandler::IncBooking(Booking* audit)
{
    const BookingValue one = BookingValue::Int(1);
    Write(audit, [&](BookingValue& v) { v += one; });
}

void SettingsHandler::AddBooking(Booking* audit, const BookingValue& value)
{
    Write(audit, [&](BookingValue& v) { v += value; });
}

// Each group keeps its own maximum: with 50 and 90 stored, a value of 70 gives 70 and 90.
void SettingsHandler::MaxBooking(Booking* audit, const BookingValue& value)
{
    Write(audit, [&](BookingValue& v) {
        if (!BookingValue::Less(value, v))
            v = value;
    });
}

// The index is unsigned, so a negative number passed in turns into a huge one and fails the range
// check. An index out of range or a missing interface gives an empty text.
FRUcs2 SettingsHandler::GetStatName(unsigned index)
{
    if (index >= static_cast<unsigned>(statistics.GetCount()) || !FRInterface::m_Instance)
        return FRUcs2();
    return FRInterface::m_Instance->GetString(GetName().View(), statistics[static_cast<int>(index)]->EntryName.View(),
                                              false);
}

FRUcs2 SettingsHandler::GetStatValue(unsigned index, bool allTime)
{
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    if (index >= static_cast<unsigned>(statistics.GetCount()) || !host)
        return FRUcs2();
    // GetValue takes no argument for the view, so the choice goes through the host's shared
    // auditView flag. The flag is put back before returning; an early return added in between
    // would leave the whole table on the wrong view.
    const bool view = host->auditView;
    host->auditView = allTime;
    Booking* audit = statistics[static_cast<int>(index)];
    FRUcs2 text = audit->GetValue();
    if (audit->measurement.GetLength() > 0 && FRInterface::m_Instance) {
        const FRUcs2 unit =
            FRInterface::m_Instance->GetStringU16(GetName().View(), audit->measurement.View(), false);
        // This view points into text. MenuFormat finishes building the new string before the
        // assignment replaces the old one, so both views must stay valid until then. A value of 12
        // with the unit "min" becomes "12 min".
        const Qv::PureUcs2 value = text.View();
        const Qv::PureUcs2 measurement = unit.View();
        text = MenuFormat("%n %n", {value, measurement});
    }
    host->auditView = view;
    return text;
}
