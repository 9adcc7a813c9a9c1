#include "GUI/RTISystem/RTIProperty.h"

#include "base/format.h"
#include "base/istring.h"
#include "base/syserror.h"

// ---------------------------------------------------------------------------
// Fatal uses

void RTIPropertyFatal(const char* what, const Qv::PureString& name)
{
    Qv::EmbeddedString<255> reason;
    reason.format("%n: %n", what, name);
    char text[256];
    for (Qv::s32 i = 0; i < reason.length(); ++i)
        text[i] = reason[i];
    text[reason.length()] = '\0';
    Qv::fatalStop(text);
}

// ---------------------------------------------------------------------------
// Conversions from configuration text. The as-parsers stop the system on a
// text that is no number.

void RTIValueFromText(const Qv::PureString& text, bool& value) { value = text.asS32() != 0; }
void RTIValueFromText(const Qv::PureString& text, signed char& value)
{
    value = static_cast<signed char>(text.asS32());
}
void RTIValueFromText(const Qv::PureString& text, unsigned char& value)
{
    value = static_cast<unsigned char>(text.asU32());
}
void RTIValueFromText(const Qv::PureString& text, short& value) { value = static_cast<short>(text.asS32()); }
void RTIValueFromText(const Qv::PureString& text, unsigned short& value)
{
    value = static_cast<unsigned short>(text.asU32());
}
void RTIValueFromText(const Qv::PureString& text, int& value) { value = text.asS32(); }
void RTIValueFromText(const Qv::PureString& text, unsigned int& value) { value = text.asU32(); }
void RTIValueFromText(const Qv::PureString& text, long& value) { value = text.asS64(); }
void RTIValueFromText(const Qv::PureString& text, unsigned long& value) { value = text.asU64(); }
void RTIValueFromText(const Qv::PureString& text, long long& value) { value = text.asS64(); }
void RTIValueFromText(const Qv::PureString& text, unsigned long long& value) { value = text.asU64(); }
void RTIValueFromText(const Qv::PureString& text, float& value) { value = text.asFloat(); }
void RTIValueFromText(const Qv::PureString& text, Qv::String& value) { value = text; }

void RTIValueFromText(const Qv::PureString& text, Qv::PureString& value)
{
    // The configuration is released after the build: keep an interned copy,
    // which lives as long as the process (equal texts share it).
    if (text.isNull()) {
        value = Qv::PureString();
        return;
    }
    const char* chars = Qv::istringRepository.add(text.chars(), text.length());
    value = Qv::PureString(chars, text.length());
}

void RTIValueFromText(const Qv::PureString& text, Qv::Ucs2& value)
{
    if (!value.set(text.chars(), text.length()))
        value.set(static_cast<const Qv::u16*>(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Script writes

void RTIValueFromSQStack(SQVM* vm, int index, bool& value, const Qv::PureString&)
{
    value = PopBoolFromSQStack(vm, index);
}
void RTIValueFromSQStack(SQVM* vm, int index, signed char& value, const Qv::PureString&)
{
    value = static_cast<signed char>(PopIntFromSQStack(vm, index));
}
void RTIValueFromSQStack(SQVM* vm, int index, unsigned char& value, const Qv::PureString&)
{
    value = static_cast<unsigned char>(PopIntFromSQStack(vm, index));
}
void RTIValueFromSQStack(SQVM* vm, int index, short& value, const Qv::PureString&)
{
    value = static_cast<short>(PopIntFromSQStack(vm, index));
}
void RTIValueFromSQStack(SQVM* vm, int index, unsigned short& value, const Qv::PureString&)
{
    value = static_cast<unsigned short>(PopIntFromSQStack(vm, index));
}
void RTIValueFromSQStack(SQVM* vm, int index, int& value, const Qv::PureString&)
{
    value = PopIntFromSQStack(vm, index);
}
void RTIValueFromSQStack(SQVM* vm, int index, unsigned int& value, const Qv::PureString&)
{
    value = static_cast<unsigned int>(PopIntFromSQStack(vm, index));
}
void RTIValueFromSQStack(SQVM*, int, long&, const Qv::PureString& name)
{
    RTIPropertyFatal("script binding: scripts cannot write the 64-bit property", name);
}
void RTIValueFromSQStack(SQVM*, int, unsigned long&, const Qv::PureString& name)
{
    RTIPropertyFatal("script binding: scripts cannot write the 64-bit property", name);
}
void RTIValueFromSQStack(SQVM*, int, long long&, const Qv::PureString& name)
{
    RTIPropertyFatal("script binding: scripts cannot write the 64-bit property", name);
}
void RTIValueFromSQStack(SQVM*, int, unsigned long long&, const Qv::PureString& name)
{
    RTIPropertyFatal("script binding: scripts cannot write the 64-bit property", name);
}
void RTIValueFromSQStack(SQVM* vm, int index, float& value, const Qv::PureString&)
{
    value = PopFloatFromSQStack(vm, index);
}
void RTIValueFromSQStack(SQVM* vm, int index, Qv::String& value, const Qv::PureString&)
{
    value = PopStringFromSQStack(vm, index);
}
void RTIValueFromSQStack(SQVM* vm, int index, Qv::PureString& value, const Qv::PureString&)
{
    // The VM's string may go away after the call: an interned copy.
    RTIValueFromText(PopStringFromSQStack(vm, index), value);
}
void RTIValueFromSQStack(SQVM*, int, Qv::Ucs2&, const Qv::PureString& name)
{
    RTIPropertyFatal("script binding: scripts cannot write the UCS-2 property", name);
}
void RTIValueFromSQStack(SQVM* vm, int index, cObjectPtr& value, const Qv::PureString&)
{
    value = PopObjectFromSQStack(vm, index);
}

// ---------------------------------------------------------------------------
// cRTIProperty

cRTIProperty::~cRTIProperty() = default;

int cRTIProperty::PushToSQStack(SQVM*, cObjectPtr)
{
    RTIPropertyFatal("script binding: scripts cannot read the property", m_Name);
}

int cRTIProperty::PopFromSQStack(SQVM*, cObjectPtr)
{
    RTIPropertyFatal("script binding: scripts cannot write the property", m_Name);
}

// ---------------------------------------------------------------------------
// cObjPtrBaseRTIProperty

void cObjPtrBaseRTIProperty::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node,
                                           cConfigSerializer* serializer)
{
    if (node.value.isStruct())
        SetObjPtrProperty(object, serializer->CreateObject(node));
    else
        serializer->AddReference(object, this, node.value.getText());
}

void cObjPtrBaseRTIProperty::ResolveReference(cObjectPtr object, cObjectPtr target)
{
    SetObjPtrProperty(object, target);
}

// ---------------------------------------------------------------------------
// cRTIFunctionProperty

void cRTIFunctionProperty::SerializeFrom(cObjectPtr, const Qv::ConfigNode&, cConfigSerializer*)
{
    RTIPropertyFatal("configuration: a key names the script function", m_Name);
}
