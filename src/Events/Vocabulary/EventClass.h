#pragma once
// The pattern of the game's event classes. The code that witnesses a moment
// constructs an event as a local object and calls Trigger(); the handlers
// registered on exactly that class object run at once, in registration
// order, and the event is gone when Trigger() returns. Handlers registered
// on a base class's class object are not called for a derived class.
//
// The pattern is header-only over the RTI registry: every library may
// declare, trigger and subscribe to events without linking the metric
// system. The class object is an inline static, so it exists once in the
// process whichever libraries include the header.
//
//   class cMyEvent {
//       ZZ_EVENT_CLASS(cMyEvent)
//   public:
//       int m_Count = 0;
//   };
//   inline void cMyEvent::InitClass(cClassRTIBase* rti, cMyEvent* p)
//   {
//       rti->AddProperty(RTIProperty("Count", RTI_MEMBER(p, m_Count)));
//   }
//
// A derived event whose base has its own class object starts its InitClass
// with rti->AddParent<Base>(p): the base's properties are declared on the
// derived class too and IsInstanceOf(base) holds.
//
// Subscribing: cMyEvent::s_ClassRTI.GetEvent().RegisterEventHandler(delegate);
// unsubscribing by object: ...GetEvent().UnregisterEventHandler(listener).
// A listener that knows the class only by name finds it with
// cClassRTIRegistry::GetClass and subscribes on its event (EventClassByName).
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "base/purestring.h"

// Inside the class body: the class object, the three class functions, and
// the virtual GetClass and Trigger. Leaves the access at public.
#define ZZ_EVENT_CLASS(Class)                                                                                          \
    ZZ_EVENT_CLASS_COMMON(Class)                                                                                       \
    virtual void Trigger() { TriggerAppEvent(this, GetClass()); }

// The same with a virtual Trigger that the class defines itself.
#define ZZ_EVENT_CLASS_OWN_TRIGGER(Class)                                                                              \
    ZZ_EVENT_CLASS_COMMON(Class)                                                                                       \
    virtual void Trigger();

// What both forms share.
#define ZZ_EVENT_CLASS_COMMON(Class)                                                                                   \
    ZZ_EVENT_CLASS_OBJECT(Class)                                                                                       \
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }

// The class object of an event class and its making and unmaking, without
// GetClass (a class below another event class overrides it).
#define ZZ_EVENT_CLASS_OBJECT(Class)                                                                                   \
public:                                                                                                                \
    static void InitClass(cClassRTIBase* classRTI, Class* probe);                                                      \
    static cObjectPtr CreateObject() { return cObjectPtr(new Class, &s_ClassRTI); }                                    \
    static void DestroyObject(cObjectPtr& object)                                                                      \
    {                                                                                                                  \
        if (object.m_Object)                                                                                           \
            delete static_cast<Class*>(object.m_Object);                                                               \
        object = cObjectPtr();                                                                                         \
    }                                                                                                                  \
    inline static tEventEmitterRTIClass s_ClassRTI{Qv::PureString(#Class), &RTIInitClassOf<Class>,                     \
                                                   &Class::CreateObject, &Class::DestroyObject};

// An event class without properties of its own.
#define ZZ_EVENT_CLASS_NO_PROPERTIES(Class)                                                                            \
    inline void Class::InitClass(cClassRTIBase*, Class*) {}

// A whole event class without fields or properties.
#define ZZ_PLAIN_EVENT_CLASS(Class)                                                                                    \
    class Class {                                                                                                      \
        ZZ_EVENT_CLASS(Class)                                                                                          \
    public:                                                                                                            \
        virtual ~Class() = default;                                                                                    \
    };                                                                                                                 \
    ZZ_EVENT_CLASS_NO_PROPERTIES(Class)

// A whole event class that adds nothing to its base event class but its own
// class object (the base's properties are declared on it too).
#define ZZ_DERIVED_EVENT_CLASS(Class, Base)                                                                            \
    class Class : public Base {                                                                                        \
        ZZ_EVENT_CLASS(Class)                                                                                          \
    };                                                                                                                 \
    inline void Class::InitClass(cClassRTIBase* rti, Class* p) { rti->AddParent<Base>(p); }

// The event class object registered under that name, or null when no class
// of that name is registered or the class is no event class.
inline tEventEmitterRTIClass* EventClassByName(const Qv::PureString& name)
{
    return dynamic_cast<tEventEmitterRTIClass*>(cClassRTIRegistry::GetInstance()->GetClass(name));
}
