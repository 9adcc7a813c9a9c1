/*
 * Keeps the choice of the table library folder and uses it to bring the table catalogue and the
 * profile up and down around a run. setTableLibraryFolder only records the choice in two
 * file-level variables, so it has to run before startTableHost, which reads them.
 * printTableCatalogue reports what the catalogue holds after that, and stopTableHost comes last.
 */
#include "host_startup.h"

#include <limits.h>
#include <unistd.h>

#include <string>

#include "string_table.h"
#include "_linux/libraryfolder.h"
#include "base/stdstring.h"
#include "base/systemargs.h"
#include "base/utf8util.h"
#include "table_info.h"
#include "table_profile.h"

namespace {

std::string text(const Qv::PureString& s)
{
    return Qv::stdString(s);
}

// UCS-2 as UTF-8.
std::string text(const Qv::PureUcs2& s)
{
    // A first pass measures the text, since one UCS-2 unit can take up to three bytes in UTF-8.
    std::string out(static_cast<size_t>(Qv::Utf8Util::encodedSize(s.units(), s.length())), '\0');
    if (!out.empty())
        Qv::Utf8Util::encode(s.units(), s.length(), out.data(), static_cast<Qv::s32>(out.size()));
    return out;
}

std::string s_LibraryFolder;
bool s_OwnTables = true;

} // namespace

std::string programDataFolder()
{
    // Nothing is put between the parts, so the directory must already end in a slash: "/opt/game/"
    // gives "/opt/game/data/".
    return text(Qv::System::getProgramDirectory()) + "data/";
}

void setTableLibraryFolder(const char* libraryFolder)
{
    s_OwnTables = !libraryFolder;
    if (!libraryFolder) {
        s_LibraryFolder.clear();
    } else if (libraryFolder[0] == '/') {
        s_LibraryFolder = libraryFolder;
    } else {
        char cwd[PATH_MAX];
        // With "packs" and the working directory "/home/me" this gives "/home/me/packs"; if getcwd
        // fails, "./packs".
        s_LibraryFolder = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + libraryFolder;
    }
}

void startTableHost()
{
    const std::string folder = s_OwnTables ? programDataFolder() + "tables" : s_LibraryFolder;
    // Set before the catalogue is read; printTableCatalogue asks the engine for this same folder.
    Qv::setLibraryFolder(Qv::PureString(folder.c_str()));
    initializeTableInfo();
    refreshFsTableInfo();
    TableProfile& profile = TableProfile::Get();
    profile.FillDefaultLocalHighScores();
    profile.HostStarted();
}

void printTableCatalogue(FILE* out)
{
    const Qv::String folder = Qv::getLibraryFolder();
    fprintf(out, "table catalogue of %s: %d table%s\n", text(folder).c_str(), int(tableInfo.getCount()),
            tableInfo.getCount() == 1 ? "" : "s");
    for (const TableInfo& info : tableInfo) {
        fprintf(out, "  [%d] %s (%s), PIT id %d, logic version %u, %s, %s\n", int(info.contextId),
                text(info.name).c_str(), text(info.shortName).c_str(), int(info.PITid), unsigned(info.frondVersion),
                text(info.rootPath).c_str(), info.icon ? "icon loaded" : "no icon");
        // A table without default scores gets no score line.
        if (info.defaultHighScores.count > 0) {
            fprintf(out, "      high scores:");
            for (Qv::s32 i = 0; i < info.defaultHighScores.count; ++i)
                fprintf(out, " %s %lld", text(info.highScoreName(i)).c_str(),
                        static_cast<long long>(info.defaultHighScores.entries[i].score));
            fprintf(out, "\n");
        }
    }
}

void stopTableHost()
{
    // A pending change is saved, and the save runs to its end.
    TableProfile::Get().HostStopping();
    eraseTableInfo(fsTableInfo);
    eraseTableInfo(tableInfo);
    // The start-up's language step, InitAppObject::loadLanguage, created this instance.
    StringTable::destroyInstance();
}
