/*
 * Asks the player to confirm and then hands a feedback mail to a mail composer. The first process
 * shows the box and, on "CONTINUE", creates the second one, which builds the mail from the title's
 * configuration, the device data and the text logs. That process then waits until the composer
 * calls MailComposeDidFinish. The composer is the one given to SetComposer, or else the built-in
 * one, which opens a mailto: link and so carries no attachments. Both processes advance by
 * m_State, and OnWork returns true when the work is over.
 */
#include "Process/QP/SendFeedbackMailProcess.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/System.h"
#include "base/format.h"
#include "base/log.h"
#include "base/utf8util.h"
#include "game_config.h"
#include "platform_glue.h"
#include "shell_log.h"

namespace {

// Null selects the built-in mailto: composer. Only the pointer is kept and nothing here deletes
// it, so the composer must outlive its use.
cMailComposer* s_Composer = nullptr;

// The largest log file a mail takes.
constexpr long kMaxAttachmentBytes = 4 * 1024 * 1024;
constexpr size_t kMaxBodyBytes = 1024;

std::string utf8(const Qv::PureUcs2& text)
{
    // Three bytes hold any 16-bit unit in UTF-8, so 10 units reserve 30 bytes; the string is then
    // cut to the encoded length. A negative result gives an empty text.
    std::string bytes(size_t(text.length() > 0 ? text.length() : 0) * 3, '\0');
    const Qv::s32 length = Qv::Utf8Util::encode(text.units(), text.length(), bytes.data(), Qv::s32(bytes.size()));
    bytes.resize(size_t(length > 0 ? length : 0));
    return bytes;
}

std::string text(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length() > 0 ? s.length() : 0));
}

// Everything but the unreserved characters as %XX; a line break as CR LF.
std::string percentEncoded(const std::string& in)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else if (c == '\n' && (i == 0 || in[i - 1] != '\r')) {
            out += "%0D%0A";
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A plain mail address: one "@" with something on both sides, and only
// letters, digits and ".-_+".
bool isPlainMailAddress(const std::string& address)
{
    const size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.find('@', at + 1) != std::string::npos)
        return false;
    // Characters such as "?", "&" and "%" are refused because the address goes into the link
    // unencoded, where they would start or change its fields.
    for (char c : address) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_' || c == '+' || c == '@';
        if (!ok)
            return false;
    }
    return true;
}

bool endsWith(const std::string& name, const char* suffix)
{
    const std::string s(suffix);
    // The length test must come first: for a name shorter than the suffix the unsigned subtraction
    // would wrap around.
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
}

// A whole regular file of at most the limit.
bool readFile(const std::string& path, std::vector<char>& data)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    struct stat info {};
    // The open file itself is examined, not its path, so the checks apply to the very file that is
    // read. A directory whose name ends in ".txt" is turned away here.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxAttachmentBytes) {
        std::fclose(file);
        return false;
    }
    data.resize(size_t(info.st_size));
    const size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), file);
    std::fclose(file);
    // Keeps what was really read, in case the file shrank in the meantime. An empty file counts as
    // read and gives empty data.
    data.resize(got);
    return true;
}

} // namespace

// --- the desktop's composer

Qv::String cMailtoComposer::MailtoAddress(const sFeedbackMail& mail)
{
    // Exactly one recipient is accepted; an empty result tells Present that there is no link to
    // open.
    if (mail.to.size() != 1 || !isPlainMailAddress(text(mail.to[0])))
        return Qv::String();
    const std::string link = "mailto:" + text(mail.to[0]) + "?subject=" + percentEncoded(text(mail.subject)) +
                             "&body=" + percentEncoded(text(mail.body));
    return Qv::String(Qv::PureString(link.data(), Qv::s32(link.size())));
}

void cMailtoComposer::Present(const sFeedbackMail& mail, cMailComposerDelegate* delegate)
{
    const Qv::String link = MailtoAddress(mail);
    // Failed holds unless the link was opened. ResultSent says only that openMailLink succeeded,
    // not that the player sent the mail.
    int result = cMailComposerDelegate::ResultFailed;
    if (link.length() == 0) {
        log_shell.log_(Qv::LogWarning, "the feedback address of the title configuration is no mail address; no mail");
    } else {
        if (!mail.attachments.empty())
            log_shell.log_(Qv::LogNotice, "a mailto: link carries no files: %n log file(s) left out of the mail",
                           Qv::fs32(Qv::s32(mail.attachments.size())));
        if (openMailLink(link))
            result = cMailComposerDelegate::ResultSent;
    }
    // Reported on every path and before Present returns; the waiting process ends only through
    // this call.
    if (delegate)
        delegate->MailComposeDidFinish(result);
}

// --- the confirmation

cSendFeedbackMailProcess::cSendFeedbackMailProcess()
    : PlatformLib::Process(Qv::PureString("cSendFeedbackMailProcess"), true)
{
}

cSendFeedbackMailProcess::~cSendFeedbackMailProcess() = default;

bool cSendFeedbackMailProcess::OnWork(double)
{
    switch (m_State) {
    case 0:
        m_State = 1;
        m_Box = new cGUIMsgBoxProcess(Qv::PureString("CONTACT_SUPPORT_AYS"), 0, 1, 0);
        // The number given with each entry is what state 1 compares with m_Result, so 0 must stay
        // with "CONTINUE".
        m_Box->AddFunction(Qv::PureString("CONTINUE"), 0);
        m_Box->AddFunction(Qv::PureString("MBCANCEL"), 1);
        return false;
    case 1:
        if (!m_Box->IsEnded())
            return false;
        // "CONTINUE" goes on; "MBCANCEL", a tap outside and every other
        // ending of the box end here.
        if (m_Box->GetInstance()->m_Result == 0) {
            m_State = 2;
            return false;
        }
        return true;
    case 2:
        // The box is dismissed before the mail starts. This process then ends without waiting for
        // the mail process.
        m_Box->Invalidate(false);
        m_Box = nullptr;
        cSendFeedbackMailInternalProcess::Create();
        return true;
    default:
        return false;
    }
}

// --- the mail

cSendFeedbackMailInternalProcess::cSendFeedbackMailInternalProcess()
    : PlatformLib::Process(Qv::PureString("cSendFeedbackMailInternalProcess"), true)
{
}

// The kind of process does not depend on the composer; that choice is made later, in OnWork.
cSendFeedbackMailInternalProcess* cSendFeedbackMailInternalProcess::Create()
{
    return new cSendFeedbackMailDesktopProcess();
}

void cSendFeedbackMailInternalProcess::SetComposer(cMailComposer* composer)
{
    s_Composer = composer;
}

bool cSendFeedbackMailInternalProcess::CanSendMail()
{
    cMailtoComposer desktop;
    // Asks the same composer that OnWork would choose, so the answer fits what a mail started now
    // would meet.
    return s_Composer ? s_Composer->CanSendMail() : desktop.CanSendMail();
}

Qv::String cSendFeedbackMailInternalProcess::Body(const Qv::PureUcs2& title, int gameVersion,
                                                 const Qv::PureString& deviceType, const Qv::PureString& osVersion,
                                                 Qv::u64 deviceId, Qv::u64 userId)
{
    std::string body = "GameTitle:" + utf8(title) + "\nGameVersion:" + std::to_string(gameVersion) +
                       "\nDeviceType:" + text(deviceType) + "\nOSVersion:" + text(osVersion) +
                       "\nDeviceID:" + std::to_string(deviceId) + "\nUserID:" + std::to_string(userId) +
                       "\nAppID:" + std::to_string(AppID) + "\n";
    if (body.size() > kMaxBodyBytes) {
        // Cut at a character's start.
        size_t end = kMaxBodyBytes;
        // Continuation bytes in UTF-8 have the form 10xxxxxx. If a three-byte character begins at
        // byte 1023, body[1024] is a continuation byte, end steps back to 1023 and the character
        // is dropped whole. The index is valid because the body is longer than the limit.
        while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80)
            --end;
        body.resize(end);
    }
    return Qv::String(Qv::PureString(body.data(), Qv::s32(body.size())));
}

std::vector<sMailAttachment> cSendFeedbackMailInternalProcess::TextLogs(const Qv::PureString& folder)
{
    std::vector<sMailAttachment> logs;
    const std::string path = text(folder);
    if (path.empty())
        return logs;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return logs;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name(entry->d_name);
        // The comparison is case-sensitive, so a name ending in ".TXT" is not collected.
        if (endsWith(name, ".txt"))
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives names in no fixed order; sorting makes the order of the attachments
    // repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        sMailAttachment attachment;
        // A log that cannot be taken is skipped with a warning, and the remaining ones are still
        // attached.
        if (!readFile(path + "/" + name, attachment.data)) {
            log_shell.log_(Qv::LogWarning, "log file %n: not a readable file of at most 4 MiB; not attached",
                           Qv::PureString(name.data(), Qv::s32(name.size())));
            continue;
        }
        attachment.fileName = Qv::String(Qv::PureString(name.data(), Qv::s32(name.size())));
        attachment.mimeType = Qv::String("txt/rtf");
        logs.push_back(std::move(attachment));
    }
    return logs;
}

sFeedbackMail cSendFeedbackMailInternalProcess::ComposeMail(const Qv::PureString& address)
{
    sFeedbackMail mail;
    mail.to.push_back(Qv::String(address));
    mail.subject = Qv::String("Feedback");
    // The logs are read into memory here, so lines written to them later are not in the mail.
    mail.attachments = TextLogs(getDocumentPath());
    PlatformLib::System* system = PlatformLib::System::Get();
    const PlatformLib::GameServerConnection* connection = PlatformLib::GameServerConnection::GetFacadeConnection();
    // Without a game server connection the user id is given as 0.
    mail.body = Body(gGameConfig.TitleName, gGameConfig.AppVersion, system->GetDeviceName(), system->GetOSVersion(),
                     system->GetDeviceID(), connection ? connection->GetUserID() : 0);
    return mail;
}

bool cSendFeedbackMailDesktopProcess::OnWork(double)
{
    switch (m_State) {
    case 0: {
        const Qv::String& address = gGameConfig.FeedbackMail;
        // Without a configured address, or with a composer that cannot send, the process ends
        // quietly and no mail is shown.
        if (address.length() == 0)
            return true;
        // Static, so that the composer still exists while the process waits in state 1 after this
        // call has returned.
        static cMailtoComposer desktop;
        cMailComposer* composer = s_Composer ? s_Composer : &desktop;
        if (!composer->CanSendMail())
            return true;
        const sFeedbackMail mail = ComposeMail(address);
        // The composer may close at once.
        m_State = 1;
        // The built-in composer calls MailComposeDidFinish within this call, which sets state 2.
        // Setting state 1 afterwards would overwrite that, and the process would wait forever. The
        // mail is a local object, so a composer that stays open must copy what it needs.
        composer->Present(mail, this);
        return false;
    }
    case 1:
        // There is no time limit: only the composer's report leads on to state 2.
        return false;
    case 2:
        return true;
    default:
        return false;
    }
}

// The result is not looked at; a sent and a failed mail end the process alike, at its next OnWork.
void cSendFeedbackMailDesktopProcess::MailComposeDidFinish(int)
{
    m_State = 2;
}
