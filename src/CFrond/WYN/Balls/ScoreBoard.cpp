/*
 * Keeps the running score of a game and shows awards as pop-ups. A score object's slot passes its
 * points to the board's AddScore, which multiplies them, adds them to the total, logs them with
 * the game time and remembers the largest award until LaunchScore shows and clears it. The log
 * feeds a best sixty-second total, kept by a running window sum while entry times rise and by a
 * walk over the list otherwise. The providers turn log entries into text and bytes and back.
 * StartScoreLog and PostLoad mark the window invalid, so the next award rebuilds it.
 */
#include "CFrond/WYN/Balls/ScoreBoard.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRUtil.h"
#include "CFrond/Common/Point2Str.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "table_profile.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/utf8util.h"
#include "play_table.h"
#include "scene/space.h"

namespace {

// Awards older than this (seconds) leave the best-minute sum.
constexpr float kScoreWindow = 60.0f;
// Below this many seconds since the log started there is no speed.
constexpr float kMinSpeedTime = 1e-6f;
// Stale entries wait for removal until there are this many (and they are
// half the list), so that an award does not move the whole log.
constexpr Qv::s32 kCompactBatch = 256;
// Room for the log kept at once in a lively game (a minute of awards, the
// stale batch beside it), made when the table starts: awarding during play
// then allocates nothing. A loaded log is read into the same storage.
constexpr Qv::s32 kReservedScoreEntries = 4096;
// The UTF-8 bytes of a pop-up text.
constexpr Qv::s32 kPopupTextBytes = 1024;

// The award multiplied: a whole factor multiplies the integer points (with
// wrap-around), any other one goes through single precision, rounded to the
// nearest. Conversions saturate; NaN gives 0.
Qv::s64 ApplyMultiplier(Qv::s64 points, float m)
{
    // With m = 3 the factor becomes the integer 3 (3.5 truncated) and large scores keep every
    // digit. Single precision holds 24 bits, so 16777217 points at factor 1 would lose their last
    // unit on the other path.
    if (std::trunc(m) == m) {
        const Qv::s64 n = FRTruncToInt64(m + 0.5f);
        return static_cast<Qv::s64>(static_cast<Qv::u64>(points) * static_cast<Qv::u64>(n));
    }
    // 100 points at 1.25 give 125.5 and so 125; 5 points at 1.5 give 8.0 and so 8, the half
    // rounding up.
    return FRTruncToInt64(static_cast<float>(points) * m + 0.5f);
}

// 64-bit sums wrap around.
Qv::s64 Add(Qv::s64 a, Qv::s64 b)
{
    return static_cast<Qv::s64>(static_cast<Qv::u64>(a) + static_cast<Qv::u64>(b));
}

// Subtracting modulo 2^64 exactly undoes an earlier Add, so the window sum still matches its
// entries after it has wrapped.
Qv::s64 Subtract(Qv::s64 a, Qv::s64 b)
{
    return static_cast<Qv::s64>(static_cast<Qv::u64>(a) - static_cast<Qv::u64>(b));
}

// The score text in UTF-8 (Point2Str without millions); its length.
Qv::s32 PopupText(FREngine* engine, Qv::s64 points, char (&out)[kPopupTextBytes])
{
    const FRUcs2 text = Point2Str(engine, static_cast<unsigned long long>(points), false);
    const Qv::s32 length = Qv::Utf8Util::encode(text.GetText(), static_cast<Qv::s32>(text.GetLength()), out,
                                                kPopupTextBytes);
    // A result below zero becomes length 0, so callers never build a string of negative length.
    return length > 0 ? length : 0;
}

// The player's pop-up thresholds.
void PopupThresholds(Qv::s64& popup, Qv::s64& major)
{
    const sArcadeFXValues fx = TableProfile::Get().ArcadeFX();
    popup = fx.popupScore;
    major = fx.majorPopupScore;
}

} // namespace

// ---------------------------------------------------------------------------
// FRSEPVP

FRSEPVP::FRSEPVP() : FRPropertyValueProvider<ScoreboardEntry>(ScoreboardEntry{}, ScoreboardEntry{LLONG_MIN, 0.0f}) {}

FRStr FRSEPVP::GetDefinition(int)
{
    return FRStr::Ref("{int,float}");
}

FRStr FRSEPVP::GetSignature()
{
    return FRStr::Ref("{int,float}");
}

FRStr FRSEPVP::ToStringInternal(FREngine* engine, const ScoreboardEntry& value)
{
    Qv::EmbeddedString<96> text;
    // The award prints as unsigned: -1 comes out as 18446744073709551615.
    text.format("{%n:%n}", Qv::fu64(static_cast<Qv::u64>(value.award)), Qv::ffloat(value.time, ".3f"));
    return MakeText(engine, text.chars(), static_cast<unsigned>(text.length()));
}

ScoreboardEntry FRSEPVP::ParseValueInternal(FREngine*, const Qv::PureString& text)
{
    const Qv::s32 colon = text.firstIndexOf(":");
    if (colon < 0) {
        SetError(Qv::PureString("a score entry needs the form {award:time}"));
        return m_InvalidValue;
    }
    ScoreboardEntry entry;
    // In "{500:12.250}" the colon is at 4 and the length is 12: the award is the 3 characters from
    // 1, the time the 12 - 4 - 2 = 6 characters from 5. The braces are skipped by position and not
    // checked.
    const Qv::PureString award = text.sub(1, colon - 1);
    const Qv::PureString time = text.sub(colon + 1, text.length() - colon - 2);
    // A bad number sets the error and leaves its field at 0, while the other field is still read.
    if (award.isS64())
        entry.award = award.asS64();
    else
        SetError(Qv::PureString("the award of a score entry is no number"));
    if (time.isFloat())
        entry.time = time.asFloat();
    else
        SetError(Qv::PureString("the time of a score entry is no number"));
    return entry;
}

void FRSEPVP::SaveValue(DataBufferIOHandler& handler, const ScoreboardEntry& value, unsigned)
{
    handler.se_write<Qv::s64>(value.award);
    if (handler.GetRemaining() >= sizeof(float))
        handler.WriteRaw(&value.time, sizeof(float));
}

void FRSEPVP::LoadValue(FREngine*, DataBufferIOHandler& handler, ScoreboardEntry& value, unsigned)
{
    value.award = handler.se_read<Qv::s64>();
    // Cleared first, since the caller's entry may already hold a time that would otherwise survive
    // a buffer without room for one.
    value.time = 0.0f;
    if (handler.GetRemaining() >= sizeof(float))
        handler.ReadRaw(&value.time, sizeof(float));
}

int FRSEPVP::Compare(const ScoreboardEntry& a, const ScoreboardEntry& b)
{
    // Compared as unsigned, matching the printed form: an award of -1 ranks above 1.
    const Qv::u64 x = static_cast<Qv::u64>(a.award);
    const Qv::u64 y = static_cast<Qv::u64>(b.award);
    return x < y ? -1 : (x > y ? 1 : 0);
}

FRScoreListPVP::Array FRScoreListPVP::ParseValue(FREngine* engine, const Qv::PureString& text)
{
    Array result;
    result.reserve(16);
    if (text.isNull())
        return result;
    FRSEPVP& element = ElementProvider();
    // The outer braces hold the list; each inner pair one entry.
    const char* p = text.begin();
    const char* end = text.end();
    // Steps past the list's own opening brace, so that the loop below meets only the braces of
    // entries. Commas, blanks and the list's closing brace are then passed over one character at a
    // time.
    while (p < end && *p != '{')
        ++p;
    if (p < end)
        ++p;
    while (p < end) {
        if (*p != '{') {
            ++p;
            continue;
        }
        const char* close = p;
        while (close < end && *close != '}')
            ++close;
        // An entry without its closing brace ends the parse; the entries before it are kept.
        if (close == end)
            break;
        const Qv::PureString entryText(p, static_cast<Qv::s32>(close - p + 1));
        const ScoreboardEntry entry = element.ParseValue(engine, entryText);
        if (!(entry == element.GetInvalid()))
            result.add(entry);
        // Taken after each entry, because one element provider serves the whole list.
        FRTakeElementError(*this, element);
        p = close + 1;
    }
    return result;
}

// ---------------------------------------------------------------------------
// ScoreBoard

float ScoreBoard::GameTime() const
{
    return m_Engine ? m_Engine->GetTime() : 0.0f;
}

FRUcs2 ScoreBoard::AddScore(Qv::s64 points, Qv::Fp::Transformable* place, bool convertMillion)
{
    if (!Enabled)
        return FRUcs2();
    points = ApplyMultiplier(points, ScoreMultiplyer);
    // Runs before the test for zero, so the statistics also receive awards of 0. A negative start
    // time gives the time 0 instead of an offset from it.
    if (host && host->tableMode == 0) {
        const double start = host->lastGameStartTime;
        const double t = start >= 0.0 ? double(GameTime()) - start : 0.0;
        host->statistics.AddScore(t, static_cast<Qv::u64>(points));
    }
    if (points == 0)
        return FRUcs2();
    Score = Add(Score, points);
    // The total is already raised here, so a handler of either signal reads the new Score.
    // UpdateScoreList emits "scoreAdded", which therefore comes before "score".
    UpdateScoreList(points);
    EmitSignal(s_score, Score);
    // Strictly greater: of two equal awards in one step the first keeps its place. Award and place
    // change together, so the pop-up appears where its points were made.
    if (host && points > host->pendingPopupAward) {
        host->pendingPopupAward = points;
        host->pendingPopupSpace = place;
    }
    return Point2Str(m_Engine, static_cast<unsigned long long>(points), convertMillion);
}

void ScoreBoard::UpdateScoreList(Qv::s64 points)
{
    EmitSignal(s_scoreAdded, points);
    const float now = GameTime();
    const float limit = now - kScoreWindow;
    // The negated comparison also catches a clock that ran back since the last award, and a NaN.
    // In both cases the cached sum no longer fits the times and is built anew, before the new
    // entry joins the list.
    if (!windowValid || !(now >= windowTime))
        RebuildWindow(now, limit);
    ScoreList.add(ScoreboardEntry{points, now});
    if (!windowValid) {
        WalkScoreList(limit);
        return;
    }
    // Times only rise: the entries that went stale are at the front of the
    // window, and the new entry always counts.
    windowSum = Add(windowSum, points);
    const Qv::s32 newest = ScoreList.getCount() - 1;
    // With now = 75 the limit is 15: entries at 10 and 14 leave the sum, one at exactly 15 stays.
    // Each entry leaves once, so the work per award stays small on average.
    while (windowFrom < newest && ScoreList[windowFrom].time < limit) {
        windowSum = Subtract(windowSum, ScoreList[windowFrom].award);
        ++windowFrom;
    }
    windowTime = now;
    if (windowSum > BestOneMinute)
        BestOneMinute = windowSum;
    // Every stale entry but the newest leaves the log; they are dropped in
    // batches (and before every save).
    if (windowFrom - 1 > dropped)
        dropped = windowFrom - 1;
    // Removal waits until the dropped entries are at least half of the list, so it never moves
    // more entries than it removes: 300 dropped out of 700 wait, 350 out of 700 go.
    if (dropped >= kCompactBatch && dropped * 2 >= ScoreList.getCount())
        CompactScoreList();
}

void ScoreBoard::RebuildWindow(float now, float limit)
{
    // Pending removals come first, so the indices below count from the real front and dropped is 0
    // even if the window turns out invalid. WalkScoreList relies on that when it shortens the list
    // itself.
    CompactScoreList();
    const Qv::s32 count = ScoreList.getCount();
    // The window needs times that never fall and do not pass now; equal times are allowed. After a
    // failure windowValid stays false, so every later award checks again and the cache returns
    // once the times are in order.
    windowValid = count == 0 || ScoreList[count - 1].time <= now;
    for (Qv::s32 i = 1; windowValid && i < count; ++i)
        windowValid = ScoreList[i - 1].time <= ScoreList[i].time;
    windowFrom = 0;
    windowSum = 0;
    windowTime = now;
    if (!windowValid)
        return;
    // May run to the end when all entries are stale; the sum is then 0 and the entry added next
    // starts the window.
    while (windowFrom < count && ScoreList[windowFrom].time < limit)
        ++windowFrom;
    for (Qv::s32 i = windowFrom; i < count; ++i)
        windowSum = Add(windowSum, ScoreList[i].award);
    dropped = windowFrom > 0 ? windowFrom - 1 : 0;
}

void ScoreBoard::WalkScoreList(float limit)
{
    Qv::s32 stale = -1;
    Qv::s64 sum = 0;
    for (Qv::s32 i = 0; i < ScoreList.getCount(); ++i) {
        // The last entry, just added, counts whatever its time, as in the cached window. The
        // variable ends as the index of the last stale entry, and that many entries are removed:
        // with index 2, entries 0 and 1 go.
        if (ScoreList[i].time < limit && i + 1 < ScoreList.getCount())
            stale = i;
        else
            sum = Add(sum, ScoreList[i].award);
    }
    if (sum > BestOneMinute)
        BestOneMinute = sum;
    // The newest stale entry stays at the front; a later award removes it.
    if (stale > 0)
        ScoreList.removeArrayAt(0, stale);
}

void ScoreBoard::CompactScoreList()
{
    if (dropped <= 0)
        return;
    ScoreList.removeArrayAt(0, dropped);
    // The window start moves with the entries. The sum needs no change, as dropped entries left it
    // before; dropped is at most windowFrom - 1, so the start stays at 1 or more.
    windowFrom -= dropped;
    dropped = 0;
}

void ScoreBoard::PreSave()
{
    // The count of dropped entries is no property, and PostLoad sets it to 0; without this step
    // the stale entries would come back as live ones.
    CompactScoreList();
}

bool ScoreBoard::PostLoad()
{
    // A loaded log replaced the list: nothing of it is dropped yet.
    dropped = 0;
    windowValid = false;
    return false;
}

Qv::s64 ScoreBoard::LaunchScore()
{
    if (!host)
        return 0;
    const Qv::s64 award = host->pendingPopupAward;
    if (award < 1)
        return 0;
    // Cleared before the pop-up tests, so an award made while pop-ups are off does not appear
    // later when they are turned on. The place stays, but the next pending award overwrites it.
    host->pendingPopupAward = 0;
    if (!popupsOn || !host->scene)
        return award;
    Qv::s64 popup = 0;
    Qv::s64 major = 0;
    PopupThresholds(popup, major);
    char text[kPopupTextBytes];
    if (Qv::Fp::Transformable* place = host->pendingPopupSpace) {
        if (award >= popup) {
            const Qv::s32 length = PopupText(m_Engine, award, text);
            host->scene->addScore3d(Qv::PureString(text, length), award >= major, place->getWorldMatrix());
        }
        return award;
    }
    // An award without a place is divided among the balls in the mask, and each share has to reach
    // the thresholds: 1000 points with 3 balls show 333 at each. The division drops the remainder;
    // the returned award remains 1000.
    const Qv::u32 mask = host->ballManager ? Qv::u32(host->ballManager->BallsInTable()) : 0u;
    const Qv::s64 balls = GetBitNum(static_cast<int>(mask));
    if (balls < 1 || award <= balls)
        return award;
    const Qv::s64 share = award / balls;
    if (share < popup)
        return award;
    const Qv::s32 length = PopupText(m_Engine, share, text);
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        if (!(mask & (1u << i)))
            continue;
        FRBall* ball = host->GetBall(i);
        // A ball without a physics body shows nothing but still counted in the division.
        if (ball && ball->physicsBall)
            host->scene->addScore3d(Qv::PureString(text, length), share >= major, *ball->physicsBall);
    }
    return award;
}

void ScoreBoard::StartScoreLog()
{
    // GetScoreSpeed measures from this moment. Score itself is not cleared here; Reset does that.
    Time = GameTime();
    ScoreList.removeAll();
    BestOneMinute = 0;
    dropped = 0;
    windowValid = false;
    ScoreList.reserve(kReservedScoreEntries);
}

float ScoreBoard::GetScoreSpeed() const
{
    const float elapsed = GameTime() - Time;
    // Also covers a clock that stands before the start. Otherwise 6000 points after 120 seconds
    // give 50.
    if (elapsed < kMinSpeedTime)
        return 0.0f;
    return static_cast<float>(Score) / elapsed;
}

void ScoreBoard::Initialize()
{
    Reset();
    BestOneMinute = 0;
    popupsOn = true;
    Enabled = true;
    Time = 0.0f;
    // Null when the engine is no table: points are then still added and logged, but reach no
    // statistics and no pop-up.
    host = dynamic_cast<FRTable*>(m_Engine);
    dropped = 0;
    windowValid = false;
}

void ScoreBoard::Reset()
{
    // The log, its start time and the best minute survive a reset, so the "reset" slot can run
    // without losing them.
    Score = 0;
    ScoreMultiplyer = 1.0f;
    Enabled = true;
}

void ScoreBoard::SetArcadeFXs(unsigned int flags)
{
    // Only bit 2 matters: flags 6 turn pop-ups on, flags 3 turn them off. Scoring goes on either
    // way.
    popupsOn = (flags & 4u) != 0;
}

// The fields of the cached window are not registered, which is why PostLoad has to invalidate it
// after ScoreList has been replaced.
FR_NODE_BEGIN(ScoreBoard, "ScoreBoard")
    FR_PROP(Enabled, FRBoolPVP, true, 3);
    FR_PROP(BestOneMinute, FRInt64PVP, Qv::s64(0), 3);
    FR_PROP(Score, FRInt64PVP, Qv::s64(0), 3);
    FR_PROP(Time, FRFloatPVP, 0.0f, 3);
    FR_PROP(ScoreMultiplyer, FRFloatPVP, 1.0f, 3);
    FR_PROP(ScoreList, FRScoreListPVP, FRKeepDefault(), 3);
    FR_SLOT("reset", Onreset);
    FR_SLOT("setMultiplyer", OnsetMultiplyer);
    FR_SLOT("resetMultiplyer", OnresetMultiplyer);
    FR_SIGNAL(s_score, "score", "Qv::s64");
    FR_SIGNAL(s_scoreAdded, "scoreAdded", "Qv::s64");
FR_NODE_END()

// ---------------------------------------------------------------------------
// Score

void Score::InitializeGeometry()
{
    initialScore = ScoreValue;
    place = nullptr;
    inert = false;
    // Without a node name the object still awards; its null place makes LaunchScore share the
    // pop-up among the balls.
    if (geometry.GetLength() == 0)
        return;
    ElementHost* elements = dynamic_cast<ElementHost*>(m_Engine);
    place = elements ? elements->FindTransformable(geometry.View()) : nullptr;
    if (!place) {
        inert = true;
        LogElementProblem(*this, "the table model lacks its node; it awards nothing");
    }
}

void Score::Initialize()
{
    initialScore = ScoreValue;
}

void Score::Reset()
{
    // Undoes changes made by the "setScore" slot; the count of awards runs on.
    ScoreValue = initialScore;
}

void Score::Award(Qv::s64 points)
{
    if (inert)
        return;
    // Counts each hit of an object that is not inert, even when the board is disabled or the
    // points come to 0.
    ++awards;
    FRTable* table = dynamic_cast<FRTable*>(m_Engine);
    ScoreBoard* board = table ? table->scoreBoard : nullptr;
    FRUcs2 text = board ? board->AddScore(points, place, convertMillion) : FRUcs2();
    // Empty without a table or board, with the board disabled, or when the multiplied award is 0;
    // "noScore" then replaces "addedScore".
    if (text.IsEmpty()) {
        EmitSignal(s_noScore);
        return;
    }
    if (upperCase) {
        // The conversion rewrites its buffer in place, so it works on a copy of the text.
        FRUcs2 upper;
        upper.Set(text.GetText(), text.GetLength());
        Qv::PureStaticUcs2(upper.GetBufferPointer(), static_cast<Qv::s32>(upper.GetLength())).toUpperCase();
        text = upper;
    }
    EmitSignal(s_addedScore, text);
}

// Table data addresses ScoreValue by the property name "Score".
FR_NODE_BEGIN(Score, "Score")
    FR_PROP_NAMED("Score", ScoreValue, FRInt64PVP, Qv::s64(1000), 2);
    FR_PROP(geometry, FRGeometryPVPTable, "", 0);
    FR_PROP(convertMillion, FRBoolPVP, true, 2);
    FR_PROP(upperCase, FRBoolPVP, false, 2);
    FR_SLOT("setScore", OnsetScore);
    FR_SLOT("addScore", OnaddScore);
    FR_SLOT("point", Onpoint);
    FR_SIGNAL(s_addedScore, "addedScore", "FRUcs2");
    FR_SIGNAL(s_noScore, "noScore", "void");
FR_NODE_END()
