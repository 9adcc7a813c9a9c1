#pragma once
// Application events: small objects that announce what happened (a table
// download started, the game server signed the player in) to whoever listens,
// without knowing the listeners. Each event class has a static class object
// that carries the class's event; Trigger builds a typed reference to the
// event object with its run-time class and fires that event with it. The
// handlers run at once, in registration order; the reference is valid only
// during the call.
//
//   class cMyEvent {
//       RTI_DECLARE_CLASS_WITH(cMyEvent, tEventEmitterRTIClass)
//   public:
//       virtual ~cMyEvent() = default;
//       void Trigger() { TriggerAppEvent(this, GetClass()); }
//   };
//   RTI_DEFINE_CLASS_WITH(cMyEvent, tEventEmitterRTIClass)
//
// Listeners register a Qv::Delegate<void(cObjectPtr)> on
// cMyEvent::s_ClassRTI.GetEvent().
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"

// The class object of an event class: a concrete class with its event.
class tEventEmitterRTIClass : public tClassRTI {
public:
    using EventType = PlatformLib::Event<void(cObjectPtr)>;

    tEventEmitterRTIClass(const Qv::PureString& name, InitClassFunction initClass, CreateObjectFunction createObject,
                          DestroyObjectFunction destroyObject);
    ~tEventEmitterRTIClass() override;

    EventType& GetEvent() { return *m_Event; }
    // Null once the class object is gone (at exit).
    EventType* FindEvent() { return m_Event; }

private:
    EventType* m_Event;
};

// Fires the class's event with (object, class). A class without an event
// (not an event class, or its class object already destroyed) is an orderly
// fatal stop naming the class.
void TriggerAppEvent(void* object, cClassRTIBase* classRTI);
