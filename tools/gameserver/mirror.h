#pragma once
// The files of the content folder offered as download mirrors on the HTTPS
// side. One server acts as any number of mirrors, told apart by the first
// path segment:
//   GET /mirror/<mirror>/<file>?qd=&qs=&qq=  the meta reply, a JSON object of
//       "size", "mediaLink" and "qvfingerprint" (the base64 of the package
//       header's fingerprint for fingerprinted packages, else the base64
//       SHA-256 of the content);
//   GET /mirror-files/<mirror>/<file>        the bytes, honouring
//       "Range: bytes=N-" with 206 and Content-Range.
// Settings per mirror make it slow (a byte rate), failing (503 to every
// transfer), deaf to ranges (200 and the whole file) or cut (the connection
// ends after some bytes), so tests and tools can play several mirrors of
// different quality. File names are plain names inside the folder.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Qv {
class Config;
} // namespace Qv

namespace GameServerTool {

class ErrorReportForm;

constexpr const char* kMirrorMetaPrefix = "/mirror/";
constexpr const char* kMirrorFilesPrefix = "/mirror-files/";

struct MirrorSettings {
    // Bytes per second a mirror sends at most (missing or 0: no limit).
    std::map<std::string, int64_t> rates;
    // Mirrors whose transfers answer 503.
    std::set<std::string> failing;
    // Mirrors whose meta requests answer 503.
    std::set<std::string> failingMeta;
    // Mirrors that answer a range request with 200 and the whole file.
    std::set<std::string> ignoreRange;
    // Mirrors whose transfers end after this many bytes of the reply.
    std::map<std::string, int64_t> cutAfter;
};

// Reads "MirrorRates" (a list of texts "mirror:bytes per second", the rate
// from 1 to 1e9) and "FailingMirrors" (a list of mirror names) of the
// settings file. An invalid value keeps the default, with one log line
// naming the file and the key.
void loadMirrorSettings(const Qv::Config& config, const std::string& path, MirrorSettings& settings,
                        const std::function<void(const std::string&)>& log);

class MirrorContent {
public:
    explicit MirrorContent(std::string folder);

    void setSettings(const MirrorSettings& settings);
    MirrorSettings settings() const;

    // The fingerprint the meta reply announces for these bytes.
    static std::string fingerprintOf(const std::string& bytes);
    // "<mirror>" and "<file>" of a path after one of the prefixes; false for
    // anything that is not a plain name.
    static bool splitPath(const std::string& rest, std::string& mirror, std::string& file);

    // The meta reply for the path after the meta prefix; origin is
    // "https://host:port" as the client reached it. False: no such file.
    bool meta(const std::string& rest, const std::string& origin, std::string& body) const;
    // The folder path of the file a transfer names, empty when there is none.
    std::string fileFor(const std::string& rest) const;

    // Serves both prefixes on the form (before the form starts).
    static void attach(ErrorReportForm& form, const std::shared_ptr<MirrorContent>& content);

private:
    std::string m_folder;
    mutable std::mutex m_mutex;
    MirrorSettings m_settings;
};

} // namespace GameServerTool
