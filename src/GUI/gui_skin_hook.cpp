/*
 * Keeps one global callback and forwards skin material updates to it when one is set.
 */
#include "gui_skin_hook.h"

namespace {
GuiSkinMaterialsHook sMaterialsHook = nullptr;
} // namespace

void setGuiSkinMaterialsHook(GuiSkinMaterialsHook hook)
{
    sMaterialsHook = hook;
}

void guiSkinUpdateMaterials(Qv::Fp::Model* model)
{
    if (sMaterialsHook)
        sMaterialsHook(model);
}
