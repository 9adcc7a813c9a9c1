/*
 * Lets one screen live with two movies and picks between them by orientation. Both movies are
 * hosted, loaded and post-initialized together; later Activate asks the handler for the
 * orientation and, when the other movie is wanted, hides the old one, moves the node owner to the
 * new root and has the handler re-bind. Update makes no such choice, so a turn of the device takes
 * effect here with the next activation. cTOVGUIScreen shares just the hosting step, for its single
 * movie.
 */
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"

#include "base/syserror.h"

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreenCollection.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"

// ---------------------------------------------------------------------------
// cOrientedScreenHandler

RTI_DEFINE_ABSTRACT_CLASS(cOrientedScreenHandler)

void cOrientedScreenHandler::InitClass(cClassRTIBase* rti, cOrientedScreenHandler* p)
{
    rti->AddParent<GUI::cGUIScreenHandler>(p);
}

// The screen has already taken the new movie when Activate calls this, so SetupNodes and GetMovie
// both work on the new one.
void cOrientedScreenHandler::OnOrientationChanged(int)
{
    SetupNodes();
    if (!m_ComponentGroup || !m_Screen)
        return;
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Screen->GetMovie();
    for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i) {
        // Members of another component type, or that decline AutoHandleMovieChange, keep the movie
        // they have.
        auto* component = dynamic_cast<cBasicGUIComponent*>(m_ComponentGroup->m_Members[i]);
        if (component && component->AutoHandleMovieChange())
            component->SetMovie(movie);
    }
}

int cOrientedScreenHandler::GetOrientation() const
{
    return m_Collection ? m_Collection->GetOrientation() : GUI::gGUI.GetCurrentOrientation();
}

// ---------------------------------------------------------------------------
// The layer's interface

cTOVScreenLayerInterface* FindScreenLayerInterface(GUI::cGUIScreenCollection* collection)
{
    if (!collection)
        return nullptr;
    // The interface is asked for through the collection's run-time class. The static cast is valid
    // because the query names exactly this interface class.
    cObjectPtr layer(collection, collection->GetClass());
    return static_cast<cTOVScreenLayerInterface*>(layer.GetInterface(&cTOVScreenLayerInterface::s_ClassRTI).m_Object);
}

// ---------------------------------------------------------------------------
// cOrientedScreen

cOrientedScreen::cOrientedScreen(cOrientedScreenHandler* handler, const Qv::PureString& name,
                                 const Qv::PureString& movieName, const Qv::PureString& portraitMovieName,
                                 GUI::cGUIScreenCollection* collection)
    : GUI::cGUIScreen(handler, name, movieName, collection),
      m_LandscapeMovie(m_Movie),
      m_PortraitMovie(new cGUIQVMovie(portraitMovieName))
{
}

cOrientedScreen::~cOrientedScreen()
{
    // The base hides the current movie; the other one may still be up when
    // the screen goes in the middle of a switch.
    cGUIQVMovie* other = IsPortraitCurrent() ? m_LandscapeMovie.get() : m_PortraitMovie.get();
    if (other && other->IsShown())
        other->Hide();
}

void cOrientedScreen::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library, Qv::Fp::Scene* scene)
{
    // The hosts are set before the movies initialize. Without the layer interface both movies load
    // with no host set here.
    if (cTOVScreenLayerInterface* layer = FindScreenLayerInterface(m_Collection)) {
        m_LandscapeMovie->SetHostMovie(layer->GetLandscapeMovie());
        m_PortraitMovie->SetHostMovie(layer->GetPortraitMovie());
    }
    m_LandscapeMovie->Initialize(repository, library, scene);
    m_PortraitMovie->Initialize(repository, library, scene);
    // The root exists only once the movie is loaded, and the handler's OnInitialize may bind nodes
    // below it, so this stands between the two.
    Set(m_Movie, m_Movie->GetRoot());
    m_Handler->OnInitialize(repository);
    m_ComponentGroup.Initialize();
}

void cOrientedScreen::PostInitialize()
{
    m_LandscapeMovie->PostInitialize();
    m_PortraitMovie->PostInitialize();
    // A movie left unloaded after its check has no root any more.
    Set(m_Movie, m_Movie->GetRoot());
    m_Handler->OnPostInitialize();
    m_ComponentGroup.PostInitialize();
}

void cOrientedScreen::Activate(unsigned int flags)
{
    // The constructor accepts only a cOrientedScreenHandler, which is what makes this cast valid.
    auto* handler = static_cast<cOrientedScreenHandler*>(m_Handler);
    const int orientation = handler->GetOrientation();
    if (orientation < 0 || orientation > 3)
        Qv::fatalStop("oriented screen: orientation code outside 0-3");
    // The lowest bit tells the two apart: 3 & 1 is 1 and takes portrait, 2 & 1 is 0 and takes
    // landscape.
    const Qv::SharedPointer<cGUIQVMovie>& wanted = (orientation & 1) ? m_PortraitMovie : m_LandscapeMovie;
    if (wanted.get() != m_Movie.get()) {
        // A screen re-activated before its deactivation ended still shows
        // the movie it leaves.
        if (m_Movie && m_Movie->IsShown())
            m_Movie->Hide();
        // Must come before OnOrientationChanged, which reads the screen's current movie to re-bind
        // nodes and components.
        Set(wanted, wanted->GetRoot());
        handler->OnOrientationChanged(orientation);
    }
    // The base runs last so that it activates the movie just chosen.
    GUI::cGUIScreen::Activate(flags);
}

void cOrientedScreen::Update(float dt)
{
    if (IsActive())
        GUI::cGUIScreen::Update(dt);
}

void cOrientedScreen::Deactivated() { GUI::cGUIScreen::Deactivated(); }

// ---------------------------------------------------------------------------
// cTOVGUIScreen

cTOVGUIScreen::cTOVGUIScreen(GUI::cGUIScreenHandler* handler, const Qv::PureString& name,
                             const Qv::PureString& movieName, GUI::cGUIScreenCollection* collection)
    : GUI::cGUIScreen(handler, name, movieName, collection)
{
}

void cTOVGUIScreen::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library, Qv::Fp::Scene* scene)
{
    // Same order as in cOrientedScreen: the host is set first, then the movie loads.
    if (cTOVScreenLayerInterface* layer = FindScreenLayerInterface(m_Collection))
        m_Movie->SetHostMovie(layer->GetBackgroundMovie());
    GUI::cGUIScreen::Initialize(repository, library, scene);
}
