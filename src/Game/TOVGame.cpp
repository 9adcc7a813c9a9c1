/*
 * Keeps two file-wide pointers, the buy-in factory and the current game object, and supplies the
 * default behaviour used while they are null. Create and Get read their pointer on every call, so
 * an installation affects later calls only. The default hooks either report their name and values
 * as one line of text or do nothing.
 */
#include "Game/TOVGame.h"

#include "Process/PlatformLib/CallObserver.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {
BuyInHandler::Factory s_BuyInFactory = nullptr;
} // namespace

BuyInHandler* BuyInHandler::Create()
{
    return s_BuyInFactory ? s_BuyInFactory() : new BuyInHandler;
}

void BuyInHandler::SetFactory(Factory factory)
{
    s_BuyInFactory = factory;
}

void BuyInHandler::StartPurchase()
{
    PlatformLib::ReportCall("BuyInHandler::StartPurchase");
    // Both flags change together, so a restarted purchase no longer counts as finished; purchased
    // keeps its earlier value.
    inProgress = true;
    finished = false;
}

void BuyInHandler::OnGameStarted(int gameType, bool flag)
{
    Qv::EmbeddedString<128> text;
    text.format("BuyInHandler::OnGameStarted %n %n", Qv::fs32(gameType), Qv::fbool(flag));
    PlatformLib::ReportCall(text);
}

namespace {

cTOVGame* s_Game = nullptr;
constexpr int kBaseTables[] = {1, 2, 3};

// The base object answers until the product's game object exists.
class cBaseGame : public cTOVGame {};

} // namespace

cTOVGame::~cTOVGame()
{
    // Destroying an object that is not installed must leave the installed one in place; otherwise
    // Get would fall back to the base too early.
    if (s_Game == this)
        s_Game = nullptr;
}

void cTOVGame::Init()
{
    PlatformLib::ReportCall("cTOVGame::Init");
}

void cTOVGame::Destroy() {}

void cTOVGame::InitGameConfig()
{
    PlatformLib::ReportCall("cTOVGame::InitGameConfig");
}

void cTOVGame::OnGameDataLoaded()
{
    PlatformLib::ReportCall("cTOVGame::OnGameDataLoaded");
}

void cTOVGame::OnStartupFinished()
{
    PlatformLib::ReportCall("cTOVGame::OnStartupFinished");
}

void cTOVGame::OnSingleGameEnd(TableInfo*, Qv::s64 score, Qv::s64 bestOneMinute, Qv::s64 scoreSpeed, int legalState)
{
    Qv::EmbeddedString<256> text;
    text.format("cTOVGame::OnSingleGameEnd %n %n %n %n", Qv::fs64(score), Qv::fs64(bestOneMinute),
                Qv::fs64(scoreSpeed), Qv::fs32(legalState));
    PlatformLib::ReportCall(text);
}

void cTOVGame::OnGameFlowDestroyed() {}

void cTOVGame::OnPlatformlibStopped() {}

bool cTOVGame::IsBaseTable(int contextId) const
{
    for (int id : kBaseTables)
        if (id == contextId)
            return true;
    return false;
}

cTOVGame::sBaseTables cTOVGame::GetBaseTables() const
{
    // The pointer refers to the static array, so callers must not free it; the count follows the
    // array's length, here 3.
    return {kBaseTables, int(sizeof(kBaseTables) / sizeof(kBaseTables[0]))};
}

void cTOVGame::SetInstance(cTOVGame* game)
{
    s_Game = game;
}

cTOVGame& cTOVGame::Get()
{
    if (s_Game)
        return *s_Game;
    // Made on the first call without an installed game, then shared by later ones.
    static cBaseGame base;
    return base;
}
