#pragma once
// Stand-ins of the application GUI shell's services that the GUI framework
// calls, until the shell's GUI has them: the skin handler's material refresh
// and the orientation-changed event.
namespace Qv {
namespace Fp {
class Model;
}
} // namespace Qv

// Refreshes the skin materials of a model (null: of every model); counted.
void guiSkinUpdateMaterials(Qv::Fp::Model* model, bool flag);
int guiSkinUpdateMaterialsCalls();

// The event of a completed orientation change; Trigger counts it and keeps
// the orientation.
class cScreenOrientationChangedEvent {
public:
    explicit cScreenOrientationChangedEvent(int orientation) : m_Orientation(orientation) {}
    void Trigger();
    int m_Orientation;

    static int s_TriggerCount;
    static int s_LastOrientation;
};
