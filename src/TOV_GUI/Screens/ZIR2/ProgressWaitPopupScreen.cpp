/*
 * Joins a reference-counted box instance, which stores the title, progress and cancel data, to the
 * popup screen that draws them. The instance's setters store first and then ask the linked screen
 * to redraw, so values given while no screen is linked wait for StartActivation, which makes the
 * link and draws everything. The link has two halves: the screen holds a counted reference, the
 * instance a plain pointer back. That pointer has to be cleared when the screen stops showing the
 * instance or is destroyed, because the setters call straight through it.
 */
#include "TOV_GUI/Screens/ZIR2/ProgressWaitPopupScreen.h"

#include <cmath>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUIHelpers.h"
#include "base/format.h"
#include "base/log.h"
#include "string_table.h"

namespace {

const Qv::PureString kScreenName("ProgressPopupScreen");

// Copies a key into its buffer, cut at the buffer's size with one log line.
void StoreKey(Qv::EmbeddedString<cProgressWaitMBoxInstance::KeyCapacity>& buffer, const Qv::PureString& key,
              const char* what)
{
    if (key.length() > buffer.capacity())
        GUI::log_gui.log_(Qv::LogWarning, "progress popup: the %n key \"%n\" is longer than 64 bytes; it is cut",
                          Qv::PureString(what), key);
    buffer.set(key);
}

using TOVGUIHelpers::LocalText;

} // namespace

// ---------------------------------------------------------------------------
// cProgressWaitMBoxInstance

cProgressWaitMBoxInstance::cProgressWaitMBoxInstance(const Qv::PureString& titleKey)
    : cGUIPopupScreenMBoxInstance(Qv::String(kScreenName), ActivationValue)
{
    m_Priority = BoxPriority;
    StoreKey(m_TitleKey, titleKey, "title");
}

cProgressWaitMBoxInstance::~cProgressWaitMBoxInstance()
{
    // The screen holds a reference while it shows the instance, so this
    // only matters for a screen that never let go.
    if (m_Screen && m_Screen->m_Instance.Get() == this)
        m_Screen = nullptr;
}

void cProgressWaitMBoxInstance::SetCancelable(const Qv::PureString& cancelKey, CancelCallback callback)
{
    StoreKey(m_CancelKey, cancelKey, "cancel");
    m_CancelCallback = callback;
    // SetupCancelBtn reads the key back from the instance, so the new key has to be stored before
    // this call.
    if (m_Screen)
        m_Screen->SetupCancelBtn();
}

void cProgressWaitMBoxInstance::UpdateProgress(float progress)
{
    m_Progress = progress;
    if (m_Screen)
        m_Screen->SetupProgress();
}

// ---------------------------------------------------------------------------
// cProgressWaitPopupScreen

RTI_DEFINE_CLASS(cProgressWaitPopupScreen)
void cProgressWaitPopupScreen::InitClass(cClassRTIBase* rti, cProgressWaitPopupScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

cProgressWaitPopupScreen::~cProgressWaitPopupScreen()
{
    // The instance is reference counted and can outlive the screen; with the pointer left set, its
    // next UpdateProgress would call into a destroyed screen. The comparison spares an instance
    // that another screen has taken over since.
    if (m_Instance && m_Instance->m_Screen == this)
        m_Instance->m_Screen = nullptr;
}

void cProgressWaitPopupScreen::OnInitialize(Qv::LoadRepository&)
{
    // Leaves m_CancelButton null, which SetupCancelBtn accepts.
    if (!m_Screen || !m_ComponentGroup)
        return;
    Qv::SharedPointer<cGUIQVMovie> movie = m_Screen->GetMovie();
    m_CancelButton = new cMenuButtonComponent(m_ComponentGroup, movie, Qv::PureString("Root.Window.Cancel"), CancelId,
                                              -1.0f, nullptr, true);
    // Shown only while the operation can be cancelled.
    m_CancelButton->ClearFlags(GUI::cGUIComponent::FlagEnabled);
    m_Screen->AutoRegisterTouchableComponents(false);
    if (m_NavigationLayout)
        m_NavigationLayout->SetDefaultNode(&m_CancelButton->GetNavNode());
}

void cProgressWaitPopupScreen::SetupNodes()
{
    // Invalidated first, so that without a movie the nodes stay invalid and the Setup methods skip
    // them instead of using nodes of an earlier movie.
    m_Title.Invalidate();
    m_ProgressText.Invalidate();
    m_ProgressAnim.Invalidate();
    if (m_Screen && m_Screen->GetMovie()) {
        const Qv::SharedPointer<cGUIQVMovie>& movie = m_Screen->GetMovie();
        m_Title.Set(movie, Qv::PureString("Root.Window.Title"));
        m_ProgressText.Set(movie, Qv::PureString("Root.Window.ProgressText"));
        m_ProgressAnim.Set(movie, Qv::PureString("Root.Window.ProgressAnim"));
    }
    cPopupScreenBase::SetupNodes();
}

void cProgressWaitPopupScreen::StartActivation()
{
    auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(m_Collection);
    auto* instance = layer ? dynamic_cast<cProgressWaitMBoxInstance*>(layer->GetShownInstance()) : nullptr;
    if (!instance) {
        GUI::log_gui.log_(Qv::LogWarning, "progress popup shown without its progress instance");
    } else {
        // A different instance may still be linked from an earlier showing; without this its
        // updates would go on redrawing the popup of the new one.
        if (m_Instance && m_Instance.Get() != instance && m_Instance->m_Screen == this)
            m_Instance->m_Screen = nullptr;
        m_Instance = instance;
        instance->m_Screen = this;
    }
    cPopupScreenBase::StartActivation();
    // These three read everything from m_Instance, so they come after the link is made; while no
    // instance is held they do nothing.
    SetupTitle();
    SetupProgress();
    SetupCancelBtn();
}

void cProgressWaitPopupScreen::SetupTitle()
{
    if (!m_Title.IsValid() || !m_Instance)
        return;
    if (m_Instance->m_TitleKey.isEmpty())
        m_Title.SetScaleText(m_Instance->m_TitleText, -1.0f, MinimumFontSize);
    else
        m_Title.SetScaleText(LocalText(m_Instance->m_TitleKey.view()), -1.0f, MinimumFontSize);
}

Qv::Ucs2 cProgressWaitPopupScreen::PercentText(float progress)
{
    // Out-of-range values are shown as they are; what no int holds is not.
    double percent = std::round(static_cast<double>(progress) * 100.0);
    // Written as a negated range test so that NaN, for which both comparisons are false, also ends
    // as 0 along with the infinities; the cast below would be undefined for them. A progress of
    // 0.425 gives 42.5, rounds to 43 and passes unchanged.
    if (!(percent >= -2147483647.0 && percent <= 2147483647.0))
        percent = 0.0;
    Qv::Ucs2 text;
    text.format(Qv::PureString("%n%%"), Qv::fs32(static_cast<Qv::s32>(percent)));
    return text;
}

void cProgressWaitPopupScreen::SetupProgress()
{
    if (!m_Instance)
        return;
    const float progress = m_Instance->m_Progress;
    if (m_ProgressAnim.IsValid()) {
        cGameGUIQVAnim* player = m_ProgressAnim.AsAnim();
        // Length divided by rate is the duration: a length of 60 at rate 30 lasts 2, so a progress
        // of 0.25 poses the bar at 0.5. The rate must be positive for the division, and a progress
        // that is not finite leaves the bar where it was.
        if (player && player->m_Animation && player->m_Iterator.m_instance && player->m_Animation->m_rate > 0.0f &&
            std::isfinite(progress))
            player->m_Iterator.setToAndApply(progress * (player->m_Animation->m_length / player->m_Animation->m_rate));
    }
    if (m_ProgressText.IsValid())
        m_ProgressText.SetScaleText(PercentText(progress), -1.0f, MinimumFontSize);
}

void cProgressWaitPopupScreen::SetupCancelBtn()
{
    if (!m_CancelButton || !m_Instance)
        return;
    if (m_Instance->m_CancelKey.isEmpty()) {
        m_CancelButton->Deactivated();
        return;
    }
    // SetCancelable can bring this here again while the button is already active; then just the
    // caption changes.
    if (!m_CancelButton->IsActive())
        m_CancelButton->Activate();
    m_CancelButton->SetCaption(m_Instance->m_CancelKey.view());
}

void cProgressWaitPopupScreen::OnComponentEvent(int event, int id)
{
    if (event != 0 || id != CancelId)
        return;
    // The callback may drop the owner's reference; ours keeps the instance.
    PlatformLib::PPtr<cProgressWaitMBoxInstance> instance = m_Instance;
    if (instance && instance->m_CancelCallback)
        instance->m_CancelCallback(instance.Get());
    // Reached with or without a callback, so the cancel button closes the popup in either case.
    Close(0);
}

void cProgressWaitPopupScreen::Deactivated()
{
    // Once the pointer is cut, later calls on the instance just store their values and leave the
    // hidden screen alone.
    if (m_Instance && m_Instance->m_Screen == this)
        m_Instance->m_Screen = nullptr;
    cPopupScreenBase::Deactivated();
}
