#pragma once
// The game's achievements as achievements of its application on the social
// network: each is an object page on the maker's web site, which the social
// network knows by its address. One process does one job: register an
// achievement for the application, unlock one for the player, or read which
// achievements the player or the application has into the shared lists.
//
// The application's social id, its access token, the folder address of the
// object pages and the edition tag of their file names belong to the maker's
// registration with the social network: they are settings (empty unless set;
// the environment variables ZORUZOZ_SOCIAL_APP_ID, ZORUZOZ_SOCIAL_APP_TOKEN,
// ZORUZOZ_SOCIAL_ACHIEVEMENT_PAGES and ZORUZOZ_SOCIAL_EDITION give the first
// values). The object page of achievement n is the folder address, "achi_",
// the edition tag, "_", n and ".html". The token is a secret: it never reaches the log. Registering
// needs the token and unlocking the folder address; without them the job
// ends at once with one log line.
//
// Main thread only; the client's answers arrive on the main thread.
#include <string>

#include "Process/PlatformLib/Process.h"
#include "base/dynamicarray.h"

namespace SocialNetwork {
struct Value;
}

class cFacebookAchievementProcess : public PlatformLib::Process {
public:
    enum eJobType {
        // Register achievement n for the application.
        JobRegister = 0,
        // Unlock achievement n for the player.
        JobUnlock = 1,
        // Read the player's achievements into sUnlockedAchiIDList.
        JobReadUnlocked = 3,
        // Read the application's achievements into sAppAchiIDList.
        JobReadApplication = 4,
    };

    // A started process of the platform for the job (n: -1 when the job needs
    // none). A job type of 5 or more stops the program (a program error).
    static PlatformLib::PPtr<cFacebookAchievementProcess> Create(eJobType job, int achievement);

    // Shared by every process, for the whole run: a read job empties its list
    // when its request starts and fills it when the reply arrives.
    static Qv::DynamicArray<int> sUnlockedAchiIDList;
    static Qv::DynamicArray<int> sAppAchiIDList;

    eJobType GetJobType() const { return m_JobType; }
    int GetAchievement() const { return m_Achievement; }

    // --- the settings
    struct sSettings {
        std::string m_ApplicationID;
        // A secret: never logged.
        std::string m_AccessToken;
        std::string m_PagesAddress;
        std::string m_Edition;
    };
    static sSettings& Settings();

    // The achievement number of an object-page address: the digits between
    // its last '_' and its last '.', taken only when that '.' follows that
    // '_' and the text between them is one or more decimal digits that fit
    // an int; false otherwise (so an entry without an address is skipped).
    static bool ParseAchievementNumber(const std::string& address, int& number);

protected:
    cFacebookAchievementProcess(eJobType job, int achievement);

    eJobType m_JobType;
    int m_Achievement;
};

// The platform's form over the social-network client's graph requests.
class cFacebookiOSAchievementProcess : public cFacebookAchievementProcess {
public:
    enum eStep { StepRegister = 0, StepUnlock = 1, StepReadUnlocked = 2, StepReadApplication = 3, StepWaiting = 5, StepDone = 6 };

    cFacebookiOSAchievementProcess(eJobType job, int achievement);

    bool OnWork(double dt) override;

    int GetStep() const { return m_Step; }

private:
    void OnReply(const SocialNetwork::Value* reply, bool error);

    int m_Step;
    std::string m_PagesAddress;
    std::string m_FilePrefix;
    std::string m_ApplicationID;
    // A secret: never logged.
    std::string m_AccessToken;
};
