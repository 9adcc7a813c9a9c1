#pragma once
// The operator settings of a table: the settings handler and the binding
// half of adjustments ("Setting", "FreeSetting").
//
// The handler binds every audit (Bookings.h) and adjustment to the table's
// permanent storage: "settings" (one value per adjustment, its choice),
// "booking" (per audit, since the last audit reset) and "perm_booking" (per
// audit, all-time). Each group carries the hash of its nodes' object names
// (legacyHash) and of their entry names (hash), so that values stored for
// another list of nodes never reach the wrong slots: a stored blob of
// another layout leaves every value at the default written at binding.
//
// Audits change only through the handler's write operations, which record
// nothing in the audit modes -1 and 1 and fire the booking-changed event
// otherwise. The handler also resets audits, sends every adjustment's value
// to the logic again, applies difficulty presets and serves the statistics
// list (the audits with a rank of 1 or more).
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/OpMenu/Bookings.h"
#include "Process/PlatformLib/Event.h"
#include "base/dynamicarray.h"

// Audits by "statRank" (as 32-bit numbers), then by engine index.
struct BookingCompare {
    static int compare(Booking* const& a, Booking* const& b);
};

class SettingsHandler : public FRTarget {
    FR_NODE(SettingsHandler, FRTarget);

    using Changed = void(const Qv::PureString& entry, const BookingValue& before, const BookingValue& after);

    // Binds the groups, the audits and the adjustments (defaults written,
    // hashes set, the statistics list built); resets every audit when the
    // server switches the table's audits off.
    void Initialize() override;
    // Every adjustment sends its value again after a graph load.
    bool PostLoad() override;

    // The audit's default into both audit groups at its slot.
    void InitBooking(Booking* booking);
    // False while the server's "DisableBooking_<short name>" is not 0.
    bool BookingSaveEnabled();
    using FRTarget::Reset;
    // Every stored audit back to its default since the last reset, all-time
    // too with all; computed audits keep their marker. No event.
    void Reset(bool all);
    // A table restart: every audit cleared while the server switches the
    // table's audits off.
    void OnRestart();
    // The same once the table has loaded its stored values, so that audits
    // the server switches off start from their defaults at every
    // initialisation, whatever the profile kept.
    void OnStoredValuesLoaded() { OnRestart(); }
    void OnresetBookings() { Reset(false); }
    void ApplyAllSettings();
    // Every adjustment takes the preset, then the storage is committed.
    void PresetSetting(const Qv::PureString& preset);

    // The audit's two values (the default twice for an audit this handler
    // did not bind).
    BookingValuePair GetBooking(Booking* booking);
    // The write operations: both values become the value, grow by 1, grow
    // by the value, or become the value unless already larger.
    void SetBooking(Booking* booking, const BookingValue& value);
    void IncBooking(Booking* booking);
    void AddBooking(Booking* booking, const BookingValue& value);
    void MaxBooking(Booking* booking, const BookingValue& value);

    int GetStatsNum() const { return statistics.GetCount(); }
    // The localised entry name; empty past the count.
    FRUcs2 GetStatName(unsigned index);
    // The value text of that view and its localised unit; the table's audit
    // view as it was. Empty past the count.
    FRUcs2 GetStatValue(unsigned index, bool allTime);

    void SetSettings(PermanentStorageGroup* const& group) { settings = group; }
    PermanentStorageGroup** GetSettings() { return &settings; }

    PermanentStorageGroup* settings = nullptr;
    PlatformLib::Event<Changed> bookingChanged;
    int settingCount = 0;
    Qv::DynamicArray<Booking*> bookings;
    FRSortedArray<Booking*, BookingCompare> statistics;
    PermanentStorageGroup* booking = nullptr;
    PermanentStorageGroup* permBooking = nullptr;

private:
    // The audit is bound by this handler to slots of both groups.
    bool Binds(const Booking* audit) const
    {
        return audit && audit->handler == this && audit->slot >= 0 && booking && permBooking;
    }
    template<class Change>
    void Write(Booking* audit, Change change);
};

// An adjustment: up to ten choices ("value_0" .. "value_9"; an empty key is
// no choice) and the choice of each difficulty preset. Its choice is stored
// in the "settings" group and reaches the logic through "setted".
class Setting : public GUIFolderElement {
    FR_NODE(Setting, GUIFolderElement);

    enum Preset { kExtraEasy, kEasy, kNormalFactory, kHard, kExtraHard, kPresets };
    // The saving message shows while the state counts down from here to 2,
    // one step per rendered frame.
    enum { kChoices = 10, kSavingFrames = 100 };

    // The factory choice becomes the current one (the handler stores it as
    // the slot's default).
    void Initialize() override;
    // The stored choice becomes the current one (the host has loaded the
    // stored values by then).
    void PostInitialize() override;
    int GetAct() override { return choice; }

    // The page: the parent's tag; Enter starts editing, then saves (stored,
    // sent, committed) and shows the saving message; Back leaves editing
    // (the stored choice back) or the page ("exit"); Left and Right page
    // through the menu while browsing and step through the offered choices
    // while editing (Left also during the saving message, unsaved). All
    // keys are accepted.
    FRUcs2 GetTag() override;
    bool Enter() override;
    bool Back() override;
    bool Left() override;
    bool Right() override;
    // The title, the place and the choice; or the saving message, which
    // counts the state down.
    void Render(GUIDisplay& display) override;

    // The adjustment's choice of the named preset (0 for another name) is
    // stored and applied.
    virtual void PresetSetting(const Qv::PureString& preset);
    // "setted" with the stored choice, or the factory choice while the
    // operator menu forces factory settings.
    virtual void Apply();
    virtual bool IsFactorySetting() { return IsPreset(kNormalFactory); }
    // Whether the stored value equals the preset's choice (numerically).
    virtual bool IsPreset(int preset);
    // Stores the choice, makes it current and applies it (unbound, the
    // factory choice stays).
    void Set(int choice);
    // The current choice back to the stored one.
    void Rollback();
    // The stored value (the factory choice while unbound).
    BookingValue Stored() const;
    // The choice of a preset (0 to 4); 0 for another number.
    Qv::s64 PresetOf(int preset) const;
    // The key of a choice; empty outside 0 to 9.
    const FRStr& ChoiceKey(int index) const;
    // The next offered choice in the direction (+1 or -1), wrapping; a
    // choice outside 0 to 9 first comes to 0 (right) or 9 (left); unchanged
    // after ten steps without an offered one.
    void StepChoice(int direction);

    FRStr value_[kChoices];
    Qv::s64 ExtraEasy = 0;
    Qv::s64 Easy = 0;
    Qv::s64 NormalFactory = 0;
    Qv::s64 Hard = 0;
    Qv::s64 ExtraHard = 0;
    SettingsHandler* handler = nullptr;
    int slot = -1;
    int choice = -2147483647 - 1;
    // 0 browsing, 1 editing, 2 to 100 the saving message.
    int editState = 0;

    static inline int s_setted = -1;
    static inline int s_exit = -1;
};

// An adjustment outside the factory state: it never counts against it, and
// a negative preset keeps its choice (which is still sent).
class FreeSetting : public Setting {
    FR_NODE(FreeSetting, Setting);

    void PresetSetting(const Qv::PureString& preset) override;
    void Apply() override;
    bool IsFactorySetting() override { return true; }
    bool IsPreset(int) override { return false; }
};

// Applies a difficulty preset to every adjustment through the settings
// handler (which commits the storage); nothing without a handler.
class PreSetter : public FRTarget {
    FR_NODE(PreSetter, FRTarget);

    void OnresetExtraEasySettings() { Preset("ExtraEasy"); }
    void OnresetEasySettings() { Preset("Easy"); }
    void OnresetFactorySettings() { Preset("NormalFactory"); }
    void OnresetHardSettings() { Preset("Hard"); }
    void OnresetExtraHardSettings() { Preset("ExtraHard"); }

private:
    void Preset(const char* preset);
};
