/*
 * Loads a packaged table into a flow object and draws its frames without the program's main loop.
 * The constructor builds the catalogue entry from the package path and makes the flow object
 * current through a manager of its own; the destructor undoes both. That manager is also published
 * in the global gameFlow, and the destructor clears the pointer there, so two instances must not
 * overlap.
 */
#include "support/table/sampleflow.h"

#include <thread>

#include "display_manager.h"
#include "game_flow.h"
#include "render/graphics.h"
#include "render/flowmanager.h"
#include "table_flow.h"

namespace zztest {

TableInfo packageTableInfo(const std::string& package)
{
    const std::string root = package + "|";
    TableInfo info;
    info.rootPath = Qv::String(root.c_str());
    info.gfxPath = Qv::String((root + "gfx/").c_str());
    info.sfxPath = Qv::String((root + "sfx/").c_str());
    info.version = 0;
    info.frondVersion = 13;
    info.contextId = 10;
    info.appVersion = 63;
    return info;
}

std::string programDataDir(const std::string& package)
{
    // Works by length alone: "data/tables/sample.pkg" has 22 characters and the tail
    // "tables/sample.pkg" 17, so the first 5, "data/", remain.
    const std::string tail = "tables/" + package.substr(package.find_last_of('/') + 1);
    return package.substr(0, package.size() - tail.size());
}

void drawFlowFrame(GameFlowObject_Table& flow)
{
    Qv::Graphics& graphics = *displayManager.getGraphics();
    graphics.lock();
    displayManager.release();
    flow.prerender();
    flow.render(graphics);
    graphics.unlock();
    displayManager.swap();
}

SampleFlow::SampleFlow(const std::string& package, Qv::GraphicsContext* context, const std::string& hiddenInMirror,
                       int gameType, const std::function<void(GameFlowObject_Table&)>& prepare)
    : m_flows(new Qv::FlowManager)
{
    gameFlow.setFlowManager(m_flows);
    if (context)
        m_flows->addGraphicsContext(*context);
    auto* flow = new GameFlowObject_Table;
    TableInfo info = packageTableInfo(package);
    if (!hiddenInMirror.empty())
        info.hideForMirror.add(Qv::String(hiddenInMirror.c_str()));
    flow->setMetaInfo(info, gameType, Qv::PureString("table.qvm"), Qv::PureString("score.qvm"));
    if (prepare)
        prepare(*flow);
    m_flows->change(*flow);
    flow->FinishLoading();
    Qv::s32 result = Qv::FlowManager::Result_Changing;
    // Polls until the change is settled one way or the other, giving up the time slice between
    // calls.
    while ((result = m_flows->process()) == Qv::FlowManager::Result_Changing)
        std::this_thread::yield();
    if (result == Qv::FlowManager::Result_Changed)
        m_flow = flow;
}

SampleFlow::~SampleFlow()
{
    // The flow object goes before the manager it was handed to; m_flow is set only after a
    // completed change.
    if (m_flow) {
        m_flow->removeFrom();
        m_flow->destroy();
        delete m_flow;
    }
    delete m_flows;
    gameFlow.setFlowManager(nullptr);
}

} // namespace zztest
