/*
 * Runs one application frame in a fixed order and reports whether the game flow's changes
 * succeeded. step passes the time through one or two equal sub-steps, then prerenders and draws,
 * then advances the profile and the sound by the whole frame. The GUI parts, the trace and the
 * draw switch are file-wide state that stays in force until set again.
 */
#include "frame_step.h"

#include "Process/PlatformLib/ProcessManager.h"
#include "_linux/AdNetworkLibraries.h"
#include "voz_handler.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "game_flow.h"
#include "net.h"
#include "platform_glue.h"
#include "render/flowmanager.h"
#include "render/graphics.h"
#include "sfx_manager.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace Qv {

namespace {

StepTrace s_trace = nullptr;
void* s_traceUser = nullptr;
bool s_draws = true;
FrameGUISteps s_gui;

// A reported 0 means only that the call site passed no time: the skins are traced with 0 yet run
// with the sub-step's dt.
void trace(const char* part, float dt = 0.0f)
{
    if (s_trace)
        s_trace(part, dt, s_traceUser);
}

// False when the game flow's change failed.
bool subStep(float dt)
{
    trace("controller", dt);
    ::controller.process(dt);
    trace("game flow", dt);
    if (gameFlow.process(dt) == FlowManager::Result_Failed)
        return false;
    trace("skins");
    if (s_gui.skins)
        s_gui.skins(dt);
    trace("processes");
    PlatformLib::gProcessManager.Update();
    trace("online");
    ::net.Update();
    return true;
}

} // namespace

FrameGUISteps setFrameGUISteps(const FrameGUISteps& steps)
{
    const FrameGUISteps before = s_gui;
    s_gui = steps;
    return before;
}

void setStepTrace(StepTrace trace, void* user)
{
    s_trace = trace;
    s_traceUser = user;
}

void setStepDraws(bool draws)
{
    s_draws = draws;
}

bool stepDraws()
{
    return s_draws;
}

bool step(float dt)
{
    trace("metrics", dt);
    if (s_gui.metrics)
        s_gui.metrics(dt);
    // The advertising libraries' callbacks, before the services read the
    // flags they set.
    AdNetworkLibraries::DeliverCallbacks();

    // A dt of 0.04 gives two sub-steps of 0.02, while exactly 0.025 still runs as one.
    const int count = subSteps(dt);
    const float subDt = dt / float(count);
    for (int i = 0; i < count; ++i)
        if (!subStep(subDt))
            return false;

    trace("remote data", dt);
    gVOZHandler.Update(dt);
    trace("catalogue");
    gTableInfoHolder.Update();

    trace("music fade");
    sfxManager.setMusicFade(isOtherAudioPlaying() ? 0.0f : 1.0f, kMusicFadeRate);

    // Null when drawing is off or there is no graphics object; lock, render and unlock all depend
    // on this one pointer, so they stay paired.
    Graphics* graphics = s_draws ? displayManager.getGraphics() : nullptr;
    if (graphics)
        graphics->lock();
    if (s_draws)
        displayManager.release();
    // The movies drawn next advance by the whole frame, not by its last
    // sub-step.
    if (s_gui.frameTime)
        s_gui.frameTime(dt);
    trace("prerender");
    gameFlow.prerender();
    if (graphics) {
        trace("render");
        gameFlow.render(*graphics);
        graphics->unlock();
    }

    trace("profile", dt);
    for (UserProfileReader& reader : userProfileReaders)
        reader.process();
    userProfile.process(dt);
    trace("table enumeration");
    enumerateTables_process();
    trace("sound", dt);
    sfxManager.process(dt);
    trace("enhancements");
    // Comes after the render, so buffers are not remade while the frame is being drawn into them.
    displayManager.setUseEnhancements(displayManager.glowWanted(), false);
    return true;
}

} // namespace Qv
