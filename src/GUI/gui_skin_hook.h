#pragma once
// The GUI framework's call for a model's skin materials. The skin handler,
// which sits above the framework, hooks itself in when it is loaded
// (nothing happens without it).
namespace Qv {
namespace Fp {
class Model;
}
} // namespace Qv

// A model's skin materials (null: every model's).
void guiSkinUpdateMaterials(Qv::Fp::Model* model);
using GuiSkinMaterialsHook = void (*)(Qv::Fp::Model* model);
void setGuiSkinMaterialsHook(GuiSkinMaterialsHook hook);
