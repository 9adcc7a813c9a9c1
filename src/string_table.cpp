/*
 * Reads bracketed key and text pairs from a language's list file into an array, then answers
 * lookups by bisection over it. A load picks the first readable language file, checks its marker
 * line and feeds the decoded characters to a parser, which hands over one entry at a time. Loading
 * appends or overwrites without keeping the order, so a sort has to follow before keys are looked
 * up. Several lists can be merged into one table this way.
 */
#include "string_table.h"

#include "applet.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/log.h"
#include "base/memoryinputstream.h"
#include "base/syserror.h"
#include "base/wholefile.h"
#include "shell_log.h"

StringTable* StringTable::sInstance = nullptr;
StringTable tableStringTable;
StringTable tableStringTable_eng;

namespace {

const Qv::PureString kMarker("<UTF-8>");

// The two recognisers of a list file: one collects a key between "[" and
// "]", the other a text between "{" and "}"; both look at every character.
// When both are complete the pair is an entry and both start again.
class ListParser {
public:
    enum State { Idle, Collecting, Complete };

    // True when the character completed an entry (key() and text() hold it).
    bool feed(Qv::s32 c)
    {
        // A completed key waits for its text: a further "[" is ignored until restart. For
        // "[PLAY]{Go}" the key completes at "]" and the entry at "}", where feed returns true.
        if (m_KeyState == Idle && c == '[') {
            m_KeyState = Collecting;
        } else if (m_KeyState == Collecting) {
            if (c == ']')
                m_KeyState = Complete;
            else if (m_KeyLength < StringTable::kMaxKeyLength)
                m_Key[m_KeyLength++] = static_cast<char>(c);
            else
                m_Cut = true;
        }
        if (m_TextState == Idle && c == '{') {
            m_TextState = Collecting;
        } else if (m_TextState == Collecting) {
            // Carriage returns are dropped without counting towards the limit, while line feeds
            // stay in the text. Of 2049 other characters the first 2048 are kept and the cut flag
            // is set.
            if (c == '}')
                m_TextState = Complete;
            else if (c != '\r' && m_TextLength < StringTable::kMaxTextLength)
                m_Text[m_TextLength++] = static_cast<Qv::u16>(c);
            else if (c != '\r')
                m_Cut = true;
        }
        return m_KeyState == Complete && m_TextState == Complete;
    }

    Qv::PureString key() const { return Qv::PureString(m_Key, m_KeyLength); }
    Qv::PureUcs2 text() const { return Qv::PureUcs2(m_Text, m_TextLength); }
    bool wasCut() const { return m_Cut; }

    void restart()
    {
        // The cut flag is left as it is, so that it still tells about the whole list at the end.
        m_KeyState = Idle;
        m_TextState = Idle;
        m_KeyLength = 0;
        m_TextLength = 0;
    }

private:
    State m_KeyState = Idle;
    State m_TextState = Idle;
    Qv::s32 m_KeyLength = 0;
    Qv::s32 m_TextLength = 0;
    bool m_Cut = false;
    char m_Key[StringTable::kMaxKeyLength];
    Qv::u16 m_Text[StringTable::kMaxTextLength];
};

// Entries by key: the sort order, and the comparison of a key with an entry.
struct KeyOrder {
    bool operator()(const StringTable::Data& a, const StringTable::Data& b) const { return a.key.compare(b.key) < 0; }
    Qv::s32 compare(const Qv::PureString& key, const StringTable::Data& entry) const { return key.compare(entry.key); }
};

} // namespace

StringTable::StringTable()
{
    m_Missing.set("NOT_LOCALIZED_YET", 17);
}

void StringTable::createInstance()
{
    if (sInstance)
        return;
    sInstance = new StringTable();
    Qv::String baseName;
    baseName.format("%ntxt.qvp|gui", gApplet.GetGameDataPath());
    sInstance->load(*Qv::fileSystem, baseName, Source::Bundled);
    sInstance->remember(baseName);
    sInstance->sortEntries();
}

void StringTable::destroyInstance()
{
    delete sInstance;
    sInstance = nullptr;
}

void StringTable::initialize()
{
    // The remembered file names stay, so getFileNames still lists them afterwards.
    m_Entries.removeAll();
}

void StringTable::remember(const Qv::PureString& baseName)
{
    // A base name loaded twice is listed once.
    for (const Qv::String& name : m_FileNames)
        if (name == baseName)
            return;
    m_FileNames.add(Qv::String(baseName));
}

void StringTable::addFile(const Qv::PureString& baseName, bool sort, bool unused)
{
    addFile(*Qv::fileSystem, baseName, sort, unused);
    remember(baseName);
}

void StringTable::addFile(Qv::FileSystem& fileSystem, const Qv::PureString& baseName, bool sort, bool)
{
    load(fileSystem, baseName, Source::Any);
    if (sort)
        sortEntries();
}

void StringTable::addFile_enghack(const Qv::PureString& baseName, bool sort, bool)
{
    load(*Qv::fileSystem, baseName, Source::EnglishOnly);
    if (sort)
        sortEntries();
}

void StringTable::load(Qv::FileSystem& fileSystem, const Qv::PureString& baseName, Source source)
{
    const Qv::PureString english("eng");
    Qv::PureString codes[3];
    Qv::s32 count = 0;
    if (source == Source::EnglishOnly) {
        codes[count++] = english;
    } else {
        codes[count++] = gApplet.GetLanguageCode();
        codes[count++] = gApplet.GetFallbackLanguageCode();
        // With language "fre" and fallback "ger" three files are tried, "eng" last; with fallback
        // "eng" only two.
        if (gApplet.GetFallbackLanguageCode() != english)
            codes[count++] = english;
    }
    Qv::String name;
    for (Qv::s32 i = 0; i < count; ++i) {
        name.format("%n_%n.lst", baseName, codes[i]);
        Qv::String bytes;
        if (!Qv::ereadWholeFile(fileSystem, name, bytes))
            continue;
        Qv::MemoryInputStream stream(bytes.chars(), bytes.length());
        const ListResult result = readList(stream);
        if (!result.marked) {
            if (source == Source::Bundled) {
                Qv::String reason;
                // The last %n appends a NUL character, so that the text can be passed on as a C
                // string.
                reason.format("string list %n: no <UTF-8> marker on its first line%n", name, Qv::PureString("\0", 1));
                Qv::fatalStop(reason.chars());
            }
            log_shell.log_(Qv::LogWarning, "string list %n: no <UTF-8> marker on its first line, skipped", name);
        } else if (result.cut) {
            log_shell.log_(Qv::LogWarning, "string list %n: keys over 2048 bytes or texts over 2048 characters cut", name);
        }
        // The first file that can be read ends the search, even when it was skipped for its
        // missing marker; the next language is not tried then.
        return;
    }
    log_shell.log_(Qv::LogWarning, "string list %n: no list file, read as empty", baseName);
}

bool StringTable::readMarkerLine(Qv::InputStream& stream)
{
    Qv::String first;
    stream.readLine(first, 1024);
    // The marker may stand anywhere in the line, so a byte order mark before it does no harm.
    return first.firstIndexOf(kMarker) >= 0;
}

StringTable::ListResult StringTable::readList(Qv::InputStream& stream)
{
    ListResult result;
    if (!readMarkerLine(stream))
        return result;
    result.marked = true;
    // Allocated on the heap because its two buffers take 6144 bytes.
    ListParser* parser = new ListParser();
    Qv::s32 c;
    while (stream.read_utf8(c)) {
        // Texts hold 16-bit characters, so a code point beyond that range becomes U+FFFD, the
        // replacement character.
        if (c < 0 || c > 0xFFFF)
            c = 0xFFFD;
        if (parser->feed(c)) {
            addData(parser->key(), parser->text());
            parser->restart();
        }
    }
    // An entry still incomplete when the stream ends is dropped.
    result.cut = parser->wasCut();
    delete parser;
    return result;
}

void StringTable::addData(const Qv::PureString& key, const Qv::PureUcs2& text)
{
    // A linear search, because the entries are not in order while a list is being read. It also
    // lets a list loaded later replace texts of an earlier one.
    for (Data& entry : m_Entries)
        if (entry.key == key) {
            entry.text = text;
            return;
        }
    Data& entry = m_Entries.add();
    entry.key = key;
    entry.text = text;
}

void StringTable::sortEntries()
{
    if (m_Entries.getCount() > 1)
        m_Entries.sort(KeyOrder());
}

Qv::s32 StringTable::getIndex(const Qv::PureString& key) const
{
    return m_Entries.lazyBinarySearch(key, 0, m_Entries.getCount() - 1, KeyOrder());
}

const Qv::Ucs2& StringTable::getData(const Qv::PureString& key) const
{
    const Qv::s32 index = getIndex(key);
    // The reference points into the table, so sorting or loading more entries can change what it
    // refers to.
    return index >= 0 ? m_Entries[index].text : m_Missing;
}

const Qv::Ucs2& StringTable::getData(Qv::s32 index) const
{
    return index >= 0 && index < m_Entries.getCount() ? m_Entries[index].text : m_Empty;
}
