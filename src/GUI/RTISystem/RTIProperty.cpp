/*
 * Turns configuration text and script values into property values, and reports the uses a property
 * does not take. A typed property picks the overload for its value type. On true it passes the
 * result to SetProperty; on false it calls one of the two reporting functions and the member is
 * left alone. Configuration trouble becomes a warning in the log, while script trouble becomes an
 * error in the calling script. Object pointers go another way: inline objects are stored at once,
 * named ones when the serializer resolves its references.
 */
#include "GUI/RTISystem/RTIProperty.h"

#include <cstring>

#include "base/format.h"
#include "base/istring.h"
#include "base/log.h"

// ---------------------------------------------------------------------------
// Rejected uses

namespace {

Qv::PureString RTIClassName(cObjectPtr object)
{
    // The class may be null here, and the messages must still be built then.
    return object.m_Class ? object.m_Class->GetName() : Qv::PureString("?");
}

} // namespace

int RTIScriptError(SQVM* vm, const char* what, const Qv::PureString& name, cObjectPtr object)
{
    Qv::EmbeddedString<512> text;
    text.format("script binding: scripts cannot %n the property '%n' of class '%n'", what, name,
                RTIClassName(object));
    // One byte more than the text can hold, for the terminator added below. Squirrel makes its own
    // string of the error, so a local buffer is enough.
    char error[513];
    std::memcpy(error, text.chars(), static_cast<std::size_t>(text.length()));
    error[text.length()] = '\0';
    return sq_throwerror(vm, error);
}

void RTIConfigValueRejected(const char* what, const Qv::PureString& text, const Qv::PureString& name,
                            cObjectPtr object)
{
    // Leaves before the formatting when the channel does not show warnings.
    if (log_rti.getEffectiveLevel() > Qv::LogWarning)
        return;
    Qv::EmbeddedString<512> line;
    line.format("configuration: the value '%n' of '%n' of class '%n' %n", text, name, RTIClassName(object), what);
    // The finished line goes in as an argument, not as the format, because it holds configuration
    // text that may contain percent signs.
    log_rti.log_(Qv::LogWarning, "%n", line.view());
}

// ---------------------------------------------------------------------------
// Conversions from configuration text

namespace {

// The caller passes the matching test and conversion of the text class, for instance isU32 with
// asU32. The value is written only after the test has passed, which is what lets callers rely on
// false meaning unchanged.
template<class T, class R>
bool RTIParse(const Qv::PureString& text, T& value, bool (Qv::PureString::*is)() const,
              R (Qv::PureString::*as)() const)
{
    if (!(text.*is)())
        return false;
    value = static_cast<T>((text.*as)());
    return true;
}

using S = Qv::PureString;

} // namespace

// The cast to bool makes every number but 0 true, so "2" and "-1" both give true.
bool RTIValueFromText(const S& text, bool& value) { return RTIParse(text, value, &S::isS32, &S::asS32); }
// The test covers the 32-bit range, not the member's: "300" passes and is stored as 300 - 256 =
// 44. The other 8-bit and 16-bit overloads narrow in the same way.
bool RTIValueFromText(const S& text, signed char& value) { return RTIParse(text, value, &S::isS32, &S::asS32); }
bool RTIValueFromText(const S& text, unsigned char& value) { return RTIParse(text, value, &S::isU32, &S::asU32); }
bool RTIValueFromText(const S& text, short& value) { return RTIParse(text, value, &S::isS32, &S::asS32); }
bool RTIValueFromText(const S& text, unsigned short& value) { return RTIParse(text, value, &S::isU32, &S::asU32); }
bool RTIValueFromText(const S& text, int& value) { return RTIParse(text, value, &S::isS32, &S::asS32); }
bool RTIValueFromText(const S& text, unsigned int& value) { return RTIParse(text, value, &S::isU32, &S::asU32); }
// Parsed as 64 bits and then cast, because the width of long differs between platforms.
bool RTIValueFromText(const S& text, long& value) { return RTIParse(text, value, &S::isS64, &S::asS64); }
bool RTIValueFromText(const S& text, unsigned long& value) { return RTIParse(text, value, &S::isU64, &S::asU64); }
bool RTIValueFromText(const S& text, long long& value) { return RTIParse(text, value, &S::isS64, &S::asS64); }
bool RTIValueFromText(const S& text, unsigned long long& value)
{
    return RTIParse(text, value, &S::isU64, &S::asU64);
}
bool RTIValueFromText(const S& text, float& value) { return RTIParse(text, value, &S::isFloat, &S::asFloat); }
// Any text is accepted, so a string property never reaches the "is no number" warning.
bool RTIValueFromText(const Qv::PureString& text, Qv::String& value)
{
    value = text;
    return true;
}

bool RTIValueFromText(const Qv::PureString& text, Qv::PureString& value)
{
    // The configuration is released after the build: keep an interned copy,
    // which lives as long as the process (equal texts share it).
    if (text.isNull()) {
        // A null text stays a null view and is not put into the repository.
        value = Qv::PureString();
        return true;
    }
    const char* chars = Qv::istringRepository.add(text.chars(), text.length());
    value = Qv::PureString(chars, text.length());
    return true;
}

bool RTIValueFromText(const Qv::PureString& text, Qv::Ucs2& value)
{
    // A text that cannot be taken leaves an empty value. The result is still true, so the property
    // is set to the empty text instead of keeping its old one.
    if (!value.set(text.chars(), text.length()))
        value.set(static_cast<const Qv::u16*>(nullptr), 0);
    return true;
}

// ---------------------------------------------------------------------------
// Script writes

bool RTIValueFromSQStack(SQVM* vm, int index, bool& value)
{
    value = PopBoolFromSQStack(vm, index);
    return true;
}
bool RTIValueFromSQStack(SQVM* vm, int index, signed char& value)
{
    // Narrowed without a range test, like the configuration text: a script's 300 arrives as 44.
    value = static_cast<signed char>(PopIntFromSQStack(vm, index));
    return true;
}
bool RTIValueFromSQStack(SQVM* vm, int index, unsigned char& value)
{
    // Negative script integers wrap around, so -1 is stored as 255.
    value = static_cast<unsigned char>(PopIntFromSQStack(vm, index));
    return true;
}
bool RTIValueFromSQStack(SQVM* vm, int index, short& value)
{
    value = static_cast<short>(PopIntFromSQStack(vm, index));
    return true;
}
bool RTIValueFromSQStack(SQVM* vm, int index, unsigned short& value)
{
    value = static_cast<unsigned short>(PopIntFromSQStack(vm, index));
    return true;
}
bool RTIValueFromSQStack(SQVM* vm, int index, int& value)
{
    value = PopIntFromSQStack(vm, index);
    return true;
}
bool RTIValueFromSQStack(SQVM* vm, int index, unsigned int& value)
{
    // Script integers are signed, so a script reaches the upper half of the range with negative
    // numbers: -1 becomes 4294967295.
    value = static_cast<unsigned int>(PopIntFromSQStack(vm, index));
    return true;
}
// Script integers are 32-bit: scripts do not write 64-bit properties.
bool RTIValueFromSQStack(SQVM*, int, long&) { return false; }
// The false makes PopFromSQStack of the typed property raise the "write" script error before
// SetProperty is called.
bool RTIValueFromSQStack(SQVM*, int, unsigned long&) { return false; }
bool RTIValueFromSQStack(SQVM*, int, long long&) { return false; }
bool RTIValueFromSQStack(SQVM*, int, unsigned long long&) { return false; }
bool RTIValueFromSQStack(SQVM* vm, int index, float& value)
{
    value = PopFloatFromSQStack(vm, index);
    return true;
}
bool RTIValueFromSQStack(SQVM* vm, int index, Qv::String& value)
{
    value = PopStringFromSQStack(vm, index);
    return true;
}
bool RTIValueFromSQStack(SQVM* vm, int index, Qv::PureString& value)
{
    // The VM's string may go away after the call: an interned copy.
    return RTIValueFromText(PopStringFromSQStack(vm, index), value);
}
// UCS-2 texts do not pass between scripts and the program.
bool RTIValueFromSQStack(SQVM*, int, Qv::Ucs2&) { return false; }
// Serves typed properties whose value is a cObjectPtr. Properties built on cObjPtrBaseRTIProperty
// do not come here: they keep the base's write error.
bool RTIValueFromSQStack(SQVM* vm, int index, cObjectPtr& value)
{
    value = PopObjectFromSQStack(vm, index);
    return true;
}

// ---------------------------------------------------------------------------
// cRTIProperty

cRTIProperty::~cRTIProperty() = default;

// Reached by the kinds that do not override it, such as arrays and functions.
int cRTIProperty::PushToSQStack(SQVM* vm, cObjectPtr object) { return RTIScriptError(vm, "read", m_Name, object); }

int cRTIProperty::PopFromSQStack(SQVM* vm, cObjectPtr object)
{
    return RTIScriptError(vm, "write", m_Name, object);
}

// ---------------------------------------------------------------------------
// cObjPtrBaseRTIProperty

void cObjPtrBaseRTIProperty::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node,
                                           cConfigSerializer* serializer)
{
    // An inline object exists as soon as CreateObject returns, so it is stored now. A named one
    // may be defined later in the file, so only its path is recorded and the member keeps its
    // present value until ResolveReference.
    if (node.value.isStruct())
        SetObjPtrProperty(object, serializer->CreateObject(node));
    else
        serializer->AddReference(object, this, node.value.getText());
}

// The target is null when the path named no object. It is still passed on, so the pointer is then
// set to null.
void cObjPtrBaseRTIProperty::ResolveReference(cObjectPtr object, cObjectPtr target)
{
    SetObjPtrProperty(object, target);
}

// ---------------------------------------------------------------------------
// cRTIFunctionProperty

void cRTIFunctionProperty::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer*)
{
    // Nothing is written to the object, and the build goes on with the next key.
    RTIConfigValueRejected("names a script function and is ignored", node.value.getText(), m_Name, object);
}
