// The compiled-in configuration texts among the catalogue's defaults: the ad
// providers' configurations and the table download's mirror lists. The
// server replaces them through the parameters of the same names.
#include "Events/Telemetry/TelemetryCatalogue.h"

namespace PlatformLib {
namespace GameServerTelemetryParameters {

// One provider of the ad network's class; the application and placement ids
// are placeholders of the network's form (prefix, 16 digits, a slash and 10
// digits) that no network knows.
const char kAdSystem_IOS[] =
    "AdMob = {\n"
    "  Class = cAdProviderAdMob\n"
    "  Name = AdMob\n"
    "  AppID = \"ca-app-pub-0000000000000000/0000000001\"\n"
    "  RewardedZoneID = \"ca-app-pub-0000000000000000/0000000002\"\n"
    "  Priority = 100\n"
    "}\n";

// The store of this platform has no rewarded placement.
const char kAdSystem_AMAZON[] =
    "AdMob = {\n"
    "  Class = cAdProviderAdMob\n"
    "  Name = AdMob\n"
    "  AppID = \"ca-app-pub-0000000000000000/0000000003\"\n"
    "  Priority = 100\n"
    "}\n";

const char kAdSystem_ANDROID[] =
    "AdMob = {\n"
    "  Class = cAdProviderAdMob\n"
    "  Name = AdMob\n"
    "  AppID = \"ca-app-pub-0000000000000000/0000000005\"\n"
    "  RewardedZoneID = \"ca-app-pub-0000000000000000/0000000006\"\n"
    "  Priority = 100\n"
    "}\n";

// A provider of another network; no code of the program reads this text.
const char kAdSystem_ANDROID_IRONSOURCE[] =
    "IronSource = {\n"
    "  Class = cAdProviderIronSource\n"
    "  Name = IronSource\n"
    "  AppID = \"0000000f\"\n"
    "  Priority = 100\n"
    "}\n";

// Three groups of mirrors: the Americas and Asia-Pacific (49 countries, 6
// mirrors), Europe, the Middle East and North Africa (52, 8) and every other
// country (5). Every mirror is a path on our game server's web side (the
// https origin the client settings name), each of its own; the download
// checks every package by its digest whatever the mirror.
const char kDefaultDataDownloadConfig[] =
    "Urls = [\n"
    "  {\n"
    "    Countries = [\n"
    "        US CA MX BR AR CL CO PE VE EC BO PY UY CR PA GT\n"
    "        HN SV NI DO CU PR JM TT BS BB BZ GY SR HT JP KR\n"
    "        CN TW HK SG MY TH ID PH VN IN AU NZ PK BD LK MO\n"
    "        KH\n"
    "    ]\n"
    "    Default = [\n"
    "      \"/mirror/am1/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/am2/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/am3/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/am4/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/am5/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/am6/iOS_tov_kor2/DLC/\"\n"
    "    ]\n"
    "  }\n"
    "  {\n"
    "    Countries = [\n"
    "        GB DE FR IT ES NL SE HU PL AT CH BE DK FI NO PT\n"
    "        IE CZ SK SI HR RS BA ME MK AL BG RO GR CY MT LU\n"
    "        LI IS EE LV LT BY UA MD RU TR IL AE SA QA KW BH\n"
    "        OM JO LB EG\n"
    "    ]\n"
    "    Default = [\n"
    "      \"/mirror/eu1/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/eu2/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/eu3/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/eu4/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/eu5/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/eu6/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/eu7/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/eu8/iOS_tov_kor2/DLC/\"\n"
    "    ]\n"
    "  }\n"
    "  {\n"
    "    Countries = [ Other ]\n"
    "    Default = [\n"
    "      \"/mirror/ot1/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/ot2/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/ot3/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/ot4/iOS_tov_kor2/DLC/\"\n"
    "      \"/mirror/ot5/iOS_tov_kor2/DLC/\"\n"
    "    ]\n"
    "  }\n"
    "]\n";

const char* const kDataDownloadConfig_IOS = kDefaultDataDownloadConfig;
const char* const kDataDownloadConfig_ANDROID = kDefaultDataDownloadConfig;
const char* const kDataDownloadConfig_AMAZON = kDefaultDataDownloadConfig;

} // namespace GameServerTelemetryParameters
} // namespace PlatformLib
