/*
 * Forwards skin set-up, material updates and frame time to one global handler, which holds the
 * state.
 */
#include "gui_skin.h"

#include "GUI/GUI.h"
#include "Standins/GUI/GUISkinHandler.h"
#include "base/format.h"
#include "base/qvstring.h"

void guiSkinInitialize()
{
    Qv::PureString configPath;
    if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
        configPath = holder->GetConfigPath();
    Qv::String path;
    // The format puts no separator between the parts; without a param holder only the file name is
    // left.
    path.format("%n%n", configPath, Qv::PureString("skin_handlers.cfg"));
    gGUISkinHandler.Initialize(path);
    gGUISkinHandler.UpdateMaterials(nullptr, true);
}

void guiSkinUpdateMaterials(Qv::Fp::Model* model)
{
    gGUISkinHandler.UpdateMaterials(model, true);
}

void guiSkinProcess(float dt)
{
    gGUISkinHandler.Process(dt);
}

bool isGuiSkinChangePrepared()
{
    return gGUISkinHandler.IsGuiSkinChangePrepared();
}
