/*
 * Records calls on the purchase handler, the event classes and the game object as lines of text
 * that can be checked afterwards. An event's Trigger writes its line first and then passes the
 * event to TriggerAppEvent with its class. cTOVGame::Get returns the registered game or, with none
 * registered, a shared base object.
 */
#include "Standins/GameShell.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

void BuyInHandler::StartPurchase()
{
    Standins::recordCall("BuyInHandler::StartPurchase");
    // Only the progress flags change here; purchased keeps its earlier value, so
    // IsExtraBallPurchased can still report the previous purchase until that field is set again.
    inProgress = true;
    finished = false;
}

void BuyInHandler::OnGameStarted(int gameType, bool flag)
{
    Qv::EmbeddedString<128> text;
    text.format("BuyInHandler::OnGameStarted %n %n", Qv::fs32(gameType), Qv::fbool(flag));
    Standins::recordCall(text);
}

RTI_DEFINE_CLASS_WITH(cZoruzozPauseGameEvent, tEventEmitterRTIClass)
void cZoruzozPauseGameEvent::InitClass(cClassRTIBase*, cZoruzozPauseGameEvent*) {}
// Recorded before it is dispatched, so lines that listeners record while handling the event come
// after this one; the other Trigger methods keep the same order.
void cZoruzozPauseGameEvent::Trigger()
{
    Standins::recordCall("cZoruzozPauseGameEvent");
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozStartSessionEvent, tEventEmitterRTIClass)
void cZoruzozStartSessionEvent::InitClass(cClassRTIBase*, cZoruzozStartSessionEvent*) {}
void cZoruzozStartSessionEvent::Trigger()
{
    Standins::recordCall("cZoruzozStartSessionEvent");
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cTablesChangedEvent, tEventEmitterRTIClass)
void cTablesChangedEvent::InitClass(cClassRTIBase*, cTablesChangedEvent*) {}
void cTablesChangedEvent::Trigger()
{
    Standins::recordCall("cTablesChangedEvent");
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozGameStartedEvent, tEventEmitterRTIClass)
void cZoruzozGameStartedEvent::InitClass(cClassRTIBase*, cZoruzozGameStartedEvent*) {}
void cZoruzozGameStartedEvent::Trigger()
{
    Standins::recordCall("cZoruzozGameStartedEvent");
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozContentProgressEvent, tEventEmitterRTIClass)
void cZoruzozContentProgressEvent::InitClass(cClassRTIBase*, cZoruzozContentProgressEvent*) {}
void cZoruzozContentProgressEvent::Trigger()
{
    Standins::recordCall("cZoruzozContentProgressEvent");
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozLocalHSGameEndEvent, tEventEmitterRTIClass)
void cZoruzozLocalHSGameEndEvent::InitClass(cClassRTIBase*, cZoruzozLocalHSGameEndEvent*) {}
void cZoruzozLocalHSGameEndEvent::Trigger()
{
    Standins::recordCall("cZoruzozLocalHSGameEndEvent");
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozSingleGameEndEvent, tEventEmitterRTIClass)
void cZoruzozSingleGameEndEvent::InitClass(cClassRTIBase*, cZoruzozSingleGameEndEvent*) {}
void cZoruzozSingleGameEndEvent::Trigger()
{
    Qv::EmbeddedString<256> text;
    // Time comes second and the one-minute best after the score speed, unlike the line of
    // OnSingleGameEnd, which has no time and puts the one-minute best before the speed.
    text.format("cZoruzozSingleGameEndEvent %n %n %n %n %n %n", Qv::fs64(score), Qv::fs64(time), Qv::fs64(scoreSpeed),
                Qv::fs64(bestOneMinute), Qv::fbool(buyIn), Qv::fs32(legalState));
    Standins::recordCall(text);    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cWYNGameplayEvent, tEventEmitterRTIClass)
void cWYNGameplayEvent::InitClass(cClassRTIBase*, cWYNGameplayEvent*) {}

cWYNGameplayEvent::cWYNGameplayEvent(const Qv::PureString& name, const Qv::PureString& a, const Qv::PureString& b,
                                     const Qv::PureString& c, const Qv::PureString& d)
    : values{name, a, b, c, d}
{
}

void cWYNGameplayEvent::Trigger()
{
    Qv::EmbeddedString<1024> text;
    // Bars separate the values so that empty ones still show: name x with a = 1 and the rest empty
    // gives x|1||| after the class name.
    text.format("cWYNGameplayEvent %n|%n|%n|%n|%n", values[0], values[1], values[2], values[3], values[4]);
    Standins::recordCall(text);    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cTableGuidePageChangedEvent, tEventEmitterRTIClass)
void cTableGuidePageChangedEvent::InitClass(cClassRTIBase*, cTableGuidePageChangedEvent*) {}
void cTableGuidePageChangedEvent::Trigger()
{
    Qv::EmbeddedString<64> text;
    text.format("cTableGuidePageChangedEvent %n", Qv::fs32(page));
    Standins::recordCall(text);
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cStartupFinishedEvent, tEventEmitterRTIClass)
void cStartupFinishedEvent::InitClass(cClassRTIBase*, cStartupFinishedEvent*) {}
void cStartupFinishedEvent::Trigger()
{
    Standins::recordCall("cStartupFinishedEvent");
    TriggerAppEvent(this, GetClass());
}

namespace {

cTOVGame* s_Game = nullptr;
constexpr int kBaseTables[] = {1, 2, 3};

// The base object answers until the product's game object exists.
class cBaseGame : public cTOVGame {};

} // namespace

cTOVGame::~cTOVGame()
{
    // Only the registered game clears the pointer, so destroying some other game object leaves the
    // registration alone; afterwards Get falls back to the base object instead of a dead one.
    if (s_Game == this)
        s_Game = nullptr;
}

void cTOVGame::Init()
{
    Standins::recordCall("cTOVGame::Init");
}

void cTOVGame::Destroy() {}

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

void cTOVGame::OnSingleGameEnd(TableInfo*, Qv::s64 score, Qv::s64 bestOneMinute, Qv::s64 scoreSpeed, int legalState)
{
    Qv::EmbeddedString<256> text;
    text.format("cTOVGame::OnSingleGameEnd %n %n %n %n", Qv::fs64(score), Qv::fs64(bestOneMinute),
                Qv::fs64(scoreSpeed), Qv::fs32(legalState));
    Standins::recordCall(text);
}

void cTOVGame::OnGameFlowDestroyed() {}

void cTOVGame::OnPlatformlibStopped() {}

bool cTOVGame::IsBaseTable(int contextId) const
{
    // Scans the same list that GetBaseTables hands out, so both agree: 3 is found, 0 and 4 are
    // not.
    for (int id : kBaseTables)
        if (id == contextId)
            return true;
    return false;
}

cTOVGame::sBaseTables cTOVGame::GetBaseTables() const
{
    // The pointer refers to the static array, so it stays valid; the count is the array's size
    // over one element's, here 3.
    return {kBaseTables, int(sizeof(kBaseTables) / sizeof(kBaseTables[0]))};
}

// Keeps only the pointer and takes no ownership: the caller keeps the game alive, and null brings
// the base object back.
void cTOVGame::SetInstance(cTOVGame* game)
{
    s_Game = game;
}

cTOVGame& cTOVGame::Get()
{
    if (s_Game)
        return *s_Game;
    // Made on the first call that finds no registered game; a reference taken then still names
    // this base object after SetInstance.
    static cBaseGame base;
    return base;
}
