#pragma once
// What the table flow object asks of the application around a game, above
// the table's libraries: the player's flipper sensitivity, the achievements,
// the friends' scores it keeps while the game runs, the session's start and
// the metric events of the game. Each owner installs its part when the
// program loads it (the shell: profile, achievements, friends' scores and the
// session's event; the metric library: the metric events). A part that is
// not installed answers as a program without that service: the profile's
// default sensitivity, no achievements, no scores, nothing reported.
#include "base/purestring.h"
#include "base/sharedobject.h"

struct sTableFlowServices {
    // The profile's sensitivity when no profile answers.
    static constexpr float kDefaultArmSensitivity = 0.05f;

    // The player's flipper sensitivity (0 to 1).
    float (*armSensitivity)() = nullptr;
    // The platform's achievement service can be reached.
    bool (*achievementsEnabled)() = nullptr;
    // Asks after the achievement (an id not known yet is registered as
    // locked).
    void (*knowAchievement)(int id) = nullptr;
    // The friends' scores of the leaderboard (fetched when older than maxAge
    // seconds), held while the game runs; null for none.
    Qv::SharedPointer<Qv::VSharedObject> (*friendsScores)(int leaderboardId, float maxAge) = nullptr;
    // The game session begins.
    void (*sessionStarted)() = nullptr;
    // A metric event with count key and value pairs.
    void (*metricEvent)(const Qv::PureString& name, int count, const Qv::PureString* keys,
                        const Qv::PureString* values) = nullptr;

    // One for the program (the libraries that install their parts need not
    // link the table's).
    static sTableFlowServices& Get()
    {
        static sTableFlowServices services;
        return services;
    }

    // The calls, each answering as no service when its part is missing.
    float ArmSensitivity() const { return armSensitivity ? armSensitivity() : kDefaultArmSensitivity; }
    bool AchievementsEnabled() const { return achievementsEnabled && achievementsEnabled(); }
    void KnowAchievement(int id) const
    {
        if (knowAchievement)
            knowAchievement(id);
    }
    Qv::SharedPointer<Qv::VSharedObject> FriendsScores(int leaderboardId, float maxAge) const
    {
        return friendsScores ? friendsScores(leaderboardId, maxAge) : Qv::SharedPointer<Qv::VSharedObject>();
    }
    void SessionStarted() const
    {
        if (sessionStarted)
            sessionStarted();
    }
    void MetricEvent(const Qv::PureString& name, int count = 0, const Qv::PureString* keys = nullptr,
                     const Qv::PureString* values = nullptr) const
    {
        if (metricEvent)
            metricEvent(name, count, keys, values);
    }
};
