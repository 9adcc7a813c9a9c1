#pragma once
// The GUI root (GUI::gGUI): the ordered layers of the retained-mode GUI, the
// GUI input, the graphics library and the text creator, and the parameter
// holder through which the GUI asks the application for sizes, paths and
// repositories. The application drives it once per frame (Process,
// PreRender, then its own render pass over the active layers).
//
// Layers are kept in ascending priority: the lower first to be processed,
// drawn and offered input. Equal priorities keep their insertion order.
// The active list is rebuilt at the end of every Process, so a layer that
// becomes active during a frame takes part from the next frame on.
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/lists.h"
#include "base/log.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/ucs2.h"

#include "GUI/GUIManagedGraphicsResource.h"
#include "GUI/GUITextCreator.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/GUIInput.h"

namespace Qv {
class Config;
struct ConfigNode;
class Graphics;
class GraphicsContext;
class LoadRepository;
class UploadRepository;
} // namespace Qv

class cConfigSerializer;

namespace GUI {

class cGUIKeyboardEventDispatcher;

// What keeps the GUI's start-up configuration from being read when it lies
// in a package ("<package>|<member>"): the package missing, not a package
// (it does not open or its member table is damaged), cut (a member lies
// beyond its end) or without the member; each text names the package. Empty
// when it reads, or when the name is no package member.
Qv::String ConfigPackageProblem(const Qv::PureString& fileName);

// The GUI's window onto the application.
class cGUIParamHolder {
public:
    virtual ~cGUIParamHolder() = default;
    virtual void PreDestroy() {}
    virtual int GetDisplayWidth() const = 0;
    virtual int GetDisplayHeight() const = 0;
    virtual int GetOrientation() const = 0;
    virtual bool OSRotateDisplay() const = 0;
    virtual Qv::GraphicsContext* GetGraphicsContext() const = 0;
    virtual Qv::Graphics* GetGraphics() const = 0;
    virtual bool FreeTexturesFromMainMemory() const = 0;
    virtual cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const = 0;
    virtual Qv::PureUcs2 GetText(const Qv::PureString& key) const = 0;
    virtual Qv::PureUcs2 GetEmptyText() const = 0;
    virtual float GetFontScale() const = 0;
    virtual float GetVertexToPixelScale() const = 0;
    virtual bool IsVertextToPixelScaleValid() const = 0;
    virtual void UpdateVertexToPixelScale() = 0;
    virtual Qv::PureString GetConfigPath() const = 0;
    virtual Qv::PureString GetFontPath() const = 0;
    virtual Qv::PureString GetGFxPath() const = 0;
    virtual Qv::PureString GetInitCfgName() const = 0;
    virtual Qv::PureString GetLanguage() const = 0;
    virtual Qv::LoadRepository* GetLoadRepository() const = 0;
    virtual Qv::UploadRepository* GetUploadRepository() const = 0;
    virtual bool IsXOSwitch() const = 0;
    virtual bool IsMirrored() const = 0;
    virtual bool IsRunningOnTVDevice() const = 0;
    virtual void PlaySFX(int id) const = 0;
    virtual void PlayDefaultStepSFX() const = 0;
};

// A reference-counted, configurable layer with a name and a priority.
class cGUILayer : public Qv::SharedObject {
    RTI_DECLARE_ABSTRACT_CLASS(cGUILayer)
public:
    static constexpr int MaxNameLength = 64;

    cGUILayer() = default;
    virtual ~cGUILayer() = default;

    virtual void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer);
    virtual void Destroy() = 0;
    virtual void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library) = 0;
    virtual void Upload(Qv::UploadRepository& repository) = 0;
    virtual void PostInitialize() = 0;
    virtual void Process(float dt) = 0;
    virtual void PreRender() {}
    virtual void Render() {}
    virtual bool IsActive() const = 0;
    virtual bool HandleInput() const = 0;
    virtual bool OnButtonEvent(sButtonEventData&) { return false; }
    virtual bool OnTouchEvent(sTouchEventData&) { return false; }
    virtual void OnGestureEvent(sGestureData&) {}
    virtual void PrepareForOrientationChange() = 0;
    virtual bool IsReadyForOrientationChange() const = 0;
    virtual void BeReadyForOrientationChangeNow() = 0;
    virtual void ChangeOrientation(int orientation) = 0;
    virtual void OnResolutionChanged() = 0;

    // Copies the name; a name over 64 bytes is cut (one log line).
    void SetLayerName(const Qv::String& name);
    void SetLayerName(const Qv::PureString& name);
    Qv::PureString GetLayerName() const { return m_Name.view(); }
    Qv::s16 GetPriority() const { return m_Priority; }
    void SetPriority(Qv::s16 priority) { m_Priority = priority; }

    // Builds every object of the configuration file and appends each, in
    // creation order, as a layer reference (objects that are no layers are
    // destroyed). No sorting, no registration with the root. With refuse
    // set (content from outside) a bad object or file is left out with one
    // log line instead of stopping; false then.
    static bool CreateLayersFrom(const Qv::PureString& fileName, Qv::DynamicArray<Qv::SharedPointer<cGUILayer>>& out,
                                 bool refuse = false);
    // The same for the objects the serializer built (its roots).
    static void TakeLayersFrom(cConfigSerializer& serializer, Qv::DynamicArray<Qv::SharedPointer<cGUILayer>>& out);

    Qv::s16 m_Priority = 0;
    Qv::EmbeddedString<MaxNameLength> m_Name;
};

// The class information of concrete layer classes: building from a node
// first names the layer after the node's key; custom keys go to the
// layer's SerializeCustom.
class tGUILayerClassRTI : public tClassRTI {
public:
    tGUILayerClassRTI(const Qv::PureString& name, InitClassFunction initClass, CreateObjectFunction createObject,
                      DestroyObjectFunction destroyObject)
        : tClassRTI(name, initClass, createObject, destroyObject)
    {
    }
    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                       cConfigSerializer* serializer) override;
    using tClassRTI::SerializeFrom;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

// The class information "cGUIOrientedLayer": abstract, no properties.
extern tAbstractClassRTI gGUIOrientedLayerClassRTI;

class cGUI {
public:
    using LayerList = Qv::DynamicArray<Qv::SharedPointer<cGUILayer>>;

    cGUI();
    virtual ~cGUI();
    cGUI(const cGUI&) = delete;
    cGUI& operator=(const cGUI&) = delete;

    // Takes ownership of the holder and starts the GUI: input, orientation,
    // the pre-initialisation configuration, the graphics library and the
    // layers of its "Layers" key.
    void Initialize(cGUIParamHolder* holder);
    void Process(float dt);
    void PreRender();
    void OnResolutionChanged();

    // Null is ignored; keeps the list in ascending priority (stable).
    void AddGUILayer(cGUILayer* layer);
    void RemoveGUILayer(const Qv::PureString& name);
    void RemoveGUILayer(cGUILayer* layer);
    int FindGUILayer(const Qv::PureString& name) const;
    Qv::SharedPointer<cGUILayer> GetGUILayerByName(const Qv::PureString& name) const;

    void SetControllerDeviceIndex(int index) { m_Input.SetControllerDeviceIndex(index); }
    Qv::String GetControllerDeviceTypeName() const;

    cGUIParamHolder* GetParamHolder() const { return m_ParamHolder; }
    cGraphicsLib& GetGraphicsLib() { return m_GraphicsLib; }
    cGUITextCreator& GetTextCreator() { return m_TextCreator; }
    cGUIInput& GetInput() { return m_Input; }
    const LayerList& GetLayers() const { return m_Layers; }
    const LayerList& GetActiveLayers() const { return m_ActiveLayers; }
    bool IsInitialized() const { return m_Initialized; }
    bool IsInProcess() const { return m_InProcess; }
    bool FreeTextures() const { return m_FreeTextures; }
    bool IsOrientationChangePending() const { return m_OrientationChangePending; }
    float GetLastFrameTime() const { return m_LastFrameTime; }
    // The application's frame step stores the whole frame's time here before
    // the frame is drawn (Process keeps its own step's, which may be half).
    void SetLastFrameTime(float dt) { m_LastFrameTime = dt; }
    int GetCurrentOrientation() const { return m_CurrentOrientation; }

    // Ends the run's GUI: releases the layers, deletes the holder. The global
    // root calls it from its destructor; tests call it to start afresh.
    void Shutdown();

private:
    void RemoveFrom(LayerList& list, const Qv::PureString& name);

    LayerList m_Layers;
    LayerList m_ActiveLayers;
    cGUIInput m_Input;
    cGUIParamHolder* m_ParamHolder = nullptr;
    bool m_InProcess = false;
    float m_OrientationCountdown = 0.0f;
    bool m_FreeTextures = false;
    bool m_OrientationChangePending = false;
    bool m_Initialized = false;
    float m_LastFrameTime = 0.0f;
    int m_CurrentOrientation = 0;
    cGraphicsLib m_GraphicsLib;
    cGUITextCreator m_TextCreator;
};

extern cGUI gGUI;

// The engine's log channel of the GUI.
extern Qv::Log log_gui;

} // namespace GUI
