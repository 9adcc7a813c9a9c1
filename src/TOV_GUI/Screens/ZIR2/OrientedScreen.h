#pragma once
// The screens the application's layers build for their configured screens.
//
// cOrientedScreen carries two movies, one for landscape ("Movie") and one for
// portrait ("MovieP"); on each activation it takes the one that fits the
// orientation its handler reports (0 and 2 landscape, 1 and 3 portrait),
// re-binds its node owner to that movie's root and tells the handler, which
// re-binds its own nodes and the components that follow movie changes.
// cTOVGUIScreen carries one movie for every orientation.
//
// Both hang their movies into the layer's background movies when the layer
// offers the screen-layer interface: a screen movie whose root is a linked
// group is then drawn inside the layer's background.
#include "base/purestring.h"
#include "base/sharedobject.h"

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/ClassRTI.h"

namespace GUI {
class cGUIScreenCollection;
}

class cTOVScreenLayerInterface;

// The handler base of the screens, popups and panes that know the screen
// orientation. Abstract: configurations name its derived classes.
class cOrientedScreenHandler : public GUI::cGUIScreenHandler {
    RTI_DECLARE_ABSTRACT_CLASS(cOrientedScreenHandler)
public:
    // The screen's movie changed to the one of the orientation (0-3): the
    // handler's nodes are bound anew, then every component of the group
    // that follows movie changes gets the screen's current movie.
    virtual void OnOrientationChanged(int orientation);
    // Binds the handler's nodes in the screen's current movie.
    virtual void SetupNodes() {}
    // The orientation of the screen collection (the GUI root's when the
    // handler has no collection): 0 to 3.
    virtual int GetOrientation() const;
};

class cOrientedScreen : public GUI::cGUIScreen {
public:
    // The landscape movie is the screen's current movie after construction.
    cOrientedScreen(cOrientedScreenHandler* handler, const Qv::PureString& name, const Qv::PureString& movieName,
                    const Qv::PureString& portraitMovieName, GUI::cGUIScreenCollection* collection);
    ~cOrientedScreen() override;

    // Background movies from the layer, both movies loaded, the handler's
    // OnInitialize, the components; the node owner on the current movie.
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library, Qv::Fp::Scene* scene) override;
    void PostInitialize() override;
    // Takes the movie of the handler's orientation first. An orientation
    // outside 0-3 is a programming error: the program stops in an orderly
    // way.
    void Activate(unsigned int flags) override;
    // Runs only while the screen is active.
    void Update(float dt) override;
    void Deactivated() override;

    const Qv::SharedPointer<cGUIQVMovie>& GetLandscapeMovie() const { return m_LandscapeMovie; }
    const Qv::SharedPointer<cGUIQVMovie>& GetPortraitMovie() const { return m_PortraitMovie; }
    bool IsPortraitCurrent() const { return m_Movie.get() == m_PortraitMovie.get(); }

    Qv::SharedPointer<cGUIQVMovie> m_LandscapeMovie;
    Qv::SharedPointer<cGUIQVMovie> m_PortraitMovie;
};

class cTOVGUIScreen : public GUI::cGUIScreen {
public:
    cTOVGUIScreen(GUI::cGUIScreenHandler* handler, const Qv::PureString& name, const Qv::PureString& movieName,
                  GUI::cGUIScreenCollection* collection);

    // The layer's background movie first, then as any screen.
    void Initialize(Qv::LoadRepository& repository, cGraphicsLib* library, Qv::Fp::Scene* scene) override;
};

// The screen-layer interface of a collection's layer class, or null when the
// collection is none or its class does not offer it.
cTOVScreenLayerInterface* FindScreenLayerInterface(GUI::cGUIScreenCollection* collection);
