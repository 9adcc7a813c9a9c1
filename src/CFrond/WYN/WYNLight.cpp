/*
 * Creates the render-side lamps, flattens nested lamp lists into plain arrays and keeps the
 * controllers that drive them. A lamp's InitializeGeometry makes its Light1, binds it to a table
 * node through the host and registers it with the host's AllLightController, which adds it to the
 * dark floor. Logic objects then read lamps through GetLampNum and GetLamp, and share render-side
 * controllers through a list's priority-sorted controllerEntries. Geometry has to come first:
 * without a Light1, ForceIntensity and Reset return at once.
 */
#include "CFrond/WYN/WYNLight.h"

#include "CFrond/Common/FRBlockAllocator.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "light.h"
#include "scene/space.h"

// ---------------------------------------------------------------------------
// The lamps' part of the table host

bool ElementHost::add(const Qv::PureString& node, Light1& lamp)
{
    // A node that is not found gives null, which is stored as well; the false result is what lets
    // InitializeGeometry log the problem.
    Qv::Fp::Transformable* space = FindTransformable(node);
    lamp.node = space;
    return space != nullptr;
}

void ElementHost::AddProcessable(Processable&)
{
}

AllLightController& ElementHost::GetAllLightController()
{
    // Made on first request, so the first lamp to register finds it whatever the order in which
    // objects are set up.
    if (!m_allLights)
        m_allLights = new AllLightController(this);
    return *m_allLights;
}

// ---------------------------------------------------------------------------
// LampListBase

unsigned LampListBase::GetLampNum()
{
    return 0;
}

FRLight* LampListBase::GetLamp(unsigned)
{
    return nullptr;
}

namespace {
// The first entry whose priority is not below the given one.
int LowerBound(const Qv::DynamicArray<FRLightControllerEntry>& entries, int priority)
{
    // Halves the range from low up to, not including, high. With priorities 1, 7, 7, 13 and 7
    // asked for, high drops to 2 and then 1, low rises to 1, and 1 is returned. Asking for 14
    // returns 4, the count, so a caller must test the result before indexing with it.
    int low = 0;
    int high = entries.getCount();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (entries[mid].priority < priority)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}
} // namespace

SimpleLightController* LampListBase::GetController(int priority) const
{
    const int at = LowerBound(controllerEntries, priority);
    if (at < controllerEntries.getCount() && controllerEntries[at].priority == priority)
        return controllerEntries[at].entryController;
    return nullptr;
}

// After an insert at a priority already present, GetController returns the newer controller.
// Entries must go in through here, since the binary search relies on the order.
void LampListBase::AddController(int priority, SimpleLightController* controller)
{
    controllerEntries.addAt(LowerBound(controllerEntries, priority), FRLightControllerEntry{priority, controller});
}

FR_NODE_BEGIN(LampListBase, "LampListBase")
FR_NODE_END()

// ---------------------------------------------------------------------------
// FRLight

FRLight::~FRLight()
{
    delete renderLamp;
}

void FRLight::ForceIntensity()
{
    // Before the geometry exists the value just stays in intensity; InitializeGeometry ends with
    // this call, so an early setIntensity is not lost.
    if (!renderLamp)
        return;
    renderLamp->applied = Light1::kForceWrite;
    renderLamp->onValue = intensity;
}

void FRLight::InitializeGeometry()
{
    if (!renderLamp) {
        // Altgeometry is a fallback, copied into geometry first so that the duplicate check, the
        // creation and the node lookup all use the same name.
        if (geometry.IsEmpty() && !Altgeometry.IsEmpty())
            geometry.Set(Altgeometry);
        DuplicateCheck(geometry);
        renderLamp = CreateLight(geometry);
        ElementHost* host = ElementHost::Of(m_Engine);
        // A missing host is treated like a missing node: the problem is logged, but the Light1 is
        // kept and still gets its fade rates.
        if (!host || !host->add(geometry.View(), *renderLamp)) {
            Qv::EmbeddedString<384> text;
            text.format("the table has no node \"%n\"; the lamp has no node or material", geometry.View());
            LogElementProblem(*this, text);
        }
        renderLamp->applied = Light1::kForceWrite;
        renderLamp->current = 0.0f;
        // The rates are reciprocals of the fade times: the defaults 0.05 and 0.1 give 20 and 10.
        renderLamp->riseRate = 1.0f / onTime;
        renderLamp->fallRate = 1.0f / offTime;
        if (autoHide)
            renderLamp->autoHide = true;
        if (host)
            host->GetAllLightController().RegisterLamp(this);
    }
    ForceIntensity();
}

void FRLight::DestroyGeometry()
{
    delete renderLamp;
    // The null pointer makes the next InitializeGeometry create a new lamp and keeps the
    // destructor from deleting this one again.
    renderLamp = nullptr;
}

void FRLight::Initialize()
{
    if (FRInterface::m_Instance)
        FRInterface::m_Instance->RegisterStringU16(GetName().View(), nameForTheOpMenu.View());
    ForceIntensity();
}

bool FRLight::PostLoad()
{
    // A load can change intensity without passing through OnsetIntensity, so the value is handed
    // to the Light1 here.
    ForceIntensity();
    return false;
}

void FRLight::Reset()
{
    if (!renderLamp)
        return;
    // onValue is left alone, so the brightness set last survives the reset.
    renderLamp->applied = Light1::kForceWrite;
    renderLamp->current = 0.0f;
}

unsigned FRLight::GetLampNum()
{
    return 1;
}

// Not to be confused with GetLamp() without an argument, which returns the Light1 and may be null.
FRLight* FRLight::GetLamp(unsigned)
{
    return this;
}

void FRLight::OnsetIntensity(const float& value)
{
    intensity = value;
    ForceIntensity();
}

// The defaults below repeat the member initialisers in the header; change both together.
FR_NODE_BEGIN(FRLight, "Light")
    FR_PROP(geometry, FRGeometryPVPPlayfield, "", 0);
    FR_PROP(Altgeometry, FRGeometryPVPTable, "", 0);
    FR_PROP(intensity, FRFloatPVP, 1.4f, 2);
    FR_PROP(onTime, FRFloatPVP, 0.05f, 0);
    FR_PROP(offTime, FRFloatPVP, 0.1f, 0);
    FR_PROP(skipTest, FRBoolPVP, false, 0);
    FR_PROP(nameForTheOpMenu, FRUcs2PVP, "", 0);
    FR_PROP(isFlasher, FRBoolPVP, false, 0);
    FR_PROP(autoHide, FRBoolPVP, true, 0);
    FR_SLOT("setIntensity", OnsetIntensity);
FR_NODE_END()

// ---------------------------------------------------------------------------
// LampList

void LampList::Append(LampListBase* list)
{
    if (!list)
        return;
    LampList* nested = list->IsInstanceOf("LampList") ? static_cast<LampList*>(list) : nullptr;
    // A list still being flattened has a half-filled flatLamps. Reading it here would add the
    // lamps gathered so far a second time, so the entry is dropped and the remaining slots go on.
    if (nested && nested->m_Flattening) {
        Qv::EmbeddedString<384> text;
        text.format("the list contains itself through \"%n\"; that entry adds no lamps", list->GetName().View());
        LogElementProblem(*this, text);
        return;
    }
    if (nested)
        nested->Initialize();
    const unsigned count = list->GetLampNum();
    // There is no test for duplicates: a lamp reached through two slots appears twice and is
    // counted twice.
    for (unsigned i = 0; i < count; ++i)
        flatLamps.add(list->GetLamp(i));
}

void LampList::Initialize()
{
    // Once flattened, the list stays as it is: a slot changed later has no effect on flatLamps.
    if (m_Flattened || m_Flattening)
        return;
    m_Flattening = true;
    flatLamps.removeAll();
    // Unset slots leave no gap: a lamp in slot 0 and a list of two lamps in slot 3 give the
    // indices 0, 1 and 2.
    for (LampListBase* slot : Lamp)
        Append(slot);
    m_Flattening = false;
    m_Flattened = true;
}

unsigned LampList::GetLampNum()
{
    // Flattening on demand lets a controller that initialises before this list still get the full
    // count.
    Initialize();
    return static_cast<unsigned>(flatLamps.getCount());
}

FRLight* LampList::GetLamp(unsigned index)
{
    Initialize();
    return index < static_cast<unsigned>(flatLamps.getCount()) ? flatLamps[static_cast<int>(index)] : nullptr;
}

FR_NODE_BEGIN(LampList, "LampList")
    desc.SetMultiSizes(2, 4, 8, 16, 32, 64, 128, 160, 256);
    // Slots "Lamp_00" .. "Lamp_255": two digits at least.
    static FRObjectPVPLampListBase provider;
    provider.SetDefaultValue(nullptr);
    for (int i = 0; i < kSlots; ++i) {
        Qv::EmbeddedString<16> name;
        name.format("Lamp_%n", Qv::fs32(i, 2, Qv::FormatPad::zero));
        desc.m_Properties.add(FRPropertyDesc(
            desc.m_Properties.getCount(), FRStr::Ref("Lamp_"), i,
            FRBlockAllocator::GetGlobalAllocator().Allocate(name.chars(), static_cast<unsigned>(name.length())),
            FRSetter(&FRArraySetThunk<LampList, &LampList::Lamp, 0>, static_cast<unsigned>(i)),
            FRGetter(&FRArrayGetThunk<LampList, &LampList::Lamp, 0>, static_cast<unsigned>(i)), &provider, 0, 0,
            FRTargetDesc::kAllVersions));
    }
    // A limit of 0 is replaced as well; a smaller non-zero limit stays.
    if (desc.m_MemberLimit == 0 || kSlots < desc.m_MemberLimit)
        desc.m_MemberLimit = kSlots;
FR_NODE_END()

// ---------------------------------------------------------------------------
// AllLightController

AllLightController::~AllLightController()
{
    // The floor is kept apart from ownedControllers, so it needs its own delete.
    delete allController;
    for (SimpleLightController* controller : ownedControllers)
        delete controller;
}

void AllLightController::AddOwned(SimpleLightController* controller)
{
    if (ownerHost)
        ownerHost->AddProcessable(*controller);
    ownedControllers.add(controller);
}

SimpleLightController* AllLightController::Check()
{
    if (!allController) {
        allController = new SimpleLightController();
        if (ownerHost)
            ownerHost->AddProcessable(*allController);
        allController->setPriority(1);
    }
    return allController;
}

void AllLightController::RegisterLamp(FRLight* lamp)
{
    SimpleLightController* all = Check();
    if (lamp->GetLamp())
        all->addLight(*lamp->GetLamp());
    // Taken before the lamp is appended, so it is the lamp's index in registeredLamps. Registering
    // a lamp, a flasher and a lamp gives lampIndices 0, 2 and flasherIndices 1.
    const int position = registeredLamps.getCount();
    if (lamp->isFlasher)
        flasherIndices.add(position);
    else
        lampIndices.add(position);
    registeredLamps.add(lamp);
}

void AllLightController::InitAllCtrl1()
{
    SimpleLightController* all = Check();
    all->initialize();
    all->setOn(false);
}

void AllLightController::InitAllCtrl2()
{
    SimpleLightController* all = Check();
    all->setOn(false);
    all->setPriority(1);
    all->setRunningLight_idx(0.0f, 0.0f, 0, false, 0.0f, true);
    all->setOn(true);
}

void AllLightController::ResetAll()
{
    // A host that is not an FREngine has no type index to walk; then just the floor is set up
    // again.
    if (FREngine* engine = dynamic_cast<FREngine*>(ownerHost)) {
        for (const char* type : {"LampHandler", "LightController"}) {
            auto it = engine->GetTypeManager().GetIterator(Qv::PureString(type));
            FRTarget* object = nullptr;
            while (it.GetNext(object))
                object->Reset();
        }
    }
    InitAllCtrl2();
}

FRLightControllerBase* AllLightController::GetLastFx(SimpleLightController* controller)
{
    const int at = lastFx.Find(controller);
    return at >= 0 ? lastFx.GetValue(at) : nullptr;
}
