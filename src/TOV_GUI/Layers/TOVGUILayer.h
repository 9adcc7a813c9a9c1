#pragma once
// The application's own layers: cTOVGUILayer, the abstract base that knows
// its owning menu object and hears of resolution changes, and the app-layer
// interface through which a menu object reaches any layer that offers it.
#include "GUI/GUI.h"
#include "GUI/Components/BasicNavComponent.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/TOVMenuObject.h"

class cTOVGUILayerInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cTOVGUILayerInterface)
public:
    cTOVGUILayerInterface() = default;
    virtual ~cTOVGUILayerInterface() = default;
    cTOVGUILayerInterface(const cTOVGUILayerInterface&) = delete;
    cTOVGUILayerInterface& operator=(const cTOVGUILayerInterface&) = delete;

    virtual void SetOwner(cTOVMenuObject* owner) = 0;
    virtual void SetResolution() = 0;
};

// The interface object a layer class embeds: forwards to the layer.
template<class L>
class tTOVGUILayerInterface : public cTOVGUILayerInterface {
public:
    explicit tTOVGUILayerInterface(L* layer) : m_Layer(layer) {}
    void SetOwner(cTOVMenuObject* owner) override { m_Layer->SetOwner(owner); }
    void SetResolution() override { m_Layer->SetResolution(); }

    L* m_Layer;
};

class cTOVGUILayer : public GUI::cGUILayer {
public:
    // Abstract, with its base and interface in its own class information.
    cClassRTIBase* GetClass() const override;
    static tSelfInitAbstractClassRTI<cTOVGUILayer> s_ClassRTI;
    static void InitClass(cClassRTIBase* classRTI, cTOVGUILayer* probe);

    cTOVGUILayer() = default;
    explicit cTOVGUILayer(const Qv::PureString& name) { SetLayerName(name); }

    void OnResolutionChanged() override { SetResolution(); }
    virtual void SetOwner(cTOVMenuObject* owner) = 0;
    virtual void SetResolution() {}

    tTOVGUILayerInterface<cTOVGUILayer> m_AppLayerInterface{this};
};
