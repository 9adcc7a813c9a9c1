/*
 * Passes the frame step's calls on to the current flow object, if there is one. changeTo hands a
 * new object to the flow manager, process moves that change on one step per call, and end runs
 * down a change still open. Two flags link these calls: m_quit bars further changes, and
 * m_refusable tells process how to treat a failed one.
 */
#include "game_flow.h"

#include "display_manager.h"
#include "base/filesystem.h"
#include "render/glslmanager.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"

GameFlow gameFlow;

void GameFlowObject::prerender() {}
void GameFlowObject::onPauseRequest() {}
void GameFlowObject::onResume() {}
void GameFlowObject::onResolutionChanged() {}

GameFlow::GameFlow()
{
    m_flowManager.setUploadBudget(Qv::SmallTime(kUploadBudget));
}

void GameFlow::attachDisplayContext()
{
    // Emptying the list first keeps a repeated call from adding the display's context twice.
    m_flowManager.removeAllGraphicsContexts();
    if (displayManager.m_GraphicsContext)
        m_flowManager.addGraphicsContext(*displayManager.m_GraphicsContext);
}

void GameFlow::initialize()
{
    attachDisplayContext();
    m_quit = false;
}

void GameFlow::reinitialize()
{
    attachDisplayContext();
}

bool GameFlow::changeTo(GameFlowObject* next)
{
    if (!next)
        return false;
    // The caller gives up next on this path too, so its pointer must not be used after a false.
    if (m_quit || m_flowManager.isChanging()) {
        next->destroy();
        delete next;
        return false;
    }
    m_refusable = next->isRefusable();
    m_flowManager.change(*next);
    return true;
}

void GameFlow::quit()
{
    m_quit = true;
    if (m_flowManager.isChanging())
        m_flowManager.stopChange();
}

GameFlowObject* GameFlow::getCurrent() const
{
    // Only game flow objects are handed to the manager (changeTo).
    return static_cast<GameFlowObject*>(m_flowManager.getCurrent());
}

Qv::s32 GameFlow::process(float dt)
{
    Qv::s32 result = m_flowManager.process();
    // A refusable object that fails raises m_refusals from 0 to 1 and yields Result_Stopped; with
    // the flag false the same failure goes out as Result_Failed.
    if (result == Qv::FlowManager::Result_Failed && m_refusable) {
        ++m_refusals;
        m_lastRefusalCode = m_flowManager.getFailureCode();
        result = Qv::FlowManager::Result_Stopped;
    }
    // Cleared only after the test above has read it, so that one object's flag cannot excuse a
    // later failure.
    if (result != Qv::FlowManager::Result_Changing)
        m_refusable = false;
    if (result == Qv::FlowManager::Result_Changed) {
        // What the loads opened is closed, and what the old flow object's
        // shaders left unreferenced is deleted.
        if (Qv::fileSystem)
            Qv::fileSystem->closeCached();
        if (displayManager.m_GraphicsContext)
            displayManager.m_GraphicsContext->getGlslManager().cleanup();
    }
    // Asked for after the manager's step, so an object that has just become current gets dt in
    // this same call.
    if (GameFlowObject* current = getCurrent())
        current->process(dt);
    return result;
}

void GameFlow::prerender()
{
    if (GameFlowObject* current = getCurrent())
        current->prerender();
}

void GameFlow::render(Qv::Graphics& graphics)
{
    if (GameFlowObject* current = getCurrent()) {
        current->render(graphics);
        return;
    }
    clearDisplayFrame(graphics);
}

void clearDisplayFrame(Qv::Graphics& graphics)
{
    displayManager.setMainFrameBuffer();
    graphics.clear(0xFF);
    if (displayManager.m_GraphicsContext)
        displayManager.m_GraphicsContext->syncCachedStates();
    // With the glow on, the cleared frame reaches the view through it.
    displayManager.calculatePostEffect();
}

namespace {
GameFlow::EndOfUse s_EndOfUse = nullptr;
} // namespace

void GameFlow::setEndOfUse(EndOfUse notice)
{
    s_EndOfUse = notice;
}

void GameFlow::onPauseRequest(bool endOfUse)
{
    GameFlowObject* current = getCurrent();
    if (!current)
        return;
    current->onPauseRequest();
    if (endOfUse && s_EndOfUse)
        s_EndOfUse();
}

void GameFlow::onResume()
{
    if (GameFlowObject* current = getCurrent())
        current->onResume();
}

void GameFlow::onResolutionChanged()
{
    if (GameFlowObject* current = getCurrent())
        current->onResolutionChanged();
}

void GameFlow::end()
{
    // stopChange only asks, so the manager is stepped until the change is over; this blocks the
    // caller.
    if (m_flowManager.isChanging()) {
        m_flowManager.stopChange();
        while (m_flowManager.isChanging())
            m_flowManager.process();
    }
    // The contexts stay attached until the current object has ended.
    m_flowManager.endCurrent();
    m_flowManager.removeAllGraphicsContexts();
}
