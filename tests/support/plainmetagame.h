#pragma once
// A meta game and a handle that answer like no meta game at all (valid, no
// members, nothing to show), for tests that override only what they look
// at.
#include "Game/MetaGame.h"

namespace testsupport {

class PlainMetaGame : public cZoruzozMetaGame {
public:
    cZoruzozMetaGameInterface* CreateInterface() override { return nullptr; }
    bool IsValid() const override { return true; }
    bool IsMultiplayLike() const override { return false; }
    void OnLoadingFinished() override {}
    void OnTableVisible() override {}
    void Restart() override {}
    Qv::s32 GetPlayersPresenceMask() const override { return 0; }
    int GetMemberNum() const override { return 0; }
    int GetColorOf(int member) const override { return member; }
    Qv::s64 GetScoreOf(int) const override { return 0; }
    Qv::s64 GetLeaderScore() const override { return 0; }
    float GetElapsedTime() const override { return 0.0f; }
    float GetTimeLeft() const override { return 0.0f; }
    void PostProcess(float, bool) override {}
};

class PlainMetaGameInterface : public cZoruzozMetaGameInterface {
public:
    bool IsValid() const override { return true; }
    bool IsMe(int) const override { return false; }
    void SetScore(long long) override {}
    int GetMyColor() const override { return 0; }
    int GetPlayerColor(int player) const override { return player; }
};

} // namespace testsupport
