#pragma once
// Menu objects: the set of GUI layers one state of the application shows
// (the splash, the main menus, the pause menus over a table). A flow object
// of the game flow owns one and forwards its steps to it: the layers are
// built from a GUI configuration file (plus layers code adds), loaded on the
// loader thread (addTo, initialize), finished on the main thread (upload,
// postInitialize, when they join the GUI root) and leave the root in
// destroy. Concrete menu objects compose their frame from the render
// primitives below, passing the GUI render flags down to every layer that
// offers the flagged-renderable interface.
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"
#include "base/sharedobject.h"

#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"

#include "scene/scene.h"

namespace Qv {
class LoadRepository;
class UploadRepository;
} // namespace Qv

// The bits of the GUI render flags, passed down every render call of a menu
// object and on to the layers' Render(int).
namespace TOVGUIRender {
constexpr Qv::u32 Primary = 0x0001; // render to the primary screen
constexpr Qv::u32 Secondary = 0x0002; // render to the secondary screen
constexpr Qv::u32 ScenePrimary = 0x0004; // the GUI scene first, primary screen
constexpr Qv::u32 SceneSecondary = 0x0008; // the GUI scene first, secondary screen
constexpr Qv::u32 PrimaryOnly = 0x0010; // skip the secondary screen even with 0x0002
constexpr Qv::u32 PassPrimary = 0x0080; // this pass draws on the primary screen
constexpr Qv::u32 PassSecondary = 0x0100; // this pass draws on the secondary screen
constexpr Qv::u32 CurrentFrameBuffer = 0x0200; // no frame buffer, viewport or post effect of our own
constexpr Qv::u32 AfterPostEffect = 0x0800; // the pass after the post effect
constexpr Qv::u32 ClearDepth = 0x1000; // clear the depth buffer before the pass
constexpr Qv::u32 ClearDepthAfterPostEffect = 0x2000; // the same before the after-post-effect pass (enhancements on)
} // namespace TOVGUIRender

// A layer's part in the render passes of menu objects.
class cTOVGUIFlaggedRenderableLayerInterface {
    RTI_DECLARE_ABSTRACT_CLASS(cTOVGUIFlaggedRenderableLayerInterface)
public:
    cTOVGUIFlaggedRenderableLayerInterface() = default;
    virtual ~cTOVGUIFlaggedRenderableLayerInterface() = default;
    cTOVGUIFlaggedRenderableLayerInterface(const cTOVGUIFlaggedRenderableLayerInterface&) = delete;
    cTOVGUIFlaggedRenderableLayerInterface& operator=(const cTOVGUIFlaggedRenderableLayerInterface&) = delete;

    virtual void Render(int flags) = 0;
};

// The interface object a layer class embeds: forwards to the layer's own
// Render(int).
template<class L>
class tTOVGUIFlaggedRenderableLayerInterface : public cTOVGUIFlaggedRenderableLayerInterface {
public:
    explicit tTOVGUIFlaggedRenderableLayerInterface(L* layer) : m_Layer(layer) {}
    void Render(int flags) override { m_Layer->Render(flags); }

    L* m_Layer;
};

// Declares, inside InitClass of class C (probe p), an interface I held in
// the member of C: lookups of I (and of its bases) answer the member.
template<class I, class C, class M, M C::*Member>
cInterfaceDefinitionBase* TOVMemberInterface(C* probe)
{
    struct Cast {
        static cObjectPtr Of(cObjectPtr object)
        {
            if (!object.m_Object)
                return cObjectPtr();
            I* i = &(static_cast<C*>(object.m_Object)->*Member);
            return cObjectPtr(i, &I::s_ClassRTI);
        }
    };
    return new cInterfaceDefinitionBase(I::s_ClassRTI, &Cast::Of, cClassRTIBase::MemberOffset(probe));
}

// A layer whose configuration can leave it unusable (a handler class it
// cannot make, no handler at all); the menu object leaves such a layer out.
class cTOVCheckedLayer {
public:
    virtual ~cTOVCheckedLayer() = default;
    // Empty when the layer is usable; otherwise the key and what is wrong
    // with it ("HandlerClass cFoo names no layer handler class").
    virtual Qv::String GetConfigFault() const = 0;
    // Whether the configuration reader has already said why (one line each).
    virtual bool IsFaultLogged() const { return false; }
};

class cTOVMenuObject {
    RTI_DECLARE_ABSTRACT_CLASS(cTOVMenuObject)
public:
    using LayerList = Qv::DynamicArray<Qv::SharedPointer<GUI::cGUILayer>>;
    using Scene = Qv::Fp::Scene;

    // The scene is the GUI environment's (null without one).
    cTOVMenuObject();
    // The layers still held are destroyed as in destroy.
    virtual ~cTOVMenuObject();
    cTOVMenuObject(const cTOVMenuObject&) = delete;
    cTOVMenuObject& operator=(const cTOVMenuObject&) = delete;

    // A nested object of the menu's own configuration becomes a layer.
    virtual void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer);
    // Loader thread: tells each app layer its owner, loads the layers and
    // the graphics library. 0.
    virtual Qv::s32 addTo(Qv::LoadRepository& repository);
    virtual void initialize(Qv::UploadRepository& repository);
    // Main thread from here on.
    virtual void upload();
    // Layers join the GUI root in list order; the configurations nobody
    // holds any more leave the cache.
    virtual void postInitialize();
    virtual void removeFrom();
    // Layers leave the root and are destroyed; the list is emptied.
    virtual void destroy();
    virtual void process(float dt);
    virtual void prerender();
    // Nothing: concrete menu objects compose the primitives.
    virtual void render();
    virtual void OnResolutionChanged();
    // The scene node of the menu's 3D camera; none here.
    virtual Qv::Fp::Space* Get3DCameraSpace() const { return nullptr; }

    // Builds the layers of the GUI configuration file (the environment's
    // configuration path in front of the name), read refusing: a file that
    // cannot be read or has parse messages, an object of an unknown class
    // and a layer whose configuration names no usable handler are left out
    // with one log line naming the file and the key. False when anything
    // was left out.
    bool CreateFrom(const Qv::PureString& fileName);
    // Appends a layer built in code (a reference is taken; null ignored).
    void AddGUILayer(GUI::cGUILayer* layer);

    // Render primitives.
    void PreparePrimaryRender(Qv::u32 flags);
    void RenderSceneToPrimary();
    void FinishPrimaryRender(Qv::u32 flags);
    void PrepareSecondaryRender(Qv::u32) {}
    void RenderSceneToSecondary() {}
    void FinishSecondaryRender(Qv::u32) {}
    // Every active layer of the GUI root, in its order, that offers the
    // flagged-renderable interface draws with the flags.
    void RenderFlaggedRenderables(Qv::u32 flags);
    // A whole frame on the primary screen: prepare, scene, flagged layers,
    // finish; then the after-post-effect pass.
    void RenderFullFrame(Qv::u32 flags);

    const LayerList& GetLayers() const { return m_Layers; }
    Scene* GetScene() const { return m_Scene; }

    LayerList m_Layers;
    Scene* m_Scene = nullptr;
};

// The class information of concrete menu objects: custom keys go to the
// object's SerializeCustom, so nested objects become its layers.
template<class T>
class tTOVMenuObjectClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        if (T* menu = object.Cast<T>())
            menu->SerializeCustom(node, serializer);
    }
};

// The GUI environment's scene, for those that need it before a menu object
// exists; null without an environment that offers one.
Qv::Fp::Scene* TOVGUIScene();
