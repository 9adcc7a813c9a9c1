#include "headless_game.h"

#include <SDL_events.h>

#include <algorithm>
#include <string>

#include "CFrond/WYN/Arm.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "CFrond/WYN/Host/InitialsConsole.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN3/Challenge.h"
#include "Physics/ball.h"
#include "Physics/collidable.h"
#include "Physics/flipper.h"
#include "_linux/input/desktopinput.h"
#include "CFrond/WYN/Input/controller.h"
#include "play_table.h"
#include "play_table_reports.h"

namespace {
// The initials typed, repeated for an entry that wants more letters.
const char kInitials[] = "SMP";
// Past this many keys on one entry (a character set without the letters
// and no confirmation, say) Backspace takes the letters back and leaves it.
const int kMostKeys = 200;
// The keys of the player's controls (the program's key table).
const Qv::s32 kLaunchKey = SDLK_SPACE;
const Qv::s32 kLeftFlipperKey = SDLK_f;
const Qv::s32 kRightFlipperKey = SDLK_j;

std::string ascii(const FRUcs2& text)
{
    std::string out;
    for (unsigned i = 0; i < text.GetLength(); ++i)
        out += text.GetText()[i] < 0x80 ? static_cast<char>(text.GetText()[i]) : '?';
    return out;
}

std::string ascii(const FRStr& text)
{
    return text.GetText() ? std::string(text.GetText()) : std::string();
}
} // namespace

HeadlessGame::HeadlessGame(int startFrame, std::FILE* out, KeySink keys, int patience, Qv::u32 seed)
    : m_startFrame(startFrame), m_out(out), m_keys(std::move(keys)), m_patience(patience),
      m_random(seed ? seed : 1u),
      m_ballOutHandler(TelemetryHandler::Get()->ballOut,
                       Qv::Delegate<void()>::create<&HeadlessGame::onBallOut>(this))
{
    m_launch.code = kLaunchKey;
    m_left.code = kLeftFlipperKey;
    m_right.code = kRightFlipperKey;
}

HeadlessGame::HeadlessGame(int startFrame, std::FILE* out, Qv::DesktopInput& keys, int patience, Qv::u32 seed)
    : HeadlessGame(startFrame, out, [&keys](const SDL_Event& e) { keys.handleEvent(e); }, patience, seed)
{
}

HeadlessGame::~HeadlessGame()
{
    if (m_held)
        key(m_held, false);
    for (HeldKey* held : {&m_launch, &m_left, &m_right})
        if (held->down)
            key(held->code, false);
}

float HeadlessGame::random()
{
    // xorshift32
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    return float(m_random >> 8) * (1.0f / 16777216.0f);
}

void HeadlessGame::key(Qv::s32 code, bool down)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = code;
    m_keys(e);
}

void HeadlessGame::press(HeldKey& held, float until)
{
    key(held.code, true);
    held.down = true;
    held.until = until;
}

void HeadlessGame::releaseDue(float seconds)
{
    for (HeldKey* held : {&m_launch, &m_left, &m_right}) {
        if (held->down && seconds >= held->until) {
            key(held->code, false);
            held->down = false;
            held->restUntil = seconds + kFlipRest;
        }
    }
}

// ---------------------------------------------------------------------------
// The initials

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
    InitialsConsole* console = InitialsConsole::FindOpen(host);
    if (!console) {
        if (m_held)
            key(m_held, false);
        m_held = 0;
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
        m_held = 0;
        return;
    }
    // Nothing of ours was pressed in that frame: what was is the person's.
    const Controller::Node* input = controller.activeNode;
    const bool person = input && (input->buttonsPressed != 0 || input->flick[0] != 0);
    m_idle = person ? 0 : m_idle + 1;
    if (m_idle > m_patience) {
        m_held = nextKey(*console);
        key(m_held, true);
    }
}

// ---------------------------------------------------------------------------
// The game

void HeadlessGame::findFlippers(FRTable& host)
{
    m_flippersFound = true;
    std::vector<Arm*> bodies;
    auto it = host.GetTypeManager().GetIterator(Qv::PureString("Arm"));
    FRTarget* node = nullptr;
    while (it.GetNext(node))
        if (Arm* body = static_cast<FRArm*>(node)->GetBody())
            bodies.push_back(body);
    if (bodies.empty())
        return;
    // Left and right of the middle between the outermost flippers.
    float least = bodies[0]->m_matrix.getTranslation().x;
    float most = least;
    for (Arm* body : bodies) {
        least = std::min(least, body->m_matrix.getTranslation().x);
        most = std::max(most, body->m_matrix.getTranslation().x);
    }
    const float middle = least < most ? (least + most) * 0.5f : 0.0f;
    for (Arm* body : bodies) {
        const bool left = body->m_matrix.getTranslation().x < middle;
        m_flippers.push_back({body, left ? kLeftFlipperKey : kRightFlipperKey, left ? &m_left : &m_right});
    }
}

bool HeadlessGame::ballNear(FRTable& host, const Arm& body) const
{
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        const FRBall* ball = host.GetBall(i);
        const Physics::Ball* physics = ball ? ball->physicsBall : nullptr;
        if (!physics || !physics->m_active)
            continue;
        // The physics' near reach of the body around its origin (its
        // candidate lists are emptied once a step is done).
        const Qv::Point3_float at = body.m_matrix.getTranslation();
        const float dx = physics->m_position.x - at.x;
        const float dy = physics->m_position.y - at.y;
        const float dz = physics->m_position.z - at.z;
        float reach = body.m_nearReachSquared;
        if (!(reach > 0.0f) && body.m_collidable) {
            // A body whose reach was not set: its shape's bounding radius
            // and two ball diameters, as the physics sets a reach.
            const float r = body.m_collidable->m_boundingRadius + 2.0f * physics->m_radius;
            reach = r * r;
        }
        if (dx * dx + dy * dy + dz * dz < reach)
            return true;
    }
    return false;
}

void HeadlessGame::watchBallsInPlay(FRTable& host, float seconds)
{
    int inPlay = 0;
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        const FRBall* ball = host.GetBall(i);
        if (ball && ball->physicsBall && ball->physicsBall->m_active)
            ++inPlay;
    }
    // A drained ball may still be in play for a moment while the next one
    // is served: only balls together for a while make a multiball.
    if (inPlay <= 1) {
        m_severalSince = -1.0f;
        m_multiballSaid = false;
    } else if (m_severalSince < 0.0f) {
        m_severalSince = seconds;
    } else if (!m_multiballSaid && seconds - m_severalSince >= kMultiballLeast) {
        m_multiballSaid = true;
        ++m_multiballs;
        std::fprintf(m_out, "multiball at %.2fs: %d balls in play\n", double(m_severalSince), inPlay);
    }
}

void HeadlessGame::play(FRTable& host, float seconds)
{
    watchBallsInPlay(host, seconds);
    BallManager* manager = host.ballManager;
    // A ball waiting in the launcher: the launch key held a while.
    LauncherBase* launcher = manager ? manager->GetLauncher() : nullptr;
    if (launcher && launcher->LaunchSequenceInitiated == LauncherBase::kPrepared && !m_launch.down &&
        !m_holdLaunches && seconds >= m_launch.restUntil) {
        press(m_launch, seconds + kLaunchHoldLeast + (kLaunchHoldMost - kLaunchHoldLeast) * random());
        ++m_launches;
    }
    // A flipper with a ball in its reach, unless its key is down or resting.
    if (!m_flippersFound)
        findFlippers(host);
    for (const Flipper& flipper : m_flippers) {
        HeldKey& held = *flipper.key;
        if (m_holdFlippers || held.down || seconds < held.restUntil || !ballNear(host, *flipper.body))
            continue;
        press(held, seconds + kFlipHold * (0.8f + 0.4f * random()));
        ++m_flips;
    }
}

void HeadlessGame::report(FRTable& host, float seconds)
{
    BallManager* manager = host.ballManager;
    const int players = manager ? std::clamp(manager->Players, 1, 4) : 1;
    std::fprintf(m_out, "game over at %.2fs, score %lld\n", double(seconds), static_cast<long long>(m_finalScore));
    if (manager && players > 1)
        for (int p = 0; p < players; ++p)
            std::fprintf(m_out, "player %d score %llu\n", p + 1,
                         static_cast<unsigned long long>(manager->GetPlayerScore(unsigned(p))));
    // The hits of each scoring object, in the table's order.
    std::string hits;
    auto it = host.GetTypeManager().GetIterator(Qv::PureString("Score"));
    FRTarget* node = nullptr;
    while (it.GetNext(node)) {
        const auto* score = static_cast<Score*>(node);
        hits += (hits.empty() ? "" : ", ") + ascii(node->GetName()) + " " + std::to_string(score->awards);
    }
    std::fprintf(m_out, "hits: %s\n", hits.empty() ? "none" : hits.c_str());
    // The progress steps of each challenge of the table against its total.
    std::string challenges;
    auto goals = host.GetTypeManager().GetIterator(Qv::PureString("Challenge"));
    while (goals.GetNext(node)) {
        const auto* goal = static_cast<Challenge*>(node);
        challenges += (challenges.empty() ? "" : ", ") + ascii(node->GetName()) + " " +
                      std::to_string(goal->GetProgressCount()) + " of " + std::to_string(goal->GetTotal());
    }
    if (!challenges.empty())
        std::fprintf(m_out, "challenges: %s\n", challenges.c_str());
    std::fprintf(m_out, "launches %d, flips %d, multiballs %d\n", m_launches, m_flips, m_multiballs);
}

bool HeadlessGame::answerBox(float seconds)
{
    if (m_confirmDown) {
        key(SDLK_RETURN, false);
        m_confirmDown = false;
    }
    if (!anyTableMessageBoxActive()) {
        m_boxSince = -1.0f;
        return false;
    }
    if (m_boxSince < 0.0f) {
        m_boxSince = seconds;
        std::fprintf(m_out, "message box shown at %.2fs\n", double(seconds));
    }
    if (seconds >= m_boxSince + kBoxReadTime) {
        key(SDLK_RETURN, true);
        m_confirmDown = true;
        m_boxSince = seconds;
        ++m_boxesConfirmed;
        std::fprintf(m_out, "message box confirmed at %.2fs\n", double(seconds));
    }
    return true;
}

void HeadlessGame::step(FRTable& host, int frame, float seconds)
{
    BallManager* manager = host.ballManager;
    if (!manager || m_ended)
        return;
    releaseDue(seconds);
    if (answerBox(seconds))
        return;
    if (m_gameOver) {
        enterInitials(host, seconds);
        return;
    }
    const PlayTable& scene = *host.GetPlayTable();
    if (!m_started) {
        if (scene.gameStarted && !scene.gameOver) {
            m_started = true;
            // While launches are someone else's, the key that started the
            // game goes up at once: held on, the launch control would take
            // it as a pull of the first ball and shoot it when it goes up.
            if (m_holdLaunches && m_launch.down) {
                key(m_launch.code, false);
                m_launch.down = false;
            }
            if (!m_flippersFound)
                findFlippers(host);
            std::fprintf(m_out, "game start at %.2fs: %d player%s, %lld balls, %d flippers\n", double(seconds),
                         manager->Players, manager->Players == 1 ? "" : "s", static_cast<long long>(manager->noBalls),
                         int(m_flippers.size()));
        } else if (m_startAsked && !m_launch.down && seconds >= m_startAskedAt + kStartPatience) {
            // A table whose attract mode does not take the launch control:
            // its game starts as the start-game process starts it.
            std::fprintf(m_out, "no game started on the launch control: the game starts at %.2fs\n",
                         double(seconds));
            manager->OnstartGame(1);
            m_startAskedAt = seconds + 1e9f;
            return;
        } else if (!m_startAsked && frame >= m_startFrame) {
            // Attract mode: the launch control starts a game.
            std::fprintf(m_out, "launch pressed in attract mode at %.2fs\n", double(seconds));
            m_startAsked = true;
            m_startAskedAt = seconds;
            press(m_launch, seconds + kLaunchHoldLeast);
            return;
        } else {
            return;
        }
    }
    if (m_ballOuts != m_ballOutsSeen) {
        m_ballOutsSeen = m_ballOuts;
        const Qv::s64 score = host.scoreBoard ? host.scoreBoard->Score : 0;
        std::fprintf(m_out, "ball out at %.2fs, score %lld\n", double(seconds), static_cast<long long>(score));
    }
    if (host.IsGameOver()) {
        m_gameOver = true;
        m_finalScore = static_cast<Qv::s64>(manager->GetMaxScore());
        for (HeldKey* held : {&m_launch, &m_left, &m_right})
            if (held->down) {
                key(held->code, false);
                held->down = false;
            }
        report(host, seconds);
        enterInitials(host, seconds);
        return;
    }
    play(host, seconds);
}
