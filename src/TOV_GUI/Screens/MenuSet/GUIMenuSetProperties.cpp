/*
 * Turns menu configuration values into list items, names, classes and compiled snippets, and finds
 * the functions that menus call by name. A value of the wrong kind is logged and then left out,
 * cut or left null, so that reading can go on. GUIMenuOriginOf builds the file and key text for
 * those lines; names keep theirs, because a call by name can fail long after the reading. The
 * script VM has to exist before snippets are read, since they are compiled on the spot.
 */
#include "TOV_GUI/Screens/MenuSet/GUIMenuSetProperties.h"

#include <cstring>

#include "base/format.h"
#include "base/log.h"

#include "GUI/GUI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/SQVM.h"

namespace {

using Message = Qv::EmbeddedString<512>;

// The finished text goes in as a value, not as the pattern, so a %n that came from a configuration
// is not formatted a second time.
void Emit(const Message& message) { GUI::log_gui.log_(Qv::LogError, Qv::PureString("%n"), message.view()); }

Qv::PureString ClassName(const cClassRTIBase* rti) { return rti ? rti->GetName() : Qv::PureString("(none)"); }

} // namespace

void GUIMenuLog(const Qv::PureString& pattern, const Qv::FormatParameter& p1)
{
    Message message;
    message.format(pattern, p1);
    Emit(message);
}

void GUIMenuLog(const Qv::PureString& pattern, const Qv::FormatParameter& p1, const Qv::FormatParameter& p2)
{
    Message message;
    message.format(pattern, p1, p2);
    Emit(message);
}

void GUIMenuLog(const Qv::PureString& pattern, const Qv::FormatParameter& p1, const Qv::FormatParameter& p2,
                const Qv::FormatParameter& p3)
{
    Message message;
    message.format(pattern, p1, p2, p3);
    Emit(message);
}

void GUIMenuLog(const Qv::PureString& pattern, const Qv::FormatParameter& p1, const Qv::FormatParameter& p2,
                const Qv::FormatParameter& p3, const Qv::FormatParameter& p4)
{
    Message message;
    message.format(pattern, p1, p2, p3, p4);
    Emit(message);
}

// For key K this gives "(in code), K" without a serializer, "F, K" at the top level of file F, and
// "F, P:K" inside the object at path P.
void GUIMenuOriginOf(const cConfigSerializer* serializer, const Qv::PureString& key, GUIMenuOrigin& origin)
{
    if (!serializer) {
        origin.format("(in code), %n", key);
        return;
    }
    const Qv::PureString path = serializer->GetCurrentPath();
    if (path.isEmpty())
        origin.format("%n, %n", serializer->GetCurrentFileName(), key);
    else
        origin.format("%n, %n:%n", serializer->GetCurrentFileName(), path, key);
}

// ---------------------------------------------------------------------------
// Object lists

void* GUIMenuCreateListItem(cConfigSerializer* serializer, const Qv::PureString& key, int index,
                            const Qv::ConfigValue& item, const cClassRTIBase* itemClass)
{
    cObjectPtr created = serializer->CreateArrayItemObject(key, index, item);
    if (created.IsNull())
        return nullptr;
    // The caller casts the void pointer straight to the item type, so it must get the address
    // viewed as itemClass, not the address of the created object's own class.
    void* viewed = created.CastTo(itemClass);
    if (!viewed) {
        GUIMenuOrigin origin;
        GUIMenuOriginOf(serializer, key, origin);
        GUIMenuLog(Qv::PureString("menus: %n: item %n is a %n, not a %n; left out"), origin.view(), index,
                   ClassName(created.m_Class), ClassName(itemClass));
        // The object is in no list yet, so no list destructor would delete it.
        created.Delete();
    }
    return viewed;
}

void GUIMenuRejectReference(cObjectPtr owner, const Qv::PureString& key, cObjectPtr target,
                            const cClassRTIBase* itemClass)
{
    // Only logs: the place kept for the reference stays empty and the next one resolved fills it.
    // With two references of which the first is rejected, the second lands at index 0 and index 1
    // stays null.
    GUIMenuLog(Qv::PureString("menus: %n of a %n names %n, not a %n; left out"), key, ClassName(owner.m_Class),
               Qv::PureString(target.IsNull() ? "no object" : "an object of another class"), ClassName(itemClass));
}

// ---------------------------------------------------------------------------
// Names

void GUIMenuStoreName(char* buffer, Qv::s32 capacity, Qv::s32& length, const Qv::PureString& text,
                      const GUIMenuOrigin& origin)
{
    Qv::s32 n = text.length() > 0 ? text.length() : 0;
    // The capacity counts bytes: 70 bytes for a capacity of 64 are logged, and the first 64 are
    // kept with length 64. No terminator is written; the caller applies the length.
    if (n > capacity) {
        GUIMenuLog(Qv::PureString("menus: %n: \"%n\" is longer than %n bytes and is cut"), origin.view(), text,
                   capacity);
        n = capacity;
    }
    // Empty text may come with a null pointer, which memmove must not get even for 0 bytes.
    if (n > 0)
        std::memmove(buffer, text.chars(), static_cast<std::size_t>(n));
    length = n;
}

// ---------------------------------------------------------------------------
// Class names

void cGUIMenuClassRTIProperty::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node,
                                             cConfigSerializer* serializer)
{
    sGUIMenuClass& member = *static_cast<sGUIMenuClass*>(GetAddress(object));
    const Qv::PureString name = serializer ? serializer->GetValue(node.value).getText() : node.value.getText();
    // Set before the lookup, so an unknown class can still be told apart from a key that was left
    // out.
    member.m_Given = true;
    // An empty name skips the registry but still ends in the log line below.
    member.m_Class = name.isEmpty() ? nullptr : cClassRTIRegistry::GetInstance()->GetClass(name);
    if (!member.m_Class) {
        GUIMenuOrigin origin;
        GUIMenuOriginOf(serializer, m_Name, origin);
        GUIMenuLog(Qv::PureString("menus: %n: no class \"%n\"; the entry stays inert"), origin.view(), name);
    }
}

int cGUIMenuClassRTIProperty::PushToSQStack(SQVM* vm, cObjectPtr object)
{
    const sGUIMenuClass& member = *static_cast<sGUIMenuClass*>(GetAddress(object));
    // The :: is needed because the method hides the free function of the same name. A script gets
    // the class name as text, empty when no class was found.
    return ::PushToSQStack(vm, member.m_Class ? member.m_Class->GetName() : Qv::PureString());
}

cRTIProperty* GUIMenuClassProperty(const char* name, sGUIMenuClass* member)
{
    return new cGUIMenuClassRTIProperty(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

// ---------------------------------------------------------------------------
// Snippets

bool cGUIMenuSnippet::IsTrustedSource(const Qv::PureString& fileName)
{
    if (fileName == Qv::PureString(cConfigSerializer::InMemoryFileName))
        return true;
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    if (!holder)
        return false;
    // The package part of the configuration path ("<data>gui_cfg.qvp|").
    const Qv::PureString path = holder->GetConfigPath();
    const Qv::s32 bar = path.firstIndexOf(Qv::PureString("|", 1));
    if (bar < 0)
        return false;
    // The bar stays in the prefix so that the whole package name has to match: "a.qvp|" accepts
    // "a.qvp|x" but not "a.qvp2|x".
    const Qv::PureString package = path.sub(0, bar + 1);
    return fileName.length() >= package.length() && fileName.sub(0, package.length()) == package;
}

bool cGUIMenuSnippet::Compile(const Qv::PureString& text, const GUIMenuOrigin& origin)
{
    // Released first, so that each failure below leaves the snippet null instead of keeping the
    // previous script.
    m_Script.Release();
    SQVM* vm = gSQVM.GetVM();
    if (!vm) {
        GUIMenuLog(Qv::PureString("menus: %n: no script VM; the snippet is left out"), origin.view());
        return false;
    }
    const char* chars = text.chars() ? text.chars() : "";
    const Qv::s32 length = text.length() > 0 ? text.length() : 0;
    if (SQ_FAILED(sq_compilebuffer(vm, chars, length, "cSQScript::Create", SQTrue))) {
        // The compiler's text: "source:line:column: what".
        sq_getlasterror(vm);
        const SQChar* error = nullptr;
        // The last error can be something other than a string; the fixed text then stands in, as
        // strlen below needs a valid pointer.
        if (sq_gettype(vm, -1) != OT_STRING || SQ_FAILED(sq_getstring(vm, -1, &error)) || !error)
            error = "unknown error";
        // Logged before the pop, because the error text belongs to the VM's string, which the
        // stack entry keeps alive.
        GUIMenuLog(Qv::PureString("menus: %n: the snippet does not compile (%n); left out"), origin.view(),
                   Qv::PureString(error, static_cast<Qv::s32>(std::strlen(error))));
        sq_poptop(vm);
        return false;
    }
    // The compiled closure is on top of the stack; the script has to take its reference before the
    // pop, or the VM could free it.
    m_Script.m_Closure.Set(vm, -1);
    sq_poptop(vm);
    return true;
}

bool cGUIMenuSnippet::Run(const cSQRef& self) const { return !m_Script.IsNull() && m_Script.Run(self); }

bool cGUIMenuSnippet::Run(const cSQRef& self, bool& value) const
{
    return !m_Script.IsNull() && m_Script.Run<bool>(self, value);
}

void cGUIMenuSnippetRTIProperty::SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node,
                                               cConfigSerializer* serializer)
{
    cGUIMenuSnippet& snippet = *static_cast<cGUIMenuSnippet*>(GetAddress(object));
    // Comes before the source check, so a refused key also drops a snippet read earlier.
    snippet.Release();
    GUIMenuOrigin origin;
    GUIMenuOriginOf(serializer, m_Name, origin);
    const Qv::PureString file = serializer ? serializer->GetCurrentFileName() : Qv::PureString();
    if (!cGUIMenuSnippet::IsTrustedSource(file)) {
        GUIMenuLog(Qv::PureString("menus: %n: snippets are read only from the program's GUI configuration; "
                                  "left out"),
                   origin.view());
        return;
    }
    // The result can be ignored: on failure Compile has logged the reason and left the snippet
    // null. The text is taken as written, without the GetValue step that names and classes go
    // through.
    snippet.Compile(node.value.getText(), origin);
}

cRTIProperty* GUIMenuSnippetProperty(const char* name, cGUIMenuSnippet* member)
{
    return new cGUIMenuSnippetRTIProperty(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

// ---------------------------------------------------------------------------
// Run-time objects

void GUIMenuIgnoreRunTimeKey(const Qv::PureString& key, cConfigSerializer* serializer)
{
    // The value is not even looked at, so the member keeps what was set at run time.
    GUIMenuOrigin origin;
    GUIMenuOriginOf(serializer, key, origin);
    GUIMenuLog(Qv::PureString("menus: %n is set at run time; the configuration's value is ignored"), origin.view());
}

// ---------------------------------------------------------------------------
// Functions called by name

cRTIFunctionProperty* GUIMenuFindFunction(cObjectPtr target, const Qv::PureString& name)
{
    cRTIProperty* property = target.GetProperty(name);
    // A property that is not a function counts as missing too, so GUIMenuBindFunction reports both
    // as "does not exist". The IsFunction test also makes the cast below valid; the argument types
    // are checked by the caller.
    if (!property || !property->IsFunction())
        return nullptr;
    return static_cast<cRTIFunctionProperty*>(property);
}

void GUIMenuReportFunction(cObjectPtr target, const Qv::PureString& name, const GUIMenuOrigin& origin,
                           bool& reported, const char* what)
{
    // The flag belongs to the name, so a handler triggered again and again logs one line. Reading
    // the name's key anew clears it.
    if (reported)
        return;
    reported = true;
    GUIMenuLog(Qv::PureString("menus: %n: the function %n of %n %n; nothing is called"), origin.view(), name,
               ClassName(target.m_Class), Qv::PureString(what));
}
