#include "headless_game.h"

#include <SDL_events.h>

#include <string>

#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "CFrond/WYN/Host/InitialsConsole.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "_linux/input/desktopinput.h"
#include "base/matrix.h"
#include "controller.h"
#include "play_table.h"

namespace {
// Where a ball is launched (above the third bumper) and its first velocity
// (m/s): down the table onto that bumper.
const float kLaunchPoint[3] = {-0.005f, 0.0135f, -0.24f};
const float kLaunchVelocity[3] = {0.0f, 0.0f, 0.3f};
// The initials typed, repeated for an entry that wants more letters.
const char kInitials[] = "SMP";
// Past this many keys on one entry (a character set without the letters
// and no confirmation, say) Backspace takes the letters back and leaves it.
const int kMostKeys = 200;

// The table's initials entry that is open, if any.
InitialsConsole* openEntry(FRTable& host)
{
    auto it = host.GetTypeManager().GetIterator(Qv::PureString("InitialsConsole"));
    FRTarget* node = nullptr;
    while (it.GetNext(node)) {
        auto* console = static_cast<InitialsConsole*>(node);
        if (console->m_ProcessEnabled)
            return console;
    }
    return nullptr;
}

std::string ascii(const FRUcs2& text)
{
    std::string out;
    for (unsigned i = 0; i < text.GetLength(); ++i)
        out += text.GetText()[i] < 0x80 ? static_cast<char>(text.GetText()[i]) : '?';
    return out;
}
} // namespace

HeadlessGame::HeadlessGame(int startFrame, std::FILE* out, Qv::DesktopInput& keys, int patience)
    : m_startFrame(startFrame), m_out(out), m_keys(keys), m_patience(patience),
      m_ballOutHandler(TelemetryHandler::Get()->ballOut,
                       Qv::Delegate<void()>::create<&HeadlessGame::onBallOut>(this))
{
}

HeadlessGame::~HeadlessGame()
{
    if (m_held)
        key(m_held, false);
}

void HeadlessGame::key(Qv::s32 code, bool down)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = code;
    m_keys.handleEvent(e);
    m_held = down ? code : 0;
}

Qv::s32 HeadlessGame::nextKey(const InitialsConsole& console)
{
    if (++m_presses > kMostKeys)
        return SDLK_BACKSPACE;
    if (console.Complete())
        return SDLK_RETURN;
    const Qv::PureUcs2 set = console.Chars();
    const Qv::s32 n = set.length();
    const Qv::u16 wanted = static_cast<unsigned char>(kInitials[console.initials.length() % (sizeof kInitials - 1)]);
    Qv::s32 at = 0;
    while (at < n && set.units()[at] != wanted)
        ++at;
    // The selection as the entry reads it (brought into the set).
    const Qv::s32 x = console.Selection(n);
    if (at == n || at == x)
        return SDLK_RETURN;
    const Qv::s32 forward = (at - x + n) % n;
    return forward <= n - forward ? SDLK_RIGHT : SDLK_LEFT;
}

void HeadlessGame::enterInitials(FRTable& host, float seconds)
{
    InitialsConsole* console = openEntry(host);
    if (!console) {
        if (m_held)
            key(m_held, false);
        if (m_entry) {
            const std::string initials = ascii(m_entry->Name);
            if (initials.empty())
                std::fprintf(m_out, "no initials entered at %.2fs\n", double(seconds));
            else
                std::fprintf(m_out, "initials %s entered at %.2fs\n", initials.c_str(), double(seconds));
        }
        m_ended = true;
        return;
    }
    m_entry = console;
    if (m_held) {
        // Pressed for the frame just played; let go before the next.
        key(m_held, false);
        return;
    }
    // Nothing of ours was pressed in that frame: what was is the player's.
    const Controller::Node* input = controller.activeNode;
    const bool player = input && (input->buttonsPressed != 0 || input->flick[0] != 0);
    m_idle = player ? 0 : m_idle + 1;
    if (m_idle > m_patience)
        key(nextKey(*console), true);
}

void HeadlessGame::launch(FRTable& host, float seconds)
{
    BallManager* manager = host.ballManager;
    FRBall* ball = host.GetBall(0);
    if (!manager || !ball || !ball->physicsBall)
        return;
    Qv::Matrix_float place = Qv::Matrix_float::identity;
    place.m[12] = kLaunchPoint[0];
    place.m[13] = kLaunchPoint[1];
    place.m[14] = kLaunchPoint[2];
    ball->SetMatrix(place);
    Physics::Ball& body = *ball->physicsBall;
    body.m_velocity = {kLaunchVelocity[0], kLaunchVelocity[1], kLaunchVelocity[2]};
    body.m_angularVelocity = {0.0f, 0.0f, 0.0f};
    ball->Onphysics(true);
    const Qv::s64 number = manager->noBalls + 1 - manager->BallsLeft;
    std::fprintf(m_out, "ball %lld of %lld launched at %.2fs\n", static_cast<long long>(number),
                 static_cast<long long>(manager->noBalls), double(seconds));
}

void HeadlessGame::step(FRTable& host, int frame, float seconds)
{
    BallManager* manager = host.ballManager;
    if (!manager || m_ended)
        return;
    if (m_gameOver) {
        enterInitials(host, seconds);
        return;
    }
    if (!m_started && frame >= m_startFrame) {
        m_started = true;
        std::fprintf(m_out, "game start at %.2fs: 1 player, %lld balls\n", double(seconds),
                     static_cast<long long>(manager->noBalls));
        manager->OnstartGame(1);
        m_launchDue = true;
    }
    if (!m_started)
        return;
    const Qv::s64 score = host.scoreBoard ? host.scoreBoard->Score : 0;
    if (score != m_lastScore) {
        std::fprintf(m_out, "score %lld at %.2fs\n", static_cast<long long>(score), double(seconds));
        m_lastScore = score;
    }
    if (m_ballOuts != m_ballOutsSeen) {
        m_ballOutsSeen = m_ballOuts;
        std::fprintf(m_out, "ball out at %.2fs\n", double(seconds));
        // The frame moved on to the next ball already, or prepared the end.
        m_launchDue = manager->BallsLeft > 0;
        return;
    }
    if (host.IsGameOver()) {
        m_gameOver = true;
        m_finalScore = score;
        std::fprintf(m_out, "game over at %.2fs, score %lld\n", double(seconds), static_cast<long long>(score));
        enterInitials(host, seconds);
        return;
    }
    if (m_launchDue && manager->PlayerChange < 0) {
        m_launchDue = false;
        launch(host, seconds);
    }
}
