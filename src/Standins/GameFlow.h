#pragma once
// Stands in for the application's game flow until it exists: the load
// repository on which a table queues its files while it is prepared, the
// upload repository that receives what the table lists for the graphics
// device, and whether the flow manager is changing flow objects.
#include "base/loadrepository.h"
#include "render/flowmanager.h"
#include "render/uploadrepository.h"

class GameFlow {
public:
    Qv::LoadRepository& getLoadRepository() { return m_loadRepository; }
    Qv::UploadRepository& getUploadRepository() { return m_uploadRepository; }
    // The engine's flow manager that the program runs (null: none); while
    // it changes flow objects, the game flow is changing.
    void setFlowManager(const Qv::FlowManager* manager) { m_flowManager = manager; }
    bool isChanging() const { return m_flowManager && m_flowManager->isChanging(); }

private:
    Qv::LoadRepository m_loadRepository;
    Qv::UploadRepository m_uploadRepository;
    const Qv::FlowManager* m_flowManager = nullptr;
};

extern GameFlow gameFlow;
