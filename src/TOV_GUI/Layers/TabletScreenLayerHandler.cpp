/*
 * Builds the screens of a tablet menu layer from configuration and runs what they share: the
 * title, the Home and Back buttons, the Back key and the markers that pin things to the window's
 * corners. Initialize makes the components at the paths its virtual path methods give, and
 * SetMovie binds the nodes again for each movie it is handed. Activate then resets the shared
 * parts and places the markers. Clicks and keys go to the handler of the current screen, and only
 * while that screen is fully active and nothing is changing. The Dusk, MEK and QP3 handlers
 * replace the paths and add the skin layer, button slides or a background node on top of the base
 * steps.
 */
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "GUI/Components/ComponentClips.h"
#include "GUI/Components/LabelComponents.h"
#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Layers/TabletDuskSkinLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/config.h"
#include "base/format.h"
#include "base/log.h"
#include "display_manager.h"
#include "game_flow.h"
#include "net.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/animation.h"

namespace {

// The limit is inclusive: movieKey takes a name of 128 characters and refuses one of 129.
constexpr int kMovieNameChars = 128;

void logHandler(const Qv::PureString& pattern, const Qv::FormatParameter& a, const Qv::FormatParameter& b)
{
    GUI::log_gui.log_(Qv::LogWarning, pattern, a, b);
}

// A key of the value 1 sets the flag; any other value, or none, leaves it off.
bool flagKey(const Qv::Config& keys, const char* name)
{
    // A value that is not text, such as a structure, counts as off too.
    const Qv::ConfigValue* value = keys.findConfigValue(Qv::PureString(name));
    if (!value || !value->isText())
        return false;
    const Qv::PureString text = value->getText();
    // The copy gives strtol a terminated buffer, since the text comes as characters with a length.
    const std::string s(text.chars(), static_cast<size_t>(text.length()));
    char* end = nullptr;
    // Base 0 also accepts the hexadecimal and octal forms, so "0x1" and "01" set the flag like
    // "1". In "1x" the parse stops at the x, *end is not the terminator, and the flag stays off.
    const long n = std::strtol(s.c_str(), &end, 0);
    return end && *end == '\0' && !s.empty() && n == 1;
}

bool endsWithCfg(const Qv::PureString& text)
{
    // The length test has to come first: for a shorter text the start of the tail, length minus 4,
    // would be negative. The bare text ".cfg" passes.
    static const Qv::PureString extension(".cfg");
    return text.length() >= 4 && text.sub(text.length() - 4) == extension;
}

// Null when there is no parameter holder yet or any more, or when it is of another class; callers
// check for both at once.
cTOVGUIParamHolder* tovHolder()
{
    return dynamic_cast<cTOVGUIParamHolder*>(GUI::gGUI.GetParamHolder());
}

// The screen handler of a "Handler" key: a structure made by the layer's
// reader, a GUI configuration file, or a class name. Null (with a log line)
// when none can be made.
GUI::cGUIScreenHandler* makeScreenHandler(const Qv::ConfigValue& value, const Qv::PureString& screen,
                                          cConfigSerializer* serializer)
{
    // Whatever way the object is made, it stays an untyped cObjectPtr until the cast near the end,
    // so one check of the class covers all three forms.
    cObjectPtr object;
    if (value.isStruct()) {
        if (serializer)
            object = serializer->CreateObject(Qv::PureString("Handler"), value);
    } else if (value.isText() && endsWithCfg(value.getText())) {
        // The file name is relative to the holder's configuration path; without a holder the
        // folder stays empty and the name is used as it stands.
        Qv::PureString folder;
        if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
            folder = holder->GetConfigPath();
        Qv::String path;
        path.format("%n%n", folder, value.getText());
        cConfigSerializer file;
        file.SetRefusing(true);
        file.Create(path);
        // Only the first root of the file can be the handler. Further roots are deleted here,
        // because nobody else would hold them once the serializer is gone.
        for (Qv::s32 i = 0; i < file.GetRoots().getCount(); ++i) {
            cObjectPtr root = file.GetRoots()[i];
            if (i == 0)
                object = root;
            else
                root.Delete();
        }
        if (object.IsNull())
            logHandler(Qv::PureString("screen %n: %n makes no handler; the screen is left out"), screen, path);
    } else if (value.isText()) {
        // The name comes from configuration, so the class must be registered, descend from
        // cGUIScreenHandler and not be abstract before an object is made of it.
        cClassRTIBase* classRTI = cClassRTIRegistry::GetInstance()->GetClass(value.getText());
        if (classRTI && classRTI->IsInstanceOf(&GUI::cGUIScreenHandler::s_ClassRTI) &&
            !dynamic_cast<tAbstractClassRTI*>(classRTI))
            object = classRTI->CreateObject();
        else
            logHandler(Qv::PureString("screen %n: no screen handler class \"%n\"; the screen is left out"), screen,
                       value.getText());
    }
    if (object.IsNull())
        return nullptr;
    // A structure or a file can create an object of any registered class, so the cast may fail.
    // The caller then gets only null and could not free the object, which is why it is deleted
    // here.
    auto* handler = object.Cast<GUI::cGUIScreenHandler>();
    if (!handler) {
        logHandler(Qv::PureString("screen %n: the handler is of class %n, no screen handler; left out"), screen,
                   object.m_Class ? object.m_Class->GetName() : Qv::PureString("?"));
        object.Delete();
    }
    return handler;
}

// The movie name of a key, empty when missing or too long (with a log line).
Qv::PureString movieKey(const Qv::Config& keys, const char* name, const Qv::PureString& screen)
{
    // A missing key, a value that is not text and an empty text are all treated alike, so an empty
    // result can serve the caller as the sign of failure.
    const Qv::ConfigValue* value = keys.findConfigValue(Qv::PureString(name));
    if (!value || !value->isText() || value->getText().isEmpty()) {
        logHandler(Qv::PureString("screen %n has no \"%n\"; the screen is left out"), screen, Qv::PureString(name));
        return Qv::PureString();
    }
    if (value->getText().length() > kMovieNameChars) {
        logHandler(Qv::PureString("screen %n: the \"%n\" name is too long; the screen is left out"), screen,
                   Qv::PureString(name));
        return Qv::PureString();
    }
    return value->getText();
}

} // namespace

// ------------------------------------------------------------------ base classes

RTI_DEFINE_ABSTRACT_CLASS(cPSScreenLayerHandler)
void cPSScreenLayerHandler::InitClass(cClassRTIBase* rti, cPSScreenLayerHandler* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

RTI_DEFINE_CLASS(cTabletScreenLayerHandler)
void cTabletScreenLayerHandler::InitClass(cClassRTIBase* rti, cTabletScreenLayerHandler* p)
{
    rti->AddParent<cPSScreenLayerHandler>(p);
    // Registered as a property so that configuration can set it. The base paths are built from it,
    // and it also names the corner model's node in SetMovie.
    rti->AddProperty(RTIProperty("ComponentPrefix", RTI_MEMBER(p, m_ComponentPrefix)));
}

cTabletScreenLayerHandler::cTabletScreenLayerHandler() = default;

cTabletScreenLayerHandler::~cTabletScreenLayerHandler()
{
    // The focus dispatcher was given the address of m_KeyHandler, a member of this object, so it
    // must be taken out before the member goes away. If Deactivated or Destroy has already done
    // so, the call does nothing.
    RemoveKeyHandler();
}

// ------------------------------------------------------------------ screens

void cTabletScreenLayerHandler::CreateScreen(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    // Makes one screen from one configuration node. All keys are checked before the handler is
    // created, so the early returns have nothing to free, and a bad entry costs only its own
    // screen.
    cTOVScreenLayer* layer = GetLayer();
    const Qv::Config* keys = node.value.getStruct();
    if (!layer || !keys)
        return;
    const Qv::PureString name = node.name;
    const Qv::ConfigValue* handlerValue = keys->findConfigValue(Qv::PureString("Handler"));
    if (!handlerValue) {
        logHandler(Qv::PureString("screen %n has no \"%n\"; the screen is left out"), name, Qv::PureString("Handler"));
        return;
    }
    const Qv::PureString movie = movieKey(*keys, "Movie", name);
    if (movie.isEmpty())
        return;
    Qv::PureString portrait;
    // The portrait movie is demanded only of a layer that can turn; elsewhere a "MovieP" key is
    // not even read.
    if (layer->m_SupportOrientationChange) {
        portrait = movieKey(*keys, "MovieP", name);
        if (portrait.isEmpty())
            return;
    }
    GUI::cGUIScreenHandler* handler = makeScreenHandler(*handlerValue, name, serializer);
    if (!handler)
        return;
    GUI::cGUIScreen* screen = nullptr;
    if (layer->m_SupportOrientationChange) {
        // cOrientedScreen works with a cOrientedScreenHandler, so a plain handler cannot be used
        // on a layer that turns. No screen has taken the handler at this point, so it is deleted
        // here.
        auto* oriented = dynamic_cast<cOrientedScreenHandler*>(handler);
        if (!oriented) {
            logHandler(Qv::PureString("screen %n: the handler of class %n knows no orientation; left out"), name,
                       handler->GetClass()->GetName());
            cObjectPtr(handler, handler->GetClass()).Delete();
            return;
        }
        screen = new cOrientedScreen(oriented, name, movie, portrait, layer);
    } else {
        screen = new cTOVGUIScreen(handler, name, movie, layer);
    }
    // Both flags are set before AddScreen, so the layer never sees the screen without them.
    screen->SetIndependent(flagKey(*keys, "Independent"));
    screen->SetPlayBackgroundAnim(flagKey(*keys, "PlayBackgroundAnim"));
    layer->AddScreen(screen);
}

// ------------------------------------------------------------------ components

Qv::String cTabletScreenLayerHandler::TitlePath(bool& onlyWhenPresent) const
{
    // The flag tells Initialize whether to look for the node first. True means a movie without a
    // title simply gets no title component. With the prefix "Root.Frame" the path is
    // "Root.Frame.Title".
    onlyWhenPresent = true;
    Qv::String path;
    path.format("%n.Title", m_ComponentPrefix);
    return path;
}

// Unlike the title and Back, Home has no such flag: Initialize creates its button without looking
// for the node.
Qv::String cTabletScreenLayerHandler::HomePath() const
{
    Qv::String path;
    path.format("%n.Home", m_ComponentPrefix);
    return path;
}

Qv::String cTabletScreenLayerHandler::BackPath(bool& onlyWhenPresent) const
{
    onlyWhenPresent = false;
    Qv::String path;
    path.format("%n.Back", m_ComponentPrefix);
    return path;
}

void cTabletScreenLayerHandler::CreateButton(int id, const Qv::String& path, float delay)
{
    // The pointer is not kept. The button is registered in the component group under its id, and
    // GetButton finds it there.
    auto* button = new cGUIMultiScreenButton(m_ComponentGroup, m_Movie, path, id, delay);
    // The button starts without the enabled flag and without a press sound; it comes in only when
    // ShowBackButton or ShowHomeButton activates it.
    button->ClearFlags(Qv::u32(GUI::cGUIComponent::FlagEnabled) | Qv::u32(cGUIButtonComponent::FlagPressSound));
    if (m_TouchHandler)
        m_TouchHandler->AddEventHandler(button->GetInterface<GUI::cGUITouchInputHandler>());
}

void cTabletScreenLayerHandler::Initialize(Qv::LoadRepository&, cGraphicsLib*)
{
    // Components need both the group and a movie, so SetMovie has to have run with a movie before
    // this; otherwise none are made and the getters below return null.
    if (!m_ComponentGroup || !m_Movie)
        return;
    // Serves the title and Back in turn; each path method writes it before it is read.
    bool onlyWhenPresent = false;
    const Qv::String title = TitlePath(onlyWhenPresent);
    if (!onlyWhenPresent || m_Movie->GetNode(title)) {
        auto* text = new cDynamicTextComponent(m_ComponentGroup, m_Movie, title, TitleId);
        // The title only shows text, so it takes no input.
        text->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    }
    CreateButton(HomeId, HomePath(), kHomeDelay);
    const Qv::String back = BackPath(onlyWhenPresent);
    if (!onlyWhenPresent || m_Movie->GetNode(back))
        CreateButton(BackId, back, kBackDelay);
}

void cTabletScreenLayerHandler::PostInitialize()
{
    // The priority is set here, before Activate hands the handler to the focus dispatcher.
    m_KeyHandler.SetPriority(10);
    // From here on, the clicks of the group's components arrive in OnComponentEvent.
    if (m_ComponentGroup)
        m_ComponentGroup->SetEventDelegate(
            GUI::cGUIComponentGroup::EventDelegate::create<&cTabletScreenLayerHandler::OnComponentEvent>(this));
}

cDynamicTextComponent* cTabletScreenLayerHandler::GetTitle() const
{
    // Null when there is no group or when Initialize made no title because the movie has none, so
    // every user of the title must check.
    return m_ComponentGroup ? dynamic_cast<cDynamicTextComponent*>(m_ComponentGroup->GetComponent(TitleId)) : nullptr;
}

cGUIMultiScreenButton* cTabletScreenLayerHandler::GetButton(int id) const
{
    // Null for a button Initialize left out, and also for TitleId, whose component is of another
    // class.
    return m_ComponentGroup ? dynamic_cast<cGUIMultiScreenButton*>(m_ComponentGroup->GetComponent(id)) : nullptr;
}

void cTabletScreenLayerHandler::SetTitle(const Qv::PureUcs2& text, int)
{
    // The text goes in before the activation, so the title does not come in with its old words. An
    // active title just changes its text. The second parameter is not used.
    if (cDynamicTextComponent* title = GetTitle()) {
        title->SetText(text);
        if (!title->IsActive())
            title->Activate();
    }
}

void cTabletScreenLayerHandler::HideTitle(bool animate)
{
    cDynamicTextComponent* title = GetTitle();
    if (!title)
        return;
    Qv::PureUcs2 empty;
    if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
        empty = holder->GetEmptyText();
    // The text is emptied in every case. Without animate the component stays active, and the next
    // SetTitle only has to put in new text.
    title->SetText(empty);
    if (animate && title->IsActive())
        title->Deactivate();
}

void cTabletScreenLayerHandler::ShowBackButton(cGUIMultiScreenButton::cScreenNavNode* node)
{
    cGUIMultiScreenButton* button = GetButton(BackId);
    if (!button)
        return;
    if (!button->IsActive())
        button->Activate();
    // Runs for an active button as well: moving from one screen to the next keeps the button but
    // must replace its navigation target. Null drops the previous screen's target.
    if (node)
        button->SetScreenNavNode(node);
    else
        button->ClearScreenNavNode();
}

void cTabletScreenLayerHandler::ShowHomeButton(cGUIMultiScreenButton::cScreenNavNode* node)
{
    cGUIMultiScreenButton* button = GetButton(HomeId);
    if (!button)
        return;
    if (!button->IsActive())
        button->Activate();
    // As with Back, the target is replaced on every call, even when the button was already
    // showing.
    if (node)
        button->SetScreenNavNode(node);
    else
        button->ClearScreenNavNode();
}

void cTabletScreenLayerHandler::HideBackButton()
{
    if (cGUIMultiScreenButton* button = GetButton(BackId)) {
        // The target is dropped even when the button is already inactive, so no node of a screen
        // that is left stays behind in it.
        button->ClearScreenNavNode();
        if (button->IsActive())
            button->Deactivate();
    }
}

void cTabletScreenLayerHandler::HideHomeButton()
{
    if (cGUIMultiScreenButton* button = GetButton(HomeId)) {
        button->ClearScreenNavNode();
        if (button->IsActive())
            button->Deactivate();
    }
}

// ------------------------------------------------------------------ life

void cTabletScreenLayerHandler::AddKeyHandler()
{
    // Makes repeated activation harmless: the handler is in the dispatcher at most once. The flag
    // is set only after a real registration, so without a holder the next Activate tries again.
    if (m_KeyHandlerAdded)
        return;
    if (cTOVGUIParamHolder* holder = tovHolder()) {
        holder->GetFocusDispatcher().AddHandler(&m_KeyHandler);
        m_KeyHandlerAdded = true;
    }
}

void cTabletScreenLayerHandler::RemoveKeyHandler()
{
    if (!m_KeyHandlerAdded)
        return;
    // The flag is cleared before the holder is looked up, so the state is right even when the
    // holder is already gone and there is no dispatcher to leave.
    m_KeyHandlerAdded = false;
    if (cTOVGUIParamHolder* holder = tovHolder())
        holder->GetFocusDispatcher().RemoveHandler(&m_KeyHandler);
}

void cTabletScreenLayerHandler::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    // Called with the movie to use from now on, or null for none. The node owners are invalidated
    // first so that none keeps pointing into the previous movie; with null they stay invalid, and
    // their users check for that.
    m_Movie = movie;
    m_BackgroundAnim.Invalidate();
    m_CornerModel.Invalidate();
    if (!movie)
        return;
    m_BackgroundAnim.Set(movie, Qv::PureString("Root.Background.Anim"));
    m_CornerModel.Set(movie, m_ComponentPrefix);
    // A movie that is swapped in while shown gets no Activate of its own, so its background loop
    // has to be started here. For a hidden movie Activate does it.
    if (movie->IsShown() && m_BackgroundAnim.IsValid())
        if (cGameGUIQVAnim* player = GUIComponentClips::Player(m_BackgroundAnim, 0)) {
            player->ActivateClip(0);
            player->m_Loop = true;
            player->m_Playing = true;
        }
}

void cTabletScreenLayerHandler::Activate(unsigned int reason)
{
    // Puts the shared parts into a known state before a screen fills them in: keys on, background
    // loop running, title empty, both buttons out.
    AddKeyHandler();
    if (cGameGUIQVAnim* player = GUIComponentClips::Player(m_BackgroundAnim, 0)) {
        player->ActivateClip(0);
        // The iterator is moved to the clip's start and applied, so each activation begins with
        // the same picture instead of the one left from last time.
        player->m_Iterator.setToAndApply(player->ClipStart(0));
        player->m_Loop = true;
        player->m_Playing = true;
    }
    // Clears the words of the last screen shown; the title stays empty until SetTitle is called.
    if (cDynamicTextComponent* title = GetTitle()) {
        if (GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder())
            title->SetText(holder->GetEmptyText());
    }
    for (int id : {BackId, HomeId}) {
        if (cGUIMultiScreenButton* button = GetButton(id)) {
            if (button->IsActive())
                button->Deactivate();
            // Called for an inactive button too, and without waiting for a way out, so both are
            // put away at once. ShowBackButton and ShowHomeButton rely on IsActive to decide
            // whether to bring them in.
            button->Deactivated();
        }
    }
    if (reason == kReactivation)
        ReapplyBGState();
    // The window may have changed size while the layer was away, so the corner markers are placed
    // anew.
    SetResolution();
}

void cTabletScreenLayerHandler::Deactivated()
{
    RemoveKeyHandler();
}

void cTabletScreenLayerHandler::Destroy()
{
    RemoveKeyHandler();
}

cDelayedActivationScreen* cTabletScreenLayerHandler::ActiveScreenHandler() const
{
    cTOVScreenLayer* layer = GetLayer();
    GUI::cGUIScreen* screen = layer ? layer->GetCurrentScreen() : nullptr;
    // A screen that is still coming in or already going out counts as none. Back, Home, resolution
    // changes and the online check therefore reach a screen only between those two phases.
    if (!screen || screen->GetState() != GUI::cGUIScreen::StateActive)
        return nullptr;
    return dynamic_cast<cDelayedActivationScreen*>(screen->GetHandler());
}

bool cTabletScreenLayerHandler::InputBlocked() const
{
    cTOVScreenLayer* layer = GetLayer();
    // A missing layer counts as blocked, so a caller that gets false may use the layer without
    // checking it.
    return gameFlow.isChanging() || !layer || layer->GetOrientationState() != cTOVScreenLayer::OrientationNone;
}

void cTabletScreenLayerHandler::Update(float)
{
    cDelayedActivationScreen* screen = ActiveScreenHandler();
    // Only an active screen that asks for the online state is watched, and only while the user is
    // not online.
    if (!screen || !screen->IsOnlineStateRequired() || net.IsUserOnline())
        return;
    if (!net.IsInternet()) {
        // The box runs by itself; the check repeats every frame, so the
        // player stays off such screens while offline.
        auto* box = new cGUIMsgBoxProcess(Qv::PureString("GO_ONLINE"), 2, 1, 0);
        box->AddFunction(Qv::PureString("MBOK"), 0);
    }
    // Leaves the screen whether or not the box was made: with internet but no online user, the
    // player goes back without a message. GetLayer() cannot be null here, since
    // ActiveScreenHandler found the screen through it.
    GetLayer()->NavBackToEntryPoint(0, 0);
}

bool cTabletScreenLayerHandler::OnButtonEvent(GUI::sButtonEventData& event)
{
    // Two button codes mean Back, and only the press counts, not the release.
    if (event.m_Type != GUI::sButtonEventData::Pressed || (event.m_Button != 1 && event.m_Button != 12))
        return false;
    if (InputBlocked())
        return false;
    if (cDelayedActivationScreen* screen = ActiveScreenHandler())
        screen->OnDefaultBack();
    // The press is reported as handled even when no screen was ready for it, but a blocked one is
    // refused above with false.
    return true;
}

void cTabletScreenLayerHandler::OnComponentEvent(int event, int id)
{
    cTOVScreenLayer* layer = GetLayer();
    // InputBlocked must stay first in the condition: it is also the null check for the layer.
    // Event 0 is the click; other events are ignored.
    if (InputBlocked() || !layer->IsActive() || event != 0)
        return;
    cDelayedActivationScreen* screen = ActiveScreenHandler();
    if (id == HomeId) {
        if (screen)
            screen->OnDefaultHome();
    } else if (id == BackId) {
        if (screen)
            screen->OnDefaultBack();
    } else {
        // Only Home and Back may click here. A component added to the group that can be clicked
        // needs a branch of its own, or its first click ends up in this check.
        Qv::fatalUnless(false, "screen layer: a click from a component the handler did not make");
    }
}

// ------------------------------------------------------------------ corners

Qv::Fp::Model* cTabletScreenLayerHandler::CornerModel() const
{
    return m_CornerModel.IsValid() ? m_CornerModel.AsModel() : nullptr;
}

void cTabletScreenLayerHandler::SafeArea(int width, int height, float& left, float& right, float& top,
                                         float& bottom)
{
    // The result is in the camera's normalized coordinates, from -1 to 1 with top at +1. A height
    // of zero gives the ratio 1 rather than a division by zero.
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    left = -1.0f;
    right = 1.0f;
    top = 1.0f;
    bottom = -1.0f;
    if (aspect >= kWideAspect) {
        // Both sides give up 0.1026 of half the width: in a window 2000 pixels wide, about 103
        // pixels on the left and as many on the right.
        left = -0.8974f;
        right = 1.0f - 0.1026f;
    } else if (aspect <= 1.0f / kWideAspect) {
        // The same limit turned upright, but with unequal ends: in a window 2000 pixels high, 94
        // pixels at the top and about 68 at the bottom.
        top = 1.0f - 0.094f;
        bottom = -0.9316f;
    }
}

namespace {
// The height of the landscape layout for its width (that of a 5:3 window).
constexpr float kLandscapeHeightPerWidth = 0.6f;
} // namespace

void cTabletScreenLayerHandler::SetResolution()
{
    // Moves the corner markers of the movie to the corners of the usable area, then tells the
    // active screen. It can be called at any time: with no shown movie, camera or corner model the
    // markers are left alone.
    float left, right, top, bottom;
    SafeArea(displayManager.m_Width, displayManager.m_Height, left, right, top, bottom);
    cTOVScreenLayer* layer = GetLayer();
    const bool shown = m_Movie && m_Movie->IsShown();
    Qv::Fp::Scene* scene = layer ? layer->GetScene() : nullptr;
    Qv::Fp::Camera* camera = nullptr;
    // The current camera is an index and may be negative or past the end of the list, so it is
    // checked before use.
    if (scene && scene->getCurrentCamera() >= 0 && scene->getCurrentCamera() < scene->getCameras().getCount())
        camera = scene->getCameras()[scene->getCurrentCamera()].camera;
    Qv::Fp::Model* model = CornerModel();
    const bool portrait = layer && m_Movie.get() == layer->GetPortraitMovie();
    // A window taller than wide that shows the landscape layout (a desktop
    // window keeps the device's landscape orientation; a layer of one movie
    // has no other) draws it across the window's width in a 5:3 band across
    // the middle: the corner markers stand at the band's corners, so that
    // Home and Back keep to the content as in a 5:3 window rather than at
    // the window's far ends.
    const bool portraitLayout = portrait && layer->GetPortraitMovie() != layer->GetLandscapeMovie();
    if (!portraitLayout && displayManager.m_Width > 0 && displayManager.m_Height > displayManager.m_Width) {
        // In a window of 600 by 1000 the band is 0.6 * 0.6 = 0.36, so top and bottom become 0.36
        // and -0.36. That is 360 pixels of height, which is 0.6 of the width of 600.
        const float band = static_cast<float>(displayManager.m_Width) / static_cast<float>(displayManager.m_Height) *
                           kLandscapeHeightPerWidth;
        // min and max only ever pull the edges inwards, so a tighter limit from SafeArea is kept.
        top = std::min(top, band);
        bottom = std::max(bottom, -band);
    }
    if (shown && camera && model) {
        // The last entry depends on the layout: with the landscape movie "dummy_resolution_bottom"
        // stands at the bottom left, with the portrait movie at the top right, level with
        // "dummy_resolution_top".
        const struct {
            const char* name;
            float x, y;
        } markers[] = {
            {"dummy_resolution_top_left", left, top},
            {"dummy_resolution_bottom_left", left, bottom},
            {"dummy_resolution_top_right", right, top},
            {"dummy_resolution_bottom_right", right, bottom},
            {"dummy_resolution_top_center", 0.0f, top},
            {"dummy_resolution_bottom_center", 0.0f, bottom},
            {"dummy_resolution_top", left, top},
            {"dummy_resolution_bottom", portrait ? right : left, portrait ? top : bottom},
        };
        for (const auto& marker : markers) {
            Qv::Fp::Space* found = model->findSpaceByName(Qv::PureString(marker.name));
            // The type is checked before the static_cast, as any kind of space may bear the name.
            // A model needs only the markers it uses; the others are skipped.
            auto* space = found && found->isKindOf(Qv::Fp::Transformable::m_stypeInfo)
                              ? static_cast<Qv::Fp::Transformable*>(found)
                              : nullptr;
            if (!space)
                continue;
            // The corner's point on the near plane is where an orthographic
            // camera shows it at any depth; a perspective camera shows the
            // marker (which keeps its own depth) at the corner only where
            // the corner's ray meets the marker's depth. Measured along the
            // camera's axis, so both kinds of camera land on the corner.
            Qv::Matrix_float matrix = space->getWorldMatrix();
            // Elements 12 to 14 hold the position. Only these are written back below, so the
            // marker keeps its rotation and scale.
            const Qv::Point3_float own(matrix.m[12], matrix.m[13], matrix.m[14]);
            const Qv::Point3_float near = camera->unproject(Qv::Point3_float(marker.x, marker.y, -1.0f));
            const Qv::Point3_float far = camera->unproject(Qv::Point3_float(marker.x, marker.y, 1.0f));
            const Qv::Vector3_float axis = camera->unproject(Qv::Point3_float(0.0f, 0.0f, 1.0f)) -
                                           camera->unproject(Qv::Point3_float(0.0f, 0.0f, -1.0f));
            const float along = dot(far - near, axis);
            Qv::Point3_float world = near;
            // The near point stands as the fallback. A camera whose near and far points fall
            // together would make the division meaningless, and a value that is not finite must
            // not get into the matrix.
            if (std::isfinite(along) && std::fabs(along) > 1e-12f) {
                // The share of the way from near to far at which the ray reaches the marker's
                // depth. With near at depth 1, far at 101 and the marker at 26, t is 25 / 100 =
                // 0.25. The length of the axis is in both products and cancels out.
                const float t = dot(own - near, axis) / along;
                if (std::isfinite(t))
                    world = near + (far - near) * t;
            }
            matrix.m[12] = world.x;
            matrix.m[13] = world.y;
            matrix.m[14] = world.z;
            space->setWorldMatrix(matrix);
        }
    }
    // Comes after the markers have moved, so the screen finds them in their new places.
    if (layer && layer->IsActive())
        if (cDelayedActivationScreen* screen = ActiveScreenHandler())
            screen->OnResolutionChanged();
    if (shown && m_Movie->GetRoot()) {
        // The markers were moved directly in the model, so the movie's matrices are marked stale
        // and worked out again at once instead of at some later use.
        m_Movie->GetRoot()->InvalidateWorldMatrix();
        m_Movie->GetRoot()->ValidateWorldMatrix();
    }
}

// ------------------------------------------------------------------ Dusk

RTI_DEFINE_CLASS(cTabletDuskScreenLayerHandler)
void cTabletDuskScreenLayerHandler::InitClass(cClassRTIBase* rti, cTabletDuskScreenLayerHandler* p)
{
    rti->AddParent<cTabletScreenLayerHandler>(p);
    rti->AddProperty(RTIProperty("ComponentPrefix", RTI_MEMBER(p, m_ComponentPrefix)), true);
}

Qv::String cTabletDuskScreenLayerHandler::TitlePath(bool& onlyWhenPresent) const
{
    // The Dusk paths are fixed and do not use m_ComponentPrefix, which still names the corner
    // model in the base SetMovie.
    onlyWhenPresent = true;
    return Qv::String(Qv::PureString("Root.Background.Title"));
}

Qv::String cTabletDuskScreenLayerHandler::HomePath() const
{
    return Qv::String(Qv::PureString("Root.Background.Home"));
}

Qv::String cTabletDuskScreenLayerHandler::BackPath(bool& onlyWhenPresent) const
{
    // Unlike the base, a Dusk movie may lack the Back node. No button is made then, and
    // ShowBackButton and HideBackButton do nothing.
    onlyWhenPresent = true;
    return Qv::String(Qv::PureString("Root.Background.Back"));
}

void cTabletDuskScreenLayerHandler::Initialize(Qv::LoadRepository& repository, cGraphicsLib* library)
{
    cTabletScreenLayerHandler::Initialize(repository, library);
}

cTabletDuskSkinLayer* cTabletDuskScreenLayerHandler::FindSkinLayer()
{
    // The holder's default layers are searched first, then the GUI's layers by name. Activate and
    // LeaveSkinLayer use the name lookup alone. The result is a plain pointer and keeps nothing
    // alive.
    if (cTOVGUIParamHolder* holder = tovHolder())
        if (Qv::SharedPointer<cTabletDuskSkinLayer> layer =
                holder->GetDefaultLayersHolder().FindLayer<cTabletDuskSkinLayer>())
            return layer.get();
    return dynamic_cast<cTabletDuskSkinLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Skin")).get());
}

void cTabletDuskScreenLayerHandler::PostInitialize()
{
    cTabletScreenLayerHandler::PostInitialize();
    m_DuskBGState = 0;
    cTabletDuskSkinLayer* skin = FindSkinLayer();
    cTOVScreenLayer* layer = GetLayer();
    if (!skin || !layer)
        return;
    // A layer without orientation support has its background movie only.
    cGUIQVMovie* landscape = layer->m_LandscapeMovie ? layer->m_LandscapeMovie.get() : layer->m_BackgroundMovie.get();
    // Without a portrait movie both skin movies get the same host.
    cGUIQVMovie* portrait = layer->m_PortraitMovie ? layer->m_PortraitMovie.get() : landscape;
    if (skin->GetLandscapeMovie())
        skin->GetLandscapeMovie()->SetHostMovie(landscape);
    if (skin->GetPortraitMovie())
        skin->GetPortraitMovie()->SetHostMovie(portrait);
}

void cTabletDuskScreenLayerHandler::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    // The base binds its own nodes first; the two below follow the same rule of being invalidated
    // before they are set again.
    cTabletScreenLayerHandler::SetMovie(movie);
    m_TitleBackground.Invalidate();
    m_BackgroundModel.Invalidate();
    if (!movie)
        return;
    m_TitleBackground.Set(movie, Qv::PureString("Root.Background.Title.BG"));
    m_BackgroundModel.Set(movie, Qv::PureString("Root.Background"));
}

void cTabletDuskScreenLayerHandler::Activate(unsigned int reason)
{
    cTabletScreenLayerHandler::Activate(reason);
    if (auto* skin = dynamic_cast<cTabletDuskSkinLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Skin")).get())) {
        // A skin layer that is already active keeps its scene. Otherwise the scene is set first,
        // so that it is in place when Activate runs.
        if (!skin->IsActive()) {
            skin->SetScene(m_Movie ? m_Movie->GetScene() : nullptr);
            skin->Activate();
        }
    }
    // The base has already placed the markers once; this repeats it with the skin layer active.
    SetResolution();
}

void cTabletDuskScreenLayerHandler::LeaveSkinLayer()
{
    if (auto* skin = dynamic_cast<cTabletDuskSkinLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Skin")).get())) {
        // Mirrors Activate in reverse: the layer is deactivated while it still has its scene, and
        // only then loses it. Both Deactivated and Destroy come here, so it may run twice in a
        // row.
        skin->Deactivate();
        skin->SetScene(nullptr);
    }
}

void cTabletDuskScreenLayerHandler::Deactivated()
{
    LeaveSkinLayer();
    cTabletScreenLayerHandler::Deactivated();
}

void cTabletDuskScreenLayerHandler::Destroy()
{
    LeaveSkinLayer();
    // Undoes the links of PostInitialize. The skin movies were given plain pointers to this
    // layer's movies, so they have to let go of them when the layer is destroyed.
    if (cTabletDuskSkinLayer* skin = FindSkinLayer()) {
        if (skin->GetLandscapeMovie())
            skin->GetLandscapeMovie()->SetHostMovie(nullptr);
        if (skin->GetPortraitMovie())
            skin->GetPortraitMovie()->SetHostMovie(nullptr);
    }
    cTabletScreenLayerHandler::Destroy();
}

void cTabletDuskScreenLayerHandler::ChangeBGState(int state)
{
    // The state is kept even when the movie has no title background to act on.
    m_DuskBGState = state;
    if (m_TitleBackground.IsValid()) {
        // Only the bit of value 2 matters here: states 2 and 3 hide the title background, 0 and 1
        // show it.
        if (state & 2)
            m_TitleBackground.Hide();
        else
            m_TitleBackground.Show();
    }
}

// ------------------------------------------------------------------ MEK

RTI_DEFINE_CLASS(cTabletMEKScreenLayerHandler)
void cTabletMEKScreenLayerHandler::InitClass(cClassRTIBase* rti, cTabletMEKScreenLayerHandler* p)
{
    rti->AddParent<cTabletDuskScreenLayerHandler>(p);
    rti->AddProperty(RTIProperty("ComponentPrefix", RTI_MEMBER(p, m_ComponentPrefix)), true);
}

void cTabletMEKScreenLayerHandler::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    cTabletDuskScreenLayerHandler::SetMovie(movie);
    m_HomeSlide.Invalidate();
    m_BackSlide.Invalidate();
    m_Panel.Invalidate();
    if (movie) {
        m_HomeSlide.Set(movie, Qv::PureString("Root.Background.AnimHome"));
        m_BackSlide.Set(movie, Qv::PureString("Root.Background.AnimBack"));
        m_Panel.Set(movie, Qv::PureString("Root.Background.AnimPanel"));
    }
    // Both buttons count as hidden in the new movie, so the next show call plays the "in" slide
    // there, and a hide call before that plays nothing.
    m_HomeHidden = 1;
    m_BackHidden = 1;
}

namespace {
// The animation of a shown node, or null.
cGameGUIQVAnim* shownAnim(const cGUIQVMovieNodeOwner& owner)
{
    // The checks go from the outside in: GetNode is used only on a valid owner, and the player is
    // returned only if it has an animation and its iterator an instance, so callers can use both
    // directly.
    if (!owner.IsValid() || !owner.GetNode()->IsShown())
        return nullptr;
    cGameGUIQVAnim* player = owner.AsAnim();
    return player && player->m_Animation && player->m_Iterator.m_instance ? player : nullptr;
}

void playNamed(const cGUIQVMovieNodeOwner& owner, const char* clip)
{
    cGameGUIQVAnim* player = shownAnim(owner);
    if (!player)
        return;
    // A movie need not have the clip: a negative index means the name is unknown, and nothing is
    // played.
    const int index = player->m_Animation->findClipIndexByName(Qv::PureString(clip));
    if (index >= 0)
        GUIComponentClips::Play(owner, index);
}
} // namespace

void cTabletMEKScreenLayerHandler::ResetPanel()
{
    // Puts the panel back to time 0 and applies it at once; no clip is started.
    if (cGameGUIQVAnim* player = shownAnim(m_Panel))
        player->m_Iterator.setToAndApply(0.0f);
}

void cTabletMEKScreenLayerHandler::ShowBackButton(cGUIMultiScreenButton::cScreenNavNode* node)
{
    cTabletScreenLayerHandler::ShowBackButton(node);
    // The slide plays only on the change from hidden to shown. Show, show, hide plays "in" once
    // and "out" once; the second show only replaces the navigation target in the base call.
    if (m_BackHidden == 1) {
        m_BackHidden = 0;
        playNamed(m_BackSlide, "in");
        ResetPanel();
    }
}

void cTabletMEKScreenLayerHandler::HideBackButton()
{
    cTabletScreenLayerHandler::HideBackButton();
    // Guards against a second "out" when several screens in a row hide Back.
    if (m_BackHidden == 0) {
        m_BackHidden = 1;
        playNamed(m_BackSlide, "out");
    }
}

void cTabletMEKScreenLayerHandler::ShowHomeButton(cGUIMultiScreenButton::cScreenNavNode* node)
{
    cTabletScreenLayerHandler::ShowHomeButton(node);
    // Home keeps a flag of its own, so either button can slide while the other stays. Each "in"
    // also resets the panel they share.
    if (m_HomeHidden == 1) {
        m_HomeHidden = 0;
        playNamed(m_HomeSlide, "in");
        ResetPanel();
    }
}

void cTabletMEKScreenLayerHandler::HideHomeButton()
{
    cTabletScreenLayerHandler::HideHomeButton();
    // As with Back, hiding an already hidden Home plays nothing.
    if (m_HomeHidden == 0) {
        m_HomeHidden = 1;
        playNamed(m_HomeSlide, "out");
    }
}

// ------------------------------------------------------------------ QP3

RTI_DEFINE_CLASS(cTabletQP3ScreenLayerHandler)
void cTabletQP3ScreenLayerHandler::InitClass(cClassRTIBase* rti, cTabletQP3ScreenLayerHandler* p)
{
    rti->AddParent<cTabletScreenLayerHandler>(p);
    rti->AddProperty(RTIProperty("ComponentPrefix", RTI_MEMBER(p, m_ComponentPrefix)), true);
}

Qv::String cTabletQP3ScreenLayerHandler::TitlePath(bool& onlyWhenPresent) const
{
    // The QP3 nodes lie directly under the root, and the title is made without looking for its
    // node first.
    onlyWhenPresent = false;
    return Qv::String(Qv::PureString("Root.Title.Text"));
}

Qv::String cTabletQP3ScreenLayerHandler::HomePath() const
{
    return Qv::String(Qv::PureString("Root.Home"));
}

Qv::String cTabletQP3ScreenLayerHandler::BackPath(bool& onlyWhenPresent) const
{
    // Back is made in every case too, so a QP3 movie is expected to have all three nodes.
    onlyWhenPresent = false;
    return Qv::String(Qv::PureString("Root.Back"));
}

void cTabletQP3ScreenLayerHandler::SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie)
{
    cTabletScreenLayerHandler::SetMovie(movie);
    // Released before the new movie is bound; with a null movie it stays invalid, and
    // UpdateBackgroundAnimation then does nothing.
    m_Background.Invalidate();
    if (movie)
        m_Background.Set(movie, Qv::PureString("Root.BG"));
}

void cTabletQP3ScreenLayerHandler::Update(float dt)
{
    cTabletScreenLayerHandler::Update(dt);
}

void cTabletQP3ScreenLayerHandler::UpdateBackgroundAnimation(bool show)
{
    if (!m_Background.IsValid())
        return;
    // The background is only switched on or off as a whole; no clip is started or stopped here.
    if (show)
        m_Background.Show();
    else
        m_Background.Hide();
}
