#pragma once
// The application's GUI environment (the one GUI::cGUIParamHolder of the
// run, kept by GUI::gGUI): the display, texts and paths the framework asks
// for, and what the whole GUI shell shares: the cached configuration loader
// (installed as gGUIConfigLoader), the GUI scene, the default layers of
// "layers.cfg", the colours of "colors.cfg" and the events that tell layers
// when the pause menu hides and shows the in-game GUI.
//
// The configuration is read from "gui_cfg.qvp|" in the game data, from its
// "mirrored/" folder when the text runs right to left; fonts and graphics
// from "gui.qvp|".
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "base/ucs2.h"
#include "scene/scene.h"

#include "GUI/GUI.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/RTISystem/TOVGUIConfigLoader.h"
#include "Process/PlatformLib/Event.h"
#include "TOV_GUI/Layers/TOVDefaultLayersHolder.h"

class cTOVGUIParamHolder : public GUI::cGUIParamHolder {
public:
    // Reads the text direction and the game-data path, installs the loader
    // in gGUIConfigLoader and reads the colours.
    cTOVGUIParamHolder();
    // Deletes every cached configuration; takes the loader out of
    // gGUIConfigLoader when it is still there.
    ~cTOVGUIParamHolder() override;
    cTOVGUIParamHolder(const cTOVGUIParamHolder&) = delete;
    cTOVGUIParamHolder& operator=(const cTOVGUIParamHolder&) = delete;

    // The holder of GUI::gGUI when it is the application's; null otherwise
    // (tests may start the GUI on their own holder).
    static cTOVGUIParamHolder* Get();

    // The display manager's scale raised to at least 0.5, then clamped to
    // 0.6-2.0.
    static float FontScaleFor(float displayScale);

    void PreDestroy() override;
    int GetDisplayWidth() const override;
    int GetDisplayHeight() const override;
    int GetOrientation() const override;
    bool OSRotateDisplay() const override { return true; }
    Qv::GraphicsContext* GetGraphicsContext() const override;
    Qv::Graphics* GetGraphics() const override;
    bool FreeTexturesFromMainMemory() const override { return true; }
    GUI::cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const override { return m_KeyRoot; }
    Qv::PureUcs2 GetText(const Qv::PureString& key) const override;
    Qv::PureUcs2 GetEmptyText() const override;
    float GetFontScale() const override;
    float GetVertexToPixelScale() const override { return m_VertexToPixelScale * 100.0f; }
    bool IsVertextToPixelScaleValid() const override { return m_VertexToPixelScaleValid; }
    void UpdateVertexToPixelScale() override {}
    Qv::PureString GetConfigPath() const override { return m_ConfigPath; }
    Qv::PureString GetFontPath() const override { return m_FontPath; }
    Qv::PureString GetGFxPath() const override { return m_GFxPath; }
    // The GUI root opens the config path followed by this name.
    Qv::PureString GetInitCfgName() const override { return Qv::PureString(kInitCfg); }
    Qv::PureString GetLanguage() const override;
    Qv::LoadRepository* GetLoadRepository() const override;
    Qv::UploadRepository* GetUploadRepository() const override;
    bool IsXOSwitch() const override;
    bool IsMirrored() const override { return m_Mirrored; }
    bool IsRunningOnTVDevice() const override;
    // Plays menu sound n (0-24); -1 plays nothing.
    void PlaySFX(int n) const override;
    void PlayDefaultStepSFX() const override;

    // The focus chain of the layers' focusable keyboard handlers, one
    // handler of the root (priority 10, id 1).
    GUI::cGUIFocusableKeyboardEventDispatcher& GetFocusDispatcher() { return m_FocusDispatcher; }
    cTOVGUIConfigLoader& GetConfigLoader() { return m_ConfigLoader; }
    Qv::tScene<Qv::Fp::Tc>& GetScene() { return m_Scene; }
    cTOVDefaultLayersHolder& GetDefaultLayersHolder() { return m_DefaultLayers; }
    // The colours of "colors.cfg" in file order (empty without the file).
    const Qv::DynamicArray<Qv::s32>& GetColors() const { return m_Colors; }
    // The config path followed by the file name.
    Qv::String ConfigFileName(const Qv::PureString& file) const;
    // The start-up configuration's whole name (config path and file).
    Qv::PureString GetInitCfgFileName() const { return m_InitCfgName; }

    static constexpr const char* kInitCfg = "preinit.cfg";

    // Fired by the pause menu when it hides the in-game GUI, and when it
    // shows it again.
    PlatformLib::Event<void()>& GetInGameGUIDeactivatedEvent() { return m_InGameGUIDeactivated; }
    PlatformLib::Event<void()>& GetInGameGUIActivatedEvent() { return m_InGameGUIActivated; }

    static constexpr Qv::s8 FocusDispatcherPriority = 10;
    static constexpr Qv::s8 FocusDispatcherId = 1;

private:
    void ReadColors();

    Qv::String m_ConfigPath;
    Qv::String m_FontPath;
    Qv::String m_GFxPath;
    Qv::String m_InitCfgName;
    bool m_Mirrored = false;
    GUI::cGUIKeyboardEventDispatcher* m_KeyRoot = nullptr;
    GUI::cGUIFocusableKeyboardEventDispatcher m_FocusDispatcher{FocusDispatcherPriority, FocusDispatcherId};
    cTOVGUIConfigLoader m_ConfigLoader;
    Qv::tScene<Qv::Fp::Tc> m_Scene;
    cTOVDefaultLayersHolder m_DefaultLayers;
    Qv::DynamicArray<Qv::s32> m_Colors;
    bool m_VertexToPixelScaleValid = false;
    float m_VertexToPixelScale = 1.0f;
    PlatformLib::Event<void()> m_InGameGUIDeactivated;
    PlatformLib::Event<void()> m_InGameGUIActivated;
};
