/*
 * Builds a tree of runtime objects from a parsed configuration. The top-level nodes are read in
 * order: a text becomes a constant, the template and include sections feed lookup tables or load
 * further files, and any other structure becomes an object whose members are applied through its
 * properties. Objects are registered under colon-separated paths, and references between them are
 * only recorded during the build and resolved once it is complete. Constants and templates are
 * pointers into the loaded configurations, so these stay loaded until the build ends. In refusing
 * mode bad content is logged, flagged and left out; otherwise it stops the program.
 */
#include "GUI/RTISystem/ConfigSerializer.h"

#include <climits>
#include <cstring>

#include "base/filesystem.h"
#include "base/format.h"
#include "base/syserror.h"

#include "GUI/RTISystem/RTIProperty.h"

Qv::Log log_rti(Qv::log, Qv::PureString("rti"), Qv::LogNotice);

// Read once, in the serializer's constructor, so setting it later affects only serializers made
// after that. It is not deleted here; whoever sets it must keep it alive as long as those
// serializers.
cGUIConfigLoader* gGUIConfigLoader = nullptr;

namespace {

// Callers depend on this not returning: FindTemplate has no return after it, and PushCreateObject
// uses the class pointer after its null test without a further check.
[[noreturn]] void StopSerializer(const Qv::PureString& pattern, const Qv::PureString& a,
                                 const Qv::PureString& b = Qv::PureString("", 0),
                                 const Qv::PureString& c = Qv::PureString("", 0))
{
    Qv::EmbeddedString<383> reason;
    reason.format(pattern, a, b, c);
    // One byte more than the 383 characters the formatted reason can hold, so the closing zero
    // fits even when the reason fills its string.
    char text[384];
    std::memcpy(text, reason.chars(), static_cast<std::size_t>(reason.length()));
    text[reason.length()] = '\0';
    Qv::fatalStop(text);
}

// Copies the text into a fixed-size name or path; a text that does not fit is
// cut, with a message.
template<Qv::s32 N>
void SetCut(Qv::EmbeddedString<N>& out, const Qv::PureString& text, const char* what)
{
    out.set(text);
    // The test looks at the source text, because the stored copy has already been cut and its own
    // length can't tell.
    if (text.length() > N) {
        Qv::EmbeddedString<512> message;
        message.format("cConfigSerializer: %n longer than %n characters, cut: %n", what, N, text);
        log_rti.log_(Qv::LogWarning, "%n", message.view());
    }
}

// Appends to a fixed-size name or path, cutting what does not fit; false when
// something was cut.
template<Qv::s32 N>
bool Append(Qv::EmbeddedString<N>& out, const Qv::PureString& text)
{
    // With N = 10, 8 characters stored and a text of 5, the room is 2: two characters are copied,
    // the length becomes 10, and 2 against 5 gives false.
    const Qv::s32 room = N - out.length();
    const Qv::s32 length = text.length() > 0 ? text.length() : 0;
    const Qv::s32 n = length < room ? length : room;
    if (n > 0)
        std::memmove(out.buffer() + out.length(), text.chars(), static_cast<std::size_t>(n));
    out.setLength(out.length() + n);
    return n == length;
}

template<Qv::s32 N>
void AppendCut(Qv::EmbeddedString<N>& out, const Qv::PureString& text, const char* what)
{
    // Taken before appending, so that the message can show the earlier content separately from the
    // text that was cut.
    const Qv::s32 before = out.length();
    if (!Append(out, text)) {
        Qv::EmbeddedString<512> message;
        message.format("cConfigSerializer: %n longer than %n characters, cut after %n: %n", what, N,
                       Qv::PureString(out.chars(), before), text);
        log_rti.log_(Qv::LogWarning, "%n", message.view());
    }
}

// An include name must stay inside the including file's package or folder:
// relative, no ".." component, no other package.
bool IsConfinedIncludeName(const Qv::PureString& name)
{
    if (name.isEmpty() || name[0] == '/' || name[0] == '\\')
        return false;
    Qv::s32 start = 0;
    // Runs one step past the last character and treats the end as a slash, so the last component
    // is tested too. For "a/.." the slash at 1 sets start to 2, and at i = 4 the two characters
    // from there are "..", which is rejected. A name such as "..a" passes, since its component is
    // three long.
    for (Qv::s32 i = 0; i <= name.length(); ++i) {
        const bool end = i == name.length();
        const char c = end ? '/' : name[i];
        if (c == '|')
            return false;
        if (c == '/' || c == '\\') {
            if (i - start == 2 && name[start] == '.' && name[start + 1] == '.')
                return false;
            start = i + 1;
        }
    }
    return true;
}

// Gives null both for a value that is not a structure and for a missing member, so callers need a
// single test.
const Qv::ConfigNode* FindStructNode(const Qv::ConfigValue& value, const char* name)
{
    const Qv::Config* structure = value.getStruct();
    return structure ? structure->findNode(Qv::PureString(name)) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Loaders

cGUIConfigLoader::~cGUIConfigLoader() = default;

// Drops the result code: the caller sees null whether the file could not be read or could not be
// parsed. Code that needs the difference calls TryLoadConfig.
Qv::Config* cGUIDefaultConfigLoader::LoadConfig(const Qv::PureString& name, Qv::FileSystem* fileSystem)
{
    Qv::Config* config = nullptr;
    TryLoadConfig(name, config, fileSystem);
    return config;
}

// Returns 0 when loaded, 1 when the file is missing, too large or not fully read, and 2 when
// parsing failed or left messages. The config is set only for 0; the caller then owns it and hands
// it back through ReleaseConfig.
int cGUIDefaultConfigLoader::TryLoadConfig(const Qv::PureString& name, Qv::Config*& config,
                                           Qv::FileSystem* fileSystem)
{
    config = nullptr;
    Qv::FileSystem& files = fileSystem ? *fileSystem : *Qv::fileSystem;
    Qv::FileSystemEntryInformation information;
    files.getInformation(name, information);
    // The length is held in 32 bits below, so a larger size must be turned away before the cast.
    if (!information.exists || information.size < 0 || information.size > INT_MAX)
        return 1;
    Qv::InputStream* stream = files.eopen(name);
    if (!stream)
        return 1;
    const Qv::s32 length = static_cast<Qv::s32>(information.size);
    char* text = new char[length > 0 ? length : 1];
    // An empty file skips the read and goes to the parser as a text of length 0, so it is not a
    // read failure.
    const Qv::s32 got = length > 0 ? stream->read(text, length) : 0;
    files.close(*stream);
    if (got != length) {
        delete[] text;
        return 1;
    }
    Qv::Config* loaded = new Qv::Config;
    Qv::TextFileMessages messages;
    messages.setFileName(name);
    messages.setLine(0);
    const bool ok = loaded->load(Qv::PureString(text, length), messages);
    delete[] text;
    // Any message rejects the file, even when load itself reported success.
    if (!ok || !messages.isEmpty()) {
        log_rti.log_(Qv::LogError, "%n", messages.getText());
        delete loaded;
        return 2;
    }
    config = loaded;
    return 0;
}

// Counterpart of the new in TryLoadConfig; a loader that obtains its configurations another way
// has to override both sides together.
void cGUIDefaultConfigLoader::ReleaseConfig(Qv::Config& config) { delete &config; }

// ---------------------------------------------------------------------------
// cConfigSerializer

cConfigSerializer::cConfigSerializer()
    : m_FileSystem(Qv::fileSystem), m_Loader(gGUIConfigLoader ? gGUIConfigLoader : &m_DefaultLoader)
{
}

// Covers included files still held when the serializer goes away; after a completed build the list
// is already empty.
cConfigSerializer::~cConfigSerializer() { ReleaseFiles(); }

void cConfigSerializer::Create(const Qv::PureString& fileName)
{
    Reset();
    // A default path set beforehand is kept and used for the includes. One derived from the file
    // name is cleared again on both exits, so the next Create derives its own.
    const bool ownDefaultPath = m_DefaultPath.isEmpty();
    if (ownDefaultPath)
        SetupDefaultPath(fileName);
    Qv::Config* config = nullptr;
    if (m_Refusing) {
        const int result = m_Loader->TryLoadConfig(fileName, config, m_FileSystem);
        if (result != 0 || !config) {
            m_Refused = true;
            log_rti.log_(Qv::LogError, "cConfigSerializer: %n: %n, refused", fileName,
                         Qv::PureString(result == 2 ? "parse messages" : "cannot be loaded"));
            if (ownDefaultPath)
                m_DefaultPath.setLength(0);
            return;
        }
    } else {
        config = m_Loader->LoadConfig(fileName, m_FileSystem);
    }
    if (!config)
        StopSerializer("cConfigSerializer: cannot load the configuration %n%n", fileName);
    // Entered before the content is read, so a file that includes itself under the same name is
    // recognised and skipped.
    m_ActiveFiles.add().set(fileName);
    m_ReadFiles.add().set(fileName);
    CreateFrom(*config);
    m_ActiveFiles.removeAll();
    // Has to wait until the whole tree exists, since a reference may name an object that stands
    // later in the text or in another file.
    ResolveRefenrences();
    if (ownDefaultPath)
        m_DefaultPath.setLength(0);
    // The included files go back first, then the main one; EndBuild follows at once to drop the
    // constant and template pointers into them.
    ReleaseFiles();
    m_Loader->ReleaseConfig(*config);
    EndBuild();
}

// The configuration stays the caller's and is not released, but it must live through the call
// because constants and templates point into it. No file is active here, so messages use the
// in-memory name.
void cConfigSerializer::Create(Qv::Config& config)
{
    Reset();
    CreateFrom(config);
    ResolveRefenrences();
    ReleaseFiles();
    EndBuild();
}

// Applies the first ordinary structure of the configuration to an existing object. With a null
// object it behaves like Create and makes new objects for all of them.
void cConfigSerializer::SerializeRoot(Qv::Config& config, cObjectPtr object)
{
    Reset();
    SerializeFrom(config, object);
    ResolveRefenrences();
    ReleaseFiles();
    EndBuild();
}

// Also used for included files. Their objects are therefore newly created top-level objects, even
// when the main configuration is being applied to an existing root.
void cConfigSerializer::CreateFrom(Qv::Config& config)
{
    bool rootDone = false;
    BuildTopLevel(config, cObjectPtr(), rootDone);
}

void cConfigSerializer::SerializeFrom(Qv::Config& config, cObjectPtr object)
{
    bool rootDone = false;
    BuildTopLevel(config, object, rootDone);
}

// Works strictly in text order, so a constant, template or include must stand before the object
// that uses it.
void cConfigSerializer::BuildTopLevel(Qv::Config& config, cObjectPtr rootObject, bool& rootDone)
{
    const bool applyToRoot = !rootObject.IsNull();
    // Once the given root has been handled the loop ends, and any nodes after it are not read,
    // constants and templates included.
    for (Qv::s32 i = 0; i < config.getCount() && !rootDone; ++i) {
        const Qv::ConfigNode& node = config.getNode(i);
        if (node.value.isText()) {
            CreateConstant(node);
        } else if (node.value.isStruct()) {
            if (node.name == "Templates") {
                CreateTemplatesFrom(node);
            } else if (node.name == "Includes") {
                IncludeFilesFrom(node);
            } else if (applyToRoot) {
                CreateObject(node, rootObject);
                m_Roots.add(rootObject);
                rootDone = true;
            } else {
                const cObjectPtr object = CreateObject(node);
                if (!object.IsNull())
                    m_Roots.add(object);
            }
        }
        // Empty values and lists at the top level are ignored.
    }
}

cObjectPtr cConfigSerializer::CreateObject(const Qv::ConfigNode& node)
{
    return CreateObjectImpl(node.name, node.value, &node);
}

// For values without a node of their own, such as array items; the object then receives the bare
// value instead of a node.
cObjectPtr cConfigSerializer::CreateObject(const Qv::PureString& name, const Qv::ConfigValue& value)
{
    return CreateObjectImpl(name, value, nullptr);
}

cObjectPtr cConfigSerializer::CreateObject(const Qv::ConfigNode& node, cObjectPtr object)
{
    // An existing object: no class selection, no creation.
    const Qv::ConfigNode* templateNode = FindStructNode(node.value, "Template");
    const Qv::ConfigValue* templateValue = nullptr;
    if (templateNode && templateNode->value.isText()) {
        // Looked up before the object is pushed, so a missing template can return without anything
        // to undo on the stack.
        templateValue = LookupTemplate(templateNode->value.getText(), node.name);
        if (!templateValue)
            return cObjectPtr();
    }
    PushObject(node.name, object);
    if (templateValue) {
        // The template goes first and the node second, so the node's own members are applied over
        // the template's. The flag is true only for the pass that follows a template.
        object.SerializeFrom(*templateValue, false, this);
        object.SerializeFrom(node, true, this);
    } else {
        object.SerializeFrom(node, false, this);
    }
    PopObject();
    return object;
}

// Creates the object and then fills it, template first. PushCreateObject leaves the object on the
// stack only on success, which is why the null return skips PopObject and the normal path must
// reach it.
cObjectPtr cConfigSerializer::CreateObjectImpl(const Qv::PureString& name, const Qv::ConfigValue& value,
                                               const Qv::ConfigNode* node)
{
    const Qv::ConfigNode* templateNode = FindStructNode(value, "Template");
    const Qv::ConfigValue* templateValue = nullptr;
    if (templateNode && templateNode->value.isText()) {
        templateValue = LookupTemplate(templateNode->value.getText(), name);
        if (!templateValue)
            return cObjectPtr();
    }
    // With a template, the class comes from the template.
    const cObjectPtr object = PushCreateObject(name, templateValue ? *templateValue : value);
    if (object.IsNull())
        return object;
    if (templateValue)
        object.SerializeFrom(*templateValue, false, this);
    if (node)
        object.SerializeFrom(*node, templateValue != nullptr, this);
    else
        object.SerializeFrom(value, templateValue != nullptr, this);
    PopObject();
    return object;
}

// The index becomes a path component: item 2 of "Items" inside "Main" gets the path
// "Main:Items:2".
cObjectPtr cConfigSerializer::CreateArrayItemObject(const Qv::PureString& propertyName, int index,
                                                    const Qv::ConfigValue& value)
{
    NameString name;
    name.format("%n:%n", propertyName, index);
    return CreateObject(name.view(), value);
}

// Stores the old path length so that PopObject can restore it however many colons the name has.
// Pushing "Items:2" onto "Main" saves 4 and makes the path 12 long; popping sets it back to 4.
void cConfigSerializer::PushObject(const Qv::PureString& name, cObjectPtr object)
{
    sObjectStackInfo& info = m_ObjectStack.add();
    info.m_Object = object;
    SetCut(info.m_Name, name, "object name");
    info.m_NameLength = info.m_Name.length();
    info.m_OuterPathLength = m_CurrentPath.length();
    if (m_CurrentPath.length() > 0)
        AppendCut(m_CurrentPath, Qv::PureString(":", 1), "object path");
    AppendCut(m_CurrentPath, name, "object path");
    // This entry outlives the pop, which lets GetObject find finished objects for references and
    // sub-object keys.
    sObjectEntry& entry = m_Objects.add();
    entry.m_Path.set(m_CurrentPath.view());
    entry.m_Object = object;
}

cObjectPtr cConfigSerializer::PushCreateObject(const Qv::PureString& name, const Qv::ConfigValue& value)
{
    // The "Class" member is taken literally and wins over "Type", whose text goes through GetValue
    // and may therefore be the name of a constant.
    Qv::PureString className;
    if (const Qv::ConfigNode* classNode = FindStructNode(value, "Class"); classNode && classNode->value.isText())
        className = classNode->value.getText();
    else if (const Qv::ConfigNode* typeNode = FindStructNode(value, "Type"); typeNode && typeNode->value.isText())
        className = GetValue(typeNode->value).getText();
    if (className.isEmpty()) {
        if (m_Refusing) {
            Refuse("names no class", name, Qv::PureString());
            return cObjectPtr();
        }
        StopSerializer("cConfigSerializer: %n: the object %n names no class%n", CurrentFileName(), name);
    }
    cClassRTIBase* classRTI = cClassRTIRegistry::GetInstance()->GetClass(className);
    const bool isAbstract = classRTI && dynamic_cast<tAbstractClassRTI*>(classRTI);
    // Comes before the family test below, which calls through the class pointer and needs it to be
    // non-null.
    if (m_Refusing && (!classRTI || isAbstract)) {
        Refuse("names an unknown class", name, className);
        return cObjectPtr();
    }
    // Content from outside may only make what its reader expects: a class
    // outside the required family is refused before it is created.
    if (m_Refusing && m_RequiredBase && m_ObjectStack.isEmpty() && !classRTI->IsInstanceOf(m_RequiredBase)) {
        Refuse("names a class outside", name, m_RequiredBase->GetName());
        return cObjectPtr();
    }
    if (!classRTI)
        StopSerializer("cConfigSerializer: %n: the object %n names the unknown class %n", CurrentFileName(), name,
                       className);
    if (isAbstract)
        StopSerializer("cConfigSerializer: %n: the object %n cannot create an abstract class %n", CurrentFileName(),
                       name, className);
    // Includes and templates can multiply the objects of a short text (a
    // template whose sub-objects use templates, a file included many times
    // over): a build makes a bounded number of objects.
    if (m_Objects.getCount() >= MaxObjectsPerBuild) {
        if (!m_Refusing) {
            NameString limit;
            limit.format("%n", MaxObjectsPerBuild);
            StopSerializer("cConfigSerializer: %n: more than %n objects in one build%n", CurrentFileName(),
                           limit.view());
        }
        m_Refused = true;
        // Logged once per build; later objects over the limit are dropped without a message, so
        // the log does not grow with them.
        if (!m_ObjectLimitReported) {
            m_ObjectLimitReported = true;
            Qv::EmbeddedString<512> message;
            message.format("cConfigSerializer: %n: more than %n objects in one build, the object %n and the rest "
                           "left out",
                           CurrentFileName(), MaxObjectsPerBuild, name);
            log_rti.log_(Qv::LogError, "%n", message.view());
        }
        return cObjectPtr();
    }
    const cObjectPtr object = classRTI->CreateObject();
    PushObject(name, object);
    return object;
}

void cConfigSerializer::PopObject()
{
    if (m_ObjectStack.isEmpty())
        return;
    // Cuts the path back to where it stood before the push, removing the separator along with the
    // name.
    m_CurrentPath.setLength(m_ObjectStack.last().m_OuterPathLength);
    m_ObjectStack.chop(m_ObjectStack.getCount() - 1);
}

// Hands each member to the matching property, or to SerializeCustom when the object has none of
// that name. Nothing is filtered, so keys such as "Class" and "Template" pass through here as
// well.
void cConfigSerializer::ApplyValue(cObjectPtr object, const Qv::ConfigValue& value, bool subObjectPaths)
{
    const Qv::Config* structure = value.getStruct();
    if (!structure)
        return;
    for (Qv::s32 i = 0; i < structure->getCount(); ++i) {
        const Qv::ConfigNode& member = structure->getNode(i);
        cObjectPtr target = object;
        Qv::PureString key = member.name;
        if (subObjectPaths) {
            // Splits at the last colon. With the current path "Main", the key "Child:Width" looks
            // up "Main:Child" and applies "Width" to it. If no such object is registered yet, the
            // whole key stays with the original object.
            const Qv::s32 colon = key.lastIndexOf(Qv::PureString(":", 1));
            if (colon >= 0) {
                PathString path;
                path.set(m_CurrentPath.view());
                Append(path, Qv::PureString(":", 1));
                Append(path, key.sub(0, colon));
                const cObjectPtr sub = GetObject(path.view());
                if (!sub.IsNull()) {
                    target = sub;
                    key = key.sub(colon + 1);
                }
            }
        }
        if (target.IsNull())
            continue;
        if (cRTIProperty* property = target.GetProperty(key))
            property->SerializeFrom(target, member, this);
        else
            target.SerializeCustom(member, this);
    }
}

// Returns the first object registered under the path, so when two share a path the earlier one is
// found; null when there is none.
cObjectPtr cConfigSerializer::GetObject(const Qv::PureString& path) const
{
    for (Qv::s32 i = 0; i < m_Objects.getCount(); ++i)
        if (m_Objects[i].m_Path.view() == path)
            return m_Objects[i].m_Object;
    return cObjectPtr();
}

// Returns a reference to the argument itself or to a value inside a loaded configuration, so the
// result must not be kept beyond the build.
const Qv::ConfigValue& cConfigSerializer::GetValue(const Qv::ConfigValue& value) const
{
    if (!value.isText())
        return value;
    const Qv::PureString text = value.getText();
    // Numbers are returned before the search, so a constant whose name is a number is never
    // substituted.
    if (text.isS32() || text.isS64() || text.isFloat())
        return value;
    // A single step, not a chain: with A = B and B = 5, asking for A yields the text "B".
    for (Qv::s32 i = 0; i < m_Constants.getCount(); ++i)
        if (m_Constants[i].m_Name.view() == text)
            return *m_Constants[i].m_Value;
    return value;
}

const Qv::ConfigValue& cConfigSerializer::FindTemplate(const Qv::PureString& name) const
{
    // The first of several templates with the same name is used, unlike constants, where the
    // latest definition counts.
    for (Qv::s32 i = 0; i < m_Templates.getCount(); ++i)
        if (m_Templates[i].m_Name.view() == name)
            return *m_Templates[i].m_Value;
    StopSerializer("cConfigSerializer: %n: the template %n is not defined%n", CurrentFileName(), name);
}

// Null is possible only in refusing mode, where the caller leaves the object out; otherwise a
// missing template ends in FindTemplate's stop.
const Qv::ConfigValue* cConfigSerializer::LookupTemplate(const Qv::PureString& name, const Qv::PureString& key)
{
    if (!m_Refusing)
        return &FindTemplate(name);
    for (Qv::s32 i = 0; i < m_Templates.getCount(); ++i)
        if (m_Templates[i].m_Name.view() == name)
            return m_Templates[i].m_Value;
    Refuse("names a missing template", key, name);
    return nullptr;
}

Qv::PureString cConfigSerializer::CurrentFileName() const
{
    if (m_ActiveFiles.isEmpty())
        return Qv::PureString(InMemoryFileName);
    return m_ActiveFiles.last().view();
}

// Only logs and marks the build as refused; the build goes on, and the caller must return without
// the object. Inside "Main", the key "Child" is reported as "Main:Child".
void cConfigSerializer::Refuse(const char* what, const Qv::PureString& key, const Qv::PureString& detail)
{
    m_Refused = true;
    NameString path;
    path.set(m_CurrentPath.view());
    if (path.length() > 0)
        Append(path, Qv::PureString(":", 1));
    Append(path, key);
    Qv::EmbeddedString<512> message;
    message.format("cConfigSerializer: %n: the object %n %n %n, left out", CurrentFileName(), path.view(),
                   Qv::PureString(what), detail);
    log_rti.log_(Qv::LogError, "%n", message.view());
}

// The path has to be worked out now, while the current path still belongs to this object; the
// target itself is looked up at the end of the build.
void cConfigSerializer::AddReference(cObjectPtr object, cReferencedRTIProperty* property, const Qv::PureString& text)
{
    sRefereneceEntry& entry = m_References.add();
    entry.m_Object = object;
    entry.m_Property = property;
    ParseReference(text, entry);
}

// A text without a leading colon is taken as a full path from the top level. From
// "Main:Panel:Button", ":Text" gives "Main:Panel:Text" and "::Text" gives "Main:Text".
void cConfigSerializer::ParseReference(const Qv::PureString& text, sRefereneceEntry& entry) const
{
    if (text.isEmpty() || text[0] != ':') {
        SetCut(entry.m_Path, text, "reference path");
        return;
    }
    // Relative: each leading colon removes the last component of the current
    // path (more colons than components end at the top level).
    PathString path;
    path.set(m_CurrentPath.view());
    Qv::s32 i = 0;
    for (; i < text.length() && text[i] == ':'; ++i) {
        // Array items take up two components, so one colon from "Main:Items:2" removes just the
        // index and leaves "Main:Items"; a second is needed to reach "Main".
        const Qv::s32 cut = path.view().lastIndexOf(Qv::PureString(":", 1));
        path.setLength(cut >= 0 ? cut : 0);
    }
    entry.m_Path.set(path.view());
    // No separator when the path has been used up, since top-level objects are registered without
    // a leading colon.
    if (entry.m_Path.length() > 0 && entry.m_Path[entry.m_Path.length() - 1] != ':')
        AppendCut(entry.m_Path, Qv::PureString(":", 1), "reference path");
    AppendCut(entry.m_Path, text.sub(i), "reference path");
}

void cConfigSerializer::CreateConstant(const Qv::ConfigNode& node)
{
    NameString name;
    SetCut(name, node.name, "constant name");
    // A repeated name replaces the earlier value, so objects read afterwards see the new one while
    // those already built keep what they were given. This also holds across included files.
    for (Qv::s32 i = 0; i < m_Constants.getCount(); ++i) {
        if (m_Constants[i].m_Name.view() == name.view()) {
            m_Constants[i].m_Value = &node.value;
            return;
        }
    }
    sConstEntry& entry = m_Constants.add();
    entry.m_Name = name;
    entry.m_Value = &node.value;
}

void cConfigSerializer::CreateTemplatesFrom(const Qv::ConfigNode& node)
{
    const Qv::Config* structure = node.value.getStruct();
    if (!structure)
        return;
    for (Qv::s32 i = 0; i < structure->getCount(); ++i) {
        const Qv::ConfigNode& member = structure->getNode(i);
        if (!member.value.isStruct())
            continue;
        sTemplateEntry& entry = m_Templates.add();
        SetCut(entry.m_Name, member.name, "template name");
        // Points into the configuration instead of copying, which is why included files are held
        // until the build has finished.
        entry.m_Value = &member.value;
    }
}

void cConfigSerializer::IncludeFilesFrom(const Qv::ConfigNode& node)
{
    const Qv::Config* structure = node.value.getStruct();
    if (!structure)
        return;
    // Nested includes don't change this path, so they too are resolved from the main file's
    // folder. With "gui/" as the path, an include "b.cfg" inside "gui/sub/a.cfg" means
    // "gui/b.cfg".
    const Qv::PureString defaultPath = m_DefaultPath.view();
    // Outside content built in memory has no folder its includes could stay
    // inside: they would read the program's own files.
    if (m_Refusing && m_ActiveFiles.isEmpty() && defaultPath.isEmpty()) {
        Refuse("includes files into a text without a folder", node.name, Qv::PureString());
        return;
    }
    for (Qv::s32 i = 0; i < structure->getCount(); ++i) {
        const Qv::ConfigNode& member = structure->getNode(i);
        if (!member.value.isText())
            continue;
        const Qv::PureString text = member.value.getText();
        Qv::EmbeddedString<MaxIncludeNameLength> fileName;
        // A name that already begins with the default path is taken as it is, so the path is not
        // put in front twice.
        if (defaultPath.isEmpty() || text.startsWith(defaultPath)) {
            SetCut(fileName, text, "include name");
        } else {
            fileName.set(defaultPath);
            AppendCut(fileName, text, "include name");
        }
        // Only the part after the default path is checked, because that path may itself begin with
        // a slash or contain a package bar.
        const Qv::PureString relative = fileName.view().sub(defaultPath.length());
        if (!IsConfinedIncludeName(relative)) {
            log_rti.log_(Qv::LogError, "cConfigSerializer: include %n leaves the including folder, skipped", text);
            continue;
        }
        // Active files are also in the read list, so this test must come first for a circular
        // include to get its own error instead of the milder warning below.
        if (IsFileActive(fileName.view())) {
            log_rti.log_(Qv::LogError, "cConfigSerializer: include %n is already being read, skipped", fileName.view());
            continue;
        }
        // Once per build: a second reading would only build the same objects
        // again, and files that include each other many times over would
        // build exponentially many.
        if (WasFileRead(fileName.view())) {
            Qv::EmbeddedString<512> message;
            message.format("cConfigSerializer: %n: include %n was read before in this build, skipped",
                           CurrentFileName(), fileName.view());
            log_rti.log_(Qv::LogWarning, "%n", message.view());
            continue;
        }
        Qv::Config* config = nullptr;
        if (m_Refusing) {
            const int result = m_Loader->TryLoadConfig(fileName.view(), config, m_FileSystem);
            if (result != 0 || !config) {
                m_Refused = true;
                Qv::EmbeddedString<512> message;
                message.format("cConfigSerializer: %n: include %n %n, left out", CurrentFileName(), member.name,
                               Qv::PureString(result == 2 ? "has parse messages" : "cannot be loaded"));
                log_rti.log_(Qv::LogError, "%n", message.view());
                // The name has not been added to the read list at this point, so a later include
                // of the same file tries to load it again.
                continue;
            }
        } else {
            config = m_Loader->LoadConfig(fileName.view(), m_FileSystem);
        }
        if (!config)
            StopSerializer("cConfigSerializer: cannot load the included configuration %n%n", fileName.view());
        // Held until ReleaseFiles, as constants and templates of this file remain in use by
        // objects that come after the include.
        m_IncludedFiles.add(config);
        m_ActiveFiles.add().set(fileName.view());
        m_ReadFiles.add().set(fileName.view());
        CreateFrom(*config);
        m_ActiveFiles.chop(m_ActiveFiles.getCount() - 1);
    }
}

bool cConfigSerializer::IsFileActive(const Qv::PureString& fileName) const
{
    for (Qv::s32 i = 0; i < m_ActiveFiles.getCount(); ++i)
        if (m_ActiveFiles[i].view() == fileName)
            return true;
    return false;
}

bool cConfigSerializer::WasFileRead(const Qv::PureString& fileName) const
{
    for (Qv::s32 i = 0; i < m_ReadFiles.getCount(); ++i)
        if (m_ReadFiles[i].view() == fileName)
            return true;
    return false;
}

// Keeps everything up to the last separator. For "pack|gui/main.cfg" the bar sets end to 5, the
// slash at 3 in the remainder moves it to 9, and the path is "pack|gui/". Each search starts after
// the previous separator, so "a/b\c" gives "a/b\". A name without separators gives an empty path.
void cConfigSerializer::SetupDefaultPath(const Qv::PureString& fileName)
{
    Qv::s32 end = 0;
    const Qv::s32 bar = fileName.lastIndexOf(Qv::PureString("|", 1));
    if (bar >= 0)
        end = bar + 1;
    const Qv::s32 slash = fileName.sub(end).lastIndexOf(Qv::PureString("/", 1));
    if (slash >= 0)
        end += slash + 1;
    const Qv::s32 backslash = fileName.sub(end).lastIndexOf(Qv::PureString("\\", 1));
    if (backslash >= 0)
        end += backslash + 1;
    SetCut(m_DefaultPath, fileName.sub(0, end), "default path");
}

void cConfigSerializer::ResolveRefenrences() const
{
    for (Qv::s32 i = 0; i < m_References.getCount(); ++i) {
        const sRefereneceEntry& entry = m_References[i];
        // An unknown path is not reported here: the property receives a null object and has to
        // deal with it.
        if (entry.m_Property)
            entry.m_Property->ResolveReference(entry.m_Object, GetObject(entry.m_Path.view()));
    }
}

// Until EndBuild or Reset clears them, constants and templates still point into the released
// configurations, so no lookup may run in between.
void cConfigSerializer::ReleaseFiles()
{
    for (Qv::s32 i = 0; i < m_IncludedFiles.getCount(); ++i)
        m_Loader->ReleaseConfig(*m_IncludedFiles[i]);
    m_IncludedFiles.removeAll();
}

// Clears the results and working state of the previous build. The default path, the refusing mode
// and the required base class are settings and are left as they are.
void cConfigSerializer::Reset()
{
    ReleaseFiles();
    m_ObjectStack.removeAll();
    m_Objects.removeAll();
    m_Constants.removeAll();
    m_Templates.removeAll();
    m_References.removeAll();
    m_Roots.removeAll();
    m_ActiveFiles.removeAll();
    m_ReadFiles.removeAll();
    m_CurrentPath.setLength(0);
    m_Refused = false;
    m_ObjectLimitReported = false;
}

// Must follow the release of the files. Objects, roots and the refused flag are kept, so they can
// still be queried until the next build resets them.
void cConfigSerializer::EndBuild()
{
    // Constants and templates point into the files just given back.
    m_Constants.removeAll();
    m_Templates.removeAll();
}
