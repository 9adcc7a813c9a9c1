// The process entry: the options, then the application delegate's launch
// (the window or headless context first, then the engine's services in their
// fixed order and the start-up flow object, which finishes the start-up one
// step a frame and hands the game flow to the starter of the table), then
// the frames until the run ends: each frame the display's events, then the
// application's tick (the frame time from the monotonic clock, the frame
// step in one or two sub-steps: the controller, the game flow and its flow
// object, the processes and the online state, the remote data and the
// catalogue, the draw, the profile and the sound; then the present), then
// the reports of the table's frame. At the end the delegate hears of the
// termination, the profile's pending save runs to its end and the engine
// shuts down.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/WYN/Host/ProgramKeys.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "display_manager.h"
#include "user_profile.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "sfx_manager.h"
#include "GUI/GUI.h"
#include <SDL_events.h>

#include "_linux/display/displayevents.h"
#include "_linux/datafolder.h"
#include "_linux/programlog.h"
#include "_linux/input/desktopinput.h"
#include "base/filesystem.h"
#include "base/stdstring.h"
#include "base/system.h"
#include "base/systemargs.h"
#include "base/gamepad.h"
#include "CFrond/WYN/Input/controller.h"
#include "CFrond/WYN/Display/dotmatrix_display.h"
#include "CFrond/WYN/Display/dotmatrix_palette.h"
#include "_linux/display/pngfile.h"
#include "play_table.h"
#include "table_flow.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "frame_step.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Process/QP/PushNotif/UpdatePushNotifDataProcess.h"
#include "Process/QanGameServer/ClientSettingsFile.h"
#include "frame_tick.h"
#include "_linux/LocalGameCenter.h"
#include "game_flow.h"
#include "headless_game.h"
#include "init_app.h"
#include "menu_road.h"
#include "screen_report.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "host_startup.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Game/TOVGame.h"
#include "app_delegate.h"
#include "app_launch.h"
#include "platform_glue.h"
#include "_linux/ViewControllers.h"
#include "voz_download.h"
#include "direct_table_start.h"
#include "render/flowmanager.h"
#include "TOV_GUI/Screens/ZIR2/PauseScreen.h"

namespace {

std::string text(const Qv::PureString& s)
{
    return Qv::stdString(s);
}

// Problems go to standard error after whatever standard output holds, so
// both keep their order in one pipe.
void complain(const char* format, ...) __attribute__((format(printf, 1, 2)));
void complain(const char* format, ...)
{
    std::fflush(stdout);
    std::fputs("zoruzoz: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

// ---------------------------------------------------------------------------
// The command line: one table entry per option.

// The most frames a run without --frames plays while it waits for its game
// to end: an hour of table time.
constexpr int kGameFrameCap = 216000;

// A key of --keys: it goes down after the table frame given and up after the
// next one.
struct ScriptedKey {
    int frame;
    SDL_Keycode code;
    std::string name;
};
// The most keys --keys takes.
constexpr size_t kMostScriptedKeys = 1000;
// A headless run draws one frame in this many (and the last).
constexpr int kHeadlessDrawInterval = 32;
// The longest interval --table-draw-interval takes.
constexpr int kMostTableDrawInterval = 1000;

struct Options {
    // --frames: the frames to run (0 to 1000000); without it, framesGiven is
    // false and frames is the cap.
    int frames = kGameFrameCap;
    bool framesGiven = false;
    int table = 10;
    // --table was given: a window goes straight to that table.
    bool tableGiven = false;
    // --picture-dir: a PNG of each step of the road through the menus.
    const char* pictureDir = nullptr;
    // 1: single play; 2 to 4: a hot-seat game.
    int players = 1;
    // In a window the program's own player plays (headless it always does).
    bool autoplay = false;
    // --tour: after the autoplay road, each main-menu screen in turn.
    bool tour = false;
    // --leave-at-pause: the autoplay road leaves its game from the pause
    // screen instead of playing it to its end.
    bool leaveAtPause = false;
    // --size: the window's (or the headless context's) size in pixels.
    int width = 800;
    int height = 480;
    bool headless = false;
    const char* screenshot = nullptr;
    const char* library = nullptr;
    // The dot-matrix display's picture: the file, and the frame (0: the
    // last one played).
    const char* dmdPng = nullptr;
    int dmdFrame = 0;
    // What the log shows; -1: the setting's level, else the default.
    int logLevel = -1;
    bool help = false;
    // --keys: a person's keys by frame, given in place of the program's own
    // player.
    std::vector<ScriptedKey> keys;
    // --online-settings: the game server's client settings file.
    const char* onlineSettings = nullptr;
    // --table-draw-interval: while the table is current, one frame in this
    // many is drawn (0: not given; in a window every frame is, headless one
    // in kHeadlessDrawInterval).
    int tableDrawInterval = 0;
};

struct OptionEntry {
    const char* name;      // "--frames"
    const char* alias;     // another spelling ("-h"), or null
    const char* valueName; // the value's name in the help ("N"); null for a switch
    const char* help;
    // Takes the value (null for a switch); false when the value is not usable.
    bool (*take)(Options& options, const char* value);
};

// A whole decimal number from low to high into n; false for anything else.
bool takeWholeNumber(const char* value, long low, long high, int& n)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(value, &end, 10);
    if (end == value || *end || errno != 0 || v < low || v > high)
        return false;
    n = int(v);
    return true;
}

bool takeFrames(Options& options, const char* value)
{
    options.framesGiven = true;
    return takeWholeNumber(value, 0, 1000000, options.frames);
}

bool takePlayers(Options& options, const char* value)
{
    return takeWholeNumber(value, 1, 4, options.players);
}

bool takeAutoplay(Options& options, const char*)
{
    options.autoplay = true;
    return true;
}

bool takeLeaveAtPause(Options& options, const char*)
{
    options.leaveAtPause = true;
    return true;
}

bool takeTable(Options& options, const char* value)
{
    options.tableGiven = true;
    return takeWholeNumber(value, INT32_MIN, INT32_MAX, options.table);
}

bool takePictureDir(Options& options, const char* value)
{
    options.pictureDir = value;
    return value[0] != '\0';
}

bool takeSize(Options& options, const char* value)
{
    // WIDTHxHEIGHT, each 120 to 4096 pixels.
    const char* cross = std::strchr(value, 'x');
    if (!cross)
        return false;
    const std::string width(value, cross);
    return takeWholeNumber(width.c_str(), 120, 4096, options.width) &&
           takeWholeNumber(cross + 1, 120, 4096, options.height);
}

bool takeTour(Options& options, const char*)
{
    options.tour = true;
    return true;
}

bool takeHeadless(Options& options, const char*)
{
    options.headless = true;
    return true;
}

bool takeScreenshot(Options& options, const char* value)
{
    options.screenshot = value;
    return value[0] != '\0';
}

bool takeDmdPng(Options& options, const char* value)
{
    options.dmdPng = value;
    return value[0] != '\0';
}

bool takeDmdFrame(Options& options, const char* value)
{
    return takeWholeNumber(value, 1, 1000000, options.dmdFrame);
}

bool takeLibrary(Options& options, const char* value)
{
    options.library = value;
    return value[0] != '\0';
}

bool takeLogLevel(Options& options, const char* value)
{
    Qv::LogLevel level;
    if (!Qv::ProgramLog::parseLevel(value, level))
        return false;
    options.logLevel = int(level);
    return true;
}

// "FRAME:KEY[,FRAME:KEY...]", KEY an SDL key name ("F2", "Right", "Return").
bool takeKeys(Options& options, const char* value)
{
    options.keys.clear();
    const std::string list(value);
    size_t at = 0;
    while (at <= list.size()) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string item = list.substr(at, comma - at);
        const size_t colon = item.find(':');
        ScriptedKey key{0, SDLK_UNKNOWN, colon == std::string::npos ? std::string() : item.substr(colon + 1)};
        if (colon == std::string::npos || !takeWholeNumber(item.substr(0, colon).c_str(), 1, 1000000, key.frame) ||
            key.name.empty() || options.keys.size() == kMostScriptedKeys)
            return false;
        key.code = SDL_GetKeyFromName(key.name.c_str());
        if (key.code == SDLK_UNKNOWN)
            return false;
        options.keys.push_back(key);
        at = comma + 1;
    }
    return !options.keys.empty();
}

bool takeOnlineSettings(Options& options, const char* value)
{
    options.onlineSettings = value;
    return value[0] != '\0';
}

bool takeTableDrawInterval(Options& options, const char* value)
{
    return takeWholeNumber(value, 1, kMostTableDrawInterval, options.tableDrawInterval);
}

bool takeHelp(Options& options, const char*)
{
    options.help = true;
    return true;
}

const OptionEntry optionTable[] = {
    {"--frames", nullptr, "N", "run exactly N frames, 0 to 1000000 (default: until the game ends)", takeFrames},
    {"--table", nullptr, "ID", "the context id of the table to play (default: 10, the sample table)", takeTable},
    {"--players", nullptr, "N",
     "players of the game, 1 to 4; 2 to 4 take turns (hot seat); with --autoplay in the menus the road takes the "
     "table screen's Hot seat with that many players and plays the game to its result (default: 1)",
     takePlayers},
    {"--autoplay", nullptr, nullptr, "in a window, the program's own player plays (headless it always does)",
     takeAutoplay},
    {"--tour", nullptr, nullptr,
     "with --autoplay: after the road, open each screen of the main menu in turn (tables, table, leaderboards, "
     "controls, how to play, options, audio, visual and effects settings, trophies) and go back from each; with "
     "--picture-dir a PNG of each",
     takeTour},
    {"--leave-at-pause", nullptr, nullptr,
     "with --autoplay: after the pause's screens the road leaves the game by the pause screen's Home instead of "
     "playing it to its result",
     takeLeaveAtPause},
    {"--headless", nullptr, nullptr, "no window: draw into a headless OpenGL ES context", takeHeadless},
    {"--size", nullptr, "WxH",
     "the window's (or headless context's) size in pixels, each 120 to 4096 (default: 800x480; 480x800 is a "
     "portrait window)",
     takeSize},
    {"--screenshot", nullptr, "FILE.png", "save the last frame as a PNG image", takeScreenshot},
    {"--picture-dir", nullptr, "DIR",
     "in the menus, save a PNG of each step of the road (splash, main menu, tutorial offer, table, the plunger "
     "pulled, pause, table guide, statistics, options, audio settings, result or hot-seat result, main menu "
     "again) into DIR",
     takePictureDir},
    {"--dmd-png", nullptr, "FILE.png", "save the dot-matrix display (as its largest display shows it) as a PNG image",
     takeDmdPng},
    {"--dmd-frame", nullptr, "N", "the frame, 1 to the last, whose display --dmd-png saves; the run lasts to it (default: the last)",
     takeDmdFrame},
    {"--library", nullptr, "DIR", "the table packages of DIR (default: data/tables here)", takeLibrary},
    {"--keys", nullptr, "LIST",
     "FRAME:KEY,...: each key (an SDL key name: F2, Right, Return) goes down after that table frame and up after "
     "the next, as a person's key; the program's own player does not play; needs --frames",
     takeKeys},
    {"--table-draw-interval", nullptr, "N",
     "with --autoplay or --keys: while the table plays, draw only every Nth frame, 1 to 1000 (each frame still "
     "steps the table, its display, sounds and menus alike; a picture the road takes, a quit and the last frame "
     "are drawn; default: 1 in a window, every frame, and 32 headless)",
     takeTableDrawInterval},
    {"--log-level", nullptr, "LEVEL",
     "what the log shows: debug, notice, info, warning, error or silent (default: the setting ZORUZOZ_LOG_LEVEL, "
     "else warning)",
     takeLogLevel},
    {"--online-settings", nullptr, "FILE",
     "the client settings file of a game server (its client.cfg): the server's address, the CA file of its "
     "certificate, the internet check's address, the error-report form, the network type and the title "
     "configuration's address; a missing file or a bad value is logged and the run goes on (offline at worst)",
     takeOnlineSettings},
    {"--help", "-h", nullptr, "print this text and exit", takeHelp},
};

void printUsage()
{
    std::printf("Usage: zoruzoz [options]\n"
                "\n"
                "Starts the engine, reads the table packages of its library folder (their\n"
                "descriptions, icons and default high scores) and plays a table of them\n"
                "(the bundled sample table unless told) as the start-game process does: a\n"
                "table flow object loads the table's logic, models and textures in the\n"
                "background, then each frame runs the table's logic and physics, the keys\n"
                "reaching its controls, while a window (or a headless context) shows the\n"
                "table's model from its camera. In a window a frame advances the table by the\n"
                "time since the previous one (0.01 to 0.05 s, in two steps above 0.025 s) and\n"
                "at most 100 frames a second are shown; headless, each frame advances it\n"
                "1/60 s as fast as it can.\n"
                "\n"
                "In a window the program opens its menus: the splash, the main menu, Play,\n"
                "the tutorial offer, the loading screen and the table under its HUD; Escape\n"
                "pauses, and the pause screen's \"Main menu\" goes back to the main menu\n"
                "(--table goes straight to the table). On the table you play: the launch key\n"
                "starts a game and fires each ball from the plunger lane (or drag the mouse\n"
                "down the right part of the window: the touch plunger), F and J work the\n"
                "flippers; after the game the launch key starts the next. Headless the\n"
                "program's own player plays one game through the same keys, from a fixed\n"
                "seed, so that a run is the same every time; it prints the game start, each\n"
                "ball out, the game over with the scores and the hits of each scoring\n"
                "feature. With --autoplay in a window the program walks that road itself:\n"
                "its player on the table, the first ball fired by a mouse drag down the\n"
                "touch plunger, then the pause, the table guide, the statistics and the\n"
                "audio settings from the pause menu; then the player plays the game to its\n"
                "end (letting the balls go) and the road goes from the result screen back to\n"
                "the main menu. At a game's end a score that enters the\n"
                "high-score list asks for initials (the player types SMP). The table's\n"
                "dot-matrix display shows on the HUD at the top left (--dmd-png saves it as\n"
                "a picture). F2 opens the table's operator menu on the display.\n"
                "Problems with the table's data are logged, one line each, to standard error\n"
                "and to zoruzoz.log in the data folder (the last run's only).\n"
                "\n"
                "Options:\n");
    // The texts stand in one column after the longest option's names.
    const auto namesOf = [](const OptionEntry& option) {
        std::string names = option.alias ? std::string(option.alias) + ", " + option.name : option.name;
        if (option.valueName)
            names += std::string(" ") + option.valueName;
        return names;
    };
    int width = 0;
    for (const OptionEntry& option : optionTable)
        width = std::max(width, int(namesOf(option).size()));
    for (const OptionEntry& option : optionTable)
        std::printf("  %-*s  %s\n", width, namesOf(option).c_str(), option.help);
    std::printf("\n"
                "A run with --frames N lasts N frames (or until the window is closed). Without\n"
                "it, the program's own player's run lasts until its game and the initials\n"
                "entry have ended, at most %d frames; a person's run in a window lasts until\n"
                "the window is closed.\n"
                "\n"
                "Exit status: 0 when the run reached its end (the frames of --frames, the end\n"
                "of the game, or a quit) and saved every picture asked for; 1 when the game did\n"
                "not end within %d frames, the table cannot be played, there is neither a\n"
                "display nor a headless OpenGL ES context, or a picture cannot be saved; 2 for\n"
                "bad usage.\n",
                kGameFrameCap, kGameFrameCap);
}

// Bad usage: the problem said, then the short form of the command line.
int badUsage(const std::string& problem)
{
    std::string synopsis = "usage: zoruzoz";
    for (const OptionEntry& option : optionTable)
        synopsis += std::string(" [") + option.name + (option.valueName ? std::string(" ") + option.valueName : "") +
                    "]";
    complain("%s\n%s", problem.c_str(), synopsis.c_str());
    return 2;
}

// 0 to go on; otherwise the exit status (the problem said).
int parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const OptionEntry* found = nullptr;
        for (const OptionEntry& option : optionTable)
            if (std::strcmp(arg, option.name) == 0 || (option.alias && std::strcmp(arg, option.alias) == 0))
                found = &option;
        if (!found)
            return badUsage((arg[0] == '-' ? "unknown option '" : "unexpected argument '") + std::string(arg) + "'");
        const char* value = nullptr;
        if (found->valueName) {
            if (i + 1 >= argc)
                return badUsage(std::string(found->name) + " needs a value (" + found->valueName + ")");
            value = argv[++i];
        }
        if (!found->take(options, value))
            return badUsage(std::string(found->name) + ": '" + (value ? value : "") + "' is not usable");
    }
    if (!options.keys.empty() && !options.framesGiven)
        return badUsage("--keys needs --frames N");
    if (options.tour && !options.autoplay)
        return badUsage("--tour needs --autoplay");
    if (options.leaveAtPause && !options.autoplay)
        return badUsage("--leave-at-pause needs --autoplay");
    if (options.tableDrawInterval > 0 && !options.autoplay && options.keys.empty())
        return badUsage("--table-draw-interval needs --autoplay or --keys");
    if (options.dmdFrame > 0 && !options.dmdPng)
        return badUsage("--dmd-frame needs --dmd-png FILE.png");
    const int frames = options.frames;
    if (options.dmdFrame > frames)
        return badUsage("--dmd-frame: frame " + std::to_string(options.dmdFrame) + " is past the last frame (" +
                        std::to_string(frames) + ")");
    return 0;
}

// The desktop's keys and game controllers for the run: the display's events
// reach them and the program's own keys, and the controller's step takes
// them as gamepad 0 and sends its vibration to them.
class DesktopControls {
public:
    DesktopControls()
    {
        Qv::setRawInputHook(&DesktopControls::rawInput, this);
        controller.setGamepadFeed(&Qv::DesktopInput::gamepadFeed, &m_input);
        controller.setVibrationOutput(&Qv::DesktopInput::vibrationOutput, &m_input);
    }
    ~DesktopControls()
    {
        controller.setVibrationOutput(nullptr, nullptr);
        controller.setGamepadFeed(nullptr, nullptr);
        Qv::setRawInputHook(nullptr, nullptr);
    }
    DesktopControls(const DesktopControls&) = delete;
    DesktopControls& operator=(const DesktopControls&) = delete;

    ProgramKeys& programKeys() { return m_keys; }
    Qv::DesktopInput& keyboard() { return m_input; }

private:
    static void rawInput(const SDL_Event& event, void* user)
    {
        DesktopControls& self = *static_cast<DesktopControls*>(user);
        // A text entry that is shown takes the typing first.
        if (offerTextInput(event))
            return;
        Qv::DesktopInput::rawInputHook(event, &self.m_input);
        ProgramKeys::rawInputHook(event, &self.m_keys);
    }

    Qv::DesktopInput m_input;
    ProgramKeys m_keys;
};

// The balls of the logic that are in play, with their physics positions.
void printFrameReport(FRTable& host, float seconds)
{
    std::printf("t=%6.2fs logic %6.2fs", double(seconds), double(host.GetTime()));
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        const FRBall* ball = host.GetBall(i);
        const Physics::Ball* body = ball ? ball->physicsBall : nullptr;
        if (body && body->m_active)
            std::printf("  ball %d (%+.3f, %+.3f, %+.3f)", i + 1, double(body->m_position.x),
                        double(body->m_position.y), double(body->m_position.z));
    }
    std::printf("\n");
}

// The dot buffer as the table's largest display shows it, through the
// table's palette (the first colour preset while the table has chosen none).
DotMatrixPicture displayPicture(const DotMatrixDevice& device)
{
    DotMatrixPalette preset;
    if (!device.palette)
        std::memcpy(preset.colours, DotMatrixColors[0], DotMatrixPalette::size);
    return dotMatrixPicture(device.presentBuffer, device.palette ? *device.palette : preset, 3);
}

// ---------------------------------------------------------------------------
// The frames: the shell's tick, as the display link calls it, until the run
// ends. The game flow's step runs the start-up object, then the starter, then
// the table the starter hands it (its logic and physics in the flow's
// sub-steps); the table's first frame is the tick in which it became
// current. Before each tick the display's pending events are taken, so that
// the keys of a frame reach its first table step, whose logic takes them
// before its physics: a flipper key moves its flipper in that step. After
// the tick come the program's player, the keys of --keys and the reports of
// the table's frame.

// After the table frame: the keys of --keys for the next one, handed on as
// the display's key events are.
void pressScriptedKeys(const std::vector<ScriptedKey>& keys, int frame)
{
    for (const ScriptedKey& key : keys) {
        const bool down = key.frame == frame;
        if (!down && key.frame + 1 != frame)
            continue;
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key.code;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key.code);
        Qv::handleDisplayEvent(event);
        if (down)
            std::printf("key %s after frame %d\n", key.name.c_str(), frame);
    }
}

// The program's own player plays headless and with --autoplay, unless the
// keys of --keys play; in a window a person may play on after a game's end.
bool ownPlayerPlays(const Options& options)
{
    return (displayManager.isHeadless() || options.autoplay) && options.keys.empty();
}

// A minimised window puts the application in the background, where it has
// no display link: the frames wait for the window's events until it is
// restored or closed.
void waitInTheBackground()
{
    while (!tovAppDelegate::Get().isTicking() && Qv::waitDisplayEvents()) {
    }
}

class TableRun {
public:
    TableRun(const Options& options, DesktopControls& controls, DotMatrixPicture& picture)
        : m_options(options),
          m_controls(controls),
          m_picture(picture),
          m_ownPlayer(ownPlayerPlays(options)),
          m_endless(!options.framesGiven && !m_ownPlayer),
          m_frames(options.frames)
    {
        m_controls.programKeys().SetReplayOnLaunch(!m_ownPlayer);
        // In a window the person may enter the initials.
        if (m_ownPlayer)
            m_game = std::make_unique<HeadlessGame>(
                kHeadlessGameStartFrame, stdout, [](const SDL_Event& event) { Qv::handleDisplayEvent(event); },
                displayManager.isHeadless() ? 0 : kWindowInitialsPatience);
    }

    // The exit status.
    int run()
    {
        FrameTick& frameTick = programTick();
        frameTick.setPresent(&TableRun::present, this);
        const int status = runFrames(frameTick);
        frameTick.setPresent(nullptr, nullptr);
        Qv::setStepDraws(true);
        return status;
    }

private:
    // The table being played: the one the start made, or the one that took
    // its place (the result screen's "Play again" loads the table anew), so
    // the frames of every table count.
    static GameFlowObject_Table* table()
    {
        return GameFlowObject_Table::m_Instance ? GameFlowObject_Table::m_Instance
                                                : DirectTableStartObject::s_StartedTable;
    }
    static bool tableIsCurrent() { return table() && gameFlow.getCurrent() == table(); }

    int runFrames(FrameTick& frameTick)
    {
        for (;;) {
            if (!Qv::pumpDisplayEvents() && !m_quitting) {
                m_quitting = true;
                std::printf("quit requested\n");
                if (!tableIsCurrent()) {
                    gameFlow.quit();
                    std::printf("quit requested while loading\n");
                    return 0;
                }
                // The frame about to run is the last: it is drawn and kept.
                if (!m_endless)
                    m_frames = m_frame + 1;
            }
            waitInTheBackground();
            const bool wasCurrent = tableIsCurrent();
            if (wasCurrent)
                m_controls.programKeys().Apply(table()->getHost());
            const bool drawing = draws(wasCurrent);
            if (drawing && m_undrawn && wasCurrent)
                table()->beforeDrawnFrame();
            m_undrawn = !drawing;
            Qv::setStepDraws(drawing);
            const bool saving = userProfile.isSaving();
            if (!frameTick.tick()) {
                if (table() && !tableIsCurrent())
                    complain("cannot play table %d (failure code %d)", m_options.table,
                             int(gameFlow.getFlowManager().getFailureCode()));
                else
                    complain("the start-up failed (failure code %d)",
                             int(gameFlow.getFlowManager().getFailureCode()));
                return 1;
            }
            if (DirectTableStartObject::s_Failed)
                return 1;
            const bool current = tableIsCurrent();
            if (current && m_undrawn)
                table()->followUndrawnFrame();
            if (current && !wasCurrent)
                std::printf("table: %s (context id %d), %s\n", text(table()->getTableInfo().shortName).c_str(),
                            m_options.table,
                            m_endless ? "until the window closes"
                                      : (std::to_string(m_frames) +
                                         (m_options.framesGiven ? " frames" : " frames at most"))
                                            .c_str());
            const bool played = current && (m_endless || m_frame < m_frames);
            if (played)
                tableFrame(frameTick.lastFrameTime());
            // The processes (the profile's save among them) and the
            // profile's own step ran in the tick: it saves a few seconds
            // after a change.
            if (table() && saving && !userProfile.isSaving())
                std::printf(userProfile.IsDirty() ? "profile not saved after frame %d\n"
                                                  : "profile saved after frame %d\n",
                            m_frame);
            if (played && (m_frame % 60 == 0 || m_frame == m_frames))
                printFrameReport(*table()->getHost(), float(m_seconds));
            if (current && ((!m_endless && m_frame >= m_frames) || m_quitting))
                break;
        }
        std::printf("%d frames played\n", m_frame);
        if (m_options.dmdPng && m_options.dmdFrame == 0 && m_frame > 0)
            m_picture = displayPicture(table()->getHost()->GetPlayTable()->m_dotMatrixDevice);
        // The player's game had to end unless the frames were given or the
        // run was quit.
        if (m_game && !m_options.framesGiven && !m_quitting && !m_game->ended()) {
            complain("the game did not end within %d frames", m_frames);
            return 1;
        }
        return 0;
    }

    // Whether the tick draws. Nobody watches a headless run: drawing on a
    // software renderer costs a hundred times the table's step, so the
    // table's frames are drawn one in kHeadlessDrawInterval (their warnings
    // still show), and the last; --table-draw-interval sets the interval,
    // in a window too.
    bool draws(bool tableWasCurrent) const
    {
        const int interval = m_options.tableDrawInterval > 0 ? m_options.tableDrawInterval
                             : displayManager.isHeadless() ? kHeadlessDrawInterval
                                                           : 1;
        if (interval == 1 || !tableWasCurrent || m_quitting)
            return true;
        const int next = m_frame + 1;
        return next % interval == 0 || (!m_endless && next >= m_frames);
    }

    // The present of a drawn frame: the last frame (the frames run out, or a
    // quit) is kept for the screenshot first.
    static void present(void* user)
    {
        const TableRun& run = *static_cast<const TableRun*>(user);
        if (tableIsCurrent() && (run.m_quitting || (!run.m_endless && run.m_frame + 1 >= run.m_frames)))
            presentKeptFrame();
        else
            displayManager.swap();
    }

    // After a table frame of dt seconds: the player's keys for the next
    // one, the keys of --keys, the game's begin and end, the display's
    // picture.
    void tableFrame(float dt)
    {
        ++m_frame;
        m_seconds += double(dt);
        FRTable& host = *table()->getHost();
        if (m_game) {
            m_game->step(host, m_frame, float(m_seconds));
            // The player's run ends with its game, but not before the frame
            // whose display is asked for.
            if (!m_options.framesGiven && m_game->ended() && m_frame >= m_options.dmdFrame)
                m_frames = m_frame;
        }
        pressScriptedKeys(m_options.keys, m_frame);
        const PlayTable& scene = *host.GetPlayTable();
        const bool running = scene.gameStarted && !scene.gameOver;
        if (running != m_gameRunning)
            std::printf("game %s at %.2fs\n", running ? "begins" : "ends", m_seconds);
        m_gameRunning = running;
        if (m_options.dmdPng && m_frame == m_options.dmdFrame)
            m_picture = displayPicture(host.GetPlayTable()->m_dotMatrixDevice);
    }

    const Options& m_options;
    DesktopControls& m_controls;
    DotMatrixPicture& m_picture;
    const bool m_ownPlayer;
    // A person plays until the window closes.
    const bool m_endless;
    // The frames to play: those given, else up to the cap while the
    // player's game runs.
    int m_frames;
    std::unique_ptr<HeadlessGame> m_game;
    bool m_quitting = false;
    bool m_gameRunning = false;
    // The last frame stepped without its render.
    bool m_undrawn = false;
    // Table frames played, and the table's time so far.
    int m_frame = 0;
    double m_seconds = 0.0;
};

// The run through the menus in a window: the start-up's starter, the splash
// and the main menu, and from there the table and back, until the window is
// closed (a person's run; --frames limits it only when given). With
// --autoplay the road's driver walks it as a person would and the program's
// own player plays the table; the run ends when the road is done, with
// status 0 only when that happens within the frames (--frames, else the
// cap).
class MenuRun {
public:
    MenuRun(const Options& options, DesktopControls& controls)
        : m_options(options),
          m_controls(controls),
          m_road(options.autoplay, [](const SDL_Event& event) { Qv::handleDisplayEvent(event); }, options.tour,
                 options.players, options.leaveAtPause)
    {
        m_controls.programKeys().SetReplayOnLaunch(!options.autoplay);
    }

    int run()
    {
        FrameTick& frameTick = programTick();
        frameTick.setPresent(&MenuRun::present, this);
        // The driver's road steps in fixed frame times: the same run, and
        // the same pictures, on a slow machine as on a fast one.
        const bool realTime = frameTick.realTime();
        if (m_options.autoplay)
            frameTick.setRealTime(false);
        const int status = runFrames(frameTick);
        Qv::setStepDraws(true);
        frameTick.setRealTime(realTime);
        frameTick.setPresent(nullptr, nullptr);
        return status;
    }

private:
    int runFrames(FrameTick& frameTick)
    {
        const bool limited = m_options.framesGiven || m_options.autoplay;
        for (;;) {
            if (!Qv::pumpDisplayEvents()) {
                std::printf("quit requested\n");
                if (gameFlow.isChanging())
                    gameFlow.quit();
                if (m_options.autoplay) {
                    complain("the road through the menus was left at its step \"%s\"",
                             MenuRoad::stepName(m_road.step()));
                    return 1;
                }
                return m_failed ? 1 : 0;
            }
            waitInTheBackground();
            GameFlowObject_Table* table = GameFlowObject_Table::m_Instance;
            const bool tableCurrent = table && gameFlow.getCurrent() == table;
            if (tableCurrent)
                m_controls.programKeys().Apply(table->getHost());
            const bool drawing = draws(tableCurrent);
            if (drawing && m_undrawn && tableCurrent)
                table->beforeDrawnFrame();
            m_undrawn = !drawing;
            Qv::setStepDraws(drawing);
            if (!frameTick.tick()) {
                complain("a change of the game flow failed");
                return 1;
            }
            if (m_undrawn && GameFlowObject_Table::m_Instance == table && gameFlow.getCurrent() == table)
                table->followUndrawnFrame();
            ++m_frame;
            m_road.afterFrame(m_frame, frameTick.lastFrameTime());
            m_screens.afterFrame();
            if (m_options.autoplay && m_road.completed()) {
                std::printf("the road through the menus is done after %d frames; quit\n", m_frame);
                return m_failed ? 1 : 0;
            }
            if (limited && m_frame >= m_options.frames) {
                std::printf("%d frames played\n", m_frame);
                if (m_options.autoplay) {
                    complain("the road through the menus did not end within %d frames (at its step \"%s\")",
                             m_options.frames, MenuRoad::stepName(m_road.step()));
                    return 1;
                }
                return m_failed ? 1 : 0;
            }
        }
    }

    // Whether the next frame draws: with --table-draw-interval, while the
    // table is current and no picture is due, one frame in the interval;
    // the frames between step all the same, so the drawn ones show what
    // every frame drawn would.
    bool draws(bool tableCurrent) const
    {
        const int interval = m_options.tableDrawInterval;
        if (interval <= 1 || !tableCurrent || gameFlow.isChanging() || !m_road.pictureDue().empty())
            return true;
        return (m_frame + 1) % interval == 0;
    }

    // A step's picture is taken from the frame it is due at.
    static void present(void* user)
    {
        MenuRun& run = *static_cast<MenuRun*>(user);
        if (!run.m_options.pictureDir || run.m_road.pictureDue().empty()) {
            displayManager.swap();
            return;
        }
        presentKeptFrame();
        const std::string path = std::string(run.m_options.pictureDir) + "/" + run.m_road.takePicture() + ".png";
        std::string reason;
        if (displayManager.saveCapture(path.c_str(), reason)) {
            std::printf("picture %s\n", path.c_str());
        } else {
            complain("picture %s: %s", path.c_str(), reason.c_str());
            run.m_failed = true;
        }
    }

    const Options& m_options;
    DesktopControls& m_controls;
    MenuRoad m_road;
    ScreenReport m_screens;
    int m_frame = 0;
    // The last frame stepped without its render.
    bool m_undrawn = false;
    bool m_failed = false;
};

// The program's end, one list in this order, for every way a run ends: each
// step lets go of its objects while what they need is still there. Nothing
// a process or the GUI holds outlives the engine (the process manager's and
// the singletons' static destructors run after the engine has gone).
void endProgram(std::unique_ptr<DesktopControls>& controls, Qv::ProgramLog& programLog)
{
    applicationTerminates();
    // The current flow object goes as the shell lets it go at the end.
    gameFlow.end();
    // The profile's pending save runs to its end while its process is
    // stepped as ever.
    userProfile.finishWriting();
    // The notification manager's records hold GUI textures and its dialogs
    // GUI objects: they go before the GUI and the bitmap repository; then
    // every process the process manager still holds.
    cQPPushNotificationManager::End();
    PlatformLib::gProcessManager.ReleaseProcesses();
    // The skins' textures go while the bitmap repository is there (a skin
    // chosen in the menus or for the pause screen holds some).
    gGUISkinHandler.Shutdown();
    // The GUI root lets go of its layers and textures while the display's
    // context is still there.
    GUI::gGUI.Shutdown();
    // The holder's copies of the descriptions let go of their icons while
    // the catalogue's go; a save the GUI's end asked for runs to its end.
    gTableInfoHolder.entries.removeAll();
    stopTableHost();
    PlatformLib::gProcessManager.ReleaseProcesses();
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    controls.reset();
    displayManager.close();
    programLog.stop();
    Qv::shutdownSystem();
}

struct ProgramArguments {
    int argc;
    char** argv;
    const Options* options;
};

int runProgram(void* user)
{
    const ProgramArguments& arguments = *static_cast<const ProgramArguments*>(user);
    const Options& options = *arguments.options;
    Qv::initializeSystem(arguments.argc, arguments.argv);
    // The log to standard error and to the data folder's log file.
    Qv::LogLevel logLevel = Qv::ProgramLog::defaultLevel;
    const char* setting = std::getenv(Qv::ProgramLog::settingName);
    if (options.logLevel >= 0)
        logLevel = Qv::LogLevel(options.logLevel);
    else if (setting && setting[0] && !Qv::ProgramLog::parseLevel(setting, logLevel))
        complain("%s: '%s' is not a log level; warning is used", Qv::ProgramLog::settingName, setting);
    Qv::ProgramLog programLog;
    programLog.start(logLevel, Qv::getDataFolder());
    std::printf("zoruzoz (Linux): engine, platform runtime, table-logic core, ball physics and sound; "
                "a table played through its logic and drawn each frame; in a window the menus lead to it.\n");
    std::printf("program directory: %s\n", text(Qv::System::getProgramDirectory()).c_str());
    // The window (or the headless context) comes first in the launch: the
    // engine takes its drawable's size.
    DisplayManager::WindowOptions displayOptions;
    displayOptions.headless = options.headless;
    displayOptions.width = options.width;
    displayOptions.height = options.height;
    installShellPlatformServices();
    // The system version the pause menu asks of the platform (its dashboard
    // shortcut needs 6.0 or later).
    sPauseMenuPlatform::Get().systemVersion =
        sPauseMenuPlatform::SystemVersionFrom(std::getenv(sPauseMenuPlatform::SystemVersionSetting));
    // The remote data's endpoint (none unless set: no request is made).
    takeRemoteDataSettings();
    // The notification data's endpoint, the same way.
    takePushNotifDataSettings();
    // The game server named by its client settings file: the run signs in
    // there once the internet check finds the server's probe address.
    if (options.onlineSettings)
        AccountSettings::ApplyClientSettingsFile(Qv::PureString(options.onlineSettings));
    setTableLibraryFolder(options.library);
    // The local game centre keeps its players' achievements and scores in
    // the data folder, so that one unlocked stays unlocked in later runs.
    if (Qv::getDataFolder().length() > 0) {
        Qv::String gameCentreFile;
        gameCentreFile.format("%n/gamecenter.dat", Qv::getDataFolder());
        LocalGameCenter::Get().SetStoreFile(gameCentreFile);
    }
    tovAppDelegate& delegate = tovAppDelegate::Get();
    setLaunchWindow(&displayOptions);
    delegate.didFinishLaunching(displayOptions.width, displayOptions.height, nullptr, false,
                                AppClientIds::fromSettings());
    setLaunchWindow(nullptr);
    if (!displayManager.isOpen()) {
        // Nothing could show the table: the run would play on undrawn.
        complain("no display and no headless OpenGL ES context: nothing to play on");
        std::unique_ptr<DesktopControls> noControls;
        endProgram(noControls, programLog);
        return 1;
    }
    SDL_DisableScreenSaver();
    installWindowEvents();
    // What the starter starts.
    DirectTableStartObject::s_Settings.table = options.table;
    DirectTableStartObject::s_Settings.players = options.players;
    DirectTableStartObject::s_Settings.fixedSeed = ownPlayerPlays(options);
    auto controls = std::make_unique<DesktopControls>();
    DotMatrixPicture picture;
    // In a window the menus start, unless a table, a person's keys or a
    // picture of the table's run are asked for; headless the table starts
    // directly, as always.
    const bool menus = !displayManager.isHeadless() && !options.tableGiven && options.keys.empty() &&
                       !options.dmdPng && !options.screenshot;
    int result = 0;
    if (menus) {
        InitAppObject::s_StartMenus = true;
        // Until a table carousel chooses one, the menus' active table is the
        // program's table (the sample table unless --library holds others).
        if (gActiveTableID == -1)
            gActiveTableID = options.table;
        // The tutorial is offered (asked), not forced.
        PlatformLib::GameServerTelemetryParameters::ParameterTutorialPopUp().SetLocalValue(false);
        result = MenuRun(options, *controls).run();
    } else {
        result = TableRun(options, *controls, picture).run();
    }
    std::string reason;
    if (options.dmdPng) {
        if (picture.rgba.empty()) {
            if (options.dmdFrame > 0)
                complain("dot-matrix picture %s: frame %d was not reached", options.dmdPng, options.dmdFrame);
            else
                complain("dot-matrix picture %s: no table frame was played", options.dmdPng);
            result = 1;
        } else if (!Qv::writePngFile(options.dmdPng, picture.width, picture.height, picture.rgba.data(), reason)) {
            complain("dot-matrix picture %s: %s", options.dmdPng, reason.c_str());
            result = 1;
        } else {
            std::printf("dot-matrix display saved to %s\n", options.dmdPng);
        }
    }
    if (options.screenshot && !displayManager.saveCapture(options.screenshot, reason)) {
        complain("screenshot %s: %s", options.screenshot, reason.c_str());
        result = 1;
    }
    endProgram(controls, programLog);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // Line by line, so that what goes to standard output and standard error
    // keeps its order when both go to one pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (const int status = parseOptions(argc, argv, options))
        return status;
    if (options.help) {
        printUsage();
        return 0;
    }
    ProgramArguments arguments{argc, argv, &options};
    return runCatchingCrash(&runProgram, &arguments);
}
