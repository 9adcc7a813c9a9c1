/*
 * Changes the rules of a game: how long a ball save lasts, how many balls there are, and a score
 * or time limit that ends play. Process watches the limit and latches endReached when it is met;
 * it then either fires the end event at once or forces a tilt and leaves the event to
 * OnBalloutFinished. FireGameEnd and Reset release the latches. Save and Load carry the settings
 * together with the latches, so a game saved between limit and end resumes there.
 */
#include "CFrond/WYN/Tweaks.h"

#include <cfloat>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Host/StateFloats.h"

namespace {
using WYNHost::ReadFloat;
using WYNHost::WriteFloat;

bool ReadBool(DataBufferIOHandler& in)
{
    return in.se_read<Qv::u8>() != 0;
}
} // namespace

// FLT_MAX stands for a save that does not run out. In kScale a factor of 1.5 turns a length of 10
// into 15.
float WYNBallSaveOverride::GetLength(float length) const
{
    if (mode == kEndless)
        return FLT_MAX;
    if (mode == kScale)
        return factor * length;
    return length;
}

// An endless save has to stay on after it has saved a ball, whatever the table asks for.
bool WYNBallSaveOverride::ShouldTurnOffAfterSave(bool turnOff) const
{
    return mode == kEndless ? false : turnOff;
}

void WYNBallSaveOverride::Save(DataBufferIOHandler& out) const
{
    out.se_write<Qv::u8>(static_cast<Qv::u8>(mode));
    WriteFloat(out, factor);
}

// The value is signed: kAdd with -1 makes 2 balls out of 3.
int WYNBallNumberOverride::GetBallNum(int balls) const
{
    if (mode == kSet)
        return value;
    if (mode == kAdd)
        return balls + value;
    return balls;
}

void WYNBallNumberOverride::Save(DataBufferIOHandler& out) const
{
    out.se_write<Qv::u8>(static_cast<Qv::u8>(mode));
    // One byte holds -128 to 127: -1 is written as 255, and Load turns it back through the signed
    // 8-bit cast.
    out.se_write<Qv::u8>(static_cast<Qv::u8>(value));
}

void WYNSpecialGameEnd::Save(DataBufferIOHandler& out) const
{
    out.se_write<Qv::u8>(static_cast<Qv::u8>(mode));
    out.se_write<Qv::s64>(limit);
}

WYNTweaks::WYNTweaks() : gameEndEvent(std::make_shared<GameEndEvent>()) {}

bool WYNTweaks::IsLimitReached() const
{
    if (!table)
        return false;
    const Qv::s64 score = table->GetScore();
    const float start = table->lastGameStartTime;
    // A negative start time means no game has started and counts as 0 elapsed. With a start of 12
    // and a time of 72.5 the result is 60.5, which meets a limit of 60.
    const double elapsed = start < 0.0f ? 0.0 : double(table->GetTime()) - double(start);
    switch (specialGameEnd.mode) {
    case WYNSpecialGameEnd::kScoreLimit:
        return score >= specialGameEnd.limit;
    case WYNSpecialGameEnd::kTimeLimit:
        return elapsed >= static_cast<double>(specialGameEnd.limit);
    default:
        return false;
    }
}

void WYNTweaks::FireGameEnd()
{
    // The latches are released before the event runs, so its listeners already find the state of a
    // fresh game.
    endReached = false;
    forcedTilt = false;
    if (gameEndEvent)
        gameEndEvent->Trigger();
}

void WYNTweaks::Process()
{
    // The latch makes the end sequence start once per game. IsLimitReached is false without a
    // table, so table can be used freely below.
    if (endReached || !IsLimitReached())
        return;
    endReached = true;
    LauncherBase* launcher = table->GetSingleton<LauncherBase>("LauncherBase");
    if (launcher && launcher->LaunchSequenceInitiated == 2 && !launcher->AutoLaunch) {
        FireGameEnd();
        return;
    }
    NudgeManager* nudge = table->nudgeManager;
    // Without a nudge manager no tilt is forced; the latch stays set and the end comes with
    // OnBalloutFinished.
    if (!nudge)
        return;
    // Records whether the tilt is this code's doing, so it must be read before Tilt is raised.
    // With a limit of 3, a Tilt of 1 gives true, while 3 means the player had tilted already and
    // gives false.
    forcedTilt = nudge->tiltLimit < 1 || nudge->Tilt < nudge->tiltLimit;
    nudge->Tilt = nudge->tiltLimit;
    nudge->TiltActivated(true);
}

void WYNTweaks::OnBalloutStarted()
{
    // A tilt the player caused leaves the score board alone, and so does a score limit.
    if (forcedTilt && specialGameEnd.mode != WYNSpecialGameEnd::kScoreLimit && table && table->scoreBoard)
        table->scoreBoard->Enabled = true;
}

void WYNTweaks::OnBalloutFinished()
{
    // The limit is tested afresh and not through endReached, so one that is first met during the
    // ballout ends the game too.
    if (IsLimitReached())
        FireGameEnd();
}

void WYNTweaks::Reset()
{
    endReached = false;
    forcedTilt = false;
}

// The order and the widths are the stream layout that Load reads back for the newest versions; a
// change here needs a matching version branch there.
void WYNTweaks::Save(DataBufferIOHandler& out) const
{
    out.se_write<Qv::u8>(forceFactorySettings);
    ballSave.Save(out);
    ballNumber.Save(out);
    out.se_write<Qv::u8>(disableExtraBalls);
    out.se_write<Qv::u8>(skipBallOutSequence);
    out.se_write<Qv::u8>(static_cast<Qv::u8>(extraBallsPerBall));
    out.se_write<Qv::u8>(localHighScores);
    out.se_write<Qv::u8>(endReached);
    out.se_write<Qv::u8>(forcedTilt);
    specialGameEnd.Save(out);
}

void WYNTweaks::Load(DataBufferIOHandler& in, int version)
{
    if (version < 16)
        return;
    // Versions 16 to 19 hold just three values, the ball number first. Their modes were not stored
    // and are fixed here as adding and scaling.
    if (version < 20) {
        forceFactorySettings = false;
        ballNumber.value = static_cast<Qv::s8>(in.se_read<Qv::u8>());
        ballNumber.mode = WYNBallNumberOverride::kAdd;
        ballSave.factor = ReadFloat(in);
        ballSave.mode = WYNBallSaveOverride::kScale;
        disableExtraBalls = false;
        skipBallOutSequence = false;
        extraBallsPerBall = static_cast<Qv::s8>(in.se_read<Qv::u8>());
        return;
    }
    forceFactorySettings = ReadBool(in);
    ballSave.mode = in.se_read<Qv::u8>();
    ballSave.factor = ReadFloat(in);
    ballNumber.mode = in.se_read<Qv::u8>();
    ballNumber.value = static_cast<Qv::s8>(in.se_read<Qv::u8>());
    // Versions 20 to 33 lack these two bytes. Reading them anyway would shift every later field.
    if (version >= 34) {
        disableExtraBalls = ReadBool(in);
        skipBallOutSequence = ReadBool(in);
    }
    extraBallsPerBall = static_cast<Qv::s8>(in.se_read<Qv::u8>());
    // Versions 20 and 21 end here, and the remaining fields keep the values they had.
    if (version < 22)
        return;
    localHighScores = ReadBool(in);
    endReached = ReadBool(in);
    forcedTilt = ReadBool(in);
    specialGameEnd.mode = in.se_read<Qv::u8>();
    specialGameEnd.limit = in.se_read<Qv::s64>();
}
