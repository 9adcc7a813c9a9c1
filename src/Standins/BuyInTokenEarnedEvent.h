#pragma once
// Stand-in of the metric event of buy-in tokens earned until the metric
// events take it over: the count of tokens, how they were earned and a
// value (-1 where none applies). Trigger records the call and fires the
// class event, so listeners hear it as they will hear the real event.
#include "GUI/RTISystem/EventEmitter.h"

class cBuyInTokenEarnedEvent {
    RTI_DECLARE_CLASS_WITH(cBuyInTokenEarnedEvent, tEventEmitterRTIClass)
public:
    enum eTypeList : int {
        // A bought pack.
        TypePack = 0,
        // A bought larger pack.
        TypeLargePack = 1,
        // Watching an advertisement.
        TypeAdvertisement = 2,
        // An award (a new high score, a deep-link reward).
        TypeAward = 3,
    };

    cBuyInTokenEarnedEvent() = default;
    cBuyInTokenEarnedEvent(int num, eTypeList type, int value) : m_Num(num), m_Type(type), m_Value(value) {}
    virtual ~cBuyInTokenEarnedEvent() = default;
    void Trigger();

    // "Num" and "Type".
    int m_Num = 0;
    eTypeList m_Type = TypePack;
    int m_Value = -1;
};
