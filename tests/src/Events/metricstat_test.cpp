// The frame statistics: the frame-rate categories in single precision, the
// report at a window's end and after a flush, a window change mid-window,
// the play-mark state's windows and the frames that reach no module.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Events/MetricStat.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "GUI/RTISystem/SQVM.h"

namespace metricstattest {

using PlatformLib::GameServerTelemetryParameters::ParameterFPS_report_window_length;
using PlatformLib::GameServerTelemetryParameters::ParameterPlayMark_report_window_length;

struct Report {
    float window;
    float average;
    std::vector<long long> frames;
};

// The frame-rate reports heard while it lives.
struct Reports {
    Reports()
    {
        cFPSStatEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&Reports::On>(this));
    }
    ~Reports() { cFPSStatEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    void On(cObjectPtr object)
    {
        const auto& e = *static_cast<const cFPSStatEvent*>(object.m_Object);
        heard.push_back(Report{e.m_WindowLength, e.m_AverageFPS, std::vector<long long>(e.m_Categories, e.m_Categories + 7)});
    }
    std::vector<Report> heard;
};

class MetricStatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        PlatformLib::InitTelemetry();
        m_FPSWindow = ParameterFPS_report_window_length().Get();
        m_PlayMarkWindow = ParameterPlayMark_report_window_length().Get();
    }
    void TearDown() override
    {
        ParameterFPS_report_window_length().SetLocalValue(m_FPSWindow);
        ParameterPlayMark_report_window_length().SetLocalValue(m_PlayMarkWindow);
    }
    float m_FPSWindow = 0.0f;
    float m_PlayMarkWindow = 0.0f;
};

TEST_F(MetricStatTest, RatesCountInTheirSinglePrecisionCategory)
{
    struct Case {
        float dt;
        int category;
    };
    const Case cases[] = {{0.015625f, 6}, {0.02f, 5}, {1.0f / 60.0f, 5}, {0.1f, 1}, {0.125f, 0}, {0.03f, 3}};
    ParameterFPS_report_window_length().SetLocalValue(1000.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        cFPSStatModule module;
        module.OnUpdate(c.dt);
        for (int i = 0; i < cFPSStatModule::kCategoryCount; ++i)
            EXPECT_EQ(module.GetCategory(i).frames, i == c.category ? 1 : 0) << i;
    }
}

TEST_F(MetricStatTest, AWindowReportsItsAverageRateAndStartsAgain)
{
    ParameterFPS_report_window_length().SetLocalValue(1.0f);
    Reports reports;
    cFPSStatModule module;
    for (int i = 0; i < 3; ++i)
        module.OnUpdate(0.25f);
    EXPECT_TRUE(reports.heard.empty());
    module.OnUpdate(0.25f);
    ASSERT_EQ(reports.heard.size(), 1u);
    EXPECT_EQ(reports.heard[0].window, 1.0f);
    EXPECT_EQ(reports.heard[0].average, 4.0f);
    EXPECT_EQ(reports.heard[0].frames, (std::vector<long long>{4, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(module.GetTimeLeft(), 1.0f);

    // The average is the mean of the frames' rates, not frames per window.
    module.OnUpdate(0.5f);  // rate 2
    module.OnUpdate(0.25f); // rate 4
    module.OnUpdate(0.25f); // rate 4: the window closes
    ASSERT_EQ(reports.heard.size(), 2u);
    EXPECT_FLOAT_EQ(reports.heard[1].average, 10.0f / 3.0f);

    // A flush closes the window on the next frame, whatever is left.
    module.OnFlush();
    module.OnUpdate(0.02f);
    ASSERT_EQ(reports.heard.size(), 3u);
    EXPECT_EQ(reports.heard[2].frames, (std::vector<long long>{0, 0, 0, 0, 0, 1, 0}));
}

TEST_F(MetricStatTest, AWindowChangeRestartsTheWindowButKeepsTheAverage)
{
    ParameterFPS_report_window_length().SetLocalValue(1.0f);
    Reports reports;
    cFPSStatModule module;
    module.OnUpdate(0.5f); // rate 2, in category 0
    ParameterFPS_report_window_length().GetChangedEvent().Trigger(1.0f, 0.5f);
    EXPECT_EQ(module.GetWindowLength(), 0.5f);
    EXPECT_EQ(module.GetCategory(0).frames, 0);
    module.OnUpdate(0.25f); // rate 4
    module.OnUpdate(0.25f); // rate 4: the new window's end
    ASSERT_EQ(reports.heard.size(), 1u);
    EXPECT_EQ(reports.heard[0].window, 0.5f);
    EXPECT_FLOAT_EQ(reports.heard[0].average, 10.0f / 3.0f);
    EXPECT_EQ(reports.heard[0].frames, (std::vector<long long>{2, 0, 0, 0, 0, 0, 0}));

    // A length of 0 stops the gathering until a positive one comes.
    ParameterFPS_report_window_length().GetChangedEvent().Trigger(0.5f, 0.0f);
    module.OnUpdate(0.25f);
    module.OnUpdate(0.25f);
    EXPECT_EQ(reports.heard.size(), 1u);
}

TEST_F(MetricStatTest, ThePlayMarkAddsEachWindowsTimeWithTenSecondsAtLeast)
{
    ParameterPlayMark_report_window_length().SetLocalValue(5.0f);
    PlatformLib::GameServerFloatState& state = PlatformLib::GameServerTelemetryStates::StatePlayMark();
    const float before = state.Get();
    cPlayMarkStatModule module;
    for (int i = 0; i < 39; ++i)
        module.OnUpdate(0.25f);
    EXPECT_EQ(module.GetWindowLength(), 10.0f);
    EXPECT_EQ(state.Get(), before);
    module.OnUpdate(0.25f);
    EXPECT_EQ(state.Get(), before + 10.0f);
    for (int i = 0; i < 40; ++i)
        module.OnUpdate(0.25f);
    EXPECT_EQ(state.Get(), before + 20.0f);
    // A longer window from the server is taken as it is.
    ParameterPlayMark_report_window_length().GetChangedEvent().Trigger(5.0f, 30.0f);
    EXPECT_EQ(module.GetWindowLength(), 30.0f);
    state.Set(before);
}

TEST_F(MetricStatTest, OnlyFinitePositiveFrameTimesReachTheModules)
{
    struct Counting : cMetricStatModule {
        void OnUpdate(float) override { ++frames; }
        void OnFlush() override { ++flushes; }
        int frames = 0;
        int flushes = 0;
    };
    // Modules stay for the process: this one is added once and counts
    // afresh in every run of the test.
    static Counting counting;
    cMetricStat& stat = cMetricStat::Get();
    static const bool added = stat.AddModule(&counting);
    ASSERT_TRUE(added);
    counting.frames = 0;
    counting.flushes = 0;
    for (float dt : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        stat.OnUpdate(dt);
    EXPECT_EQ(counting.frames, 0);
    stat.OnUpdate(0.016f);
    stat.OnFlush();
    EXPECT_EQ(counting.frames, 1);
    EXPECT_EQ(counting.flushes, 1);
}

} // namespace metricstattest
