/*
 * Carries the layers through start-up, frames and teardown. Initialize reads the configuration,
 * builds the layers it lists, and prepares them and the graphics library. Each Process then works
 * on the active list: it steps the layers, hands them input, rebuilds the list from the full one
 * and finally moves a pending orientation change forward. Both lists hold counted references, so a
 * layer taken out in mid-frame survives until the rebuild. Shutdown undoes everything in an order
 * that lets layers go before the library and the holder they may still use.
 */
#include "GUI/GUI.h"

#include <string>
#include <utility>

#include "base/config.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/log.h"
#include "base/qvp.h"
#include "base/syserror.h"
#include "render/bitmaprepository.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Events/Orientation/ScreenOrientationChangedEvent.h"

namespace GUI {

Qv::Log log_gui(Qv::log, Qv::PureString("gui"), Qv::LogNotice);

// log_gui is defined above it and so is destroyed after it: the Shutdown run by this object's
// destructor can still log.
cGUI gGUI;

Qv::String ConfigPackageProblem(const Qv::PureString& fileName)
{
    Qv::String problem;
    const Qv::s32 bar = fileName.lastIndexOf(Qv::PureString("|"));
    // No bar, or a bar in first place (an empty package name), means there is no package to
    // examine.
    if (bar <= 0 || !Qv::fileSystem)
        return problem;
    // "gui.pak|init.cfg" has its bar at 7, giving the package "gui.pak" and the member "init.cfg".
    const Qv::PureString package = fileName.sub(0, bar);
    const Qv::PureString member = fileName.sub(bar + 1);
    // Filled by the member check below and read by the branches after it, so the order of the
    // tests matters: false with an empty name means the package did not open, a name means that
    // member is cut off.
    Qv::String outside;
    if (!Qv::fileSystem->exists(package))
        problem.format("GUI configuration package %n: missing", package);
    else if (!Qv::allQvpMembersInside(*Qv::fileSystem, package, outside) && outside.length() == 0)
        problem.format("GUI configuration package %n: damaged, it does not open as a package", package);
    else if (outside.length() > 0)
        problem.format("GUI configuration package %n: cut short, member %n lies beyond its end", package, outside);
    else if (!Qv::fileSystem->exists(fileName))
        problem.format("GUI configuration package %n: holds no %n", package, member);
    return problem;
}

tAbstractClassRTI gGUIOrientedLayerClassRTI(Qv::PureString("cGUIOrientedLayer"));

// ---------------------------------------------------------------------------
// cGUILayer

RTI_DEFINE_ABSTRACT_CLASS_NAMED(cGUILayer, "cGUILayer")

void cGUILayer::InitClass(cClassRTIBase* rti, cGUILayer* p)
{
    // The name goes through the setter so that the length limit and its warning apply to
    // configured names too; the priority is written straight into the field and sorts nothing.
    rti->AddProperty(RTISetterProperty<cGUILayer, cGUILayer, const Qv::String&>("LayerName", p,
                                                                                  &cGUILayer::SetLayerName));
    rti->AddProperty(RTIProperty("Priority", RTI_MEMBER(p, m_Priority)));
}

// By default custom keys are ignored; a layer class with keys of its own overrides this.
void cGUILayer::SerializeCustom(const Qv::ConfigNode&, cConfigSerializer*) {}

// The cast selects the other overload; without it this one would call itself endlessly.
void cGUILayer::SetLayerName(const Qv::String& name) { SetLayerName(static_cast<const Qv::PureString&>(name)); }

void cGUILayer::SetLayerName(const Qv::PureString& name)
{
    m_Name.set(name);
    if (name.length() > MaxNameLength)
        log_gui.log_(Qv::LogWarning, "GUI layer name longer than %n bytes, cut: %n", MaxNameLength, name);
}

void cGUILayer::TakeLayersFrom(cConfigSerializer& serializer, Qv::DynamicArray<Qv::SharedPointer<cGUILayer>>& out)
{
    const Qv::DynamicArray<cObjectPtr>& roots = serializer.GetRoots();
    for (int i = 0; i < roots.getCount(); ++i) {
        cObjectPtr object = roots[i];
        if (cGUILayer* layer = object.Cast<cGUILayer>()) {
            out.add(Qv::SharedPointer<cGUILayer>(layer));
        } else {
            log_gui.log_(Qv::LogError, "GUI layers: the object %n is no layer, dropped", object.m_Class->GetName());
            object.Delete();
        }
    }
}

// Layers that were built are appended even when the result is false, so a caller must not take
// false to mean an empty list. Refusing has to be set before Create, which does the reading.
bool cGUILayer::CreateLayersFrom(const Qv::PureString& fileName, Qv::DynamicArray<Qv::SharedPointer<cGUILayer>>& out,
                                 bool refuse)
{
    cConfigSerializer serializer;
    serializer.SetRefusing(refuse);
    serializer.Create(fileName);
    TakeLayersFrom(serializer, out);
    return !serializer.HasRefused();
}

void tGUILayerClassRTI::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, bool subObjectPaths,
                                      cConfigSerializer* serializer)
{
    // The key's name is set before the properties are read, so a "LayerName" property in the node
    // can still replace it.
    if (cGUILayer* layer = object.Cast<cGUILayer>())
        layer->SetLayerName(static_cast<const Qv::PureString&>(node.name));
    tClassRTI::SerializeFrom(object, node.value, subObjectPaths, serializer);
}

void tGUILayerClassRTI::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (cGUILayer* layer = object.Cast<cGUILayer>())
        layer->SerializeCustom(node, serializer);
}

// ---------------------------------------------------------------------------
// cGUI

cGUI::cGUI() = default;

cGUI::~cGUI() { Shutdown(); }

// A second run, such as the destructor's after an explicit call, finds empty lists and a null
// holder, so the holder is deleted only once.
void cGUI::Shutdown()
{
    m_ActiveLayers.destroy();
    m_Layers.destroy();
    // The holder's own layers (the default ones) still show movies whose
    // text objects belong to the graphics library: they go before it is
    // cleared.
    if (m_ParamHolder)
        m_ParamHolder->PreDestroy();
    m_GraphicsLib.Clear();
    // The input keeps plain pointers to the holder and its key root, so it must drop them before
    // the holder is deleted.
    m_Input.Shutdown();
    if (m_ParamHolder) {
        delete m_ParamHolder;
        m_ParamHolder = nullptr;
    }
    m_Initialized = false;
    m_InProcess = false;
    m_OrientationChangePending = false;
    m_OrientationCountdown = 0.0f;
    m_CurrentOrientation = 0;
    m_FreeTextures = false;
}

void cGUI::Initialize(cGUIParamHolder* holder)
{
    // Passing the current holder again keeps it; only a different one replaces and deletes it.
    if (m_ParamHolder && m_ParamHolder != holder)
        delete m_ParamHolder;
    m_ParamHolder = holder;
    m_Initialized = true;
    m_FreeTextures = holder && holder->FreeTexturesFromMainMemory();
    m_Input.Initialize(holder);
    m_CurrentOrientation = holder ? holder->GetOrientation() : 0;
    m_OrientationChangePending = false;
    // Without a holder the GUI still counts as initialized, but reads no configuration and
    // prepares no graphics library.
    if (!holder)
        return;

    Qv::Config config;
    const Qv::PureString configName = holder->GetInitCfgName();
    Qv::String fileName;
    if (!configName.isEmpty()) {
        Qv::EmbeddedString<512> name;
        // The two parts are joined with nothing between them, so the configuration path must end
        // in its own separator: "cfg/" and "gui.cfg" give "cfg/gui.cfg".
        name.format("%n%n", holder->GetConfigPath(), configName);
        fileName = name.view();
        // The menus cannot run without it: a damaged package stops the
        // program here, saying what is wrong with it.
        const Qv::String problem = ConfigPackageProblem(fileName);
        if (problem.length() > 0) {
            const std::string reason(problem.chars(), size_t(problem.length()));
            Qv::fatalStop(reason.c_str());
        }
        Qv::TextFileMessages messages;
        config.loadFromFile(fileName, messages);
    }
    // With no configuration name the library gets an empty configuration and file name, and the
    // "Layers" lookup below finds nothing.
    m_GraphicsLib.PreInit(holder->GetGFxPath(), config, fileName);

    const Qv::ConfigNode* layers = config.findNode(Qv::PureString("Layers"));
    if (layers && layers->value.isStruct()) {
        cConfigSerializer serializer;
        serializer.Create(*const_cast<Qv::Config*>(layers->value.getStruct()));
        LayerList created;
        cGUILayer::TakeLayersFrom(serializer, created);
        for (int i = 0; i < created.getCount(); ++i)
            m_Layers.add(created[i]);
        // Goes over the whole list, so layers added before this call are prepared as well.
        // PostInitialize waits for a second pass: by then every layer has had its turn at loading
        // and uploading, and the bitmap managers are up to date.
        for (int i = 0; i < m_Layers.getCount(); ++i) {
            if (Qv::LoadRepository* load = holder->GetLoadRepository())
                m_Layers[i]->Initialize(*load, &m_GraphicsLib);
            if (Qv::UploadRepository* upload = holder->GetUploadRepository())
                m_Layers[i]->Upload(*upload);
        }
        Qv::bitmapRepository.updateBitmapManagers();
        for (int i = 0; i < m_Layers.getCount(); ++i)
            m_Layers[i]->PostInitialize();
    }

    m_GraphicsLib.Initialize(false);
    Qv::bitmapRepository.loadTextures_(nullptr, true);
    m_GraphicsLib.Upload();
}

void cGUI::Process(float dt)
{
    m_LastFrameTime = dt;
    // While this is set, RemoveGUILayer leaves the active list alone, so the indices of the loops
    // below stay valid.
    m_InProcess = true;
    if (!m_OrientationChangePending && m_ParamHolder && m_ParamHolder->GetOrientation() != m_CurrentOrientation) {
        m_OrientationChangePending = true;
        // The countdown is the longest wait for layers to get ready. Starting at -1 it has already
        // run out, so the change happens in this same call; starting at 1 with steps of 0.25 s,
        // the fourth call forces it.
        m_OrientationCountdown = m_ParamHolder->OSRotateDisplay() ? -1.0f : 1.0f;
        for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
            m_ActiveLayers[i]->PrepareForOrientationChange();
    }
    // The active list holds its own references: layers removed meanwhile
    // stay alive until the rebuild.
    for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
        m_ActiveLayers[i]->Process(dt);
    // Input is offered to the same layers that were just processed, before the rebuild lets a
    // newly active one in.
    m_Input.Update(dt, m_CurrentOrientation, m_ActiveLayers);
    m_InProcess = false;

    m_ActiveLayers.removeAll();
    for (int i = 0; i < m_Layers.getCount(); ++i)
        if (m_Layers[i]->IsActive())
            m_ActiveLayers.add(m_Layers[i]);

    if (!m_OrientationChangePending)
        return;
    // Cleared first and set again by the first layer that is not ready, so getting through the
    // loop means all are ready and the change goes ahead.
    m_OrientationChangePending = false;
    m_OrientationCountdown -= dt;
    if (m_OrientationCountdown > 0.0f) {
        for (int i = 0; i < m_ActiveLayers.getCount(); ++i) {
            if (!m_ActiveLayers[i]->IsReadyForOrientationChange()) {
                m_OrientationChangePending = true;
                return;
            }
        }
    } else {
        // Set before the layers are forced, so one that asks the root meanwhile already sees the
        // new orientation.
        m_CurrentOrientation = m_ParamHolder->GetOrientation();
        for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
            if (!m_ActiveLayers[i]->IsReadyForOrientationChange())
                m_ActiveLayers[i]->BeReadyForOrientationChangeNow();
    }
    // Read afresh, since the display may have turned again during the wait. The event goes out
    // before the active layers change, and the pixel scale follows last.
    m_CurrentOrientation = m_ParamHolder->GetOrientation();
    cScreenOrientationChangedEvent(m_CurrentOrientation).Trigger();
    for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
        m_ActiveLayers[i]->ChangeOrientation(m_CurrentOrientation);
    m_ParamHolder->UpdateVertexToPixelScale();
}

void cGUI::PreRender()
{
    for (int i = 0; i < m_ActiveLayers.getCount(); ++i)
        m_ActiveLayers[i]->PreRender();
}

void cGUI::OnResolutionChanged()
{
    // Inactive layers are told too, unlike in PreRender, because they may become active later at
    // the new size.
    for (int i = 0; i < m_Layers.getCount(); ++i)
        m_Layers[i]->OnResolutionChanged();
    if (m_ParamHolder)
        m_ParamHolder->UpdateVertexToPixelScale();
}

void cGUI::AddGUILayer(cGUILayer* layer)
{
    if (!layer)
        return;
    m_Layers.add(Qv::SharedPointer<cGUILayer>(layer));
    // Sorts the whole list (the layers of "Layers" are in file order until
    // the first addition), stable among equal priorities.
    for (int i = 1; i < m_Layers.getCount(); ++i) {
        // Only a strictly greater neighbour is passed: adding 3 to 0, 5 gives 0, 5, 3 and one swap
        // makes it 0, 3, 5.
        for (int j = i; j > 0 && m_Layers[j - 1]->GetPriority() > m_Layers[j]->GetPriority(); --j) {
            Qv::SharedPointer<cGUILayer> t = std::move(m_Layers[j]);
            m_Layers[j] = std::move(m_Layers[j - 1]);
            m_Layers[j - 1] = std::move(t);
        }
    }
}

// Takes out the first match only; a second layer of the same name stays.
void cGUI::RemoveFrom(LayerList& list, const Qv::PureString& name)
{
    for (int i = 0; i < list.getCount(); ++i) {
        if (list[i]->GetLayerName() == name) {
            list.removeAt(i);
            return;
        }
    }
}

// The name may be a view into the layer's own storage, which the reference held here also keeps
// valid. During Process the active list is left to the rebuild, which no longer finds the layer.
void cGUI::RemoveGUILayer(const Qv::PureString& name)
{
    // Keep the layer alive until both lists are done with it.
    Qv::SharedPointer<cGUILayer> keep = GetGUILayerByName(name);
    RemoveFrom(m_Layers, name);
    if (!m_InProcess)
        RemoveFrom(m_ActiveLayers, name);
}

void cGUI::RemoveGUILayer(cGUILayer* layer)
{
    if (!layer)
        return;
    Qv::SharedPointer<cGUILayer> keep(layer);
    // A copy, so that the search does not depend on the layer's own text; removal goes by name,
    // not by pointer.
    const Qv::EmbeddedString<cGUILayer::MaxNameLength> name = layer->m_Name;
    RemoveGUILayer(name.view());
}

// Names need not be unique: the first match in list order wins, and -1 means none.
int cGUI::FindGUILayer(const Qv::PureString& name) const
{
    for (int i = 0; i < m_Layers.getCount(); ++i)
        if (m_Layers[i]->GetLayerName() == name)
            return i;
    return -1;
}

Qv::SharedPointer<cGUILayer> cGUI::GetGUILayerByName(const Qv::PureString& name) const
{
    const int index = FindGUILayer(name);
    return index >= 0 ? m_Layers[index] : Qv::SharedPointer<cGUILayer>();
}

// Follows the input's connection query, which reports no controller, so the answer is "Touch".
Qv::String cGUI::GetControllerDeviceTypeName() const
{
    return Qv::String(m_Input.IsControllerConnected() ? "Controller" : "Touch");
}

} // namespace GUI
