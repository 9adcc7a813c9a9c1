/*
 * Runs HTTP transfers on one libcurl multi handle without blocking. Start configures an easy
 * handle, joins it to the multi handle and lists a heap-allocated record for it; a process then
 * calls Poll, which lets libcurl move data. During that work libcurl hands body pieces to a
 * receive function, which passes them on or collects them in the record's reply. Poll afterwards
 * discards transfers cancelled meanwhile, then completes and reports the ended ones. A record is
 * deleted only after its handle has left the multi handle, because libcurl holds pointers into it.
 */
#include "Process/PlatformLib/Net/UrlDriver.h"

#include <curl/curl.h>

#include <cmath>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Process.h"

namespace {

// Advances the driver each frame for as long as the program runs.
class cUrlDriverProcess : public PlatformLib::Process {
public:
    cUrlDriverProcess() : PlatformLib::Process(Qv::PureString("UrlDriverProcess"), true) {}
    bool OnWork(double) override
    {
        cUrlDriver::Get().Poll();
        // False means the work is not over, so the process stays in its work state and polls again
        // on its next step.
        return false;
    }
};

} // namespace

struct cUrlDriver::Impl {
    struct Transfer {
        unsigned id = 0;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        Finished finished;
        // Kept alive for libcurl while the transfer runs.
        std::string body;
        // Filled in two stages: receive adds the body during the transfer, Poll adds status,
        // result and error text at its end.
        Reply reply;
        bool keepBody = false;
        long long bodyLimit = 0;
        std::function<bool(const char*, size_t)> onData;
        std::function<bool(long)> onStatus;
        bool statusTold = false;
        // Cancelled from inside libcurl's work: released once that returns.
        bool cancelled = false;
        // libcurl writes here through a raw pointer, so the record must outlive the easy handle.
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    // Body callback of libcurl, with the Transfer as user pointer. Returning the full byte count
    // continues the transfer; the 0 returned for a non-empty piece makes libcurl end it with a
    // write error.
    static size_t receive(char* data, size_t size, size_t count, void* user)
    {
        Transfer& transfer = *static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (transfer.cancelled)
            return 0;
        // The status is told on the first body piece, so a reply without a body never triggers
        // onStatus. The callback may cancel this very transfer, hence the second look at the flag.
        if (transfer.onStatus && !transfer.statusTold) {
            transfer.statusTold = true;
            long status = 0;
            curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
            if (!transfer.onStatus(status) || transfer.cancelled)
                return 0;
        }
        if (transfer.onData) {
            const bool more = transfer.onData(data, bytes);
            return more && !transfer.cancelled ? bytes : 0;
        }
        if (!transfer.keepBody)
            return bytes;
        // The check comes before the append, so the body never grows past the limit. With a limit
        // of 100 and 90 bytes held, a piece of 10 is kept; one more byte makes 101, drops the
        // whole body and ends the transfer.
        if (static_cast<long long>(transfer.reply.body.size() + bytes) > transfer.bodyLimit) {
            transfer.reply.bodyTooLarge = true;
            transfer.reply.body.clear();
            transfer.reply.body.shrink_to_fit();
            return 0; // libcurl ends the transfer with a write error
        }
        transfer.reply.body.append(data, bytes);
        return bytes;
    }

    // Frees what libcurl holds for a transfer; the caller deletes the record afterwards. The
    // handle leaves the multi handle first, since libcurl may use the header list until then.
    void release(Transfer& transfer)
    {
        curl_multi_remove_handle(multi, transfer.easy);
        curl_slist_free_all(transfer.headers);
        curl_easy_cleanup(transfer.easy);
    }

    CURLM* multi = nullptr;
    // Owned one by one so that libcurl's pointers into them stay valid.
    std::vector<Transfer*> transfers;
    unsigned lastId = 0;
    // Inside curl_multi_perform: libcurl's callbacks may be running, and a
    // handle cannot leave the multi handle then.
    bool performing = false;
    PlatformLib::ProcessReference process;
};

cUrlDriver& cUrlDriver::Get()
{
    // Allocated once and never deleted here, so the driver can still be reached while static
    // objects are being destroyed.
    static cUrlDriver* driver = new cUrlDriver();
    return *driver;
}

cUrlDriver::cUrlDriver() : m_impl(new Impl())
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_impl->multi = curl_multi_init();
}

cUrlDriver::~cUrlDriver()
{
    // The easy handles have to leave the multi handle before it is cleaned up.
    CancelAll();
    curl_multi_cleanup(m_impl->multi);
    delete m_impl;
}

void cUrlDriver::SetCaFile(const Qv::PureString& path)
{
    // One setting serves the TLS channels and these transfers.
    PlatformLib::SetCAFile(path);
}

// Only prepares and queues the transfer; data moves in later Poll calls. When it returns 0,
// nothing stays allocated and finished is never called.
unsigned cUrlDriver::Start(const Request& request, Finished finished)
{
    if (!m_impl->multi || request.address.length() <= 0)
        return 0;
    const std::string url(request.address.chars(), static_cast<size_t>(request.address.length()));
    // libcurl takes the address as a C string and would silently cut it at a zero byte.
    if (url.find('\0') != std::string::npos)
        return 0;
    CURL* easy = curl_easy_init();
    if (!easy)
        return 0;
    auto* transfer = new Impl::Transfer();
    transfer->easy = easy;
    transfer->finished = std::move(finished);
    transfer->keepBody = request.keepBody;
    transfer->bodyLimit = request.bodyLimit;
    transfer->onData = request.onData;
    transfer->onStatus = request.onStatus;
    transfer->body = request.body;
    if (request.noCache) {
        transfer->headers = curl_slist_append(transfer->headers, "Cache-Control: no-cache");
        transfer->headers = curl_slist_append(transfer->headers, "Pragma: no-cache");
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (request.post) {
        const std::string contentType = "Content-Type: " + request.contentType;
        transfer->headers = curl_slist_append(transfer->headers, contentType.c_str());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the data, so it must point into the record
        // and not into the caller's request. The explicit size below lets the body contain zero
        // bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->body.size()));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    for (const std::string& line : request.headerLines)
        transfer->headers = curl_slist_append(transfer->headers, line.c_str());
    if (request.stallSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
    }
    if (transfer->headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    // NaN, infinite, zero and negative limits become 30 seconds. Rounding up keeps tiny limits
    // alive: 0.0004 s gives 1 ms, whereas 0 would mean no limit to libcurl.
    const double limit = std::isfinite(request.timeLimit) && request.timeLimit > 0.0 ? request.timeLimit : 30.0;
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(limit * 1000.0)));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (request.followRedirects) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    }
    // Lets libcurl refuse a reply whose announced length is too large before its body arrives;
    // receive catches those without a length. A bodyLimit of 0 means unlimited to libcurl, but
    // receive still refuses the first byte.
    if (request.keepBody && !request.onData)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.bodyLimit));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::receive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    // libcurl copies the text; its built-in system path stays trusted beside it.
    const Qv::String caSetting = PlatformLib::GetCAFile();
    const std::string caFile(caSetting.chars() ? caSetting.chars() : "", static_cast<size_t>(caSetting.length()));
    if (!caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
    // The handle never joined the multi handle here, so it is freed directly instead of through
    // release.
    if (curl_multi_add_handle(m_impl->multi, easy) != CURLM_OK) {
        curl_slist_free_all(transfer->headers);
        curl_easy_cleanup(easy);
        delete transfer;
        return 0;
    }
    // 0 is reserved for failure, so the counter skips it when it wraps: 4294967295 is followed by
    // 1.
    if (++m_impl->lastId == 0)
        ++m_impl->lastId;
    transfer->id = m_impl->lastId;
    m_impl->transfers.push_back(transfer);
    // A process the manager has ended (its shutdown) is replaced.
    if (!m_impl->process || m_impl->process->GetState() == PlatformLib::eProcessState::Finished)
        m_impl->process = new cUrlDriverProcess();
    return transfer->id;
}

bool cUrlDriver::StartGet(const Qv::PureString& address, long timeoutSeconds, Done done)
{
    Request request;
    request.address = Qv::String(address);
    request.timeLimit = static_cast<double>(timeoutSeconds);
    request.noCache = true;
    Finished finished;
    // An empty done must leave finished empty too; wrapped in the lambda it would look callable
    // and throw when the transfer ends.
    if (done)
        finished = [done = std::move(done)](Reply& reply) { done(reply.status, reply.result); };
    return Start(request, std::move(finished)) != 0;
}

// Outside curl_multi_perform the transfer is freed at once; inside it is only marked, because its
// handle cannot be removed then. An unknown id matches nothing and has no effect.
void cUrlDriver::Cancel(unsigned id)
{
    for (size_t i = 0; i < m_impl->transfers.size(); ++i) {
        Impl::Transfer* transfer = m_impl->transfers[i];
        if (transfer->id != id)
            continue;
        if (m_impl->performing) {
            // Its callback ends the transfer at the next piece; Poll lets it go.
            transfer->cancelled = true;
            transfer->finished = nullptr;
            return;
        }
        m_impl->transfers.erase(m_impl->transfers.begin() + static_cast<long>(i));
        m_impl->release(*transfer);
        delete transfer;
        return;
    }
}

void cUrlDriver::Poll()
{
    if (m_impl->transfers.empty())
        return;
    int running = 0;
    m_impl->performing = true;
    curl_multi_perform(m_impl->multi, &running);
    m_impl->performing = false;
    // Runs before the completion messages are read: removing a handle also discards its pending
    // message, so a transfer cancelled in the same step it completed is not reported. After an
    // erase the index stays, as the next entry has moved into its place.
    for (size_t i = 0; i < m_impl->transfers.size();) {
        Impl::Transfer* transfer = m_impl->transfers[i];
        if (!transfer->cancelled) {
            ++i;
            continue;
        }
        m_impl->transfers.erase(m_impl->transfers.begin() + static_cast<long>(i));
        m_impl->release(*transfer);
        delete transfer;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_impl->multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Both values are copied out now because the message becomes invalid once release removes
        // the handle.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        for (size_t i = 0; i < m_impl->transfers.size(); ++i) {
            Impl::Transfer* transfer = m_impl->transfers[i];
            if (transfer->easy != easy)
                continue;
            // Off the list before the report, so finished no longer counts this transfer as
            // active, and cancelling its id from there does nothing.
            m_impl->transfers.erase(m_impl->transfers.begin() + static_cast<long>(i));
            Reply& reply = transfer->reply;
            reply.result = static_cast<int>(result);
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
            if (result != CURLE_OK) {
                reply.body.clear();
                // This is the refusal by announced length; when receive hits the limit itself, the
                // result is a write error and the flag is already set.
                if (result == CURLE_FILESIZE_EXCEEDED)
                    reply.bodyTooLarge = true;
                reply.errorText = curl_easy_strerror(result);
                if (transfer->errorBuffer[0])
                    reply.errorText += std::string(": ") + transfer->errorBuffer;
            }
            m_impl->release(*transfer);
            // The report may start or cancel transfers: the list is not
            // walked any more for this message.
            if (transfer->finished)
                transfer->finished(reply);
            delete transfer;
            break;
        }
    }
}

// Includes transfers cancelled during libcurl's work until Poll has removed them.
int cUrlDriver::GetActiveCount() const
{
    return static_cast<int>(m_impl->transfers.size());
}

void cUrlDriver::CancelAll()
{
    std::vector<Impl::Transfer*> transfers;
    // The list is emptied first, so it never holds a pointer to a record that is being deleted.
    transfers.swap(m_impl->transfers);
    for (Impl::Transfer* transfer : transfers) {
        m_impl->release(*transfer);
        delete transfer;
    }
}
