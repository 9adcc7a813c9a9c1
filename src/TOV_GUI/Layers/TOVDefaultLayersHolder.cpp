/*
 * Carries a set of configured layers through load, upload, activation in the GUI root and release.
 * The calls go addTo, initialize, postInitialize, destroy, and each walks m_Layers in the order of
 * the array. The GUI root's graphics library is taken through the first three steps alongside
 * them.
 */
#include "TOV_GUI/Layers/TOVDefaultLayersHolder.h"

#include "base/filesystem.h"
#include "base/qvstring.h"

// Only releases the references: destroy() has to come first once the layers have joined the GUI
// root.
cTOVDefaultLayersHolder::~cTOVDefaultLayersHolder() { m_Layers.destroy(); }

void cTOVDefaultLayersHolder::addTo(Qv::LoadRepository& repository)
{
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    cGraphicsLib& library = GUI::gGUI.GetGraphicsLib();
    if (holder) {
        Qv::String name(holder->GetConfigPath());
        name += Qv::PureString("layers.cfg");
        // The layers may come from outside the program's own packages too:
        // a bad layer is left out with one log line.
        if (Qv::fileSystem && Qv::fileSystem->exists(name))
            GUI::cGUILayer::CreateLayersFrom(name, m_Layers, true);
    }
    for (Qv::s32 i = 0; i < m_Layers.getCount(); ++i)
        m_Layers[i]->Initialize(repository, &library);
    library.Initialize(false);
}

void cTOVDefaultLayersHolder::initialize(Qv::UploadRepository& repository)
{
    for (Qv::s32 i = 0; i < m_Layers.getCount(); ++i)
        m_Layers[i]->Upload(repository);
    GUI::gGUI.GetGraphicsLib().Upload(repository);
}

void cTOVDefaultLayersHolder::postInitialize()
{
    // The library goes first here, so that each layer's PostInitialize finds it post-initialised.
    GUI::gGUI.GetGraphicsLib().PostInitialize();
    for (Qv::s32 i = 0; i < m_Layers.getCount(); ++i) {
        m_Layers[i]->PostInitialize();
        GUI::gGUI.AddGUILayer(m_Layers[i].get());
    }
    m_Added = true;
}

void cTOVDefaultLayersHolder::destroy()
{
    for (Qv::s32 i = 0; i < m_Layers.getCount(); ++i) {
        // Leaves the root before Destroy, so the root no longer holds the layer while it is torn
        // down.
        GUI::gGUI.RemoveGUILayer(m_Layers[i].get());
        m_Layers[i]->Destroy();
    }
    m_Layers.destroy();
    m_Added = false;
}

Qv::SharedPointer<GUI::cGUILayer> cTOVDefaultLayersHolder::FindLayer(const cClassRTIBase* classRTI) const
{
    for (Qv::s32 i = 0; i < m_Layers.getCount(); ++i)
        if (m_Layers[i]->GetClass()->IsInstanceOf(classRTI))
            return m_Layers[i];
    return Qv::SharedPointer<GUI::cGUILayer>();
}
