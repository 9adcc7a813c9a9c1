#pragma once
// Mail to the maker's support. cSendFeedbackMailProcess asks first
// ("CONTACT_SUPPORT_AYS"); when the player goes on, the mail process opens a
// mail addressed to the title's feedback address ("FeedbackMail") with the
// subject "Feedback", a body describing the game, the device and the player,
// and the program's text logs ("*.txt" of its private documents folder).
// Without a feedback address nothing opens.
//
// The mail goes to a mail composer. On the desktop that is the desktop's
// mail program, opened with a mailto: link; a link cannot carry files, so
// the logs stay behind (one log line). The device and user ids are written
// only into the mail, never into a log. Callers create the confirmation and
// keep no reference. Main thread only.
#include <string>
#include <vector>

#include "Process/PlatformLib/Process.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

struct sMailAttachment {
    Qv::String fileName;
    Qv::String mimeType;
    std::vector<char> data;
};

struct sFeedbackMail {
    std::vector<Qv::String> to;
    Qv::String subject;
    // Plain text (UTF-8).
    Qv::String body;
    std::vector<sMailAttachment> attachments;
};

// Hears the composer's end.
class cMailComposerDelegate {
public:
    enum eResult { ResultCancelled = 0, ResultSaved = 1, ResultSent = 2, ResultFailed = 3 };
    virtual ~cMailComposerDelegate() = default;
    virtual void MailComposeDidFinish(int result) = 0;
};

class cMailComposer {
public:
    virtual ~cMailComposer() = default;
    // Whether a mail can go out at all.
    virtual bool CanSendMail() = 0;
    // Shows the mail; the composer tells the delegate when it has closed
    // (perhaps at once).
    virtual void Present(const sFeedbackMail& mail, cMailComposerDelegate* delegate) = 0;
};

// The desktop's mail program through a mailto: link.
class cMailtoComposer : public cMailComposer {
public:
    bool CanSendMail() override { return true; }
    void Present(const sFeedbackMail& mail, cMailComposerDelegate* delegate) override;
    // "mailto:TO?subject=S&body=B", subject and body percent-encoded (UTF-8,
    // line breaks as CR LF); empty when the address is no plain mail address.
    static Qv::String MailtoAddress(const sFeedbackMail& mail);
};

class cSendFeedbackMailProcess : public PlatformLib::Process {
public:
    cSendFeedbackMailProcess();
    ~cSendFeedbackMailProcess() override;

    bool OnWork(double dt) override;

    int GetStep() const { return m_State; }
    cGUIMsgBoxProcess* GetBox() const { return m_Box.Get(); }

private:
    int m_State = 0;
    PlatformLib::PPtr<cGUIMsgBoxProcess> m_Box;
};

class cSendFeedbackMailInternalProcess : public PlatformLib::Process {
public:
    // The mail process of this platform.
    static cSendFeedbackMailInternalProcess* Create();
    // The composer new mails go to (not owned; null: the desktop's).
    static void SetComposer(cMailComposer* composer);
    // Whether the composer new mails go to can send at all.
    static bool CanSendMail();

    // The mail's body: the title, the game version, the device type, the
    // system version, the device id, the user id and the application id, a
    // line each ("Name:value"), at most 1024 bytes.
    static Qv::String Body(const Qv::PureUcs2& title, int gameVersion, const Qv::PureString& deviceType,
                           const Qv::PureString& osVersion, Qv::u64 deviceId, Qv::u64 userId);
    // The "*.txt" files of a folder, by name, as "txt/rtf" attachments.
    static std::vector<sMailAttachment> TextLogs(const Qv::PureString& folder);
    // The whole mail as the title configuration and this device give it.
    static sFeedbackMail ComposeMail(const Qv::PureString& address);

    static constexpr int AppID = 3589;

protected:
    cSendFeedbackMailInternalProcess();
};

// The mail process of the desktop.
class cSendFeedbackMailDesktopProcess : public cSendFeedbackMailInternalProcess, public cMailComposerDelegate {
public:
    bool OnWork(double dt) override;
    void MailComposeDidFinish(int result) override;
    int GetStep() const { return m_State; }

private:
    friend class cSendFeedbackMailInternalProcess;
    cSendFeedbackMailDesktopProcess() = default;

    int m_State = 0;
};
