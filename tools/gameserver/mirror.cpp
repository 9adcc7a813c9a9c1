/*
 * Serves one folder of files over HTTP under several mirror names, which share the files but may
 * differ in speed and in how they fail. One handler answers with JSON giving a file's size, link
 * and fingerprint; the other streams the file, from a requested offset if there is one. Both take
 * the path after their prefix apart with splitPath, which lets only plain names through. Settings
 * are copied under a mutex, so they can be replaced while requests run, and a download keeps the
 * values it began with.
 */
#include "mirror.h"

#include <openssl/evp.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "base/config.h"
#include "base/stdstring.h"
#include "reportform.h"

namespace GameServerTool {

namespace {

// Names accepted here are joined to the folder path, so a slash, "." and ".." must not pass. Dots
// inside a longer name, as in "a..b", are harmless and allowed.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
               std::string::npos;
}

std::string base64(const unsigned char* bytes, size_t count)
{
    // Four characters for every three bytes begun, plus the zero that EVP_EncodeBlock appends: 32
    // bytes need 4 * 11 + 1 = 45. The resize then drops the zero and leaves 44.
    std::string out(4 * ((count + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(count));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// The caller must make sure that four bytes exist at this position. Each goes through uint8_t so
// that a byte above 127 does not spread its sign over the others.
uint32_t le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

bool readFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// "bytes=N-" as N; -1 when there is no such range.
long long rangeStart(const httplib::Request& request)
{
    if (!request.has_header("Range"))
        return -1;
    const std::string range = request.get_header_value("Range");
    const std::string prefix = "bytes=";
    // Only an open-ended range counts: "bytes=100-" gives 100, while "bytes=100-199" and
    // "bytes=-500" give -1 and are served as if no range had been sent.
    if (range.compare(0, prefix.size(), prefix) != 0 || range.empty() || range.back() != '-')
        return -1;
    const std::string digits = range.substr(prefix.size(), range.size() - prefix.size() - 1);
    // At most 15 digits, so stoll cannot overflow and throw.
    if (digits.empty() || digits.size() > 15 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(digits);
}

} // namespace

// Each list is taken whole or not at all: it is collected in a local container and moved into
// settings only if every entry was valid. A bad list is logged and does not affect the other one.
// An absent entry leaves its setting as it was.
void loadMirrorSettings(const Qv::Config& config, const std::string& path, MirrorSettings& settings,
                        const std::function<void(const std::string&)>& log)
{
    if (const Qv::ConfigValue* v = config.findConfigValue(Qv::PureString("MirrorRates"))) {
        std::map<std::string, int64_t> rates;
        bool valid = true;
        for (Qv::s32 i = 0; valid && i < v->getCount(); ++i) {
            const Qv::ConfigValue& item = (*v)[i];
            const std::string entry = item.isText() ? Qv::stdString(item.getText()) : std::string();
            // "eu-1:50000" splits into the name "eu-1" and the rate 50000. Any further colon ends
            // up in the name, which isPlainName then refuses.
            const size_t colon = entry.rfind(':');
            const std::string name = colon == std::string::npos ? std::string() : entry.substr(0, colon);
            const std::string digits = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
            // The length and digit checks come before stoll, which would throw on other text. A
            // mirror listed twice keeps its last rate.
            valid = isPlainName(name) && !digits.empty() && digits.size() <= 10 &&
                    digits.find_first_not_of("0123456789") == std::string::npos;
            const long long rate = valid ? std::stoll(digits) : 0;
            valid = valid && rate >= 1 && rate <= 1000000000;
            if (valid)
                rates[name] = rate;
        }
        if (valid)
            settings.rates = std::move(rates);
        else
            log(path + ": MirrorRates is not a list of texts \"mirror:bytes per second\", the default stays");
    }
    if (const Qv::ConfigValue* v = config.findConfigValue(Qv::PureString("FailingMirrors"))) {
        std::set<std::string> failing;
        bool valid = true;
        for (Qv::s32 i = 0; valid && i < v->getCount(); ++i) {
            const Qv::ConfigValue& item = (*v)[i];
            valid = item.isText() && isPlainName(Qv::stdString(item.getText()));
            if (valid)
                failing.insert(Qv::stdString(item.getText()));
        }
        if (valid)
            settings.failing = std::move(failing);
        else
            log(path + ": FailingMirrors is not a list of mirror names, the default stays");
    }
}

MirrorContent::MirrorContent(std::string folder) : m_folder(std::move(folder)) {}

void MirrorContent::setSettings(const MirrorSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
}

// Returns a copy, so callers can go on using it without holding the lock.
MirrorSettings MirrorContent::settings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

// In a package the fingerprint follows the three checked words (12 bytes) and 8 more, so it fills
// bytes 20 to 51 and needs a length of at least 52. Any other content gets its SHA-256, also 32
// bytes, so both forms are 44 characters of base64. Empty if the digest fails.
std::string MirrorContent::fingerprintOf(const std::string& bytes)
{
    // A fingerprinted package: magic, type 5, version 3, then the size and
    // the 32 fingerprint bytes.
    if (bytes.size() >= 52 && le32(bytes, 0) == 0xCD1A5651u && le32(bytes, 4) == 5 && le32(bytes, 8) == 3)
        return base64(reinterpret_cast<const unsigned char*>(bytes.data()) + 20, 32);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return std::string();
    return base64(digest, size);
}

bool MirrorContent::splitPath(const std::string& rest, std::string& mirror, std::string& file)
{
    // The mirror is the first segment; a mirror whose files lie in a
    // sub-folder of its address (".../<mirror>/iOS_tov_kor2/DLC/<file>") is
    // the same mirror: the segments between name no folder of ours.
    const size_t slash = rest.find('/');
    const size_t last = rest.rfind('/');
    if (slash == std::string::npos)
        return false;
    mirror = rest.substr(0, slash);
    file = rest.substr(last + 1);
    // Checks the segments between the first and the last slash. For "m1/iOS/DLC/a.bin" the slashes
    // are at 2, 6 and 10, so it looks at "iOS" and "DLC" and stops. In "m1//a.bin" the middle
    // segment is empty, which is refused.
    for (size_t at = slash; at < last;) {
        const size_t next = rest.find('/', at + 1);
        if (!isPlainName(rest.substr(at + 1, next - at - 1)))
            return false;
        at = next;
    }
    return isPlainName(mirror) && isPlainName(file);
}

// An empty result means there is nothing to serve. The file is looked up directly in the folder,
// whichever mirror was named. Passing an error_code makes a failed lookup count as missing instead
// of throwing.
std::string MirrorContent::fileFor(const std::string& rest) const
{
    std::string mirror;
    std::string file;
    if (!splitPath(rest, mirror, file))
        return std::string();
    const std::string path = m_folder + "/" + file;
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

bool MirrorContent::meta(const std::string& rest, const std::string& origin, std::string& body) const
{
    const std::string path = fileFor(rest);
    std::string bytes;
    if (path.empty() || !readFile(path, bytes))
        return false;
    std::string mirror;
    std::string file;
    // The result needs no check, since fileFor has already accepted the same path. The link is
    // built from mirror and file alone, so any sub-folders of the request are dropped from it.
    splitPath(rest, mirror, file);
    body = "{\"size\":\"" + std::to_string(bytes.size()) + "\",\"mediaLink\":\"" + origin + kMirrorFilesPrefix +
           mirror + "/" + file + "\",\"qvfingerprint\":\"" + fingerprintOf(bytes) + "\"}";
    return true;
}

void MirrorContent::attach(ErrorReportForm& form, const std::shared_ptr<MirrorContent>& content)
{
    const std::string metaPrefix = kMirrorMetaPrefix;
    form.addRequestHandler(metaPrefix, [content, metaPrefix](const httplib::Request& request,
                                                             httplib::Response& response) {
        const std::string rest = request.path.substr(metaPrefix.size());
        std::string mirror;
        std::string file;
        if (!splitPath(rest, mirror, file)) {
            response.status = 404;
            return;
        }
        // Tested before the file is looked up, so a failing mirror answers 503 even for a missing
        // file. The download handler below does it the other way round: there a missing file is
        // 404 on any mirror.
        if (content->settings().failingMeta.count(mirror)) {
            response.status = 503;
            return;
        }
        std::string body;
        if (!content->meta(rest, "https://" + request.get_header_value("Host"), body)) {
            response.status = 404;
            return;
        }
        response.status = 200;
        response.set_content(body, "application/json");
    });
    const std::string filesPrefix = kMirrorFilesPrefix;
    form.addRequestHandler(filesPrefix, [content, filesPrefix](const httplib::Request& request,
                                                               httplib::Response& response) {
        const std::string rest = request.path.substr(filesPrefix.size());
        std::string mirror;
        std::string file;
        const std::string path = content->fileFor(rest);
        if (path.empty() || !splitPath(rest, mirror, file)) {
            response.status = 404;
            return;
        }
        // A single copy serves the whole request, so a change of settings halfway cannot mix old
        // and new values.
        const MirrorSettings settings = content->settings();
        if (settings.failing.count(mirror)) {
            response.status = 503;
            return;
        }
        std::error_code error;
        const long long size = static_cast<long long>(std::filesystem::file_size(path, error));
        if (error) {
            response.status = 404;
            return;
        }
        // The ranges are answered here, not by the library.
        long long start = rangeStart(request);
        const_cast<httplib::Request&>(request).ranges.clear();
        // Treated as if no range had been sent: the client gets status 200 and the file from its
        // first byte.
        if (settings.ignoreRange.count(mirror))
            start = -1;
        // For 1000 bytes the last valid start is 999, answered as "bytes 999-999/1000"; 1000 gets
        // 416. Excluding 0 lets "bytes=0-" on an empty file succeed with an empty body.
        if (start >= size && start > 0) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        if (start > 0) {
            response.status = 206;
            response.set_header("Content-Range",
                                "bytes " + std::to_string(start) + "-" + std::to_string(size - 1) + "/" +
                                    std::to_string(size));
        } else {
            start = 0;
            response.status = 200;
        }
        // A rate of 0 means no limit, and a cut of -1 means the transfer is not broken off.
        const auto rateIt = settings.rates.find(mirror);
        const int64_t rate = rateIt == settings.rates.end() ? 0 : rateIt->second;
        const auto cutIt = settings.cutAfter.find(mirror);
        const int64_t cut = cutIt == settings.cutAfter.end() ? -1 : cutIt->second;
        // The provider below runs after this handler has returned and must be copyable, which a
        // file stream is not; hence the shared pointer.
        auto stream = std::make_shared<std::ifstream>(path, std::ios::binary);
        const auto began = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
        response.set_content_provider(
            static_cast<size_t>(size - start), "application/octet-stream",
            [stream, start, rate, cut, began](size_t offset, size_t length, httplib::DataSink& sink) {
                // Returning false aborts the transfer. offset counts from the start of this
                // response, not of the file, so a resumed download gets the full cut again.
                // Without a rate, a cut of 100000 sends 65536 and then 34464 bytes before it
                // stops.
                if (cut >= 0 && static_cast<int64_t>(offset) >= cut)
                    return false;
                size_t chunk = std::min<size_t>(length, 64 * 1024);
                // Pieces of a twentieth of a second keep the flow even: a rate of 100000 gives
                // 5000 bytes at a time, the second piece due 50 ms after the start. At least 1,
                // since rates below 20 would otherwise send nothing and never advance.
                if (rate > 0)
                    chunk = std::min<size_t>(chunk, static_cast<size_t>(std::max<int64_t>(rate / 20, 1)));
                if (cut >= 0)
                    chunk = std::min<size_t>(chunk, static_cast<size_t>(cut - static_cast<int64_t>(offset)));
                if (rate > 0) {
                    // Not ahead of the rate: wait until offset bytes are due.
                    const auto due = *began + std::chrono::microseconds(static_cast<int64_t>(offset) * 1000000 / rate);
                    std::this_thread::sleep_until(due);
                }
                std::vector<char> buffer(chunk);
                stream->seekg(static_cast<std::streamoff>(start + static_cast<long long>(offset)));
                stream->read(buffer.data(), static_cast<std::streamsize>(chunk));
                // The length was announced from the size taken earlier; if the file has shrunk
                // since, the transfer is aborted.
                if (stream->gcount() != static_cast<std::streamsize>(chunk))
                    return false;
                return sink.write(buffer.data(), chunk);
            });
    });
}

} // namespace GameServerTool
