#pragma once
// The player's answer in the buy-in popup offered when the last ball is
// lost (0 watch an advertisement, 1 buy in with tokens, 2 closed without
// buying in), with what stood at that moment: the active table, the running
// score, whether a rewarded advertisement could be shown, the language and
// the postfix of the popup's message keys. The popup fires it; the metric
// library's product listener makes its telemetry.
#include "Events/Vocabulary/EventClass.h"
#include "base/qvstring.h"

class cBuyInScreenResponse {
    ZZ_EVENT_CLASS(cBuyInScreenResponse)
public:
    cBuyInScreenResponse() = default;
    // Reads the table, the score, the ad system (without a report), the
    // language and the postfix now.
    cBuyInScreenResponse(int response, int second);
    virtual ~cBuyInScreenResponse() = default;

    int m_Response = 0;
    int m_TableID = 0;
    long long m_Score = 0;
    int m_RewardedAdAvailable = 0;
    int m_Second = 0;
    Qv::String m_LanguageCode;
    Qv::String m_MessageKeyPostfix;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cBuyInScreenResponse)
