#pragma once
// The program's road through its menus in a window: the splash, the main
// menu with its root screen, "Play", the tutorial offer, the loading screen,
// the table under its HUD, the pause screen, its way back to the main menu.
//
// MenuRoad watches where the program is after each frame (which flow object
// is current, which screen, box or layer shows) and tells the steps as they
// are reached. With a driver it also walks the road as a person does, only
// through key and mouse events handed to the display's event path: a click on table 2 of the carousel and on the table screen's "Play",
// Backspace to answer the tutorial offer with its back button ("GUI_NO"),
// the program's own player on the table, Escape (the HUD's pause
// icon), a click on the pause screen's "Rule sheet", Right to page through
// the table guide while the table plays each page in its window, Backspace
// back to the pause screen, Escape to resume the game, Escape again to
// pause it, a click on "Statistics" and Backspace back, a click on the
// "Options" shortcut, a click on its "Audio" and Backspace twice back,
// Escape to resume the game, which the player plays on to its end (it lets
// the balls go: no flipper moves; the initials, if asked for, are typed),
// the result screen over the table until its count-ups are done, a click
// on its "Main menu", and at last the window's close. Each step reached
// can be kept as a picture. With the tour the driver then opens each screen
// the main menu leads to (the tables, the table, the leaderboards, the
// controls, how to play, the options and their three settings screens, the
// trophies, the store, a store item and the store's purchase confirmation),
// one after the other, and goes back from each with Backspace, so that a
// picture of every menu screen can be kept.
//
// On the table the first ball that waits at the plunger is not the
// player's: the driver drags the mouse (the desktop's one finger) down the
// touch plunger's zone to the window's bottom edge, holds it there and lets
// go; the lane's roll-over wire ("LaneWire") must then report the ball
// going up the lane. Only after that does the player fire the balls and the
// driver pause; a drag that fires nothing leaves the road unfinished.
#include <functional>
#include <string>

#include "base/qvtypes.h"

union SDL_Event;
class FRTable;
class HeadlessGame;

class MenuRoad {
public:
    enum eStep {
        StepStarting = 0,
        StepSplash,
        StepMainMenu,
        StepTutorialOffer,
        StepLoading,
        StepTable,
        StepPause,
        StepGuide,
        StepPauseAfterGuide,
        StepResumed,
        StepPauseAgain,
        StepStatistics,
        StepPauseAfterStatistics,
        StepOptions,
        StepAudioSettings,
        StepPauseAfterOptions,
        StepPlayingOn,
        StepResult,
        StepLeaving,
        StepMainMenuAgain,
        StepTour,
        StepDone,
    };
    using EventSink = std::function<void(const SDL_Event&)>;
    // The drag on the touch plunger: waiting for a ball at the plunger,
    // pulling down, held at the bottom, let go, the lane reported the ball
    // (or nothing came within the patience).
    enum eDrag { DragWaiting = 0, DragPulling, DragHeld, DragReleased, DragFired, DragFailed };

    // drive: walk the road (else only watch it); events: where the driver's
    // key events go; tour: after the road, open each main-menu screen;
    // players: 2 to 4 take the table screen's "Hot seat" with that many
    // players instead of "Play" and play the game to its end without the
    // pause's screens; leaveAtPause: after the pause's screens the road
    // leaves the game by the pause screen's Home instead of playing it to
    // its end (no result).
    MenuRoad(bool drive, EventSink events, bool tour = false, int players = 1, bool leaveAtPause = false);
    ~MenuRoad();
    MenuRoad(const MenuRoad&) = delete;
    MenuRoad& operator=(const MenuRoad&) = delete;

    // After each frame (counted from 1), with dt its time.
    void afterFrame(int frame, float dt);

    eStep step() const { return m_Step; }
    // The driver has walked the whole road (the window's close is due).
    bool completed() const { return m_Step == StepDone; }
    // A step whose picture is due with this frame's present, or empty; the
    // name is the file's ("01_splash", ...). Cleared by takePicture.
    const std::string& pictureDue() const { return m_Picture; }
    std::string takePicture();
    // The step's name, as the run prints it.
    static const char* stepName(eStep step);
    eDrag drag() const { return m_Drag; }

private:
    void enter(eStep step);
    void key(Qv::s32 sym, bool down);
    // Presses a key now; released after the next frame.
    void tap(Qv::s32 sym);
    // The left mouse button at a window pixel; click: down now, up after
    // the next frame.
    void mouse(int x, int y, bool down);
    void click(int x, int y);
    // The left mouse button held, moved to a window pixel.
    void motion(int x, int y);
    void drive(int frame, float dt);
    // One frame of the drag on the touch plunger.
    void drivePlunger(FRTable& host);
    // One frame of the program's player on the current table (false
    // without one).
    bool playTable(float dt);
    // The guide's pages while it shows: told as the table plays each.
    void watchGuide();
    // Follows the pause layer's current screen: frames since it changed.
    void watchPauseScreen();
    // A key or click may be given on the pause layer's current screen: the
    // step's look, the screen's own and the layer's Home and Back have
    // settled, nothing is held.
    bool pauseScreenReady() const;
    // The result screen's events are all done.
    static bool resultEventsDone();
    // One frame of the tour through the main menu's screens.
    void driveTour();

    const bool m_Drive;
    EventSink m_Events;
    const bool m_Tour;
    const bool m_LeaveAtPause;
    const int m_Players;
    // The tour's stop, and the frames since its screen became current (-1
    // not yet; -2 gone back, waiting for the main menu).
    int m_TourStop = 0;
    int m_TourFrames = -1;
    eStep m_Step = StepStarting;
    std::string m_Picture;
    // Frames since the step was entered.
    int m_StepFrames = 0;
    // The step's picture, taken once its look has settled, was asked for.
    bool m_StepPictured = false;
    int m_Frame = 0;
    // A tapped key to release after the next frame (0 none).
    Qv::s32 m_Held = 0;
    bool m_Clicked = false;
    int m_ClickFrames = 0;
    int m_ClickX = 0;
    int m_ClickY = 0;
    bool m_SplashPictured = false;
    // The carousel's tap led to the table screen.
    bool m_TableScreenSeen = false;
    // The eggs loading screen showed during the load, from the step frame.
    bool m_EggsLoadingSeen = false;
    int m_EggsLoadingFrame = 0;
    // The keys given in the step so far.
    int m_Keys = 0;
    // The program's player on the table, and its table time.
    HeadlessGame* m_Player = nullptr;
    int m_TableFrame = 0;
    double m_TableSeconds = 0.0;
    eDrag m_Drag = DragWaiting;
    int m_DragFrames = 0;
    int m_DragX = 0;
    int m_DragY = 0;
    int m_DragBottom = 0;
    int m_DragStep = 1;
    // The guide page the table played last (-1 none), and the frame of the
    // guide step it began.
    int m_GuidePage = -1;
    int m_GuidePageFrame = 0;
    // The pause layer's current screen as last seen, and the frames since
    // it became current.
    const void* m_PauseScreen = nullptr;
    int m_PauseScreenFrames = 0;
    // Frames since the result's events were all done (-1 not yet).
    int m_ResultDoneFrames = -1;
};
