#pragma once
// The application's string tables: sorted lists of (key, UCS-2 text) read
// from one UTF-8 list file per language ("%n_%n.lst": a base name, "_", a
// language code, ".lst"). The GUI's table StringTable::sInstance and the
// running table's two tables, tableStringTable (the device language) and
// tableStringTable_eng, are of this class.
//
// A list file's first line holds the marker "<UTF-8>"; every entry is a key
// in square brackets and a text in braces, in either order. The program's
// own GUI list must have the marker (without it the program stops, naming
// the file). Lists of table packages and downloads never stop the program: a
// list without the marker is skipped and a missing list reads as empty, each
// with one log line. Keys and texts beyond the limits are cut, with one log
// line for the file.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

namespace Qv {
class FileSystem;
class InputStream;
} // namespace Qv

class StringTable {
public:
    struct Data {
        Qv::String key;
        Qv::Ucs2 text;
    };

    // The longest key (bytes) and text (characters) kept; longer ones are cut.
    static constexpr Qv::s32 kMaxKeyLength = 2048;
    static constexpr Qv::s32 kMaxTextLength = 2048;

    StringTable();

    // The GUI's table: createInstance makes it (once) and loads the
    // applet's game-data path followed by "txt.qvp|gui", sorted;
    // destroyInstance deletes it.
    static StringTable* sInstance;
    static void createInstance();
    static void destroyInstance();

    // Removes every entry.
    void initialize();

    // Loads the list of the base name in the applet's language, else its
    // fallback language, else English, through the global file system, and
    // remembers the base name. With sort set the entries are sorted by key
    // afterwards (also when no list was found). The last flag is not used.
    void addFile(const Qv::PureString& baseName, bool sort, bool unused);
    // The same through the given file system, without remembering the name.
    void addFile(Qv::FileSystem& fileSystem, const Qv::PureString& baseName, bool sort, bool unused);
    // Loads the English list of the base name (a missing one reads as empty).
    void addFile_enghack(const Qv::PureString& baseName, bool sort, bool unused);

    // What reading a list's bytes found.
    struct ListResult {
        bool marked = false; // the first line held the marker (else nothing was read)
        bool cut = false;    // a key or a text was longer than the limit and was cut
    };
    // Reads entries from a list file's stream (marker line first).
    ListResult readList(Qv::InputStream& stream);
    // Whether the line the stream starts with holds the marker (the stream
    // is left after that line). The test readList makes, for checks of
    // lists before they are used.
    static bool readMarkerLine(Qv::InputStream& stream);

    // Lookups by key need sorted entries (bisection over the byte order of
    // Qv::PureString::compare). The text of a missing key is
    // "NOT_LOCALIZED_YET"; its index -1.
    Qv::s32 getIndex(const Qv::PureString& key) const;
    const Qv::Ucs2& getData(const Qv::PureString& key) const;
    // The text at an index from getIndex; the empty text for other indices.
    const Qv::Ucs2& getData(Qv::s32 index) const;

    Qv::s32 getCount() const { return m_Entries.getCount(); }
    const Data& getEntry(Qv::s32 index) const { return m_Entries[index]; }
    const Qv::DynamicArray<Qv::String>& getFileNames() const { return m_FileNames; }

private:
    enum class Source { Any, EnglishOnly, Bundled };

    // A key met again keeps its place and takes the new text.
    void addData(const Qv::PureString& key, const Qv::PureUcs2& text);
    void sortEntries();
    void load(Qv::FileSystem& fileSystem, const Qv::PureString& baseName, Source source);
    void remember(const Qv::PureString& baseName);

    Qv::DynamicArray<Data> m_Entries;
    Qv::Ucs2 m_Empty;
    Qv::Ucs2 m_Missing;
    Qv::DynamicArray<Qv::String> m_FileNames;
};

extern StringTable tableStringTable;
extern StringTable tableStringTable_eng;
