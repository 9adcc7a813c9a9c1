#pragma once
// An HTTP request as a process: created with a URL (and an optional body),
// it starts at once, and once it has finished it offers the response code
// and the whole reply body. Requests go out on the program's one driver, so
// their completion runs on the main thread inside the process manager's
// update. A request is used once.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Process.h"
#include "base/log.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace PlatformLib {

// The channel of the requests' log lines.
extern Qv::Log log_http;

class HTTPBase : public Process {
public:
    HTTPBase(const Qv::PureString& url, const RCOReference<DataBuffer>& body);

    // None of these has a behaviour here: calling one the concrete request
    // does not provide stops the program.
    virtual int GetResponseCode();
    virtual RCOReference<DataBuffer> GetResponseBody();
    virtual void SetRequestHeaderField(const Qv::PureString& name, const Qv::PureString& value);
    virtual Qv::String GetResponseHeaderField(const Qv::ConstString& name);

    const Qv::String& GetURL() const { return m_URL; }

protected:
    Qv::String m_URL;
    RCOReference<DataBuffer> m_Body;
};

// The request over the driver: a GET, or a POST of the body as JSON when a
// body is given; the time limit and the largest reply body are network
// settings.
//
// Outcome once finished (process error, response code, reply body):
// - a non-empty reply with a status below 400: no error, the status, the body;
// - a status of 400 or more: -1, the status, the body when there was one;
// - an empty reply: -1, 404, none;
// - a malformed URL, or any failure after Cancel: -2, 0, none;
// - any other failure (no connection, time limit, refused certificate,
//   unsupported scheme, a reply over the size limit): -1, -1, none.
class IphoneHTTP : public HTTPBase {
public:
    IphoneHTTP(const Qv::PureString& url, const RCOReference<DataBuffer>& body);
    ~IphoneHTTP() override;

    bool OnWork(double dt) override;
    // Only marks the request cancelled: it keeps waiting for its reply and
    // then finishes as the reply dictates. When the program shuts down the
    // request ends at once.
    void Cancel() override;
    void OnFinished() override;

    // -1 while nothing is known.
    int GetResponseCode() override;
    // A new reference to the reply, or none.
    RCOReference<DataBuffer> GetResponseBody() override;

    // The URL without its query, as the log lines show it.
    static Qv::String WithoutQuery(const Qv::PureString& url);

private:
    enum Step { NotSent = 0, Waiting = 1, Received = 2, Failed = 3 };

    // Ends the transfer that still runs, if any.
    void DropTransfer();
    void OnReply(int result, long status, bool malformed, const Qv::PureString& errorText, RCOReference<DataBuffer> body);

    int m_Step = NotSent;
    bool m_Busy = false;
    bool m_Cancelled = false;
    RCOReference<DataBuffer> m_Reply;
    int m_ResponseCode = -1;
    // The status of a reply that counts as success, given out once the step
    // has seen it.
    int m_ReceivedStatus = 0;
    unsigned m_Transfer = 0;
};

} // namespace PlatformLib
