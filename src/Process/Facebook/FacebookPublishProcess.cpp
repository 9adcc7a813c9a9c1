/*
 * Sends score shares and message posts to the social-network client. A score share checks the
 * internet, signs the player in if needed, opens the feed dialog and stays in its waiting step
 * until the dialog's callback triggers the outcome event and moves the step on. A message post
 * hands its dialog over and ends without waiting. Both prepare texts with ClientText and addresses
 * with ClientAddress, then gather them in the same parameter structure before choosing a dialog.
 */
#include "Process/Facebook/FacebookPublishProcess.h"

#include <algorithm>

#include "Events/Vocabulary/SocialEvents.h"
#include "Process/Facebook/FacebookLog.h"
#include "_linux/SocialNetworkClient.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "game_config.h"
#include "net.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace {

// The client's text buffers: 1024 bytes with the terminating zero.
constexpr int kClientBufferBytes = 1024;
constexpr Qv::s8 kPublishBoxPriority = 1;

// All five arguments are strings, so a swapped pair would compile unnoticed. Link comes before
// picture here, while FeedDictionary takes picture before link.
SocialNetwork::Client::ShareParameters MakeShareParameters(const std::string& name, const std::string& caption,
                                                       const std::string& description, const std::string& link,
                                                       const std::string& picture)
{
    SocialNetwork::Client::ShareParameters p;
    p.name = name;
    p.caption = caption;
    p.description = description;
    p.link = link;
    p.picture = picture;
    return p;
}

// The feed dialog's dictionary; its name and caption are given as the
// caller wants them shown.
SocialNetwork::Parameters FeedDictionary(const std::string& name, const std::string& caption,
                                         const std::string& description, const std::string& picture,
                                         const std::string& link)
{
    return SocialNetwork::Parameters{
        {"name", name}, {"caption", caption}, {"description", description}, {"picture", picture}, {"link", link}};
}

} // namespace

// Converts one character at a time and stops at the first that would pass 1023 bytes, so the
// result is an unbroken start of the text. With 1022 bytes written, a three-byte character would
// make 1025 and ends the loop, even if a shorter one follows it.
std::string FacebookPublish::ClientText(const Qv::PureUcs2& text)
{
    // UTF-8 of whole characters: a surrogate pair (an emoji typed into the
    // message) is one four-byte character, a lone surrogate becomes U+FFFD.
    std::string out;
    const Qv::u16* units = text.units();
    const Qv::s32 count = text.length();
    for (Qv::s32 i = 0; i < count; ++i) {
        Qv::u32 c = units[i];
        // The index is checked before the next unit is read, so a high surrogate at the very end
        // is not paired with anything beyond the text and becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra increment skips the low half, which would otherwise be taken for
            // a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (Qv::u32(units[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        char bytes[4];
        size_t size;
        if (c < 0x80) {
            bytes[0] = char(c);
            size = 1;
        } else if (c < 0x800) {
            // Two bytes hold 5 + 6 bits: U+00E9 becomes C3 A9.
            bytes[0] = char(0xC0 | (c >> 6));
            bytes[1] = char(0x80 | (c & 0x3F));
            size = 2;
        } else if (c < 0x10000) {
            // Three bytes hold 4 + 6 + 6 bits: U+20AC becomes E2 82 AC. The replacement character
            // U+FFFD takes this branch too.
            bytes[0] = char(0xE0 | (c >> 12));
            bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = char(0x80 | (c & 0x3F));
            size = 3;
        } else {
            // Four bytes hold 3 + 6 + 6 + 6 bits: U+1F600 becomes F0 9F 98 80.
            bytes[0] = char(0xF0 | (c >> 18));
            bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = char(0x80 | (c & 0x3F));
            size = 4;
        }
        if (out.size() + size > size_t(kClientBufferBytes - 1))
            break;
        out.append(bytes, size);
    }
    return out;
}

// Counts bytes and not characters: an address of 2000 bytes keeps its first 1023, a shorter one is
// passed on whole.
std::string FacebookPublish::ClientAddress(const Qv::PureString& address)
{
    const size_t length = std::min(size_t(address.length()), size_t(kClientBufferBytes - 1));
    return std::string(address.chars(), length);
}

// --- the score share

cFacebookPublishProcess::cFacebookPublishProcess(eFacebookShare kind)
    : PlatformLib::Process(Qv::PureString("FacebookPublishProcess"), true), m_ShareType(kind)
{
}

PlatformLib::PPtr<cFacebookPublishProcess> cFacebookPublishProcess::Create(eFacebookShare kind,
                                                                           const Qv::PureUcs2& name,
                                                                           const Qv::PureString& link,
                                                                           const Qv::PureUcs2& caption,
                                                                           const Qv::PureUcs2& description,
                                                                           const Qv::PureString& picture)
{
    return PlatformLib::PPtr<cFacebookPublishProcess>(
        new cFacebookiOSPublishProcess(kind, name, link, caption, description, picture));
}

// The values are read when the dialog ends, so they have to be set before then; otherwise the
// outcome event carries zeros.
void cFacebookPublishProcess::SetParams(Qv::s64 value0, Qv::s64 value1, Qv::s64 value2)
{
    m_Params[0] = value0;
    m_Params[1] = value1;
    m_Params[2] = value2;
}

cFacebookiOSPublishProcess::cFacebookiOSPublishProcess(eFacebookShare kind, const Qv::PureUcs2& name,
                                                       const Qv::PureString& link, const Qv::PureUcs2& caption,
                                                       const Qv::PureUcs2& description, const Qv::PureString& picture)
    : cFacebookPublishProcess(kind), m_Name(name), m_Link(link), m_Caption(caption), m_Description(description),
      m_Picture(picture)
{
}

cFacebookiOSPublishProcess::~cFacebookiOSPublishProcess() = default;

bool cFacebookiOSPublishProcess::OnWork(double)
{
    cFacebookHandler& session = *cFacebookHandler::Get();
    switch (m_Step) {
    case 0:
        if (!net.IsInternet()) {
            PlatformLib::PPtr<cGUIMsgBoxProcess> box(
                new cGUIMsgBoxProcess(Qv::PureString("GO_ONLINE"), 0, kPublishBoxPriority, 0, nullptr));
            box->AddFunction(Qv::PureString("MBOK"), 0);
            SetError(ErrorNoInternet);
            return true;
        }
        // Set before the wait, so the next OnWork resumes after the login. A player who is already
        // logged in passes through step 1 too, without a wait. The same happens when Connect
        // returns nothing or a login that has already ended.
        m_Step = 1;
        if (!session.IsLoggedIn()) {
            m_Login = session.Connect(false);
            if (m_Login && !m_Login->IsEnded())
                WaitForProcess(PlatformLib::ProcessReference(m_Login.Get()), PlatformLib::eSubProcessFinishTask::None,
                               PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                               PlatformLib::eProcessState::Finished);
        }
        return false;
    case 1:
        m_Login = nullptr;
        // The session itself decides, not the login process's result, so one test covers a login
        // that failed, one that was never started and one that was not needed.
        if (!session.IsLoggedIn()) {
            SetError(ErrorFailed);
            return true;
        }
        // A login that ended well leaves no error of its own here.
        ClearError();
        // The step must be 2 before SendPost, because OnFeedDialogDone moves on to 3 from 2 alone.
        // Set afterwards, it would overwrite the 3 of an answer given during the call and leave
        // the process waiting.
        m_Step = 2;
        SendPost();
        return false;
    case 2:
        return false;
    default:
        return true;
    }
}

void cFacebookiOSPublishProcess::SendPost()
{
    using FacebookPublish::ClientAddress;
    using FacebookPublish::ClientText;
    const std::string name = ClientText(m_Name);
    const std::string caption = ClientText(m_Caption);
    const std::string description = ClientText(m_Description);
    const std::string link = ClientAddress(m_Link);
    const std::string picture = ClientAddress(m_Picture);
    const SocialNetwork::Client::ShareParameters parameters =
        MakeShareParameters(name, caption, description, link, picture);
    // The feed dialog shows the caption as its name and the name as its
    // caption.
    PlatformLib::PPtr<cFacebookiOSPublishProcess> self(this);
    // The callback holds a reference to this process, so the process still exists when the dialog
    // ends.
    SocialNetwork::Client::Get().PresentFeedDialog(
        FeedDictionary(parameters.caption, parameters.name, parameters.description, parameters.picture,
                       parameters.link),
        [self](const std::string& resultAddress, const SocialNetwork::Client::DialogError* error) {
            // Without an error, an empty result address still counts as a failure and is reported
            // with code -1 and the text "UNKNOWN".
            if (error)
                self->OnFeedDialogDone(resultAddress, true, error->code, error->description);
            else
                self->OnFeedDialogDone(resultAddress, resultAddress.empty(), -1, "UNKNOWN");
        });
}

void cFacebookiOSPublishProcess::OnFeedDialogDone(const std::string& resultAddress, bool failed, int code,
                                                  const std::string& text)
{
    // Success needs both no failure and a result address. The event then carries code 0 and an
    // empty text; a failure passes on the dialog's code and text and also sets ErrorFailed on the
    // process.
    const bool success = !failed && !resultAddress.empty();
    if (!success)
        SetError(ErrorFailed);
    const Qv::String errorText = success ? Qv::String() : Qv::String(Qv::PureString(text.data(), Qv::s32(text.size())));
    // Triggered before the step changes, so the outcome is out by the time OnWork sees step 3 and
    // ends the process.
    cFacebookEventBase(gActiveTableID)
        .Trigger(int(m_ShareType), success, success ? 0 : code, errorText, m_Params[0], m_Params[1], m_Params[2]);
    if (m_Step == 2)
        m_Step = 3;
}

// --- the message post

cAppleFBPostMessageProcess::cAppleFBPostMessageProcess(const sPost& post)
    : cZoruzozFBPublishProcess(post), m_Message(post.m_Message)
{
}

cZoruzozFBPublishProcess* cAppleFBPostMessageProcess::Make(const sPost& post)
{
    return new cAppleFBPostMessageProcess(post);
}

// Ends right after handing the post over. Both dialogs get an empty handler, so nothing needs this
// process to outlive the call.
bool cAppleFBPostMessageProcess::OnWork(double)
{
    if (m_Step != 0)
        return false;
    SendPost();
    return true;
}

void cAppleFBPostMessageProcess::SendPost()
{
    // The game's title serves as both name and caption, and the game's link as both link and
    // picture, so the player's message is the one part that differs between posts.
    const std::string title = FacebookPublish::ClientText(gGameConfig.TitleName);
    const std::string link = FacebookPublish::ClientAddress(VOZHandler::Get().m_Config.GameHTTPLink);
    const SocialNetwork::Client::ShareParameters parameters =
        MakeShareParameters(title, title, FacebookPublish::ClientText(m_Message), link, link);
    SocialNetwork::Client& client = SocialNetwork::Client::Get();
    // The share dialog is preferred when the client can show it with these very parameters;
    // otherwise the same values go to the feed dialog. Name and caption keep their places here,
    // unlike in the score share, which makes no difference as both hold the title.
    if (client.CanPresentShareDialog(parameters)) {
        client.PresentShareDialog(parameters, SocialNetwork::Client::DialogHandler());
        return;
    }
    client.PresentFeedDialog(FeedDictionary(parameters.name, parameters.caption, parameters.description,
                                            parameters.picture, parameters.link),
                             SocialNetwork::Client::DialogHandler());
}
