// The ball savers on a table host, stepped by the logic: their time through
// the game's ball-save override, saves while on, single saves, the
// announced switch-off of the NG saver; and the extra-ball counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/BallTypes.h"
#include "CFrond/WYN/WYN.h"
#include "hosttest.h"
#include "support/table/hosttable.h"

// Records the savers' and the extra-ball handler's signals by name.
class SaverProbe : public FRTarget {
    FR_NODE(SaverProbe, FRTarget);
    void Onon() { events.push_back("on"); }
    void Onoff() { events.push_back("off"); }
    void Onsaved() { events.push_back("saved"); }
    void OnprepareOff() { events.push_back("prepareOff"); }
    void Onextra() { events.push_back("extra"); }
    void OnshootAgain() { events.push_back("shootAgain"); }
    // Signals are appended in the order they arrive and nothing here clears the list, so a test's
    // expectation covers everything since its table was built.
    std::vector<std::string> events;
};

// The quoted slot names are what the logic lines pass as the last argument of connect; renaming
// one here means renaming it there too.
FR_NODE_BEGIN(SaverProbe, "SaverProbe")
    FR_SLOT("on", Onon);
    FR_SLOT("off", Onoff);
    FR_SLOT("saved", Onsaved);
    FR_SLOT("prepareOff", OnprepareOff);
    FR_SLOT("extra", Onextra);
    FR_SLOT("shootAgain", OnshootAgain);
FR_NODE_END()

namespace {

// A table with one saver "s" of the type (defaultTime 10) wired to a probe,
// and an extra-ball handler "x"; the game's tweaks as given.
struct SaverTable {
    // Declared before the host, so it is destroyed after it.
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;

    SaverTable(const std::string& type, const WYNTweaks& tweaks)
    {
        std::vector<std::string> lines = hosttest::wellKnownObjects();
        const std::vector<std::string> mine = {
            "p = SaverProbe('Probe')", "s = " + type + "('Saver')", "s.defaultTime = 10.0",
            "s.connect('on', p, 'on')", "s.connect('off', p, 'off')", "s.connect('ballSaved', p, 'saved')",
            "x = ExtraBallHandler('Extra')", "x.connect('extraBall', p, 'extra')",
            "x.connect('shootAgain', p, 'shootAgain')"};
        lines.insert(lines.end(), mine.begin(), mine.end());
        // Only an NG saver gets this connection, so "prepareOff" can turn up in the events of that
        // type alone.
        if (type == "BallSaverNG")
            lines.push_back("s.connect('prepareOff', p, 'prepareOff')");
        // The logic has to be in the folder before makeHost is handed it.
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        host = zztest::makeHost(folder, 0, tweaks);
        // A started ball manager: the table's steps do not restart it.
        host->ballManager->Start();
    }
    // Runs before the members are destroyed, so the host shuts down while it and the folder still
    // exist.
    ~SaverTable() { host->Shutdown(); }

    // The cast is unchecked: it relies on the constructor having created "s" with a type derived
    // from BallSaverBase.
    BallSaverBase& saver() { return *static_cast<BallSaverBase*>(host->FindObjectByShortID("s")); }
    ExtraBallHandler& extra() { return *static_cast<ExtraBallHandler*>(host->FindObjectByShortID("x")); }
    std::vector<std::string>& events()
    {
        return static_cast<SaverProbe*>(host->FindObjectByShortID("p"))->events;
    }
    // Logic steps of 0.1 s up to the time, the saver processed each frame as
    // the launcher does.
    void runTo(float time)
    {
        // The time is absolute, not a duration, and one already reached does nothing. The margin
        // of half a step absorbs float rounding: for 12.0 the loop stops once the clock reaches
        // 11.95, so a sum of 11.9999 does not cost an extra step.
        while (host->GetTime() < time - 0.05f) {
            host->ProcessCoreFR(0.1f);
            saver().Process(0.1f);
        }
    }
    void call(const char* slot)
    {
        // Goes through the slot table by name, as a connected signal would, so the slot's
        // registration is tested along with its effect. A missing name gives a negative index; the
        // assertion then leaves only this helper, and the test itself goes on.
        FRTarget& s = saver();
        const int index = s.FindSlot(slot);
        ASSERT_GE(index, 0) << slot;
        Qv::s64 unused = 0;
        s.GetSlot(static_cast<unsigned>(index)).m_Handler._Call(&s, &unused);
    }
};

// The factor multiplies the saver's time: 1.5 turns the default 10 s into 15 s.
WYNTweaks scaledSave(float factor)
{
    WYNTweaks tweaks;
    tweaks.ballSave.mode = WYNBallSaveOverride::kScale;
    tweaks.ballSave.factor = factor;
    return tweaks;
}

WYNTweaks endlessSave()
{
    WYNTweaks tweaks;
    tweaks.ballSave.mode = WYNBallSaveOverride::kEndless;
    return tweaks;
}

} // namespace

TEST(BallSaver, ScaledTimeSavesUntilItRunsOut)
{
    struct Case {
        const char* type;
        std::vector<std::string> atEnd;
        bool onAtEnd;
    };
    // When the time runs out, the plain saver goes off at once, while the NG saver only announces
    // it and stays on, as nothing here calls its "offReady" slot.
    const Case cases[] = {{"BallSaver", {"on", "saved", "off"}, false},
                          {"BallSaverNG", {"on", "saved", "prepareOff"}, true}};
    for (const Case& c : cases) {
        SaverTable t(c.type, scaledSave(1.5f));
        ASSERT_NE(t.saver().timer, nullptr);
        EXPECT_EQ(t.host->FindObjectByShortID("Saver._SaveTimer"), t.saver().timer);
        t.call("saveBall");
        EXPECT_FLOAT_EQ(t.saver().RemainingTime(), 15.0f) << c.type;
        // 12 s is past the unscaled 10 s but within the scaled 15 s, so a save here shows that the
        // factor counts.
        t.runTo(12.0f);
        EXPECT_TRUE(t.saver().Save()) << c.type;
        EXPECT_TRUE(t.saver().BallSaverIsOn()) << c.type;
        // 14.8 and 15.5 lie on either side of the 15 s end, each more than one 0.1 s step away
        // from it.
        t.runTo(14.8f);
        EXPECT_EQ(t.events(), (std::vector<std::string>{"on", "saved"})) << c.type;
        t.runTo(15.5f);
        EXPECT_EQ(t.events(), c.atEnd) << c.type;
        // The NG saver still saves while it announces the end.
        EXPECT_EQ(t.saver().BallSaverIsOn(), c.onAtEnd) << c.type;
        // Comes after the events are compared, because a successful Save adds another "saved".
        EXPECT_EQ(t.saver().Save(), c.onAtEnd) << c.type;
    }
}

TEST(BallSaver, ASingleSaveWhileRunningOnlyRestartsTheTime)
{
    SaverTable t("BallSaver", WYNTweaks());
    t.saver().SaveBall(4.0f);
    t.runTo(3.0f);
    t.call("saveBallOnce");
    EXPECT_FALSE(t.saver().Once);
    // About 1 s of the 4 was left; the slot starts the default 10 s afresh instead of adding to
    // the rest, which would give 11.
    EXPECT_NEAR(t.saver().RemainingTime(), 10.0f, 1e-3f);
    // The restart sends no second "on".
    EXPECT_EQ(t.events(), (std::vector<std::string>{"on"}));
    // Not once: a save leaves it on.
    EXPECT_TRUE(t.saver().Save());
    EXPECT_TRUE(t.saver().BallSaverIsOn());
}

TEST(BallSaver, ASingleSaveSwitchesOffUnlessEndless)
{
    for (const char* type : {"BallSaver", "BallSaverNG"}) {
        SaverTable t(type, WYNTweaks());
        // With the saver off, this slot switches it on for a single save, so Once is set.
        t.call("manualLaunch");
        EXPECT_TRUE(t.saver().Once) << type;
        EXPECT_TRUE(t.saver().Save()) << type;
        EXPECT_FALSE(t.saver().BallSaverIsOn()) << type;
        EXPECT_FALSE(t.saver().Save()) << type;
        EXPECT_EQ(t.events(), (std::vector<std::string>{"on", "saved", "off"})) << type;

        // With endless saving a single-save request does not end after its save: both calls
        // succeed, and 100 s, ten times the default, does not switch it off either.
        SaverTable endless(type, endlessSave());
        endless.call("saveBallOnce");
        EXPECT_TRUE(endless.saver().Save()) << type;
        EXPECT_TRUE(endless.saver().Save()) << type;
        EXPECT_TRUE(endless.saver().BallSaverIsOn()) << type;
        endless.runTo(100.0f);
        EXPECT_TRUE(endless.saver().BallSaverIsOn()) << type;
        EXPECT_EQ(endless.events(), (std::vector<std::string>{"on", "saved", "saved"})) << type;
    }
}

TEST(BallSaver, OffSlotAndNoTimeLeft)
{
    SaverTable t("BallSaver", WYNTweaks());
    // A refused save sends nothing, which is why the list below holds just "on" and "off".
    EXPECT_FALSE(t.saver().Save());
    t.call("saveBall");
    t.call("saveBallOff");
    EXPECT_FALSE(t.saver().BallSaverIsOn());
    EXPECT_FALSE(t.saver().Save());
    EXPECT_EQ(t.saver().RemainingTime(), 0.0f);
    EXPECT_EQ(t.events(), (std::vector<std::string>{"on", "off"}));
}

TEST(BallSaverNG, NeverShortenedAndOffOnlyFromSwitchingOff)
{
    SaverTable t("BallSaverNG", WYNTweaks());
    BallSaverNG& ng = static_cast<BallSaverNG&>(t.saver());
    // The longer time wins: 5 s leaves the running 8 s alone, 9 s replaces it. The clock is not
    // stepped in between, so the values can be compared directly.
    ng.SaveBall(8.0f);
    ng.SaveBall(5.0f);
    EXPECT_NEAR(ng.RemainingTime(), 8.0f, 1e-4f);
    ng.SaveBall(9.0f);
    EXPECT_NEAR(ng.RemainingTime(), 9.0f, 1e-4f);
    // A single save while on changes nothing but the time.
    ng.SaveBallOnce(2.0f);
    EXPECT_FALSE(ng.Once);
    // "offReady" in state 1 does nothing.
    t.call("offReady");
    EXPECT_EQ(ng.Active, BallSaverNG::kOn);
    // Switching off takes two steps: this one sends "prepareOff" and keeps saving, and "offReady"
    // then completes it, clears the time and sends "off".
    t.call("saveBallOff");
    EXPECT_EQ(ng.Active, BallSaverNG::kSwitchingOff);
    EXPECT_TRUE(ng.Save());
    t.call("offReady");
    EXPECT_EQ(ng.Active, BallSaverNG::kOff);
    EXPECT_EQ(ng.RemainingTime(), 0.0f);
    // Four requests gave three "on" signals, so unlike the plain saver this one can signal again
    // while it is already on.
    EXPECT_EQ(t.events(),
              (std::vector<std::string>{"on", "on", "on", "prepareOff", "saved", "off"}));
    // A table reset switches it off without a signal.
    ng.SaveBall(3.0f);
    t.host->Reset();
    EXPECT_EQ(ng.Active, BallSaverNG::kOff);
}

TEST(ExtraBallHandler, PerBallWithTheGamesBonus)
{
    WYNTweaks tweaks;
    tweaks.extraBallsPerBall = 1;
    SaverTable t("BallSaver", tweaks);
    ExtraBallHandler& x = t.extra();
    EXPECT_EQ(x.ExtraPerBall, 2);
    const int slot = x.FindSlot("setExtraPerBall");
    ASSERT_GE(slot, 0);
    Qv::s64 one = 1;
    x.GetSlot(unsigned(slot)).m_Handler._Call(&x, &one);
    // The game's bonus is added to the value set, 1 + 1 = 2, and setting it again does not pile
    // the bonus up to 3.
    EXPECT_EQ(x.ExtraPerBall, 2);
    EXPECT_EQ(x.Limit, 2);
    EXPECT_TRUE(x.ExtraReached());
    EXPECT_TRUE(x.ExtraReached());
    // The limit of 2 is used up, so this one is refused without a signal and Reached stays at 2.
    EXPECT_FALSE(x.ExtraReached());
    EXPECT_EQ(x.Reached, 2);
    // Playing an extra ball takes one off Reached and sends "shootAgain".
    x.UsingExtra();
    EXPECT_EQ(x.Reached, 1);
    EXPECT_EQ(t.events(), (std::vector<std::string>{"extra", "extra", "shootAgain"}));

    WYNTweaks none;
    none.disableExtraBalls = true;
    SaverTable off("BallSaver", none);
    Qv::s64 three = 3;
    // The slot index found on the first table is reused, since the handler has the same class.
    // Disabling wins over the 3 passed in: the limit stays 0.
    off.extra().GetSlot(unsigned(slot)).m_Handler._Call(&off.extra(), &three);
    EXPECT_EQ(off.extra().ExtraPerBall, 0);
    EXPECT_EQ(off.extra().Limit, 0);
    EXPECT_FALSE(off.extra().ExtraReached());
    // With none reached there is nothing to use up, so no "shootAgain" follows.
    off.extra().UsingExtra();
    EXPECT_TRUE(off.events().empty());
}

TEST(BallSaver, TheClassesRegisterInTheirPlace)
{
    const std::vector<std::string> mine = {"BallSaverBase", "BallSaver", "BallSaverNG", "ExtraBallHandler"};
    std::vector<std::string> listed;
    // Names are collected in the table's order, so the comparison fails if one is missing, listed
    // twice or out of order; other types in between do not matter.
    for (const char* name : kBallTypeNames) {
        for (const std::string& m : mine)
            if (m == name)
                listed.push_back(name);
    }
    EXPECT_EQ(listed, mine);
    // The base class can be created from logic as well, but it stays off and refuses the save.
    SaverTable t("BallSaverBase", WYNTweaks());
    EXPECT_FALSE(t.saver().Save());
    EXPECT_FALSE(t.saver().BallSaverIsOn());
    for (const std::string& name : mine)
        EXPECT_NE(t.host->AddObject(name.c_str(), "y", "y", true), nullptr) << name;
}
