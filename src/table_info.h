#pragma once
// The table catalogue: every installed table package (an engine package
// ".qvp" or an unpacked folder) carries a description, "meta/table.cfg",
// beside its icon. A scan of the library folder and its "Caches" folder reads
// each description into a TableInfo record; fsTableInfo holds the records of
// the scan in progress and tableInfo the published copy that everything else
// reads. Main thread only.
//
// The description is text, one "key=value" line each: the key is matched at
// the very start of the line, nothing is trimmed, unknown lines are ignored,
// numbers are C literals and texts UTF-8. A table's description never stops
// the program: a bad number keeps the field's default, a missing icon leaves
// the icons empty, each with one log line naming the file and line.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

namespace Qv {
class FileSystem;
class GraphicsContext;
class InputStream;
class Texture;
} // namespace Qv

// One counted reference to a texture (a table icon) and, while the display
// manager has a graphics context, one upload of it to that context. Copies
// take a reference and an upload of their own; a release gives both back,
// so the OpenGL texture lives exactly as long as some record holds the icon.
class TableIconReference {
public:
    TableIconReference() = default;
    TableIconReference(const TableIconReference& other);
    TableIconReference& operator=(const TableIconReference& other);
    ~TableIconReference();

    Qv::Texture* get() const { return m_Texture; }
    explicit operator bool() const { return m_Texture != nullptr; }
    // Holds the texture instead (null: none).
    void set(Qv::Texture* texture);
    void release() { set(nullptr); }

private:
    Qv::Texture* m_Texture = nullptr;
    // The context the texture was uploaded to, or null.
    Qv::GraphicsContext* m_Context = nullptr;
};

// Up to N entries and their count; copies take only the used entries.
template<class Entry, int N>
struct TableInfoEntries {
    TableInfoEntries() = default;
    TableInfoEntries(const TableInfoEntries& other) { *this = other; }
    TableInfoEntries& operator=(const TableInfoEntries& other)
    {
        count = other.count;
        for (Qv::s32 i = 0; i < count; ++i)
            entries[i] = other.entries[i];
        return *this;
    }
    bool isFull() const { return count >= N; }
    Entry& append() { return entries[count++]; }

    Entry entries[N];
    Qv::s32 count = 0;
};

struct TableInfo {
    enum {
        kMaxHighScores = 10,
        kHighScoreNameBytes = 4,
        kMaxPlungers = 10,
        kPlungerNameBytes = 128,
        kAchievements = 15,
    };

    // A default local high score ("highScore=NAME:SCORE").
    struct HighScore {
        Qv::u32 nameLength;
        char name[kHighScoreNameBytes];
        Qv::s64 score;
    };
    // The on-screen plunger of a launcher ("plunger=NAME:A:B:C:D").
    struct Plunger {
        Qv::u32 nameLength;
        char name[kPlungerNameBytes];
        float values[4];
    };

    // Every field at the default a description starts from.
    TableInfo();

    void setDefaults();

    Qv::PureString highScoreName(Qv::s32 i) const
    {
        const HighScore& entry = defaultHighScores.entries[i];
        return Qv::PureString(entry.name, Qv::s32(entry.nameLength));
    }
    Qv::PureString plungerName(Qv::s32 i) const
    {
        const Plunger& entry = plungers.entries[i];
        return Qv::PureString(entry.name, Qv::s32(entry.nameLength));
    }

    // The display name as UTF-8 (what metrics and reports carry).
    Qv::String nameUtf8() const;

    // The root followed by "game".
    Qv::String gameDataPathCommon() const;
    // root + "game" when that folder exists, else root + "game_oldgen" when
    // that exists, else root + "game_mobil".
    Qv::String gameDataPathPlatform() const;

    // The root is the package path and "|", or the folder path and "/";
    // every other path of the table is the root and a relative name.
    Qv::String rootPath;
    Qv::String sfxPath;
    Qv::String gfxPath;
    Qv::String metaPath;
    Qv::Ucs2 name;
    Qv::Ucs2 packName;
    Qv::Ucs2 description;
    Qv::Ucs2 nameWithIconPrefix; // U+F000, a space, the name
    Qv::Ucs2 nameWithIconSuffix; // the name, a space, U+F000
    Qv::String shortName;
    // "featuresKey=": the string key of the table's feature list (empty:
    // none).
    Qv::String featuresKey;
    Qv::s32 contextId;
    Qv::s32 PITid;
    Qv::u64 demoOfferId;
    Qv::u64 fullOfferId;
    Qv::s32 groupId;
    Qv::s32 guiIndex;
    Qv::s32 guiCategory;
    Qv::s32 leaderboardIdAllTime;
    Qv::s32 leaderboardId3Min;
    Qv::s32 appVersion;
    Qv::s32 version;
    Qv::u32 frondVersion;
    Qv::u32 debugVersion;
    Qv::u32 gfxVersion;
    Qv::String skinPath;
    float skinColor1[3];
    float skinColor2[3];
    TableIconReference icon;
    TableIconReference iconUnlocked;
    bool iconsLoaded;
    bool baseTable;
    Qv::s8 skinOfTable;
    Qv::DynamicArray<Qv::String> hideForMirror;
    Qv::s32 systemAchievements[kAchievements];
    Qv::s32 friendAchievements[kAchievements];
    Qv::s32 nameVoiceOver;
    TableInfoEntries<HighScore, kMaxHighScores> defaultHighScores;
    TableInfoEntries<Plunger, kMaxPlungers> plungers;
};

// The records of the scan in progress, the published records, and the count
// of refreshes (readers compare it to notice one).
extern Qv::DynamicArray<TableInfo> fsTableInfo;
extern Qv::DynamicArray<TableInfo> tableInfo;
extern Qv::s32 tableInfoStamp;

// Resets the catalogue; once at start-up, before the first refresh.
void initializeTableInfo();
// Closes cached files, empties fsTableInfo, scans, publishes the result in
// tableInfo and counts the refresh.
void refreshFsTableInfo();
// Scans the library folder, then its "Caches" folder; while
// gReadCinderTableInfo is set, the application's own folder first.
void readFsTableInfo();
// Set once the start-up has removed a downloaded copy of table 2: from then
// on every scan also reads the table packages that came with the application
// (its own folder), before the library folders. False at start.
extern bool gReadCinderTableInfo;
// The application's own folder that those scans read: the program's folder
// unless set otherwise (an empty text goes back to it).
Qv::String getApplicationTableFolder();
void setApplicationTableFolder(const Qv::PureString& folder);
// Adds every table package (".qvp") or table folder directly in the folder;
// with onlyTables a package that is no table is passed over without a word.
void processDir(const Qv::PureString& directory, bool onlyTables = false);
// Sets a damaged table package aside as "<path>.damaged" (replacing an
// older one), the file system's cached packages closed first, so that its
// table downloads again; false when it cannot be renamed.
bool setAsideDamagedPackage(const Qv::PureString& path);
// Whether the table root lies in the program's own "data/" folder (its
// bundled content, whose damage is the orderly stop), not outside it.
bool isProgramTableRoot(const Qv::PureString& root);
// Reads the description below the root into a new record of fsTableInfo
// and fills it. A context id met before keeps the earlier record: that one
// is returned and the new one dropped. A skin whose base table is missing
// also adds the base's record from its "meta/base/" folder. The result is
// the record last added (valid until fsTableInfo changes), or null when the
// description cannot be opened.
TableInfo* addTable(const Qv::PureString& root, Qv::FileSystem& fileSystem);
// The defaults, then the description's lines. source names the file in log
// lines.
void parseTableCfg(Qv::InputStream& stream, TableInfo& info, const Qv::PureString& source = Qv::PureString("table.cfg"));
// Splits off the text before the first separator and removes it and the
// separator from remaining; without a separator all of remaining is the
// token and remaining becomes empty.
Qv::PureString NextToken(Qv::PureString& remaining, char separator);
// Sets the paths, the names with the icon character, the icons, the spoken
// name and the how-to-play texts.
void fill(TableInfo& info, Qv::FileSystem& fileSystem, const Qv::PureString& root, const Qv::PureString& metaPath,
          const Qv::PureString& sfxPath, const Qv::PureString& gfxPath);
// Holds the texture of that name (the fallback name when the first cannot
// be opened): the bitmap repository's when it has one, else loaded, named
// and added to the repository; uploaded when a graphics context is current.
// False, with one log line, when neither file opens; a file that is no
// texture the loaders know is the loaders' orderly stop.
bool loadTexture(const Qv::PureString& fileName, const Qv::PureString& fallbackName, TableIconReference& texture,
                 Qv::FileSystem& fileSystem);
// Drops the bitmap repository's textures that nothing else holds.
void cleanTableIconRepository();
// Releases the icons, then destroys every record.
void eraseTableInfo(Qv::DynamicArray<TableInfo>& infos);
// The index in tableInfo of the first record of the context id, or -1.
Qv::s32 findTableInfoByContextId(Qv::s32 contextId);
// Icons of memory-limited devices: released for every record but the active
// table's, and loaded again.
void eraseTableIconsForLimitedDevice(Qv::DynamicArray<TableInfo>& infos);
void loadTableIconsForLimitedDevice(Qv::DynamicArray<TableInfo>& infos);
// Called once per frame after rendering; nothing to do.
void enumerateTables_process();
