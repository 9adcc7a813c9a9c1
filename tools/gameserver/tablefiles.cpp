/*
 * Answers requests for package files with a framed reply: magic, header length, header text and,
 * for a file request, the bytes from an offset on. attach registers a POST handler that hands the
 * body to reply, which parses it with TableFileJsonReader, records it, looks up the packages and
 * builds the frame. The settings can then distort the frame or its status. One mutex guards the
 * settings and the recorded requests; files are read without holding it.
 */
#include "tablefiles.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "base/crc32.h"
#include "reportform.h"

namespace GameServerTool {

namespace {

// A reader of the JSON values a request holds.
class TableFileJsonReader {
public:
    explicit TableFileJsonReader(const std::string& text) : m_text(text) {}

    // Reads the whole body as one object and refuses any key it does not know. A repeated key
    // overwrites the earlier value. A comma before the closing brace fails, because another key
    // must follow it.
    bool object(TableFileRequest& request)
    {
        bool haveProduct = false;
        bool haveOffset = false;
        if (!take('{'))
            return false;
        // An empty object lacks both required keys.
        if (take('}'))
            return false;
        do {
            std::string key;
            if (!string(key) || !take(':'))
                return false;
            if (key == "productId") {
                request.products.clear();
                if (peek('[')) {
                    take('[');
                    // An empty list passes the parser; reply then answers it with "badrequest".
                    if (!take(']')) {
                        do {
                            std::string name;
                            if (!string(name))
                                return false;
                            request.products.push_back(name);
                        } while (take(','));
                        if (!take(']'))
                            return false;
                    }
                } else {
                    std::string name;
                    if (!string(name))
                        return false;
                    request.products.push_back(name);
                }
                haveProduct = true;
            } else if (key == "offset") {
                // Refusing negative offsets here lets reply convert the offset to unsigned without
                // changing its value.
                if (!number(request.offset) || request.offset < 0)
                    return false;
                haveOffset = true;
            } else if (key == "fileSizeOnly") {
                int64_t value = 0;
                if (!number(value))
                    return false;
                request.sizeOnly = value != 0;
            } else {
                return false;
            }
        } while (take(','));
        // Only blanks may follow the closing brace.
        return take('}') && blanks() == m_text.size() && haveProduct && haveOffset;
    }

private:
    // peek, take and number go through here, so blanks are allowed between tokens. string reads
    // its characters directly and keeps the blanks inside a text.
    size_t blanks()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
        return m_at;
    }
    bool peek(char c) { return blanks() < m_text.size() && m_text[m_at] == c; }
    bool take(char c)
    {
        if (!peek(c))
            return false;
        ++m_at;
        return true;
    }
    bool number(int64_t& value)
    {
        blanks();
        const size_t start = m_at;
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
        // At most 18 characters, sign included, always fit an int64_t. A fraction is not read:
        // "1.5" gives 1, and object then refuses the body at the point.
        if (m_at == start || m_at - start > 18)
            return false;
        value = std::strtoll(m_text.substr(start, m_at - start).c_str(), nullptr, 10);
        return true;
    }
    static int hex(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    }
    // The code comes from four hex digits, so it is at most 0xFFFF and three bytes are enough. For
    // example 0xE9 becomes 0xC3 0xA9.
    void utf8(unsigned code, std::string& out)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // Appends to out without clearing it, so callers pass an empty string. A text that ends before
    // its closing quote is refused.
    bool string(std::string& out)
    {
        if (!take('"'))
            return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            // The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from being
            // taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            const char e = m_text[m_at++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (m_at + 4 > m_text.size())
                    return false;
                unsigned code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hex(m_text[m_at++]);
                    if (digit < 0)
                        return false;
                    code = code * 16 + static_cast<unsigned>(digit);
                }
                utf8(code, out);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // Only a reference: the body must outlive the reader.
    const std::string& m_text;
    size_t m_at = 0;
};

bool isPlainProductName(const std::string& name)
{
    // Without slashes or a leading dot, the name stays a single entry of the content folder. 250
    // characters plus ".qvp" make 254, within the usual limit of 255 for a file name.
    if (name.empty() || name[0] == '.' || name.size() > 250)
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

bool readPackageFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    // An empty file gives empty bytes and still counts as found.
    bytes = out.str();
    return true;
}

void putTableFileU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

bool parseTableFileRequest(const std::string& body, TableFileRequest& request)
{
    request = TableFileRequest();
    TableFileJsonReader reader(body);
    return reader.object(request);
}

TableFileContent::TableFileContent(std::string folder) : m_folder(std::move(folder)) {}

void TableFileContent::setSettings(const TableFileSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
}

TableFileSettings TableFileContent::settings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

std::vector<TableFileRequest> TableFileContent::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::string TableFileContent::reply(const std::string& body)
{
    TableFileRequest request;
    const bool parsed = parseTableFileRequest(body, request);
    if (parsed) {
        // The lock ends with this block. settings() below takes the same mutex, which is not
        // recursive, so holding it longer would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }
    const TableFileSettings settings = this->settings();
    std::string status = "ok";
    uint64_t size = 0;
    std::string file;
    // A size query may name several packages, a file request exactly one.
    if (!parsed || request.products.empty() || (!request.sizeOnly && request.products.size() != 1)) {
        status = "badrequest";
    } else {
        for (const std::string& product : request.products) {
            std::string bytes;
            // One missing package fails the whole query. The sum so far is not sent, because the
            // size is written only for "ok".
            if (!isPlainProductName(product) || !readPackageFile(m_folder + "/" + product + ".qvp", bytes)) {
                status = "notfound";
                break;
            }
            size += bytes.size();
            if (!request.sizeOnly)
                file = std::move(bytes);
        }
    }
    // An offset equal to the size is allowed and sends no bytes. For a file of 100 bytes, 100
    // passes and 101 does not; append would throw for the latter.
    if (status == "ok" && !request.sizeOnly && static_cast<uint64_t>(request.offset) > size)
        status = "badoffset";
    // Replaces only "ok", so a real error stays visible. The reply then carries neither size nor
    // bytes.
    if (status == "ok" && !settings.status.empty())
        status = settings.status;
    std::string header = "status = " + status + "\n";
    if (status == "ok") {
        header += "size = " + std::to_string(size) + "\n";
        if (!request.sizeOnly) {
            // Covers the whole file even when the offset is above 0, so a client that resumes can
            // check the joined result.
            uint32_t crc = Qv::crc32(file.data(), static_cast<Qv::s32>(file.size()));
            if (settings.wrongCrc)
                crc ^= 1u;
            header += "crc = " + std::to_string(crc) + "\n";
        }
    }
    std::string out;
    putTableFileU32(out, settings.wrongMagic ? 0xAF173991u : 0xAF173990u);
    if (settings.hugeHeaderLength) {
        putTableFileU32(out, 0xFFFFFFFFu);
        return out;
    }
    putTableFileU32(out, static_cast<uint32_t>(header.size()));
    out += header;
    if (status == "ok" && !request.sizeOnly)
        out.append(file, static_cast<size_t>(request.offset), std::string::npos);
    return out;
}

void TableFileContent::attach(ErrorReportForm& form, const std::shared_ptr<TableFileContent>& content)
{
    form.addPostHandler(kTableFilesPath, [content](const httplib::Request& request, httplib::Response& response) {
        // The bytes are shared with the provider, which runs after this handler has returned. The
        // chunk size is read once, so a change of settings does not affect a reply under way.
        auto bytes = std::make_shared<std::string>(content->reply(request.body));
        const size_t chunk = content->settings().chunk;
        response.status = 200;
        response.set_content_provider(bytes->size(), "application/octet-stream",
                                      [bytes, chunk](size_t offset, size_t length, httplib::DataSink& sink) {
                                          // The provider is called again with the advanced offset
                                          // until all is sent: with a chunk of 8, a reply of 20
                                          // bytes goes out as 8, 8 and 4.
                                          const size_t piece = chunk > 0 ? std::min(chunk, length) : length;
                                          if (chunk > 0)
                                              std::this_thread::sleep_for(std::chrono::microseconds(200));
                                          return sink.write(bytes->data() + offset, piece);
                                      });
    });
}

} // namespace GameServerTool
