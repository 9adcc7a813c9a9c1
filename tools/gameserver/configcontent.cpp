/*
 * Publishes the packages of a folder under paths made from the MD5 of their bytes, and picks the
 * newest title configuration for its path and its scoreboard list. packages() reads and hashes the
 * folder's files and sorts them newest first; newestPath(), scoreboards() and serve() walk that
 * list and read a file again before using it, since it may have changed in between. The free
 * functions work on bytes in memory and touch no files. One mutex guards the override hook, a
 * second the cached scoreboard list.
 */
#include "configcontent.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <iterator>
#include <filesystem>
#include <system_error>

#include "base/memoryinputstream.h"
#include "base/qvp.h"
#include "base/qvzinputstream.h"
#include "crypto.h"

namespace GameServerTool {

namespace {

constexpr const char* kNameStart = "config_";
// Used both as the file extension packages must have and as the end of the served path. serve()
// counts it as 4 characters, so a different length means changing that number too.
constexpr const char* kNameEnd = ".qvp";

// Checks the length as well as the digits: exactly 32, the size of an MD5 digest of 16 bytes in
// hexadecimal.
bool isLowerHex(std::string_view text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

// Empty when OpenSSL cannot compute the digest; packages() leaves such a file out.
std::string md5Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1)
        return std::string();
    return toHex(std::string_view(reinterpret_cast<const char*>(digest), size));
}

// Runs from cheap to costly: size, stated package size, entry table, then the fingerprint over the
// bytes. Each step opens its own stream, so it starts at byte 0 wherever the previous reader
// stopped.
bool isTitleConfiguration(std::string_view bytes)
{
    // The streams take a signed 32-bit length, so 2147483647 bytes is the most that survives the
    // cast below.
    if (bytes.empty() || bytes.size() > 0x7FFFFFFFu)
        return false;
    const auto size = static_cast<Qv::s32>(bytes.size());
    Qv::QvpMeta stated;
    {
        Qv::MemoryInputStream stream(bytes.data(), size);
        if (!Qv::readQvpMeta(stated, stream) || stated.packageSize != bytes.size())
            return false;
    }
    // The entry table before the fingerprint: a table package, the usual
    // other file of the folder, is told apart without hashing all of it.
    {
        Qv::MemoryInputStream stream(bytes.data(), size);
        Qv::QvpHeader header;
        Qv::QvpHeader::Entry member;
        if (!header.read(stream) || !header.findEntry(Qv::PureString(kTitleConfigurationMember), member) ||
            !header.isReadable(member))
            return false;
    }
    Qv::QvpMeta computed;
    Qv::MemoryInputStream stream(bytes.data(), size);
    if (!Qv::calculateQvpFingerprint(computed, stream))
        return false;
    return std::equal(std::begin(stated.fingerprint), std::end(stated.fingerprint), std::begin(computed.fingerprint));
}

// All or nothing: the first bad line empties the list and names its number. listed is set before
// any line is read, so an empty text is a list without boards, not a missing list.
ScoreboardList parseScoreboardList(std::string_view text)
{
    ScoreboardList list;
    list.listed = true;
    size_t lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line feed; the rest then becomes empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        // Dropping "\r" lets files with Windows line ends read the same. With the trailing blanks
        // gone, a gap found below is always followed by a second field.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const size_t gap = line.find_first_of(" \t");
        const std::string_view id = line.substr(0, gap);
        std::string_view highest = gap == std::string_view::npos ? std::string_view() : line.substr(gap);
        while (!highest.empty() && (highest.front() == ' ' || highest.front() == '\t'))
            highest.remove_prefix(1);
        uint32_t board = 0;
        uint64_t score = 0;
        const auto [idEnd, idError] = std::from_chars(id.data(), id.data() + id.size(), board);
        const auto [scoreEnd, scoreError] = std::from_chars(highest.data(), highest.data() + highest.size(), score);
        // from_chars skips no blanks and takes no plus sign, and it reports overflow. Comparing
        // the end pointers refuses leftovers: in "7 5000 x" the score stops after 5000, short of
        // the end of "5000 x", so the line is bad.
        if (id.empty() || highest.empty() || idError != std::errc() || idEnd != id.data() + id.size() ||
            scoreError != std::errc() || scoreEnd != highest.data() + highest.size() ||
            score > uint64_t(std::numeric_limits<int64_t>::max())) {
            list.highest.clear();
            list.problem = "line " + std::to_string(lineNumber) + " is not a board id and a highest score";
            return list;
        }
        // When a board id appears twice, the later line wins.
        list.highest[board] = score;
    }
    return list;
}

// text is cleared first, so it holds something only when the result is Read. Missing also covers a
// package whose header does not read; Unreadable means the entry exists but its contents cannot be
// had.
PackageMember readPackageMember(std::string_view package, const char* name, std::string& text, uint32_t mostBytes)
{
    text.clear();
    if (package.empty() || package.size() > 0x7FFFFFFFu)
        return PackageMember::Missing;
    Qv::MemoryInputStream stream(package.data(), static_cast<Qv::s32>(package.size()));
    Qv::QvpHeader header;
    Qv::QvpHeader::Entry member;
    if (!header.read(stream) || !header.findEntry(Qv::PureString(name), member))
        return PackageMember::Missing;
    // The size limit is tested before the buffer is allocated, so an entry that states a huge size
    // costs no memory.
    if (!header.isReadable(member) || member.isDelta() || member.getKind() > 4 || member.size > mostBytes)
        return PackageMember::Unreadable;
    if (member.getKind() == 0) {
        text.assign(package.substr(member.offset, member.size));
        return PackageMember::Read;
    }
    Qv::MemoryInputStream source(package.data(), static_cast<Qv::s32>(package.size()));
    if (!source.seekSet(member.offset))
        return PackageMember::Unreadable;
    Qv::QvzInputStream qvz;
    qvz.setStream(&source, static_cast<Qv::s32>(member.size), member.flags);
    text.assign(member.size, '\0');
    size_t done = 0;
    // One read may return less than asked for, so it repeats until the stated size is reached. If
    // the stream ends early, the partial text is thrown away below.
    while (done < text.size()) {
        const Qv::s32 got = qvz.read(text.data() + done, static_cast<Qv::s32>(text.size() - done));
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    if (done != text.size()) {
        text.clear();
        return PackageMember::Unreadable;
    }
    return PackageMember::Read;
}

ScoreboardList readScoreboardList(std::string_view package)
{
    // The member's text is a few lines; anything much larger is no list.
    std::string text;
    switch (readPackageMember(package, kScoreboardListMember, text, 1u << 20)) {
    case PackageMember::Read:
        return parseScoreboardList(text);
    // A missing member gives listed = false, which leaves every board open. A member that is there
    // but unreadable gives listed = true with no boards, which closes them all; the two must not
    // be merged.
    case PackageMember::Missing:
        return ScoreboardList();
    case PackageMember::Unreadable:
        break;
    }
    ScoreboardList damaged;
    damaged.listed = true;
    damaged.problem = "the member cannot be read";
    return damaged;
}

ConfigContent::ConfigContent(std::string folder) : m_folder(std::move(folder)) {}

// Every call reads and hashes all matching files, so its cost grows with the folder's contents.
// Files that cannot be read are left out.
std::vector<ConfigContent::Package> ConfigContent::packages() const
{
    namespace fs = std::filesystem;
    std::vector<Package> out;
    std::error_code ec;
    fs::directory_iterator it(m_folder, ec);
    if (ec)
        return out;
    for (const fs::directory_entry& entry : it) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entry.path().extension() != kNameEnd)
            continue;
        std::string bytes;
        if (!readWholeFile(entry.path().string(), bytes))
            continue;
        const fs::file_time_type time = entry.last_write_time(entryError);
        Package p;
        p.file = entry.path().string();
        p.md5 = md5Hex(bytes);
        p.modified = entryError ? 0
                                : std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
        if (!p.md5.empty())
            out.push_back(std::move(p));
    }
    // Equal times fall back to the path, so the order does not depend on how the directory happens
    // to be listed.
    std::sort(out.begin(), out.end(), [](const Package& a, const Package& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.file < b.file;
    });
    return out;
}

std::string ConfigContent::pathFor(const std::string& md5)
{
    return std::string(kConfigPathPrefix) + kNameStart + md5 + kNameEnd;
}

std::string ConfigContent::newestPath() const
{
    // Newest first, so the first package that passes is the answer. Newer table packages fail the
    // check and are passed over, as is a file that has vanished since the listing.
    for (const Package& p : packages()) {
        // Named by the digest of the bytes that were checked, should the
        // file have been replaced since it was listed.
        std::string bytes;
        if (readWholeFile(p.file, bytes) && isTitleConfiguration(bytes))
            return pathFor(md5Hex(bytes));
    }
    return std::string();
}

ScoreboardList ConfigContent::scoreboards() const
{
    namespace fs = std::filesystem;
    // The folder's packages by name, size and time: the list is read again
    // only after one of them changed.
    std::vector<std::string> listing;
    std::error_code ec;
    // Uses the increment that reports through ec, so an error during the walk ends it instead of
    // throwing.
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || it->path().extension() != kNameEnd)
            continue;
        const auto size = it->file_size(entryError);
        const auto time = it->last_write_time(entryError);
        listing.push_back(it->path().filename().string() + '\n' + std::to_string(size) + '\n' +
                          std::to_string(time.time_since_epoch().count()));
    }
    // Directory order is unspecified; without sorting, an unchanged folder could give a different
    // signature and force a new read.
    std::sort(listing.begin(), listing.end());
    std::string signature;
    for (const std::string& line : listing)
        signature += line + '\n';
    // Held while the list is read again, so other callers wait and then find the fresh copy.
    // packages() takes no lock, so calling it from here cannot deadlock.
    std::lock_guard<std::mutex> lock(m_boardsMutex);
    // An empty signature does not count as a match, because m_boardsListing is also empty before
    // the first read.
    if (!signature.empty() && signature == m_boardsListing)
        return m_boards;
    // Reset first, so that the old list does not live on when no title configuration is left.
    m_boards = ScoreboardList();
    for (const Package& p : packages()) {
        std::string bytes;
        if (readWholeFile(p.file, bytes) && isTitleConfiguration(bytes)) {
            m_boards = readScoreboardList(bytes);
            break;
        }
    }
    // Stores the signature taken before the files were read. If one changed meanwhile, the next
    // call sees a different signature and reads again.
    m_boardsListing = signature;
    return m_boards;
}

bool ConfigContent::serve(const std::string& path, std::string& body) const
{
    {
        // The hook runs with m_mutex held, so it must not call serve() or setOverride() on this
        // object.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_override && m_override(path, body))
            return true;
    }
    const std::string start = std::string(kConfigPathPrefix) + kNameStart;
    const std::string_view name(path);
    // The start is 15 characters, so a valid path has 15 + 32 + 4 = 51. Testing the length first
    // keeps the later substr calls in range.
    if (name.size() != start.size() + 32 + 4 || name.substr(0, start.size()) != start ||
        name.substr(name.size() - 4) != kNameEnd)
        return false;
    const std::string_view md5 = name.substr(start.size(), 32);
    if (!isLowerHex(md5))
        return false;
    // The requested name is only compared with digests and is not used to open a file. If two
    // files hold the same bytes and one can no longer be read, the other is tried.
    for (const Package& p : packages()) {
        if (p.md5 != md5)
            continue;
        std::string bytes;
        if (readWholeFile(p.file, bytes) && md5Hex(bytes) == md5) {
            body = std::move(bytes);
            return true;
        }
    }
    return false;
}

// An empty function removes the hook, since serve() tests it before calling. The lock makes this
// wait for a hook that is still running.
void ConfigContent::setOverride(Override hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_override = std::move(hook);
}

} // namespace GameServerTool
