#pragma once
// Posts to the social network.
//
// cFacebookPublishProcess shares a game's score from the result screens: it
// signs the player in first when needed, shows the client's feed dialog and
// reports the outcome as a share event of its kind. cAppleFBPostMessageProcess
// is this platform's message post of the publish screen (behind
// cZoruzozFBPublishProcess::Create): the client's share dialog, else its feed
// dialog; nothing is reported back.
//
// Texts go to the client as UTF-8 of at most 1023 bytes (a 1024-byte buffer
// with its terminating zero), cut after the last whole character; addresses
// are cut the same way. Main thread only.
#include <string>

#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/Facebook/Session/FBPublishProcesses.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

class cFacebookPublishProcess : public PlatformLib::Process {
public:
    // The kind of share; its outcome events.
    enum eFacebookShare : int { eFacebookShare_LevelUp = 0, eFacebookShare_Share = 1 };

    enum { ErrorFailed = -1, ErrorNoInternet = -2 };

    // This platform's share (cFacebookiOSPublishProcess), started.
    static PlatformLib::PPtr<cFacebookPublishProcess> Create(eFacebookShare kind, const Qv::PureUcs2& name,
                                                             const Qv::PureString& link, const Qv::PureUcs2& caption,
                                                             const Qv::PureUcs2& description,
                                                             const Qv::PureString& picture);

    // The three values the outcome events carry (the result screens' score
    // figures).
    void SetParams(Qv::s64 value0, Qv::s64 value1, Qv::s64 value2);

    eFacebookShare GetShareType() const { return m_ShareType; }
    Qv::s64 GetParam(int index) const { return m_Params[index]; }

protected:
    explicit cFacebookPublishProcess(eFacebookShare kind);

    eFacebookShare m_ShareType;
    Qv::s64 m_Params[3] = {0, 0, 0};
};

class cFacebookiOSPublishProcess : public cFacebookPublishProcess {
public:
    cFacebookiOSPublishProcess(eFacebookShare kind, const Qv::PureUcs2& name, const Qv::PureString& link,
                               const Qv::PureUcs2& caption, const Qv::PureUcs2& description,
                               const Qv::PureString& picture);
    ~cFacebookiOSPublishProcess() override;

    bool OnWork(double dt) override;

    // The feed dialog ended: the outcome event, then done.
    void OnFeedDialogDone(const std::string& resultAddress, bool failed, int code, const std::string& text);

    // 0 checking, 1 after the login, 2 waiting for the dialog, 3 done.
    int m_Step = 0;
    Qv::Ucs2 m_Name;
    Qv::String m_Link;
    Qv::Ucs2 m_Caption;
    Qv::Ucs2 m_Description;
    Qv::String m_Picture;

private:
    void SendPost();

    PlatformLib::PPtr<cFacebookLoginResult> m_Login;
};

class cAppleFBPostMessageProcess : public cZoruzozFBPublishProcess {
public:
    explicit cAppleFBPostMessageProcess(const sPost& post);

    // What cZoruzozFBPublishProcess::Create makes here.
    static cZoruzozFBPublishProcess* Make(const sPost& post);

    bool OnWork(double dt) override;

    int m_Step = 0;
    Qv::Ucs2 m_Message;

private:
    void SendPost();
};

namespace FacebookPublish {
// The text as UTF-8 cut after the last whole character within 1023 bytes.
std::string ClientText(const Qv::PureUcs2& text);
// The address cut to 1023 bytes.
std::string ClientAddress(const Qv::PureString& address);
} // namespace FacebookPublish
