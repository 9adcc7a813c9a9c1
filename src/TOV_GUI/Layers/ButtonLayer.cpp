/*
 * Runs a bar of shortcut buttons whose contents come from a button set supplied by the caller.
 * Activate, Deactivate and ChangeButtons request a change of state, and Process completes it over
 * later frames, waiting for clips and components. SetupButtons turns the current set into
 * components, layout objects and touch handlers, and records what it used so that ChangeButtons
 * can tell whether a rebuild is needed. Component events return to the set's delegate as button
 * kinds. The configuration has to be read before Initialize, which builds the components from it.
 */
#include "TOV_GUI/Layers/ButtonLayer.h"

#include <utility>

#include "base/config.h"
#include "base/format.h"
#include "base/point2_float.h"
#include "scene/camera.h"
#include "scene/scene.h"

#include "GUI/Components/ComponentClips.h"
#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUIInput.h"
#include "GUI/GUITouchInputHandler.h"
#include "GUI/Layout/GUILayoutLinear.h"
#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Components/GUIShortcutButton.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/TOVMenuObject.h"

// ---------------------------------------------------------------------------
// cButtonLayer::cButtonSet

bool cButtonLayer::cButtonSet::AddButton(int kind, const Qv::PureString& captionKey, bool touchable, bool noIcon)
{
    // A negative count is treated as an empty set. A full set refuses the button and stays as it
    // was.
    if (m_Count < 0)
        m_Count = 0;
    if (m_Count >= MaxButtons)
        return false;
    sButtonInfo& info = m_Buttons[m_Count++];
    // Clamping keeps a bad kind bad: a plain cast would turn 256 into 0, a valid kind, while 127
    // is still rejected by IsValidKind when the set is shown.
    info.m_Kind = static_cast<Qv::s8>(kind < -128 ? -128 : (kind > 127 ? 127 : kind));
    info.m_Touchable = touchable;
    info.m_NoIcon = noIcon;
    info.m_CaptionKey.set(captionKey);
    return true;
}

// ---------------------------------------------------------------------------
// cButtonLayer

RTI_DEFINE_CLASS_WITH(cButtonLayer, GUI::tGUILayerClassRTI)

void cButtonLayer::InitClass(cClassRTIBase* rti, cButtonLayer* p)
{
    rti->AddParent<cTOVGUILayer>(p);
    rti->AddProperty(RTIProperty("SupportOrientationChange", RTI_MEMBER(p, m_SupportOrientationChange)));
    rti->AddProperty(RTIProperty("UseDynamicArea", RTI_MEMBER(p, m_UseDynamicArea)));
    rti->AddProperty(RTIProperty("Padding", RTI_MEMBER(p, m_Padding)));
    rti->AddProperty(RTISetterProperty<cButtonLayer, cButtonLayer, const Qv::String&>(
        "LandscapeMovie", p, &cButtonLayer::SetLandscapeMovie));
    rti->AddProperty(RTISetterProperty<cButtonLayer, cButtonLayer, const Qv::String&>(
        "PortraitMovie", p, &cButtonLayer::SetPortraitMovie));
    rti->AddProperty(RTISetterProperty<cButtonLayer, cButtonLayer, const Qv::String&>("Movie", p,
                                                                                      &cButtonLayer::SetMovie));
}

namespace {

using TOVGUIHelpers::Holder;
using TOVGUIHelpers::NewMovie;

// The scene's current camera, or null.
Qv::Fp::Camera* CurrentCamera(const Qv::Fp::Scene* scene)
{
    if (!scene)
        return nullptr;
    // The scene may have no current camera or an index outside its list. The touch handlers then
    // get null and leave the coordinates unconverted.
    const Qv::s32 index = scene->getCurrentCamera();
    if (index < 0 || index >= scene->getCameras().getCount())
        return nullptr;
    return scene->getCameras()[index].camera;
}

const Qv::ConfigValue* ButtonKey(const Qv::Config& keys, const char* name)
{
    return keys.findConfigValue(Qv::PureString(name));
}

bool IsValidKind(int kind) { return kind >= 0 && kind < cButtonLayer::KindCount; }

} // namespace

cButtonLayer::cButtonLayer()
{
    SetLayerName(Qv::PureString("ButtonLayer"));
    m_Components.SetEventDelegate(
        GUI::cGUIComponentGroup::EventDelegate::create<cButtonLayer, &cButtonLayer::OnComponentEvent>(this));
}

// The layer owns the layout, its parameters and the textures. The parameters are reached through
// the layout, so they have to be deleted first.
cButtonLayer::~cButtonLayer()
{
    HideMovie();
    if (m_Layout) {
        delete m_Layout->m_Params;
        delete m_Layout;
    }
    for (cGUIQVTexture*& texture : m_Textures) {
        delete texture;
        texture = nullptr;
    }
}

void cButtonLayer::SetLandscapeMovie(const Qv::String& name) { NewMovie(m_LandscapeMovie, name); }
void cButtonLayer::SetPortraitMovie(const Qv::String& name) { NewMovie(m_PortraitMovie, name); }
void cButtonLayer::SetMovie(const Qv::String& name) { NewMovie(m_Movie, name); }

cGUIShortcutButton* cButtonLayer::GetButton(int index) const
{
    // Button components use their index as id, so the bound keeps ids of other components out of
    // the lookup.
    if (index < 0 || index >= MaxButtons)
        return nullptr;
    return dynamic_cast<cGUIShortcutButton*>(m_Components.GetComponent(index));
}

cGUIAreaLayoutComponent* cButtonLayer::GetAreaComponent() const
{
    return dynamic_cast<cGUIAreaLayoutComponent*>(m_Components.GetComponent(AreaComponentId));
}

// Reads the texture and size for each button kind. The old table is emptied first, so a second
// "Buttons" list replaces the earlier one as a whole instead of adding to it.
void cButtonLayer::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer*)
{
    if (node.name != "Buttons" || !node.value.isList())
        return;
    for (cGUIQVTexture*& texture : m_Textures) {
        delete texture;
        texture = nullptr;
    }
    for (float& size : m_Sizes)
        size = 0.0f;
    for (Qv::s32 i = 0; i < node.value.getCount(); ++i) {
        const Qv::Config* keys = node.value[i].getStruct();
        const Qv::ConfigValue* button = keys ? ButtonKey(*keys, "Button") : nullptr;
        const Qv::PureString kindText = button ? button->getText() : Qv::PureString();
        // A missing struct, a missing key and a text that is no number end up as -1, so one range
        // check rejects them together.
        const int kind = kindText.isS32() ? kindText.asS32() : -1;
        if (!IsValidKind(kind)) {
            GUI::log_gui.log_(Qv::LogError, "ButtonLayer: \"Buttons\" entry %n has no \"Button\" from 0 to 7, left out",
                              Qv::fs32(i));
            continue;
        }
        if (m_Textures[kind]) {
            GUI::log_gui.log_(Qv::LogWarning, "ButtonLayer: button kind %n is given twice, the later entry is used",
                              Qv::fs32(kind));
            delete m_Textures[kind];
            m_Textures[kind] = nullptr;
        }
        // The texture object is made even when no name follows, because a non-null entry also
        // marks the kind as given for the duplicate check above.
        m_Textures[kind] = new cGUIQVTexture();
        // A valid kind can only have come from an existing struct, so keys is not null here.
        const Qv::ConfigValue* texture = ButtonKey(*keys, "Texture");
        const Qv::PureString textureName = texture ? texture->getText() : Qv::PureString();
        if (!textureName.isEmpty())
            m_Textures[kind]->Create(textureName, true);
        const Qv::ConfigValue* size = ButtonKey(*keys, "Size");
        const Qv::PureString sizeText = size ? size->getText() : Qv::PureString();
        // A missing or unreadable size becomes 0, and the entry is still used.
        m_Sizes[kind] = sizeText.isFloat() ? sizeText.asFloat() : 0.0f;
    }
}

void cButtonLayer::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    m_Scene = TOVGUIScene();
    if (m_LandscapeMovie)
        m_LandscapeMovie->Initialize(repository, library, m_Scene);
    if (m_PortraitMovie)
        m_PortraitMovie->Initialize(repository, library, m_Scene);
    // Without a movie of its own, the bar starts with the landscape movie, which has been
    // initialised just above. The components below are made for this movie.
    if (m_Movie)
        m_Movie->Initialize(repository, library, m_Scene);
    else
        m_Movie = m_LandscapeMovie;
    m_ReactivateAfterOrientationChange = false;

    // A second Initialize must not build the components again, so they are made while the group is
    // still empty. Ids run from 0 and node names from 1: component 0 belongs to
    // "Root.ButtonSet.Button1".
    if (m_Components.GetComponentCount() == 0) {
        for (int i = 0; i < MaxButtons; ++i) {
            Qv::EmbeddedString<32> path;
            path.format("Root.ButtonSet.Button%n", Qv::fs32(i + 1));
            // Each component joins the group it is made for.
            new cGUIShortcutButton(&m_Components, m_Movie, path.view(), i);
        }
        m_Layout = new GUI::cGUILayoutLinear();
        m_Layout->m_Orientation = GUI::cGUILayoutLinear::eHorizontal;
        m_Layout->m_VAlign = GUI::cGUILayoutLinear::eAlign_Centre;
        m_Layout->m_HAlign = GUI::cGUILayoutLinear::eAlign_Centre;
        // The padding is copied here, so a value configured later doesn't reach the layout.
        m_Layout->m_Padding = m_Padding;
        m_Layout->m_FillParent = false;
        auto* params = new GUI::cGUILayoutParam();
        params->m_Weight = 1.0f;
        m_Layout->m_Params = params;
        auto* area = new cGUIAreaLayoutComponent(&m_Components, m_Movie, Qv::PureString("Root.ButtonSet.Area"),
                                                 AreaComponentId, m_Layout);
        area->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    }
    m_Components.Initialize();

    GUI::cGUIParamHolder* holder = Holder();
    if (holder && holder->IsXOSwitch())
        SwapConfirmAndCancel();
}

// Exchanges just the pictures and sizes of kinds 0 and 1. The kinds in the button sets stay as
// they are, so the delegates still receive the same numbers.
void cButtonLayer::SwapConfirmAndCancel()
{
    std::swap(m_Textures[0], m_Textures[1]);
    std::swap(m_Sizes[0], m_Sizes[1]);
}

// Gives the background's edges from the outer lower values to the outer upper ones, centred on
// zero. A row measured at 600 by 120 has its inner edges at -3 and 3 across and at -0.6 and 0.6 in
// height, with the fade widths added outside them.
void cButtonLayer::BorderOf(Qv::s32 width, Qv::s32 height, Qv::Point2_float corners[4])
{
    // Half the row's extent: layout units are hundredths of a GUI unit.
    const float w = static_cast<float>(width) / 200.0f;
    const float h = static_cast<float>(height) / 200.0f;
    corners[0] = Qv::Point2_float(-w - BorderFadeX, -h - BorderFadeY);
    corners[1] = Qv::Point2_float(-w, -h);
    corners[2] = Qv::Point2_float(w, h);
    corners[3] = Qv::Point2_float(w + BorderFadeX, h + BorderFadeY);
}

void cButtonLayer::Upload(Qv::UploadRepository& repository)
{
    for (cGUIQVTexture* texture : m_Textures)
        if (texture)
            texture->Upload(repository);
}

void cButtonLayer::PostInitialize()
{
    m_State = StateInactive;
    for (cGUIQVTexture* texture : m_Textures)
        if (texture)
            texture->Upload();
    GUI::cGUIParamHolder* holder = Holder();
    m_Orientation = static_cast<Qv::s8>(holder ? holder->GetOrientation() : 0);
    // Either orientation may be selected later, so both movies are prepared now.
    if (m_SupportOrientationChange) {
        if (m_LandscapeMovie)
            m_LandscapeMovie->PostInitialize();
        if (m_PortraitMovie)
            m_PortraitMovie->PostInitialize();
    } else if (m_Movie) {
        m_Movie->PostInitialize();
    } else {
        GUI::log_gui.log_(Qv::LogError, "ButtonLayer: no Movie or LandscapeMovie configured, the bar stays hidden");
    }
    m_Components.PostInitialize();
    // A set handed over earlier is forgotten here, so ChangeButtons has to be called after this.
    m_ButtonSet = nullptr;
    m_Components.SetEventDelegate(
        GUI::cGUIComponentGroup::EventDelegate::create<cButtonLayer, &cButtonLayer::OnComponentEvent>(this));
    SetupNodes();
}

// Looks the nodes up in the current movie, so it must run again whenever m_Movie changes. They are
// invalidated first so that without a movie none of them still refers to the previous one.
void cButtonLayer::SetupNodes()
{
    m_Anim.Invalidate();
    m_Background.Invalidate();
    m_Area.Invalidate();
    if (!m_Movie)
        return;
    m_Anim.Set(m_Movie, Qv::PureString("Root.Anim"));
    m_Background.Set(m_Movie, Qv::PureString("Root.ButtonBackground"));
    m_Area.Set(m_Movie, Qv::PureString("Root.ButtonSet.Area"));
}

void cButtonLayer::OnOrientationChanged()
{
    if (!m_Movie)
        return;
    SetupNodes();
    for (int i = 0; i < m_Components.GetComponentCount(); ++i) {
        // Components that don't handle a movie change automatically are left on their old movie.
        auto* component = dynamic_cast<cBasicGUIComponent*>(m_Components.GetComponentByIndex(i));
        if (component && component->AutoHandleMovieChange())
            component->SetMovie(m_Movie);
    }
}

void cButtonLayer::HideMovie()
{
    // Checking IsShown lets this be called from any state, including after the movie was already
    // hidden.
    if (m_Movie && m_Movie->IsShown())
        m_Movie->Hide();
}

// Acts only on an inactive bar, so a call while the bar is still hiding is ignored. Nothing is
// shown yet: Process shows the movie in StateActivating, once no orientation change is pending.
void cButtonLayer::Activate(unsigned int)
{
    if (m_State != StateInactive)
        return;
    GUI::cGUIParamHolder* holder = Holder();
    m_Orientation = static_cast<Qv::s8>(holder ? holder->GetOrientation() : 0);
    if (m_SupportOrientationChange) {
        // Orientations 0 and 2 use the landscape movie, the others the portrait one.
        const bool landscape = m_Orientation == 0 || m_Orientation == 2;
        const Qv::SharedPointer<cGUIQVMovie>& selection = landscape ? m_LandscapeMovie : m_PortraitMovie;
        // The old movie has to be hidden before the pointer moves on, since HideMovie works on
        // m_Movie. Nodes and components are then bound to the new one.
        if (selection.get() != m_Movie.get()) {
            HideMovie();
            m_Movie = selection;
            OnOrientationChanged();
        }
    } else if (!m_Movie) {
        // Nothing could ever show (post-initialisation said so once): the
        // bar stays off.
        return;
    }
    // With orientation support the chosen movie may be null; the bar then counts as active but
    // shows nothing.
    m_State = m_Movie ? StateActivating : StateActiveNoMovie;
}

void cButtonLayer::Deactivate(unsigned int)
{
    if (m_State == StateInactive || m_State == StateHiding)
        return;
    // With nothing on screen there is no "out" clip to wait for, so the next Process call
    // finishes. This also covers a bar that was activated but not yet shown.
    if (m_State == StateActiveNoMovie || !m_Movie || !m_Movie->IsShown()) {
        m_State = StateLeaving;
        return;
    }
    m_Components.Deactivate();
    GUIComponentClips::PlayNamed(m_Anim, "out");
    m_State = StateHiding;
}

// Stays true while the bar is hiding or leaving, until Finish has run.
bool cButtonLayer::IsActive() const { return m_State != StateInactive; }

void cButtonLayer::Finish()
{
    m_State = StateInactive;
    // When the bar goes down for an orientation change, the set is kept so that ChangeOrientation
    // can bring the same buttons back. The flag is used up by this; otherwise the set is let go.
    if (m_ReactivateAfterOrientationChange)
        m_ReactivateAfterOrientationChange = false;
    else
        m_ButtonSet = nullptr;
}

void cButtonLayer::Process(float dt)
{
    if (m_Movie && m_Movie->IsShown()) {
        m_Movie->Process(dt);
        m_Components.Update(dt);
    }
    switch (m_State) {
    case StateActivating:
        // The movie could still be exchanged by the pending change, so showing waits until it is
        // over.
        if (GUI::gGUI.IsOrientationChangePending())
            break;
        m_State = StateShowing;
        m_Movie->Show();
        m_Components.Deactivated();
        SetupButtons();
        GUIComponentClips::PlayNamed(m_Anim, "in");
        // The row has just been filled, so the world matrix is recomputed before the components
        // are activated.
        if (cGUIQVMovieNode* root = m_Movie->GetRoot()) {
            root->InvalidateWorldMatrix();
            root->ValidateWorldMatrix();
        }
        m_Components.Activate();
        break;
    case StateShowing:
        if (!GUIComponentClips::IsPlaying(m_Anim))
            m_State = StateShown;
        break;
    case StateChanging:
        // The old buttons finish leaving before the row is refilled. The set is read only then, so
        // after several ChangeButtons calls during the wait the last one counts.
        if (m_Components.IsProcessing())
            break;
        m_Components.Deactivated();
        SetupButtons();
        m_Components.Activate();
        m_State = StateShown;
        break;
    case StateLeaving:
        Finish();
        break;
    case StateHiding:
        if (GUIComponentClips::IsPlaying(m_Anim))
            break;
        // Components and movie are taken down after the "out" clip has ended; doing it earlier
        // would cut the clip short.
        m_Components.Deactivated();
        HideMovie();
        Finish();
        break;
    default:
        break;
    }
}

// Rebuilds the row from m_ButtonSet. Touch handlers, the shown count and the background are reset
// before the null check, so without a set no button from the previous row can still be touched.
void cButtonLayer::SetupButtons()
{
    m_TouchHandler.m_Handlers.removeAll();
    m_ShownCount = 0;
    if (m_Background.IsValid())
        m_Background.Hide();
    if (!m_ButtonSet)
        return;
    cGUIAreaLayoutComponent* area = GetAreaComponent();
    GUI::cGUILayoutContainer* layout = area ? area->GetLayout() : nullptr;
    if (layout)
        layout->m_Objects.removeAll();

    int count = m_ButtonSet->m_Count;
    if (count < 0 || count > MaxButtons) {
        GUI::log_gui.log_(Qv::LogWarning, "ButtonLayer: a button set of %n entries, the first four at most are shown",
                          Qv::fs32(count));
        // A negative count shows nothing and one that is too large is cut to MaxButtons, which
        // keeps the loop inside the arrays.
        count = count < 0 ? 0 : MaxButtons;
    }
    for (int i = 0; i < count; ++i) {
        const sButtonInfo& info = m_ButtonSet->m_Buttons[i];
        // Recorded before the kind is checked, so buttons that are not shown count too. Otherwise
        // a set with one bad kind would differ from the record each time and ChangeButtons would
        // rebuild the row again and again.
        sShownButton& shown = m_ShownButtons[m_ShownCount++];
        shown.m_Kind = info.m_Kind;
        shown.m_CaptionKey.set(info.m_CaptionKey.view());
        if (!IsValidKind(info.m_Kind)) {
            GUI::log_gui.log_(Qv::LogWarning, "ButtonLayer: button %n of the set has kind %n, not shown", Qv::fs32(i),
                              Qv::fs32(info.m_Kind));
            continue;
        }
        cGUIShortcutButton* button = GetButton(i);
        if (!button)
            continue;
        button->Setup(info.m_NoIcon ? nullptr : m_Textures[info.m_Kind], info.m_CaptionKey.view(),
                      m_Sizes[info.m_Kind], info.m_Touchable);
        if (layout)
            layout->AddObject(&button->GetLayoutObject());
        // Components are activated by position, which matches the button's id because the buttons
        // joined the group first, in order.
        m_Components.ActivateComponentByIndex(i);
        if (info.m_Touchable)
            m_TouchHandler.AddEventHandler(&button->GetTouchNode());
    }
    if (area)
        area->Activate();
    // An empty row shows no background: there is nothing to frame.
    if (m_Background.IsValid() && layout && layout->GetObjectCount() > 0) {
        Qv::Point2_float corners[4];
        BorderOf(layout->m_MeasuredWidth, layout->m_MeasuredHeight, corners);
        m_Background.Show();
        m_Background.SetBorder(m_Background.GetNode(), corners[0], corners[1], corners[2], corners[3], 0);
    }
}

// Keeps a pointer to the set, not a copy, so the caller must keep the set alive while the bar uses
// it. In states other than showing and shown the pointer is enough, as SetupButtons reads it
// later.
void cButtonLayer::ChangeButtons(cButtonSet& set, cGUIQVMovieNodeOwner* area)
{
    m_ButtonSet = &set;
    if (m_UseDynamicArea) {
        // An absent or invalid area falls back to the movie's own area node.
        if (cGUIAreaLayoutComponent* component = GetAreaComponent())
            component->SetArea(area && area->IsValid() ? *area : m_Area);
    }
    if (m_State != StateShowing && m_State != StateShown)
        return;
    // Compares with the recorded copies rather than the old set, so a caller can edit its set in
    // place, pass it again and still have the change noticed.
    bool differ = set.m_Count != m_ShownCount;
    for (int i = 0; !differ && i < m_ShownCount && i < MaxButtons; ++i) {
        const sButtonInfo& info = set.m_Buttons[i];
        const sShownButton& shown = m_ShownButtons[i];
        differ = info.m_Kind != shown.m_Kind || info.m_CaptionKey.view() != shown.m_CaptionKey.view();
    }
    if (!differ)
        return;
    m_Components.Deactivate();
    m_State = StateChanging;
}

// The component id is the button's index in the set, and the delegate receives the kind instead:
// if button 1 has kind 5, it gets 5. Ids outside the set are dropped.
void cButtonLayer::OnComponentEvent(int event, int id)
{
    if (!m_ButtonSet || id < 0 || id >= m_ButtonSet->m_Count || id >= MaxButtons || !m_ButtonSet->IsDelegateBound())
        return;
    m_ButtonSet->m_Delegate(event, m_ButtonSet->m_Buttons[id].m_Kind);
}

bool cButtonLayer::OnTouchEvent(GUI::sTouchEventData& event)
{
    GUI::cGUIParamHolder* holder = Holder();
    Qv::Fp::Camera* camera = CurrentCamera(m_Scene);
    // The event is converted in place before the state is checked, so the caller gets converted
    // coordinates back even when the bar doesn't handle the touch.
    if (camera && holder)
        GUI::cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    if (m_State != StateShown)
        return false;
    return m_TouchHandler.OnTouch(event);
}

void cButtonLayer::OnGestureEvent(GUI::sGestureData& event)
{
    GUI::cGUIParamHolder* holder = Holder();
    Qv::Fp::Camera* camera = CurrentCamera(m_Scene);
    if (camera && holder)
        GUI::cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
    // Gestures, like touches, reach the buttons only in StateShown, not while the row is
    // appearing, changing or hiding.
    if (m_State == StateShown)
        m_TouchHandler.OnGesture(event);
}

void cButtonLayer::PrepareForOrientationChange()
{
    if (m_State != StateInactive && m_SupportOrientationChange) {
        // Set before the bar goes down, because Finish reads it to decide whether to keep the
        // button set.
        m_ReactivateAfterOrientationChange = true;
        Deactivate();
    }
}

bool cButtonLayer::IsReadyForOrientationChange() const
{
    // The bar still counts as not ready while its "out" clip plays, so the change waits for
    // StateInactive.
    return !m_SupportOrientationChange || m_State == StateInactive;
}

// Takes the bar down at once, without the "out" clip. Dropping m_Movie makes the next Activate
// choose and bind a movie afresh, and the button set is kept for ChangeOrientation.
void cButtonLayer::BeReadyForOrientationChangeNow()
{
    if (!m_SupportOrientationChange)
        return;
    if (m_Movie && m_Movie->IsShown()) {
        m_Components.Deactivated();
        m_Movie->Hide();
    }
    m_Movie = Qv::SharedPointer<cGUIQVMovie>();
    m_State = StateInactive;
}

void cButtonLayer::ChangeOrientation(int)
{
    // The argument is not used, as Activate asks the parameter holder for the orientation. A bar
    // without a set stays down.
    if (m_SupportOrientationChange && m_ButtonSet)
        Activate();
}

// The textures are set to null as they are deleted because the destructor goes through the same
// array again. Layout and components stay until then.
void cButtonLayer::Destroy()
{
    HideMovie();
    m_Movie = Qv::SharedPointer<cGUIQVMovie>();
    m_ButtonSet = nullptr;
    for (cGUIQVTexture*& texture : m_Textures) {
        delete texture;
        texture = nullptr;
    }
}
