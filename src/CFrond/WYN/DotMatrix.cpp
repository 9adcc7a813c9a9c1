/*
 * Runs the layers of the dot-matrix display and paints them into the device's buffer. The state
 * they share is the controller's layer list, kept in priority order: On inserts into it,
 * RemoveLayer takes out of it, and a priority change of a running layer sorts it anew, because
 * insertion relies on that order. Process lets the listed layers work first and paints afterwards,
 * so what a layer changes can show in the same frame. A layer reaches the list through its display
 * pointer, which Initialize looks up, so On does nothing before that.
 */
#include "CFrond/WYN/DotMatrix.h"

#include <cstring>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_palette.h"

// ---------------------------------------------------------------- host

DotMatrixHost::~DotMatrixHost() = default;

// FREngine and DotMatrixHost are separate bases of a table host, so only a run-time cast can cross
// between them; a null engine gives null.
DotMatrixHost* DotMatrixHost::Of(FREngine* engine)
{
    return dynamic_cast<DotMatrixHost*>(engine);
}

DotMatrix* DotMatrix::Of(FREngine* engine)
{
    return engine ? dynamic_cast<DotMatrix*>(engine->GetTypeManager().GetSingleton("DotMatrix")) : nullptr;
}

int DotMatrixHost::GetPlatform() const
{
    return 7;
}

Event* DotMatrixHost::GetEvent(const Qv::PureString& name)
{
    const int i = m_Events.Find(FRStr::Ref(name));
    return i >= 0 ? m_Events.GetValue(i) : nullptr;
}

void DotMatrixHost::AddEvent(const FRStr& name, Event* event)
{
    m_Events.Replace(name, event);
}

void DotMatrixHost::AddEventScore(Qv::s64, const Qv::PureString&) {}

// ---------------------------------------------------------------- controller

int DMLayerPriorityOrder::compare(const DMInterfaceBase* a, const DMInterfaceBase* b)
{
    // A negative result puts a first: priorities 5 and 2 give -1, 2 and 5 give 1. Comparing
    // instead of subtracting keeps extreme priorities from overflowing.
    return a->Priority > b->Priority ? -1 : a->Priority < b->Priority ? 1 : 0;
}

void DotMatrix::SetDMD(DotMatrixDevice* dmd)
{
    device = dmd;
    // A null device is stored too, which stops the painting; palette and size keep their former
    // values.
    if (!dmd)
        return;
    // The palette has to exist before SetDMDPalette, which returns at once without one.
    palette = dmd->createPalette();
    SetDMDPalette(0);
    height = dotMatrixHeight;
    width = dotMatrixWidth;
}

void DotMatrix::SetDMDPalette(int n)
{
    if (!palette || !device)
        return;
    // With the eight presets, -3 selects 0 and 9 selects 7, so the index stays inside
    // DotMatrixColors.
    const int preset = n < 0 ? 0 : n >= dotMatrixPresetCount ? dotMatrixPresetCount - 1 : n;
    std::memcpy(palette->colours, DotMatrixColors[preset], DotMatrixPalette::size);
    device->palette = palette;
}

void DotMatrix::LinkInterface(DMInterfaceBase* layer)
{
    if (layer)
        layer->DMInit(this);
}

// Writes the field directly. Going through the layer's own SetPriority would lead back here at a
// type-check level above 0 and never end. The layer must not be null.
void DotMatrix::SetPriority(DMInterfaceBase* layer, int priority)
{
    layer->Priority = priority;
    SortLayers();
}

void DotMatrix::Process()
{
    // A layer may start or stop layers while it works: the count is read
    // again after every call.
    for (Qv::s32 i = 0; i < layers.GetCount(); ++i)
        layers[i]->ProcessDMI();
    // Without a device the layers have still done their frame's work; only clearing and painting
    // are left out.
    if (!device)
        return;
    device->clearPresentBuffer(0);
    DisplayInterfaces();
}

void DotMatrix::DisplayInterfaces()
{
    if (!device)
        return;
    delayedLayers.removeAll();
    DMInterfaceBase* claimer = nullptr;
    const bool lowestLateFirst = m_Engine && m_Engine->GetLogicVersion() > 9;
    for (Qv::s32 i = 0; i < layers.GetCount(); ++i) {
        DMInterfaceBase* layer = layers[i];
        // Late layers are collected only until a layer claims the display. With priorities 9
        // (late), 5 (claims) and 3 (late), the walk ends at 5, so 9 paints late and 3 does not
        // paint at all.
        if (layer->delayedPaint) {
            // Adding at the front reverses the order: late layers 9 and 7 become 7, 9, so 9 paints
            // last and lies on top unless 7 claims first. Otherwise 9 paints before 7.
            if (lowestLateFirst)
                delayedLayers.addAt(0, layer);
            else
                delayedLayers.add(layer);
            continue;
        }
        if (layer->Display(this)) {
            claimer = layer;
            break;
        }
    }
    for (Qv::s32 i = 0; i < delayedLayers.getCount(); ++i) {
        // A late layer that claims takes the place of the claimer found above and keeps the
        // remaining late layers from painting.
        if (delayedLayers[i]->Display(this)) {
            claimer = delayedLayers[i];
            break;
        }
    }
    // When nobody claims, currentLayer stays, so the last claimer is not cleared merely because
    // the display went unclaimed for a frame.
    if (!claimer || claimer == currentLayer)
        return;
    if (currentLayer && currentLayer->ClearIfNotVisible())
        currentLayer->Clear();
    currentLayer = claimer;
}

void DotMatrix::SetSubtitles(bool on)
{
    if (DotMatrixHost* host = DotMatrixHost::Of(m_Engine))
        host->subtitles = on;
}

void DotMatrix::Dump()
{
    for (Qv::s32 i = 0; i < layers.GetCount(); ++i)
        layers[i]->DumpInterface();
}

void DotMatrix::Reset()
{
    currentLayer = nullptr;
}

void DotMatrix::InsertLayer(DMInterfaceBase* layer)
{
    layers.Insert(layer);
}

// Compares pointers one by one, as a search by priority could land on another layer of equal
// priority.
Qv::s32 DotMatrix::FindLayer(const DMInterfaceBase* layer) const
{
    for (Qv::s32 i = 0; i < layers.GetCount(); ++i)
        if (layers[i] == layer)
            return i;
    return -1;
}

// Changes the list only. The layer's Run stays as it is, and if it is left true, PostLoad puts the
// layer back.
bool DotMatrix::RemoveLayer(DMInterfaceBase* layer)
{
    const Qv::s32 i = FindLayer(layer);
    if (i < 0)
        return false;
    layers.m_Items.removeAt(i);
    return true;
}

bool DotMatrix::HasLayer(const DMInterfaceBase* layer) const
{
    return FindLayer(layer) >= 0;
}

void DotMatrix::SortLayers()
{
    layers.m_Items.sort(DMLayerPriorityOrder());
}

FR_NODE_BEGIN(DotMatrix, "DotMatrix")
FR_NODE_END()

// ---------------------------------------------------------------- layer base

void DMInterfaceBase::OnsetPriority(const Qv::s64& priority)
{
    SetPriority(static_cast<int>(priority));
}

void DMInterfaceBase::DMInit(DotMatrix*) {}

bool DMInterfaceBase::Display(DotMatrix*)
{
    return false;
}

void DMInterfaceBase::ProcessDMI() {}

void DMInterfaceBase::ProcessEvent(Event*, const FRUcs2&) {}

void DMInterfaceBase::AnimsReset() {}

void DMInterfaceBase::AnimsAdd(DotmatrixAnimation*) {}

void DMInterfaceBase::AnimsRemove(DotmatrixAnimation*) {}

void DMInterfaceBase::Clear() {}

bool DMInterfaceBase::IsEmpty()
{
    return false;
}

bool DMInterfaceBase::ClearIfNotVisible()
{
    return false;
}

void DMInterfaceBase::DumpInterface() {}

void DMInterfaceBase::SetPriority(const int& priority)
{
    // A missing engine counts as level 0. A layer that does not run needs no sort here, because On
    // places it by its priority later.
    if (!m_Engine || m_Engine->GetTypeCheckLevel() <= 0) {
        Priority = priority;
        if (Run && display)
            display->SortLayers();
        return;
    }
    if (display)
        display->SetPriority(this, priority);
    else
        Priority = priority;
}

void DMInterfaceBase::On()
{
    // The test of Run keeps a layer from entering the list twice.
    if (Run || !display)
        return;
    Run = true;
    display->InsertLayer(this);
}

void DMInterfaceBase::Initialize()
{
    FRSuper::Initialize();
    // The controller must be known before SetPriority, which sorts through it.
    display = DotMatrix::Of(m_Engine);
    SetPriority(Priority);
    SetResetPriority(42);
}

bool DMInterfaceBase::PostLoad()
{
    if (display) {
        // The list is sorted before the insertion below, whose binary search needs it in order.
        // The restored Run then decides whether the layer belongs in it.
        display->SortLayers();
        const bool listed = display->HasLayer(this);
        if (Run && !listed)
            display->InsertLayer(this);
        else if (!Run && listed)
            display->RemoveLayer(this);
    }
    if (m_Engine && m_Engine->GetTypeCheckLevel() > 0)
        SetPriority(Priority);
    return false;
}

FR_NODE_BEGIN(DMInterfaceBase, "DMInterfaceBase")
    FR_PROP_FN("Priority", SetPriority, GetPriority, FRIntPVP, 0, 3);
    FR_PROP(Run, FRBoolPVP, false, 3);
    FR_PROP(Owner, FRResourceOwnerPVP, nullptr, 0);
    FR_PROP(priorityDelta, FRInt64PVP, 0, 0);
    FR_PROP(userClearAllowed, FRBoolPVP, false, 0);
    FR_PROP(stopProcess, FRBoolPVP, true, 0);
    FR_PROP(delayedPaint, FRBoolPVP, false, 0);
    FR_SLOT("setPriority", OnsetPriority);
FR_NODE_END()
