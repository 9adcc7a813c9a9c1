#pragma once
// The competitions of a single game: the goals made from the friends'
// leaderboards, the player's own bests in the profile and the table-unlock
// progress, and the notice and progress texts. The meta-game's start-up
// installs these behind the table's factories (Install). Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/OnlineID.h"
#include "Game/MetaGame.h"
#include "base/ucs2.h"

class CompetitionHandlerImpl : public CompetitionHandler {
public:
    // The single-precision factors of FindCompetition: a cumulative unlock
    // goal with progress is set at once; every other goal from about 90 %
    // of its target.
    static constexpr float kProgressFactor = 0.99999f;
    static constexpr float kNearFactor = 0.899999f;

    // The table's factories make these from now on (Uninstall: the bases).
    static void Install();
    static void Uninstall();

    CompetitionHandlerImpl();
    ~CompetitionHandlerImpl() override;

    // Takes the facade's user and follows its sign-ins and sign-outs.
    void PostInitialize() override;
    void OnUserEvent(int kind);
    // A different user than the one held forgets the two bests.
    void Reset(bool clearLegalState) override;
    void Update(Qv::s64 score) override;
    void FindCompetition(Qv::s64 score) override;
    void FindBeatenCompetition(Qv::s64 score) override;
    void GetNotice(bool passed, Qv::s64 score, Qv::Ucs2& top, Qv::Ucs2& bottom) const override;

    // The texts of one goal (the string table's keys of its kind).
    static Qv::EmbeddedUcs2<32> GetName(const Competition& competition);
    static Qv::Ucs2 GetDescTop(const Competition& competition, bool passed, Qv::s64 score);
    static Qv::Ucs2 GetDescBottom(const Competition& competition, bool passed, Qv::s64 score);
    static Qv::Ucs2 GetProgressText(const Competition& competition, Qv::s64 score);

    PlatformLib::OnlineID m_User{Qv::PureString("-1"), -1};
    // The player's best super score and best on this table seen so far; -1
    // when none.
    Qv::s64 m_BestSuperScore = -1;
    Qv::s64 m_TableBest = -1;

private:
    void AddCompetition(int kind, Qv::s64 target, Qv::s64 shown, int position, const Qv::PureUcs2& name,
                        const PlatformLib::OnlineID& opponent);
    void AddUnlockCompetition(Qv::s64 score);

    PlatformLib::EventHandler<void(int)> m_UserHandler;
};

class CompetitionScoreCounterImpl : public CompetitionScoreCounter {
protected:
    // The goal's progress text, cut at the text's room.
    void MakeText(const CompetitionHandler::Competition& competition, Qv::s64 score) override;
};
