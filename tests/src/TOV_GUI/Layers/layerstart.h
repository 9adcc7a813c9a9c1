#pragma once
// Starting layers in the layer tests as the GUI root starts them: one layer
// through its life cycle up to post-initialisation (the GUI's graphics
// library and the engine's textures loaded on the way), or the program's
// default layers of "layers.cfg".
#include "GUI/GUI.h"
#include "TOV_GUI/Layers/TOVDefaultLayersHolder.h"
#include "base/loadrepository.h"
#include "render/bitmaprepository.h"
#include "render/uploadrepository.h"

namespace layerstart {

inline void StartLayer(GUI::cGUILayer& layer, Qv::LoadRepository& repository)
{
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    layer.Initialize(repository, &lib);
    lib.Initialize(false);
    Qv::bitmapRepository.loadTextures_(nullptr, true);
    lib.Upload();
    layer.PostInitialize();
}

inline void StartDefaultLayers(cTOVDefaultLayersHolder& holder, Qv::LoadRepository& load, Qv::UploadRepository& upload)
{
    holder.addTo(load);
    holder.initialize(upload);
    holder.postInitialize();
}

} // namespace layerstart
