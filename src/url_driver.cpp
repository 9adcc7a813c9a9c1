/*
 * Runs HTTP GETs on one libcurl multi handle without blocking. StartGet sets up an easy handle,
 * adds it to the multi handle and records it in transfers; a process then calls Poll, which moves
 * the transfers on, frees the finished ones and calls their callbacks. The transfers list owns
 * each easy handle and its header list until Poll or CancelAll releases them.
 */
#include "url_driver.h"

#include <curl/curl.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Process.h"
#include "platform_glue.h"

namespace {

// Advances the driver each frame for as long as the program runs.
class cUrlDriverProcess : public PlatformLib::Process {
public:
    cUrlDriverProcess() : PlatformLib::Process(Qv::PureString("UrlDriverProcess"), true) {}
    bool OnWork(double) override
    {
        cUrlDriver::Get().Poll();
        return false;
    }
};

// Returning the full byte count tells libcurl the data was consumed; a smaller count would end the
// transfer with a write error.
size_t dropAnswer(char*, size_t size, size_t count, void*)
{
    return size * count;
}

} // namespace

struct cUrlDriver::Impl {
    CURLM* multi = nullptr;
    struct Transfer {
        CURL* easy;
        curl_slist* headers;
        Done done;
    };
    std::vector<Transfer> transfers;
    std::string caFile;
    PlatformLib::ProcessReference process;
};

cUrlDriver& cUrlDriver::Get()
{
    // Never deleted, so the driver stays usable while other static objects are destroyed at exit.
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
    // The easy handles must leave the multi handle before it is cleaned up.
    CancelAll();
    curl_multi_cleanup(m_impl->multi);
    delete m_impl;
}

void cUrlDriver::SetCaFile(const Qv::PureString& path)
{
    // Read when a request starts, so transfers already running keep their earlier setting.
    m_impl->caFile.assign(path.chars() ? path.chars() : "", static_cast<size_t>(path.length()));
}

bool cUrlDriver::StartGet(const Qv::PureString& address, long timeoutSeconds, Done done)
{
    if (!m_impl->multi || address.length() <= 0)
        return false;
    const std::string url(address.chars(), static_cast<size_t>(address.length()));
    // c_str() would end at an embedded zero byte and request a shortened address.
    if (url.find('\0') != std::string::npos)
        return false;
    CURL* easy = curl_easy_init();
    if (!easy)
        return false;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // libcurl does not copy this list, so it must live as long as the transfer; the URL string is
    // copied and may go out of scope.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // To libcurl a value of 0 means no time limit.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, timeoutSeconds);
    // Keeps libcurl from using signals for its timeouts, which could disturb other threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, dropAnswer);
    if (!m_impl->caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, m_impl->caFile.c_str());
    // On this failure nothing is recorded, so both objects are freed here and done is never
    // called.
    if (curl_multi_add_handle(m_impl->multi, easy) != CURLM_OK) {
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
        return false;
    }
    m_impl->transfers.push_back({easy, headers, std::move(done)});
    // A process the manager has ended (its shutdown) is replaced.
    if (!m_impl->process || m_impl->process->GetState() == PlatformLib::eProcessState::Finished)
        m_impl->process = new cUrlDriverProcess();
    return true;
}

void cUrlDriver::Poll()
{
    if (m_impl->transfers.empty())
        return;
    int running = 0;
    curl_multi_perform(m_impl->multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_impl->multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        // The message is no longer valid once its handle is removed from the multi handle, so the
        // result is copied first.
        const int result = message->data.result;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_multi_remove_handle(m_impl->multi, easy);
        for (size_t i = 0; i < m_impl->transfers.size(); ++i) {
            if (m_impl->transfers[i].easy != easy)
                continue;
            // Moved out and erased before the callback runs, because done may start or cancel
            // requests and so change the vector.
            Impl::Transfer transfer = std::move(m_impl->transfers[i]);
            m_impl->transfers.erase(m_impl->transfers.begin() + static_cast<long>(i));
            curl_slist_free_all(transfer.headers);
            curl_easy_cleanup(easy);
            if (transfer.done)
                transfer.done(status, result);
            break;
        }
    }
}

int cUrlDriver::GetActiveCount() const
{
    return static_cast<int>(m_impl->transfers.size());
}

void cUrlDriver::CancelAll()
{
    for (Impl::Transfer& transfer : m_impl->transfers) {
        curl_multi_remove_handle(m_impl->multi, transfer.easy);
        curl_slist_free_all(transfer.headers);
        curl_easy_cleanup(transfer.easy);
    }
    m_impl->transfers.clear();
}

void PingURL(const Qv::PureString& address)
{
    cUrlDriver::Get().StartGet(address, 10);
}
