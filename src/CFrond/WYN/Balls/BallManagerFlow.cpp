// The ball manager's game flow: its resets and start, its frame, the end of
// a turn with the hot-seat switch, the ball-out and game-over slots and its
// section of the stored table state.
#include <cstring>

#include "CFrond/Common/FRUtil.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/Point2Str.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/Ballout.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "Physics/rigidbody.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/WYNCamera.h"
#include "play_table.h"

namespace {
// The largest snapshot a player slot grows to.
constexpr Qv::u64 kMaxSlotCapacity = Qv::u64(1) << 30;
} // namespace

// ---------------------------------------------------------------------------
// Resets and start

void BallManager::Reset()
{
    // Returns the game to not running. Only the slots' scores are zeroed here; their buffers and
    // lengths stay as they are.
    BalloutAt = 0;
    Run = false;
    BallsLeft = 0;
    ballsContactCalculation = initialContactCalculation;
    for (PlayerSlot& slot : slots)
        slot.score = 0;
}

// Finds the highest occupied place first, then signals each index from 0 up to it, empty places
// included: balls at 0 and 2 give hideBall for 0, 1 and 2. A table without balls leaves last at -1
// and sends nothing.
void BallManager::HideAllBalls()
{
    const FRTable* host = Host();
    if (!host)
        return;
    int last = -1;
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        if (host->GetBall(i))
            last = i;
    }
    for (int i = 0; i <= last; ++i)
        EmitSignal(s_hideBall, Qv::s64(i));
}

void BallManager::InitialReset()
{
    FRTable* host = Host();
    if (host && host->scene)
        host->scene->m_dmdVisible = true;
    if (DMI)
        DMI->Clear();
    HideAllBalls();
    // A negative value means that no end of turn is waiting; Process acts on 0 and above.
    PlayerChange = -1;
    // Seeding with the present mode keeps the next frame from reporting a change that did not
    // happen. Without a scene the -1 switches that watch off in Process.
    lastPipMode = host && host->scene ? host->scene->m_pipMode : -1;
    Reached = 0;
    Limit = static_cast<Qv::s32>(ExtraPerBall);
    // Must come before SetupTXT, which builds the texts from the active set-up.
    ScoreDisplaySetupRef = DefaultScoreDisplaySetup;
    SetupTXT();
    if (launcher)
        launcher->Initialize();
    if (IsMultiplay())
        EmitSignal(s_networkWaitingMessage);
}

void BallManager::Start()
{
    // Set before the signal goes out, so a slot reached by it already finds the game running;
    // OnballoutFinished, for one, ends a turn only while Run is true.
    Run = true;
    EmitSignal(s_StartStartGameGame);
    FRTable* host = Host();
    if (host && host->cameraManager)
        host->cameraManager->Start();
    EnableTiltables(false);
}

// ---------------------------------------------------------------------------
// The frame

void BallManager::EmitBallContacts()
{
    const FRTable* host = Host();
    if (!host)
        return;
    // Tables with logic older than version 13 get an approach speed of 0 in each contact.
    const bool withSpeed = m_Engine->GetLogicVersion() >= 13;
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        FRBall* ball = host->GetBall(i);
        // Balls without a physics ball or without a listener on the contact signal are passed
        // over, so no contact records are built for them.
        if (!ball || !ball->physicsBall ||
            ball->GetConnectionEntry(unsigned(FRBall::s_BallContact)) == kUnconnected)
            continue;
        // The other ball stands in the record's ball field: balls have no
        // rigid body of their own.
        for (const Physics::BallContact& entry : ball->physicsBall->m_ballContacts) {
            Physics::Contact contact;
            contact.ball = entry.other;
            contact.normal = entry.normal;
            contact.distanceSquared = entry.distanceSquared;
            contact.approachSpeed = withSpeed ? entry.approachSpeed : 0.0f;
            ball->EmitSignal(FRBall::s_BallContact, contact);
        }
    }
}

// Only compares: the caller must store the number and set the valid flag after it has written the
// text. A frame text without a message is never due, and a score of 500 already shown as 500 is
// not written again.
bool BallManager::FrameTextDue(int which, Qv::s64 number)
{
    if (!messages[which] || (shownValid[which] && shownNumbers[which] == number))
        return false;
    return true;
}

void BallManager::ScoreTextsOfFrame()
{
    // The three blocks below share one pattern: compute the number, ask FrameTextDue, write the
    // text, then note what is shown. Without a score board the speed and the best minute count as
    // 0.
    const Qv::s64 score = BoardScore();
    if (FrameTextDue(kMsgPoints, score)) {
        SetMessageText(kMsgPoints, Point2Str(m_Engine, static_cast<unsigned long long>(score), false).View());
        shownNumbers[kMsgPoints] = score;
        shownValid[kMsgPoints] = true;
    }
    // Points a second above the 32-bit range show as its largest value.
    const Qv::s64 speed = FRTruncToInt32(scoreBoard ? scoreBoard->GetScoreSpeed() : 0.0f);
    if (FrameTextDue(kMsgScoreSpeed, speed)) {
        SetKeyNumberText(kMsgScoreSpeed, "%n: %n", "ScoreSpd", speed);
        shownNumbers[kMsgScoreSpeed] = speed;
        shownValid[kMsgScoreSpeed] = true;
    }
    const Qv::s64 best = scoreBoard ? scoreBoard->BestOneMinute : 0;
    if (FrameTextDue(kMsgBestOneMinute, best)) {
        SetKeyNumberText(kMsgBestOneMinute, "%n: %n", "Best1Min", best);
        shownNumbers[kMsgBestOneMinute] = best;
        shownValid[kMsgBestOneMinute] = true;
    }
}

void BallManager::Process(float dt)
{
    FRTable* host = Host();
    if (host && host->scene && lastPipMode != -1 && host->scene->m_pipMode != lastPipMode) {
        lastPipMode = host->scene->m_pipMode;
        EmitSignal(s_PIP_Config_Changed, Qv::s64(lastPipMode));
    }
    // Drops the cached playfield count each frame. The marker is INT_MIN because 0 is a real
    // count.
    ActualyCalculatedBallsLeftOnThePlayfiled = kNotCalculated;
    if (!Run) {
        // Split and single games restart unless their game ended; the
        // other kinds once their multiplay game has started (always).
        if (host && (host->tableMode > 0 || !host->IsGameOver()))
            host->Start();
    } else {
        // Logic older than version 4 gets the contact signals whatever the flag says.
        if (ballsContactCalculation || m_Engine->GetLogicVersion() < 4)
            EmitBallContacts();
        if (launcher)
            launcher->Process(dt);
        ScoreTextsOfFrame();
        if (host) {
            // The score is passed on only while Player is a valid index. The unsigned comparison
            // also catches a negative Player, which turns into a huge number: with two players, 0
            // and 1 pass, while 2 and -1 give a score of 0.
            host->SetScorePS3(static_cast<unsigned>(Players) > static_cast<unsigned>(Player)
                                  ? static_cast<Qv::u64>(BoardScore())
                                  : 0);
            host->SetNBalls(BallsLeft);
        }
    }
    // The ball-out slot only sets the request; the turn ends here, after the frame's other work,
    // so storing and loading a player's state does not happen inside that slot's call.
    if (PlayerChange >= 0)
        EndOfTurn();
}

void BallManager::EndOfTurn()
{
    // Cleared before any of the returns below, so one request ends exactly one turn.
    PlayerChange = -1;
    if (Players >= 2) {
        StoreState(Player, true);
        const int leaving = Player;
        ++Player;
        // A ball is used up only when the round wraps. With two players and BallsLeft 3, player 0
        // hands over to player 1 at 3; after player 1 the count drops to 2 and player 0 is next.
        if (Player >= Players) {
            --BallsLeft;
            if (BallsLeft == 0) {
                // Undoes the step past the last player, so the game-over sequence runs with a
                // valid index, that of the player who has just finished.
                Player = leaving;
                PrepareGameOver(true);
                return;
            }
            Player = 0;
        }
        RestoreState(Player, true);
        auto it = m_Engine->GetTypeManager().GetIterator(Qv::PureString("HotSeatHandler"));
        FRTarget* node = nullptr;
        while (it.GetNext(node))
            static_cast<HotSeatHandler*>(node)->FireLoaded();
        // Needed although RestoreState also rebuilds the texts: it returns before doing so when
        // the slot is empty. SelectPlayer then writes the player and ball texts, so it has to
        // follow.
        SetupTXT();
        SelectPlayer(unsigned(Player));
        return;
    }
    // In a multiplay game OnballoutFinished has already taken the ball off, and the count does not
    // end the game here. Otherwise the last ball takes BallsLeft from 1 to 0 and the game over is
    // prepared.
    if (!IsMultiplay()) {
        --BallsLeft;
        if (BallsLeft <= 0) {
            PrepareGameOver(true);
            return;
        }
    }
    SelectPlayer(unsigned(Player));
}

// ---------------------------------------------------------------------------
// Players

void BallManager::SetBallsText()
{
    // Turns balls left into the number of the current ball: with noBalls 3, BallsLeft 3 shows 1
    // and BallsLeft 1 shows 3. More balls left than noBalls + 1 would go negative and shows 0.
    const int shown = static_cast<Qv::s32>(noBalls) - BallsLeft + 1;
    SetKeyNumberText(kMsgBallsLeft, "%n %n", "BALL", Qv::s64(shown < 0 ? 0 : shown));
}

// Announces the player to the logic, the texts, the dot matrix and the interface. It loads no
// state, so in a hot-seat game RestoreState must have run before it.
void BallManager::SelectPlayer(unsigned player)
{
    Player = static_cast<int>(player);
    SetPlayersText();
    EmitSignal(s_playerSelected, Qv::s64(Player));
    SetBallsText();
    FRTable* host = Host();
    if (!host)
        return;
    if (host->scene)
        host->SetMultiDotmatrixColor(host->scene->multiPlayerIndex(-1));
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->OnPlayerChange(Player);
}

bool BallManager::GrowSlot(PlayerSlot& slot, Qv::u64 capacity)
{
    Qv::u64 size = slot.buffer ? slot.buffer->GetCapacity() : Qv::u64(kSlotCapacity);
    // Doubles from the present size, or from the first size for a slot without a buffer: a need of
    // 600,000 bytes goes 262,144, 524,288, 1,048,576.
    while (size < capacity && size < kMaxSlotCapacity)
        size *= 2;
    if (size < capacity)
        return false;
    RCOReference<DataBuffer> grown(new DataBuffer(static_cast<unsigned>(size)));
    // The old snapshot moves along, so growing a slot during a check that later refuses the
    // section loses nothing. StoreState sets the length to 0 first and so copies nothing.
    if (slot.buffer && slot.length)
        std::memcpy(grown->GetData(), slot.buffer->GetData(), slot.length);
    slot.buffer = grown;
    return true;
}

bool BallManager::StoreState(int player, bool hotseat)
{
    if (player < 0 || player >= kMaxPlayers)
        return false;
    PlayerSlot& slot = slots[player];
    FRTable* host = Host();
    if (host && host->controller)
        host->controller->StopVibration();
    // Has to be set before the save, as it decides which properties count as the player's; the
    // same value must be used when the bytes are read back.
    if (host)
        host->hotseatSaveFlag = hotseat;
    if (!slot.buffer)
        slot.buffer = new DataBuffer(kSlotCapacity);
    for (;;) {
        DataBufferIOHandler out(slot.buffer);
        if (m_Engine->Save(out) && !out.HasOverflowed()) {
            slot.length = out.GetPosition();
            break;
        }
        // A state larger than the slot: the slot doubles and the state is
        // written again, whole.
        slot.length = 0;
        // When growth fails the length remains 0, which RestoreState takes as a player without a
        // state.
        if (!GrowSlot(slot, Qv::u64(slot.buffer->GetCapacity()) * 2)) {
            LogElementProblem(*this, "a player's logic state is too large to store; the player starts afresh");
            return false;
        }
    }
    // Kept beside the snapshot, so GetStoredState can write each player's score without loading
    // that player's state.
    slot.score = static_cast<Qv::u64>(BoardScore());
    return true;
}

bool BallManager::RestoreState(int player, bool hotseat)
{
    FRTable* host = Host();
    // An empty slot is no error: the table is reset and the player starts from there.
    if (player < 0 || player >= kMaxPlayers || slots[player].length == 0) {
        if (host)
            host->Reset();
        return true;
    }
    if (host)
        host->hotseatSaveFlag = hotseat;
    // The reader sees the stored bytes only, so a cut state shows as one.
    DataBuffer& buffer = *slots[player].buffer;
    // The shorter size must be in force when the reader is made; the full capacity is put back
    // straight after, so the next store can use the whole slot.
    buffer.SetSize(slots[player].length);
    DataBufferIOHandler in(slots[player].buffer);
    buffer.SetSize(buffer.GetCapacity());
    // The turn order is the ball manager's own: the count and the current
    // player a snapshot carries never override the ones that chose it.
    const int players = Players;
    const int current = Player;
    const bool loaded = m_Engine->Load(in, false);
    if (loaded) {
        Players = players;
        Player = current;
    }
    if (!host)
        return loaded;
    if (host->controller)
        host->controller->StopVibration();
    if (host->scene)
        host->SetMultiDotmatrixColor(host->scene->multiPlayerIndex(-1));
    SetupTXT();
    return loaded;
}

void BallManager::SetDetailedScoreFeedback(bool on)
{
    Spec = on;
    if (on)
        return;
    SetMessageText(kMsgScoreSpeed, Qv::PureUcs2());
    SetMessageText(kMsgBestOneMinute, Qv::PureUcs2());
}

// ---------------------------------------------------------------------------
// Slots of the ball-out and game-over sequences

void BallManager::OnballoutFinished()
{
    if (Run) {
        // An extra ball keeps the turn: no player change is requested and BallsLeft stays, so the
        // same player goes on.
        if (Reached >= 1) {
            UsingExtra();
            return;
        }
        if (IsMultiplay())
            --BallsLeft;
        PlayerChange = 1;
    }
    if (FRTable* host = Host())
        host->tweaks.OnBalloutFinished();
    TelemetryHandler::Get()->ballOut.Trigger();
}

void BallManager::OnpenaltyFinished()
{
    // After a tilt the ball-out game is skipped: the nudge manager is reset and the turn ends
    // directly. Otherwise the logic plays its sequence first.
    if (IsTilted()) {
        if (FRTable* host = Host(); host && host->nudgeManager)
            host->nudgeManager->FullReset();
        OnballoutFinished();
        return;
    }
    EmitSignal(s_startBallOutGame);
}

void BallManager::OndebugBallReset()
{
    HideAllBalls();
}

void BallManager::OngameOverPrepared()
{
    if (IsTilted()) {
        if (FRTable* host = Host(); host && host->nudgeManager)
            host->nudgeManager->FullReset();
    }
    GameOver();
}

// ---------------------------------------------------------------------------
// The stored table state

bool BallManager::GetStoredState(DataBufferIOHandler& out)
{
    // Saved without the hot-seat flag, as SetStoredState restores the current player the same way.
    const bool stored = StoreState(Player, false);
    out.se_write<Qv::u8>(static_cast<Qv::u8>(Players));
    out.se_write<Qv::u8>(static_cast<Qv::u8>(Player));
    // All four slots are written whatever the number of players, so the reader can walk a fixed
    // count. An empty slot takes 12 bytes, 8 for the score and 4 for the length; with the two
    // leading bytes, four empty slots make 50.
    for (const PlayerSlot& slot : slots) {
        out.se_write<Qv::u64>(slot.score);
        out.se_write<Qv::u32>(slot.length);
        if (slot.length)
            out.WriteRaw(slot.buffer->GetData(), slot.length);
    }
    return stored && !out.HasOverflowed();
}

bool BallManager::CheckStoredState(DataBufferIOHandler& in, int version)
{
    const unsigned start = in.GetPosition();
    int players = Players;
    // A version 1 section carries no player count, so the present one stands.
    if (version >= 2)
        players = in.se_read<Qv::u8>();
    const int player = in.se_read<Qv::s8>();
    if (version <= 14)
        in.se_read<Qv::u8>();
    // The player is read as a signed byte, so a stored 200 arrives as -56 and is refused. With 0
    // or 1 players only player 0 passes.
    bool valid = players <= kMaxPlayers && player >= 0 && player < (players > 1 ? players : 1);
    Qv::u32 lengths[kMaxPlayers] = {};
    unsigned offsets[kMaxPlayers] = {};
    for (int i = 0; valid && i < kMaxPlayers; ++i) {
        // The score (from version 2) and the length must both be there.
        if (in.GetRemaining() < (version >= 2 ? 12u : 4u)) {
            valid = false;
            break;
        }
        if (version >= 2)
            in.se_read<Qv::u64>();
        lengths[i] = in.se_read<Qv::u32>();
        // Compared before the position moves, so the skip below cannot run past the end of the
        // data.
        if (lengths[i] > in.GetRemaining()) {
            valid = false;
            break;
        }
        offsets[i] = in.GetPosition();
        in.SetPosition(in.GetPosition() + lengths[i]);
    }
    for (int i = 0; valid && i < kMaxPlayers; ++i) {
        // Grown here because SetStoredState copies straight into the slots and relies on each
        // snapshot fitting.
        if (lengths[i] > (slots[i].buffer ? slots[i].buffer->GetCapacity() : 0u) && !GrowSlot(slots[i], lengths[i]))
            valid = false;
    }
    // Every player's logic state is read through before any is taken: the
    // current player's as the restore reads it, the others' as their turns
    // will.
    for (int i = 0; valid && i < kMaxPlayers; ++i) {
        if (lengths[i] != 0 && !CheckLogicState(in.GetData() + offsets[i], lengths[i], i != player))
            valid = false;
    }
    const unsigned end = in.GetPosition();
    in.SetPosition(valid ? end : start);
    if (!valid)
        LogElementProblem(*this, "the stored players' section is damaged; the stored state is refused");
    return valid;
}

bool BallManager::CheckLogicState(const Qv::u8* bytes, Qv::u32 length, bool hotseat)
{
    // The copy is exactly as long as the snapshot, so the check cannot read on into the next
    // player's bytes, and the caller's position is untouched.
    RCOReference<DataBuffer> copy(new DataBuffer(length));
    std::memcpy(copy->GetData(), bytes, length);
    DataBufferIOHandler in(copy);
    FRTable* host = Host();
    const bool saved = host && host->hotseatSaveFlag;
    if (host)
        host->hotseatSaveFlag = hotseat;
    const bool valid = m_Engine->CheckSnapshot(in);
    // The flag is borrowed for the check only and goes back to its earlier value.
    if (host)
        host->hotseatSaveFlag = saved;
    return valid;
}

bool BallManager::SetStoredState(DataBufferIOHandler& in, int version)
{
    // First the whole section is checked, then it is taken.
    const unsigned start = in.GetPosition();
    if (!CheckStoredState(in, version))
        return false;
    // The check has moved past the section, so reading starts over from its beginning, with the
    // same version rules.
    in.SetPosition(start);
    if (version >= 2)
        Players = in.se_read<Qv::u8>();
    Player = in.se_read<Qv::s8>();
    if (version <= 14)
        in.se_read<Qv::u8>();
    for (PlayerSlot& slot : slots) {
        if (version >= 2)
            slot.score = in.se_read<Qv::u64>();
        slot.length = in.se_read<Qv::u32>();
        if (!slot.buffer)
            slot.buffer = new DataBuffer(kSlotCapacity);
        if (slot.length)
            in.ReadRaw(slot.buffer->GetData(), slot.length);
    }
    return RestoreState(Player, false);
}
