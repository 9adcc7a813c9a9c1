// Every text key that the program's code and its GUI configurations name is
// found in the English texts it ships: the built text package (the GUI list
// and the texts every table shares), the sample table's own lists and the
// remote data package's. A key
// missing there reaches the screen as "NOT_LOCALIZED_YET" or as the raw key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "applet.h"
#include "base/memoryinputstream.h"
#include "string_table.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void addKeys(const StringTable& table, std::set<std::string>& keys)
{
    for (Qv::s32 i = 0; i < table.getCount(); ++i) {
        const Qv::PureString key = table.getEntry(i).key;
        keys.insert(std::string(key.chars(), static_cast<std::size_t>(key.length())));
    }
}

// The keys of the program's text package as the program loads it, and of
// the English lists of the sample table and of the remote data package.
std::set<std::string> shippedKeys()
{
    std::set<std::string> keys;
    gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR "/"));
    StringTable::createInstance();
    addKeys(*StringTable::sInstance, keys);
    StringTable::destroyInstance();
    gApplet.SetGameDataPath(Qv::PureString());
    StringTable common;
    common.addFile_enghack(Qv::PureString(ZZ_PROGRAM_DATA_DIR "/txt.qvp|Common/common_txt"), true, false);
    addKeys(common, keys);
    for (const auto& entry : fs::recursive_directory_iterator(ZZ_SOURCE_ROOT "/data")) {
        const std::string name = entry.path().filename().string();
        const std::string folder = entry.path().parent_path().filename().string();
        if (folder != "sample_table" && folder != "VOZData")
            continue;
        if (name.size() < 8 || name.compare(name.size() - 8, 8, "_eng.lst") != 0)
            continue;
        const std::string bytes = readFile(entry.path());
        Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
        StringTable table;
        EXPECT_TRUE(table.readList(stream).marked) << name;
        table.addFile(Qv::PureString("/nonexistent/none"), true, false);
        addKeys(table, keys);
    }
    return keys;
}

// A key is found as it stands; a key ending in "_" is the start of keys
// the code completes (a number, a period), and a key the code numbers
// ("HTP_GENERAL" for "HTP_GENERAL_01_HEAD" on) is found by its family.
bool found(const std::set<std::string>& keys, const std::string& key)
{
    if (keys.count(key))
        return true;
    const std::string family = key.back() == '_' ? key : key + "_";
    const auto next = keys.lower_bound(family);
    return next != keys.end() && next->compare(0, family.size(), family) == 0;
}

// Names in the code that look like text keys and are none: settings read
// from the environment, the platform's presence and leaderboard ids, and the
// text a missing key reads as.
bool notAText(const std::string& literal)
{
    for (const char* prefix : {"ZORUZOZ_", "RP_", "QP_LB_"})
        if (literal.rfind(prefix, 0) == 0)
            return true;
    return literal == "NOT_LOCALIZED_YET";
}

// Where a key was seen: "file:line".
using Uses = std::map<std::string, std::string>;

void scanLines(const fs::path& file, const std::vector<std::regex>& patterns, Uses& uses)
{
    std::istringstream lines(readFile(file));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::size_t comment = line.find("//");
        if (comment != std::string::npos && file.extension() != ".cfg")
            line.erase(comment);
        for (const std::regex& pattern : patterns)
            for (std::sregex_iterator it(line.begin(), line.end(), pattern), end; it != end; ++it)
                uses.emplace((*it)[it->size() - 1].str(),
                             fs::relative(file, ZZ_SOURCE_ROOT).string() + ":" + std::to_string(number));
    }
}

std::vector<fs::path> filesUnder(const char* folder, std::initializer_list<const char*> extensions)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZZ_SOURCE_ROOT) / folder))
        if (entry.is_regular_file() &&
            std::any_of(extensions.begin(), extensions.end(),
                        [&](const char* ext) { return entry.path().extension() == ext; }))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string missingOf(const Uses& uses, const std::set<std::string>& keys)
{
    std::string missing;
    for (const auto& [key, where] : uses)
        if (!notAText(key) && !found(keys, key))
            missing += "  " + key + " (" + where + ")\n";
    return missing;
}

TEST(TextKeys, EveryKeyTheCodeNamesIsInTheEnglishTexts)
{
    const std::set<std::string> keys = shippedKeys();
    ASSERT_GT(keys.size(), 400u);
    // Upper-case names with an underscore, and the first argument of the
    // calls that take a text key (also single words such as "BUY").
    const std::vector<std::regex> patterns = {
        std::regex(R"re("([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+_?)")re"),
        std::regex(R"re(\b(?:AddFunction|cGUIMsgBoxProcess|cGUIWaitMsgBoxProcess|SetCancelable|KeyText|keyText|Text|Of|)re"
                   R"re(SetCaption|AddOption|getData|GetText|Localized|LocalText|TableText|TLXStringTableText|)re"
                   R"re(ShowRestoreBox|SetNotify|SetHeaderText|SetDescText)\((?:Qv::PureString\()?"([A-Z][A-Z0-9_]*)")re")};
    Uses uses;
    for (const fs::path& file : filesUnder("src", {".cpp", ".h"}))
        scanLines(file, patterns, uses);
    EXPECT_GT(uses.size(), 200u);
    EXPECT_EQ(missingOf(uses, keys), "") << "keys the code names that no English list holds";
}

TEST(TextKeys, EveryKeyTheGuiConfigurationsNameIsInTheEnglishTexts)
{
    const std::set<std::string> keys = shippedKeys();
    // Text nodes' "Text", the other texts of a node ("EmptyText",
    // "OfflineText", ...) and the remote data's "TextKey", and upper-case
    // names with an underscore anywhere (tooltips, the loading tips, the
    // bundles' names).
    const std::vector<std::regex> patterns = {std::regex(R"re(\b\w*Text\w*\s*=\s*"([A-Z][A-Z0-9_]*)")re"),
                                              std::regex(R"re("([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)")re")};
    Uses uses;
    for (const char* folder : {"data/gui", "data/remote"})
        for (const fs::path& file : filesUnder(folder, {".cfg"}))
            scanLines(file, patterns, uses);
    EXPECT_GT(uses.size(), 50u);
    EXPECT_EQ(missingOf(uses, keys), "") << "keys the GUI configurations name that no English list holds";
}

} // namespace
