#pragma once
// Stand-in of the GUI shell's skin handler (gGUISkinHandler) until it
// exists: it keeps what it was told (the configuration's path, the skin
// asked for, the material refreshes and steps), and a requested skin is in
// place after the next step.
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {
namespace Fp {
class Model;
}
} // namespace Qv

class cGUISkinHandler {
public:
    void Initialize(const Qv::PureString& configPath)
    {
        m_ConfigPath = configPath;
        ++m_Initializations;
    }
    // A model's skin materials (null: every model's).
    void UpdateMaterials(Qv::Fp::Model* model, bool flag)
    {
        m_LastModel = model;
        m_LastUpdateFlag = flag;
        ++m_MaterialUpdates;
    }
    void Process(float)
    {
        m_CurrentSkin = m_RequestedSkin;
        ++m_Steps;
    }
    bool IsGuiSkinChangePrepared() const { return m_CurrentSkin == m_RequestedSkin; }
    // -1: the GUI's own look.
    void SetGuiSkin(int skinId) { m_RequestedSkin = skinId; }
    void RefreshGUISkin(int skinId, bool force)
    {
        m_RequestedSkin = skinId;
        m_LastRefreshForced = force;
        ++m_Refreshes;
    }

    Qv::String m_ConfigPath;
    int m_Initializations = 0;
    Qv::Fp::Model* m_LastModel = nullptr;
    bool m_LastUpdateFlag = false;
    int m_MaterialUpdates = 0;
    int m_Steps = 0;
    int m_CurrentSkin = -1;
    int m_RequestedSkin = -1;
    bool m_LastRefreshForced = false;
    int m_Refreshes = 0;
};

extern cGUISkinHandler gGUISkinHandler;
