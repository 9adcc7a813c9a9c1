/*
 * Builds the catalogue of tables by scanning folders for packages and unpacked table folders and
 * reading each one's table.cfg. refreshFsTableInfo drives it: readFsTableInfo visits the folders
 * in order, processDir picks the candidates, and addTable parses the description, refuses a
 * context id already in use and loads icons, voice and help texts through fill. The scan collects
 * into fsTableInfo; the finished list is then copied to tableInfo and the stamp goes up. Folder
 * order matters, because the first table with a context id keeps it.
 */
#include "table_info.h"

#include <string.h>

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "applet.h"
#include "data_folders.h"
#include "table_info_holder.h"
#include "_linux/libraryfolder.h"
#include "sfx_manager.h"
#include "string_table.h"
#include "table_profile.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "base/memoryinputstream.h"
#include "base/qvp.h"
#include "base/systemargs.h"
#include "base/utf8util.h"
#include "base/wholefile.h"
#include "table_path.h"
#include "table_info_check.h"

// The list under construction: the scan appends here, and its duplicate checks search here, not in
// tableInfo.
Qv::DynamicArray<TableInfo> fsTableInfo;
// The copy taken after a complete scan; findTableInfoByContextId searches this one.
Qv::DynamicArray<TableInfo> tableInfo;
// Goes up by one per refresh and back to 0 in initializeTableInfo, so equal stamps mean the same
// catalogue only between two initializations.
Qv::s32 tableInfoStamp = 0;

namespace {

constexpr Qv::s32 kMaxLineLength = 1024;
// A code from Unicode's private use area, so it can't collide with a letter of a table name.
constexpr Qv::u16 kIconCharacter = 0xF000;
const char kPackageExtension[] = ".qvp";

// Where a line came from, for log lines: "file:line: ...".
struct LineSource {
    Qv::PureString file;
    Qv::s32 line;
    Qv::PureString text;
};

// A bad value costs only its own line: the readers log here and return with the field or list
// unchanged, and parsing goes on.
void logLine(const LineSource& source, const char* problem)
{
    Qv::String message;
    message.format("%n:%n: %n in \"%n\"; ignored", source.file, Qv::fs32(source.line), Qv::PureString(problem),
                   source.text);
    log_table.log_(Qv::LogWarning, "%n", message);
}

// A whole C number literal of the type, or the field stays as it was.
template<class T, bool (Qv::PureString::*Is)() const, T (Qv::PureString::*As)() const>
bool readNumber(const Qv::PureString& value, T& out, const LineSource& source)
{
    if (!(value.*Is)()) {
        logLine(source, "not a number");
        return false;
    }
    out = (value.*As)();
    return true;
}

// Function pointers to the template's instances, so that call sites need not spell out the pair of
// member functions.
const auto readS32 = readNumber<Qv::s32, &Qv::PureString::isS32, &Qv::PureString::asS32>;
const auto readU32 = readNumber<Qv::u32, &Qv::PureString::isU32, &Qv::PureString::asU32>;
const auto readU64 = readNumber<Qv::u64, &Qv::PureString::isU64, &Qv::PureString::asU64>;

// UTF-8 into UCS-2; a character above U+FFFF (or a broken sequence) leaves
// the text as it was.
void readText(const Qv::PureString& value, Qv::Ucs2& out, const LineSource& source)
{
    Qv::Ucs2 text;
    if (!text.set(value.chars(), value.length())) {
        logLine(source, "a character outside UCS-2 or broken UTF-8");
        return;
    }
    out = text;
}

// UTF-8 into UCS-2, characters above U+FFFF keeping their low 16 bits.
void readTextLowBits(const Qv::PureString& value, Qv::Ucs2& out)
{
    const Qv::s32 n = value.length();
    if (n <= 0) {
        out = Qv::Ucs2();
        return;
    }
    // One unit per byte is enough, since a UTF-8 character takes at least one byte and gives one
    // unit here. U+1F600, four bytes long, becomes the single unit 0xF600.
    Qv::u16* units = new Qv::u16[static_cast<size_t>(n)];
    const Qv::s32 count = Qv::Private::decodeUtf8Into(units, n, value.chars(), n);
    out.set(units, count);
    delete[] units;
}

void readColour(const Qv::PureString& value, float (&colour)[3], const LineSource& source)
{
    Qv::s32 rgb = 0;
    if (!readS32(value, rgb, source))
        return;
    // Red is in bits 16-23, green in 8-15, blue in 0-7, and higher bits are ignored: 16744448
    // (0xFF8000) gives 1.0, about 0.502 and 0.0.
    colour[0] = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
    colour[1] = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
    colour[2] = static_cast<float>(rgb & 0xFF) / 255.0f;
}

// Cuts at capacity bytes, not characters, and writes no terminating zero, so the stored length is
// the only mark of where the text ends.
void copyCut(char* destination, Qv::u32& length, Qv::s32 capacity, const Qv::PureString& text)
{
    const Qv::s32 n = text.length() < capacity ? text.length() : capacity;
    if (n > 0)
        memcpy(destination, text.chars(), static_cast<size_t>(n));
    length = static_cast<Qv::u32>(n > 0 ? n : 0);
}

void readHighScore(const Qv::PureString& value, TableInfo& info, const LineSource& source)
{
    if (info.defaultHighScores.isFull()) {
        logLine(source, "more than 10 high scores");
        return;
    }
    // The first colon splits the line: "ACE:5000000" gives the name ACE and the score 5000000. A
    // name can't contain a colon itself, because "A:B:5" leaves "B:5" as the score, which is
    // refused.
    const Qv::s32 colon = value.firstIndexOf(Qv::PureString(":"));
    if (colon < 0) {
        logLine(source, "no ':' between name and score");
        return;
    }
    const Qv::PureString score = value.sub(colon + 1);
    if (!score.isS64()) {
        logLine(source, "not a number");
        return;
    }
    // Appended only after the checks have passed, so a refused line leaves no half-filled entry.
    TableInfo::HighScore& entry = info.defaultHighScores.append();
    copyCut(entry.name, entry.nameLength, TableInfo::kHighScoreNameBytes, value.sub(0, colon));
    entry.score = score.asS64();
}

void readPlunger(const Qv::PureString& value, TableInfo& info, const LineSource& source)
{
    if (info.plungers.isFull()) {
        logLine(source, "more than 10 plungers");
        return;
    }
    Qv::PureString rest = value;
    const Qv::PureString name = NextToken(rest, ':');
    // The line holds a name and four numbers, as in "main:0.5:1:0:2". The numbers are gathered
    // here first, so a bad one returns before an entry is appended; text after the fourth is not
    // looked at.
    float values[4];
    for (float& v : values) {
        const Qv::PureString token = NextToken(rest, ':');
        if (!token.isFloat()) {
            logLine(source, "not a number");
            return;
        }
        v = token.asFloat();
    }
    TableInfo::Plunger& entry = info.plungers.append();
    copyCut(entry.name, entry.nameLength, TableInfo::kPlungerNameBytes, name);
    memcpy(entry.values, values, sizeof values);
}

// "systemachievement07=" and the like: the index from the two digits after
// the prefix, the value after the "=" that follows them.
bool matchAchievement(const Qv::PureString& text, const char* prefix, Qv::s32 (&table)[TableInfo::kAchievements],
                      const LineSource& source)
{
    const Qv::PureString key(prefix);
    const Qv::s32 k = key.length();
    // The length test must come before the indexing, as it guarantees two digits and the equals
    // sign. For "systemachievement07=42" k is 17, the digits stand at 17 and 18, the index is 7
    // and the value starts at 20.
    if (!text.startsWith(key) || text.length() < k + 3 || text[k] < '0' || text[k] > '9' || text[k + 1] < '0' ||
        text[k + 1] > '9' || text[k + 2] != '=')
        return false;
    const Qv::s32 index = (text[k] - '0') * 10 + (text[k + 1] - '0');
    // True means that the line was recognised, not that a value was stored; parseLine then tries
    // no further keys for it.
    if (index >= TableInfo::kAchievements) {
        logLine(source, "an achievement index above 14");
        return true;
    }
    readS32(text.sub(k + 3), table[index], source);
    return true;
}

struct S32Key {
    const char* key;
    Qv::s32 TableInfo::*field;
};
struct U32Key {
    const char* key;
    Qv::u32 TableInfo::*field;
};

// Keys are compared at the line's start and include the equals sign, so "version=" does not catch
// "appVersion=" and the order of rows is free. A new number field needs a row here and a default
// in setDefaults.
const S32Key s32Keys[] = {
    {"contextId=", &TableInfo::contextId},
    {"PITid=", &TableInfo::PITid},
    {"groupId=", &TableInfo::groupId},
    {"guiIndex=", &TableInfo::guiIndex},
    {"guiCategory=", &TableInfo::guiCategory},
    {"leaderboardId_allTime=", &TableInfo::leaderboardIdAllTime},
    {"leaderboardId_3min=", &TableInfo::leaderboardId3Min},
    {"appVersion=", &TableInfo::appVersion},
    {"version=", &TableInfo::version},
};
const U32Key u32Keys[] = {
    {"frondVersion=", &TableInfo::frondVersion},
    {"debugVersion=", &TableInfo::debugVersion},
    {"gfxVersion=", &TableInfo::gfxVersion},
};
// Accepted, their values not read.
const char* const ignoredKeys[] = {"leaderboardId_weekly=", "leaderboardId_multi=", "leaderboardId_bestOneMin=",
                                   "leaderboardId_speed="};

bool takeKey(const Qv::PureString& text, const char* key, Qv::PureString& value)
{
    const Qv::PureString k(key);
    if (!text.startsWith(k))
        return false;
    value = text.sub(k.length());
    return true;
}

// The "description_" line: taken for the current language; for "eng" only
// when no description line was taken before.
void readLanguageDescription(const Qv::PureString& rest, TableInfo& info, bool& taken)
{
    const Qv::s32 equals = rest.firstIndexOf(Qv::PureString("="));
    if (equals < 0)
        return;
    const Qv::PureString code = rest.sub(0, equals);
    const bool current = code == gApplet.GetLanguageCode();
    // With "ger" as the current language, an "eng" line followed by a "ger" line ends with the
    // German text, and in the reverse order the "eng" line is skipped.
    if (!current && !(code == Qv::PureString("eng") && !taken))
        return;
    readTextLowBits(rest.sub(equals + 1), info.description);
    taken = true;
}

// Tries the keys one after another and stops at the first match. A line with an unknown key is
// dropped without a log line, so a description with additional keys still reads.
void parseLine(const LineSource& source, TableInfo& info, bool& descriptionTaken)
{
    const Qv::PureString& text = source.text;
    Qv::PureString value;
    if (takeKey(text, "name=", value)) {
        readText(value, info.name, source);
    } else if (takeKey(text, "shortName=", value)) {
        info.shortName = value;
    } else if (takeKey(text, "featuresKey=", value)) {
        info.featuresKey = value;
    } else if (takeKey(text, "packName=", value)) {
        readText(value, info.packName, source);
    } else if (takeKey(text, "description_", value)) {
        readLanguageDescription(value, info, descriptionTaken);
    } else if (takeKey(text, "demoOfferId=", value)) {
        readU64(value, info.demoOfferId, source);
    } else if (takeKey(text, "fullOfferId=", value)) {
        readU64(value, info.fullOfferId, source);
    } else if (takeKey(text, "hideForMirror=", value)) {
        // Repeated lines add up here, while a repeated name or number replaces the earlier value.
        info.hideForMirror.add(Qv::String(value));
    } else if (matchAchievement(text, "achievementNFriends", info.friendAchievements, source) ||
               matchAchievement(text, "systemachievement", info.systemAchievements, source)) {
    } else if (takeKey(text, "baseTable=", value)) {
        Qv::u32 flag = 0;
        if (readU32(value, flag, source))
            info.baseTable = flag != 0;
    } else if (takeKey(text, "skinOfTable=", value)) {
        // The field is a signed byte, so only the low 8 bits count: 255 becomes -1, which is also
        // the value for a table that is no skin.
        Qv::s32 id = 0;
        if (readS32(value, id, source))
            info.skinOfTable = static_cast<Qv::s8>(id & 0xFF);
    } else if (takeKey(text, "skinColor1=", value)) {
        readColour(value, info.skinColor1, source);
    } else if (takeKey(text, "skinColor2=", value)) {
        readColour(value, info.skinColor2, source);
    } else if (takeKey(text, "highScore=", value)) {
        readHighScore(value, info, source);
    } else if (takeKey(text, "plunger=", value)) {
        readPlunger(value, info, source);
    } else {
        for (const S32Key& key : s32Keys)
            if (takeKey(text, key.key, value)) {
                readS32(value, info.*key.field, source);
                return;
            }
        for (const U32Key& key : u32Keys)
            if (takeKey(text, key.key, value)) {
                readU32(value, info.*key.field, source);
                return;
            }
        for (const char* key : ignoredKeys)
            if (takeKey(text, key, value))
                return;
    }
}

// Puts no separator between the parts. Table roots therefore end in "/" for a folder or "|" for a
// package, and callers append names such as "game" directly.
Qv::String joined(const Qv::PureString& a, const char* b)
{
    Qv::String s;
    s.format("%n%n", a, Qv::PureString(b));
    return s;
}

// A folder exists when it is a file system entry or lists entries (package
// members have folders only in their names).
bool listsEntries(Qv::FileSystem& fileSystem, const Qv::PureString& path)
{
    Qv::DynamicArray<Qv::String> entries;
    return fileSystem.getFileList(path, entries, 1) == 0 && entries.getCount() > 0;
}

bool folderExists(Qv::FileSystem& fileSystem, const Qv::PureString& path)
{
    return fileSystem.exists(path) || listsEntries(fileSystem, path);
}

// Searches the first end records of the scan's own list, since tableInfo still holds the previous
// catalogue at that time.
bool hasContextId(Qv::s32 contextId, Qv::s32 end)
{
    for (Qv::s32 i = 0; i < end; ++i)
        if (fsTableInfo[i].contextId == contextId)
            return true;
    return false;
}

void loadIcons(TableInfo& info, Qv::FileSystem& fileSystem)
{
    const Qv::String iconName = joined(info.metaPath, "icon.qvt");
    if (loadTexture(iconName, Qv::PureString(), info.icon, fileSystem))
        loadTexture(iconName, Qv::PureString(), info.iconUnlocked, fileSystem);
    // Set even when the texture did not load, so loadTableIconsForLimitedDevice does not try a
    // missing icon again on each call.
    info.iconsLoaded = true;
}

// Reads a description file into the record; false, with one log line, when
// it cannot be read.
bool readDescription(Qv::FileSystem& fileSystem, const Qv::PureString& name, TableInfo& info)
{
    // The caller has already appended the record; on false it must remove it again.
    Qv::String bytes;
    if (!Qv::ereadWholeFile(fileSystem, name, bytes)) {
        log_table.log_(Qv::LogWarning, "%n: cannot be read; the table is left out", name);
        return false;
    }
    Qv::MemoryInputStream stream(bytes.chars(), bytes.length());
    parseTableCfg(stream, info, name);
    return true;
}

} // namespace

// ---------------------------------------------------------------- TableInfo

TableInfo::TableInfo()
{
    setDefaults();
}

// Resets what a description can set, plus the voice and the icon flag. It does not release icons
// or clear the paths and the names with icon characters, so a record with loaded icons has to
// release them before it is parsed again.
void TableInfo::setDefaults()
{
    name = Qv::Ucs2();
    packName = Qv::Ucs2();
    description = Qv::Ucs2();
    shortName = "TABLE";
    featuresKey = Qv::String();
    contextId = -1;
    PITid = -1;
    demoOfferId = 0;
    fullOfferId = 0;
    groupId = -1;
    guiIndex = -1;
    guiCategory = -1;
    leaderboardIdAllTime = -1;
    leaderboardId3Min = -1;
    appVersion = 1;
    version = 0;
    frondVersion = 1;
    debugVersion = 0;
    gfxVersion = 0;
    for (Qv::s32 i = 0; i < 3; ++i)
        skinColor1[i] = skinColor2[i] = 1.0f;
    iconsLoaded = false;
    baseTable = false;
    skinOfTable = -1;
    hideForMirror.removeAll();
    for (Qv::s32 i = 0; i < kAchievements; ++i)
        systemAchievements[i] = friendAchievements[i] = -1;
    nameVoiceOver = -1;
    // Only the counts are cleared; old entries keep their bytes and are overwritten as new ones
    // are appended.
    defaultHighScores.count = 0;
    plungers.count = 0;
}

Qv::String TableInfo::nameUtf8() const
{
    const Qv::s32 size = Qv::Utf8Util::encodedSize(name.units(), name.length());
    std::string bytes(size_t(size), '\0');
    // The buffer has exactly the size computed beforehand; a negative result from the encoder
    // yields an empty string.
    const Qv::s32 written = Qv::Utf8Util::encode(name.units(), name.length(), bytes.data(), size);
    return Qv::String(bytes.data(), written < 0 ? 0 : written);
}

Qv::String TableInfo::gameDataPathCommon() const
{
    return joined(rootPath, "game");
}

Qv::String TableInfo::gameDataPathPlatform() const
{
    // The first folder that exists wins, in this order. "game_mobil" is the fallback and is
    // returned without a check.
    static const char* const folders[] = {"game", "game_oldgen"};
    for (const char* folder : folders) {
        const Qv::String path = joined(rootPath, folder);
        if (folderExists(*Qv::fileSystem, path))
            return path;
    }
    return joined(rootPath, "game_mobil");
}

// ---------------------------------------------------------------- parsing

Qv::PureString NextToken(Qv::PureString& remaining, char separator)
{
    // "a:b" returns "a" and leaves "b". Without a separator the whole rest is returned and nothing
    // remains, so "a" and "a:" look the same to the caller, and two separators in a row give an
    // empty token.
    for (Qv::s32 i = 0; i < remaining.length(); ++i)
        if (remaining[i] == separator) {
            const Qv::PureString token = remaining.sub(0, i);
            remaining = remaining.sub(i + 1);
            return token;
        }
    const Qv::PureString token = remaining;
    remaining = remaining.sub(remaining.length());
    return token;
}

void parseTableCfg(Qv::InputStream& stream, TableInfo& info, const Qv::PureString& source)
{
    info.setDefaults();
    bool descriptionTaken = false;
    Qv::String line;
    LineSource where{source, 0, Qv::PureString()};
    while (stream.readLine(line, kMaxLineLength)) {
        // Counted before lines are skipped, so that log lines show the line's real position in the
        // file.
        ++where.line;
        Qv::PureString text = line;
        // A UTF-8 byte order mark would keep the first key from matching. The casts matter because
        // char may be signed, and 0xEF would then compare as negative.
        if (text.length() >= 3 && Qv::u8(text[0]) == 0xEF && Qv::u8(text[1]) == 0xBB && Qv::u8(text[2]) == 0xBF)
            text = text.sub(3);
        // The shortest key, "name=", has five characters, so a shorter line can't hold one.
        if (text.length() < 5)
            continue;
        where.text = text;
        parseLine(where, info, descriptionTaken);
    }
    // The fallbacks wait until the whole file is read, because the name line may come after the
    // others. An empty value falls back just like an absent line.
    if (info.packName.isEmpty())
        info.packName = info.name;
    if (info.description.isEmpty())
        info.description = info.name;
}

// ---------------------------------------------------------------- the scan

void fill(TableInfo& info, Qv::FileSystem& fileSystem, const Qv::PureString& root, const Qv::PureString& metaPath,
          const Qv::PureString& sfxPath, const Qv::PureString& gfxPath)
{
    // Needs a record that is already parsed: it builds on the name, and a later parse would reset
    // the icon flag and the voice. Root and metaPath come separately because an embedded base
    // table shares the package root but has its own meta folder.
    info.rootPath = root;
    info.metaPath = metaPath;
    info.sfxPath = sfxPath;
    info.gfxPath = gfxPath;
    loadIcons(info, fileSystem);

    const Qv::s32 n = info.name.length();
    // Two extra units hold the icon character and a space. A name of 4 units gives 6: icon, space,
    // name in one text and name, space, icon in the other.
    info.nameWithIconPrefix.allocate(n + 2);
    info.nameWithIconSuffix.allocate(n + 2);
    Qv::u16* prefixed = info.nameWithIconPrefix.data();
    Qv::u16* suffixed = info.nameWithIconSuffix.data();
    prefixed[0] = kIconCharacter;
    prefixed[1] = ' ';
    for (Qv::s32 i = 0; i < n; ++i)
        prefixed[i + 2] = suffixed[i] = info.name[i];
    suffixed[n] = ' ';
    suffixed[n + 1] = kIconCharacter;

    info.nameVoiceOver = gApplet.IsLimitedDevice()
                             ? -1
                             : sfxManager.loadWave(joined(metaPath, "vo_table_name"), fileSystem, SfxManager::StyleGame);
    // Help texts are added only if the string table exists by now; a scan that runs before it is
    // created adds none.
    if (StringTable::sInstance)
        StringTable::sInstance->addFile(fileSystem, joined(root, "HTP"), true, false);
}

// Returns null when the description can't be read, the earlier record when the context id is
// taken, and otherwise the last record added, which is the embedded base table if there was one.
// The pointer leads into fsTableInfo, so it should not be kept while the scan goes on.
TableInfo* addTable(const Qv::PureString& root, Qv::FileSystem& fileSystem)
{
    const Qv::String metaPath = joined(root, "meta/");
    const Qv::String descriptionName = joined(metaPath, "table.cfg");
    // The record is addressed by index, not by reference, because a further record may be appended
    // below.
    const Qv::s32 index = fsTableInfo.getCount();
    if (!readDescription(fileSystem, descriptionName, fsTableInfo.add())) {
        fsTableInfo.removeAt(index);
        return nullptr;
    }

    const Qv::s32 contextId = fsTableInfo[index].contextId;
    // Done before fill, so a refused table loads no icons, sound or texts. A description without a
    // context id has -1, so only the first such table gets in.
    for (Qv::s32 i = 0; i < index; ++i)
        if (fsTableInfo[i].contextId == contextId) {
            log_table.log_(Qv::LogWarning, "%n: context id %n is taken by an earlier table; left out", root,
                           Qv::fs32(contextId));
            fsTableInfo.removeAt(index);
            return &fsTableInfo[i];
        }

    const Qv::String skin2 = joined(root, "meta/skin2");
    // "meta/skin2" is preferred as soon as it lists at least one entry.
    fsTableInfo[index].skinPath = joined(root, listsEntries(fileSystem, skin2) ? "meta/skin2/" : "meta/skin/");
    const Qv::String sfxPath = joined(root, "sfx/");
    const Qv::String gfxPath = joined(root, "gfx/");
    fill(fsTableInfo[index], fileSystem, root, metaPath, sfxPath, gfxPath);

    const Qv::s32 skinOf = fsTableInfo[index].skinOfTable;
    const Qv::String baseMeta = joined(root, "meta/base/");
    const Qv::String baseDescription = joined(baseMeta, "table.cfg");
    // A skin may carry the description of its base table in meta/base/. That is added only while
    // no record has the base's id: with skinOfTable=12 and table 12 already listed, the skin
    // stands alone.
    if (skinOf == -1 || hasContextId(skinOf, fsTableInfo.getCount()) || !fileSystem.exists(baseDescription))
        return &fsTableInfo[index];
    if (!readDescription(fileSystem, baseDescription, fsTableInfo.add())) {
        fsTableInfo.removeAt(fsTableInfo.getCount() - 1);
        return &fsTableInfo[index];
    }
    // The base table takes icon and voice from meta/base/ but shares the skin's sound and graphics
    // folders.
    fill(fsTableInfo.last(), fileSystem, root, baseMeta, sfxPath, gfxPath);
    return &fsTableInfo.last();
}

namespace {

// Refusals said so far: the catalogue is read more than once in a run (the
// start-up listing, the start), and a package that stays as it was is
// refused with one log line, not one per reading.
std::set<std::string> s_saidRefusals;

void logRefusal(const Qv::String& message)
{
    // The whole message is the key, so the same package refused for a different reason is logged
    // again.
    if (!s_saidRefusals.insert(std::string(message.chars(), size_t(message.length()))).second)
        return;
    log_table.log_(Qv::LogWarning, "%n", message);
}

// A package from outside the program whose model, animation or texture
// member would stop the engine at the table's load: one log line naming the
// member, and the package is set aside ("<file>.damaged", replacing an
// older one) so that its table can be downloaded again.
// Packages whose members were found to load, with the size and change time
// they had: the catalogue is read more than once in a run, and an unchanged
// package is not loaded member by member again.
using PackageStamp = std::tuple<off_t, ino_t, time_t, long>;
// Keyed by path and filled only on success, so a package that fails and can't be moved away is
// tested again in the next scan.
std::map<std::string, PackageStamp> s_checkedPackages;

bool packageMembersLoad(const Qv::String& path, const Qv::String& root)
{
    const std::string file(path.chars(), size_t(path.length()));
    struct stat st {};
    // The stamp is taken before the members are loaded. If the file is replaced meanwhile, the
    // stored stamp no longer matches and the next scan checks again. When stat fails, the check
    // still runs but its result is not remembered.
    const bool known = ::stat(file.c_str(), &st) == 0;
    if (known) {
        const auto it = s_checkedPackages.find(file);
        if (it != s_checkedPackages.end() && it->second == PackageStamp(st.st_size, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec))
            return true;
    }
    Qv::String member;
    Qv::String reason;
    if (tablePackageMembersLoad(*Qv::fileSystem, root, member, reason)) {
        if (known)
            s_checkedPackages[file] = PackageStamp(st.st_size, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        return true;
    }
    // Once renamed, the file no longer ends in ".qvp", so later scans do not take it for a
    // package.
    const bool moved = setAsideDamagedPackage(path);
    Qv::String what;
    what.format("its member %n does not load (%n)", member, reason);
    Qv::String message;
    if (moved)
        message.format("table package %n: left out, %n; set aside as .damaged", path, what);
    else
        message.format("table package %n: left out, %n", path, what);
    logRefusal(message);
    return false;
}

} // namespace

bool setAsideDamagedPackage(const Qv::PureString& path)
{
    // The cached files are closed before the rename, so that the file system does not go on
    // working with the package under its old name.
    Qv::fileSystem->closeCached();
    Qv::String aside;
    aside.format("%n.damaged", path);
    const std::string from(path.chars(), size_t(path.length()));
    const std::string to(aside.chars(), size_t(aside.length()));
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool isProgramTableRoot(const Qv::PureString& root)
{
    // "data/" is appended directly, so this relies on the program directory ending in a slash. A
    // root "/opt/game/data/x.qvp|" matches the program directory "/opt/game/"; processDir leaves
    // out the member loading for such roots.
    Qv::String own(Qv::System::getProgramDirectory());
    own += Qv::PureString("data/");
    return root.length() >= own.length() && Qv::PureString(root.chars(), own.length()) == own;
}

// Candidates pass from the cheap tests to the costly one: already listed, description present,
// members within the file, members loadable. onlyTables silences the message for packages without
// a description and also skips the loading test.
void processDir(const Qv::PureString& directory, bool onlyTables)
{
    // An empty name would become "/" below, and the entries would be looked up in the root folder.
    if (directory.isEmpty())
        return;
    Qv::DynamicArray<Qv::String> entries;
    if (Qv::fileSystem->getFileList(directory, entries, 1) != 0)
        return;
    const Qv::String folder = joined(directory, "/");
    for (const Qv::String& entry : entries) {
        Qv::String path;
        if (!joinTableFileName(folder, entry, path))
            continue;
        if (path.endsWith(Qv::PureString(kPackageExtension))) {
            // The bar separates the package file from the member path, as in
            // "x.qvp|meta/table.cfg".
            const Qv::String root = joined(path, "|");
            bool known = false;
            for (const TableInfo& info : fsTableInfo)
                known = known || info.rootPath == root;
            if (known)
                continue;
            Qv::String outside;
            if (!Qv::fileSystem->exists(joined(root, "meta/table.cfg"))) {
                // The application's own folder also holds the program's
                // other packages (the default title configuration): only
                // what is a table counts there.
                if (onlyTables)
                    continue;
                Qv::String message;
                message.format("table package %n: left out, it cannot be read or holds no meta/table.cfg", path);
                logRefusal(message);
            } else if (!Qv::allQvpMembersInside(*Qv::fileSystem, path, outside)) {
                // A cut package (an interrupted download): none of it is
                // played, so no load ever meets the missing bytes.
                Qv::String message;
                message.format("table package %n: left out, it is cut (member %n lies outside it)", path, outside);
                logRefusal(message);
            } else if (!onlyTables && !isProgramTableRoot(root) && !packageMembersLoad(path, root)) {
                // Set aside (logged there): the table downloads again.
            } else {
                addTable(root, *Qv::fileSystem);
            }
        } else if (Qv::fileSystem->exists(joined(path, "/meta/table.cfg"))) {
            // An unpacked table folder goes through none of the package tests; if it is met twice,
            // the context id check in addTable refuses it.
            addTable(joined(path, "/"), *Qv::fileSystem);
        }
    }
}

// initializeTableInfo clears this, so it has to be set after that call and before the refresh that
// should read the application folder.
bool gReadCinderTableInfo = false;

namespace {

Qv::String s_ApplicationTableFolder;

Qv::String withoutTrailingSlash(const Qv::PureString& folder)
{
    Qv::s32 length = folder.length();
    // Stops at one character, so "/" stays as it is, while "/opt/tables//" becomes "/opt/tables".
    while (length > 1 && folder[length - 1] == '/')
        --length;
    return Qv::String(folder.sub(0, length));
}

} // namespace

Qv::String getApplicationTableFolder()
{
    // A folder that was set takes precedence; until then the program's own directory is used.
    if (s_ApplicationTableFolder.length() > 0)
        return s_ApplicationTableFolder;
    return withoutTrailingSlash(Qv::System::getProgramDirectory());
}

void setApplicationTableFolder(const Qv::PureString& folder)
{
    s_ApplicationTableFolder = withoutTrailingSlash(folder);
}

void readFsTableInfo()
{
    // The installed tables' folder (--library moves it), then the data
    // folder's library and its downloads.
    const Qv::String installed = Qv::getLibraryFolder();
    const Qv::String library = getLibraryPath();
    const Qv::String caches = getLibraryCachesPath();
    // Read first, so its tables win over others with the same context id. The comparisons keep a
    // folder that also serves as one of the other three from being read here with the table-only
    // rules.
    if (gReadCinderTableInfo) {
        const Qv::String application = getApplicationTableFolder();
        if (application.length() > 0 && application != installed && application != library && application != caches)
            processDir(application, true);
    }
    if (installed.length() > 0)
        processDir(installed);
    if (library.length() > 0 && library != installed)
        processDir(library);
    if (caches.length() > 0 && caches != installed)
        processDir(caches);
    cleanTableIconRepository();
    Qv::fileSystem->closeCached();
}

void eraseTableInfo(Qv::DynamicArray<TableInfo>& infos)
{
    // The icons are released by hand before the array is destroyed; records whose flag is off have
    // nothing to release.
    for (TableInfo& info : infos)
        if (info.iconsLoaded) {
            info.icon.release();
            info.iconUnlocked.release();
        }
    infos.destroy();
}

void initializeTableInfo()
{
    eraseTableInfo(fsTableInfo);
    eraseTableInfo(tableInfo);
    tableInfoStamp = 0;
    gReadCinderTableInfo = false;
    TableProfile::Get().CatalogueStarted();
}

void refreshFsTableInfo()
{
    // The steps depend on their order. Closing cached files lets changed packages be opened anew,
    // and emptying the list keeps the scan from refusing tables as duplicates of themselves.
    // tableInfo keeps the previous catalogue until the new one is complete, and the stamp rises
    // last.
    Qv::fileSystem->closeCached();
    eraseTableInfo(fsTableInfo);
    readFsTableInfo();
    tableInfo = fsTableInfo;
    ++tableInfoStamp;
}

// The index holds until the next refresh or initialization; -1 means not found.
Qv::s32 findTableInfoByContextId(Qv::s32 contextId)
{
    for (Qv::s32 i = 0; i < tableInfo.getCount(); ++i)
        if (tableInfo[i].contextId == contextId)
            return i;
    return -1;
}

void eraseTableIconsForLimitedDevice(Qv::DynamicArray<TableInfo>& infos)
{
    for (TableInfo& info : infos)
        if (info.contextId != gActiveTableID) {
            info.icon.release();
            info.iconUnlocked.release();
            info.iconsLoaded = false;
        }
    cleanTableIconRepository();
}

void loadTableIconsForLimitedDevice(Qv::DynamicArray<TableInfo>& infos)
{
    // The counterpart of the function above: only records whose flag is off are loaded, so
    // repeated calls cost little.
    for (TableInfo& info : infos)
        if (!info.iconsLoaded)
            loadIcons(info, *Qv::fileSystem);
}

void enumerateTables_process() {}
