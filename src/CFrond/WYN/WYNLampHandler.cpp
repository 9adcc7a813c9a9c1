/*
 * Drives lamps through per-lamp light controllers, switching each between off, on, blink and
 * released by applying the matching light program. Slot calls pass the gate, then SetState, which
 * records the new state and tells the caller whether to start the shared change effect. While the
 * owner is paused, wishes go into Stack instead, and Continue plays them back. Saving copies the
 * current states and loading forces them onto the controllers again. The second handler does
 * similar work for whole lamp lists, keyed by list name, and must have a list registered before a
 * state call has any effect on it.
 */
#include "CFrond/WYN/WYNLampHandler.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/WYNLight.h"
#include "CFrond/WYN/WYNLightController.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "light.h"

namespace {

// The low 32 bits of a slot's argument, as a signed int.
int Low32(Qv::s64 value)
{
    // Going through unsigned makes the cut explicit: 4294967295 becomes -1, which SetState rejects
    // as an index, and 4294967297 becomes 1.
    return static_cast<int>(static_cast<Qv::s32>(static_cast<Qv::u32>(static_cast<Qv::u64>(value))));
}

} // namespace

// ---------------------------------------------------------------------------
// LampHandler

LampHandler::~LampHandler() = default;

// Without an owner, or with ignoreWhenOwnerPaused off, requests pass. With the flag on, a request
// made while the owner is not running is dropped entirely; with it off, SetState can still
// remember one made during a pause.
bool LampHandler::Gate()
{
    return !(ignoreWhenOwnerPaused && PauserOwner && !PauserOwner->IsRunning());
}

void LampHandler::PreInitialize()
{
    SetPostPostLoadPriority(42);
    if (PauserOwner)
        PauserOwner->entries.add(FRResourceEntry{nullptr, this});
    changeController = nullptr;
    // The change effect needs a controller of its own, created here and filled in by Initialize.
    // The type is checked before the cast, so changeController stays null if the engine delivers
    // something else, and its users test for that.
    if (ChangeFx && lamps && m_Engine) {
        Qv::EmbeddedString<384> name;
        name.format("%n -- change", GetName().View());
        FRTarget* created = m_Engine->AddObject(Qv::PureString("LightController"), name, name, false);
        if (created && created->IsInstanceOf(Qv::PureString("LightController")))
            changeController = static_cast<FRLightController*>(created);
    }
}

void LampHandler::Initialize()
{
    RegisterProcessable();
    // The array index is the state number, so SetState can look up the program directly: 0 off, 1
    // on, 2 blink. State -1 has no program and means released.
    stateFx[0] = OffFx;
    stateFx[1] = OnFx;
    stateFx[2] = BlinkFx;
    if (!lamps) {
        LogElementProblem(*this, Qv::PureString("\"lamps\" is not set; the handler does nothing"));
        return;
    }
    const int p = Low32(priority);
    const unsigned count = lamps->GetLampNum();
    // The three arrays grow together, so one index means the same lamp in each. A lamp without a
    // controller still gets its entry, which keeps later indices aligned. Starting at -1 makes a
    // first request for "off" count as a change.
    for (unsigned i = 0; i < count; ++i) {
        lampControllers.add(SingleLightController::GetController(this, lamps->GetLamp(i), p, GetName()));
        currentStates.add(-1);
        Stack.add(-1);
    }
    if (changeController) {
        changeController->prg = ChangeFx;
        changeController->priority = 13;
        changeController->lamplist = lamps;
        changeController->Initialize();
    }
}

// Returns true only when a state 0 to 2 was newly set, or set by force; a release, a repeat, a bad
// index and a wish stored during a pause all return false, so they start no change effect.
bool LampHandler::SetState(int index, int state, bool force)
{
    if (index < 0 || index >= Count())
        return false;
    // A state outside -1..2 (a damaged stored state) names no program.
    if (state < -1 || state > 2)
        return false;
    // Force skips both the pause detour and the repeat check. Playing back Stack relies on this:
    // an unforced call under a paused owner would only write the value into Stack again.
    if (!force) {
        if (PauserOwner && PauserOwner->IsPaused()) {
            if (index < Stack.getCount())
                Stack[index] = state;
            return false;
        }
        if (currentStates[index] == state)
            return false;
    }
    SimpleLightController* c = lampControllers[index];
    if (state == -1) {
        if (c)
            c->setOn(false);
        currentStates[index] = -1;
        return false;
    }
    if (c) {
        c->setOn(true);
        // A state without a program gives the lamp up, yet is still recorded below, so a repeat of
        // it is ignored and a save keeps it.
        if (LampFx* fx = stateFx[state])
            fx->Apply(c, LampFxHold(autoOff, priority));
        else
            c->setOn(false);
    }
    currentStates[index] = state;
    return true;
}

// Clears the current states but leaves Stack alone, so a picture pushed earlier can still be
// brought back.
void LampHandler::ReleaseAllController()
{
    if (changeController)
        changeController->Onoff();
    for (int i = 0; i < Count(); ++i) {
        currentStates[i] = -1;
        if (lampControllers[i])
            lampControllers[i]->setOn(false);
    }
}

void LampHandler::ActivateChange()
{
    if (changeController)
        changeController->Onactivate();
}

void LampHandler::SetOne(const Qv::s64& index, int state)
{
    if (!Gate())
        return;
    if (SetState(Low32(index), state, false) && Gate())
        ActivateChange();
}

void LampHandler::SetLevel(int level)
{
    const int count = Count();
    // The level is clamped to the lamp count. With 5 lamps, level 3 lights 0 to 2 and turns off 3
    // and 4; level 9 lights all five, and -2 none.
    const int k = level > count ? count : (level < 0 ? 0 : level);
    bool changed = false;
    // The |= keeps calling SetState after the first change; a short-circuiting || would skip the
    // remaining lamps.
    for (int j = 0; j < k; ++j)
        changed |= SetState(j, 1, false);
    for (int j = k; j < count; ++j)
        changed |= SetState(j, 0, false);
    if (changed && Gate())
        ActivateChange();
}

void LampHandler::OnsetLevel(const Qv::s64& level)
{
    if (Gate())
        SetLevel(Low32(level));
}

void LampHandler::Onon(const Qv::s64& index)
{
    SetOne(index, 1);
}

void LampHandler::Onoff(const Qv::s64& index)
{
    SetOne(index, 0);
}

void LampHandler::Onblink(const Qv::s64& index)
{
    SetOne(index, 2);
}

void LampHandler::Onrelease(const Qv::s64& index)
{
    SetOne(index, -1);
}

void LampHandler::OnonlyOn(const Qv::s64& index)
{
    if (!Gate())
        return;
    // The chosen lamp is turned off too, so its on program starts afresh even if it was already
    // lit. An index out of range leaves all lamps off.
    OnallOff();
    Onon(index);
}

void LampHandler::OnallOff()
{
    if (Gate())
        SetLevel(0);
}

void LampHandler::OnallOn()
{
    if (Gate())
        SetLevel(Count());
}

void LampHandler::OnallBlink()
{
    if (!Gate())
        return;
    // Each lamp goes through the single-lamp path, so the change effect is activated once per lamp
    // that changes, not once for the whole call.
    for (int i = 0; i < Count(); ++i)
        Onblink(i);
}

void LampHandler::Onpush1()
{
    if (!Gate())
        return;
    Stack.removeAll();
    for (int i = 0; i < Count(); ++i)
        Stack.add(currentStates[i]);
}

void LampHandler::Onpop1()
{
    if (!Gate())
        return;
    // Stack is not emptied, so the same picture can be popped again. Before any push its entries
    // are -1, and a pop then releases the lamps.
    for (int i = 0; i < Stack.getCount(); ++i)
        SetState(i, Stack[i], true);
}

void LampHandler::OnchangeFx()
{
    if (Gate())
        ActivateChange();
}

void LampHandler::OnreleaseAllController()
{
    // At these check levels the release ignores the gate and keeps Stack. Otherwise Stack is
    // overwritten with -1, so that a later pop or Continue does not relight the lamps.
    if (m_Engine && m_Engine->GetCheckLevel1() <= 2) {
        ReleaseAllController();
        return;
    }
    if (!Gate())
        return;
    ReleaseAllController();
    for (int i = 0; i < Stack.getCount(); ++i)
        Stack[i] = -1;
}

// After a pause the current states are all -1, so a save made then stores released lamps; the
// picture to return to is in Stack, which is a property itself.
void LampHandler::PreSave()
{
    StoredStates.removeAll();
    for (int i = 0; i < Count(); ++i)
        StoredStates.add(currentStates[i]);
}

void LampHandler::Restore()
{
    for (int i = 0; i < StoredStates.getCount(); ++i)
        SetState(i, StoredStates[i], true);
}

bool LampHandler::PostLoad()
{
    // With an owner the states are restored at once; without one this is left to PostPostLoad.
    if (!PauserOwner)
        return true;
    Restore();
    return false;
}

void LampHandler::PostPostLoad()
{
    Restore();
}

void LampHandler::Reset()
{
    ReleaseAllController();
    ResetProcess();
}

void LampHandler::Pause(bool)
{
    // The push must come before the release, which sets every current state to -1 and would leave
    // nothing to remember.
    Onpush1();
    ReleaseAllController();
    ResetProcess();
}

void LampHandler::Continue()
{
    Onpop1();
}

void LampHandler::Deallocate(FRResource* resource)
{
    FRResourceInterfaceBase::Deallocate(resource);
    ReleaseAllController();
}

FR_NODE_BEGIN(LampHandler, "LampHandler")
    FR_INTERFACE(FRResource);
    FR_PROP(originalProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(processEnabled, FRBoolPVP, false, 2);
    FR_PROP(StoredStates, FRIntArrayPVP, FRKeepDefault(), 2);
    FR_PROP(Stack, FRIntArrayPVP, FRKeepDefault(), 2);
    FR_PROP(PauserOwner, FRResourceOwnerPVP, nullptr, 0);
    FR_PROP(lamps, FRObjectPVPLampListBase, nullptr, 0);
    FR_PROP(OnFx, FRObjectPVPLampFx, nullptr, 0);
    FR_PROP(OffFx, FRObjectPVPLampFx, nullptr, 0);
    FR_PROP(BlinkFx, FRObjectPVPLampFx, nullptr, 0);
    FR_PROP(ChangeFx, FRObjectPVPLampFx, nullptr, 0);
    FR_PROP(autoOff, FRBoolPVP, true, 0);
    FR_PROP(priority, FRInt64PVP, 7, 0);
    FR_PROP(ignoreWhenOwnerPaused, FRBoolPVP, false, 0);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SLOT("pop1", Onpop1);
    FR_SLOT("push1", Onpush1);
    FR_SLOT("setLevel", OnsetLevel);
    FR_SLOT("on", Onon);
    FR_SLOT("onlyOn", OnonlyOn);
    FR_SLOT("off", Onoff);
    FR_SLOT("blink", Onblink);
    FR_SLOT("release", Onrelease);
    FR_SLOT("allOff", OnallOff);
    FR_SLOT("allOn", OnallOn);
    FR_SLOT("allBlink", OnallBlink);
    FR_SLOT("changeFx", OnchangeFx);
    FR_SLOT("releaseAllController", OnreleaseAllController);
FR_NODE_END()

FR_NODE_BEGIN(LampHandlerX1, "LampHandlerX1")
FR_NODE_END()
FR_NODE_BEGIN(LampHandlerX2, "LampHandlerX2")
FR_NODE_END()
FR_NODE_BEGIN(LampHandlerX4, "LampHandlerX4")
FR_NODE_END()
FR_NODE_BEGIN(LampHandlerX8, "LampHandlerX8")
FR_NODE_END()

// ---------------------------------------------------------------------------
// GlobalLampOnOffHandler

void GlobalLampOnOffHandler::Initialize()
{
    if (!OnFx || !OffFx || !BlinkFx)
        LogElementProblem(*this, Qv::PureString("\"OnFx\", \"OffFx\" and \"BlinkFx\" must all be set; the handler "
                                                "drives no lamps"));
}

void GlobalLampOnOffHandler::AddHandler(LampListBase* list)
{
    // The same condition that Initialize logs keeps the lists out here, so the other methods find
    // no entry and do nothing. Only the list's first lamp is used to get the controller.
    if (!list || !OnFx || !OffFx || !BlinkFx || list->GetLampNum() == 0)
        return;
    SimpleLightController* c =
        SingleLightController::GetController(this, list->GetLamp(0), Low32(priority), GetName());
    // Entries are made only with a controller, which is why Show and Reset use it unchecked. The
    // state starts at 0, so an Off before any other state changes nothing.
    if (c)
        listEntries.Add(list->GetName(), LHEntry{c, 0});
}

LHEntry* GlobalLampOnOffHandler::Entry(LampListBase* list)
{
    if (!list)
        return nullptr;
    const int at = listEntries.Find(list->GetName());
    return at >= 0 ? &listEntries.GetValue(at) : nullptr;
}

void GlobalLampOnOffHandler::Show(LampListBase* list, int state, LampFx* fx)
{
    LHEntry* e = Entry(list);
    if (!e || e->listState == state)
        return;
    e->listState = state;
    if (!fx) {
        e->listController->setOn(false);
        return;
    }
    e->listController->setOn(true);
    // These programs keep their lamps when they end.
    fx->Apply(e->listController, true);
}

// The result is the state asked for, even when the list is null, unregistered or already in that
// state.
int GlobalLampOnOffHandler::On(LampListBase* list)
{
    Show(list, 1, OnFx);
    return 1;
}

int GlobalLampOnOffHandler::Off(LampListBase* list)
{
    Show(list, 0, OffFx);
    return 0;
}

int GlobalLampOnOffHandler::Blink(LampListBase* list)
{
    Show(list, 2, BlinkFx);
    return 2;
}

int GlobalLampOnOffHandler::Release(LampListBase* list)
{
    Show(list, -1, nullptr);
    return -1;
}

void GlobalLampOnOffHandler::SetState(LampListBase* list, int state)
{
    switch (state) {
    case 0:
        Off(list);
        break;
    case 1:
        On(list);
        break;
    case 2:
        Blink(list);
        break;
    case -1:
        Release(list);
        break;
    default:
        break;
    }
}

void GlobalLampOnOffHandler::Reset()
{
    for (int i = 0; i < listEntries.GetCount(); ++i) {
        listEntries.GetValue(i).listController->setOn(false);
        listEntries.GetValue(i).listState = 0;
    }
}

void GlobalLampOnOffHandler::PreSave()
{
    State.RemoveAll();
    for (int i = 0; i < listEntries.GetCount(); ++i)
        State.Add(listEntries.GetKey(i), listEntries.GetValue(i).listState);
}

bool GlobalLampOnOffHandler::PostLoad()
{
    // A saved name is applied only if its list is registered now and the engine still finds a lamp
    // list under it; other names are skipped. State serves only as the carrier between save and
    // load, so it is emptied afterwards.
    for (int i = 0; i < State.GetCount(); ++i) {
        const FRStr& name = State.GetKey(i);
        if (listEntries.Find(name) < 0 || !m_Engine)
            continue;
        FRTarget* object = m_Engine->FindObjectByID(name.View());
        if (object && object->IsInstanceOf(Qv::PureString("LampListBase")))
            SetState(static_cast<LampListBase*>(object), State.GetValue(i));
    }
    State.RemoveAll();
    return false;
}

FR_NODE_BEGIN(GlobalLampOnOffHandler, "GlobalLampOnOffHandler")
    FR_PROP(State, FRStrIntMapPVP, FRKeepDefault(), 2);
    FR_PROP(OnFx, FRObjectPVPLampFx, nullptr, 2);
    FR_PROP(OffFx, FRObjectPVPLampFx, nullptr, 2);
    FR_PROP(BlinkFx, FRObjectPVPLampFx, nullptr, 2);
    FR_PROP(priority, FRInt64PVP, 7, 2);
FR_NODE_END()
