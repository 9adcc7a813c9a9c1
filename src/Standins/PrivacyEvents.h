#pragma once
// Stand-ins of the privacy-policy events: made and triggered, each records
// its trigger ("cPPAcceptedEvent::Trigger", "cPPRefusedEvent::Trigger"); no
// listener hears them yet.
class cPPAcceptedEvent {
public:
    void Trigger();
};

class cPPRefusedEvent {
public:
    void Trigger();
};
