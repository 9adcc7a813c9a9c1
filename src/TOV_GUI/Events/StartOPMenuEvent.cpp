/*
 * Tells listeners which table's operator menu was opened. The constructor copies the running
 * table's name as UTF-8, while GetActiveTableName and GetTableUID ask for the running table at
 * each call, so their answers can change during the event's life.
 */
#include "TOV_GUI/Events/StartOPMenuEvent.h"

#include "GUI/GUI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "table_info.h"
#include "table_info_holder.h"

namespace {

// Null both without a game object and without a running table, so callers need a single check.
const TableInfo* runningTable()
{
    const cRunningTableGame* game = cRunningTableGame::Get();
    return game ? game->GetRunningTableInfo() : nullptr;
}

} // namespace

RTI_DEFINE_CLASS_WITH(cZoruzozStartOPMenuEvent, tEventEmitterRTIClass)
void cZoruzozStartOPMenuEvent::InitClass(cClassRTIBase* rti, cZoruzozStartOPMenuEvent* p)
{
    // Read-only: listeners read them, configurations and scripts cannot
    // write them.
    const int offset = cClassRTIBase::MemberOffset(p);
    // The null argument is the setter's place, which makes the property read-only.
    rti->AddProperty(new tManualRTIProperty<cZoruzozStartOPMenuEvent, Qv::Ucs2>(
        Qv::PureString("ActiveTableName"), offset, nullptr, &cZoruzozStartOPMenuEvent::GetActiveTableName));
    rti->AddProperty(new tManualRTIProperty<cZoruzozStartOPMenuEvent, Qv::PureString>(
        Qv::PureString("ActiveTableNameUTF8"), offset, nullptr, &cZoruzozStartOPMenuEvent::GetActiveTableNameUTF8));
}

cZoruzozStartOPMenuEvent::cZoruzozStartOPMenuEvent()
{
    // Without a table the length stays 0 and the UTF-8 name is empty.
    if (const TableInfo* table = runningTable())
        m_NameLength = EncodeWholeCharactersUtf8(table->name, m_NameUTF8, NameBytes);
}

Qv::Ucs2 cZoruzozStartOPMenuEvent::GetActiveTableName() const
{
    if (const TableInfo* table = runningTable())
        return table->name;
    if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
        return Qv::Ucs2(holder->GetEmptyText());
    return Qv::Ucs2();
}

Qv::s32 cZoruzozStartOPMenuEvent::GetTableUID() const
{
    const TableInfo* table = runningTable();
    if (!table)
        return -1;
    // The shared pointer holds the entry while its id is read.
    if (const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(table->contextId))
        return entry->GetPLTID();
    return table->PITid;
}

void cZoruzozStartOPMenuEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}
