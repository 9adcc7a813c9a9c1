#pragma once
// The layers defined once in "layers.cfg" that stay while the menus run: the
// first flow object that needs them fills the holder, its layers join the
// GUI root in postInitialize and leave it in destroy.
#include "base/dynamicarray.h"
#include "base/sharedobject.h"

#include "GUI/GUI.h"

namespace Qv {
class LoadRepository;
class UploadRepository;
} // namespace Qv

class cTOVDefaultLayersHolder {
public:
    cTOVDefaultLayersHolder() = default;
    virtual ~cTOVDefaultLayersHolder();
    cTOVDefaultLayersHolder(const cTOVDefaultLayersHolder&) = delete;
    cTOVDefaultLayersHolder& operator=(const cTOVDefaultLayersHolder&) = delete;

    // Builds the layers of the config path's "layers.cfg" (none when the file
    // does not exist) and initialises them and the GUI root's graphics
    // library. Loader thread.
    void addTo(Qv::LoadRepository& repository);
    // Uploads the layers' and the graphics library's resources.
    void initialize(Qv::UploadRepository& repository);
    // Post-initialises the graphics library and each layer, and adds the
    // layers to the GUI root.
    void postInitialize();
    // Removes the layers from the GUI root, destroys and releases them; the
    // holder can be filled again afterwards.
    void destroy();

    // The first layer whose class is an instance of classRTI, with a
    // reference added; null when none is.
    Qv::SharedPointer<GUI::cGUILayer> FindLayer(const cClassRTIBase* classRTI) const;
    template<class T>
    Qv::SharedPointer<T> FindLayer() const
    {
        Qv::SharedPointer<GUI::cGUILayer> layer = FindLayer(&T::s_ClassRTI);
        return Qv::SharedPointer<T>(static_cast<T*>(layer.get()));
    }

    const Qv::DynamicArray<Qv::SharedPointer<GUI::cGUILayer>>& GetLayers() const { return m_Layers; }
    bool IsAdded() const { return m_Added; }

private:
    Qv::DynamicArray<Qv::SharedPointer<GUI::cGUILayer>> m_Layers;
    bool m_Added = false;
};
