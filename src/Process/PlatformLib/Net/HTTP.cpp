/*
 * Carries one HTTP request from a process step to the shared URL driver and back. The first OnWork
 * logs the address, builds the driver request and starts it; later steps only look at m_Step,
 * which OnReply moves to Received or Failed when the driver calls back. Errors are recorded in
 * OnReply, while a good status is published by the next OnWork, so the process ends on a step
 * after its outcome is known. The driver's callback holds a reference to the request, which is why
 * dropping a transfer has to mind the object's lifetime.
 */
#include "Process/PlatformLib/Net/HTTP.h"

#include <curl/curl.h>

#include <algorithm>
#include <string>

#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "base/format.h"
#include "base/syserror.h"

namespace PlatformLib {

Qv::Log log_http(Qv::log, Qv::PureString("http"), Qv::LogNotice);

// --- the base

HTTPBase::HTTPBase(const Qv::PureString& url, const RCOReference<DataBuffer>& body)
    : Process(Qv::PureString("HTTP"), true), m_URL(url), m_Body(body)
{
}

int HTTPBase::GetResponseCode()
{
    Qv::fatalStop("HTTP request: no response code");
}

RCOReference<DataBuffer> HTTPBase::GetResponseBody()
{
    Qv::fatalStop("HTTP request: no response body");
}

void HTTPBase::SetRequestHeaderField(const Qv::PureString&, const Qv::PureString&)
{
    Qv::fatalStop("HTTP request: request header fields are not supported");
}

Qv::String HTTPBase::GetResponseHeaderField(const Qv::ConstString&)
{
    Qv::fatalStop("HTTP request: response header fields are not supported");
}

// --- the request over the driver

IphoneHTTP::IphoneHTTP(const Qv::PureString& url, const RCOReference<DataBuffer>& body) : HTTPBase(url, body) {}

IphoneHTTP::~IphoneHTTP()
{
    // A running transfer holds a reference to its request, so one that is
    // still known here was dropped by the driver already; this is a no-op
    // then, kept for safety.
    if (m_Transfer)
        cUrlDriver::Get().Cancel(m_Transfer);
}

void IphoneHTTP::DropTransfer()
{
    if (!m_Transfer)
        return;
    // The transfer holds a reference to this request.
    RCOReference<IphoneHTTP> keep(this);
    const unsigned transfer = m_Transfer;
    // The id is cleared before the driver is called, so a DropTransfer or destructor that runs
    // during or after Cancel finds nothing left to cancel.
    m_Transfer = 0;
    cUrlDriver::Get().Cancel(transfer);
}

Qv::String IphoneHTTP::WithoutQuery(const Qv::PureString& url)
{
    const std::string text(url.chars() ? url.chars() : "", static_cast<size_t>(url.chars() ? url.length() : 0));
    std::string shown = text.substr(0, text.find_first_of("?#"));
    // Credentials in the address are not shown either.
    const size_t scheme = shown.find("://");
    if (scheme != std::string::npos) {
        const size_t hostStart = scheme + 3;
        const size_t hostEnd = std::min(shown.find('/', hostStart), shown.size());
        // Searching backwards from the end of the host part finds the last '@' there, so a
        // password that itself contains '@' goes whole, and an '@' in the path is left alone.
        const size_t at = shown.rfind('@', hostEnd - 1);
        if (at != std::string::npos && at >= hostStart)
            shown.erase(hostStart, at + 1 - hostStart);
    }
    return Qv::String(shown.data(), static_cast<Qv::s32>(shown.size()));
}

bool IphoneHTTP::OnWork(double)
{
    switch (m_Step) {
    case NotSent: {
        m_Busy = true;
        const Qv::String shown = WithoutQuery(m_URL);
        log_http.log_(Qv::LogNotice, "FAAA: %n", shown);
        cUrlDriver::Request request;
        request.address = m_URL;
        request.timeLimit = GetHttpTimeLimit();
        request.followRedirects = true;
        request.keepBody = true;
        request.bodyLimit = GetHttpBodyLimit();
        // The presence of a body object decides the method: one of length zero still makes a POST
        // with empty content.
        if (m_Body) {
            request.post = true;
            request.contentType = "application/json";
            if (m_Body->GetLength() > 0)
                request.body.assign(m_Body->GetData(), static_cast<size_t>(m_Body->GetLength()));
        }
        RCOReference<IphoneHTTP> self(this);
        // Set before OnReply can run: writing Waiting after it would overwrite Received or Failed
        // and the process would never finish.
        m_Step = Waiting;
        m_Transfer = cUrlDriver::Get().Start(request, [self](cUrlDriver::Reply& reply) {
            self->m_Transfer = 0;
            RCOReference<DataBuffer> body;
            // DataBuffer::Copy is given an int length, so a body above 2147483647 bytes is passed
            // on as none, just like an empty one.
            if (!reply.body.empty() && reply.body.size() <= 0x7fffffffu)
                body = DataBuffer::Copy(reply.body.data(), static_cast<int>(reply.body.size()));
            self->OnReply(reply.result, reply.status, reply.result == CURLE_URL_MALFORMAT,
                          Qv::PureString(reply.errorText.c_str()), body);
        });
        // An address the driver cannot take (empty, or holding a zero byte)
        // is a malformed URL.
        if (!m_Transfer)
            OnReply(CURLE_URL_MALFORMAT, 0, true, Qv::PureString("the address is not a URL"), RCOReference<DataBuffer>());
        return false;
    }
    case Waiting:
        return false;
    case Received:
        SetError(0);
        m_ResponseCode = m_ReceivedStatus;
        m_Busy = false;
        return true;
    default:
        m_Busy = false;
        return true;
    }
}

void IphoneHTTP::OnReply(int result, long status, bool malformed, const Qv::PureString& errorText,
                         RCOReference<DataBuffer> body)
{
    if (result != 0 || status >= 400) {
        const Qv::String shown = WithoutQuery(m_URL);
        // libcurl's words may quote the address; never with its query.
        std::string description;
        if (result != 0)
            description.assign(errorText.chars() ? errorText.chars() : "", static_cast<size_t>(errorText.length()));
        else
            description = "HTTP status " + std::to_string(status);
        // Nothing the shown address leaves out (query, credentials) may
        // come back through the description.
        const std::string address(m_URL.chars() ? m_URL.chars() : "", static_cast<size_t>(m_URL.length()));
        for (const char mark : {'?', '@'}) {
            const size_t at = address.find(mark);
            if (at == std::string::npos)
                continue;
            const std::string hidden = mark == '?' ? address.substr(at + 1) : address.substr(0, at);
            const size_t schemeEnd = mark == '@' ? hidden.find("://") : std::string::npos;
            const std::string part = schemeEnd == std::string::npos ? hidden : hidden.substr(schemeEnd + 3);
            if (!part.empty() && description.find(part) != std::string::npos)
                description = "the request failed";
        }
        log_http.log_(Qv::LogWarning, "DOWNLOAD ERROR: %n (%n)", Qv::PureString(description.c_str()), shown);
        if (malformed)
            m_Cancelled = true;
        // A cancelled request that fails reports -2 and code 0 even when the server sent a status
        // such as 500, and the reply body is dropped. A good reply does not get here, so Cancel
        // does not undo it.
        if (m_Cancelled) {
            SetError(-2);
            m_ResponseCode = 0;
        } else if (result != 0) {
            SetError(-1);
            m_ResponseCode = -1;
        } else {
            SetError(-1);
            m_ResponseCode = static_cast<int>(status);
            m_Reply = body;
        }
        m_Step = Failed;
        return;
    }
    // A status below 400 without content counts as not found: a 204, for instance, ends with error
    // -1 and code 404.
    if (!body) {
        SetError(-1);
        m_ResponseCode = 404;
        m_Step = Failed;
        return;
    }
    m_Reply = body;
    m_ReceivedStatus = static_cast<int>(status);
    m_Step = Received;
}

void IphoneHTTP::Cancel()
{
    if (IsShutDown()) {
        DropTransfer();
        HTTPBase::Cancel();
        return;
    }
    m_Cancelled = true;
}

void IphoneHTTP::OnFinished()
{
    // Stopped before its reply came: the transfer is of no use any more.
    DropTransfer();
    HTTPBase::OnFinished();
}

int IphoneHTTP::GetResponseCode()
{
    return m_ResponseCode;
}

RCOReference<DataBuffer> IphoneHTTP::GetResponseBody()
{
    return m_Reply;
}

} // namespace PlatformLib
