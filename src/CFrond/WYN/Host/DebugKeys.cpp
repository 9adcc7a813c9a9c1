/*
 * Turns debug key presses into signals for the table's rules and lets those rules drive the
 * table's debug state. A DebugKeys node registers itself with its table during Initialize, and
 * Press later emits its signals while processing is enabled. TableDebugInterface looks its table
 * up once, also in Initialize, and its slots then change that table's pause, god mode and speed,
 * or save and restore its state through a snapshot held in memory.
 */
#include "CFrond/WYN/DebugKeys.h"

#include <string>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/WYN.h"

DebugKeysBase::~DebugKeysBase() = default;

void DebugKeyCallFunction::Press()
{
    // Both parts must be set: a null argument suppresses the call even when there is a function.
    if (argument && function)
        function(argument);
}

// --- DebugKeys

FR_NODE_BEGIN(DebugKeys, "DebugKeys")
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(Key, FRStringPVP, "", 0);
    FR_PROP_NAMED("xbox36_key_sequence_ABXYUDLR", sequence, FRStringPVP, "", 0);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SIGNAL(s_pressed, "pressed", "void");
    FR_SIGNAL(s_released, "released", "void");
FR_NODE_END()

void DebugKeys::Initialize()
{
    // Processing starts as the file's original state says.
    m_ProcessEnabled = m_OriginalProcessEnabled;
    FRProcessableTarget<1>::Initialize();
    std::string key(Key.GetText(), Key.GetLength());
    // Only a to z change, so "f5" becomes "F5"; other bytes stay as they are.
    for (char& c : key) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    Key.Set(key.c_str(), static_cast<unsigned>(key.size()));
    auto* host = dynamic_cast<FRTable*>(m_Engine);
    if (!host)
        return;
    // The sequence is registered whatever it contains, but Key only when it starts with a space or
    // a digit: "1" is registered here, "F5" is not.
    host->RegisterDebugKey(this, sequence, this);
    if (!key.empty() && (key[0] == ' ' || (key[0] >= '0' && key[0] <= '9')))
        host->RegisterDebugKey(this, Key, this);
}

void DebugKeys::Press()
{
    if (!m_ProcessEnabled)
        return;
    EmitSignal(s_pressed);
    // There is no separate release event: "released" follows "pressed" within the same call, and
    // only if something is connected to it.
    if (GetConnectionEntry(unsigned(s_released)) != kUnconnected)
        EmitSignal(s_released);
}

// --- TableDebugInterface

FR_NODE_BEGIN(TableDebugInterface, "TableDebugInterface")
    FR_SLOT("dump", Ondump);
    FR_SLOT("om", Onom);
    FR_SLOT("setPause", OnsetPause);
    FR_SLOT("setGodMode", OnsetGodMode);
    FR_SLOT("pauseToggle", OnpauseToggle);
    FR_SLOT("toggleGodMode", OntoggleGodMode);
    FR_SLOT("setSpeed", OnsetSpeed);
    FR_SLOT("debugSave", OndebugSave);
    FR_SLOT("debugLoad", OndebugLoad);
    FR_SLOT("OMG", OnOMG);
    FR_SLOT("reloadFR", OnreloadFR);
    FR_SLOT("reloadFR_and_LoadLastSave", OnreloadFR_and_LoadLastSave);
    FR_SIGNAL(s_GOD_SaveTheBall, "GOD_SaveTheBall", "Qv::s64");
    FR_SIGNAL(s_GOD_NotSaveTheBall, "GOD_NotSaveTheBall", "Qv::s64");
FR_NODE_END()

void TableDebugInterface::Initialize()
{
    FRTarget::Initialize();
    host = dynamic_cast<FRTable*>(m_Engine);
}

void TableDebugInterface::Onom()
{
    if (host)
        host->StartOpMenu();
}

void TableDebugInterface::OnsetPause(bool on)
{
    if (host)
        host->debugPause = on;
}

void TableDebugInterface::OnsetGodMode(bool on)
{
    if (host)
        host->godMode = on;
}

void TableDebugInterface::OnpauseToggle()
{
    if (!host)
        return;
    host->debugPause = !host->debugPause;
    // The state is dumped on the way into the pause, not when it ends.
    if (host->debugPause)
        host->DumpState();
}

void TableDebugInterface::OntoggleGodMode()
{
    if (host)
        host->godMode = !host->godMode;
}

void TableDebugInterface::OnsetSpeed(float speed)
{
    if (host)
        host->timeScale = speed;
}

void TableDebugInterface::OndebugSave()
{
    if (!host)
        return;
    // The state is written to a new buffer, and snapshot is replaced only after all of it has
    // fitted.
    RCOReference<DataBuffer> next(new DataBuffer(kSnapshotBytes));
    DataBufferIOHandler out(next);
    if (!host->GetStoredState(out, true)) {
        LogElementProblem(*this, "the table state does not fit the debug snapshot; the previous one stays");
        return;
    }
    snapshot = next;
}

void TableDebugInterface::OndebugLoad()
{
    // Until a save has succeeded there is nothing to load, and the table stays as it is.
    if (!host || !snapshot)
        return;
    DataBufferIOHandler in(snapshot);
    host->SetStoredState(in, true);
}
