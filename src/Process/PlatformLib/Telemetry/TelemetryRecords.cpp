/*
 * Gives the telemetry records of the header their definitions, together with the data those
 * definitions lean on. Each record is one macro line that joins a class, its parent, its
 * registered type name and the field list from the header, so a field is added in the header and
 * not here. The connection type's name table, the default date and the list of type names are
 * function-local statics or computed on call, so they can be used while other static objects are
 * still being set up.
 */
#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"

// The records register at start in the order of their definitions below,
// which is the order of TelemetryRecordNames(); a derived record's parent
// comes first.
#define PLATFORMLIB_TELEMETRY_RECORD_DEFINE(Class, Parent, TypeName, FIELDS)                                          \
    PLATFORMLIB_SECTION_RECORD_DEFINE(Class, Parent, false, TypeName, FIELDS, PLATFORMLIB_SECTION_DESCRIBE_FIELD)

namespace PlatformLib {

const EnumDescriptor& EnumConnectionType::GetDescriptorStatic()
{
    // The lambda fills the table on the first call only; later calls return a reference to the
    // same object.
    static const EnumDescriptor descriptor = [] {
        EnumDescriptor table;
        table.Add(eGSConnectionType_None, Qv::PureString("None"));
        table.Add(eGSConnectionType_2G, Qv::PureString("2G"));
        table.Add(eGSConnectionType_3G, Qv::PureString("3G"));
        table.Add(eGSConnectionType_4G, Qv::PureString("4G"));
        table.Add(eGSConnectionType_Wifi, Qv::PureString("Wifi"));
        table.Add(eGSConnectionType_Wired, Qv::PureString("Wired"));
        table.Add(eGSConnectionType_MobileUnknown, Qv::PureString("MobileUnknown"));
        return table;
    }();
    return descriptor;
}

DateTime TelemetryFirstDay()
{
    DateTime day;
    // The date parts start at 1, not 0, and the four zeros are midnight; a user state's
    // LastForcedStateTime takes this as its default.
    day.Set(1, 1, 1, 0, 0, 0, 0);
    return day;
}

const Qv::PureString* TelemetryRecordNames(int& count)
{
    // Kept in step by hand with the type name strings and the order of the definitions below.
    // Being static, the array outlives the call, so callers may keep the pointer.
    static const Qv::PureString names[] = {
        Qv::PureString("TelemetryClient"),    Qv::PureString("TelemetryDataBase"),  Qv::PureString("TelemetryDataServer"),
        Qv::PureString("TelemetryDataClient"), Qv::PureString("TelemetryValue"),    Qv::PureString("TelemetryUserState"),
        Qv::PureString("TelemetryState"),
    };
    count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    return names;
}

PLATFORMLIB_TELEMETRY_RECORD_DEFINE(TelemetryClientSection, Section, "TelemetryClient",
                                    PLATFORMLIB_TELEMETRY_CLIENT_FIELDS)
PLATFORMLIB_TELEMETRY_RECORD_DEFINE(TelemetryDataSectionBase, Section, "TelemetryDataBase",
                                    PLATFORMLIB_TELEMETRY_DATA_BASE_FIELDS)
PLATFORMLIB_TELEMETRY_RECORD_DEFINE(TelemetryDataSectionServer, TelemetryDataSectionBase, "TelemetryDataServer",
                                    PLATFORMLIB_TELEMETRY_DATA_SERVER_FIELDS)
PLATFORMLIB_TELEMETRY_RECORD_DEFINE(TelemetryDataSectionClient, TelemetryDataSectionBase, "TelemetryDataClient",
                                    PLATFORMLIB_TELEMETRY_DATA_CLIENT_FIELDS)
PLATFORMLIB_TELEMETRY_RECORD_DEFINE(TelemetryValueSection, Section, "TelemetryValue", PLATFORMLIB_TELEMETRY_VALUE_FIELDS)
PLATFORMLIB_TELEMETRY_RECORD_DEFINE(TelemetryUserStateSection, Section, "TelemetryUserState",
                                    PLATFORMLIB_TELEMETRY_USER_STATE_FIELDS)
PLATFORMLIB_TELEMETRY_RECORD_DEFINE(TelemetryStateSection, Section, "TelemetryState",
                                    PLATFORMLIB_TELEMETRY_STATE_FIELDS)

} // namespace PlatformLib
