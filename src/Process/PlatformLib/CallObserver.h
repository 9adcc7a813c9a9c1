#pragma once
// What the program tells an observer about the work it hands to services
// outside itself: one short text per call, such as "SfxManager::playMusic 3"
// or "cApplet::SetPresence RP_TABLE". The program runs without an observer
// (every report is then dropped); the test programs install one that keeps
// the calls, so they can see what a screen, a table or a process did.
// Reports may come from any thread; ids, keys and links are never reported,
// only whether they were given.
#include "base/purestring.h"

namespace PlatformLib {

class CallObserver {
public:
    virtual ~CallObserver();
    // One call's text; called on the reporting thread.
    virtual void OnCall(const Qv::PureString& text) = 0;
};

// The observer that hears every report from now on (null: none, the
// program's default). It must outlive the reports.
void SetCallObserver(CallObserver* observer);
CallObserver* GetCallObserver();

// Hands one call's text to the installed observer; nothing without one.
void ReportCall(const Qv::PureString& text);

} // namespace PlatformLib
