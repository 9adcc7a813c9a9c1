/*
 * Opens the reward layer once and is then polled until that layer closes. Arm sets the pending
 * flag, the first Process call uses it up, and later calls only watch whether the layer is still
 * active.
 */
#include "TOV_GUI/Screens/MEK/KOREggUnlockEvent.h"

#include "GUI/GUI.h"
#include "base/format.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"

namespace {

Qv::SharedPointer<GUI::cGUILayer> FindLayer()
{
    return GUI::gGUI.GetGUILayerByName(Qv::PureString(cKOREggUnlockEvent::LayerName));
}

cBasicGUILayer* AsBasic(const Qv::SharedPointer<GUI::cGUILayer>& layer)
{
    return dynamic_cast<cBasicGUILayer*>(layer.get());
}

} // namespace

bool cKOREggUnlockEvent::Process()
{
    if (m_Pending) {
        m_Layer = FindLayer();
        m_Pending = false;
        m_Done = false;
        if (cBasicGUILayer* layer = AsBasic(m_Layer)) {
            layer->Activate(m_Reward);
        } else {
            // Without the layer there is nothing to wait for.
            GUI::log_gui.log_(Qv::LogWarning, "ResultScreen: no layer %n for the reward %n",
                              Qv::PureString(LayerName), Qv::fs32(m_Reward));
            m_Done = true;
            return true;
        }
    }
    // After the opening m_Done is false, so an active layer holds the sequence. After Skip it is
    // true, so a layer still closing no longer does.
    if (m_Layer && m_Layer->IsActive())
        return m_Done;
    m_Done = true;
    return true;
}

void cKOREggUnlockEvent::Skip()
{
    // Looked up afresh, since m_Layer is unset until Process or Restore has run.
    if (cBasicGUILayer* layer = AsBasic(FindLayer()))
        layer->Deactivate(0);
    m_Pending = false;
    m_Done = true;
}

bool cKOREggUnlockEvent::Restore()
{
    // A reward already seen or skipped is not opened again.
    if (m_Done)
        return false;
    m_Layer = FindLayer();
    if (cBasicGUILayer* layer = AsBasic(m_Layer)) {
        if (!layer->IsActive())
            layer->Activate(m_Reward);
    }
    return true;
}
