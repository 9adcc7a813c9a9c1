#pragma once
// The analytics event of buy-in tokens the player earned, until the metric
// events have it, with the name the real one will have. Trigger records
// "cBuyInTokenEarnedEvent <count> <type> <value>" (Standins::recordCall)
// and fires the class's event.
#include "Events/EventClass.h"

class cBuyInTokenEarnedEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cBuyInTokenEarnedEvent)
public:
    // How the tokens were earned: a pack bought, the larger pack of an offer.
    enum eTypeList : int { TypePurchase = 0, TypeLargerPack = 1 };

    cBuyInTokenEarnedEvent() = default;
    cBuyInTokenEarnedEvent(int num, eTypeList type, int value) : m_Num(num), m_Type(int(type)), m_Value(value) {}
    virtual ~cBuyInTokenEarnedEvent() = default;

    int m_Num = 0;
    int m_Type = TypePurchase;
    int m_Value = -1;
};
inline void cBuyInTokenEarnedEvent::InitClass(cClassRTIBase* rti, cBuyInTokenEarnedEvent* p)
{
    rti->AddProperty(RTIProperty("Num", RTI_MEMBER(p, m_Num)));
    rti->AddProperty(RTIProperty("Type", RTI_MEMBER(p, m_Type)));
}
