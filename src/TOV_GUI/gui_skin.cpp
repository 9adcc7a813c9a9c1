/*
 * Starts and steps the global GUI skin handler and hooks its material update into the GUI
 * framework during static initialisation. Models can therefore reach the handler before
 * guiSkinInitialize has given it a configuration, which is why that function ends with an update
 * for no particular model.
 */
#include "gui_skin.h"

#include "GUI/GUI.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "base/format.h"
#include "base/qvstring.h"

namespace {

void updateMaterials(Qv::Fp::Model* model)
{
    gGUISkinHandler.UpdateMaterials(model, true);
}

// The GUI framework's models reach the skin handler from the start.
struct HookIn {
    HookIn() { setGuiSkinMaterialsHook(&updateMaterials); }
} sHookIn;

} // namespace

void guiSkinInitialize()
{
    Qv::PureString configPath;
    // Without a parameter holder the path stays empty and the bare file name is used.
    if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
        configPath = holder->GetConfigPath();
    Qv::String path;
    path.format("%n%n", configPath, Qv::PureString("skin_handlers.cfg"));
    gGUISkinHandler.Initialize(path);
    gGUISkinHandler.UpdateMaterials(nullptr, true);
}

void guiSkinProcess(float dt)
{
    gGUISkinHandler.Process(dt);
}

bool isGuiSkinChangePrepared()
{
    return gGUISkinHandler.IsGuiSkinChangePrepared();
}
