#include "GUI/Movie/GUIQVMovie.h"

#include <cstring>

#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/RTISystem/ConfigSerializer.h"

cGUIQVMovie* cGUIQVMovie::s_Loading = nullptr;

namespace {

[[noreturn]] void StopWith(const Qv::EmbeddedString<511>& reason)
{
    char text[512];
    std::memcpy(text, reason.chars(), static_cast<std::size_t>(reason.length()));
    text[reason.length()] = '\0';
    Qv::fatalStop(text);
}

// Stops with a message naming the movie, the node and the name.
[[noreturn]] void StopMovie(const Qv::PureString& movie, const Qv::PureString& node, const char* what,
                            const Qv::PureString& name)
{
    Qv::EmbeddedString<511> reason;
    reason.format("GUI movie %n: node %n names %n %n", movie, node, Qv::PureString(what), name);
    StopWith(reason);
}

// Is the class or derives from the class of that name (false when no class
// of that name is registered).
bool IsOfClass(cGUIQVMovieNode* node, const char* className)
{
    const cClassRTIBase* target = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString(className));
    return target && node->GetClass()->IsInstanceOf(target);
}

} // namespace

cGUIQVMovie::cGUIQVMovie(const Qv::PureString& name) { SetPathFromName(name); }

cGUIQVMovie::~cGUIQVMovie()
{
    DestroyRoot();
    m_HostMovie.release();
}

void cGUIQVMovie::SetPathFromName(const Qv::PureString& name)
{
    Qv::PureString folder;
    if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
        folder = holder->GetConfigPath();
    m_Path.setLength(0);
    // A path that does not fit is refused at load, like a missing file: keep
    // it empty rather than cut into another file's name.
    if (folder.length() + name.length() > MaxPathLength) {
        m_PathTooLong = true;
        m_LongName = name;
        return;
    }
    m_PathTooLong = false;
    m_Path.format("%n%n", folder, name);
}

void cGUIQVMovie::Initialize(const Qv::PureString& name, Qv::LoadRepository& repository, cGraphicsLib* lib,
                             Qv::Fp::Scene* scene)
{
    SetPathFromName(name);
    Initialize(repository, lib, scene);
}

void cGUIQVMovie::Initialize(Qv::LoadRepository&, cGraphicsLib* lib, Qv::Fp::Scene* scene)
{
    DestroyRoot();
    m_GraphicsLib = lib;
    m_Scene = scene;
    m_Linked = false;
    m_LoadFailed = false;

    if (m_PathTooLong) {
        if (!m_Outside) {
            Qv::EmbeddedString<511> reason;
            reason.format("GUI movie %n: the path is too long", m_LongName);
            StopWith(reason);
        }
        GUI::log_gui.log_(Qv::LogError, "GUI movie %n: the path is too long, refused", m_LongName);
        return;
    }

    cGUIQVMovie* const outerLoad = s_Loading;
    s_Loading = this;
    cConfigSerializer serializer;
    serializer.SetRefusing(m_Outside);
    serializer.Create(m_Path.view());
    if (serializer.HasRefused())
        m_LoadFailed = true; // the serializer logged the line

    // The root is the top-level object "Root"; the others are not used.
    cGUIQVMovieNode* root = nullptr;
    bool rootOfOtherClass = false;
    for (cObjectPtr object : serializer.GetRoots()) {
        cGUIQVMovieNode* node = object.Cast<cGUIQVMovieNode>();
        if (!root && node && node->GetName() == Qv::PureString("Root")) {
            root = node;
            continue;
        }
        const cConfigSerializer::sObjectEntry* entry = nullptr;
        for (const cConfigSerializer::sObjectEntry& e : serializer.GetObjects()) {
            if (e.m_Object == object) {
                entry = &e;
                break;
            }
        }
        if (!node && entry && entry->m_Path.view() == Qv::PureString("Root"))
            rootOfOtherClass = true;
        object.Delete();
    }
    if (!root && !m_LoadFailed) {
        if (!m_Outside) {
            Qv::EmbeddedString<511> reason;
            reason.format(rootOfOtherClass ? "GUI movie %n: node Root is of a class that is no movie node"
                                           : "GUI movie %n has no node Root",
                          m_Path.view());
            StopWith(reason);
        }
        GUI::log_gui.log_(Qv::LogError, "GUI movie %n: no movie node Root, left unloaded", m_Path.view());
        m_LoadFailed = true;
    }
    m_Root = root;
    if (m_Root && !m_LoadFailed) {
        m_Linked = IsOfClass(m_Root, "cGUIQVLinkedGroupNode");
        m_Root->Initialize(nullptr, lib);
    }
    s_Loading = outerLoad;
    if (m_LoadFailed) {
        delete m_Root;
        m_Root = nullptr;
        m_Linked = false;
    }
}

void cGUIQVMovie::PostInitialize()
{
    if (!m_Root)
        return;
    // The models are loaded by now: the nodes check the names they hold
    // against them, and a name that resolves nowhere is still a load error.
    cGUIQVMovie* const outerLoad = s_Loading;
    s_Loading = this;
    m_LoadFailed = false;
    m_Root->PostInitialize();
    s_Loading = outerLoad;
    if (m_LoadFailed) {
        delete m_Root;
        m_Root = nullptr;
        m_Linked = false;
    }
}

void cGUIQVMovie::Show()
{
    if (!m_Root || !m_Scene)
        return;
    m_Shown = true;
    if (m_Linked)
        static_cast<cGUIQVLinkedGroupNode*>(m_Root)->SetHostMovie(m_HostMovie.get());
    m_Root->Show(m_GraphicsLib, *m_Scene);
}

void cGUIQVMovie::Hide()
{
    m_Shown = false;
    if (!m_Root || !m_Scene)
        return;
    // A linked root that never got into its host is left alone.
    if (m_Linked && !m_Root->IsShown())
        return;
    m_Root->Hide(m_GraphicsLib, *m_Scene);
}

void cGUIQVMovie::Process(float dt)
{
    // A linked movie runs as a child of a node of its host.
    if (m_Linked || !m_Root)
        return;
    m_Root->Process(dt);
    m_Root->ValidateWorldMatrix();
}

cGUIQVMovie* cGUIQVMovie::Clone() const
{
    auto* clone = new cGUIQVMovie;
    clone->m_GraphicsLib = m_GraphicsLib;
    clone->m_Scene = m_Scene;
    clone->m_Path = m_Path;
    clone->m_Linked = m_Linked;
    clone->m_Outside = m_Outside;
    if (m_Root)
        clone->m_Root = m_Root->Clone(nullptr);
    return clone;
}

cGUIQVMovieNode* cGUIQVMovie::GetNode(const Qv::PureString& path) const
{
    return m_Root ? m_Root->GetNode(path) : nullptr;
}

void cGUIQVMovie::DestroyRoot()
{
    if (m_Shown)
        Hide();
    delete m_Root;
    m_Root = nullptr;
}

bool cGUIQVMovie::ConfigError(const cGUIQVMovieNode* node, const char* what, const Qv::PureString& name)
{
    const Qv::PureString nodeName =
        node && !node->GetName().isEmpty() ? Qv::PureString(node->GetName()) : Qv::PureString("?");
    cGUIQVMovie* movie = s_Loading;
    if (movie && !movie->m_Outside)
        StopMovie(movie->m_Path.view(), nodeName, what, name);
    if (movie) {
        // One line per movie: the first error leaves it unloaded.
        if (!movie->m_LoadFailed)
        {
            Qv::EmbeddedString<511> line;
            line.format("GUI movie %n: node %n names %n %n, left unloaded", movie->m_Path.view(), nodeName,
                        Qv::PureString(what), name);
            GUI::log_gui.log_(Qv::LogError, "%n", line.view());
        }
        movie->m_LoadFailed = true;
    } else {
        Qv::EmbeddedString<511> line;
        line.format("GUI movie node %n names %n %n", nodeName, Qv::PureString(what), name);
        GUI::log_gui.log_(Qv::LogError, "%n", line.view());
    }
    return false;
}
