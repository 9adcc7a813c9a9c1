#pragma once
// The download configuration the program uses until the server sends its own
// ("DataDownloadConfig_IOS"): three groups of mirrors, the countries of the
// Americas, of Europe and every other country, all served by our game
// server's HTTPS side at its default address, each mirror under a path of
// its own.
namespace StoreDownloads {

inline constexpr const char DefaultDownloadConfig[] =
    "Urls = [\n"
    "  {\n"
    "    Countries = [ US CA MX BR AR CL CO PE ]\n"
    "    Default = [\n"
    "      \"https://127.0.0.1:47443/mirror/am1/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/am2/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/am3/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/am4/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/am5/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/am6/iOS_tov_kor2/DLC/\"\n"
    "    ]\n"
    "  }\n"
    "  {\n"
    "    Countries = [ GB DE FR IT ES NL SE HU PL AT CH BE DK FI NO PT IE CZ ]\n"
    "    Default = [\n"
    "      \"https://127.0.0.1:47443/mirror/eu1/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/eu2/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/eu3/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/eu4/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/eu5/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/eu6/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/eu7/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/eu8/iOS_tov_kor2/DLC/\"\n"
    "    ]\n"
    "  }\n"
    "  {\n"
    "    Countries = [ Other ]\n"
    "    Default = [\n"
    "      \"https://127.0.0.1:47443/mirror/ot1/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/ot2/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/ot3/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/ot4/iOS_tov_kor2/DLC/\"\n"
    "      \"https://127.0.0.1:47443/mirror/ot5/iOS_tov_kor2/DLC/\"\n"
    "    ]\n"
    "  }\n"
    "]\n";

} // namespace StoreDownloads
