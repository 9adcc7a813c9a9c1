#pragma once
// The configuration keys of the menu sets that the generic property kinds
// do not read the way menus need them:
//
// - tGUIMenuObjectList / tGUIMenuObjectListRTIProperty: a list of objects in
//   which structure items are created in place (owned, "Key:index") and
//   plain items name objects defined elsewhere in the same configuration (not
//   owned; resolved into the first empty place). An item of the wrong class
//   is dropped with one log line.
// - sGUIMenuName / tGUIMenuNameRTIProperty: a name in a fixed buffer
//   (captions, tooltips, screen and function names); a longer one is cut
//   with one log line. The name remembers the file and key it came from, so
//   that a later failure (a function the target lacks) names them.
// - sGUIMenuClass / cGUIMenuClassRTIProperty: an RTI class by name; an
//   unknown name leaves it null with one log line.
// - cGUIMenuSnippet / cGUIMenuSnippetRTIProperty: a script snippet compiled
//   when the key is read. Only the GUI configuration package the program
//   ships (and configurations the program builds in memory) may carry
//   snippets: a snippet read from anywhere else is refused. A snippet that
//   does not compile counts as absent; both with one log line naming file,
//   key and, for a compile error, the line.
// - tGUIMenuRunTimeRefRTIProperty / cGUIMenuTargetRTIProperty: objects the
//   menus set at run time ("Interface", "Button"); scripts read them, a value
//   in a configuration is ignored with one log line.
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/purestring.h"

#include "GUI/RTISystem/RTIProperty.h"

// The menus' log lines (the GUI channel), formatted with the %n language.
void GUIMenuLog(const Qv::PureString& pattern, const Qv::FormatParameter& p1);
void GUIMenuLog(const Qv::PureString& pattern, const Qv::FormatParameter& p1, const Qv::FormatParameter& p2);
void GUIMenuLog(const Qv::PureString& pattern, const Qv::FormatParameter& p1, const Qv::FormatParameter& p2,
                const Qv::FormatParameter& p3);
void GUIMenuLog(const Qv::PureString& pattern, const Qv::FormatParameter& p1, const Qv::FormatParameter& p2,
                const Qv::FormatParameter& p3, const Qv::FormatParameter& p4);

// "file, object:key" of the key being read, for log lines.
using GUIMenuOrigin = Qv::EmbeddedString<192>;
void GUIMenuOriginOf(const cConfigSerializer* serializer, const Qv::PureString& key, GUIMenuOrigin& origin);

// ---------------------------------------------------------------------------
// Object lists

template<class X>
class tGUIMenuObjectList {
public:
    tGUIMenuObjectList() = default;
    ~tGUIMenuObjectList()
    {
        for (Qv::s32 i = 0; i < m_Owned.getCount(); ++i)
            delete m_Owned[i];
    }
    tGUIMenuObjectList(const tGUIMenuObjectList&) = delete;
    tGUIMenuObjectList& operator=(const tGUIMenuObjectList&) = delete;

    Qv::s32 getCount() const { return m_Items.getCount(); }
    // Null for a reference the configuration could not resolve.
    X* operator[](Qv::s32 index) const { return m_Items[index]; }

    // Appends an object the list owns from now on.
    void addOwned(X* item)
    {
        m_Items.add(item);
        m_Owned.add(item);
    }
    // Appends an object owned elsewhere.
    void addShared(X* item) { m_Items.add(item); }
    // A place kept for a reference.
    void addPlace() { m_Items.add(nullptr); }
    // Into the first empty place, else appended.
    void fillPlace(X* item)
    {
        for (Qv::s32 i = 0; i < m_Items.getCount(); ++i) {
            if (!m_Items[i]) {
                m_Items[i] = item;
                return;
            }
        }
        m_Items.add(item);
    }

private:
    Qv::DynamicArray<X*> m_Items;
    Qv::DynamicArray<X*> m_Owned;
};

// Makes a structure item; a refused or wrong-class object is deleted and
// logged. Returns the object viewed as the class, or null.
void* GUIMenuCreateListItem(cConfigSerializer* serializer, const Qv::PureString& key, int index,
                            const Qv::ConfigValue& item, const cClassRTIBase* itemClass);
// The log line of a reference that names no object of the item class.
void GUIMenuRejectReference(cObjectPtr owner, const Qv::PureString& key, cObjectPtr target,
                            const cClassRTIBase* itemClass);

template<class X>
class tGUIMenuObjectListRTIProperty : public cReferencedRTIProperty {
public:
    tGUIMenuObjectListRTIProperty(const Qv::PureString& name, int offset) : cReferencedRTIProperty(name, offset) {}

    tGUIMenuObjectList<X>& List(cObjectPtr object) const
    {
        return *static_cast<tGUIMenuObjectList<X>*>(GetAddress(object));
    }

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        if (!serializer)
            return;
        for (Qv::s32 i = 0; i < node.value.getCount(); ++i) {
            const Qv::ConfigValue& item = node.value[i];
            if (item.isStruct()) {
                if (void* created = GUIMenuCreateListItem(serializer, node.name, i, item, &X::s_ClassRTI))
                    List(object).addOwned(static_cast<X*>(created));
            } else if (item.isText() && !item.getText().isEmpty()) {
                List(object).addPlace();
                serializer->AddReference(object, this, item.getText());
            }
        }
    }

    void ResolveReference(cObjectPtr object, cObjectPtr target) override
    {
        X* value = target.template Cast<X>();
        if (!value) {
            GUIMenuRejectReference(object, m_Name, target, &X::s_ClassRTI);
            return;
        }
        List(object).fillPlace(value);
    }
};

template<class X>
cRTIProperty* GUIMenuListProperty(const char* name, tGUIMenuObjectList<X>* member)
{
    return new tGUIMenuObjectListRTIProperty<X>(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

// ---------------------------------------------------------------------------
// Names

template<int N>
struct sGUIMenuName {
    Qv::EmbeddedString<N> m_Text;
    GUIMenuOrigin m_Origin;
    // Whether a failed call by this name was logged already.
    mutable bool m_Reported = false;

    Qv::PureString view() const { return m_Text.view(); }
    bool isEmpty() const { return m_Text.isEmpty(); }
    // Set in code (cut at N, without a log line).
    void set(const Qv::PureString& text) { m_Text.set(text); }
};

// Cuts the text into the buffer, one log line when it is longer.
void GUIMenuStoreName(char* buffer, Qv::s32 capacity, Qv::s32& length, const Qv::PureString& text,
                      const GUIMenuOrigin& origin);

template<int N>
class tGUIMenuNameRTIProperty : public cRTIProperty {
public:
    tGUIMenuNameRTIProperty(const Qv::PureString& name, int offset) : cRTIProperty(name, offset) {}

    sGUIMenuName<N>& Name(cObjectPtr object) const { return *static_cast<sGUIMenuName<N>*>(GetAddress(object)); }

    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        sGUIMenuName<N>& name = Name(object);
        GUIMenuOriginOf(serializer, m_Name, name.m_Origin);
        name.m_Reported = false;
        const Qv::PureString text = serializer ? serializer->GetValue(node.value).getText() : node.value.getText();
        Qv::s32 length = 0;
        GUIMenuStoreName(name.m_Text.buffer(), N, length, text, name.m_Origin);
        name.m_Text.setLength(length);
    }
    int PushToSQStack(SQVM* vm, cObjectPtr object) override { return ::PushToSQStack(vm, Name(object).view()); }
};

template<int N>
cRTIProperty* GUIMenuNameProperty(const char* name, sGUIMenuName<N>* member)
{
    return new tGUIMenuNameRTIProperty<N>(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

// ---------------------------------------------------------------------------
// Class names

struct sGUIMenuClass {
    cClassRTIBase* m_Class = nullptr;
    // Whether a configuration named a class (known or not).
    bool m_Given = false;
};

class cGUIMenuClassRTIProperty : public cRTIProperty {
public:
    cGUIMenuClassRTIProperty(const Qv::PureString& name, int offset) : cRTIProperty(name, offset) {}
    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
    int PushToSQStack(SQVM* vm, cObjectPtr object) override;
};

cRTIProperty* GUIMenuClassProperty(const char* name, sGUIMenuClass* member);

// ---------------------------------------------------------------------------
// Snippets

class cGUIMenuSnippet {
public:
    bool IsNull() const { return m_Script.IsNull(); }
    // Compiles the text; false (and no snippet) when it does not compile,
    // with one log line naming the origin and the compiler's line.
    bool Compile(const Qv::PureString& text, const GUIMenuOrigin& origin);
    // Runs with the reference as `this`; false when absent or failed.
    bool Run(const cSQRef& self) const;
    // Runs and gives its value (true only for the boolean true); a failed
    // run or an absent snippet leaves the value alone.
    bool Run(const cSQRef& self, bool& value) const;
    void Release() { m_Script.Release(); }

    // May the configuration being read carry snippets? Configurations
    // built in memory and the members of the shipped GUI configuration
    // package may; anything else may not.
    static bool IsTrustedSource(const Qv::PureString& fileName);

    cSQScript m_Script;
};

class cGUIMenuSnippetRTIProperty : public cRTIProperty {
public:
    cGUIMenuSnippetRTIProperty(const Qv::PureString& name, int offset) : cRTIProperty(name, offset) {}
    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

cRTIProperty* GUIMenuSnippetProperty(const char* name, cGUIMenuSnippet* member);

// ---------------------------------------------------------------------------
// Run-time objects

// Configurations may not set it: the value is ignored with one log line.
void GUIMenuIgnoreRunTimeKey(const Qv::PureString& key, cConfigSerializer* serializer);

// A cObjectPtr member (the resolved target of a menu or option).
class cGUIMenuTargetRTIProperty : public cRTIProperty {
public:
    cGUIMenuTargetRTIProperty(const Qv::PureString& name, int offset) : cRTIProperty(name, offset) {}
    void SerializeFrom(cObjectPtr, const Qv::ConfigNode&, cConfigSerializer* serializer) override
    {
        GUIMenuIgnoreRunTimeKey(m_Name, serializer);
    }
    int PushToSQStack(SQVM* vm, cObjectPtr object) override
    {
        return ::PushToSQStack(vm, *static_cast<cObjectPtr*>(GetAddress(object)));
    }
};

// An X* member.
template<class X>
class tGUIMenuRunTimeRefRTIProperty : public cRTIProperty {
public:
    tGUIMenuRunTimeRefRTIProperty(const Qv::PureString& name, int offset) : cRTIProperty(name, offset) {}
    void SerializeFrom(cObjectPtr, const Qv::ConfigNode&, cConfigSerializer* serializer) override
    {
        GUIMenuIgnoreRunTimeKey(m_Name, serializer);
    }
    int PushToSQStack(SQVM* vm, cObjectPtr object) override
    {
        return PushObjectToSQStack(vm, *static_cast<X**>(GetAddress(object)));
    }
};

inline cRTIProperty* GUIMenuTargetProperty(const char* name, cObjectPtr* member)
{
    return new cGUIMenuTargetRTIProperty(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

template<class X>
cRTIProperty* GUIMenuRunTimeRefProperty(const char* name, X** member)
{
    return new tGUIMenuRunTimeRefRTIProperty<X>(Qv::PureString(name), cClassRTIBase::MemberOffset(member));
}

// ---------------------------------------------------------------------------
// Functions called by name

// The target's script-callable function of that name with the signature
// Sig bound to the target; an empty delegate (with one log line, once per
// name) when the target has no object, or its class has no such function
// or has it with other arguments.
cRTIFunctionProperty* GUIMenuFindFunction(cObjectPtr target, const Qv::PureString& name);
void GUIMenuReportFunction(cObjectPtr target, const Qv::PureString& name, const GUIMenuOrigin& origin,
                           bool& reported, const char* what);

template<class Sig, int N>
Qv::Delegate<Sig> GUIMenuBindFunction(cObjectPtr target, const sGUIMenuName<N>& name)
{
    if (target.IsNull() || name.isEmpty())
        return Qv::Delegate<Sig>();
    cRTIFunctionProperty* property = GUIMenuFindFunction(target, name.view());
    auto* typed = dynamic_cast<tRTIFunctionProperty<Sig>*>(property);
    if (!typed) {
        GUIMenuReportFunction(target, name.view(), name.m_Origin, name.m_Reported,
                              property ? "takes other arguments or gives another result" : "does not exist");
        return Qv::Delegate<Sig>();
    }
    Qv::Delegate<Sig> delegate = typed->m_Delegate.m_Delegate;
    delegate.setObject(typed->GetAddress(target));
    return delegate;
}
