#pragma once
// The table play events: a table session starts, a game begins, pauses,
// resumes, restarts, ends or is left; buy-in tokens and extra balls are
// bought, earned, spent or refused; an achievement unlocks; the player beats
// their own best; the table logic reports a gameplay event; the rate prompt
// is shown and answered. Each follows the pattern of Events/Vocabulary/EventClass.h.
//
// Most derive from cZoruzozTableEventBase, which snapshots the running table
// when the event is made (its context id and its name in UTF-8) and answers
// questions about the running game when a listener asks, through the table
// event source (Events/TableEventSource.h). Without the metric library's
// source the events also report their triggers (PlatformLib::ReportCall), so a
// lower library's own tests can see them.
#include <climits>

#include "Events/Vocabulary/EventClass.h"
#include "Events/Vocabulary/TableEventSource.h"
#include "Process/PlatformLib/ServerTimeStamp.h"
#include "Game/GameType.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"
#include "base/utf8util.h"
#include "table_info.h"
#include "table_info_holder.h"

namespace TableEvents {

// Records the trigger when no table source runs the events (a lower
// library's program), so its tests see what was fired.
inline void Record(const Qv::PureString& text)
{
    if (!cTableEventSource::IsInstalled())
        PlatformLib::ReportCall(text);
}

// The platform table id of the catalogue entry with that context id, -1
// when the catalogue holds none.
inline int PLTIDOf(int contextId)
{
    const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    return info ? info->GetPLTID() : -1;
}

// The file name, without folder and extension, of a package path ("folder/
// name.ext|" gives "name", "folder/sub/" gives "sub").
inline Qv::PureString EncodedName(const Qv::PureString& path)
{
    const Qv::s32 length = path.length();
    if (length <= 0)
        return Qv::PureString();
    const char* text = path.chars();
    auto isSeparator = [](char c) { return c == '/' || c == '\\' || c == '|'; };
    auto lastSeparatorBefore = [&](Qv::s32 end) {
        for (Qv::s32 i = end - 1; i >= 0; --i)
            if (isSeparator(text[i]))
                return i;
        return Qv::s32(-1);
    };
    Qv::s32 end = length;
    Qv::s32 separator = lastSeparatorBefore(length);
    if (separator == length - 1) {
        // A trailing separator closes the name; the one before it opens it.
        end = length - 1;
        separator = lastSeparatorBefore(length - 1);
    }
    const Qv::s32 start = separator + 1;
    for (Qv::s32 i = end - 1; i > start; --i)
        if (text[i] == '.') {
            end = i;
            break;
        }
    return Qv::PureString(text + start, end - start);
}

// The empty display name of no table.
inline const Qv::Ucs2& EmptyName()
{
    static const Qv::Ucs2 empty;
    return empty;
}

// Game-server time stamp of the moment (negative while the server clock is
// not synchronised).
inline long long Now()
{
    return PlatformLib::ServerTimeStamp::Now();
}

} // namespace TableEvents

// ---------------------------------------------------------------------------
// The base of the family

class cZoruzozTableEventBase {
public:
    static constexpr int kNameBytes = 128;

    static void InitClass(cClassRTIBase* classRTI, cZoruzozTableEventBase* probe);
    // Nothing can be made of the base.
    static cObjectPtr CreateObject() { return cObjectPtr(); }
    static void DestroyObject(cObjectPtr& object) { object = cObjectPtr(); }
    inline static tClassRTI s_ClassRTI{Qv::PureString("cZoruzozTableEventBase"),
                                       &RTIInitClassOf<cZoruzozTableEventBase>, &cZoruzozTableEventBase::CreateObject,
                                       &cZoruzozTableEventBase::DestroyObject};
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cZoruzozTableEventBase() = default;
    virtual void Trigger() = 0;

    cZoruzozTableEventBase() : m_TableType("OWNED"), m_TimeStamp(TableEvents::Now())
    {
        const TableInfo* info = Source().GetTableInfo();
        if (!info)
            return;
        m_ContextID = info->contextId;
        if (info->name.length() > 0) {
            const Qv::s32 written =
                Qv::Utf8Util::encode(info->name.units(), info->name.length(), m_TableName, kNameBytes);
            // A name that does not fit is not stored.
            m_TableNameLength = written > 0 && written <= kNameBytes ? written : 0;
        }
    }

    static const cTableEventSource& Source() { return cTableEventSource::Get(); }

    const Qv::String& GetTableType() const { return m_TableType; }
    int GetGameType() const { return Source().GetTableInfo() ? Source().GetGameType() : -2; }
    int GetPlayerNum() const
    {
        if (!Source().GetTableInfo())
            return -1;
        const int type = Source().GetGameType();
        return type == 0 ? 1 : type;
    }
    const Qv::Ucs2& GetTableName() const
    {
        const TableInfo* info = Source().GetTableInfo();
        return info ? info->name : TableEvents::EmptyName();
    }
    Qv::PureString GetTableNameUTF8() const { return Qv::PureString(m_TableName, m_TableNameLength); }
    Qv::PureString GetTableEncodedName() const
    {
        const TableInfo* info = Source().GetTableInfo();
        return info ? TableEvents::EncodedName(info->rootPath) : Qv::PureString();
    }
    // The platform table id of the stored context id; the running table's
    // "PITid=" when the catalogue does not know it.
    int GetTableUID() const
    {
        const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_ContextID);
        if (entry)
            return entry->GetPLTID();
        const TableInfo* info = Source().GetTableInfo();
        return info ? info->PITid : -1;
    }
    int GetContextID() const { return m_ContextID; }
    long long GetTimeStamp() const { return m_TimeStamp; }
    bool GetGameEnded() const
    {
        const cTableEventSource& source = Source();
        return !source.GetTableInfo() || !source.HasHost() || !source.HasPlayTable() || !source.IsGameRunning();
    }
    bool GetHasCompetition() const { return HasPlayTable() && Source().HasCompetition(); }
    bool HasEBE() const { return HasHost() && Source().HasExtraBalls(); }
    bool HasBSE() const { return HasHost() && Source().HasBallSaveOverride(); }
    bool HasBNE() const { return HasHost() && Source().HasBallNumberOverride(); }
    bool HasXPMultiplier() const { return Source().GetTableInfo() && Source().HasXPMultiplier(); }
    bool Has24HXPMultiplier() const { return false; }
    Qv::String GetUsedResourceOwners() const { return HasHost() ? Source().GetResourceOwnerReport() : Qv::String(); }
    unsigned int GetFRCRC() const { return HasHost() ? Source().GetResourceOwnerCRC() : 0u; }

    Qv::String m_TableType;
    int m_ContextID = -1;
    int m_TableNameLength = 0;
    char m_TableName[kNameBytes] = {};
    long long m_TimeStamp;

private:
    static bool HasHost() { return Source().GetTableInfo() && Source().HasHost(); }
    static bool HasPlayTable() { return HasHost() && Source().HasPlayTable(); }
};

inline void cZoruzozTableEventBase::InitClass(cClassRTIBase* rti, cZoruzozTableEventBase* p)
{
    using C = cZoruzozTableEventBase;
    rti->AddProperty(RTIManualProperty("TableType", p, static_cast<void (C::*)(const Qv::String&)>(nullptr),
                                       &C::GetTableType));
    rti->AddProperty(RTIManualProperty("GameType", p, static_cast<void (C::*)(int)>(nullptr), &C::GetGameType));
    rti->AddProperty(RTIManualProperty("TableName", p, static_cast<void (C::*)(const Qv::Ucs2&)>(nullptr),
                                       &C::GetTableName));
    rti->AddProperty(RTIManualProperty("TableNameUTF8", p, static_cast<void (C::*)(Qv::PureString)>(nullptr),
                                       &C::GetTableNameUTF8));
    rti->AddProperty(RTIManualProperty("GameEnded", p, static_cast<void (C::*)(bool)>(nullptr), &C::GetGameEnded));
    rti->AddProperty(
        RTIManualProperty("HasCompetition", p, static_cast<void (C::*)(bool)>(nullptr), &C::GetHasCompetition));
}

// A class of the family with its own class object and event: the base's
// properties are declared on it (the base is its parent).
#define ZZ_TABLE_EVENT_CLASS(Class)                                                                                    \
    ZZ_EVENT_CLASS_OBJECT(Class)                                                                                       \
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

// The same with a Trigger that records the class name and fires the event.
#define ZZ_TABLE_EVENT(Class)                                                                                          \
    ZZ_TABLE_EVENT_CLASS(Class)                                                                                        \
    void Trigger() override                                                                                            \
    {                                                                                                                  \
        TableEvents::Record(Qv::PureString(#Class));                                                                   \
        TriggerAppEvent(this, GetClass());                                                                             \
    }

// A class directly below a base with a class object, adding nothing.
#define ZZ_PLAIN_TABLE_EVENT(Class, Base)                                                                              \
    class Class : public Base {                                                                                        \
        ZZ_TABLE_EVENT(Class)                                                                                          \
    };                                                                                                                 \
    inline void Class::InitClass(cClassRTIBase* rti, Class* p) { rti->AddParent<Base>(p); }

// A dispatching base: its static Trigger picks the single-game or the
// hot-seat class of its pair by the running game type; it has an abstract
// class object and nothing can subscribe to it.
#define ZZ_DISPATCHING_TABLE_EVENT(Class)                                                                              \
    class Class : public cZoruzozTableEventBase {                                                                      \
    public:                                                                                                            \
        struct Dispatch {};                                                                                            \
        static void InitClass(cClassRTIBase* classRTI, Class* probe)                                                   \
        {                                                                                                              \
            classRTI->AddParent<cZoruzozTableEventBase>(probe);                                                        \
        }                                                                                                              \
        inline static tAbstractClassRTI s_ClassRTI{Qv::PureString(#Class)};                                            \
        cClassRTIBase* GetClass() const override { return &s_ClassRTI; }                                               \
        /* Class::Trigger(): 0 triggers the single-game class, 2 to 4 the hot-seat class, any other type or no table   \
           nothing. */                                                                                                 \
        static void Trigger(Dispatch = {});                                                                            \
                                                                                                                       \
    protected:                                                                                                         \
        Class() = default;                                                                                             \
    };

// ---------------------------------------------------------------------------
// Sessions, games, pauses, resumes

ZZ_DISPATCHING_TABLE_EVENT(cZoruzozStartSessionEvent)
ZZ_PLAIN_TABLE_EVENT(cZoruzozSingleGameSessionStartEvent, cZoruzozStartSessionEvent)
ZZ_PLAIN_TABLE_EVENT(cZoruzozLocalHSGameSessionStartEvent, cZoruzozStartSessionEvent)
// The play table began a game (its last step, the game-running flag set).
ZZ_PLAIN_TABLE_EVENT(cZoruzozGameStartedEvent, cZoruzozTableEventBase)

// ---------------------------------------------------------------------------
// The buy-in family

namespace TableEvents {

// The player's stored best on the running table and the host's score (both
// 0 without a running table).
inline void ReadScores(long long& highScore, long long& score)
{
    const cTableEventSource& source = cTableEventSource::Get();
    const TableInfo* info = source.GetTableInfo();
    highScore = info ? source.GetStoredBest(info->contextId) : 0;
    score = info ? source.GetScore() : 0;
}

// The score as a percentage of the best, 0 to 100; 100 without a best. The
// quotient is clamped before it narrows, so a score far above the best gives
// 100, never a wrapped value.
inline int HighscorePercent(long long highScore, long long score)
{
    if (highScore < 1)
        return 100;
    const __int128 quotient = static_cast<__int128>(score) * 100 / highScore;
    if (quotient < 0)
        return 0;
    if (quotient > 100)
        return 100;
    return static_cast<int>(quotient);
}

} // namespace TableEvents

// Buy-in tokens bought (no flow of the game fires it).
class cZoruzozBuyInTokenPurchasedEvent : public cZoruzozTableEventBase {
    ZZ_TABLE_EVENT(cZoruzozBuyInTokenPurchasedEvent)
public:
    cZoruzozBuyInTokenPurchasedEvent() { TableEvents::ReadScores(m_HighScore, m_Score); }
    int GetHighscorePerc() const { return TableEvents::HighscorePercent(m_HighScore, m_Score); }
    Qv::PureString GetSKU() const { return m_ProductID; }
    Qv::PureString GetTestGroup() const { return m_TestGroup; }

    int m_TimeLeft = -1;
    Qv::PureString m_TestGroup;
    Qv::PureString m_ProductID;
    float m_Price = 0.0f;
    Qv::PureString m_Currency{"UNKNOWN"};
    long long m_Amount = 0;
    long long m_HighScore = 0;
    long long m_Score = 0;
    bool m_RankingEnabled = true;
};
inline void cZoruzozBuyInTokenPurchasedEvent::InitClass(cClassRTIBase* rti, cZoruzozBuyInTokenPurchasedEvent* p)
{
    using C = cZoruzozBuyInTokenPurchasedEvent;
    rti->AddParent<cZoruzozTableEventBase>(p);
    rti->AddProperty(RTIProperty("TimeLeft", RTI_MEMBER(p, m_TimeLeft)));
    rti->AddProperty(RTIProperty("Amount", RTI_MEMBER(p, m_Amount)));
    rti->AddProperty(
        RTIManualProperty("HighscorePerc", p, static_cast<void (C::*)(int)>(nullptr), &C::GetHighscorePerc));
    rti->AddProperty(RTIProperty("RankingEnabled", RTI_MEMBER(p, m_RankingEnabled)));
    rti->AddProperty(RTIManualProperty("SKU", p, static_cast<void (C::*)(Qv::PureString)>(nullptr), &C::GetSKU));
    rti->AddProperty(
        RTIManualProperty("TestGroup", p, static_cast<void (C::*)(Qv::PureString)>(nullptr), &C::GetTestGroup));
}

// A buy-in that failed (no flow of the game fires it).
class cZoruzozFailedBuyInEvent : public cZoruzozTableEventBase {
    ZZ_TABLE_EVENT(cZoruzozFailedBuyInEvent)
public:
    int m_TimeLeft = -1;
    long long m_Price = 0;
    Qv::String m_Currency;
    long long m_Amount = 0;
};
inline void cZoruzozFailedBuyInEvent::InitClass(cClassRTIBase* rti, cZoruzozFailedBuyInEvent* p)
{
    rti->AddParent<cZoruzozTableEventBase>(p);
    rti->AddProperty(RTIProperty("TimeLeft", RTI_MEMBER(p, m_TimeLeft)));
    rti->AddProperty(RTIProperty("Price", RTI_MEMBER(p, m_Price)));
    rti->AddProperty(RTIProperty("Currency", RTI_MEMBER(p, m_Currency)));
    rti->AddProperty(RTIProperty("Amount", RTI_MEMBER(p, m_Amount)));
}

// Buy-in tokens earned: bought in the store (0), through an offer (1), one
// for watching an advertisement (2) or awarded (3).
class cBuyInTokenEarnedEvent : public cZoruzozTableEventBase {
    ZZ_TABLE_EVENT_CLASS(cBuyInTokenEarnedEvent)
public:
    enum eTypeList { Store = 0, Offer = 1, WatchAd = 2, Award = 3 };

    cBuyInTokenEarnedEvent() = default;
    cBuyInTokenEarnedEvent(int num, eTypeList type, int reserved) : m_Num(num), m_Type(type), m_Reserved(reserved) {}

    void Trigger() override
    {
        Qv::EmbeddedString<96> text;
        text.format("cBuyInTokenEarnedEvent %n %n", Qv::fs32(m_Num), Qv::fs32(m_Type));
        TableEvents::Record(text);
        TriggerAppEvent(this, GetClass());
    }

    int m_Num = 0;
    int m_Type = 0;
    int m_Reserved = -1;
};
inline void cBuyInTokenEarnedEvent::InitClass(cClassRTIBase* rti, cBuyInTokenEarnedEvent* p)
{
    rti->AddParent<cZoruzozTableEventBase>(p);
    rti->AddProperty(RTIProperty("Num", RTI_MEMBER(p, m_Num)));
    rti->AddProperty(RTIProperty("Type", RTI_MEMBER(p, m_Type)));
}

// The fields the extra-ball purchase and the declined continue share.
#define ZZ_BUY_IN_CONTINUE_EVENT(Class)                                                                                \
    class Class : public cZoruzozTableEventBase {                                                                      \
        ZZ_TABLE_EVENT(Class)                                                                                          \
    public:                                                                                                            \
        Class() : Class(-1) {}                                                                                         \
        explicit Class(int timeLeft) : m_TimeLeft(timeLeft) { TableEvents::ReadScores(m_HighScore, m_Score); }         \
        int GetHighscorePerc() const { return TableEvents::HighscorePercent(m_HighScore, m_Score); }                   \
                                                                                                                       \
        long long m_HighScore = 0;                                                                                     \
        long long m_Score = 0;                                                                                         \
        int m_TimeLeft;                                                                                                \
        int m_TokensLeft = 0;                                                                                          \
        float m_Price = 0.0f;                                                                                          \
        Qv::PureString m_Currency{"UNKNOWN"};                                                                          \
        bool m_RankingEnabled = true;                                                                                  \
    };                                                                                                                 \
    inline void Class::InitClass(cClassRTIBase* rti, Class* p)                                                         \
    {                                                                                                                  \
        rti->AddParent<cZoruzozTableEventBase>(p);                                                                     \
        rti->AddProperty(                                                                                              \
            RTIManualProperty("HighscorePerc", p, static_cast<void (Class::*)(int)>(nullptr), &Class::GetHighscorePerc)); \
        rti->AddProperty(RTIProperty("TimeLeft", RTI_MEMBER(p, m_TimeLeft)));                                          \
        rti->AddProperty(RTIProperty("TokensLeft", RTI_MEMBER(p, m_TokensLeft)));                                      \
        rti->AddProperty(RTIProperty("RankingEnabled", RTI_MEMBER(p, m_RankingEnabled)));                              \
    }

// An extra ball was bought in the continue offer.
ZZ_BUY_IN_CONTINUE_EVENT(cZoruzozExtraBallPurchasedEvent)
// The player declined the continue offer.
ZZ_BUY_IN_CONTINUE_EVENT(cZoruzozBuyInGiveUpEvent)
#undef ZZ_BUY_IN_CONTINUE_EVENT

// The continue offer started an advertisement.
class cZoruzozTryBuyInWithWatchAd : public cZoruzozTableEventBase {
    ZZ_TABLE_EVENT(cZoruzozTryBuyInWithWatchAd)
public:
    cZoruzozTryBuyInWithWatchAd() : cZoruzozTryBuyInWithWatchAd(-1) {}
    explicit cZoruzozTryBuyInWithWatchAd(int timeLeft) : m_TimeLeft(timeLeft)
    {
        TableEvents::ReadScores(m_HighScore, m_Score);
    }
    int GetHighscorePerc() const { return TableEvents::HighscorePercent(m_HighScore, m_Score); }

    long long m_HighScore = 0;
    long long m_Score = 0;
    int m_TimeLeft;
    bool m_RankingEnabled = true;
};
inline void cZoruzozTryBuyInWithWatchAd::InitClass(cClassRTIBase* rti, cZoruzozTryBuyInWithWatchAd* p)
{
    using C = cZoruzozTryBuyInWithWatchAd;
    rti->AddParent<cZoruzozTableEventBase>(p);
    rti->AddProperty(
        RTIManualProperty("HighscorePerc", p, static_cast<void (C::*)(int)>(nullptr), &C::GetHighscorePerc));
    rti->AddProperty(RTIProperty("TimeLeft", RTI_MEMBER(p, m_TimeLeft)));
    rti->AddProperty(RTIProperty("RankingEnabled", RTI_MEMBER(p, m_RankingEnabled)));
}

// The product's forms of the three continue events: they fire through the
// base class (listeners see the base class) with the meta-game's values.
class cZoruzozExtraBallPurchasedEvent_MEK : public cZoruzozExtraBallPurchasedEvent {
public:
    explicit cZoruzozExtraBallPurchasedEvent_MEK(int timeLeft) : cZoruzozExtraBallPurchasedEvent(timeLeft)
    {
        m_TokensLeft = Source().GetBuyInTokens() - 1;
        m_RankingEnabled = Source().IsSignedIn();
        m_Currency = Qv::PureString();
        m_Price = 0.0f;
    }
};
class cZoruzozBuyInGiveUpEvent_MEK : public cZoruzozBuyInGiveUpEvent {
public:
    explicit cZoruzozBuyInGiveUpEvent_MEK(int timeLeft) : cZoruzozBuyInGiveUpEvent(timeLeft)
    {
        m_TokensLeft = Source().GetBuyInTokens();
        m_RankingEnabled = Source().IsSignedIn();
        m_Currency = Qv::PureString();
        m_Price = 0.0f;
    }
};
class cZoruzozTryBuyInWithWatchAd_MEK : public cZoruzozTryBuyInWithWatchAd {
public:
    explicit cZoruzozTryBuyInWithWatchAd_MEK(int timeLeft) : cZoruzozTryBuyInWithWatchAd(timeLeft)
    {
        m_RankingEnabled = Source().IsSignedIn();
    }
};

// ---------------------------------------------------------------------------
// Game ends, restarts, resumes, exits, pauses

// A single game ended (PlayTable::gameEnd): the score, the play time in
// whole seconds, the score speed, the best one-minute score, whether an extra
// ball was bought and the legal state (0 valid; 0 or less is stored as 0).
class cZoruzozSingleGameEndEvent : public cZoruzozTableEventBase {
    ZZ_TABLE_EVENT_CLASS(cZoruzozSingleGameEndEvent)
public:
    cZoruzozSingleGameEndEvent() = default;
    cZoruzozSingleGameEndEvent(long long score, long long playTime, long long scoreSpeed, long long bestOneMinute,
                               bool boughtIn, int legalState)
        : m_Score(score), m_Time(playTime), m_ScoreSpeed(scoreSpeed), m_BestOneMinute(bestOneMinute),
          m_LegalState(legalState > 0 ? legalState : 0), m_BuyIn(boughtIn)
    {
    }

    void Trigger() override
    {
        Qv::EmbeddedString<256> text;
        text.format("cZoruzozSingleGameEndEvent %n %n %n %n %n %n", Qv::fs64(m_Score), Qv::fs64(m_Time),
                    Qv::fs64(m_ScoreSpeed), Qv::fs64(m_BestOneMinute), Qv::fbool(m_BuyIn), Qv::fs32(m_LegalState));
        TableEvents::Record(text);
        TriggerAppEvent(this, GetClass());
    }

    long long m_Score = 0;
    long long m_Time = 0;
    long long m_ScoreSpeed = 0;
    long long m_BestOneMinute = 0;
    int m_LegalState = 0;
    bool m_BuyIn = false;
};
inline void cZoruzozSingleGameEndEvent::InitClass(cClassRTIBase* rti, cZoruzozSingleGameEndEvent* p)
{
    rti->AddParent<cZoruzozTableEventBase>(p);
    rti->AddProperty(RTIProperty("Score", RTI_MEMBER(p, m_Score)));
    rti->AddProperty(RTIProperty("Time", RTI_MEMBER(p, m_Time)));
    rti->AddProperty(RTIProperty("ScoreSpeed", RTI_MEMBER(p, m_ScoreSpeed)));
    rti->AddProperty(RTIProperty("BuyIn", RTI_MEMBER(p, m_BuyIn)));
}

// A hot-seat game ended (PlayTable::endHotseatGame, last).
class cZoruzozLocalHSGameEndEvent : public cZoruzozTableEventBase {
    ZZ_TABLE_EVENT(cZoruzozLocalHSGameEndEvent)
};
inline void cZoruzozLocalHSGameEndEvent::InitClass(cClassRTIBase* rti, cZoruzozLocalHSGameEndEvent* p)
{
    rti->AddParent<cZoruzozTableEventBase>(p);
}

// The player restarted the table (pause screen, result screen).
ZZ_PLAIN_TABLE_EVENT(cZoruzozRestartTableEvent, cZoruzozTableEventBase)
ZZ_DISPATCHING_TABLE_EVENT(cZoruzozResumeGameEvent)
ZZ_PLAIN_TABLE_EVENT(cZoruzozResumeSingleGameEvent, cZoruzozResumeGameEvent)
ZZ_PLAIN_TABLE_EVENT(cZoruzozResumeLocalHSGameEvent, cZoruzozResumeGameEvent)
// The player left the table for the main menu.
ZZ_PLAIN_TABLE_EVENT(cZoruzozExitSessionEvent, cZoruzozTableEventBase)
// The player paused a running table.
ZZ_PLAIN_TABLE_EVENT(cZoruzozPauseGameEvent, cZoruzozTableEventBase)

// The game's score beat the player's own all-time best.
class cBeatOwnHighscoreEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cBeatOwnHighscoreEvent)
public:
    virtual ~cBeatOwnHighscoreEvent() = default;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cBeatOwnHighscoreEvent)
inline void cBeatOwnHighscoreEvent::Trigger()
{
    TableEvents::Record(Qv::PureString("cBeatOwnHighscoreEvent"));
    TriggerAppEvent(this, GetClass());
}

// ---------------------------------------------------------------------------
// Achievements

// An achievement unlocked; Trigger(id) fires the game kind when the running
// table's game is over (a result screen over it), the table kind while a
// game runs, and nothing in the menu.
class cZoruzozAchievementEventBase {
    ZZ_EVENT_CLASS(cZoruzozAchievementEventBase)
public:
    cZoruzozAchievementEventBase() = default;
    explicit cZoruzozAchievementEventBase(long long id) : m_AchievementID(id) {}
    virtual ~cZoruzozAchievementEventBase() = default;

    static void Trigger(long long achievementId);
    // The platform table id of the active table, -1 when the catalogue holds
    // none.
    int GetTableUID() const { return TableEvents::PLTIDOf(gActiveTableID); }

    long long m_AchievementID = -1;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cZoruzozAchievementEventBase)
ZZ_DERIVED_EVENT_CLASS(cZoruzozAchievementGameEvent, cZoruzozAchievementEventBase)
ZZ_DERIVED_EVENT_CLASS(cZoruzozAchievementTableEvent, cZoruzozAchievementEventBase)

inline void cZoruzozAchievementEventBase::Trigger(long long achievementId)
{
    Qv::EmbeddedString<64> text;
    text.format("cZoruzozAchievementEventBase::Trigger %n", Qv::fs64(achievementId));
    TableEvents::Record(text);
    const cTableEventSource& source = cTableEventSource::Get();
    if (!source.GetTableInfo())
        return;
    if (source.HasHost() && source.HasPlayTable() && source.IsGameOver()) {
        cZoruzozAchievementGameEvent event;
        event.m_AchievementID = achievementId;
        event.Trigger();
    } else {
        cZoruzozAchievementTableEvent event;
        event.m_AchievementID = achievementId;
        event.Trigger();
    }
}

// ---------------------------------------------------------------------------
// Content progress, rate prompt, gameplay

// The play table's last step of a game end: the resource owners the game
// used.
class cZoruzozContentProgressEvent : public cZoruzozTableEventBase {
    ZZ_TABLE_EVENT(cZoruzozContentProgressEvent)
public:
    cZoruzozContentProgressEvent() : m_FRCRC(GetFRCRC()), m_UsedResourceOwners(GetUsedResourceOwners()) {}

    unsigned int m_FRCRC;
    Qv::String m_UsedResourceOwners;
};
inline void cZoruzozContentProgressEvent::InitClass(cClassRTIBase* rti, cZoruzozContentProgressEvent* p)
{
    rti->AddParent<cZoruzozTableEventBase>(p);
}

// The rate prompt's events: the game's score, the previous best and the
// profile's count of started games (its low 32 bits).
class cRateUsEvent : public cZoruzozTableEventBase {
public:
    cRateUsEvent() = default;
    cRateUsEvent(long long score, long long previousBest)
        : m_PreviousBest(previousBest), m_Score(score),
          m_StartedGames(static_cast<int>(static_cast<Qv::u32>(Source().GetStartedGames())))
    {
    }
    // The score as a percentage of the previous best, not clamped; 100
    // without a previous best.
    float GetScorePercentage() const
    {
        if (m_PreviousBest < 1)
            return 100.0f;
        return static_cast<float>(m_Score) * 100.0f / static_cast<float>(m_PreviousBest);
    }

    long long m_PreviousBest = 0;
    long long m_Score = 0;
    int m_StartedGames = 0;
};

#define ZZ_RATE_US_EVENT(Class)                                                                                        \
    class Class : public cRateUsEvent {                                                                                \
        ZZ_TABLE_EVENT_CLASS(Class)                                                                                    \
    public:                                                                                                            \
        Class() = default;                                                                                             \
        Class(long long score, long long previousBest) : cRateUsEvent(score, previousBest) {}                          \
        void Trigger() override                                                                                        \
        {                                                                                                              \
            Qv::EmbeddedString<96> text;                                                                               \
            text.format(#Class " %n %n", Qv::fs64(m_Score), Qv::fs64(m_PreviousBest));                                 \
            TableEvents::Record(text);                                                                                 \
            TriggerAppEvent(this, GetClass());                                                                         \
        }                                                                                                              \
    };                                                                                                                 \
    inline void Class::InitClass(cClassRTIBase* rti, Class* p) { rti->AddParent<cZoruzozTableEventBase>(p); }
ZZ_RATE_US_EVENT(cRateUsPopupEvent)
ZZ_RATE_US_EVENT(cRateUsCompletedEvent)
ZZ_RATE_US_EVENT(cRateUsLaterEvent)
ZZ_RATE_US_EVENT(cRateUsNeverEvent)
#undef ZZ_RATE_US_EVENT

// An event the table logic reports: its name and up to four texts (views of
// the caller's texts, valid while the event is triggered), with the running
// game's table id, score, ball number and play time in whole seconds.
class cWYNGameplayEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cWYNGameplayEvent)
public:
    static constexpr int kMaxParams = 4;

    cWYNGameplayEvent() { InitGameInfo(); }
    // The parameters end at the first one without text (an empty view);
    // later ones are dropped even when set.
    cWYNGameplayEvent(const Qv::PureString& name, const Qv::PureString& p1, const Qv::PureString& p2,
                      const Qv::PureString& p3, const Qv::PureString& p4)
    {
        InitGameInfo();
        m_Name = name;
        const Qv::PureString* params[kMaxParams] = {&p1, &p2, &p3, &p4};
        for (const Qv::PureString* param : params) {
            if (!param->chars())
                break;
            m_Params[m_ParamCount++] = *param;
        }
    }
    virtual ~cWYNGameplayEvent() = default;

    // The running game's values; none while no game runs or the game flow
    // changes (table id -1, score 0, ball -1, time 0).
    void InitGameInfo()
    {
        m_TableID = -1;
        m_Score = 0;
        m_BallNumber = -1;
        m_PlayTime = 0;
        const cTableEventSource& source = cTableEventSource::Get();
        const TableInfo* info = source.GetTableInfo();
        if (!info || !source.HasHost() || source.IsFlowChanging())
            return;
        m_TableID = info->PITid;
        m_Score = source.GetScore();
        m_BallNumber = source.GetBallNumber();
        float engineTime = 0.0f;
        float startTime = -1.0f;
        if (source.GetGameTimes(engineTime, startTime) && startTime >= 0.0f)
            m_PlayTime = static_cast<long long>(engineTime - startTime);
    }

    Qv::PureString m_Name;
    int m_TableID = -1;
    long long m_Score = 0;
    int m_BallNumber = -1;
    long long m_PlayTime = 0;
    Qv::PureString m_Params[kMaxParams];
    int m_ParamCount = 0;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cWYNGameplayEvent)
inline void cWYNGameplayEvent::Trigger()
{
    if (!cTableEventSource::IsInstalled()) {
        Qv::EmbeddedString<1024> text;
        text.format("cWYNGameplayEvent %n|%n|%n|%n|%n", m_Name, m_Params[0], m_Params[1], m_Params[2], m_Params[3]);
        PlatformLib::ReportCall(text);
    }
    TriggerAppEvent(this, GetClass());
}

// ---------------------------------------------------------------------------
// The dispatchers

inline void cZoruzozStartSessionEvent::Trigger(Dispatch)
{
    TableEvents::Record(Qv::PureString("cZoruzozStartSessionEvent"));
    const cTableEventSource& source = cTableEventSource::Get();
    if (!source.GetTableInfo())
        return;
    const int type = source.GetGameType();
    if (type == 0)
        cZoruzozSingleGameSessionStartEvent().Trigger();
    else if (type >= 2 && type <= 4)
        cZoruzozLocalHSGameSessionStartEvent().Trigger();
}

inline void cZoruzozResumeGameEvent::Trigger(Dispatch)
{
    const cTableEventSource& source = cTableEventSource::Get();
    if (!source.IsInstalled()) {
        // A lower library's program records the resume of the game type the
        // flow object last set.
        const bool hotSeat = TableGame::gameType >= 2 && TableGame::gameType <= 4;
        PlatformLib::ReportCall(
            Qv::PureString(hotSeat ? "cZoruzozResumeGameEvent hotseat" : "cZoruzozResumeGameEvent single"));
    }
    const int type = source.GetTableInfo() ? source.GetGameType() : -2;
    if (type == 0)
        cZoruzozResumeSingleGameEvent().Trigger();
    else if (type >= 2 && type <= 4)
        cZoruzozResumeLocalHSGameEvent().Trigger();
}

#undef ZZ_PLAIN_TABLE_EVENT
#undef ZZ_DISPATCHING_TABLE_EVENT
