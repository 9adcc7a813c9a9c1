// The store's product answer for the buy process, the application events'
// common trigger, and the music unmute.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "_linux/StorePaymentQueue.h"
#include "app_delegate.h"
#include "app_events.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "platform_glue.h"
#include "sfx_manager.h"
#include "shell_log.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "wavwriter.h"

namespace {

// Follows three signals through the shell's global objects. A products answer is stored in the app
// delegate, read by the buy process when the request is done, and turned into a payment on the
// default queue. An application event triggered on its class reaches the handlers registered for
// that class and no others. Unmuting clears the music flag and resumes paused music voices but
// leaves effects paused. Because queue, delegate, event classes and sound manager outlive a test,
// the tests clean up what they put there.
class StoreAnswer : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKPaymentQueue::defaultQueue().m_Payments.removeAll();
        // An empty answer replaces the products of an earlier test, which the next process would
        // otherwise pay for.
        tovAppDelegate::Get().productsRequestDidReceiveResponse({});
    }
    // The state to leave behind is the state to start from, so SetUp serves for both.
    void TearDown() override { SetUp(); }
};

TEST_F(StoreAnswer, AProductIsPaidFor)
{
    SKProduct product{Qv::String("table.pack.7")};
    // The answer has to be stored before OnProductsRequestDone, which looks there for the product.
    tovAppDelegate::Get().productsRequestDidReceiveResponse({product});
    AppleBuyTableProcess process;
    process.OnProductsRequestDone();
    EXPECT_TRUE(process.IsProductRequestDone());
    const auto& payments = SKPaymentQueue::defaultQueue().m_Payments;
    // Stops the test before payments[0] is read from an empty queue.
    ASSERT_EQ(payments.getCount(), 1);
    EXPECT_EQ(payments[0].productIdentifier, Qv::PureString("table.pack.7"));
}

TEST_F(StoreAnswer, AMissingProductAddsNoPayment)
{
    zztest::LogCapture log(log_shell);
    AppleBuyTableProcess process;
    process.OnProductsRequestDone();
    // The request counts as done even without a product, so whoever waits for it is not left
    // waiting; the log line is the only sign of the missing product.
    EXPECT_TRUE(process.IsProductRequestDone());
    EXPECT_EQ(SKPaymentQueue::defaultQueue().m_Payments.getCount(), 0);
    EXPECT_EQ(log.count("the store answered the products request without a product"), 1);
}

// Records what the handlers of an event class receive.
struct EventRecorder {
    std::vector<cObjectPtr> received;
    std::vector<int> tableIds;
    void OnEvent(cObjectPtr object)
    {
        received.push_back(object);
        // Cast gives null for an object of another class, so the two branches tell the events
        // apart.
        if (auto* e = object.Cast<cZoruzozDownloadTableEvent>())
            tableIds.push_back(e->m_TableID);
        else if (auto* f = object.Cast<cZoruzozDownloadTableFinishedEvent>())
            tableIds.push_back(f->m_TableID * 1000 + f->m_ErrorCode);
    }
};

TEST(AppEvents, TriggerReachesTheHandlersOfExactlyItsClass)
{
    // Separate recorders, so an event delivered to the wrong class would show as an extra entry in
    // one of them.
    EventRecorder started, finished;
    auto& startEvent = cZoruzozDownloadTableEvent::s_ClassRTI.GetEvent();
    auto& finishEvent = cZoruzozDownloadTableFinishedEvent::s_ClassRTI.GetEvent();
    startEvent.RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&EventRecorder::OnEvent>(&started));
    finishEvent.RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&EventRecorder::OnEvent>(&finished));

    // The recorder keeps a pointer to this local event, so the event must live until the checks
    // are done.
    cZoruzozDownloadTableEvent event(12);
    event.Trigger();
    cZoruzozDownloadTableFinishedEvent done(12, 3, 1.0f, 2.5f);
    done.Trigger();

    ASSERT_EQ(started.received.size(), 1u);
    // The handler gets the very object that was triggered, not a copy.
    EXPECT_EQ(started.received[0].m_Object, &event);
    EXPECT_EQ(started.received[0].m_Class, &cZoruzozDownloadTableEvent::s_ClassRTI);
    EXPECT_EQ(started.tableIds, std::vector<int>{12});
    ASSERT_EQ(finished.received.size(), 1u);
    EXPECT_EQ(finished.tableIds, std::vector<int>{12003});

    // Unregistered by object: nothing more arrives.
    startEvent.UnregisterEventHandler(&started);
    // The recorders are locals too; a handler left registered would later be called on a destroyed
    // object.
    finishEvent.UnregisterEventHandler(&finished);
    event.Trigger();
    EXPECT_EQ(started.received.size(), 1u);
}

TEST(AppEvents, NoHandlerNothingHappensAndTheClassObjectsMakeEvents)
{
    cZoruzozDownloadTableFinishedEvent().Trigger();
    cObjectPtr made = cZoruzozDownloadTableEvent::s_ClassRTI.CreateObject();
    ASSERT_FALSE(made.IsNull());
    // An event made through its class object starts with table id -1.
    EXPECT_EQ(static_cast<cZoruzozDownloadTableEvent*>(made.m_Object)->m_TableID, -1);
    // DestroyObject also clears the reference passed to it, as the next check shows.
    cZoruzozDownloadTableEvent::s_ClassRTI.DestroyObject(made);
    EXPECT_TRUE(made.IsNull());
}

TEST(AppEventsDeath, AClassWithoutAnEventSourceStops)
{
    // This style runs the test program afresh for the child instead of only forking, which matters
    // when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TriggerAppEvent(nullptr, nullptr), "has no event source");
}

class MusicUnmute : public ::testing::Test {
protected:
    void SetUp() override
    {
        sfxManager.initialize(44, 6, 4, false);
        for (int type = 0; type < 3; ++type)
            sfxManager.setVolume(type, 1.0f);
        sfxManager.setLoadRepository(&repository);
    }
    void TearDown() override
    {
        // The manager holds a pointer to repository, so it is reset while that member still
        // exists.
        sfxManager.reset();
        // The test sets this flag by hand, so it is cleared here even if the unmute did not do it.
        sfxManager.m_MusicMuted = false;
    }

    zztest::TempDir dir;
    Qv::LoadRepository repository;
};

TEST_F(MusicUnmute, ClearsTheMuteAndResumesOnlyTheMusic)
{
    WavTool::Sound sound;
    // The sound must outlast the checks, since a voice that had ended would fail isPlaying for the
    // wrong reason.
    sound.samples.assign(44100, Qv::s16(1000));
    const WavTool::Bytes bytes = WavTool::writeWav(sound);
    const std::string path = dir.file("long.wav");
    ASSERT_TRUE(zztest::writeFile(path, std::string(bytes.begin(), bytes.end())));
    const int wave = sfxManager.loadWave(Qv::PureString(path.c_str()), *Qv::fileSystem);
    ASSERT_GE(wave, 0);

    SfxInstance music = sfxManager.play(wave, 1.0f, SfxManager::VoiceMusic, false);
    SfxInstance effect = sfxManager.play(wave, 1.0f, SfxManager::VoiceEffects, false);
    ASSERT_TRUE(music);
    ASSERT_TRUE(effect);
    sfxManager.pauseAllByType(SfxManager::VoiceMusic);
    // Pausing the effect as well is what makes the last check meaningful: it must still be paused
    // after the unmute.
    sfxManager.pauseAllByType(SfxManager::VoiceEffects);
    sfxManager.m_MusicMuted = true;

    cBackgroundMusicHandler::UnmuteMusic();
    EXPECT_FALSE(sfxManager.m_MusicMuted);
    EXPECT_FALSE(music.node()->pausedByType);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_TRUE(effect.node()->pausedByType);
}

} // namespace
