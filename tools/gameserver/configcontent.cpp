#include "configcontent.h"

#include <openssl/evp.h>

#include <algorithm>
#include <iterator>
#include <filesystem>
#include <system_error>

#include "base/memoryinputstream.h"
#include "base/qvp.h"
#include "crypto.h"

namespace GameServerTool {

namespace {

constexpr const char* kNameStart = "config_";
constexpr const char* kNameEnd = ".qvp";

bool isLowerHex(std::string_view text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

std::string md5Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1)
        return std::string();
    return toHex(std::string_view(reinterpret_cast<const char*>(digest), size));
}

bool isTitleConfiguration(std::string_view bytes)
{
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

ConfigContent::ConfigContent(std::string folder) : m_folder(std::move(folder)) {}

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
    for (const Package& p : packages()) {
        // Named by the digest of the bytes that were checked, should the
        // file have been replaced since it was listed.
        std::string bytes;
        if (readWholeFile(p.file, bytes) && isTitleConfiguration(bytes))
            return pathFor(md5Hex(bytes));
    }
    return std::string();
}

bool ConfigContent::serve(const std::string& path, std::string& body) const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_override && m_override(path, body))
            return true;
    }
    const std::string start = std::string(kConfigPathPrefix) + kNameStart;
    const std::string_view name(path);
    if (name.size() != start.size() + 32 + 4 || name.substr(0, start.size()) != start ||
        name.substr(name.size() - 4) != kNameEnd)
        return false;
    const std::string_view md5 = name.substr(start.size(), 32);
    if (!isLowerHex(md5))
        return false;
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

void ConfigContent::setOverride(Override hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_override = std::move(hook);
}

} // namespace GameServerTool
