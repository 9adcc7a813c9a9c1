/*
 * Keeps one reading of the king and counts how often that reading was replaced, so a reader can
 * compare counters instead of fields. An update request leaves the reading alone.
 */
#include "Standins/KingInfoHolder.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

void ZoruzozKingInfoHolder::UpdateIfNeed(float maxAge)
{
    ++m_UpdateRequests;
    Qv::EmbeddedString<64> text;
    // The age is cut to whole seconds in the text: 2.9 is recorded as 2.
    text.format("ZoruzozKingInfoHolder::UpdateIfNeed %n", Qv::fs32(int(maxAge)));
    Standins::recordCall(text.view());
}

void ZoruzozKingInfoHolder::SetForTest(int state, const PlatformLib::OnlineID& king, const Qv::PureUcs2& name,
                                       long long score, const Qv::SharedPointer<FriendsLBNode>& node)
{
    m_State = state;
    m_KingID = king;
    m_KingName.set(name);
    m_KingScore = score;
    m_Node = node;
    ++m_ChangeCounter;
}

void ZoruzozKingInfoHolder::ResetForTest()
{
    m_State = StateOffline;
    m_KingID = PlatformLib::OnlineID();
    m_KingName.set(Qv::PureUcs2());
    m_KingScore = 0;
    m_Node = Qv::SharedPointer<FriendsLBNode>();
    m_UpdateRequests = 0;
    // Raised, not zeroed like the request count, so that a reader holding an older value still
    // notices the reset.
    ++m_ChangeCounter;
}
