// Bumpers and their interfaces from text logic files on the test table, with
// a real ball shot at the bumper: the hit report once per ring clip, the
// interfaces' hits and contacts, tilt, the settings arbitration between game
// modes and the interfaces' on/off rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/Bumper.h"
#include "CFrond/WYN/Tiltable.h"
#include "Physics/ball.h"
#include "Physics/bumper.h"
#include "support/logcapture.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using zztest::TestTableHost;

// A bumper at the origin with the ring animation "ring" (clip "a", 1 s) on
// the node "ring"; game modes A (priority 1) and B (priority 2) with the
// interfaces "ia" and "ib"; probes on the hits and contacts.
std::vector<std::string> bumperLogic(const std::vector<std::string>& extra, bool animated)
{
    std::vector<std::string> lines = {
        "b = Bumper('Bumper')",        "b.geometry = 'bumper'",   "b.processEnabled = True",
        "b.randomness = 0.0",          "A = ResourceOwner('A')",  "A.priority = 1",
        "B = ResourceOwner('B')",      "B.priority = 2",          "ia = BumperInterface('ia')",
        "ia.Owner = A",                "ia.Resource = b",         "ib = BumperInterface('ib')",
        "ib.Owner = B",                "ib.Resource = b",
    };
    if (animated) {
        lines.push_back("b.Animation = 'ring'");
        lines.push_back("b.Clipname = 'a'");
    }
    int n = 0;
    auto probe = [&](const std::string& node, const std::string& signal) {
        const std::string id = "p" + std::to_string(n++);
        lines.push_back(id + " = LogicProbe('" + node + "." + signal + "')");
        lines.push_back(node + ".connect('" + signal + "', " + id + ", 'void')");
    };
    probe("b", "hit");
    for (const char* node : {"ia", "ib"}) {
        probe(node, "hit");
        probe(node, "contact");
    }
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

struct Shot {
    bool kicked;
    // What the probes heard in the frames of the shot, contacts counted.
    std::string heard;
};

struct BumperTable {
    explicit BumperTable(const std::vector<std::string>& extra = {}, bool animated = true)
        : host(13, Qv::Vector3_float(0.0f, 0.0f, 0.0f))
    {
        wyntest::addBumperNode(host, "bumper", Point3_float(0.0f, 0.0f, 0.0f));
        host.addNode("ring", Point3_float(0.0f, 0.05f, 0.0f));
        host.addAnimation("ring", wyntest::slideAnimation("ring"));
        host.addBall(kAway);
        EXPECT_TRUE(host.loadLogic(bumperLogic(extra, animated)));
        bumper = static_cast<FRBumper*>(host.node("b"));
    }

    // Shoots the ball at the bumper at 1 m/s from +x and takes it away once
    // it turned back.
    Shot shoot()
    {
        log.clear();
        host.putBall(0, Point3_float(0.06f, 0.0135f, 0.0f), Qv::Vector3_float(-1.0f, 0.0f, 0.0f));
        float speed = -1.0f;
        for (int i = 0; i < 10 && speed < 0.0f; ++i) {
            host.stepFrame();
            speed = host.ball(0).m_velocity.x;
        }
        host.putBall(0, kAway);
        return Shot{speed > 0.65f, wyntest::countedSummary(log)};
    }
    std::string call(const char* node, const char* slot)
    {
        log.clear();
        EXPECT_TRUE(zztest::call(host, node, slot)) << node << "." << slot;
        return zztest::nodeSummary(log);
    }
    void callFloat(const char* node, const char* slot, float value)
    {
        EXPECT_TRUE(zztest::callFloat(host, node, slot, value)) << node << "." << slot;
    }
    BumperInterface* iface(const char* id) { return static_cast<BumperInterface*>(host.node(id)); }
    std::string callbacks()
    {
        std::string out;
        for (SBInterfaceBase* i : bumper->Callbacks)
            out += (out.empty() ? "" : " ") + std::string(i->GetName().GetText(), i->GetName().GetLength());
        return out;
    }
    // The bumper's strength, checked against its body's.
    float strength()
    {
        EXPECT_EQ(bumper->GetBody()->m_strength, bumper->strength);
        return bumper->strength;
    }

    static inline const Point3_float kAway{0.5f, 0.0135f, 0.5f};

    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    TestTableHost host;
    FRBumper* bumper = nullptr;
};

TEST(ElementsBumper, TwoKicksDuringTheRingClipGiveOneHit)
{
    BumperTable t;
    ASSERT_EQ(t.host.playerCount(), 1);
    const AnimationPlayer& ring = t.host.player(0);
    EXPECT_EQ(t.bumper->GetClipIndex(), 0);
    t.call("A", "activate");
    t.call("ia", "setOn");
    Shot first = t.shoot();
    EXPECT_TRUE(first.kicked);
    EXPECT_EQ(first.heard, "b.hit(), ia.hit(), ia.contact() x1");
    ASSERT_EQ(t.host.vibrations.size(), 1u);
    EXPECT_EQ(t.host.vibrations[0].duration, 0.1f);
    EXPECT_EQ(t.host.vibrations[0].strength, 1.0f);
    EXPECT_TRUE(ring.playing);
    EXPECT_EQ(ring.clip, 0);
    // Kicked again while the ring still moves: contacts, no second report.
    t.host.step(10);
    Shot second = t.shoot();
    EXPECT_TRUE(second.kicked);
    EXPECT_EQ(second.heard, "ia.contact() x1");
    EXPECT_EQ(t.host.vibrations.size(), 1u);
    // The ring comes to rest at the end of its clip; the next kick reports.
    bool stopped = false;
    for (int i = 0; i < 60 && !stopped; ++i) {
        t.host.stepFrame();
        stopped = !t.host.stoppedPlayers().empty();
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(ring.playedClip, 0);
    EXPECT_EQ(t.shoot().heard, "b.hit(), ia.hit(), ia.contact() x1");
    EXPECT_EQ(t.host.vibrations.size(), 2u);
}

TEST(ElementsBumper, WithoutAnAnimationItKicksAndForwardsContactsButNeverReportsAHit)
{
    BumperTable t({}, false);
    EXPECT_EQ(t.host.playerCount(), 0);
    t.call("A", "activate");
    t.call("ia", "setOn");
    for (int i = 0; i < 2; ++i) {
        Shot shot = t.shoot();
        EXPECT_TRUE(shot.kicked);
        EXPECT_EQ(shot.heard, "ia.contact() x1");
    }
    EXPECT_TRUE(t.host.vibrations.empty());
}

TEST(ElementsBumper, Tilt)
{
    for (bool autoDisable : {true, false}) {
        SCOPED_TRACE(autoDisable);
        BumperTable t({autoDisable ? "b.tiltAutoDisable = True" : "b.tiltAutoDisable = False"});
        t.call("A", "activate");
        t.call("ia", "setOn");
        Tiltable* tilt = t.bumper->GetInterface<Tiltable>();
        ASSERT_NE(tilt, nullptr);
        tilt->TiltDisable();
        // No setting reaches a tilted bumper.
        t.callFloat("ia", "setStrength", 2.0f);
        EXPECT_EQ(t.strength(), 0.3f);
        Shot tilted = t.shoot();
        if (autoDisable) {
            // A plain bounce: no kick, nothing listed, nothing reported.
            EXPECT_FALSE(tilted.kicked);
            EXPECT_EQ(tilted.heard, "");
            EXPECT_TRUE(t.host.vibrations.empty());
        } else {
            // It kicks and reports, but the game modes hear only contacts.
            EXPECT_TRUE(tilted.kicked);
            EXPECT_EQ(tilted.heard, "b.hit(), ia.contact() x1");
            EXPECT_EQ(t.host.vibrations.size(), 1u);
        }
        t.host.step(70);
        tilt->TiltEnable();
        EXPECT_EQ(t.bumper->GetBody()->m_kickSpeed, 0.01f);
        EXPECT_EQ(t.bumper->GetBody()->m_registrationSpeed, 0.01f);
        Shot after = t.shoot();
        EXPECT_TRUE(after.kicked);
        EXPECT_EQ(after.heard, "b.hit(), ia.hit(), ia.contact() x1");
    }
}

TEST(ElementsBumper, TheModesSettingsAndTheBumpersOwn)
{
    BumperTable t({"ia.strength = 1.0", "ia.Locked = True"});
    BumperInterface* ia = t.iface("ia");
    BumperInterface* ib = t.iface("ib");
    // Settings left unset take the bumper's.
    EXPECT_EQ(ib->strength, 0.3f);
    EXPECT_EQ(ib->velocity, 0.01f);
    EXPECT_EQ(ib->randomness, 0.0f);
    EXPECT_EQ(ia->velocity, 0.01f);
    t.call("A", "activate");
    t.call("B", "activate");
    t.call("ib", "setOn");
    EXPECT_EQ(t.strength(), 0.3f);
    t.call("ia", "setOn");
    EXPECT_EQ(t.strength(), 1.0f);
    EXPECT_EQ(t.callbacks(), "ib ia");
    // The last change wins.
    t.callFloat("ib", "setStrength", 2.0f);
    EXPECT_EQ(t.strength(), 2.0f);
    // Switching any one off gives the bumper back its own, the other on.
    t.call("ia", "setOff");
    EXPECT_EQ(t.strength(), 0.3f);
    EXPECT_EQ(t.callbacks(), "ib");
    // An interface that is off changes the bumper while its mode runs...
    t.callFloat("ia", "setStrength", 2.5f);
    EXPECT_EQ(t.strength(), 2.5f);
    EXPECT_EQ(ia->strength, 2.5f);
    // The end of A releases the bumper: its own settings again; then A's
    // interface changes nothing.
    t.call("A", "deactivate");
    EXPECT_EQ(t.strength(), 0.3f);
    t.callFloat("ia", "setStrength", 3.0f);
    EXPECT_EQ(t.strength(), 0.3f);
    EXPECT_EQ(ia->strength, 3.0f);
    t.callFloat("ib", "setStrength", 1.5f);
    EXPECT_EQ(t.strength(), 1.5f);
    EXPECT_TRUE(t.shoot().kicked);
    // The table's reset: the bumper's own settings, the interfaces off with
    // their initial values.
    t.host.Reset();
    EXPECT_EQ(t.strength(), 0.3f);
    EXPECT_EQ(t.callbacks(), "");
    EXPECT_EQ(ia->strength, 1.0f);
    EXPECT_EQ(ib->strength, 0.3f);
    EXPECT_FALSE(ia->IsProcessActive());
}

// The interfaces' on/off rules, for both kinds: "Resource" and the
// registration with the kicker, the active flag and LastProcessEnabled.
TEST(ElementsBumper, TheInterfacesOnOffRules)
{
    struct Step {
        const char* what;   // "<node>.<slot>", or "A.paused" / "A.running"
        const char* active; // "1" active, "0" not
        bool registered;
        bool last;
    };
    struct Case {
        const char* kind;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"bumper",
         {
             {"i.setOn", "0", false, true},        // mode not running: only kept
             {"i.enableProcess", "0", false, true}, // not even directly
             {"A.activate", "0", false, true},
             {"i.setOn", "1", true, true},
             {"i.setOff", "0", false, true},
             {"i.set", "1", true, true},
             {"A.paused", "1", true, true},
             {"i.setOff", "1", true, false},
             // A bumper interface stays registered when switched off directly
             // while its mode does not run.
             {"i.disableProcess", "0", true, false},
             {"A.running", "0", true, false},
             {"i.setOff", "0", false, false},
             {"i.enableProcess", "1", true, false},
             {"A.deactivate", "0", false, false},
         }},
        {"sling",
         {
             {"i.setOn", "0", false, true},
             {"A.activate", "0", false, true},
             {"i.setOn", "1", true, true},
             {"A.paused", "1", true, true},
             // A sling interface leaves the sling whatever its mode does.
             {"i.disableProcess", "0", false, true},
             {"A.running", "0", false, true},
             {"i.enableProcess", "1", true, true},
             {"A.deactivate", "0", false, true},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        TestTableHost host(13, Qv::Vector3_float(0.0f, 0.0f, 0.0f));
        wyntest::addBumperNode(host, "bumper", Point3_float(0.0f, 0.0f, 0.0f));
        wyntest::addSlingFaceNode(host, "face1", Point3_float(0.3f, 0.0f, 0.0f));
        wyntest::addSlingFaceNode(host, "face2", Point3_float(-0.3f, 0.0f, 0.0f));
        const bool bumper = std::string(c.kind) == "bumper";
        ASSERT_TRUE(host.loadLogic({
            "k = Bumper('Bumper')",
            "k.geometry = 'bumper'",
            "s = SlingShot('Sling')",
            "s.geometry1 = 'face1'",
            "s.geometry2 = 'face2'",
            "A = ResourceOwner('A')",
            std::string("i = ") + (bumper ? "BumperInterface" : "SlingShotInterface") + "('i')",
            "i.Owner = A",
            std::string("i.Resource = ") + (bumper ? "k" : "s"),
        }));
        auto* iface = static_cast<SBInterfaceBase*>(host.node("i"));
        auto* kicker = static_cast<KickerElement*>(host.node(bumper ? "k" : "s"));
        auto* mode = static_cast<FRResourceOwner*>(host.node("A"));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.what);
            const std::string what = s.what;
            if (what == "A.paused")
                mode->Paused = true;
            else if (what == "A.running")
                mode->Paused = false;
            else if (what == "i.set")
                ASSERT_TRUE(zztest::call(host, "i", "set", true));
            else
                ASSERT_TRUE(zztest::call(host, what.substr(0, 1), what.substr(2)));
            EXPECT_EQ(iface->IsProcessActive(), std::string(s.active) == "1");
            EXPECT_EQ(kicker->Callbacks.getCount() == 1, s.registered);
            EXPECT_EQ(iface->LastProcessEnabled, s.last);
        }
    }
}

TEST(ElementsBumper, PauseAndContinueOfTheMode)
{
    // B (exclusive, higher) takes the bumper: A pauses and lets it go; when
    // B ends, A continues with its interface on again.
    BumperTable t({"ib.Exclusive = True", "ia.strength = 1.0"});
    t.call("A", "activate");
    t.call("ia", "setOn");
    EXPECT_EQ(t.strength(), 1.0f);
    t.call("B", "activate");
    EXPECT_EQ(t.callbacks(), "");
    EXPECT_TRUE(t.iface("ia")->LastProcessEnabled);
    EXPECT_EQ(t.strength(), 0.3f);
    EXPECT_EQ(t.shoot().heard, "b.hit()");
    // Requests while A is paused are kept; the last one counts.
    t.call("ia", "setOff");
    t.call("ia", "setOn");
    t.call("B", "deactivate");
    EXPECT_EQ(t.callbacks(), "ia");
    EXPECT_EQ(t.strength(), 1.0f);
}

TEST(ElementsBumper, AnInterfaceSwitchingItselfOffInItsHitHandler)
{
    BumperTable t({"ia.connect('hit', ia, 'setOff')", "ia.strength = 1.0"});
    t.call("A", "activate");
    t.call("B", "activate");
    t.call("ia", "setOn");
    t.call("ib", "setOn");
    EXPECT_EQ(t.callbacks(), "ia ib");
    EXPECT_EQ(t.strength(), 0.3f);
    Shot shot = t.shoot();
    // ia's "hit" goes to its own "setOff" (in place of its probe); ib still
    // hears this frame's hit and contact, ia no contact.
    EXPECT_EQ(shot.heard, "b.hit(), ib.hit(), ib.contact() x1");
    EXPECT_EQ(t.callbacks(), "ib");
    EXPECT_EQ(t.strength(), 0.3f);
}

TEST(ElementsBumper, AStoredTableKeepsTheRingAndTheModesInterfaces)
{
    BumperTable t({"ia.strength = 1.0"});
    const AnimationPlayer& ring = t.host.player(0);
    t.call("A", "activate");
    t.call("ia", "setOn");
    t.shoot();
    t.host.step(10);
    const TestTableHost::StoredState stored = t.host.store();
    const float time = ring.getTime();
    EXPECT_GT(time, 0.1f);
    // Play on: the ring ends, the interface goes off.
    t.host.step(60);
    t.call("ia", "setOff");
    EXPECT_FALSE(ring.playing);
    ASSERT_TRUE(t.host.restore(stored));
    EXPECT_TRUE(ring.playing);
    EXPECT_EQ(ring.clip, 0);
    EXPECT_EQ(ring.getTime(), time);
    EXPECT_EQ(t.callbacks(), "ia");
    EXPECT_EQ(t.strength(), 1.0f);
    // The ring still plays: a kick is not reported.
    EXPECT_EQ(t.shoot().heard, "ia.contact() x1");
    t.host.step(60);
    EXPECT_EQ(t.shoot().heard, "b.hit(), ia.hit(), ia.contact() x1");
}

TEST(ElementsBumper, TableDataItCannotUse)
{
    zztest::LogCapture capture(log_wyn);
    BumperTable t({
        "n = Bumper('NoFile')",
        "n.geometry = 'none'",
        "n.Animation = 'ring2'",
        "c = Bumper('NoClip')",
        "c.Animation = 'ring'",
        "c.Clipname = 'A'",
        "x = BumperInterface('NoResource')",
        "x.Owner = A",
        "y = BumperInterface('NoOwner')",
        "y.Resource = b",
    });
    EXPECT_EQ(capture.count("Bumper \"NoFile\": the table has no animation \"ring2\"; it plays no clip"), 1);
    EXPECT_EQ(capture.count("Bumper \"NoClip\": the animation \"ring\" has no clip \"A\"; it plays no clip"), 1);
    EXPECT_EQ(capture.count("BumperInterface \"NoResource\": no \"Resource\" is set; it does nothing"), 1);
    EXPECT_EQ(capture.count("BumperInterface \"NoOwner\": no \"Owner\" is set; it does nothing"), 1);
    EXPECT_EQ(static_cast<KickerElement*>(t.host.node("n"))->GetClipIndex(), -1);
    EXPECT_EQ(static_cast<KickerElement*>(t.host.node("c"))->GetClipIndex(), -1);
    t.call("A", "activate");
    for (const char* node : {"x", "y"}) {
        for (const char* slot : {"setOn", "enableProcess", "setOff", "disableProcess"})
            EXPECT_EQ(t.call(node, slot), "") << node << "." << slot;
        t.callFloat(node, "setStrength", 5.0f);
    }
    EXPECT_EQ(t.callbacks(), "");
    EXPECT_EQ(t.strength(), 0.3f);
}

TEST(ElementsBumper, AClipItCannotPlayStillLetsItReportEveryKick)
{
    // The player of a missing clip never plays, so every kick reports.
    BumperTable t({"b.Clipname = 'z'"});
    t.call("A", "activate");
    t.call("ia", "setOn");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(t.shoot().heard, "b.hit(), ia.hit(), ia.contact() x1");
    EXPECT_EQ(t.host.vibrations.size(), 2u);
    EXPECT_FALSE(t.host.player(0).playing);
}

} // namespace
