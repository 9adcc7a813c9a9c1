/*
 * Hands a new table flow object to the caller's flow manager and pumps that manager until the
 * change has ended. The game flow is pointed at the manager before the change begins, and set back
 * to null by a failed start or by the stop, so the manager has to live until then.
 */
#include "sampleflow.h"

#include <string>
#include <thread>

#include "Standins/GameFlow.h"
#include "base/system.h"
#include "table_flow.h"
#include "table_info.h"

GameFlowObject_Table* startSampleFlow(Qv::FlowManager& flows)
{
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    const std::string root = std::string(ZZ_SAMPLE_TABLE_PACKAGE) + "|";
    TableInfo info;
    info.rootPath = Qv::String(root.c_str());
    info.gfxPath = Qv::String((root + "gfx/").c_str());
    info.version = 0;
    info.frondVersion = 13;
    info.contextId = 10;
    info.appVersion = 63;
    gameFlow.setFlowManager(&flows);
    auto* flow = new GameFlowObject_Table;
    flow->setMetaInfo(info, 0, Qv::PureString("table.qvm"), Qv::PureString("score.qvm"));
    flows.change(*flow);
    flow->FinishLoading();
    Qv::s32 result = Qv::FlowManager::Result_Changing;
    while ((result = flows.process()) == Qv::FlowManager::Result_Changing)
        std::this_thread::yield();
    if (result != Qv::FlowManager::Result_Changed) {
        gameFlow.setFlowManager(nullptr);
        return nullptr;
    }
    return flow;
}

void stopSampleFlow(GameFlowObject_Table* flow)
{
    // Null is accepted, so a stop may follow a failed start. The object leaves its manager before
    // it is destroyed and deleted.
    if (flow) {
        flow->removeFrom();
        flow->destroy();
        delete flow;
    }
    gameFlow.setFlowManager(nullptr);
}
