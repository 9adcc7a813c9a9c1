/*
 * Switches the dot-matrix display between the HUD layout's placement and the one chosen by the
 * rules. The slots store the choice in On, last_size and last_pos, and pass it to the host while
 * the handler is on. PostLoad uses the same two steps, Set and ApplyChoice, to bring the scene in
 * line with the loaded fields.
 */
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/TableRuleObjects.h"
#include "CFrond/WYN/Host/TableHost.h"
#include "CFrond/WYN/WYN.h"
#include "play_table.h"

namespace {
using WYNHost::HostOf;

// The scene's placement modes: the HUD layout's, and the handler's.
constexpr int kLayoutMode = 0;
constexpr int kHandlerMode = 3;
} // namespace

FR_NODE_BEGIN(DotMatrixHandler, "DotMatrixHandler")
    FR_PROP(On, FRBoolPVP, false, 3);
    FR_PROP(last_size, FRInt64PVP, Qv::s64(DotMatrixHandler::kDefaultSize), 3);
    FR_PROP(last_pos, FRInt64PVP, Qv::s64(DotMatrixHandler::kDefaultPosition), 3);
    FR_SLOT("On", OnOn);
    FR_SLOT("Off", OnOff);
    FR_SLOT("DMD_size_OFF", OnSizeSlot<0>);
    FR_SLOT("DMD_size_Small", OnSizeSlot<1>);
    FR_SLOT("DMD_size_Medium", OnSizeSlot<2>);
    FR_SLOT("DMD_size_Large", OnSizeSlot<3>);
    FR_SLOT("DMD_Position_Center", OnPositionSlot<-1>);
    FR_SLOT("DMD_Position_topLeft", OnPositionSlot<0>);
    FR_SLOT("DMD_Position_topCenter", OnPositionSlot<1>);
    FR_SLOT("DMD_Position_topRight", OnPositionSlot<2>);
    FR_SLOT("DMD_Position_bottomLeft", OnPositionSlot<3>);
    FR_SLOT("DMD_Position_bottomRight", OnPositionSlot<4>);
    FR_SLOT("setDotmatrixColorPreset", OnColorPreset);
FR_NODE_END()

void DotMatrixHandler::Initialize()
{
    FRTarget::Initialize();
}

void DotMatrixHandler::Set(bool on)
{
    // Stored before the host is looked up, so the state is kept even without one.
    On = on;
    FRTable* host = HostOf(*this);
    if (host)
        host->SetOperatorMenuMode(on ? kHandlerMode : kLayoutMode);
}

void DotMatrixHandler::ApplyChoice()
{
    if (FRTable* host = HostOf(*this)) {
        host->SetOperatorMenuSize(static_cast<int>(last_size));
        host->SetOperatorMenuPosition(static_cast<int>(last_pos));
    }
}

void DotMatrixHandler::OnOn()
{
    Set(true);
    // Sizes and positions that arrived while the handler was off were only stored; this is where
    // they reach the host.
    ApplyChoice();
}

void DotMatrixHandler::OnOff()
{
    Set(false);
}

void DotMatrixHandler::OnSize(Qv::s64 size)
{
    last_size = size;
    FRTable* host = HostOf(*this);
    if (On && host)
        host->SetOperatorMenuSize(static_cast<int>(size));
}

void DotMatrixHandler::OnPosition(Qv::s64 position)
{
    last_pos = position;
    FRTable* host = HostOf(*this);
    if (On && host)
        host->SetOperatorMenuPosition(static_cast<int>(position));
}

void DotMatrixHandler::OnColorPreset(const Qv::s64& preset)
{
    FRTable* host = HostOf(*this);
    // Unlike size and position, a preset is not stored: one that arrives while the handler is off
    // is dropped and not applied later.
    if (!On || !host || !host->dotMatrix || host->GetPlayTable()->multiPlayerIndex(-1) >= 0)
        return;
    host->dotMatrix->SetDMDPalette(static_cast<Qv::s32>(preset));
}

bool DotMatrixHandler::PostLoad()
{
    const bool done = FRTarget::PostLoad();
    FRTable* host = HostOf(*this);
    if (!host)
        return done;
    const int mode = host->GetPlayTable()->m_operatorMenuMode;
    // In any other mode, for example 2, the scene is left alone and the loaded choice waits in the
    // fields until a slot applies it.
    if (mode == kLayoutMode || mode == kHandlerMode) {
        Set(On);
        if (On)
            ApplyChoice();
    }
    return done;
}

void DotMatrixHandler::Reset()
{
    // Only the fields go back to their defaults here; the host is not told.
    FRTarget::Reset();
    On = false;
    last_size = kDefaultSize;
    last_pos = kDefaultPosition;
}
