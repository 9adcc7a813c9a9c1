/*
 * Lays four touch buttons over icons of the in-game HUD and turns their presses into controller
 * button bits for the operator menu. Activate takes touch input away from the table and shows the
 * cursor; Deactivate or Destroy gives both back. The buttons are bound not there but in Process,
 * which waits for the HUD and binds again when its model changes. Touches pass through the HUD's
 * camera to m_TouchHandler, and the group reports presses to OnComponentEvent.
 */
#include "TOV_GUI/Layers/OpMenuModeLayer.h"

#include "GUI/GUIInput.h"
#include "TOV_GUI/Components/GUIQVPlaneButton.h"
#include "TOV_GUI/InGameUIInterface.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/delegate.h"
#include "CFrond/WYN/Input/controller.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scene/scene.h"

RTI_DEFINE_CLASS_WITH(cOpMenuModeLayer, GUI::tGUILayerClassRTI)

void cOpMenuModeLayer::InitClass(cClassRTIBase* rti, cOpMenuModeLayer* p)
{
    rti->AddParent<cTOVGUILayer>(p);
}

// Rows share their index with m_Buttons, and BindButtons also reaches two of them through ButtonOk
// and ButtonCancel, so reordering must keep those indices in step. The number is the component id
// that ButtonBit turns into a bit; the strings are looked up as spaces in the HUD model.
const cOpMenuModeLayer::sButtonSpaces cOpMenuModeLayer::s_Buttons[ButtonCount] = {
    {6, "icon_left", "icon_left_select", "rectangle_icon_left"},
    {5, "icon_right", "icon_right_select", "rectangle_icon_right"},
    {0, "icon_ok", "icon_ok_select", "rectangle_icon_ok"},
    {2, "icon_cancel", "icon_cancel_select", "rectangle_icon_cancel"},
};

namespace {

GUI::cGUIKeyboardEventDispatcher* keyRoot()
{
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    return holder ? holder->GetKeyEventHandlersRoot() : nullptr;
}

// The camera the HUD movie is drawn with: its scene's current camera, else
// its first.
const Qv::Fp::Camera* hudCamera(const cGUIQVMovieNodeOwner& root)
{
    const Qv::SharedPointer<cGUIQVMovie>& movie = root.GetMovie();
    const Qv::Fp::Scene* scene = movie ? movie->GetScene() : nullptr;
    if (!scene)
        return nullptr;
    const auto& cameras = scene->getCameras();
    const int current = scene->getCurrentCamera();
    // The current index may be negative or past the end, or its entry may hold no camera, so it is
    // checked before use.
    if (current >= 0 && current < cameras.getCount() && cameras[current].camera)
        return cameras[current].camera;
    return cameras.getCount() > 0 ? cameras[0].camera : nullptr;
}

} // namespace

Qv::u32 cOpMenuModeLayer::ButtonBit(int componentId)
{
    // Cancel is the back button of the menu's masks.
    if (componentId == 2)
        return 0x02u;
    // Ids 0, 5 and 6 give 0x01, 0x20 and 0x40. An id outside 0 to 31 gives 0, which adds no button
    // and avoids an undefined shift.
    return componentId >= 0 && componentId < 32 ? 1u << componentId : 0u;
}

cOpMenuModeLayer::cOpMenuModeLayer() = default;

cOpMenuModeLayer::~cOpMenuModeLayer()
{
    // A layer dropped while up gives the table its touch input back.
    if (m_Active)
        Destroy();
}

void cOpMenuModeLayer::Initialize(Qv::LoadRepository&, cGraphicsLib*)
{
    for (int i = 0; i < ButtonCount; ++i)
        m_Buttons[i] = new cGUIQVPlaneButton(&m_Group, s_Buttons[i].componentId);
    for (cGUIQVPlaneButton* button : m_Buttons)
        button->AddTo(&m_TouchHandler);
    m_OkIcon.Create(Qv::PureString("gui_icon_ok.qvt"), true);
    m_CancelIcon.Create(Qv::PureString("gui_icon_cancel.qvt"), true);
    m_Group.Initialize();
}

void cOpMenuModeLayer::PostInitialize()
{
    m_OkIcon.Upload();
    m_CancelIcon.Upload();
    // The priority is narrowed to a signed 8-bit value, so the layer's priority has to lie within
    // -128 to 127 to survive.
    m_KeyHandler.SetPriority(static_cast<Qv::s8>(GetPriority()));
    // Activate adds the handler by pointer, but removal goes by this id.
    m_KeyHandler.SetId(KeyHandlerId);
    m_KeyHandler.m_Owner = this;
    m_Group.SetEventDelegate(
        GUI::cGUIComponentGroup::EventDelegate::create<cOpMenuModeLayer, &cOpMenuModeLayer::OnComponentEvent>(this));
    m_Active = false;
}

void cOpMenuModeLayer::Destroy()
{
    // Undoes Activate only if it is still in force, so touch and cursor are not given back twice.
    // The icons are released in either case.
    if (m_Active) {
        m_Active = false;
        m_Group.Deactivated();
        controller.enableTouch();
        gApplet.HideCursor();
        if (GUI::cGUIKeyboardEventDispatcher* root = keyRoot())
            root->RemoveHandler(KeyHandlerId);
    }
    Unbind();
    m_OkIcon.Destroy();
    m_CancelIcon.Destroy();
}

void cOpMenuModeLayer::Activate(unsigned int)
{
    // A second call must not add the key handler or show the cursor again.
    if (m_Active)
        return;
    if (GUI::cGUIKeyboardEventDispatcher* root = keyRoot())
        root->AddHandler(&m_KeyHandler, true);
    controller.touchDisabled = 1;
    gApplet.ShowCursor();
    m_Active = true;
}

void cOpMenuModeLayer::Deactivate(unsigned int)
{
    if (!m_Active)
        return;
    if (GUI::cGUIKeyboardEventDispatcher* root = keyRoot())
        root->RemoveHandler(KeyHandlerId);
    gApplet.HideCursor();
    m_Active = false;
    // The group is shut down before Unbind forgets the HUD it was bound to.
    m_Group.Deactivate();
    m_Group.Deactivated();
    Unbind();
    controller.enableTouch();
}

void cOpMenuModeLayer::Process(float dt)
{
    if (m_HudRoot.IsValid()) {
        // The root can stay valid while its model is swapped, so the instance is compared as well;
        // the buttons' spaces belong to the model they were found in.
        if (m_HudRoot.AsModel() == m_BoundModel) {
            m_TouchHandler.Update(dt);
            m_Group.Update(dt);
            return;
        }
        // The HUD went (its model instance goes back to the library) or
        // shows another instance: the buttons bind again once it is up.
        m_Group.Deactivate();
        m_Group.Deactivated();
        Unbind();
    }
    // Reached in the same frame as an unbind, so a HUD that merely changed its model gets its
    // buttons back without a gap.
    if (m_Active)
        BindButtons();
}

void cOpMenuModeLayer::BindButtons()
{
    cInGameUIInterface* inGame = cInGameUIInterface::Find();
    // m_HudRoot stays invalid on this path, which makes Process try again next frame.
    if (!inGame || !inGame->IsActive())
        return;
    m_HudRoot = inGame->GetMovieRoot();
    if (!m_HudRoot.IsValid())
        return;
    Qv::Fp::Model* model = m_HudRoot.AsModel();
    m_BoundModel = model;
    for (int i = 0; i < ButtonCount; ++i) {
        const sButtonSpaces& spaces = s_Buttons[i];
        Qv::Fp::Space* plane = model ? model->findSpaceByName(Qv::PureString(spaces.plane)) : nullptr;
        Qv::Fp::Space* highlight = model ? model->findSpaceByName(Qv::PureString(spaces.highlight)) : nullptr;
        Qv::Fp::Space* hit = model ? model->findSpaceByName(Qv::PureString(spaces.hit)) : nullptr;
        // A HUD without the icon's spaces leaves that button inert (one
        // line from the button).
        m_Buttons[i]->BindToSpace(plane, highlight, hit);
    }
    // Applied on every binding, after the buttons have their spaces, because a new model instance
    // brings its own planes.
    m_Buttons[ButtonOk]->ChangeTexture(m_OkIcon);
    m_Buttons[ButtonCancel]->ChangeTexture(m_CancelIcon);
    m_Group.Activate();
}

void cOpMenuModeLayer::Unbind()
{
    // The invalid root is what sends Process back to BindButtons. The buttons themselves are not
    // touched here.
    m_HudRoot.Invalidate();
    m_BoundModel = nullptr;
}

bool cOpMenuModeLayer::OnTouchEvent(GUI::sTouchEventData& event)
{
    // Without a bound and visible HUD there is nothing to press, so the touch is reported as not
    // handled.
    if (!m_HudRoot.IsValid() || !m_HudRoot.IsVisible())
        return false;
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    const Qv::Fp::Camera* camera = hudCamera(m_HudRoot);
    if (!holder || !camera)
        return false;
    // The buttons are hit-tested in the HUD's scene, so the touch is converted with the camera
    // that scene is drawn with before it is passed on.
    GUI::cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    return m_TouchHandler.OnTouch(event);
}

void cOpMenuModeLayer::OnGestureEvent(GUI::sGestureData& event)
{
    m_TouchHandler.OnGesture(event);
}

void cOpMenuModeLayer::PrepareForOrientationChange()
{
    // First half of the change: the group starts to deactivate here, and ChangeOrientation
    // completes it and unbinds. If the layer is still active, the next Process binds the buttons
    // again.
    m_Group.Deactivate();
}

void cOpMenuModeLayer::ChangeOrientation(int)
{
    m_Group.Deactivated();
    Unbind();
}

void cOpMenuModeLayer::OnComponentEvent(int event, int componentId)
{
    if (event != 0)
        return;
    // The word of this frame's newly pressed buttons: the operator menu reads
    // it later in the same frame, the controller rebuilds it in the next.
    controller.nodes[0].buttonsPressed |= ButtonBit(componentId);
}
