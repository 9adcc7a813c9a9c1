#pragma once
// A running table as the in-game HUD sees it, answered from public fields
// that a test sets (by default a single game on a visible dot matrix of
// size 2, no operator menu, no countdown, no meta game); the dot-matrix
// material and the viewport the HUD hands over are recorded.
#include "TOV_GUI/Components/InGameHudTable.h"

namespace zzgui {

class FakeHudTable : public cInGameHudTable {
public:
    int GetDMSize() const override { return dmSize; }
    int GetDMPos() const override { return dmPos; }
    void SetDotMatrixMaterial(signed char size, Qv::EffectMaterial* material) override
    {
        materialSize = size;
        dotMatrixMaterial = material;
        ++materialCalls;
    }
    int GetGameType() const override { return gameType; }
    int GetOperatorMenuMode() const override { return opMode; }
    int GetOperatorMenuDMSize() const override { return opSize; }
    int GetOperatorMenuDMPos() const override { return opPos; }
    bool IsDotMatrixVisible() const override { return dmdVisible; }
    bool IsGameRunning() const override { return running; }
    int GetCountdownDigit() const override { return digit; }
    float GetCountdownScale() const override { return digitScale; }
    bool IsBuyInPurchaseRunning() const override { return buyIn; }
    bool IsNotifyCounterActive() const override { return counterNotice; }
    cZoruzozMetaGameInterface* GetMetaGameInterface() const override { return metaInterface; }
    cZoruzozMetaGame* GetMetaGame() const override { return metaGame; }
    Qv::String GetTablePath() const override { return tablePath; }
    bool IsCompetitionActive() const override { return competitionActive; }
    int GetCompetitionUpdateCount() const override { return competitionUpdates; }
    Qv::PureUcs2 GetCompetitionText() const override { return competitionText; }
    void ResetCompetition() override { ++competitionResets; }
    void RenderTable() override { ++tableRenders; }
    void SetDefaultViewport(int width, int height) override
    {
        viewportWidth = width;
        viewportHeight = height;
    }

    int dmSize = 2, dmPos = 0, gameType = 0, opMode = 0, opSize = 0, opPos = -1;
    bool dmdVisible = true, running = true, buyIn = false, counterNotice = false;
    int digit = -1;
    float digitScale = 0.51f;
    cZoruzozMetaGameInterface* metaInterface = nullptr;
    cZoruzozMetaGame* metaGame = nullptr;
    int viewportWidth = 0, viewportHeight = 0;
    Qv::String tablePath;
    bool competitionActive = false;
    int competitionUpdates = 0;
    Qv::PureUcs2 competitionText;
    int competitionResets = 0;
    signed char materialSize = 0;
    Qv::EffectMaterial* dotMatrixMaterial = nullptr;
    int materialCalls = 0;
    int tableRenders = 0;
};

} // namespace zzgui
