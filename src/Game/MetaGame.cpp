/*
 * Holds the base behaviour of the meta game, the competition list and the score counter, which
 * installed factories can replace with derived classes. The handler keeps a list of goals with one
 * selected by index, and saves only the last passed target. The counter follows one goal at a time
 * and has its text made again only when the goal or the score changes. Each Create uses the
 * factory set at that moment, so a factory has to be set before the objects are made.
 */
#include "Game/MetaGame.h"

#include "base/inputstream.h"
#include "base/outputstream.h"
#include "base/ucs2.h"

cZoruzozMetaGameInterface::~cZoruzozMetaGameInterface() = default;

void cZoruzozMetaGameInterface::OnSingleGameEnd(bool, long long, long long, long long) {}

cZoruzozMetaGame::~cZoruzozMetaGame() = default;

Qv::String cZoruzozMetaGame::GetNameOf(int) const
{
    // Only the hot seat names its players.
    return Qv::String();
}

namespace {
// While a factory is null, Create makes the base class itself; setting null again brings that
// back.
CompetitionHandler::Factory s_HandlerFactory = nullptr;
CompetitionScoreCounter::Factory s_CounterFactory = nullptr;
} // namespace

// Orders by target, then kind, then name. Names are compared character by character, and a shorter
// name goes before a longer one that starts with it: "AB" before "ABC". Goals that differ only in
// their opponent compare equal.
int CompetitionHandler::Competition::compare(const Competition& a, const Competition& b)
{
    if (a.target != b.target)
        return a.target < b.target ? -1 : 1;
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    const Qv::s32 n = a.name.length() < b.name.length() ? a.name.length() : b.name.length();
    for (Qv::s32 i = 0; i < n; ++i)
        if (a.name[i] != b.name[i])
            return a.name[i] < b.name[i] ? -1 : 1;
    if (a.name.length() != b.name.length())
        return a.name.length() < b.name.length() ? -1 : 1;
    return 0;
}

CompetitionHandler* CompetitionHandler::Create()
{
    return s_HandlerFactory ? s_HandlerFactory() : new CompetitionHandler;
}

void CompetitionHandler::SetFactory(Factory factory)
{
    s_HandlerFactory = factory;
}

CompetitionHandler::~CompetitionHandler() = default;

void CompetitionHandler::Reset(bool clearLegalState)
{
    m_LastPassedTarget = 0;
    m_Selected = -1;
    m_Competitions.removeAll();
    if (clearLegalState)
        m_LegalState = 0;
}

bool CompetitionHandler::HasCompetition()
{
    if (m_Selected < 0)
        return false;
    // An index beyond the list drops both list and selection, so this query can change the
    // handler; GetSelected only answers null in that case.
    if (m_Selected >= m_Competitions.getCount()) {
        m_Competitions.removeAll();
        m_Selected = -1;
        return false;
    }
    return true;
}

const CompetitionHandler::Competition* CompetitionHandler::GetSelected() const
{
    if (m_Selected < 0 || m_Selected >= m_Competitions.getCount())
        return nullptr;
    return &m_Competitions[m_Selected];
}

void CompetitionHandler::GetNotice(bool, Qv::s64, Qv::Ucs2& top, Qv::Ucs2& bottom) const
{
    top = Qv::Ucs2();
    bottom = Qv::Ucs2();
}

void CompetitionHandler::Save(Qv::OutputStream& stream) const
{
    const Qv::u64 v = static_cast<Qv::u64>(m_LastPassedTarget);
    Qv::u8 bytes[kStateSize];
    // The most significant byte goes first, as fread_be_s64 in Load expects. A target of 258 ends
    // in the bytes 1 and 2.
    for (int i = 0; i < kStateSize; ++i)
        bytes[i] = Qv::u8(v >> (8 * (kStateSize - 1 - i)));
    stream.writeSafe(bytes, kStateSize);
}

void CompetitionHandler::Load(Qv::InputStream& stream, Qv::s32 size)
{
    if (size == kStateSize) {
        m_LastPassedTarget = stream.fread_be_s64();
        return;
    }
    // The older record held the selection only, which means nothing now.
    Qv::u8 skipped[kOldStateSize];
    // The read is capped at the buffer's size, however long the record claims to be.
    stream.read(skipped, size < kOldStateSize ? size : kOldStateSize);
    m_LastPassedTarget = 0;
}

cCompetitionStat::~cCompetitionStat() = default;

void cCompetitionStat::Reset()
{
    for (sEntry& entry : m_Entries)
        entry = sEntry();
}

CompetitionScoreCounter* CompetitionScoreCounter::Create()
{
    return s_CounterFactory ? s_CounterFactory() : new CompetitionScoreCounter;
}

void CompetitionScoreCounter::SetFactory(Factory factory)
{
    s_CounterFactory = factory;
}

CompetitionScoreCounter::~CompetitionScoreCounter() = default;

void CompetitionScoreCounter::Update(const CompetitionHandler::Competition& competition, Qv::s64 score)
{
    if (!m_Active) {
        m_Target = competition.target;
        m_Opponent = competition.opponent;
        m_LastScore = -1;
        m_Active = 1;
        m_UpdateCount = 0;
    } else if (competition.target != m_Target || competition.opponent.GetID() != m_Opponent.GetID()) {
        m_Target = competition.target;
        m_Opponent = competition.opponent;
        m_LastScore = -1;
    }
    // A new goal has set the last score to -1, so an unchanged score still gets a new text: at 500
    // points, moving from target 1000 to 2000 compares 500 with -1 and calls MakeText.
    if (score != m_LastScore) {
        m_LastScore = score;
        ++m_UpdateCount;
        MakeText(competition, score);
    }
}

// The opponent may stay, because the next Update finds the counter inactive and overwrites it.
void CompetitionScoreCounter::Reset()
{
    m_Target = -1;
    m_LastScore = -1;
    m_Active = 0;
    m_UpdateCount = 0;
}
