/*
 * Defines the events that report entered screens, popups and the main menu opening or closing.
 * InitClass publishes each event's readable properties and its parent, and Trigger hands the
 * object to TriggerAppEvent. The events with a table name store it as UTF-8 when constructed,
 * using the shared encoder below, but look up the wide name and the id when asked.
 */
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"

#include "GUI/GUI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "base/utf8util.h"
#include "table_info_holder.h"

namespace {

// A read-only reflected property: listeners read it, configurations and
// scripts cannot write it.
template<class C, class T, class P>
cRTIProperty* readOnlyProperty(const char* name, P* probe, T (C::*getter)() const)
{
    // Converts the probe to the class that declares the getter, so that the offset belongs to that
    // class even when P derives from it.
    C* declaring = probe;
    return new tManualRTIProperty<C, T>(Qv::PureString(name), cClassRTIBase::MemberOffset(declaring), nullptr,
                                        getter);
}

// Looks the table up anew on each call, so the result follows gActiveTableID. Callers check for
// null.
cTableInfoBase* activeTable()
{
    return gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID).get();
}

} // namespace

// Returns the number of bytes written, 0 for empty text or no room. The callers store this length
// next to the buffer and build their strings from it.
Qv::s32 EncodeWholeCharactersUtf8(const Qv::Ucs2& text, char* buffer, Qv::s32 capacity)
{
    if (text.isEmpty() || capacity <= 0)
        return 0;
    // Whole characters only: count the units whose encoding still fits.
    Qv::s32 units = 0;
    // With a capacity of 4 and three characters of 1, 2 and 2 bytes, the count stops at 3 bytes,
    // since 5 would not fit. Two units are then encoded and the last byte stays unused.
    Qv::s32 bytes = 0;
    while (units < text.length()) {
        const Qv::s32 size = Qv::Utf8Util::encodedSize(text.units() + units, 1);
        if (bytes + size > capacity)
            break;
        bytes += size;
        ++units;
    }
    const Qv::s32 written = Qv::Utf8Util::encode(text.units(), units, buffer, capacity);
    // A negative result from the encoder becomes 0, so the value can serve directly as a length.
    return written < 0 ? 0 : written;
}

RTI_DEFINE_CLASS_WITH(cZoruzozOnEnterScreenEvent, tEventEmitterRTIClass)
void cZoruzozOnEnterScreenEvent::InitClass(cClassRTIBase* rti, cZoruzozOnEnterScreenEvent* p)
{
    rti->AddProperty(readOnlyProperty("ScreenName", p, &cZoruzozOnEnterScreenEvent::GetScreenName));
}
// Derived events repeat this body, so that TriggerAppEvent receives the pointer with the derived
// type.
void cZoruzozOnEnterScreenEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozOnEnterScreenWithTableNameEvent, tEventEmitterRTIClass)
void cZoruzozOnEnterScreenWithTableNameEvent::InitClass(cClassRTIBase* rti,
                                                        cZoruzozOnEnterScreenWithTableNameEvent* p)
{
    // "ScreenName" comes first, from the parent.
    rti->AddParent<cZoruzozOnEnterScreenEvent>(p);
    rti->AddProperty(
        readOnlyProperty("ActiveTableName", p, &cZoruzozOnEnterScreenWithTableNameEvent::GetActiveTableName));
    rti->AddProperty(readOnlyProperty("ActiveTableNameUTF8", p,
                                      &cZoruzozOnEnterScreenWithTableNameEvent::GetActiveTableNameUTF8));
}

cZoruzozOnEnterScreenWithTableNameEvent::cZoruzozOnEnterScreenWithTableNameEvent(const Qv::String& screenName)
    : cZoruzozOnEnterScreenEvent(screenName)
{
    // Without an active table the constructor leaves early and the stored UTF-8 name stays empty.
    const cTableInfoBase* table = activeTable();
    if (!table)
        return;
    m_NameLength = EncodeWholeCharactersUtf8(table->GetName(), m_NameUTF8, NameBytes);
}

void cZoruzozOnEnterScreenWithTableNameEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

Qv::Ucs2 cZoruzozOnEnterScreenWithTableNameEvent::GetActiveTableName() const
{
    // Follows the table active at the time of the call, which may differ from the one whose UTF-8
    // name was stored at construction.
    if (const cTableInfoBase* table = activeTable())
        return table->GetName();
    if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
        return Qv::Ucs2(holder->GetEmptyText());
    return Qv::Ucs2();
}

Qv::s32 cZoruzozOnEnterScreenWithTableNameEvent::GetActiveTableUID() const
{
    const cTableInfoBase* table = activeTable();
    // -1 stands for no active table.
    return table ? table->GetPLTID() : -1;
}

RTI_DEFINE_CLASS_WITH(cZoruzozOnEnterScreenWithParamEvent, tEventEmitterRTIClass)
void cZoruzozOnEnterScreenWithParamEvent::InitClass(cClassRTIBase* rti, cZoruzozOnEnterScreenWithParamEvent* p)
{
    // The parent brings ScreenName, so only Param is added here.
    rti->AddParent<cZoruzozOnEnterScreenEvent>(p);
    rti->AddProperty(readOnlyProperty("Param", p, &cZoruzozOnEnterScreenWithParamEvent::GetParam));
}
void cZoruzozOnEnterScreenWithParamEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozPopupScreenActivatedEvent, tEventEmitterRTIClass)
void cZoruzozPopupScreenActivatedEvent::InitClass(cClassRTIBase* rti, cZoruzozPopupScreenActivatedEvent* p)
{
    // Neither popup event adds a parent, so each registers ScreenName itself.
    rti->AddProperty(readOnlyProperty("ScreenName", p, &cZoruzozPopupScreenActivatedEvent::GetScreenName));
}
void cZoruzozPopupScreenActivatedEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cZoruzozPopupScreenActivatedWithParamsEvent, tEventEmitterRTIClass)
void cZoruzozPopupScreenActivatedWithParamsEvent::InitClass(cClassRTIBase* rti,
                                                            cZoruzozPopupScreenActivatedWithParamsEvent* p)
{
    rti->AddProperty(
        readOnlyProperty("ScreenName", p, &cZoruzozPopupScreenActivatedWithParamsEvent::GetScreenName));
}
void cZoruzozPopupScreenActivatedWithParamsEvent::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

// Opening and closing the root screen carry no properties; the class of the event is the whole
// message.
RTI_DEFINE_CLASS_WITH(cTOVMainMenuRootScreenOpened, tEventEmitterRTIClass)
void cTOVMainMenuRootScreenOpened::InitClass(cClassRTIBase*, cTOVMainMenuRootScreenOpened*) {}
void cTOVMainMenuRootScreenOpened::Trigger()
{
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cTOVMainMenuRootScreenClosed, tEventEmitterRTIClass)
void cTOVMainMenuRootScreenClosed::InitClass(cClassRTIBase*, cTOVMainMenuRootScreenClosed*) {}
void cTOVMainMenuRootScreenClosed::Trigger()
{
    TriggerAppEvent(this, GetClass());
}
