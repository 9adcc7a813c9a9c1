/*
 * Signs the player in to the social network and out again, with two step machines stacked on each
 * other. The outer login finds or starts a platform login, waits for it as a child process, then
 * copies its results and records them for the profile, the server connection and telemetry. The
 * platform login moves on through the client's callbacks: session state, then user information,
 * then the per-application ids, while its OnWork idles in the waiting steps. The two layers share
 * m_GlobalLoginInstance, through which logins that overlap in time join one platform login.
 * Results must be copied before the outer login lets go of its platform login.
 */
#include "Process/Facebook/FacebookLoginProcess.h"

#include <map>
#include <string>

#include "Process/Facebook/FacebookLog.h"
#include "Process/PlatformLib/JSON.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "Process/QanGameServer/AccountBoxes.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/SocialNetworkClient.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "base/format.h"
#include "net.h"
#include "user_profile.h"

Qv::Log log_social(Qv::log, Qv::PureString("social"), Qv::LogNotice);

namespace {

using AccountBoxes::kWaitBoxPriority;
constexpr Qv::s8 kErrorBoxPriority = 1;
constexpr int kUserInformationError = -1;

// Built on the first call and kept for the whole run, so the reference handed out stays valid.
// Restore and interactive login both take their permissions from here, which keeps the two
// requests alike.
const std::vector<std::string>& ReadPermissions()
{
    static const std::vector<std::string> permissions = {"user_friends", "public_profile", "email"};
    return permissions;
}

Qv::String LoginText(const std::string& s)
{
    return Qv::String(Qv::PureString(s.data(), static_cast<Qv::s32>(s.size())));
}

std::string StdText(const Qv::PureString& s)
{
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

Qv::String PlatformName()
{
    return Qv::String(PlatformLib::GetPlatformName(PlatformLib::GetGSPlatform()));
}

// Makes the waiter pause until the child reaches Finished. Both the platform login and the closing
// wait box are awaited this way, so the waiter's next step may rely on the child being over.
void WaitForChild(PlatformLib::Process& waiter, PlatformLib::Process* child)
{
    waiter.WaitForProcess(PlatformLib::ProcessReference(child), PlatformLib::eSubProcessFinishTask::None,
                          PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                          PlatformLib::eProcessState::Finished);
}

} // namespace

// --- the application's login

PlatformLib::RCOReference<cFacebookLoginProcessInternal> cFacebookLoginProcess::m_GlobalLoginInstance;

cFacebookLoginProcess::cFacebookLoginProcess(bool silent, bool restore, bool requested)
    : cFacebookLoginResult(Qv::PureString("cFacebookLoginProcess")), m_Silent(silent), m_Restore(restore),
      m_Requested(requested)
{
}

cFacebookLoginProcess::~cFacebookLoginProcess() = default;

// The early return keeps a second call from replacing a box that is already open. The cancel
// button gets an empty function because nothing is called back: OnWork polls IsCanceled instead.
void cFacebookLoginProcess::PopWaitMsgBox()
{
    if (m_Silent || m_WaitMsgBox)
        return;
    m_WaitMsgBox = new cGUIWaitMsgBoxProcess(Qv::PureString("PLEASEWAIT"), 1.0f, 0, kWaitBoxPriority, 0);
    m_WaitMsgBox->SetCancelable(Qv::PureString("MBCANCEL"), cGUIWaitMsgBoxProcess::Function());
}

// Without release the pointer is kept, so step 2 of OnWork can still wait for the box to finish.
// With release it is dropped at once, which is what Close needs when the login is ending and can
// wait no longer.
void cFacebookLoginProcess::CloseWaitMsgBox(bool release)
{
    if (!m_WaitMsgBox)
        return;
    m_WaitMsgBox->Invalidate(release);
    if (release)
        m_WaitMsgBox = nullptr;
}

bool cFacebookLoginProcess::OnStart(double)
{
    PopWaitMsgBox();
    return true;
}

bool cFacebookLoginProcess::OnWork(double)
{
    // Checked ahead of the step switch, so a cancel wins over whatever step is due. Once step 2
    // has dropped the box there is nothing left to cancel.
    if (m_WaitMsgBox && m_WaitMsgBox->IsCanceled()) {
        Cancel();
        return false;
    }
    switch (m_Step) {
    case 0: {
        ClearError();
        // A restore skips the internet check. An interactive login without internet goes straight
        // to step 2, past the ClearError of step 1, so ErrorNoInternet is still set when Close
        // picks the message.
        if (!m_Restore && !net.IsInternet()) {
            SetError(ErrorNoInternet);
            m_Step = 2;
            return false;
        }
        m_Step = 1;
        cFacebookLoginProcessInternal* shared = m_GlobalLoginInstance.Get();
        // A finished platform login is not joined, since its results belong to an earlier attempt;
        // a new one is made in that case. Joining happens while the shared one is still under way.
        if (shared && shared->GetState() != PlatformLib::eProcessState::Finished) {
            // An interactive login waits for a running restore, then starts
            // its own.
            if (shared->m_Restore && !m_Restore)
                m_Step = 0;
            // Holding the shared login here keeps it alive for this waiter even if
            // m_GlobalLoginInstance is given another one meanwhile. When an interactive login has
            // set the step back to 0, it comes through this step again after the restore ends,
            // finds it Finished and creates its own.
            m_PlatformLogin = shared;
        } else {
            m_PlatformLogin = cFacebookLoginProcessInternal::Create(m_Restore, m_Requested);
            m_GlobalLoginInstance = m_PlatformLogin;
        }
        WaitForChild(*this, m_PlatformLogin.Get());
        return false;
    }
    case 1:
        // A failed platform login leaves this login without an error (its
        // code came over with the wait): not connected, nobody signed in.
        ClearError();
        // The error is tested before m_Connected because a platform login can have opened its
        // session and still have failed on the user information. Such a login counts as not
        // connected.
        if (!m_PlatformLogin || m_PlatformLogin->HasError()) {
            m_Connected = false;
            m_UserID = Qv::String();
        } else if (m_Restore && m_PlatformLogin->m_Connected &&
                   m_PlatformLogin->m_UserID != userProfile.m_Facebook.m_UserID) {
            // A cached session of someone other than the profile's player
            // is not restored.
            cFacebookLogoutProcess::Create();
            m_Connected = false;
            m_UserID = Qv::String();
            log_social.log_(Qv::LogNotice, "social login: the cached session is not the profile's; logged out");
        } else {
            // Reached without an error, yet possibly without a session: a restore that found no
            // cached token ends here with m_Connected false, and Record is then skipped.
            m_Connected = m_PlatformLogin->m_Connected;
            m_UserID = m_PlatformLogin->m_UserID;
            m_DisplayName = m_PlatformLogin->m_DisplayName;
            m_AccessToken = m_PlatformLogin->m_AccessToken;
            m_UserInformation = m_PlatformLogin->m_UserInformation;
            m_ApplicationIDs = m_PlatformLogin->m_ApplicationIDs;
            if (m_Connected)
                Record();
        }
        // The shared platform login is dropped when the next one replaces
        // it; this one lets go of it now.
        m_PlatformLogin = nullptr;
        m_Step = 2;
        return false;
    case 2:
        if (m_WaitMsgBox) {
            // The local reference keeps the box alive after the member is cleared. Clearing the
            // member makes the next pass through step 2 return true, so the login ends after the
            // box has gone and an error box does not appear on top of it.
            PlatformLib::PPtr<cGUIWaitMsgBoxProcess> box = m_WaitMsgBox;
            CloseWaitMsgBox(false);
            m_WaitMsgBox = nullptr;
            if (box->GetState() != PlatformLib::eProcessState::Finished)
                WaitForChild(*this, box.Get());
            return false;
        }
        return true;
    default:
        log_social.log_(Qv::LogError, "social login: step %n cannot occur", m_Step);
        SetError(-2);
        return true;
    }
}

// Runs for connected logins alone. The user id stored in the profile here is the one step 1
// compares with when a later restore finds a cached session, so it has to be written for that
// restore to be accepted.
void cFacebookLoginProcess::Record()
{
    PlatformLib::GameServerConnection::SetSysID(static_cast<PlatformLib::eMetricSystemID>(3), m_UserID);
    PlatformLib::GameServerConnection::SetSysID(static_cast<PlatformLib::eMetricSystemID>(12), m_AccessToken);
    PlatformLib::GameServerTelemetryStates::StateFB_json().Set(m_UserInformation);
    userProfile.m_Facebook.SetUserID(m_UserID);
    userProfile.write();
}

// Shared by OnStop and OnCancel, so the wait box goes away however the login ends. An error box
// appears unless the login is silent or the code is -1. For example, -3 shows NEED_INTERNET, while
// -2 shows FACEBOOK_CONNECT_FAIL.
bool cFacebookLoginProcess::Close()
{
    CloseWaitMsgBox(true);
    if (!m_Silent && HasError() && GetErrorCode() != -1) {
        const char* key = GetErrorCode() == ErrorNoInternet ? "NEED_INTERNET" : "FACEBOOK_CONNECT_FAIL";
        PlatformLib::PPtr<cGUIMsgBoxProcess> box(
            new cGUIMsgBoxProcess(Qv::PureString(key), 0, kErrorBoxPriority, 0, nullptr));
        box->AddFunction(Qv::PureString("MBOK"), AccountBoxes::kResultOk);
    }
    return true;
}

bool cFacebookLoginProcess::OnStop(double)
{
    return Close();
}

bool cFacebookLoginProcess::OnCancel(double)
{
    return Close();
}

// --- the platform login

PlatformLib::PPtr<cFacebookLoginProcessInternal> cFacebookLoginProcessInternal::Create(bool restore, bool requested)
{
    return PlatformLib::PPtr<cFacebookLoginProcessInternal>(new cFacebookiOSLoginProcess(restore, requested));
}

cFacebookLoginProcessInternal::cFacebookLoginProcessInternal(bool restore, bool requested)
    : PlatformLib::Process(Qv::PureString("cFacebookLoginProcessInternal"), true), m_Restore(restore),
      m_Requested(requested)
{
}

cFacebookLoginProcessInternal::~cFacebookLoginProcessInternal() = default;

// Ends at once; a platform's own login overrides this with its real steps.
bool cFacebookLoginProcessInternal::OnWork(double)
{
    return true;
}

// The starting step selects the path: 0 looks for a cached token, 1 opens a new session. Both meet
// in step 2.
cFacebookiOSLoginProcess::cFacebookiOSLoginProcess(bool restore, bool requested)
    : cFacebookLoginProcessInternal(restore, requested), m_Step(restore ? 0 : 1)
{
}

cFacebookiOSLoginProcess::~cFacebookiOSLoginProcess() = default;

bool cFacebookiOSLoginProcess::OnStart(double)
{
    return true;
}

bool cFacebookiOSLoginProcess::OnStop(double)
{
    return true;
}

bool cFacebookiOSLoginProcess::OnWork(double)
{
    SocialNetwork::Client& client = SocialNetwork::Client::Get();
    // The client's answers hold this process until they have run.
    PlatformLib::PPtr<cFacebookiOSLoginProcess> self(this);
    switch (m_Step) {
    case 0:
        // A session is opened on this path just when a token is already loaded. Otherwise the
        // restore ends in step 6 with neither a session nor an error.
        if (client.HasActiveSession() && client.GetActiveSessionState() == SocialNetwork::SessionCreatedTokenLoaded) {
            m_Step = 2;
            client.OpenActiveSession(ReadPermissions(), [self](int state) { self->OnSessionState(state); });
        } else {
            m_Step = 6;
        }
        return false;
    case 1:
        // The token is cleared before the session is opened, so an interactive login does not
        // carry on with a cached one. The step is set before the open call, so an answer arriving
        // during that call is not overwritten.
        client.CreateActiveSession(ReadPermissions());
        client.CloseActiveSessionAndClearToken();
        m_Step = 2;
        client.OpenActiveSessionWithLoginBehaviour(2, [self](int state) { self->OnSessionState(state); });
        return false;
    case 2:
    case 4:
        return false;
    case 3: {
        // Moved to 4 before the request goes out, for the same reason as in the steps above, and
        // so that the request is sent once.
        m_Step = 4;
        std::string fields = "id,name,first_name,middle_name,last_name";
        const Qv::String extra = PlatformLib::GameServerTelemetry::Get()->GetStrParameterValue(
            Qv::PureString("FacebookUserInfoExtraParams"), Qv::PureString(""));
        // The configured extra fields are appended to the fixed list behind a comma: with "email"
        // the request ends in "last_name,email". An empty setting adds nothing, which avoids a
        // trailing comma.
        if (extra.length() > 0)
            fields += "," + StdText(extra);
        const SocialNetwork::Parameters parameters = {{"fields", fields}};
        client.GraphRequest("me", &parameters, "GET",
                            [self](const SocialNetwork::Value* reply, bool error) {
                                self->OnUserInformation(reply, error);
                            });
        return false;
    }
    case 5:
    case 6:
        return true;
    default:
        log_social.log_(Qv::LogError, "social platform login: step %n cannot occur", m_Step);
        SetError(-2);
        return true;
    }
}

// Other states leave the step alone, so OnWork goes on waiting in step 2. A failed login sets no
// error code; m_Connected staying false is what tells the outer login.
void cFacebookiOSLoginProcess::OnSessionState(int state)
{
    if (state == SocialNetwork::SessionOpen) {
        m_Connected = true;
        m_Step = 3;
    } else if (state == SocialNetwork::SessionClosedLoginFailed) {
        m_Step = 6;
    }
}

void cFacebookiOSLoginProcess::OnUserInformation(const void* replyValue, bool error)
{
    const auto* reply = static_cast<const SocialNetwork::Value*>(replyValue);
    // m_Connected is already true by now, so the error code is what makes the outer login treat
    // this as a failure.
    if (error || !reply) {
        SetError(kUserInformationError);
        m_Step = 6;
        return;
    }
    m_UserID = LoginText(reply->TextOf("id"));
    m_DisplayName.format(Qv::PureString("%n %n"), Qv::FormatParameter(LoginText(reply->TextOf("first_name"))),
                         Qv::FormatParameter(LoginText(reply->TextOf("last_name"))));
    m_AccessToken = LoginText(SocialNetwork::Client::Get().GetAccessToken());
    m_UserInformation = LoginText(reply->ToJSON());
    // The step stays at 4 while this second request runs, which keeps OnWork waiting until
    // OnApplicationIDs sets 5.
    PlatformLib::PPtr<cFacebookiOSLoginProcess> self(this);
    SocialNetwork::Client::Get().GraphRequest(
        "/me/ids_for_business", nullptr, "GET",
        [self](const SocialNetwork::Value* ids, bool) { self->OnApplicationIDs(ids); });
}

// Builds a JSON object from application id to "user id|platform". An entry with id "55" whose app
// has id "77" adds the key "77" with the value "55|" followed by the platform name. This request
// cannot fail the login: a missing reply or one without a list falls through to the default entry,
// and the step becomes 5 either way.
void cFacebookiOSLoginProcess::OnApplicationIDs(const void* replyValue)
{
    const auto* reply = static_cast<const SocialNetwork::Value*>(replyValue);
    // Escaped as JSON needs: an id with a quote keeps the object valid.
    PlatformLib::JSONBuilder builder;
    const Qv::String platform = PlatformName();
    int entries = 0;
    const SocialNetwork::Value* data = reply ? reply->Find("data") : nullptr;
    if (data && data->kind == SocialNetwork::Value::Kind::List) {
        for (const SocialNetwork::Value& entry : data->items) {
            const SocialNetwork::Value* app = entry.Find("app");
            const std::string appID = app ? app->TextOf("id") : std::string();
            Qv::String value;
            value.format(Qv::PureString("%n|%n"), Qv::FormatParameter(LoginText(entry.TextOf("id"))),
                         Qv::FormatParameter(platform));
            // Counts the entries the builder accepted, so a list whose entries were all refused
            // still gets the default entry below.
            if (builder.AddValue(LoginText(appID), Qv::FormatParameter(value)))
                ++entries;
        }
    }
    // Falls back to the id from the user information, filed under the client's default application
    // id.
    if (entries == 0) {
        Qv::String value;
        value.format(Qv::PureString("%n|%n"), Qv::FormatParameter(m_UserID), Qv::FormatParameter(platform));
        builder.AddValue(LoginText(SocialNetwork::Client::Get().GetDefaultApplicationID()), Qv::FormatParameter(value));
    }
    m_ApplicationIDs = Qv::String(builder.GetData());
    m_Step = 5;
}

// --- the logout

PlatformLib::PPtr<cFacebookLogoutProcess> cFacebookLogoutProcess::Create()
{
    return PlatformLib::PPtr<cFacebookLogoutProcess>(new cFacebookiOSLogoutProcess());
}

cFacebookLogoutProcess::cFacebookLogoutProcess() : PlatformLib::Process(Qv::PureString("cFacebookLogoutProcess"), true)
{
}

cFacebookLogoutProcess::~cFacebookLogoutProcess() = default;

bool cFacebookiOSLogoutProcess::OnWork(double)
{
    SocialNetwork::Client::Get().CloseActiveSessionAndClearToken();
    return true;
}
