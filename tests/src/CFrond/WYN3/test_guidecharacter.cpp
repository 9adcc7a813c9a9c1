// The guide character on text logic files: the task's close event and
// button keys with a recording task interface, and guide voice-overs with a
// fake voice-over interface and a recording sound manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN3/GuideCharacter.h"
#include "support/logic/logictext.h"

using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// Stands in for the application by putting itself into the static interface pointer and clearing
// it when destroyed. Two of these must not be alive together: the second would replace the first,
// and whichever went first would clear the pointer for both.
class RecordingTasks : public GuideCharacterTaskInterface {
public:
    RecordingTasks() { GuideCharacterTask::m_Interface = this; }
    ~RecordingTasks() override { GuideCharacterTask::m_Interface = nullptr; }
    void Show(GuideCharacterTask* task) override
    {
        // The close event is read at the time of the call, so the text shows whether the task had
        // already normalised it before calling the interface.
        calls.push_back("Show " + std::string(task->GetName().GetText()) + " " +
                        std::to_string(task->MsgBubbleCloseEvent));
    }
    void Hide() override { calls.push_back("Hide"); }
    void CloseMsgBubble() override { calls.push_back("CloseMsgBubble"); }
    void HideArrow() override { calls.push_back("HideArrow"); }
    void ShowSwipeNudgeHelp() override { calls.push_back("ShowSwipeNudgeHelp"); }
    void HideSwipeNudgeHelp() override { calls.push_back("HideSwipeNudgeHelp"); }
    std::vector<std::string> calls;
};

// "Wobble" is no label of the enum and loads as INT32_MIN, while "LeftArm" loads as 6. The
// ContinueTask line comes last because it needs the node `n` to exist.
const std::vector<std::string> kTasks = {
    "t = GuideCharacterTask('Intro')", "t.MsgTextKey = 'GUIDE_INTRO'", "t.MsgBubbleCloseEvent = \"Wobble\"",
    "t.ButtonTextKey2 = 'GUIDE_NEXT'", "n = GuideCharacterTask('Next')", "n.MsgBubbleCloseEvent = \"LeftArm\"",
    "t.ContinueTask = n"};

// The normalising is tested twice, without and with an interface, since it belongs to the task and
// must not depend on someone listening.
TEST(GuideCharacterTask, AnUnknownCloseEventBecomesDefaultOnShow)
{
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, kTasks));
    auto* task = static_cast<GuideCharacterTask*>(engine.node("t"));
    EXPECT_EQ(task->MsgBubbleCloseEvent, INT32_MIN);
    // Without the interface "Show" still normalises; the rest is ignored.
    EXPECT_TRUE(zztest::call(engine, "t", "Show"));
    EXPECT_EQ(task->MsgBubbleCloseEvent, 0);
    // Puts the unknown value back. Otherwise the second "Show" would find 0 already there, and
    // "Show Intro 0" would prove nothing about the order of normalising and calling.
    task->MsgBubbleCloseEvent = INT32_MIN;

    RecordingTasks tasks;
    for (const char* slot : {"Show", "Hide", "CloseMsgBubble", "HideArrow", "ShowSwipeNudgeHelp",
                             "HideSwipeNudgeHelp"})
        EXPECT_TRUE(zztest::call(engine, "t", slot)) << slot;
    EXPECT_TRUE(zztest::call(engine, "n", "Show"));
    const std::vector<std::string> expected = {"Show Intro 0",       "Hide", "CloseMsgBubble", "HideArrow",
                                               "ShowSwipeNudgeHelp", "HideSwipeNudgeHelp", "Show Next 6"};
    EXPECT_EQ(tasks.calls, expected);
    EXPECT_EQ(task->ContinueTask, engine.node("n"));
}

// The numbers in the names start at 1 and the array at 0: key 2 lives in m_ButtonTextKeys[1], with
// its neighbours left empty. Numbers outside 1 to 3 give null.
TEST(GuideCharacterTask, TheSecondButtonKeyLandsInTheSecondSlot)
{
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, kTasks));
    auto* task = static_cast<GuideCharacterTask*>(engine.node("t"));
    EXPECT_EQ(task->m_ButtonTextKeys[0].GetLength(), 0u);
    EXPECT_EQ(std::string(task->GetButtonTextKey(2)->GetText()), "GUIDE_NEXT");
    EXPECT_EQ(task->m_ButtonTextKeys[2].GetLength(), 0u);
    EXPECT_EQ(task->GetButtonTextKey(0), nullptr);
    EXPECT_EQ(task->GetButtonTextKey(4), nullptr);
    EXPECT_GE(task->FindProperty("ButtonTextKey3"), 0);
    // A negative index means that there is no such property; the name without a number is none
    // either.
    EXPECT_LT(task->FindProperty("ButtonTextKey"), 0);
    EXPECT_LT(task->FindProperty("ButtonTextKey4"), 0);
}

// Sound ids by name for the voice-overs.
class FakeVoiceIds : public GuideCharacterVoiceOverInterface {
public:
    FakeVoiceIds() { GuideCharacterVoiceOver::m_Interface = this; }
    ~FakeVoiceIds() override { GuideCharacterVoiceOver::m_Interface = nullptr; }
    // Ids follow the order of the lookups: the first name gets 1 + 10 = 11, the second 12. A test
    // that loads its nodes in another order gets other ids.
    int GetSoundID(const Qv::PureString& name) override
    {
        names.emplace_back(name.chars(), size_t(name.length()));
        return static_cast<int>(names.size()) + 10;
    }
    std::vector<std::string> names;
};

// A sound manager whose plays get a voice that plays until the test ends it.
class VoiceSfx : public SfxManager {
public:
    VoiceSfx() { SfxManager::setCurrent(this); }
    ~VoiceSfx() override
    {
        // The static last instance may still refer to a voice inside this object, so it is emptied
        // before the voices go away; the next test would otherwise ask a dead voice whether it
        // plays.
        GuideCharacterVoiceOver::m_LastPlayedInstance = SfxInstance();
        SfxManager::setCurrent(nullptr);
        finishAll();
    }
    int addWave(const Qv::PureString&, int, int) override { return 1; }
    SfxInstance play(Sfx wave, float, int type, bool) override
    {
        // Recorded before the check for a negative wave, so requests that get no voice are listed
        // too.
        plays.push_back(std::to_string(wave) + " " + std::to_string(type));
        if (wave < 0)
            return SfxInstance();
        // Voices are handed out in turn, and the ninth play reuses the first one even if it is
        // still marked as playing. The tests stay well below that.
        SfxSourceVoiceNode& v = voices[next++ % 8];
        v.voice.m_playing = 1;
        v.m_stoppedByOwner = 0;
        return SfxInstance(&v);
    }
    // Ends the voices by clearing their playing mark, which is how a test lets time pass for a
    // sound without any audio running.
    void finishAll()
    {
        for (SfxSourceVoiceNode& v : voices)
            v.voice.m_playing = 0;
    }
    std::vector<std::string> plays;

private:
    SfxSourceVoiceNode voices[8];
    int next = 0;
};

const std::vector<std::string> kVoices = {
    "a = GuideCharacterVoiceOver('Hello')", "a.sample = 'guide_hello.v1.ogg'", "a.maxRepeat = 5",
    "b = GuideCharacterVoiceOver('Bye')",   "b.sample = 'guide_bye'",          "b.maxRepeat = 0",
    "s = LogicProbe('started')",            "a.connect('startPlaying', s, 'void')"};

// Two separate rules can refuse a play: another guide voice still sounding, and the node's own
// repeat time. Calling finishAll between the steps removes the first, so that the second is tested
// alone.
TEST(GuideCharacterVoiceOver, OneGuideVoiceAtATimeAndTheRepeatTimeHolds)
{
    VoiceSfx sfx;
    FakeVoiceIds ids;
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Both fakes must be in place before this, because the nodes look up their sound ids while
    // loading.
    ASSERT_TRUE(zztest::loadLogic(engine, kVoices));
    // The names up to the last dot.
    const std::vector<std::string> names = {"guide_hello.v1", "guide_bye"};
    EXPECT_EQ(ids.names, names);
    auto* a = static_cast<GuideCharacterVoiceOver*>(engine.node("a"));
    auto* b = static_cast<GuideCharacterVoiceOver*>(engine.node("b"));
    EXPECT_EQ(a->sfx, 11);
    EXPECT_EQ(b->sfx, 12);

    // Two in one frame: the second is refused while the first plays.
    engine.AddTime(1.0f);
    EXPECT_TRUE(a->Play());
    EXPECT_FALSE(b->CheckPlayability());
    EXPECT_FALSE(b->Play());
    EXPECT_EQ(a->LastPlayed, 1.0f);
    // A refused play leaves the initial, hugely negative time alone, so the refusal does not start
    // a repeat time.
    EXPECT_LT(b->LastPlayed, -1.0e8f);
    // Not queued, no "startPlaying", the table's voice slot untouched.
    EXPECT_FALSE(a->Playing);
    EXPECT_EQ(log.size(), 0u);

    // Once it ended, b plays; a is refused within its 5 s, keeping its time.
    sfx.finishAll();
    engine.AddTime(1.0f);
    EXPECT_TRUE(b->Play());
    sfx.finishAll();
    engine.AddTime(1.0f);
    // The time is 3 and `a` last played at 1: 2 s have passed of its 5.
    EXPECT_FALSE(a->CheckPlayability());
    EXPECT_FALSE(a->Play());
    EXPECT_EQ(a->LastPlayed, 1.0f);
    // Brings the time to 6, exactly 5 s after the last play, which is enough: the limit itself is
    // allowed.
    engine.AddTime(3.0f);
    EXPECT_TRUE(zztest::call(engine, "a", "play"));
    EXPECT_EQ(a->LastPlayed, 6.0f);
    // Three entries for five attempts: the refused ones did not get as far as the sound manager.
    const std::vector<std::string> plays = {"11 0", "12 0", "11 0"};
    EXPECT_EQ(sfx.plays, plays);
}

// The name is cut to one character less than the buffer, and the 300 characters fill it before the
// extension is reached.
TEST(GuideCharacterVoiceOver, ALongSampleNameIsCutToTheNameBuffer)
{
    VoiceSfx sfx;
    FakeVoiceIds ids;
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, {"a = GuideCharacterVoiceOver('Long')",
                                           "a.sample = '" + std::string(300, 'v') + ".ogg'"}));
    ASSERT_EQ(ids.names.size(), 1u);
    EXPECT_EQ(ids.names[0], std::string(GuideCharacterVoiceOver::kNameBufferSize - 1, 'v'));
}

// No FakeVoiceIds is made here, so the ids stay at -1 and the sound manager answers such a wave
// with an empty instance.
TEST(GuideCharacterVoiceOver, WithoutTheInterfaceThereIsNoSound)
{
    VoiceSfx sfx;
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, kVoices));
    auto* a = static_cast<GuideCharacterVoiceOver*>(engine.node("a"));
    EXPECT_EQ(a->sfx, -1);
    EXPECT_FALSE(a->Play());
    // The empty answer became the last guide voice: nothing blocks b.
    EXPECT_FALSE(GuideCharacterVoiceOver::m_LastPlayedInstance);
    EXPECT_TRUE(static_cast<GuideCharacterVoiceOver*>(engine.node("b"))->CheckPlayability());
}

} // namespace
