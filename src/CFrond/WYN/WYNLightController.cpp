/*
 * Connects the table logic's light controllers to the render-side controllers that run lamp
 * programs. Initialize finds or creates a SimpleLightController for a lamp or list at the object's
 * priority, and the activate and off slots then switch it and apply prg to it. Several logic
 * objects can share one render-side controller, so lastFx in AllLightController records which of
 * them ran it last. PreSave and PostLoad rely on that record to restore the controller from the
 * object that drove it. An object whose Initialize fails keeps a null renderController, and its
 * slots then do nothing to the lamps.
 */
#include "CFrond/WYN/WYNLightController.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/ElementHost.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "light.h"

// False just for autoOff combined with a priority of 9 or more: autoOff at 7 gives true, autoOff
// at 9 gives false, and 13 without autoOff gives true.
bool LampFxHold(bool autoOff, Qv::s64 priority)
{
    return !(autoOff && priority >= 9);
}

// The name has no effect on the result. The caller has to pass the new controller to AddOwned,
// which takes over its deletion.
SimpleLightController* CreateLightController(const FRStr&)
{
    return new SimpleLightController();
}

namespace {

// Logs a missing required reference; true when it is set.
bool Required(const FRTarget& object, const void* reference, const char* property)
{
    // Callers chain these checks with ||, so the first missing reference ends the chain: with both
    // lamp and prg unset, just "lamp" is logged.
    if (reference)
        return true;
    Qv::EmbeddedString<128> text;
    const Qv::PureString name(property);
    text.format("\"%n\" is not set; the object does nothing", name);
    LogElementProblem(object, text);
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// FRLightControllerBase

FRLightControllerBase::~FRLightControllerBase() = default;

AllLightController* FRLightControllerBase::AllLights()
{
    ElementHost* host = ElementHost::Of(m_Engine);
    return host ? &host->GetAllLightController() : nullptr;
}

void FRLightControllerBase::Initialize()
{
    // Cleared first, so that a derived Initialize that returns early leaves null here, which the
    // other methods test for.
    renderController = nullptr;
    // Holds for an object of exactly this type; derived types have their own description and are
    // not logged.
    if (GetDesc() == &GetDescStatic())
        LogElementProblem(*this, Qv::PureString("the plain controller type drives no lamps; it does nothing"));
}

void FRLightControllerBase::Onactivate()
{
    if (!renderController || !prg)
        return;
    renderController->setOn(true);
    prg->Apply(renderController, Hold());
    // Recorded after the program is applied; without it PreSave would store 3 and a load would not
    // start the program again.
    if (AllLightController* all = AllLights())
        all->lastFx.Replace(renderController, this);
}

void FRLightControllerBase::Onoff()
{
    // lastFx keeps its entry, so an object switched off after running is still the last runner and
    // is saved as 0.
    if (renderController)
        renderController->setOn(false);
}

// Unlike Onactivate this does not write lastFx, so a caller that needs the record must make it, as
// PostLoad does.
void FRLightControllerBase::TurnOn()
{
    if (!renderController || !prg)
        return;
    renderController->setOn(true);
    prg->TurnOn(renderController);
}

void FRLightControllerBase::Reset()
{
    Onoff();
}

Qv::s32 FRLightControllerBase::GetState()
{
    // Reads the render-side controller, which may be shared: the result is 1 as well when another
    // logic object switched it on.
    return renderController && renderController->on ? 1 : 0;
}

float FRLightControllerBase::GetStateF()
{
    return static_cast<float>(GetState());
}

void FRLightControllerBase::PreSave()
{
    AllLightController* all = AllLights();
    // State 3 means that this object did not run the controller last, or has none. 0 stands for
    // off or no lamps under control, 1 for a held program that has finished, and 2 for one to be
    // started again by PostLoad.
    if (!renderController || !all || all->GetLastFx(renderController) != this)
        ControllerState = 3;
    else if (!renderController->on || !renderController->hasControlledLights())
        ControllerState = 0;
    else if (!Hold())
        ControllerState = 2;
    else
        ControllerState = prg && prg->IsFinished(renderController) ? 1 : 2;
}

bool FRLightControllerBase::PostLoad()
{
    // Values outside 0 to 3 are ignored, so a bad saved state leaves the controller as it is.
    if (!renderController || ControllerState < 0 || ControllerState > 3)
        return false;
    // States 0 to 2 say this object ran its lamps last when the state was
    // saved: it is so again (activating says so by itself), or the next save
    // would no longer say it.
    AllLightController* all = AllLights();
    switch (ControllerState) {
    case 0:
        Onoff();
        if (all)
            all->lastFx.Replace(renderController, this);
        break;
    case 1:
        TurnOn();
        if (all)
            all->lastFx.Replace(renderController, this);
        break;
    case 2:
        Onactivate();
        break;
    default:
        // The test keeps objects that share a controller from undoing each other. If A was saved
        // as 3 and B as 2, loading B first makes B the last runner, so A leaves it on; loading A
        // first may switch it off, and B then activates it.
        if (all && all->GetLastFx(renderController) == this)
            Onoff();
        break;
    }
    return false;
}

FR_NODE_BEGIN(FRLightControllerBase, "LightControllerBase")
    FR_INTERFACE(FRResource);
    FR_PROP(ControllerState, FRInt64PVP, 0, 2);
    FR_PROP(prg, FRObjectPVPLampFx, nullptr, 0);
    FR_PROP(autoOff, FRBoolPVP, true, 0);
    FR_PROP(priority, FRInt64PVP, 7, 0);
    FR_SLOT("activate", Onactivate);
    FR_SLOT("off", Onoff);
FR_NODE_END()

// ---------------------------------------------------------------------------
// SingleLightController

SimpleLightController* SingleLightController::GetController(FRTarget* owner, FRLight* lamp, int priority,
                                                            const FRStr& ownerName)
{
    if (!owner || !lamp || !lamp->GetLamp())
        return nullptr;
    ElementHost* host = ElementHost::Of(owner->GetEngine());
    if (!host)
        return nullptr;
    // An empty name accepts a controller already made for this lamp at this priority; any other
    // name gets a new one, which AddController places ahead of it.
    if (ownerName.IsEmpty()) {
        if (SimpleLightController* shared = lamp->GetController(priority))
            return shared;
    }
    AllLightController& all = host->GetAllLightController();
    SimpleLightController* controller = CreateLightController(ownerName);
    lamp->AddController(priority, controller);
    controller->addLight(*lamp->GetLamp());
    controller->setPriority(priority);
    controller->initialize();
    controller->setOn(false);
    all.AddOwned(controller);
    // A new controller of a lamp: the floor registers again after it.
    SimpleLightController* floor = all.Check();
    floor->initialize();
    // The floor is left off here; InitAllCtrl2 is what switches it on again.
    floor->setOn(false);
    return controller;
}

void SingleLightController::Initialize()
{
    FRLightControllerBase::Initialize();
    if (!Required(*this, lamp, "lamp") || !Required(*this, prg, "prg"))
        return;
    // The empty name asks for sharing, so two objects with the same lamp and priority drive one
    // controller.
    renderController = GetController(this, lamp, Priority(), FRStr());
}

FR_NODE_BEGIN(SingleLightController, "SingleLightController")
    FR_PROP(lamp, FRObjectPVPFRLight, nullptr, 0);
FR_NODE_END()

// ---------------------------------------------------------------------------
// FRLightController

void FRLightController::Initialize()
{
    FRLightControllerBase::Initialize();
    if (!Required(*this, lamplist, "lamplist") || !Required(*this, prg, "prg"))
        return;
    renderLamps.removeAll();
    const unsigned count = lamplist->GetLampNum();
    for (unsigned i = 0; i < count; ++i) {
        FRLight* light = lamplist->GetLamp(i);
        // A lamp without its Light1 is left out, so the geometry of the lamps has to be made
        // before this runs.
        if (light && light->GetLamp())
            renderLamps.add(light->GetLamp());
    }
    renderController = lamplist->GetController(Priority());
    // A controller found on the list is used as it stands; its lamps and priority were set when it
    // was made.
    if (renderController)
        return;
    ElementHost* host = ElementHost::Of(m_Engine);
    if (!host)
        return;
    SimpleLightController* controller = CreateLightController(GetName());
    lamplist->AddController(Priority(), controller);
    // The controller is filled from renderLamps, so it holds the same lamps in the same order as
    // the list.
    for (Light* light : renderLamps)
        controller->addLight(*light);
    controller->setPriority(Priority());
    controller->initialize();
    controller->setOn(false);
    host->GetAllLightController().AddOwned(controller);
    renderController = controller;
}

FR_NODE_BEGIN(FRLightController, "LightController")
    FR_PROP(lamplist, FRObjectPVPLampListBase, nullptr, 0);
FR_NODE_END()

// ---------------------------------------------------------------------------
// ProcessableLightControllerForBetterFXs

void ProcessableLightControllerForBetterFXs::Initialize()
{
    FRLightController::Initialize();
    RegisterProcessable();
}

void ProcessableLightControllerForBetterFXs::Onactivate()
{
    FRLightController::Onactivate();
    // The same condition as in the base activation: when nothing was started, Process is not
    // enabled and no fxFinished can follow from it.
    if (renderController && prg)
        EnableProcess();
}

void ProcessableLightControllerForBetterFXs::Onoff()
{
    FRLightController::Onoff();
    DisableProcess();
}

void ProcessableLightControllerForBetterFXs::Process(float)
{
    // No controlled lamps left means the program is over. Onoff comes before the signal and also
    // stops the processing, so the signal goes out once per run, and a receiver that activates
    // this object again is not switched off afterwards. The "off" slot by itself sends no signal.
    if (renderController && !renderController->hasControlledLights()) {
        Onoff();
        EmitSignal(s_fxFinished);
    }
}

FR_NODE_BEGIN(ProcessableLightControllerForBetterFXs, "ProcessableLightControllerForBetterFXs")
    FR_PROP(originalProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(processEnabled, FRBoolPVP, false, 2);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SIGNAL(s_fxFinished, "fxFinished", "void");
FR_NODE_END()
