#include "Standins/GameShell.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

void BuyInHandler::StartPurchase()
{
    Standins::recordCall("BuyInHandler::StartPurchase");
    inProgress = true;
    finished = false;
}

void BuyInHandler::OnGameStarted(int gameType, bool flag)
{
    Qv::EmbeddedString<128> text;
    text.format("BuyInHandler::OnGameStarted %n %n", Qv::fs32(gameType), Qv::fbool(flag));
    Standins::recordCall(text);
}

void cTOVGame::InitGameConfig()
{
    Standins::recordCall("cTOVGame::InitGameConfig");
}

void cTOVGame::OnGameDataLoaded()
{
    Standins::recordCall("cTOVGame::OnGameDataLoaded");
}

void cTOVGame::OnStartupFinished()
{
    Standins::recordCall("cTOVGame::OnStartupFinished");
    cStartupFinishedEvent().Trigger();
}

void cTOVGame::OnSingleGameEnd(TableInfo* info, Qv::s64 score, Qv::s64 bestOneMinute, Qv::s64 scoreSpeed,
                               int legalState)
{
    Qv::EmbeddedString<256> text;
    text.format("cTOVGame::OnSingleGameEnd %n %n %n %n", Qv::fs64(score), Qv::fs64(bestOneMinute),
                Qv::fs64(scoreSpeed), Qv::fs32(legalState));
    Standins::recordCall(text);
    // The menu application shows the result (the GUI installs the steps).
    if (s_SingleGameEnd)
        s_SingleGameEnd(info, score, legalState);
}

cTOVGame& cTOVGame::Get()
{
    static cTOVGame game;
    return game;
}
