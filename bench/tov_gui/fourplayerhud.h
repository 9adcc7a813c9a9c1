#pragma once
// A four-player game as the in-game HUD sees it: the meta game with a score
// goal (the arrows of the multiplayer bar), the view of the player in
// colour 1, and a frame's change of the running table (the countdown's
// digit, one player's score moving on round the goal).
#include "Game/MetaGame.h"
#include "tests/support/gui/fakehudtable.h"
#include "tests/support/plainmetagame.h"

namespace zzbench {

class FourPlayers : public testsupport::PlainMetaGame {
public:
    bool IsMultiplayLike() const override { return true; }
    Qv::s32 GetPlayersPresenceMask() const override { return 0xF; }
    int GetMemberNum() const override { return 4; }
    Qv::s64 GetScoreOf(int member) const override { return scores[member]; }
    Qv::s64 GetLeaderScore() const override { return scores[0]; }

    Qv::s64 scores[4] = {400000, 300000, 200000, 100000};
};

class FourPlayerView : public testsupport::PlainMetaGameInterface {
public:
    bool IsValid() const override { return true; }
    int GetMyColor() const override { return 1; }
    int GetPlayerColor(int player) const override { return player; }
    bool IsMe(int member) const override { return member == 1; }
};

// The table of a four-player game with a goal of 1,000,000 and the resume
// countdown's digits drawn at 0.4.
struct FourPlayerTable {
    FourPlayerTable()
    {
        meta.m_MatchSettings.goal = 1000000;
        table.gameType = 2;
        table.counterNotice = true;
        table.digitScale = 0.4f;
        table.metaGame = &meta;
        table.metaInterface = &view;
    }

    // The frame's change: the countdown shows each digit for 64 frames,
    // then rests; the scores move round the goal, so the arrows never settle.
    void step(long frame)
    {
        const long phase = frame % 256;
        table.digit = phase < 192 ? 3 - int(phase / 64) : -1;
        Qv::s64& score = meta.scores[frame & 3];
        score = (score + 1000) % 1000000;
    }

    FourPlayers meta;
    FourPlayerView view;
    zzgui::FakeHudTable table;
};

} // namespace zzbench
