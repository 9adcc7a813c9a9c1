/*
 * Keeps a movie in a scene of its own and draws that scene after the post effect. SetMovie creates
 * the movie, Initialize attaches it to m_Scene, and PostInitialize then binds the nodes, so the
 * calls must come in this order. Process moves the movie only while m_Active is set, whereas
 * Render draws the scene without looking at that flag.
 */
#include "TOV_GUI/Layers/GUICelebrationLayer.h"

#include "base/embeddedstring.h"
#include "base/format.h"
#include "render/graphics.h"

#include "GUI/RTISystem/RTIProperty.h"

RTI_DEFINE_CLASS_WITH(cGUICelebrationLayer, GUI::tGUILayerClassRTI)

void cGUICelebrationLayer::InitClass(cClassRTIBase* rti, cGUICelebrationLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    rti->AddInterface(TOVMemberInterface<cTOVGUIFlaggedRenderableLayerInterface, cGUICelebrationLayer,
                                         tTOVGUIFlaggedRenderableLayerInterface<cGUICelebrationLayer>,
                                         &cGUICelebrationLayer::m_FlaggedRenderable>(p));
    rti->AddProperty(RTISetterProperty<cGUICelebrationLayer, cGUICelebrationLayer, const Qv::String&>(
        "Movie", p, &cGUICelebrationLayer::SetMovie));
}

cGUICelebrationLayer::~cGUICelebrationLayer()
{
    // m_Scene is declared after m_Movie and is destroyed first, so a movie still shown is hidden
    // here while its scene exists.
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
}

void cGUICelebrationLayer::SetMovie(const Qv::String& name)
{
    m_Movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(name));
}

void cGUICelebrationLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    if (m_Movie)
        m_Movie->Initialize(repository, library, &m_Scene);
}

void cGUICelebrationLayer::PostInitialize()
{
    if (!m_Movie)
        return;
    m_Movie->PostInitialize();
    m_Root.Set(m_Movie, Qv::PureString("Root"));
    m_Anim.Set(m_Movie, Qv::PureString("Root.Anim"));
    for (int i = 0; i < 3; ++i) {
        Qv::EmbeddedString<32> path;
        // Node names count from 1: index 0 binds "Root.Particle1" and index 2 binds
        // "Root.Particle3".
        path.format("Root.Particle%n", Qv::fs32(i + 1));
        m_Particles[i].Set(m_Movie, path.view());
    }
}

void cGUICelebrationLayer::Process(float dt)
{
    // While inactive, the movie's time stands still.
    if (m_Active && m_Movie)
        m_Movie->Process(dt);
}

void cGUICelebrationLayer::Render()
{
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    Qv::Graphics* graphics = holder ? holder->GetGraphics() : nullptr;
    if (graphics)
        m_Scene.render(*graphics, Qv::RenderFlags());
}

void cGUICelebrationLayer::Render(int flags)
{
    if (Qv::u32(flags) & TOVGUIRender::AfterPostEffect)
        Render();
}

void cGUICelebrationLayer::Destroy()
{
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
    // The nodes were bound to this movie, so they are unbound before the layer drops its reference
    // to it.
    m_Root.Invalidate();
    m_Anim.Invalidate();
    for (cGUIQVMovieNodeOwner& particle : m_Particles)
        particle.Invalidate();
    m_Movie = Qv::SharedPointer<cGUIQVMovie>();
}
