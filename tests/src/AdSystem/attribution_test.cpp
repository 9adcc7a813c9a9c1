// The install-attribution client's tracked events: kept in order by the
// recording sink, one log line and nothing kept by the null sink, and
// nothing at all while third-party reporting is off.
#include <gtest/gtest.h>

#include "_linux/AnalyticsClient.h"
#include "_linux/AttributionClient.h"


namespace attributiontest {

TEST(AttributionEvents, TheSinksAndTheReportingSetting)
{
    cAttributionTracker& tracker = cAttributionTracker::Get();
    const bool reporting = ThirdPartyReporting::isEnabled();
    ThirdPartyReporting::setEnabled(true);
    const cAttributionTracker::sParam params[] = {{Qv::PureString(cAttributionTracker::ContentIdKey), "B"},
                                                  {Qv::PureString("second"), "2"}};
    tracker.SetSink(cAttributionTracker::eSink::Recording);
    tracker.ClearRecords();
    tracker.TrackEvent(Qv::PureString(cAttributionTracker::ContentViewEvent), params, 2);
    ASSERT_EQ(tracker.GetRecords().size(), 1u);
    EXPECT_EQ(tracker.GetRecords()[0].name, cAttributionTracker::ContentViewEvent);
    EXPECT_EQ(tracker.GetRecords()[0].params,
              (std::vector<std::pair<std::string, std::string>>{{cAttributionTracker::ContentIdKey, "B"},
                                                                {"second", "2"}}));
    // Reporting off: nothing reaches the sink.
    ThirdPartyReporting::setEnabled(false);
    tracker.TrackEvent(Qv::PureString(cAttributionTracker::ContentViewEvent), params, 2);
    EXPECT_EQ(tracker.GetRecords().size(), 1u);
    // The null sink keeps nothing.
    ThirdPartyReporting::setEnabled(true);
    tracker.SetSink(cAttributionTracker::eSink::Null);
    tracker.TrackEvent(Qv::PureString(cAttributionTracker::ContentViewEvent), params, 2);
    tracker.TrackEvent(Qv::PureString(cAttributionTracker::ContentViewEvent), params, 1);
    EXPECT_EQ(tracker.GetRecords().size(), 1u);
    tracker.ClearRecords();
    ThirdPartyReporting::setEnabled(reporting);
}

} // namespace attributiontest
