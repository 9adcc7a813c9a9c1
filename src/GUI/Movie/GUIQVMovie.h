#pragma once
// cGUIQVMovie: the scene graph of one piece of GUI, a tree of movie nodes
// read from one configuration file of reflected objects. The file's object
// "Root" is the root node; lookups go by dotted paths from the root's name.
//
// Constructed (path) -> Initialize (tree built, parents recorded) ->
// PostInitialize -> Show (bound, in the scene) -> Process once a frame ->
// Hide -> destroyed; Show and Hide may alternate.
//
// The program's own GUI movies are bundled content: an unreadable file, no
// "Root", a class that is no node class or a name that does not resolve
// stops in an orderly way naming the movie, the node and the name. A movie
// from a table package or a download is read refusing (SetOutside): the same
// cases leave it unloaded with one log line.
//
// A movie whose root is a linked group is shown inside a host movie: the
// owner assigns the host before Show, the root hangs itself into the host's
// tree, and the movie's own Process does nothing.
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"

#include "GUI/Movie/GUIQVMovieNode.h"

namespace Qv {
class LoadRepository;
} // namespace Qv

class cGUIQVMovie : public Qv::SharedObject {
public:
    static constexpr int MaxPathLength = 128;
    using PathString = Qv::EmbeddedString<MaxPathLength>;

    cGUIQVMovie() = default;
    // The path is the GUI configuration path followed by the name.
    explicit cGUIQVMovie(const Qv::PureString& name);
    ~cGUIQVMovie();
    cGUIQVMovie(const cGUIQVMovie&) = delete;
    cGUIQVMovie& operator=(const cGUIQVMovie&) = delete;

    // Sets the path from the name as the constructor does, then loads.
    void Initialize(const Qv::PureString& name, Qv::LoadRepository& repository, cGraphicsLib* lib,
                    Qv::Fp::Scene* scene);
    // Builds the tree from the file at the path and initialises it. The load
    // repository is not used.
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* lib, Qv::Fp::Scene* scene);
    // After the graphics library has loaded the models: the nodes check the
    // names they hold against them (a broken name is handled as at load).
    void PostInitialize();
    void Show();
    void Hide();
    void Process(float dt);
    void SetScene(Qv::Fp::Scene* scene) { m_Scene = scene; }
    // A new movie on the same library and scene with a clone of the tree,
    // not shown; it is not read from its file again and keeps the path.
    cGUIQVMovie* Clone() const;

    // Content from outside the program (a table package, a download): read
    // refusing, a broken movie is left unloaded with one log line.
    void SetOutside(bool outside) { m_Outside = outside; }
    bool IsOutside() const { return m_Outside; }

    // The node addressed by a dotted path from the root's name, or null.
    cGUIQVMovieNode* GetNode(const Qv::PureString& path) const;
    cGUIQVMovieNode* GetRoot() const { return m_Root; }
    bool IsLoaded() const { return m_Root != nullptr; }
    bool IsShown() const { return m_Shown; }
    bool IsLinked() const { return m_Linked; }
    Qv::PureString GetPath() const { return m_Path.view(); }
    cGraphicsLib* GetGraphicsLib() const { return m_GraphicsLib; }
    Qv::Fp::Scene* GetScene() const { return m_Scene; }
    // The movie a linked movie hangs itself into; assigned by its owner.
    void SetHostMovie(cGUIQVMovie* host) { m_HostMovie = host; }
    cGUIQVMovie* GetHostMovie() const { return m_HostMovie.get(); }

    // A configuration error of the movie being loaded right now: a name of
    // a node that does not resolve. Bundled content stops naming the movie,
    // the node and the name; outside content logs one line and the movie is
    // left unloaded when its load ends. Returns false (the caller leaves the
    // node inert). With no load running (a node built by hand) it only logs.
    static bool ConfigError(const cGUIQVMovieNode* node, const char* what, const Qv::PureString& name);
    // The movie whose Initialize is running, or null.
    static cGUIQVMovie* GetLoading() { return s_Loading; }

    cGUIQVMovieNode* m_Root = nullptr;
    cGraphicsLib* m_GraphicsLib = nullptr;
    Qv::Fp::Scene* m_Scene = nullptr;
    PathString m_Path;
    bool m_Shown = false;
    bool m_Linked = false;
    Qv::SharedPointer<cGUIQVMovie> m_HostMovie;

private:
    void SetPathFromName(const Qv::PureString& name);
    // Deletes the tree (hidden first when shown).
    void DestroyRoot();

    bool m_Outside = false;
    // The name whose path did not fit (refused at load).
    bool m_PathTooLong = false;
    Qv::String m_LongName;
    // A load of outside content found an error.
    bool m_LoadFailed = false;
    static cGUIQVMovie* s_Loading;
};
