/*
 * Turns the events of one RTI event class into analytics events, following a configured list of
 * parameters. At load the property setters and SerializeCustom fill the listener. Each entry is
 * checked there against its property's value kind, and the first broken rule is kept until
 * CheckConfiguration logs it and rejects the listener. At run time the subscribed handler leads to
 * OnEvent, which has GetValueFrom read each property and one of the Format functions write its
 * text into a fixed buffer. The run-time path casts properties without checking them again, so it
 * depends on the load checks.
 */
#include "Events/MetricEventListener.h"

#include <cstdint>

#include "AppleFlurryEvent.h"
#include "Events/Vocabulary/EventClass.h"
#include "Events/MetricsLog.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "base/config.h"
#include "base/format.h"
#include "base/ucs2.h"
#include "base/utf8util.h"
#include "string_table.h"

RTI_DEFINE_ABSTRACT_CLASS(cMetricEventListenerBase)
void cMetricEventListenerBase::InitClass(cClassRTIBase*, cMetricEventListenerBase*) {}

RTI_DEFINE_CLASS_WITH(cMetricEventListener, tMetricEventListenerClass)
void cMetricEventListener::InitClass(cClassRTIBase* rti, cMetricEventListener* p)
{
    rti->AddParent<cMetricEventListenerBase>(p);
    rti->AddProperty(RTIProperty("ConcatFirstParam", RTI_MEMBER(p, m_ConcatFirstParam)));
    // Assigning this property runs SetEvent, so reading the key from the configuration also
    // subscribes the listener.
    rti->AddProperty(RTIManualProperty("Event", p, &cMetricEventListener::SetEvent, &cMetricEventListener::GetEvent));
    using Getter = const Qv::String& (cMetricEventListener::*)() const;
    // The null getter is cast to a member pointer type so that the call has a definite getter
    // type; the property can be set but has no getter.
    rti->AddProperty(RTIManualProperty("EventName", p, &cMetricEventListener::SetEventName, Getter(nullptr)));
}

void tMetricEventListenerClass::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node,
                                                cConfigSerializer* serializer)
{
    if (cMetricEventListener* listener = object.Cast<cMetricEventListener>())
        listener->SerializeCustom(node, serializer);
}

namespace {

// The key "<listener path>:ParamList:<entry>:<key>" of a parameter entry.
Qv::EmbeddedString<512> entryKey(const cConfigSerializer* serializer, const Qv::PureString& entry,
                                 const char* key)
{
    Qv::EmbeddedString<512> path;
    path.format("%n:ParamList:%n", serializer ? serializer->GetCurrentPath() : Qv::PureString(), entry);
    Qv::EmbeddedString<512> full;
    if (key)
        full.format("%n:%n", path.view(), Qv::PureString(key));
    else
        full = path;
    return full;
}

// Writes whole UTF-8 characters of the UCS-2 text into out, as many as fit.
template<int N>
void encodeUcs2(const Qv::PureUcs2& text, Qv::EmbeddedString<N>& out)
{
    // The loop first counts how many units fit, so that the encoder is never given a character
    // that would be cut. With N = 256 and 255 bytes counted, a following 0xE9 needs two bytes, 257
    // in all, and is left out whole.
    out.setLength(0);
    if (text.isNull() || text.isEmpty())
        return;
    Qv::s32 units = 0;
    Qv::s32 bytes = 0;
    while (units < text.length()) {
        const Qv::u16 unit = text[units];
        const Qv::s32 size = unit < 0x80 ? 1 : (unit < 0x800 ? 2 : 3);
        if (bytes + size > N)
            break;
        bytes += size;
        ++units;
    }
    const Qv::s32 written = Qv::Utf8Util::encode(text.units(), units, out.buffer(), N);
    // A negative result of the encoder counts as a failure and leaves the text empty.
    out.setLength(written < 0 ? 0 : written);
}

template<class T>
bool isKind(const cRTIProperty* property)
{
    // The match is on the exact template argument: a property of const Qv::String& is not one of
    // Qv::String. A null property gives false.
    return dynamic_cast<const tRTIPropertyBase<T>*>(property) != nullptr;
}

template<class T>
T readProperty(const cRTIProperty* property, cObjectPtr event)
{
    // The cast is unchecked, so T must already be known to be the property's kind, through
    // PropertyHasType at load or isKind just before the call. A wrong T is undefined behaviour.
    return static_cast<const tRTIPropertyBase<T>*>(property)->GetProperty(event);
}

} // namespace

cMetricEventListener::~cMetricEventListener()
{
    // The registered delegate holds a plain pointer to this object, so it has to go before the
    // object does.
    Unsubscribe();
}

void cMetricEventListener::Unsubscribe()
{
    if (m_EventClass) {
        if (tEventEmitterRTIClass::EventType* event = m_EventClass->FindEvent())
            event->UnregisterEventHandler(this);
    }
    m_EventClass = nullptr;
}

void cMetricEventListener::SetEvent(const Qv::String& className)
{
    // Leaving the old class first keeps a second assignment from delivering events of both classes
    // to this listener.
    Unsubscribe();
    // The name is kept even when the lookup fails, so GetEvent returns what was configured while
    // m_EventClass stays null and marks the listener as unusable.
    m_EventClassName = className;
    m_EventClass = EventClassByName(className);
    if (m_EventClass)
        m_EventClass->GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&cMetricEventListener::HandleEvent>(this));
}

void cMetricEventListener::SetEventName(const Qv::String& name)
{
    // The flag is taken from the full length, since the stored name is cut and would no longer
    // show it. A name of 64 bytes passes, one of 65 sets the flag.
    m_EventNameTooLong = name.length() > NameSize;
    m_EventName.set(Qv::PureString(name.chars(), name.length()).sub(0, Utf8PrefixLength(name, NameSize)));
}

// Ranges are for the two integer types only, and the string-table lookup for the three text types.
// An unknown type accepts no format at all.
bool cMetricEventListener::TypeAcceptsFormat(int type, int format)
{
    switch (type) {
    case TypeBool:
    case TypeFloat:
        return format == FormatNumber;
    case TypeInt:
    case TypeInt64:
        return format == FormatNumber || format == FormatDoublingRange || format == FormatLinearRange;
    case TypeStringRef:
    case TypeUcs2:
    case TypeString:
        return format == FormatText || format == FormatStringTableKey;
    default:
        return false;
    }
}

// The kinds accepted here have to match the branches of GetValueFrom. A kind added only here would
// reach a cast to another type there.
bool cMetricEventListener::PropertyHasType(const cRTIProperty* property, int type)
{
    switch (type) {
    case TypeBool:
        return isKind<bool>(property);
    case TypeInt:
        return isKind<int>(property);
    case TypeInt64:
        // long and long long are distinct types in C++ even where both have 64 bits, so each needs
        // its own test.
        return isKind<long long>(property) || isKind<long>(property);
    case TypeFloat:
        return isKind<float>(property);
    case TypeStringRef:
    case TypeString:
        return isKind<const Qv::String&>(property) || isKind<Qv::String>(property) ||
               isKind<Qv::PureString>(property);
    case TypeUcs2:
        return isKind<const Qv::Ucs2&>(property) || isKind<Qv::Ucs2>(property);
    default:
        return false;
    }
}

// The text of m_Fault is also the state: while it is empty the list is read, and once it is set
// SerializeCustom returns at once and CheckConfiguration fails.
void cMetricEventListener::Fault(const Qv::PureString& key, const char* what)
{
    if (m_Fault.isEmpty())
        m_Fault.format("%n: %n", key, Qv::PureString(what));
}

// The integer of a required key of an entry (a constant's value when the
// text names one); false, with the fault kept, when it is missing or no
// integer.
bool cMetricEventListener::ReadInt(const Qv::Config& entry, const char* key, const Qv::PureString& entryName,
                                   cConfigSerializer* serializer, int& out)
{
    const Qv::ConfigNode* node = entry.findNode(Qv::PureString(key));
    if (!node) {
        Fault(entryKey(serializer, entryName, key).view(), "missing");
        return false;
    }
    const Qv::ConfigValue& value = serializer ? serializer->GetValue(node->value) : node->value;
    const Qv::PureString text = value.isText() ? value.getText() : Qv::PureString();
    if (!text.isS32()) {
        Fault(entryKey(serializer, entryName, key).view(), "is no integer");
        return false;
    }
    // The output is written on success only; after a failure the caller's value is unchanged.
    out = text.asS32();
    return true;
}

void cMetricEventListener::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (node.name != "ParamList" || !node.value.isStruct() || !m_Fault.isEmpty())
        return;
    // Properties are looked up in the event class, so "Event" has to be set before the list is
    // read.
    if (!m_EventClass) {
        Qv::EmbeddedString<512> key;
        key.format("%n:ParamList", serializer ? serializer->GetCurrentPath() : Qv::PureString());
        Fault(key.view(), "comes before \"Event\", or \"Event\" names no event class");
        return;
    }
    const Qv::Config& list = *node.value.getStruct();
    for (Qv::s32 i = 0; i < list.getCount(); ++i) {
        const Qv::ConfigNode& child = list.getNode(i);
        // A child that is no structure is skipped without a fault and does not count as a
        // parameter.
        if (!child.value.isStruct())
            continue;
        const Qv::PureString entryName(child.name.chars(), child.name.length());
        if (entryName.length() > NameSize) {
            Fault(entryKey(serializer, entryName, nullptr).view(), "the parameter name is longer than 64 bytes");
            return;
        }
        // Seven entries are let through here whatever m_ConcatFirstParam says, because that key
        // may be read after the list. CheckConfiguration applies the exact limit later; an eighth
        // entry is refused at once.
        if (m_Params.getCount() >= MaxParams + 1) {
            Fault(entryKey(serializer, entryName, nullptr).view(),
                  "more than 6 parameters (7 with \"ConcatFirstParam\")");
            return;
        }
        const Qv::Config& entry = *child.value.getStruct();
        sEventParam param;
        param.m_Name.set(entryName);
        const Qv::ConfigNode* property = entry.findNode(Qv::PureString("Property"));
        if (!property || !property->value.isText()) {
            Fault(entryKey(serializer, entryName, "Property").view(), "missing");
            return;
        }
        // A null result is no fault: the entry is kept, its kind check is skipped, and
        // GetValueFrom gives it an empty text.
        param.m_Property = m_EventClass->GetProperty(property->value.getText());
        int type = 0;
        int format = 0;
        if (!ReadInt(entry, "Type", entryName, serializer, type) ||
            !ReadInt(entry, "Format", entryName, serializer, format))
            return;
        const char* broken = nullptr;
        const char* brokenKey = nullptr;
        // The range is tested on the int, before the cast to 8 bits below, where 260 would turn
        // into 4 and pass as a valid type. It also comes before the format test, which fails for
        // an unknown type and would blame the wrong key.
        if (type < 0 || type > TypeString) {
            broken = "the type is not 0 to 6";
            brokenKey = "Type";
        } else if (!TypeAcceptsFormat(type, format)) {
            broken = "the type does not take this format";
            brokenKey = "Format";
        } else if (param.m_Property && !PropertyHasType(param.m_Property, type)) {
            broken = "the property's value is not of this type";
            brokenKey = "Type";
        }
        if (broken) {
            Fault(entryKey(serializer, entryName, brokenKey).view(), broken);
            return;
        }
        param.m_Type = static_cast<Qv::s8>(type);
        param.m_Format = static_cast<Qv::s8>(format);
        if (format == FormatDoublingRange || format == FormatLinearRange) {
            if (!ReadInt(entry, "Low", entryName, serializer, param.m_Low) ||
                !ReadInt(entry, "High", entryName, serializer, param.m_High))
                return;
            // The linear range divides by this bound, so zero must not get through. Low is not
            // compared with it.
            if (param.m_High <= 0) {
                Fault(entryKey(serializer, entryName, "High").view(), "a range needs a high bound above 0");
                return;
            }
        }
        // An entry is added only after all its checks. Entries added before a later one fails stay
        // in the list, but the fault keeps the listener from being accepted.
        m_Params.add(param);
    }
}

bool cMetricEventListener::CheckConfiguration(const Qv::PureString& fileName, const Qv::PureString& key) const
{
    Qv::EmbeddedString<1024> fault;
    // A fault from the list comes first, so a list read without an event class is reported under
    // "ParamList" and not under "Event".
    if (!m_Fault.isEmpty()) {
        fault = m_Fault;
    } else if (!m_EventClass) {
        fault.format("%n:Event: missing, or names no event class", key);
    } else if (m_EventNameTooLong) {
        fault.format("%n:EventName: longer than 64 bytes", key);
    } else if (m_ConcatFirstParam && m_Params.getCount() == 0) {
        fault.format("%n:ConcatFirstParam: there is no parameter entry to take", key);
    } else if (m_Params.getCount() > MaxParams + (m_ConcatFirstParam ? 1 : 0)) {
        // With seven entries the listener passes if the first goes into the name, leaving six
        // parameters, and fails otherwise.
        fault.format("%n:ParamList: more than 6 parameters (7 with \"ConcatFirstParam\")", key);
    }
    if (fault.isEmpty())
        return true;
    log_metrics.log_(Qv::LogWarning, "metric listener configuration %n: %n; the listener is left out", fileName,
                     fault.view());
    return false;
}

void cMetricEventListener::OnEvent(cObjectPtr event)
{
    ValueString name;
    name.set(m_EventName.view());
    Qv::s32 first = 0;
    if (m_ConcatFirstParam && m_Params.getCount() > 0) {
        ValueString text;
        GetValueFrom(event, m_Params[0], text);
        // The configured name serves as the format pattern: "Level_%n" with a first text of "3"
        // gives "Level_3". Without m_ConcatFirstParam the name is used as it stands and a "%n" in
        // it is not replaced.
        name.format(m_EventName.view(), text.view());
        first = 1;
    }
    AppleFlurryEvent analytics(name.view(), false);
    for (Qv::s32 i = first; i < m_Params.getCount(); ++i) {
        ValueString text;
        GetValueFrom(event, m_Params[i], text);
        const Qv::PureString value = text.view();
        // The parameter is added even when its text is empty, so an entry without a property still
        // appears under its name.
        analytics.AddParam(m_Params[i].m_Name.view(), value);
    }
    analytics.Send();
}

void cMetricEventListener::GetValueFrom(cObjectPtr event, const sEventParam& param, ValueString& out) const
{
    // Clearing first makes every early return below leave an empty text instead of the buffer's
    // old content.
    out.setLength(0);
    const cRTIProperty* property = param.m_Property;
    if (!property)
        return;
    switch (param.m_Type) {
    case TypeBool:
        out.set(Qv::PureString(readProperty<bool>(property, event) ? "TRUE" : "FALSE"));
        return;
    case TypeInt:
        FormatIntParam(param.m_Format, readProperty<int>(property, event), param.m_Low, param.m_High, out);
        return;
    case TypeInt64: {
        const long long value = isKind<long long>(property) ? readProperty<long long>(property, event)
                                                            : static_cast<long long>(readProperty<long>(property, event));
        FormatIntParam(param.m_Format, value, param.m_Low, param.m_High, out);
        return;
    }
    case TypeFloat:
        FormatFloatParam(param.m_Format, readProperty<float>(property, event), 0, 0, out);
        return;
    case TypeStringRef:
    case TypeString:
        if (isKind<const Qv::String&>(property)) {
            const Qv::String& text = readProperty<const Qv::String&>(property, event);
            FormatStringParam(param.m_Format, Qv::PureString(text.chars(), text.length()), out);
        } else if (isKind<Qv::PureString>(property)) {
            // A view of a text the event holds (a table's UTF-8 name).
            FormatStringParam(param.m_Format, readProperty<Qv::PureString>(property, event), out);
        } else {
            // The property returns a temporary here, so it is held in a local while the view
            // passed on points into it. Only the by-value kind is left for this branch, because
            // PropertyHasType admits no other.
            const Qv::String text = readProperty<Qv::String>(property, event);
            FormatStringParam(param.m_Format, Qv::PureString(text.chars(), text.length()), out);
        }
        return;
    case TypeUcs2: {
        // The text is converted into a 256-byte buffer before the format is looked at, so a
        // string-table key is held to that size too.
        ValueString utf8;
        if (isKind<const Qv::Ucs2&>(property))
            encodeUcs2(readProperty<const Qv::Ucs2&>(property, event), utf8);
        else
            encodeUcs2(readProperty<Qv::Ucs2>(property, event), utf8);
        FormatStringParam(param.m_Format, utf8.view(), out);
        return;
    }
    default:
        return;
    }
}

// A value up to and including high prints "low - high", negative values included. With low 0 and
// high 10, the value 35 gives "20 - 40" when doubling (10, 20, 40) and "30 - 40" when linear.
// Upper bounds are inclusive: 20 gives "10 - 20" in both.
void cMetricEventListener::FormatIntParam(Qv::s8 format, long long value, int low, int high, ValueString& out)
{
    if (format == FormatNumber) {
        out.format("%n", Qv::fs64(value));
        return;
    }
    long long lower = low;
    long long upper = high;
    // A high bound of 0 or less would never pass the value; the load refuses
    // it, and a direct call prints the first range.
    if (high > 0 && upper < value) {
        if (format == FormatDoublingRange) {
            // At most 63 doublings.
            while (upper < value) {
                lower = upper;
                if (upper > INT64_MAX - upper) {
                    // The next bound would pass the 64-bit range: the last
                    // range ends at the largest value.
                    upper = INT64_MAX;
                    break;
                }
                upper += upper;
            }
        } else if (format == FormatLinearRange) {
            // The walk in steps of high ends at the first multiple of high at
            // or above the value: (k, k + 1) times high, computed at once.
            const long long steps = (value - 1) / high;
            lower = steps * high;
            // The comparison makes sure that (steps + 1) times high still fits in 64 bits before
            // the sum is formed; otherwise the range ends at the largest value.
            upper = steps < INT64_MAX / high ? lower + high : INT64_MAX;
        }
    }
    out.format("%n - %n", Qv::fs64(lower), Qv::fs64(upper));
}

// The format and the bounds are ignored, since TypeAcceptsFormat admits only the plain number for
// a float.
void cMetricEventListener::FormatFloatParam(Qv::s8, float value, int, int, ValueString& out)
{
    out.format("%n", value);
}

void cMetricEventListener::FormatStringParam(Qv::s8 format, const Qv::PureString& text, ValueString& out)
{
    if (format == FormatStringTableKey) {
        // Without a string table the key itself is not sent in its place; the text is empty.
        if (!StringTable::sInstance) {
            out.setLength(0);
            return;
        }
        encodeUcs2(StringTable::sInstance->getData(text), out);
        return;
    }
    // The cut goes through Utf8PrefixLength, not straight to 256 bytes, so that a multi-byte
    // character is not split at the end.
    out.set(text.sub(0, Utf8PrefixLength(text, ValueSize)));
}
