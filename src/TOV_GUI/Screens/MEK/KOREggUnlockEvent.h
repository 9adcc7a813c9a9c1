#pragma once
// The last event of the result screen when a table's unlock progress has a
// reward waiting: it opens the reward layer "EggRewardLayer" with the reward
// and holds the result sequence until the player has closed it. Skipping the
// sequence does not jump over it (the player has to see the reward), and
// coming back to the result screen opens the layer again while the reward
// has not been seen. Main thread only.
#include "base/sharedobject.h"

#include "TOV_GUI/Screens/ZIR2/ResultEventHandler.h"

namespace GUI {
class cGUILayer;
}

class cKOREggUnlockEvent : public cResultEventHandlerCustomEvent {
public:
    static constexpr const char* LayerName = "EggRewardLayer";

    cKOREggUnlockEvent() = default;

    // Set by the screen before queueing.
    void Arm(int reward)
    {
        m_Reward = reward;
        m_Pending = true;
        m_Done = false;
    }

    bool Process() override;
    void Skip() override;
    bool IsSkippable() const override { return false; }
    bool Restore() override;

    int m_Reward = -1;
    bool m_Pending = true;
    bool m_Done = false;

private:
    Qv::SharedPointer<GUI::cGUILayer> m_Layer;
};
