/*
 * Carries out one achievement job per process by sending a single graph request and waiting for
 * its answer. The constructor turns the job into a first step and copies the settings; OnWork
 * sends the request and moves to StepWaiting; OnReply moves to StepDone, and the next OnWork then
 * ends the process. The read jobs leave their result in two static lists that outlive the process
 * and are shared by every reader.
 */
#include "Process/Facebook/FacebookAchievementProcess.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "Process/Facebook/FacebookLog.h"
#include "_linux/SocialNetworkClient.h"
#include "base/format.h"
#include "base/syserror.h"

Qv::DynamicArray<int> cFacebookAchievementProcess::sUnlockedAchiIDList;
Qv::DynamicArray<int> cFacebookAchievementProcess::sAppAchiIDList;

namespace {

std::string Setting(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null;
    // unset and empty therefore look the same to callers.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    // Equal lengths are established first, so b[i] stays in range below. The casts matter because
    // tolower is undefined for negative char values.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

cFacebookAchievementProcess::sSettings& cFacebookAchievementProcess::Settings()
{
    // Built from the environment at the first call only. The object is never deleted, so
    // references to it stay valid until the program ends. Callers may write through the reference,
    // but a process sees only what was set before its construction.
    static sSettings* settings = [] {
        auto* s = new sSettings();
        s->m_ApplicationID = Setting("ZORUZOZ_SOCIAL_APP_ID");
        s->m_AccessToken = Setting("ZORUZOZ_SOCIAL_APP_TOKEN");
        s->m_PagesAddress = Setting("ZORUZOZ_SOCIAL_ACHIEVEMENT_PAGES");
        s->m_Edition = Setting("ZORUZOZ_SOCIAL_EDITION");
        return s;
    }();
    return *settings;
}

bool cFacebookAchievementProcess::ParseAchievementNumber(const std::string& address, int& number)
{
    const size_t underscore = address.rfind('_');
    const size_t stop = address.rfind('.');
    // For "achi_x_12.html" the last '_' is at 6 and the last '.' at 9, so positions 7 and 8 are
    // read and give 12. In "achi_.html" the '.' directly follows the '_', which leaves no digits
    // and is refused.
    if (underscore == std::string::npos || stop == std::string::npos || stop <= underscore + 1)
        return false;
    long long value = 0;
    for (size_t i = underscore + 1; i < stop; ++i) {
        const char c = address[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Tested after each digit, so value is at most INT_MAX before the next multiplication and
        // the long long cannot overflow, however long the digit run. The output number is written
        // only on success.
        if (value > INT_MAX)
            return false;
    }
    number = static_cast<int>(value);
    return true;
}

cFacebookAchievementProcess::cFacebookAchievementProcess(eJobType job, int achievement)
    : PlatformLib::Process(Qv::PureString("cFacebookAchievementProcess"), true), m_JobType(job), m_Achievement(achievement)
{
}

PlatformLib::PPtr<cFacebookAchievementProcess> cFacebookAchievementProcess::Create(eJobType job, int achievement)
{
    return PlatformLib::PPtr<cFacebookAchievementProcess>(new cFacebookiOSAchievementProcess(job, achievement));
}

// --- the platform's form ----------------------------------------------------

cFacebookiOSAchievementProcess::cFacebookiOSAchievementProcess(eJobType job, int achievement)
    : cFacebookAchievementProcess(job, achievement)
{
    // Jobs and steps are numbered differently (JobReadUnlocked is 3, StepReadUnlocked is 2), so a
    // job must be mapped here and not cast to a step.
    switch (job) {
    case JobRegister:
        m_Step = StepRegister;
        break;
    case JobUnlock:
        m_Step = StepUnlock;
        break;
    case JobReadUnlocked:
        m_Step = StepReadUnlocked;
        break;
    case JobReadApplication:
        m_Step = StepReadApplication;
        break;
    default:
        log_social.log_(Qv::LogWarning, "social achievements: a job of unknown type %n does nothing", Qv::fs32(job));
        m_Step = StepDone;
        break;
    }
    const sSettings& settings = Settings();
    m_PagesAddress = settings.m_PagesAddress;
    // With edition "x" the prefix is "achi_x_", and OnWork completes it to "achi_x_12.html" for
    // achievement 12. The number must stay between the last '_' and the last '.', where
    // ParseAchievementNumber looks for it. The folder address is joined without a separator, so it
    // has to end with its own slash.
    m_FilePrefix = "achi_" + settings.m_Edition + "_";
    m_ApplicationID = settings.m_ApplicationID;
    m_AccessToken = settings.m_AccessToken;
}

bool cFacebookiOSAchievementProcess::OnWork(double)
{
    SocialNetwork::Client& client = SocialNetwork::Client::Get();
    // The callback holds its own PPtr instead of a bare this, because the reply may arrive after
    // this call, when other holders have let the process go.
    PlatformLib::PPtr<cFacebookiOSAchievementProcess> self(this);
    auto reply = [self](const SocialNetwork::Value* value, bool error) { self->OnReply(value, error); };
    const std::string page = m_PagesAddress + m_FilePrefix + std::to_string(m_Achievement) + ".html";
    switch (m_Step) {
    case StepRegister: {
        if (m_AccessToken.empty()) {
            log_social.log_(Qv::LogWarning, "social achievements: no application access token is set; achievement %n "
                                            "is not registered",
                            Qv::fs32(m_Achievement));
            m_Step = StepDone;
            return true;
        }
        // The step changes before the request is sent, here and in the other jobs: if the reply
        // came during GraphRequest, setting it afterwards would overwrite OnReply's StepDone and
        // the process would wait forever.
        m_Step = StepWaiting;
        const SocialNetwork::Parameters parameters = {{"achievement", page}, {"access_token", m_AccessToken}};
        client.GraphRequest(m_ApplicationID + "/achievements", &parameters, "POST", reply);
        return false;
    }
    case StepUnlock: {
        if (m_PagesAddress.empty()) {
            log_social.log_(Qv::LogNotice, "social achievements: no object-page address is set; achievement %n is "
                                           "not posted",
                            Qv::fs32(m_Achievement));
            m_Step = StepDone;
            return true;
        }
        m_Step = StepWaiting;
        const SocialNetwork::Parameters parameters = {{"achievement", page}};
        client.GraphRequest("me/achievements", &parameters, "POST", reply);
        return false;
    }
    case StepReadUnlocked:
        // OnReply only adds, so without this a second read would append to the numbers of the
        // first, and a failed read would leave old numbers standing.
        sUnlockedAchiIDList.removeAll();
        m_Step = StepWaiting;
        client.GraphRequest("me/achievements", nullptr, "GET", reply);
        return false;
    case StepReadApplication:
        sAppAchiIDList.removeAll();
        m_Step = StepWaiting;
        client.GraphRequest(m_ApplicationID + "/achievements", nullptr, "GET", reply);
        return false;
    // Only OnReply leads out of this step; there is no time limit here.
    case StepWaiting:
        return false;
    case StepDone:
        return true;
    default:
        log_social.log_(Qv::LogWarning, "social achievements: the job ends in an unknown step %n", Qv::fs32(m_Step));
        return true;
    }
}

void cFacebookiOSAchievementProcess::OnReply(const SocialNetwork::Value* reply, bool error)
{
    // Set before any of the early returns, so that a failed or malformed reply also ends the
    // process.
    m_Step = StepDone;
    if (m_JobType != JobReadUnlocked && m_JobType != JobReadApplication)
        return; // The outcome of a register or an unlock is not reported.
    if (error || !reply)
        return; // The list stays empty.
    const SocialNetwork::Value* data = reply->Find("data");
    if (!data || data->kind != SocialNetwork::Value::Kind::List)
        return;
    Qv::DynamicArray<int>& list = m_JobType == JobReadUnlocked ? sUnlockedAchiIDList : sAppAchiIDList;
    for (const SocialNetwork::Value& entry : data->items) {
        const SocialNetwork::Value* application = entry.Find("application");
        const std::string id = application ? application->TextOf("id") : std::string();
        // The empty test comes first because an unset application id would otherwise match entries
        // that carry no id.
        if (id.empty() || !SameIgnoringCase(id, m_ApplicationID))
            continue;
        std::string address;
        // The player's entries hold the address under data, achievement, url; the application's
        // entries hold it directly as url. A missing level leaves the address empty, which
        // ParseAchievementNumber refuses.
        if (m_JobType == JobReadUnlocked) {
            const SocialNetwork::Value* inner = entry.Find("data");
            const SocialNetwork::Value* achievement = inner ? inner->Find("achievement") : nullptr;
            address = achievement ? achievement->TextOf("url") : std::string();
        } else {
            address = entry.TextOf("url");
        }
        int number = 0;
        if (ParseAchievementNumber(address, number))
            list.add(number);
    }
}
