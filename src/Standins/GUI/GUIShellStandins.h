#pragma once
// Stand-ins of the application GUI shell's services that the GUI framework
// calls, until the shell's GUI exists: the skin handler's material refresh,
// the orientation-changed event, and the application's GUI parameter holder
// (pointing at the program's GUI data, holding the root keyboard dispatcher
// with the focus dispatcher in it).
#include "base/qvstring.h"
#include "base/ucs2.h"

#include "GUI/GUI.h"
#include "GUI/GUIKeyboardEventHandler.h"

namespace Qv {
class Graphics;
class GraphicsContext;
class LoadRepository;
class UploadRepository;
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

// The application's GUI environment: the GUI data under the game-data
// path's "gui/" (configuration, fonts and graphics in one folder), the
// display's size and graphics, "preinit.cfg" as the start-up configuration.
class cTOVGUIParamHolder : public GUI::cGUIParamHolder {
public:
    cTOVGUIParamHolder();

    // Where the GUI data is (a folder path ending in '/'), the display and
    // its graphics; the program sets them before the GUI starts.
    void SetDataPath(const Qv::PureString& path);
    void SetDisplay(int width, int height, Qv::GraphicsContext* context, Qv::Graphics* graphics);
    void SetRepositories(Qv::LoadRepository* load, Qv::UploadRepository* upload);
    void SetOrientation(int orientation) { m_Orientation = orientation; }

    int GetDisplayWidth() const override { return m_Width; }
    int GetDisplayHeight() const override { return m_Height; }
    int GetOrientation() const override { return m_Orientation; }
    bool OSRotateDisplay() const override { return true; }
    Qv::GraphicsContext* GetGraphicsContext() const override { return m_Context; }
    Qv::Graphics* GetGraphics() const override { return m_Graphics; }
    bool FreeTexturesFromMainMemory() const override { return true; }
    // The root into which the application routes key events.
    GUI::cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const override
    {
        return const_cast<GUI::cGUIKeyboardEventDispatcher*>(&m_KeyRoot);
    }
    // The focus chain of the layers' focusable keyboard handlers, one
    // handler of the root (priority 10, id 1).
    GUI::cGUIFocusableKeyboardEventDispatcher& GetFocusDispatcher() { return m_FocusDispatcher; }
    Qv::PureUcs2 GetText(const Qv::PureString& key) const override;
    Qv::PureUcs2 GetEmptyText() const override { return Qv::PureUcs2(m_Empty, 0); }
    float GetFontScale() const override { return 1.0f; }
    // One GUI unit is 100 pixels.
    float GetVertexToPixelScale() const override { return 100.0f; }
    bool IsVertextToPixelScaleValid() const override { return true; }
    void UpdateVertexToPixelScale() override {}
    Qv::PureString GetConfigPath() const override { return m_Path; }
    Qv::PureString GetFontPath() const override { return m_Path; }
    Qv::PureString GetGFxPath() const override { return m_Path; }
    Qv::PureString GetInitCfgName() const override { return Qv::PureString("preinit.cfg"); }
    Qv::PureString GetLanguage() const override { return Qv::PureString("eng"); }
    Qv::LoadRepository* GetLoadRepository() const override { return m_Load; }
    Qv::UploadRepository* GetUploadRepository() const override { return m_Upload; }
    bool IsXOSwitch() const override { return false; }
    bool IsMirrored() const override { return false; }
    bool IsRunningOnTVDevice() const override { return false; }
    void PlaySFX(int) const override {}
    void PlayDefaultStepSFX() const override {}

    static constexpr Qv::s8 FocusDispatcherPriority = 10;
    static constexpr Qv::s8 FocusDispatcherId = 1;

private:
    GUI::cGUIKeyboardEventDispatcher m_KeyRoot;
    GUI::cGUIFocusableKeyboardEventDispatcher m_FocusDispatcher{FocusDispatcherPriority, FocusDispatcherId};
    Qv::String m_Path;
    Qv::Ucs2 m_Text;
    Qv::u16 m_Empty[1] = {0};
    int m_Width = 0;
    int m_Height = 0;
    int m_Orientation = 0;
    Qv::GraphicsContext* m_Context = nullptr;
    Qv::Graphics* m_Graphics = nullptr;
    Qv::LoadRepository* m_Load = nullptr;
    Qv::UploadRepository* m_Upload = nullptr;
};
