/*
 * Gives each event class object its own heap-allocated event and fires it with an object paired
 * with its run-time class.
 */
#include "GUI/RTISystem/EventEmitter.h"

#include <cstring>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/syserror.h"

tEventEmitterRTIClass::tEventEmitterRTIClass(const Qv::PureString& name, InitClassFunction initClass,
                                             CreateObjectFunction createObject, DestroyObjectFunction destroyObject)
    : tClassRTI(name, initClass, createObject, destroyObject), m_Event(new EventType())
{
}

tEventEmitterRTIClass::~tEventEmitterRTIClass()
{
    // The member is cleared before the delete, so FindEvent already gives null while the event is
    // being destroyed.
    EventType* event = m_Event;
    m_Event = nullptr;
    delete event;
}

void TriggerAppEvent(void* object, cClassRTIBase* classRTI)
{
    // A null class object and a class of another kind both come out of the cast as null, so one
    // test covers them and a missing event.
    tEventEmitterRTIClass* emitter = dynamic_cast<tEventEmitterRTIClass*>(classRTI);
    tEventEmitterRTIClass::EventType* event = emitter ? emitter->FindEvent() : nullptr;
    if (!event) {
        Qv::EmbeddedString<256> text;
        text.format("application event %n: the class has no event source",
                    classRTI ? classRTI->GetName() : Qv::PureString("(no class)"));
        char message[257];
        std::memcpy(message, text.chars(), static_cast<size_t>(text.length()));
        message[text.length()] = '\0';
        Qv::fatalStop(message);
    }
    event->Trigger(cObjectPtr(object, classRTI));
}
