/*
 * Runs one table's game on top of the Table scene: the frame loop, the countdown before play, the
 * start and end of games, saved state, goals to beat and reports. process() drives a frame in a
 * fixed order: decideFrame() settles whether to step, hold or pause, takeInput() and stepPhysics()
 * act on that decision, and finishFrame() advances the clocks from it. gameStarted, gameOver,
 * countdown and invalidationReason are state the methods share; gameBegin_() and then gameEnd() or
 * endHotseatGame() move a game through them. Game events go out through the optional hooks of
 * playTableReports(), tested before each call.
 */
#include "play_table.h"

#include <climits>
#include <cmath>

#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/WYN.h"
#include "game_flow.h"
#include "hotseat_result.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/PlatformLib/CallObserver.h"
#include "play_table_reports.h"
#include "table_profile.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/memoryinputstream.h"
#include "base/outputstream.h"
#include "CFrond/WYN/Input/controller.h"
#include "table_hud_layout.h"
#include "table_info.h"
#include "table_stream.h"

PlayTable::PlayTable(TableInfo* info, int gameType) : Table(info, gameType), buyIn(BuyInHandler::Create()) {}

PlayTable::~PlayTable()
{
    // The warning box was opened with a delegate bound to this table, so the hook is told of it
    // before the table is gone.
    if (factoryWarning && playTableReports().forgetMessageBox)
        playTableReports().forgetMessageBox(*factoryWarning);
    delete buyIn;
}

void PlayTable::initialize()
{
    Table::initialize();
    m_competitionHandler->SetTableInfo(m_tableInfo);
    invalidationNoticePending = false;
    gameOver = false;
    gameStarted = false;
}

// Clears the table's own progress before the scene resets. gameOver is left as it is; restart()
// clears that one and in turn leaves gameStarted alone.
void PlayTable::reset(bool full)
{
    cTablePauseMenuInterface::Get().ResetNotify();
    resetCompetitions();
    playedTime = 0.0f;
    gameStarted = false;
    Table::reset(full);
}

void PlayTable::restart()
{
    factoryWarningDeferred = false;
    resetCompetitions();
    cTablePauseMenuInterface::Get().ResetNotify();
    playedTime = 0.0f;
    gameOver = false;
    Table::restart();
}

void PlayTable::shutdown()
{
    Table::shutdown();
}

namespace {
// 19 bytes, in the order written by saveState: game started, score, balls per game, invalidation
// reason, notice pending, buy-in enabled. A change here must be made in saveState and loadState
// together.
constexpr int kStateBytes = 1 + 8 + 4 + 4 + 1 + 1;

template<class T>
void put(Qv::u8*& p, T value)
{
    // Lowest byte first on every machine: the 32-bit value 0x01020304 is stored as 04 03 02 01. A
    // reason of -1 is stored as four 0xFF bytes and read back as -1.
    for (unsigned i = 0; i < sizeof(T); ++i)
        *p++ = static_cast<Qv::u8>(static_cast<Qv::u64>(value) >> (8 * i));
}

template<class T>
T take(const Qv::u8*& p)
{
    // Advances the pointer past what it read, so fields must be taken in the order and width in
    // which put() stored them.
    Qv::u64 value = 0;
    for (unsigned i = 0; i < sizeof(T); ++i)
        value |= Qv::u64(*p++) << (8 * i);
    return static_cast<T>(value);
}
} // namespace

void PlayTable::saveState(Qv::OutputStream& stream)
{
    Table::saveState(stream);
    Qv::u8 bytes[kStateBytes];
    Qv::u8* p = bytes;
    put<Qv::u8>(p, gameStarted ? 1 : 0);
    put<Qv::u64>(p, static_cast<Qv::u64>(gameScore));
    put<Qv::u32>(p, static_cast<Qv::u32>(ballsPerGame));
    put<Qv::u32>(p, static_cast<Qv::u32>(invalidationReason));
    put<Qv::u8>(p, invalidationNoticePending ? 1 : 0);
    put<Qv::u8>(p, buyIn->Enabled() ? 1 : 0);
    stream.writeSafe(bytes, kStateBytes);
}

bool PlayTable::loadState(Qv::InputStream& stream, int version)
{
    // The scene's part and the play table's are both taken and checked
    // before either is applied: a block cut anywhere changes nothing.
    TableStream::TakingStream block(stream);
    // From version 5 the scene's check takes this table's bytes with its own
    // (they follow its last record); they are the block's last bytes.
    if (!checkState(block, version) || (version < 5 && !block.take(kStateBytes))) {
        if (log_wyn.isLogging(Qv::LogWarning))
            log_wyn.log_(Qv::LogWarning, "the stored table state is cut short or does not fit the table; it is "
                                         "not restored");
        return false;
    }
    // The checked bytes are replayed from memory, since the check has already taken them from the
    // stream.
    Qv::MemoryInputStream record(block.bytes(), block.size());
    if (!Table::loadState(record, version))
        return false;
    // Counted from the end, so it does not matter how much of the block the scene's part fills.
    const Qv::u8* p = block.bytes() + block.size() - kStateBytes;
    gameStarted = take<Qv::u8>(p) != 0;
    gameScore = static_cast<Qv::s64>(take<Qv::u64>(p));
    ballsPerGame = static_cast<Qv::s32>(take<Qv::u32>(p));
    invalidationReason = static_cast<Qv::s32>(take<Qv::u32>(p));
    invalidationNoticePending = take<Qv::u8>(p) != 0;
    // Only this one flag of the buy-in handler is stored here; when set, the handler is started
    // anew with the current game type and offline flag.
    const bool buyInEnabled = take<Qv::u8>(p) == 1;
    countdown = kCountdownFrames;
    if (buyInEnabled)
        buyIn->OnGameStarted(TableGame::gameType, offlineStart && *offlineStart);
    return true;
}

Qv::s32 PlayTable::stateTailBytes() const
{
    return kStateBytes;
}

bool PlayTable::checkStoredState(Qv::InputStream& stream, int version)
{
    TableStream::TakingStream block(stream);
    // The same condition as in loadState, turned around and with nothing applied; the two must
    // stay in step.
    return checkState(block, version) && (version >= 5 || block.take(kStateBytes));
}

void PlayTable::resetCompetitions()
{
    m_competitionHandler->Reset(true);
    m_competitionScoreCounter->Reset();
}

bool PlayTable::hasProfileNode() const
{
    return m_tableInfo && TableProfile::Get().HasTableNode(m_tableInfo->contextId);
}

RCOReference<DataBuffer> PlayTable::permanentStorage() const
{
    if (!hasProfileNode())
        return RCOReference<DataBuffer>();
    return TableProfile::Get().StoredData(m_tableInfo->contextId);
}

bool PlayTable::setPermanentStorage(const RCOReference<DataBuffer>& buffer)
{
    if (!hasProfileNode())
        return false;
    return TableProfile::Get().SetStoredData(m_tableInfo->contextId, buffer);
}

bool PlayTable::isCameraViewChangeOk() const
{
    // finishFrame() leaves countdown at -1 once it has run out, so 0 still counts as counting
    // down.
    return !cTablePauseMenuInterface::Get().IsTablePaused() && countdown < 0;
}

namespace {
// Steps v by step and wraps it into 0..top (above top to 0, below 0 to top).
Qv::s32 wrapStep(Qv::s32 v, Qv::s32 step, Qv::s32 top)
{
    // With top 4, stepping 4 by 1 gives 0 and stepping 0 by -1 gives 4. Nothing is carried over: 3
    // stepped by 2 also gives 0.
    v += step;
    if (v > top)
        return 0;
    if (v < 0)
        return top;
    return v;
}
} // namespace

void PlayTable::stepHudLayout()
{
    const Controller::Node* input = controller.activeNode;
    if (!input || (input->layoutX == 0 && input->layoutY == 0) || cTablePauseMenuInterface::Get().IsTablePaused() ||
        countdown >= 0 || m_operatorMenuMode != 0)
        return;
    TableProfile& profile = TableProfile::Get();
    TableHudLayout layout;
    // The profile keeps the layout as one packed number: unpack, step both fields, pack again. An
    // axis without input steps by 0 and keeps its value.
    layout.set(static_cast<Qv::u16>(profile.TableHudLayout()));
    layout.layoutType = wrapStep(layout.layoutType, input->layoutX, 4);
    layout.dmdSize = wrapStep(layout.dmdSize, input->layoutY, 3);
    profile.SetTableHudLayout(layout.get());
}

// Tests come in order of precedence, and the first that applies ends the decision. A message box
// or a paused table steps the scene on hold with the countdown stopped; a fresh pause or avatar
// request skips the step; otherwise play or the countdown runs.
PlayTable::FrameDecision PlayTable::decideFrame()
{
    FrameDecision d;
    if (factoryWarningDeferred)
        ActivateFactorySettingsWarningWindow();
    if (gameStarted && host)
        gameScore = host->GetScore();
    // One frame in 64, starting with counter 0. The increment stands first in the condition so
    // that the counter moves on even when the other tests fail.
    if ((s_frameCounter++ & 63u) == 0 && TableGame::gameType == 0 && !gameOver &&
        TableProfile::Get().ArcadeFX().competitionNotifyEnabled) {
        if (gameStarted)
            m_competitionHandler->Update(gameScore);
        SetCompetitionInfo();
    }
    stepHudLayout();
    cTablePauseMenuInterface& pauseMenu = cTablePauseMenuInterface::Get();
    const Controller::Node* input = controller.activeNode;
    // The key that left the pause menu may be the pause key itself (Escape
    // resumes as it pauses): held on from that press, it does not pause
    // again; it counts once it has been let go.
    const bool menuActive = pauseMenu.IsPauseMenuActive();
    if (pauseMenuWasActive && !menuActive)
        pauseKeyHeldOver = true;
    pauseMenuWasActive = menuActive;
    if (pauseKeyHeldOver && (!input || (input->buttons & Controller::pauseButtonBit) == 0))
        pauseKeyHeldOver = false;
    // After the end of a single-player game a message box no longer holds the table; in a
    // multiplayer game it still does.
    const bool boxCounts = anyTableMessageBoxActive() && (!gameOver || m_isMultiplayGame);
    if (!boxCounts)
        msgBoxSeen = false;
    if (boxCounts) {
        // The countdown is refilled once, on the first frame of a box, and not when a purchase is
        // under way on that frame: play then goes on with the count it had.
        if (!msgBoxSeen && !buyIn->IsPurchaseInProgress())
            countdown = kCountdownFrames;
        msgBoxSeen = true;
        d.step = true;
        d.hold = true;
        return d;
    }
    if (pauseMenu.IsTablePaused()) {
        countdown = kCountdownFrames;
        d.step = true;
        d.hold = true;
        return d;
    }
    // The two early returns below leave step off but let the count go down. finishFrame() asks for
    // the pause again, because the menu opened there may have paused the table by then.
    d.decrement = true;
    // The pause bit of the current input set, the controller's own pause
    // conditions, or the flow object's request.
    const bool pauseBit = !pauseKeyHeldOver && input && (input->buttonsPressed & Controller::pauseButtonBit) != 0;
    const bool noDevice = !controller.isControllerDeviceConnected() && !pauseMenu.IsPauseMenuActive();
    if (controller.isPauseMenuPressed() || pauseRequest || pauseBit || noDevice) {
        // The request is acted on here: it does not pause again once the
        // pause ends.
        pauseRequest = false;
        if (primary && !pauseMenu.IsPauseMenuActive())
            pauseMenu.OnPause();
        return d;
    }
    if (avatarRequest) {
        avatarRequest = false;
        if (!pauseMenu.IsPauseMenuActive())
            pauseMenu.OnPauseToAvatar();
        return d;
    }
    d.running = true;
    if (countdown > 0) {
        // The player's input skips it: player 1's for the primary table,
        // player 2's for the other; the skip is used up.
        Controller::Node& player = controller.nodes[primary ? 0 : 1];
        // A host that is not active ends the countdown too, without input. With -1 set here, the
        // lines below see no countdown and the physics is not held in this same frame.
        if ((host && !host->IsActive()) || player.anyInput) {
            countdown = -1;
            player.anyInput = 0;
        }
    }
    d.countdown = countdown > 0;
    d.step = true;
    d.hold = d.countdown;
    return d;
}

bool PlayTable::stepPhysics(const FrameDecision& decision, float dt, float timeScale, bool& tablePaused)
{
    // Stays true when nothing is stepped, which makes finishFrame() pause the sounds.
    tablePaused = true;
    if (!decision.step)
        return false;
    bool ran = false;
    Table::process(dt * timeScale, decision.hold, ran, tablePaused);
    return ran;
}

// Only running frames outside the countdown add to the played time, and they add unscaled time.
// The digit is worked out after the decrement, so it shows the new count.
void PlayTable::finishFrame(const FrameDecision& decision, float dt, bool tablePaused)
{
    if (decision.running && !decision.countdown)
        playedTime += dt;
    if (decision.decrement && !cTablePauseMenuInterface::Get().IsTablePaused())
        countdown -= 1;
    if (countdown <= -1) {
        countdown = -1;
        countdownDigit = -1;
        countdownScale = 0.51f;
    } else if (decision.running && decision.countdown) {
        // Each digit lasts 64 frames while its scale shrinks from 0.51 to 0.01. A count of 127
        // gives digit 2 at 0.51, 64 gives digit 2 at 0.01, and 63 gives digit 1 at 0.51.
        countdownDigit = countdown / 64 + 1;
        countdownScale = 0.01f + float(countdown % 64) / 63.0f * 0.5f;
    } else {
        countdownDigit = -1;
        countdownScale = 0.51f;
    }
    if (tablePaused && !soundsPaused) {
        soundsPaused = true;
        PlatformLib::ReportCall("SfxManager::pauseVoiceTypes");
    } else if (!tablePaused && soundsPaused) {
        soundsPaused = false;
        PlatformLib::ReportCall("SfxManager::resumeVoiceTypes");
    }
}

void PlayTable::takeInput(const FrameDecision& decision, float dt, float timeScale)
{
    // stepsPhysics() is asked with the same scaled time and hold flag that stepPhysics() passes
    // on, so input is handed over only for a frame it says will step.
    if (host && decision.step && stepsPhysics(dt * timeScale, decision.hold))
        host->ProcessInput(dt * timeScale);
}

bool PlayTable::process(float dt, float timeScale)
{
    // The decision is taken once and shared, since decideFrame() uses up requests and input as it
    // goes. Input comes before physics so that this frame's step can see it.
    const FrameDecision decision = decideFrame();
    takeInput(decision, dt, timeScale);
    bool tablePaused = true;
    const bool ran = stepPhysics(decision, dt, timeScale, tablePaused);
    finishFrame(decision, dt, tablePaused);
    return ran;
}

void PlayTable::gameBegin_(bool newGame)
{
    // A continued game or a multiplayer game keeps its score and its invalidation; only the
    // counters below start again.
    if (!m_isMultiplayGame && newGame) {
        invalidationReason = -1;
        invalidationNoticePending = false;
        gameScore = 0;
        cTablePauseMenuInterface::Get().ResetNotify();
    }
    if (newGame)
        buyIn->OnGameStarted(TableGame::gameType, offlineStart && *offlineStart);
    resetCompetitions();
    m_competitionScoreCounter->m_Stat.Reset();
    gameStarted = true;
    playedTime = 0.0f;
    if (m_multiplayer)
        m_multiplayer->OnGameStarted();
    if (playTableReports().gameStarted)
        playTableReports().gameStarted();
}

Qv::String PlayTable::calculateMetricValue(Qv::s64 value, Qv::s64 low, Qv::s64 high)
{
    // The range doubles until it holds the value: 350000 with 0 and 100000 moves to 100000 -
    // 200000 and then to 200000 - 400000. A value equal to the upper end stays in that range. high
    // must start above 0, as doubling 0 would never end the loop.
    while (high < value) {
        low = high;
        // Doubling past this point would overflow a signed 64-bit number, so the last range ends
        // at LLONG_MAX.
        if (high > LLONG_MAX / 2) {
            high = LLONG_MAX;
            break;
        }
        high *= 2;
    }
    Qv::EmbeddedString<64> text;
    text.format("%n - %n", Qv::fs64(low), Qv::fs64(high));
    return Qv::String(text.view());
}

void PlayTable::gameEnd(Qv::s64 score, Qv::s64 bestOneMinute, Qv::s64 scoreSpeed, int legalState)
{
    gameStarted = false;
    if (host) {
        // With a negative start time the play time stays 0. Otherwise the difference is rounded to
        // the nearest whole number: 12.4 gives 12 and 12.5 gives 13.
        const float start = host->lastGameStartTime;
        Qv::s64 playTime = 0;
        if (start >= 0.0f)
            playTime = static_cast<Qv::s64>(std::floor(double(host->GetTime()) - double(start) + 0.5));
        const Qv::String name = m_tableInfo ? m_tableInfo->nameUtf8() : Qv::String();
        Qv::EmbeddedString<256> event;
        event.format("%n SinglePlay GameEnd", name);
        const Qv::String values[3] = {calculateMetricValue(score, 0, 100000), calculateMetricValue(playTime, 0, 10),
                                      calculateMetricValue(scoreSpeed, 0, 10)};
        const Qv::PureString keys[3] = {"Score", "Time", "ScoreSpeed"};
        const Qv::PureString views[3] = {values[0], values[1], values[2]};
        const PlayTableReports& reports = playTableReports();
        if (reports.metricEvent)
            reports.metricEvent(event, 3, keys, views);
        if (reports.singleGameEnded)
            reports.singleGameEnded(score, playTime, scoreSpeed, bestOneMinute,
                                    buyIn && buyIn->IsExtraBallPurchased(), legalState);
    }
    // Only a fully legal game (legal state 0) counts for the meta game.
    if (m_multiplayer)
        m_multiplayer->OnSingleGameEnd(legalState == 0, score, bestOneMinute, scoreSpeed);
    cTOVGame::Get().OnSingleGameEnd(m_tableInfo, score, bestOneMinute, scoreSpeed, legalState);
    gameOver = true;
    resetCompetitions();
    cTablePauseMenuInterface::Get().ResetNotify();
    if (playTableReports().contentProgressed)
        playTableReports().contentProgressed();
    playedTime = 0.0f;
}

void PlayTable::setScore(Qv::u64 score)
{
    scoreForMetaGame = score;
    if (m_multiplayer)
        m_multiplayer->SetScore(static_cast<long long>(score));
}

void PlayTable::endHotseatGame(int players, Qv::u64 s1, Qv::u64 s2, Qv::u64 s3, Qv::u64 s4)
{
    if (players < 2 || players > 4) {
        if (log_wyn.isLogging(Qv::LogWarning))
            log_wyn.log_(Qv::LogWarning, "a hot-seat game of %n players cannot end; ignored", Qv::fs32(players));
        return;
    }
    gameStarted = false;
    const Qv::u64 scores[4] = {s1, s2, s3, s4};
    if (cHotSeatResultTarget* result = cHotSeatResultTarget::GetCurrent()) {
        result->ClearPlayers();
        // Players are added from the last to the first: with 3 players the order is 3, 2, 1 and s4
        // is not used.
        for (int player = players; player >= 1; --player)
            result->AddPlayer(player, static_cast<Qv::s64>(scores[player - 1]));
        result->Show();
    }
    gameOver = true;
    const PlayTableReports& reports = playTableReports();
    if (reports.metricEvent)
        reports.metricEvent(Qv::PureString("Local Hotseat GameEnd"), 0, nullptr, nullptr);
    if (reports.hotSeatGameEnded)
        reports.hotSeatGameEnded();
}

void PlayTable::invalidateGame(int reason)
{
    // Only the first invalidation of a game asks for a notice; a later one just replaces the
    // reason.
    if (invalidationReason < 0)
        invalidationNoticePending = true;
    invalidationReason = reason;
    // An invalidated game chases no friends' goals any more.
    m_competitionHandler->SetLegalState(reason);
    m_competitionHandler->ClearSelection();
    m_competitionScoreCounter->Reset();
    Qv::EmbeddedString<64> text;
    text.format("PlayTable::invalidateGame %n", Qv::fs32(reason));
    PlatformLib::ReportCall(text);
}

void PlayTable::ResetLocalHighScore()
{
    if (hasProfileNode())
        TableProfile::Get().ResetLocalHighScores(m_tableInfo->contextId);
}

void PlayTable::achievementEarned(int index)
{
    Qv::EmbeddedString<64> text;
    text.format("PlayTable::achievementEarned %n", Qv::fs32(index));
    PlatformLib::ReportCall(text);
    // Only a valid single-player game earns trophies, each index once while
    // this table lives; an index past the table's own pictures (at most 15,
    // so the mask holds them) is not the table's.
    if (index < 0 || index >= m_achievementCount || TableGame::gameType != 0 || invalidationReason >= 0 || !m_tableInfo)
        return;
    const Qv::u32 bit = Qv::u32(1) << index;
    if ((m_reportedAchievements & bit) != 0)
        return;
    // Marked before the unlock: an index without an id, or one whose unlock returns false, is not
    // tried again by this table.
    m_reportedAchievements |= bit;
    const Qv::s32 id = m_tableInfo->systemAchievements[index];
    if (id == -1)
        return;
    // The desktop keeps its unlocks in the achievement service itself; a
    // signed-in game centre hears of them too.
    if (!playTableReports().unlockAchievement || !playTableReports().unlockAchievement(id))
        return;
    if (host && host->controller)
        host->controller->StopVibration();
    playAchievementAnimation(index);
}

void PlayTable::ActivateFactorySettingsWarningWindow()
{
    if (!factoryWarningAllowed)
        return;
    // While the flow is changing the request is kept, and decideFrame() calls again each frame
    // until it can be shown.
    if (gameFlow.isChanging()) {
        factoryWarningDeferred = true;
        return;
    }
    factoryWarningDeferred = false;
    if (playTableReports().showFactorySettingsWarning)
        factoryWarning = playTableReports().showFactorySettingsWarning(
            Qv::Delegate<void()>::create<PlayTable, &PlayTable::OnOperatorMenuChosen>(this));
    factoryWarningAllowed = false;
}

void PlayTable::OnOperatorMenuChosen()
{
    // The choice has been made, so the destructor must no longer pass this box to
    // forgetMessageBox.
    factoryWarning = nullptr;
    if (host)
        host->OpenOperatorMenu();
}

// Called by decideFrame() on one frame in 64. It updates the counter first and then shows at most
// one notice: an invalidation, a beaten goal or the next goal, in that order.
void PlayTable::SetCompetitionInfo()
{
    // The counter follows the selected goal until the score reaches it.
    if (gameStarted && m_competitionHandler->HasCompetition()) {
        const CompetitionHandler::Competition& selected = *m_competitionHandler->GetSelected();
        if (selected.target > gameScore)
            m_competitionScoreCounter->Update(selected, gameScore);
        else
            m_competitionHandler->ClearSelection();
    } else {
        m_competitionScoreCounter->Reset();
    }
    cTablePauseMenuInterface& pauseMenu = cTablePauseMenuInterface::Get();
    if (!pauseMenu.IsNotifyWindowRdy() || buyIn->IsPurchaseInProgress())
        return;
    if (invalidationNoticePending) {
        // Reasons 1 and 3 have texts. Another reason shows nothing, and while its flag is set the
        // goal notices below are not reached.
        if (invalidationReason == 1)
            pauseMenu.SetNotify(Qv::PureString("CH_INVALIDATED_CAUSE_1_0"), Qv::PureString("CH_INVALIDATED_CAUSE_1_1"));
        else if (invalidationReason == 3)
            pauseMenu.SetNotify(Qv::PureString("CH_INVALIDATED_CAUSE_3_0"), Qv::PureString("CH_INVALIDATED_CAUSE_3_1"));
        else
            return;
        invalidationNoticePending = false;
        return;
    }
    if (!gameStarted || m_competitionHandler->HasCompetition())
        return;
    Qv::Ucs2 top;
    Qv::Ucs2 bottom;
    m_competitionHandler->FindBeatenCompetition(gameScore);
    if (const CompetitionHandler::Competition* passed = m_competitionHandler->GetSelected()) {
        m_competitionHandler->GetNotice(true, gameScore, top, bottom);
        setCompetitionNotify(top, bottom);
        if (passed->kind == 0)
            if (playTableReports().ownBestBeaten)
                playTableReports().ownBestBeaten();
        // The beaten goal is dropped so that a later call can look for the next one; passed must
        // not be used after this.
        m_competitionHandler->ClearSelection();
        return;
    }
    m_competitionHandler->FindCompetition(gameScore);
    if (m_competitionHandler->GetSelected()) {
        m_competitionHandler->GetNotice(false, gameScore, top, bottom);
        setCompetitionNotify(top, bottom);
    }
}

void PlayTable::SendMetricEvent(const Qv::PureString& a, const Qv::PureString& b)
{
    // Always two parameters, empty texts included: an empty text still has
    // its text, so the list does not end at it.
    const Qv::PureString first = a.chars() ? a : Qv::PureString("");
    const Qv::PureString second = b.chars() ? b : Qv::PureString("");
    if (playTableReports().gameplayEvent)
        playTableReports().gameplayEvent(Qv::PureString("FrondEvent"), first, second, Qv::PureString(),
                                         Qv::PureString());
}

void PlayTable::SendMetricEvent(FRTarget* object)
{
    const FRMetricEventV2* event = dynamic_cast<const FRMetricEventV2*>(object);
    if (!event)
        return;
    // An empty parameter is passed without text: the list ends at it.
    auto param = [](const FRStr& text) { return text.IsEmpty() ? Qv::PureString() : text.View(); };
    if (playTableReports().gameplayEvent)
        playTableReports().gameplayEvent(event->EventName.View(), param(event->Parameter1), param(event->Parameter2),
                                         param(event->Parameter3), param(event->Parameter4));
}

OnlineConfigValue PlayTable::GetOnlineConfigValue(const Qv::PureString& name)
{
    OnlineConfigValue value;
    PlatformLib::GameServerParameterBase* p = PlatformLib::GameServerTelemetry::Get()->GetParameter(name);
    if (!p)
        return value;
    // The type number decides the cast, so each case must name the class that belongs to it. Types
    // 2 and 4 are both read as text, and a bool becomes 1 or 0.
    switch (static_cast<int>(p->GetType())) {
    case 0:
        value.kind = OnlineConfigValue::Int;
        value.intValue = static_cast<PlatformLib::GameServerIntParameter*>(p)->Get();
        break;
    case 1:
        value.kind = OnlineConfigValue::Float;
        value.floatValue = static_cast<PlatformLib::GameServerFloatParameter*>(p)->Get();
        break;
    case 2:
    case 4:
        value.kind = OnlineConfigValue::Text;
        value.text = static_cast<PlatformLib::GameServerStrParameter*>(p)->Get();
        break;
    case 3:
        value.kind = OnlineConfigValue::Int;
        value.intValue = static_cast<PlatformLib::GameServerBoolParameter*>(p)->Get() ? 1 : 0;
        break;
    default:
        if (log_wyn.isLogging(Qv::LogWarning))
            log_wyn.log_(Qv::LogWarning, "server parameter \"%n\" has an unknown type; no value", name);
        break;
    }
    return value;
}
