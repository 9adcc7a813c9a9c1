#pragma once
// The game flow: the application's one flow manager and the flow object it
// runs (start-up, GUI starter, menus, a table), driven once per frame from
// the frame step on the main thread. It also keeps the load repository on
// which a table queues its files while it is prepared and the upload
// repository that receives what the table lists for the graphics device.
#include "base/loadrepository.h"
#include "render/flowmanager.h"
#include "render/uploadrepository.h"

namespace Qv {
class Graphics;
}

// A stage of the application as the game flow runs it: besides the flow
// manager's loading and clean-up, one frame's process, prerender and render,
// and the application's pause, resume and resolution changes.
class GameFlowObject : public Qv::FlowObject {
public:
    // One frame of dt seconds.
    virtual void process(float dt) = 0;
    virtual void prerender();
    // Draws the frame with the display's graphics.
    virtual void render(Qv::Graphics& graphics) = 0;
    virtual void onPauseRequest();
    virtual void onResume();
    virtual void onResolutionChanged();
    // Whether a failed load of this object is its refusal, which leaves the
    // current object in place (the menus tell the player), rather than the
    // end of the run. False until set (a table sets it).
    bool isRefusable() const { return m_refusable; }
    void setRefusable(bool refusable) { m_refusable = refusable; }
    // A table game's flow object (the loading screen tells a refused table
    // from a refused menu).
    virtual bool isTableGame() const { return false; }

private:
    bool m_refusable = false;
};

class GameFlow {
public:
    // 1/128 s of uploads per frame, in units of 2^-24 s.
    static constexpr Qv::s32 kUploadBudget = 131072;

    GameFlow();

    // The graphics contexts the flow manager uploads to: the display
    // manager's alone (none without a display). initialize also clears the
    // quit flag; reinitialize, after a display resize, leaves it.
    void initialize();
    void reinitialize();
    // Starts a change to next, which the flow manager owns from here on.
    // False (next is deleted unloaded) while a change is under way or after
    // quit: one change at a time, and none once the application quits.
    bool changeTo(GameFlowObject* next);
    // No further changes; a change in progress is asked to stop.
    void quit();
    bool isQuitting() const { return m_quit; }

    // One sub-step: the flow manager's step, then the current object's
    // process. After a finished change the cached files are closed and the
    // shaders the old object left are deleted. Returns the flow manager's
    // result (Qv::FlowManager::Result_*); a failed change is the caller's to
    // stop on, except the refusal of a refusable object, which returns
    // Result_Stopped (the current object stays) and is counted.
    Qv::s32 process(float dt);
    // Refusals so far, and the failure code of the last.
    Qv::s32 getRefusalCount() const { return m_refusals; }
    Qv::s32 getLastRefusalCode() const { return m_lastRefusalCode; }
    void prerender();
    // The current object draws; without one the main frame buffer is
    // cleared.
    void render(Qv::Graphics& graphics);
    // The current object pauses; with endOfUse the end of the application's
    // use is told (nothing without a current object).
    void onPauseRequest(bool endOfUse);
    // What the end of the application's use tells: the application shell
    // installs its session-end event when its library loads (null: nothing).
    using EndOfUse = void (*)();
    static void setEndOfUse(EndOfUse notice);
    void onResume();
    void onResolutionChanged();
    // The end of the application: the current object goes (see
    // Qv::FlowManager::endCurrent) and the contexts are detached.
    void end();

    GameFlowObject* getCurrent() const;
    Qv::FlowManager& getFlowManager() { return m_flowManager; }

    Qv::LoadRepository& getLoadRepository() { return m_loadRepository; }
    Qv::UploadRepository& getUploadRepository() { return m_uploadRepository; }
    // Whether flow objects are changing: the game flow's own manager, or the
    // one a driver runs instead (tests that run a table without the
    // application; null returns to the game flow's own).
    void setFlowManager(const Qv::FlowManager* manager) { m_watched = manager; }
    bool isChanging() const { return (m_watched ? m_watched : &m_flowManager)->isChanging(); }

private:
    void attachDisplayContext();

    Qv::FlowManager m_flowManager;
    bool m_quit = false;
    Qv::LoadRepository m_loadRepository;
    Qv::UploadRepository m_uploadRepository;
    const Qv::FlowManager* m_watched = nullptr;
    // Whether the object being changed to is refusable.
    bool m_refusable = false;
    Qv::s32 m_refusals = 0;
    Qv::s32 m_lastRefusalCode = 0;
};

extern GameFlow gameFlow;

// The frame of a flow object that draws nothing: the display's main frame
// buffer cleared (every buffer), the context's cached states synchronised.
void clearDisplayFrame(Qv::Graphics& graphics);
