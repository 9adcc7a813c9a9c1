#pragma once
// Helpers of the GUI framework's tests: a parameter holder with settable
// answers, a recording layer class, bitmap font files with fixed advances
// written by our font writer, and a fixture that starts the GUI root on a
// holder and shuts it down after the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "base/config.h"
#include "base/qvstring.h"
#include "guifontwriter.h"

namespace guitest {

class TestParamHolder : public GUI::cGUIParamHolder {
public:
    int GetDisplayWidth() const override { return width; }
    int GetDisplayHeight() const override { return height; }
    int GetOrientation() const override { return orientation; }
    bool OSRotateDisplay() const override { return osRotate; }
    Qv::GraphicsContext* GetGraphicsContext() const override { return context; }
    Qv::Graphics* GetGraphics() const override { return graphics; }
    bool FreeTexturesFromMainMemory() const override { return freeTextures; }
    GUI::cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const override { return nullptr; }
    Qv::PureUcs2 GetText(const Qv::PureString&) const override { return Qv::PureUcs2(); }
    Qv::PureUcs2 GetEmptyText() const override { return Qv::PureUcs2(); }
    float GetFontScale() const override { return fontScale; }
    float GetVertexToPixelScale() const override { return pixelScale; }
    bool IsVertextToPixelScaleValid() const override { return true; }
    void UpdateVertexToPixelScale() override { ++pixelScaleUpdates; }
    Qv::PureString GetConfigPath() const override { return path; }
    Qv::PureString GetFontPath() const override { return path; }
    Qv::PureString GetGFxPath() const override { return path; }
    Qv::PureString GetInitCfgName() const override { return initConfig; }
    Qv::PureString GetLanguage() const override { return Qv::PureString("eng"); }
    Qv::LoadRepository* GetLoadRepository() const override { return load; }
    Qv::UploadRepository* GetUploadRepository() const override { return upload; }
    bool IsXOSwitch() const override { return false; }
    bool IsMirrored() const override { return false; }
    bool IsRunningOnTVDevice() const override { return false; }
    void PlaySFX(int) const override {}
    void PlayDefaultStepSFX() const override {}

    int width = 320, height = 240, orientation = 0;
    bool osRotate = true, freeTextures = false;
    Qv::GraphicsContext* context = nullptr;
    Qv::Graphics* graphics = nullptr;
    float fontScale = 1.0f, pixelScale = 100.0f;
    int pixelScaleUpdates = 0;
    Qv::String path;
    Qv::String initConfig;
    Qv::LoadRepository* load = nullptr;
    Qv::UploadRepository* upload = nullptr;
};

// What the test layers did, in order: "<name>.<operation>".
std::vector<std::string>& layerLog();

class cTestLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cTestLayer, GUI::tGUILayerClassRTI)
public:
    void Destroy() override { Record("Destroy"); }
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override { Record("Initialize"); }
    void Upload(Qv::UploadRepository&) override { Record("Upload"); }
    void PostInitialize() override { Record("PostInitialize"); }
    void Process(float) override
    {
        Record("Process");
        if (onProcess)
            onProcess();
    }
    void PreRender() override { Record("PreRender"); }
    bool IsActive() const override { return active; }
    bool HandleInput() const override { return true; }
    void PrepareForOrientationChange() override { Record("Prepare"); }
    bool IsReadyForOrientationChange() const override { return ready; }
    void BeReadyForOrientationChangeNow() override { Record("BeReadyNow"); }
    void ChangeOrientation(int o) override { Record("ChangeOrientation" + std::to_string(o)); }
    void OnResolutionChanged() override { Record("OnResolutionChanged"); }
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        Record("Custom:" + std::string(node.name.chars(), static_cast<size_t>(node.name.length())));
    }

    void Record(const std::string& what)
    {
        layerLog().push_back(std::string(m_Name.chars(), static_cast<size_t>(m_Name.length())) + "." + what);
    }

    bool active = true;
    bool ready = true;
    std::function<void()> onProcess;
};

// A layer made in code with a name and priority (one reference: the caller's).
Qv::SharedPointer<cTestLayer> makeLayer(const char* name, int priority, bool active = true);

// A font of fixed advances: line height h; every glyph of the codes is
// `advance` pixels wide, placed left to right in one row of an RGBA8
// texture (white, alpha 255 inside the glyph). The first code is the file's
// first glyph.
GuiFontTool::FontImage fixedFont(int lineHeight, int advance, const std::vector<std::uint16_t>& codes);
std::vector<std::uint8_t> fontBytes(const GuiFontTool::FontImage& font);
// A 2 x 1 true-colour picture with alpha.
inline std::string twoPixelTga()
{
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 32;
    tga[17] = 0x28;
    tga += std::string("\x30\x20\x10\xFF\x60\x50\x40\x80", 8);
    return tga;
}

// Writes the bytes into the test's temporary folder; the full path.
std::string writeTempFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
std::string writeTempFile(const std::string& name, const std::string& text);
std::string tempFolder();

// Starts gGUI on a test holder (no pre-init file unless set) and shuts it
// down afterwards.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the root with the holder (owned by the root from then on).
    void Start(TestParamHolder* holder);
    // Starts the root on a holder whose paths are the temporary folder.
    void StartInTempFolder();
    // Writes a font of fixed advances (see fixedFont) into the temporary
    // folder and registers it with the root's font storage.
    GUI::cGUIBasicFont* RegisterFixedFont(const std::string& name, int lineHeight, int advance,
                                          const std::vector<std::uint16_t>& codes);

    TestParamHolder* m_Holder = nullptr;
};

Qv::Ucs2 ucs2(const std::string& utf8);

} // namespace guitest
