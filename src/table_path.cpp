/*
 * Checks file names that come from data and joins them to a table's path or to a package folder.
 * Both joins run their name test first and empty the output path when it fails, so a caller that
 * overlooks the false result holds no half-built path. The tests are purely textual: nothing here
 * asks the disk whether a file exists.
 */
#include "table_path.h"

#include "base/format.h"
#include "base/log.h"
#include "base/stdstring.h"

#include <filesystem>
#include <string>

Qv::Log log_table(Qv::log, Qv::PureString("table"), Qv::LogNotice);

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

bool isPlainTableFileName(const Qv::PureString& name)
{
    const Qv::s32 n = name.length();
    if (n <= 0 || isSeparator(name[0]))
        return false;
    Qv::s32 segmentStart = 0;
    // Runs one step past the end so that the last segment is tested too: in "a/.." the step i = 4
    // finds a segment of length 2 starting at 2, and both its characters are dots. A name such as
    // "a..b" passes, being one segment of four.
    for (Qv::s32 i = 0; i <= n; ++i) {
        if (i < n && (name[i] == '|' || name[i] == '\0'))
            return false;
        if (i == n || isSeparator(name[i])) {
            if (i - segmentStart == 2 && name[segmentStart] == '.' && name[segmentStart + 1] == '.')
                return false;
            segmentStart = i + 1;
        }
    }
    return true;
}

bool joinTableFileName(const Qv::PureString& base, const Qv::PureString& name, Qv::String& path)
{
    if (!isPlainTableFileName(name)) {
        path.clear();
        log_table.log_(Qv::LogWarning, "%n: the name \"%n\" is not a plain relative file name; taken as missing", base,
                       name);
        return false;
    }
    // No separator is put between the two, so base must already end in its slash or '|'.
    path.format("%n%n", base, name);
    return true;
}

bool isPlainPackageFileName(const Qv::PureString& name)
{
    static const char extension[] = ".qvp";
    const Qv::s32 n = name.length();
    const Qv::s32 extensionLength = static_cast<Qv::s32>(sizeof extension - 1);
    // The extension alone is no name: ".qvp" has length 4 and fails the first test.
    if (n <= extensionLength || n > 255 || name[0] == '.')
        return false;
    for (Qv::s32 i = 0; i < n; ++i) {
        const char c = name[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain)
            return false;
    }
    for (Qv::s32 i = 0; i < extensionLength; ++i)
        if (name[n - extensionLength + i] != extension[i])
            return false;
    return true;
}

bool joinPackageFilePath(const Qv::PureString& folder, const Qv::PureString& fileName, Qv::String& path)
{
    path.clear();
    if (folder.isEmpty() || !isPlainPackageFileName(fileName))
        return false;
    std::string folderText = Qv::stdString(folder);
    // A trailing slash would survive normalising as an empty last part, and base would then never
    // equal the parent path below. The size test keeps a lone "/" for the root folder.
    while (folderText.size() > 1 && folderText.back() == '/')
        folderText.pop_back();
    const std::filesystem::path base = std::filesystem::path(folderText).lexically_normal();
    const std::filesystem::path joined = (base / Qv::stdString(fileName)).lexically_normal();
    // A plain name cannot leave the folder; the check keeps that true
    // whatever the name rule becomes.
    if (joined.parent_path() != base)
        return false;
    const std::string text = joined.string();
    path = Qv::String(text.data(), static_cast<Qv::s32>(text.size()));
    return true;
}

Qv::String tablePackageFileOf(const Qv::PureString& dataPath)
{
    const Qv::s32 bar = dataPath.lastIndexOf(Qv::PureString("|"));
    // Covers a path without a bar and one that starts with its only bar, where no package name
    // would be left.
    if (bar <= 0)
        return Qv::String();
    return Qv::String(dataPath.sub(0, bar));
}
