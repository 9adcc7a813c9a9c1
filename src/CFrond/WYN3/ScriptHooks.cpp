/*
 * Turns slot calls into reads and writes of a shared integer store, and relays calls between
 * paired nodes. UserPropertyInt goes through its static interface for every access, falling back
 * on DefaultValue where the store has no entry; it keeps no copy of the stored value. ExternalSlot
 * emits straight on its partner's signals, so both nodes hold raw pointers to each other. Pair and
 * the two destructors keep those pointers mutual, which the relaying slots depend on.
 */
#include "CFrond/WYN3/ScriptHooks.h"

#include "CFrond/Common/FRDeclare.h"

namespace {

// The low 32 bits, as the store keeps them.
int Low32(Qv::s64 value)
{
    // Going through unsigned types drops the high bits without a signed overflow: 4294967301
    // becomes 5, and 4294967295 becomes -1.
    return static_cast<int>(static_cast<Qv::u32>(static_cast<Qv::u64>(value)));
}

} // namespace

// --- Booster

FR_NODE_BEGIN(Booster, "Booster")
    desc.m_MinVersion = 20;
    FR_PROP(BoosterID, FRInt64PVP, 0, 2);
    FR_SLOT("Get", SlotHandlerGet);
    FR_SIGNAL(s_Value, "Value", "Qv::s64");
FR_NODE_END()

void Booster::SlotHandlerGet()
{
    EmitSignal(s_Value, m_Value);
}

// --- UserPropertyInt

FR_NODE_BEGIN(UserPropertyInt, "UserPropertyInt")
    desc.m_MinVersion = 31;
    FR_PROP(PropertyName, FRStringPVP, "", 2);
    FR_PROP(DefaultValue, FRInt64PVP, 0, 2);
    FR_SLOT("SetDefault", SlotHandlerSetDefault);
    FR_SLOT("Get", OnGet);
    FR_SLOT("Set", OnSet);
    FR_SLOT("Inc", OnInc);
    FR_SIGNAL(s_Value, "Value", "Qv::s64");
FR_NODE_END()

void UserPropertyInt::OnGet()
{
    int stored = 0;
    // The default is emitted uncut, while SetDefault stores its low half. With a DefaultValue of
    // 4294967301, "Get" emits that number while the name is missing, and 5 once the default is
    // stored.
    const Qv::s64 value = m_Interface && m_Interface->Get(PropertyName, stored) ? Qv::s64(stored) : DefaultValue;
    EmitSignal(s_Value, value);
}

void UserPropertyInt::OnSet(const Qv::s64& value)
{
    if (m_Interface)
        m_Interface->Set(PropertyName, Low32(value));
}

void UserPropertyInt::SlotHandlerSetDefault()
{
    if (m_Interface)
        m_Interface->Set(PropertyName, Low32(DefaultValue));
}

void UserPropertyInt::OnInc()
{
    if (!m_Interface)
        return;
    int stored = 0;
    // A missing name counts from the default, so a DefaultValue of 10 stores 11 on the first call.
    const int base = m_Interface->Get(PropertyName, stored) ? stored : Low32(DefaultValue);
    // Wraps at the 32-bit limit as the store's int does.
    m_Interface->Set(PropertyName, static_cast<int>(static_cast<Qv::u32>(base) + 1u));
}

// --- ExternalSlot, ExternalSignal

FR_NODE_BEGIN(ExternalSlot, "ExternalSlot")
    desc.m_MinVersion = 34;
    FR_SLOT("Void", OnVoid);
    FR_SLOT("Boolean", OnBoolean);
    FR_SLOT("Int", OnInt);
    FR_SLOT("Float", OnFloat);
    FR_SLOT("String", OnString);
FR_NODE_END()

ExternalSlot::~ExternalSlot()
{
    // The partner would otherwise keep a pointer to a destroyed node. The back link is compared
    // first so that a partner paired elsewhere is left alone.
    if (m_Partner && m_Partner->m_Partner == this)
        m_Partner->m_Partner = nullptr;
}

void ExternalSlot::Pair(ExternalSlot* slot, ExternalSignal* signal)
{
    if (slot) {
        // Old links are cut before new ones are made. If slot A is paired with signal X and slot B
        // with Y, Pair(A, Y) clears the links of X and B, then joins A and Y.
        if (slot->m_Partner && slot->m_Partner->m_Partner == slot)
            slot->m_Partner->m_Partner = nullptr;
        slot->m_Partner = signal;
    }
    if (signal) {
        if (signal->m_Partner && signal->m_Partner->m_Partner == signal)
            signal->m_Partner->m_Partner = nullptr;
        signal->m_Partner = slot;
    }
}

void ExternalSlot::OnVoid()
{
    if (m_Partner)
        m_Partner->EmitSignal(ExternalSignal::s_Void);
}

void ExternalSlot::OnBoolean(const bool& value)
{
    if (m_Partner)
        m_Partner->EmitSignal(ExternalSignal::s_Boolean, value);
}

void ExternalSlot::OnInt(const Qv::s64& value)
{
    if (m_Partner)
        m_Partner->EmitSignal(ExternalSignal::s_Int, value);
}

void ExternalSlot::OnFloat(const float& value)
{
    if (m_Partner)
        m_Partner->EmitSignal(ExternalSignal::s_Float, value);
}

void ExternalSlot::OnString(const FRUcs2& value)
{
    if (m_Partner)
        m_Partner->EmitSignal(ExternalSignal::s_String, value);
}

FR_NODE_BEGIN(ExternalSignal, "ExternalSignal")
    desc.m_MinVersion = 34;
    FR_SIGNAL(s_Void, "Void", "void");
    FR_SIGNAL(s_Boolean, "Boolean", "bool");
    FR_SIGNAL(s_Int, "Int", "Qv::s64");
    FR_SIGNAL(s_Float, "Float", "float");
    FR_SIGNAL(s_String, "String", "FRUcs2");
FR_NODE_END()

ExternalSignal::~ExternalSignal()
{
    if (m_Partner && m_Partner->m_Partner == this)
        m_Partner->m_Partner = nullptr;
}
