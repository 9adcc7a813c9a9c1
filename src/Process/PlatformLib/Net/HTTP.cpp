#include "Process/PlatformLib/Net/HTTP.h"

#include <curl/curl.h>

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
    // Only reached without a running transfer (the transfer holds a
    // reference); kept for a request ended by the program's shutdown.
    if (m_Transfer)
        cUrlDriver::Get().Cancel(m_Transfer);
}

Qv::String IphoneHTTP::WithoutQuery(const Qv::PureString& url)
{
    Qv::s32 end = 0;
    while (end < url.length() && url[end] != '?' && url[end] != '#')
        ++end;
    return Qv::String(url.chars(), end);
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
        if (m_Body) {
            request.post = true;
            request.contentType = "application/json";
            if (m_Body->GetLength() > 0)
                request.body.assign(m_Body->GetData(), static_cast<size_t>(m_Body->GetLength()));
        }
        RCOReference<IphoneHTTP> self(this);
        m_Step = Waiting;
        m_Transfer = cUrlDriver::Get().Start(request, [self](cUrlDriver::Reply& reply) {
            self->m_Transfer = 0;
            RCOReference<DataBuffer> body;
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
    const Qv::String shown = WithoutQuery(m_URL);
    if (result != 0 || status >= 400) {
        // libcurl's words may quote the address; never with its query.
        std::string description;
        if (result != 0)
            description.assign(errorText.chars() ? errorText.chars() : "", static_cast<size_t>(errorText.length()));
        else
            description = "HTTP status " + std::to_string(status);
        const Qv::s32 queryStart = shown.length();
        if (queryStart < m_URL.length()) {
            const std::string query(m_URL.chars() + queryStart + 1, static_cast<size_t>(m_URL.length() - queryStart - 1));
            if (!query.empty() && description.find(query) != std::string::npos)
                description = "the request failed";
        }
        log_http.log_(Qv::LogWarning, "DOWNLOAD ERROR: %n (%n)", Qv::PureString(description.c_str()), shown);
        if (malformed)
            m_Cancelled = true;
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
        // Dropping the transfer drops its reference to this request.
        RCOReference<IphoneHTTP> keep(this);
        if (m_Transfer) {
            const unsigned transfer = m_Transfer;
            m_Transfer = 0;
            cUrlDriver::Get().Cancel(transfer);
        }
        HTTPBase::Cancel();
        return;
    }
    m_Cancelled = true;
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
