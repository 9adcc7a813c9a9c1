#pragma once
// The metric event listeners. Every listener derives from
// cMetricEventListenerBase; the metric system builds them from the listener
// configuration and keeps them for the whole run.
//
// cMetricEventListener is the configured one: it subscribes to one event
// class ("Event") and turns each of its events into one analytics event
// named "EventName", with up to six text parameters read from the event's
// RTI properties ("ParamList"). With "ConcatFirstParam" the first entry's
// text takes the place of "%n" in the name instead of becoming a parameter.
//
// An entry of "ParamList" is a structure named after the parameter:
//   Property  an RTI property of the event class
//   Type      0 bool, 1 32-bit integer, 2 64-bit integer, 3 float, 4 text by
//             reference, 5 UCS-2 text, 6 text by value
//   Format    0 the number; 1 a doubling range "low - high"; 2 a linear range
//             (steps of High); 3 the text; 4 the text as a string-table key
//   Low, High the first range (formats 1 and 2; High above 0)
// "Type", "Format", "Low" and "High" may name a constant of the file.
//
// The file comes with the downloadable game configuration: a listener that
// breaks these rules is left out at load with one log line naming the file,
// the key and the rule, so that no listener reads a property through a
// getter of the wrong kind or writes past its buffers; the others load.
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "base/dynamicarray.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

class cRTIProperty;
namespace Qv {
class Config;
}

class cMetricEventListenerBase {
    RTI_DECLARE_ABSTRACT_CLASS(cMetricEventListenerBase)
public:
    virtual ~cMetricEventListenerBase() = default;
    // Called once after the listener has been built; listeners written in
    // code subscribe their handlers here.
    virtual void PostSerialize() {}
};

class cMetricEventListener;

// The class object of cMetricEventListener: configuration keys that are no
// property of the listener go to cMetricEventListener::SerializeCustom.
class tMetricEventListenerClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

class cMetricEventListener : public cMetricEventListenerBase {
    RTI_DECLARE_CLASS_WITH(cMetricEventListener, tMetricEventListenerClass)
public:
    static constexpr int NameSize = 64;
    static constexpr int ValueSize = 256;
    static constexpr int MaxParams = 6;

    enum eType : Qv::s8 {
        TypeBool = 0,
        TypeInt = 1,
        TypeInt64 = 2,
        TypeFloat = 3,
        TypeStringRef = 4,
        TypeUcs2 = 5,
        TypeString = 6,
    };
    enum eFormat : Qv::s8 {
        FormatNumber = 0,
        FormatDoublingRange = 1,
        FormatLinearRange = 2,
        FormatText = 3,
        FormatStringTableKey = 4,
    };

    struct sEventParam {
        Qv::EmbeddedString<NameSize> m_Name;
        cRTIProperty* m_Property = nullptr;
        Qv::s8 m_Type = 0;
        Qv::s8 m_Format = 0;
        Qv::s32 m_Low = 0;
        Qv::s32 m_High = 0;
    };
    using ValueString = Qv::EmbeddedString<ValueSize>;

    cMetricEventListener() = default;
    // Unsubscribes from the event class and frees the parameter list.
    ~cMetricEventListener() override;
    cMetricEventListener(const cMetricEventListener&) = delete;
    cMetricEventListener& operator=(const cMetricEventListener&) = delete;

    virtual void OnEvent(cObjectPtr event);

    // "Event": looks the class up by name, keeps it and subscribes OnEvent
    // to its event (a class of another name before is left).
    void SetEvent(const Qv::String& className);
    const Qv::String& GetEvent() const { return m_EventClassName; }
    // "EventName": copied into the 64-byte name.
    void SetEventName(const Qv::String& name);
    // Reads "ParamList"; every other node is ignored.
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer);
    // The checks that need the whole listener (the event class, the name's
    // length, the number of entries against "ConcatFirstParam") after those
    // of its entries: false, with one log line naming the file, the key and
    // the first rule broken, when the listener must be left out.
    bool CheckConfiguration(const Qv::PureString& fileName, const Qv::PureString& key) const;

    // The entry's text for the event (empty for an entry without property).
    void GetValueFrom(cObjectPtr event, const sEventParam& param, ValueString& out) const;
    static void FormatIntParam(Qv::s8 format, long long value, int low, int high, ValueString& out);
    static void FormatFloatParam(Qv::s8 format, float value, int, int, ValueString& out);
    static void FormatStringParam(Qv::s8 format, const Qv::PureString& text, ValueString& out);

    // Whether the type accepts the format, and whether a property's value
    // kind is the one the type reads.
    static bool TypeAcceptsFormat(int type, int format);
    static bool PropertyHasType(const cRTIProperty* property, int type);

    bool m_ConcatFirstParam = false;
    Qv::EmbeddedString<NameSize> m_EventName;
    // Longer than the name's room: reported by CheckConfiguration.
    bool m_EventNameTooLong = false;
    Qv::DynamicArray<sEventParam> m_Params;
    tEventEmitterRTIClass* m_EventClass = nullptr;
    Qv::String m_EventClassName;

private:
    void HandleEvent(cObjectPtr event) { OnEvent(event); }
    // Keeps the first rule an entry broke ("<key>: <what>"); the entries
    // after it are not read.
    void Fault(const Qv::PureString& key, const char* what);
    bool ReadInt(const Qv::Config& entry, const char* key, const Qv::PureString& entryName,
                 cConfigSerializer* serializer, int& out);

    Qv::EmbeddedString<1024> m_Fault;
    void Unsubscribe();
};
