#pragma once
// Stand-in of the program's own video-advertisement provider until the
// advertisement clients exist: ShowVideo opens the advertisement (its
// video and page come from the advertisement's settings, not from the
// address), OnAdFinished hears that it has closed.
#include "base/purestring.h"

class cAdProviderQan {
public:
    void ShowVideo(const Qv::PureString& address);
    void OnAdFinished();

    // How often an advertisement has closed.
    int GetFinishedCount() const { return m_FinishedCount; }

private:
    int m_FinishedCount = 0;
};
