#pragma once
// Stand-in of the social network's metric event until the metric events
// land: a refresh of the social friends that succeeded, with the active
// table and the current screen's name. Its trigger is recorded
// ("cFacebookConnectEvent::Trigger <table> <screen>").
#include "base/purestring.h"
#include "base/qvstring.h"

class cFacebookConnectEvent {
public:
    cFacebookConnectEvent(int tableID, const Qv::PureString& screen) : m_TableID(tableID), m_Screen(screen) {}
    void Trigger();

    int m_TableID;
    Qv::String m_Screen;
};
