/*
 * Tests how log channels form a tree, resolve their levels and pass messages to sinks. A test
 * builds channels on a root, calls the static Log::update() to link those still waiting, then logs
 * and reads back what a capture sink stored. Once linked, a change to a channel's level or sinks
 * reaches its descendants without a further update(). The waiting list and the engine's own
 * channels are shared by the whole process, so an update() in one test acts on them too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "base/log.h"

namespace {

struct LogTestRecord {
    const Qv::Log* channel;
    Qv::LogLevel level;
    std::string text;
};

class LogTestCaptureSink : public Qv::LogSink {
public:
    explicit LogTestCaptureSink(Qv::LogLevel level = Qv::LogDebug) : LogSink(level) {}
    void write(const Qv::Log& channel, Qv::LogLevel level, const Qv::PureString& text) override
    {
        // The text is copied by its length, so a record outlives the string it was made from. The
        // channel is kept as a bare address, to be compared while that channel lives.
        records.push_back({&channel, level, std::string(text.chars(), size_t(text.length()))});
    }
    std::vector<LogTestRecord> records;
};

// The engine's channel layout under a root of the test's own, so that the
// global tree stays as it is.
struct LogTestTree {
    // Members are constructed in this order and destroyed in reverse, so a parent exists before a
    // channel binds to it and is still there when that channel goes.
    Qv::LogRoot root;
    Qv::Log qv{root, "qv", Qv::LogNotice};
    Qv::Log bitmap{qv, "bitmap", Qv::LogNotice};
    Qv::Log dds{bitmap, "dds", Qv::LogNotice};
    // The name qv occurs a second time here, under another parent; only siblings have to differ.
    Qv::Log bitmapQv{bitmap, "qv", Qv::LogNotice};
    Qv::Log tga{bitmap, "tga", Qv::LogNotice};
    Qv::Log scene{qv, "scene", Qv::LogNotice};
    Qv::Log qvp{root, "qvp", Qv::LogNotice};

    std::vector<Qv::Log*> all() { return {&root, &qv, &bitmap, &dds, &bitmapQv, &tga, &scene, &qvp}; }
};

} // namespace

TEST(LogTree, ChannelsLinkAndInheritLevels)
{
    LogTestTree t;
    // Until update() has run the effective level is unresolved, which reads as -1.
    EXPECT_EQ(t.dds.getEffectiveLevel(), -1);
    Qv::Log::update();
    for (Qv::Log* c : t.all()) {
        EXPECT_EQ(c->getEffectiveLevel(), 1) << c->getName().chars();
    }
    EXPECT_EQ(t.dds.getParent(), &t.bitmap);

    t.bitmap.setLevel(Qv::LogWarning);
    EXPECT_EQ(t.bitmap.getEffectiveLevel(), 3);
    // The effective level is the larger of the own level and the parent's effective one: max(1, 3)
    // = 3. The own level of dds stays 1.
    EXPECT_EQ(t.dds.getEffectiveLevel(), 3);
    EXPECT_EQ(t.bitmapQv.getEffectiveLevel(), 3);
    EXPECT_EQ(t.tga.getEffectiveLevel(), 3);
    EXPECT_EQ(t.scene.getEffectiveLevel(), 1);
    EXPECT_EQ(t.qv.getEffectiveLevel(), 1);
    EXPECT_EQ(t.dds.getLevel(), 1);

    // Never louder than the parent, but may be quieter.
    t.dds.setLevel(Qv::LogDebug);
    EXPECT_EQ(t.dds.getEffectiveLevel(), 3);
    t.dds.setLevel(Qv::LogError);
    EXPECT_EQ(t.dds.getEffectiveLevel(), 4);
    // Lowering the parent does not lower dds, whose own level of 4 is now the larger one.
    t.bitmap.setLevel(Qv::LogInfo);
    EXPECT_EQ(t.dds.getEffectiveLevel(), 4);
    EXPECT_TRUE(t.tga.isLogging(Qv::LogWarning));
    EXPECT_FALSE(t.dds.isLogging(Qv::LogWarning));
}

TEST(LogTree, MessagesReachInheritedSinksByLevel)
{
    LogTestTree t;
    LogTestCaptureSink all;
    LogTestCaptureSink warnings(Qv::LogWarning);
    t.root.addSink(&all);
    t.root.addSink(&warnings);
    Qv::Log::update();

    t.dds.log_(Qv::LogInfo, "Load texture: %n", Qv::PureString("wall.dds"));
    t.qvp.log_(Qv::LogInfo, "close %n, slot: %n", Qv::PureString("a.qvp"), 3);
    t.scene.log_(Qv::LogError, "plain");
    t.scene.log_(Qv::LogDebug, "below the channel level");
    // Four calls give three records: this sink takes debug messages, but the channel drops one
    // below its level of 1. The sink's own level filters a second time, which leaves just the
    // error in warnings.
    ASSERT_EQ(all.records.size(), 3u);
    EXPECT_EQ(all.records[0].channel, &t.dds);
    EXPECT_EQ(all.records[0].level, Qv::LogInfo);
    EXPECT_EQ(all.records[0].text, "Load texture: wall.dds");
    EXPECT_EQ(all.records[1].text, "close a.qvp, slot: 3");
    EXPECT_EQ(all.records[2].text, "plain");
    ASSERT_EQ(warnings.records.size(), 1u);
    EXPECT_EQ(warnings.records[0].channel, &t.scene);

    // A raised branch is silent below its new level.
    t.bitmap.setLevel(Qv::LogWarning);
    t.dds.log_(Qv::LogInfo, "quiet");
    t.scene.log_(Qv::LogInfo, "loud");
    ASSERT_EQ(all.records.size(), 4u);
    EXPECT_EQ(all.records[3].text, "loud");
}

TEST(LogTree, RootAtFiveSilencesEverything)
{
    LogTestTree t;
    LogTestCaptureSink sink;
    t.root.addSink(&sink);
    Qv::Log::update();
    t.root.setLevel(Qv::LogSilent);
    // LogSilent is 5, one above LogError, so max(own, 5) closes the channels to errors as well.
    for (Qv::Log* c : t.all()) {
        EXPECT_EQ(c->getEffectiveLevel(), 5);
        EXPECT_FALSE(c->isLogging(Qv::LogError));
        c->log_(Qv::LogError, "error");
    }
    EXPECT_TRUE(sink.records.empty());
}

TEST(LogTree, LongMessageArrivesWhole)
{
    LogTestTree t;
    LogTestCaptureSink sink;
    t.root.addSink(&sink);
    Qv::Log::update();
    // The lengths lie on both sides of 1024 and far beyond it. A cut message would differ from the
    // text, and a split one would raise the final count above four.
    for (int length : {1023, 1024, 1025, 3000}) {
        std::string text;
        for (int i = 0; i < length; ++i) {
            text.push_back(char('a' + i % 26));
        }
        t.scene.log_(Qv::LogError, "%n", Qv::fstring(text.data(), Qv::s32(text.size())));
        ASSERT_FALSE(sink.records.empty());
        EXPECT_EQ(sink.records.back().text, text) << length;
    }
    EXPECT_EQ(sink.records.size(), 4u);
}

TEST(LogTree, ManySinksKeepTheirOrder)
{
    LogTestTree t;
    LogTestCaptureSink s[5];
    for (auto& sink : s) {
        t.root.addSink(&sink);
    }
    t.root.addSink(&s[0]); // once only
    Qv::Log::update();     // children copy all five
    EXPECT_EQ(t.dds.getSinkCount(), 5);
    t.dds.log_(Qv::LogError, "one");
    for (auto& sink : s) {
        ASSERT_EQ(sink.records.size(), 1u);
    }
    // Removing from a slot pulls a further sink up.
    t.root.removeSink(&s[1]);
    // The removal has reached dds without another update().
    EXPECT_EQ(t.dds.getSinkCount(), 4);
    t.dds.log_(Qv::LogError, "two");
    EXPECT_EQ(s[1].records.size(), 1u);
    for (int i : {0, 2, 3, 4}) {
        EXPECT_EQ(s[i].records.size(), 2u) << i;
    }
    // A sink added to a branch stays in the branch.
    LogTestCaptureSink branch;
    t.bitmap.addSink(&branch);
    t.scene.log_(Qv::LogError, "scene");
    t.tga.log_(Qv::LogError, "tga");
    // tga lies below bitmap and gets the sink; scene hangs from qv beside bitmap and does not.
    ASSERT_EQ(branch.records.size(), 1u);
    EXPECT_EQ(branch.records[0].text, "tga");
}

TEST(LogTree, UnlinkAndUpdateAgain)
{
    LogTestTree t;
    Qv::Log::update();
    t.root.setLevel(Qv::LogSilent);
    EXPECT_EQ(t.scene.getEffectiveLevel(), 5);
    // An unlinked root has no children to pass a level to, so the setLevel below reaches root
    // alone and scene keeps its stale 5 until update() resolves it afresh: max(1, 1) = 1.
    Qv::Log::unlink();
    EXPECT_EQ(t.root.getFirstChild(), nullptr);
    EXPECT_EQ(t.qv.getFirstChild(), nullptr);
    t.root.setLevel(Qv::LogNotice);
    Qv::Log::update();
    // Resolved again from the channels' own levels.
    EXPECT_EQ(t.scene.getEffectiveLevel(), 1);
    EXPECT_EQ(t.scene.getParent(), &t.qv);
    EXPECT_NE(t.qv.getFirstChild(), nullptr);
}

TEST(LogTree, ChannelsDestroyedInAnyOrder)
{
    LogTestCaptureSink sink;
    auto* root = new Qv::LogRoot;
    auto* child = new Qv::Log(*root, "child", Qv::LogNotice);
    auto* waiting = new Qv::Log(*root, "waiting", Qv::LogNotice);
    delete waiting; // never linked: it leaves the waiting list
    Qv::Log::update();
    EXPECT_EQ(root->getFirstChild(), child);
    // A deleted channel left in the waiting list would have been linked here as a sibling.
    EXPECT_EQ(child->getNextSibling(), nullptr);
    EXPECT_EQ(child->getEffectiveLevel(), 1);
    root->addSink(&sink);
    delete root; // before its child
    // The child is out of the tree and keeps its own copy of the sinks.
    EXPECT_EQ(child->getNextSibling(), nullptr);
    child->log_(Qv::LogError, "after the root");
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].channel, child);
    EXPECT_EQ(sink.records[0].text, "after the root");
    delete child;
    // Neither is reached by the next linking (the sanitizers see any touch).
    Qv::Log::update();
    EXPECT_EQ(Qv::log_qv.getParent(), &Qv::log);
}

TEST(LogTree, EngineChannels)
{
    Qv::Log::update();
    EXPECT_EQ(Qv::log.getName().length(), 0);
    EXPECT_EQ(Qv::log.getParent(), nullptr);
    EXPECT_EQ(Qv::log.getLevel(), 1);
    EXPECT_TRUE(Qv::log_qv.getName() == "qv");
    EXPECT_EQ(Qv::log_qv.getParent(), &Qv::log);
    EXPECT_EQ(Qv::log_qv.getLevel(), 1);
    EXPECT_TRUE(Qv::logLevelEqualWidthStrings[0] == "DEBUG");
    EXPECT_TRUE(Qv::logLevelEqualWidthStrings[4] == "ERROR");
}

// EXPECT_DEATH runs the block in a child process, so neither the stop nor these channels touch the
// tree of this process. The error output must contain the quoted text.
TEST(LogTreeDeathTest, TwoSiblingsWithOneName)
{
    EXPECT_DEATH(
        {
            Qv::LogRoot root;
            Qv::Log qv(root, "qv", Qv::LogNotice);
            Qv::Log a(qv, "scene", Qv::LogNotice);
            Qv::Log b(qv, "scene", Qv::LogNotice);
            Qv::Log::update();
        },
        "same name");
}
