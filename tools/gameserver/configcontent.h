#pragma once
// The title configurations the server publishes over HTTPS. Every regular
// file named "*.qvp" in its content folder is served under a name that
// carries the MD5 of its bytes, "/config/config_<md5>.qvp" (lower-case hex),
// so a client can tell from the name alone whether it holds that version;
// those bytes are served as they are, so a test can hand out a damaged one.
// The one published (GameConfigURL in client.cfg) is the newest package that
// is a title configuration: one whole package that holds the online
// configuration's booster file. The same folder also holds the table
// packages the download mirrors serve, and a newer table must not become the
// title configuration. The folder is read at each request, so packages may
// be added or replaced while the server runs.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace GameServerTool {

constexpr const char* kConfigPathPrefix = "/config/";
// The member that makes a package a title configuration: the booster file
// the program reads first from the package it downloads.
constexpr const char* kTitleConfigurationMember = "mek_booster_config.cfg";

// The member of a title configuration that lists the scoreboards of the
// title: one board a line, its id and the highest score it takes (decimal,
// at most 2^63 - 1); blank lines and lines starting with '#' are skipped.
constexpr const char* kScoreboardListMember = "scoreboards.txt";

// The scoreboards a title configuration lists. Not listed (no title
// configuration, or one without the member): every board takes scores.
struct ScoreboardList {
    bool listed = false;
    std::map<uint32_t, uint64_t> highest; // board -> highest score
    // What was wrong with the member (empty when it read): a damaged list
    // lists no board, so that nothing is taken on a guess.
    std::string problem;
};
// One member of a package's bytes, stored or compressed, of at most
// mostBytes once decompressed.
enum class PackageMember { Read, Missing, Unreadable };
PackageMember readPackageMember(std::string_view package, const char* name, std::string& text, uint32_t mostBytes);
// Reads the list of a title configuration package's bytes.
ScoreboardList readScoreboardList(std::string_view package);
// Parses the member's text.
ScoreboardList parseScoreboardList(std::string_view text);

// The lower-case hexadecimal MD5 digest of the bytes.
std::string md5Hex(std::string_view bytes);
// True when the bytes are a title configuration: one whole package as the
// program checks a download (format version 3, its stated size and
// fingerprint agree with the bytes, its entry table reads) with the member
// kTitleConfigurationMember inside the file.
bool isTitleConfiguration(std::string_view bytes);

class ConfigContent {
public:
    struct Package {
        std::string file; // the path in the content folder
        std::string md5;
        int64_t modified = 0; // nanoseconds since the epoch
    };
    // Scripted bodies for tests: when it answers true for a request path,
    // its body is served instead of the folder's (a server that hands out
    // damaged or foreign content).
    using Override = std::function<bool(const std::string& path, std::string& body)>;

    explicit ConfigContent(std::string folder);

    const std::string& folder() const { return m_folder; }
    // The "*.qvp" files of the folder, title configurations or not, newest
    // first (then by file name); none when the folder cannot be read.
    std::vector<Package> packages() const;
    // "/config/config_<md5>.qvp" of the newest package that is a title
    // configuration; empty when none is.
    std::string newestPath() const;
    // The scoreboards the newest title configuration lists; read again
    // only when the folder's packages (names, sizes, times) change.
    ScoreboardList scoreboards() const;
    // The path a package is served under.
    static std::string pathFor(const std::string& md5);

    // The body of a GET of the path: true with the package whose MD5 the
    // name carries; false when there is none (the file may have changed
    // since it was listed: its bytes must still have that MD5).
    bool serve(const std::string& path, std::string& body) const;
    void setOverride(Override hook);

private:
    std::string m_folder;
    mutable std::mutex m_mutex;
    Override m_override;
    mutable std::mutex m_boardsMutex;
    mutable std::string m_boardsListing; // the folder as last read for the list
    mutable ScoreboardList m_boards;
};

} // namespace GameServerTool
