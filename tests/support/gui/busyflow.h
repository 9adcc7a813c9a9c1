#pragma once
// A flow manager that the game flow watches instead of its own and that is
// busy changing until it is let go: a loading screen given a flow object
// meanwhile keeps it.
#include "base/qvtypes.h"
#include "game_flow.h"
#include "render/flowmanager.h"

namespace zzgui {

class BusyFlowManager {
public:
    class Still : public Qv::FlowObject {
    public:
        Qv::s32 addTo(Qv::LoadRepository&) override { return 0; }
        void initialize(Qv::UploadRepository&) override {}
    };
    BusyFlowManager()
    {
        gameFlow.setFlowManager(&m_Manager);
        m_Manager.change(*new Still);
    }
    ~BusyFlowManager() { Release(); }
    BusyFlowManager(const BusyFlowManager&) = delete;
    BusyFlowManager& operator=(const BusyFlowManager&) = delete;
    void Release()
    {
        if (m_Released)
            return;
        m_Released = true;
        Qv::s32 result = Qv::FlowManager::Result_Changing;
        while (result == Qv::FlowManager::Result_Changing)
            result = m_Manager.process();
        m_Manager.endCurrent();
        gameFlow.setFlowManager(nullptr);
    }

private:
    Qv::FlowManager m_Manager;
    bool m_Released = false;
};

} // namespace zzgui
