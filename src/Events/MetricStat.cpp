/*
 * Gathers two statistics frame by frame, each over a window whose length comes from a server
 * parameter. On its first successful update a module reads the parameter, starts the window and
 * registers for changes; m_Initialised records this for the destructor. Each update then takes dt
 * off m_TimeLeft, and when nothing is left the module reports and starts the next window.
 */
#include "Events/MetricStat.h"

#include "Events/Vocabulary/SessionEvents.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/delegate.h"

namespace {

// Lower bounds of the categories. They must ascend, because OnUpdate searches from the last one
// down and stops at the first that fits.
constexpr float fpsTreshold[cFPSStatModule::kCategoryCount] = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f};

PlatformLib::GameServerFloatParameter* WindowParameter(const char* name)
{
    return PlatformLib::GameServerTelemetry::Get()->GetFloatParameter(Qv::PureString(name));
}

constexpr const char* kFPSWindow = "FPS_report_window_length";
constexpr const char* kPlayMarkWindow = "PlayMark_report_window_length";

} // namespace

// ---------------------------------------------------------------------------
// Frame rate

cFPSStatModule::~cFPSStatModule()
{
    if (m_Initialised)
        if (PlatformLib::GameServerFloatParameter* parameter = WindowParameter(kFPSWindow))
            parameter->GetChangedEvent().UnregisterEventHandler(this);
}

void cFPSStatModule::ResetFPSCategory()
{
    for (int i = 0; i < kCategoryCount; ++i) {
        m_Categories[i].index = i;
        m_Categories[i].frames = 0;
        m_Categories[i].threshold = fpsTreshold[i];
    }
}

void cFPSStatModule::OnUpdate(float dt)
{
    if (!m_Initialised) {
        PlatformLib::GameServerFloatParameter* parameter = WindowParameter(kFPSWindow);
        // The module stays uninitialised, so the next frame tries again; frames until then are not
        // counted.
        if (!parameter)
            return;
        m_WindowLength = parameter->Get();
        m_TimeLeft = m_WindowLength;
        m_Initialised = true;
        ResetFPSCategory();
        parameter->GetChangedEvent().RegisterEventHandler(
            Qv::Delegate<void(const float&, const float&)>::create<&cFPSStatModule::OnFPSReportWindowChanged>(this));
    }
    // A length of zero or less stops the counting until a change event brings a positive one.
    if (m_WindowLength <= 0.0f)
        return;
    ++m_FrameCount;
    const float rate = 1.0f / dt;
    m_RateSum += rate;
    // Each frame counts in one category at most: a dt of 0.03 gives about 33.3, which lands in the
    // category from 30.
    for (int i = kCategoryCount - 1; i >= 0; --i)
        if (m_Categories[i].threshold <= rate) {
            ++m_Categories[i].frames;
            break;
        }
    m_TimeLeft -= dt;
    if (m_TimeLeft > 0.0f)
        return;
    long long frames[kCategoryCount];
    for (int i = 0; i < kCategoryCount; ++i)
        frames[i] = m_Categories[i].frames;
    // This is the mean of the frame rates, not frames over time: frames of 0.1 and 0.02 seconds
    // average 30, though two frames in 0.12 seconds make about 16.7. The count is at least 1 here.
    cFPSStatEvent event(m_WindowLength, m_RateSum / static_cast<float>(m_FrameCount), frames);
    event.Trigger();
    m_FrameCount = 0;
    m_RateSum = 0.0f;
    m_TimeLeft = m_WindowLength;
    ResetFPSCategory();
}

void cFPSStatModule::OnFPSReportWindowChanged(const float&, const float& current)
{
    m_WindowLength = current;
    m_TimeLeft = current;
    ResetFPSCategory();
}

// ---------------------------------------------------------------------------
// Play mark

cPlayMarkStatModule::~cPlayMarkStatModule()
{
    if (m_Initialised)
        if (PlatformLib::GameServerFloatParameter* parameter = WindowParameter(kPlayMarkWindow))
            parameter->GetChangedEvent().UnregisterEventHandler(this);
}

void cPlayMarkStatModule::OnUpdate(float dt)
{
    if (!m_Initialised) {
        PlatformLib::GameServerFloatParameter* parameter = WindowParameter(kPlayMarkWindow);
        if (!parameter)
            return;
        const float length = parameter->Get();
        m_WindowLength = length > kShortestWindow ? length : kShortestWindow;
        m_TimeLeft = m_WindowLength;
        m_Initialised = true;
        parameter->GetChangedEvent().RegisterEventHandler(
            Qv::Delegate<void(const float&, const float&)>::create<&cPlayMarkStatModule::OnPlayMarkReportWindowChanged>(
                this));
    }
    if (m_WindowLength <= 0.0f)
        return;
    m_Accumulated += dt;
    m_TimeLeft -= dt;
    if (m_TimeLeft > 0.0f)
        return;
    PlatformLib::GameServerFloatState& state = PlatformLib::GameServerTelemetryStates::StatePlayMark();
    // The time is added to the state's present value. It includes any overshoot past the window's
    // end, so none is lost between windows.
    state.Set(state.Get() + m_Accumulated);
    m_Accumulated = 0.0f;
    m_TimeLeft = m_WindowLength;
}

void cPlayMarkStatModule::OnPlayMarkReportWindowChanged(const float&, const float& current)
{
    // m_Accumulated is kept, so time gathered before the change goes into the next addition.
    m_WindowLength = current > kShortestWindow ? current : kShortestWindow;
    m_TimeLeft = m_WindowLength;
}

void InstallMetricStatModules()
{
    // The modules are built once in any case; the flag keeps AddModule from running again.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // They live as long as the process, like the statistics object.
    static cFPSStatModule fps;
    static cPlayMarkStatModule playMark;
    cMetricStat::Get().AddModule(&fps);
    cMetricStat::Get().AddModule(&playMark);
}
