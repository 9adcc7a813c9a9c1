/*
 * Answers the GUI framework's questions about display, texts, language and sound by forwarding
 * each to the program's global objects at the time of the call. Paths and text direction are
 * different: the constructor works them out once, and the file names and the colour list are built
 * on them. It also publishes its own configuration loader through a global pointer, which the
 * destructor withdraws. The display manager, applet and game flow therefore have to be usable
 * whenever a getter is called.
 */
#include "TOV_GUI/TOVGUIParamHolder.h"

#include <algorithm>
#include <cstdint>

#include "applet.h"
#include "base/config.h"
#include "base/format.h"
#include "base/log.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "game_flow.h"
#include "string_table.h"
#include "TOV_GUI/GUISFX.h"

namespace {

// Colours are ARGB words: decimal or hexadecimal, the latter may use all 32
// bits.
bool ParseColor(const Qv::PureString& text, Qv::s32& value)
{
    if (!text.isS64())
        return false;
    const Qv::s64 number = text.asS64();
    // Accepts -2147483648 to 4294967295, so a word may be written signed or unsigned.
    if (number < INT32_MIN || number > Qv::s64(UINT32_MAX))
        return false;
    // Keeps the bit pattern, not the number: 0xFF000000 is 4278190080 as read and becomes
    // -16777216, still the same 32 bits.
    value = static_cast<Qv::s32>(static_cast<Qv::u32>(number));
    return true;
}

} // namespace

cTOVGUIParamHolder::cTOVGUIParamHolder()
{
    // Read once, so a later change of language leaves the direction and the config path as they
    // are.
    m_Mirrored = !gApplet.IsTextFromLeftToRight();
    const Qv::String& data = gApplet.GetGameDataPath();
    // Nothing is put between the parts, so the data path has to bring its own trailing separator.
    // ConfigFileName and ReadColors depend on this path, so it is set before both.
    m_ConfigPath.format("%ngui_cfg.qvp|%n", data, Qv::PureString(m_Mirrored ? "mirrored/" : ""));
    m_FontPath.format("%ngui.qvp|", data);
    m_GFxPath = m_FontPath;
    m_InitCfgName = ConfigFileName(Qv::PureString(kInitCfg));
    m_KeyRoot = new GUI::cGUIKeyboardEventDispatcher;
    m_KeyRoot->AddHandler(&m_FocusDispatcher, true);
    gGUIConfigLoader = &m_ConfigLoader;
    ReadColors();
}

cTOVGUIParamHolder::~cTOVGUIParamHolder()
{
    // The focus dispatcher is a member and outlives this body, so the root goes while its handler
    // still exists.
    delete m_KeyRoot;
    m_KeyRoot = nullptr;
    m_ConfigLoader.CloseCached(true);
    // Another holder may have installed its own loader since; that one is left in place.
    if (gGUIConfigLoader == &m_ConfigLoader)
        gGUIConfigLoader = nullptr;
}

cTOVGUIParamHolder* cTOVGUIParamHolder::Get()
{
    return dynamic_cast<cTOVGUIParamHolder*>(GUI::gGUI.GetParamHolder());
}

Qv::String cTOVGUIParamHolder::ConfigFileName(const Qv::PureString& file) const
{
    Qv::String name;
    name.format("%n%n", m_ConfigPath, file);
    return name;
}

void cTOVGUIParamHolder::ReadColors()
{
    const Qv::String name = ConfigFileName(Qv::PureString("colors.cfg"));
    Qv::Config* config = nullptr;
    if (m_ConfigLoader.TryLoadConfig(name, config, nullptr) != 0 || !config)
        return;
    if (const Qv::ConfigValue* colors = config->findConfigValue(Qv::PureString("Colors"))) {
        // A "Colors" value that is no list counts as empty.
        const Qv::s32 count = colors->isList() ? colors->getCount() : 0;
        bool reported = false;
        for (Qv::s32 i = 0; i < count; ++i) {
            const Qv::ConfigValue& element = (*colors)[i];
            Qv::s32 value = 0;
            // A failed parse leaves the value at 0, and the flag limits the warning to one per
            // file. The entries "5", "red", "7" give 5, 0, 7.
            if (!(element.isText() && ParseColor(element.getText(), value)) && !reported) {
                // The colour keeps its index (black), so that later ones stay
                // where the dial switches expect them.
                GUI::log_gui.log_(Qv::LogWarning, "%n: a colour that is no 32-bit number reads as 0", name);
                reported = true;
            }
            m_Colors.add(value);
        }
    }
    m_ConfigLoader.ReleaseConfig(*config);
}

float cTOVGUIParamHolder::FontScaleFor(float displayScale)
{
    // For example, 0.3 gives 0.6, 1.25 stays 1.25 and 3.0 gives 2.0.
    return std::clamp(std::max(displayScale, 0.5f), 0.6f, 2.0f);
}

void cTOVGUIParamHolder::PreDestroy() { m_DefaultLayers.destroy(); }

int cTOVGUIParamHolder::GetDisplayWidth() const { return displayManager.m_Width; }

int cTOVGUIParamHolder::GetDisplayHeight() const { return displayManager.m_Height; }

int cTOVGUIParamHolder::GetOrientation() const { return controller.nodes[0].orientation; }

Qv::GraphicsContext* cTOVGUIParamHolder::GetGraphicsContext() const { return displayManager.m_GraphicsContext; }

Qv::Graphics* cTOVGUIParamHolder::GetGraphics() const { return displayManager.getGraphics(); }

Qv::PureUcs2 cTOVGUIParamHolder::GetText(const Qv::PureString& key) const
{
    if (!StringTable::sInstance)
        return GetEmptyText();
    return StringTable::sInstance->getData(key);
}

Qv::PureUcs2 cTOVGUIParamHolder::GetEmptyText() const
{
    // Static, because the returned view points at this array after the call has ended.
    static const Qv::u16 empty[1] = {0};
    if (!StringTable::sInstance)
        return Qv::PureUcs2(empty, 0);
    return StringTable::sInstance->getData(Qv::s32(-1));
}

float cTOVGUIParamHolder::GetFontScale() const { return FontScaleFor(displayManager.getScale()); }

Qv::PureString cTOVGUIParamHolder::GetLanguage() const { return gApplet.GetLanguageCode(); }

Qv::LoadRepository* cTOVGUIParamHolder::GetLoadRepository() const { return &gameFlow.getLoadRepository(); }

Qv::UploadRepository* cTOVGUIParamHolder::GetUploadRepository() const { return &gameFlow.getUploadRepository(); }

// No platform of this program swaps the confirming and cancelling buttons.
bool cTOVGUIParamHolder::IsXOSwitch() const { return false; }

bool cTOVGUIParamHolder::IsRunningOnTVDevice() const { return gApplet.IsTVDevice(); }

void cTOVGUIParamHolder::PlaySFX(int n) const { gGUISFX.PlaySlot(n); }

void cTOVGUIParamHolder::PlayDefaultStepSFX() const { gGUISFX.PlaySlot(cGUISFX::DefaultStepSlot); }
