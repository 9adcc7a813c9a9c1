// Colliders and their interfaces, and the contact casts fed by them, from
// text logic files on the test table: real balls on a collider floor and
// against a collider post, and hand-built contact lists (put into the body's
// list after the physics, before the interfaces' queue) for exact cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Collider.h"
#include "CFrond/WYN/ElementInterface.h"
#include "Physics/ball.h"
#include "Physics/collider.h"
#include "contactlist.h"
#include "frstrtext.h"
#include "support/logcapture.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using Qv::Vector3_float;
using wyntest::contactOf;
using wyntest::kBallRadius;
using wyntest::text;
using zztest::TestTableHost;

// A node with an FRStr slot "text" that records the text under its name
// and keeps a copy of the last one, as a node that stores it would.
class TstTextProbe : public FRTarget {
    FR_NODE(TstTextProbe, FRTarget);

public:
    FRStr last;

private:
    void OnText(const FRStr& text)
    {
        last = text;
        if (zztest::LogicProbe::log)
            zztest::LogicProbe::log->record(std::string(GetName().GetText(), GetName().GetLength()), "text",
                                            std::string(text.GetText(), text.GetLength()), zztest::LogicProbe::frame);
    }
};

FR_NODE_BEGIN(TstTextProbe, "TstTextProbe")
    FR_SLOT("text", OnText);
FR_NODE_END()

// A collider: the floor of the table ("floor" collider, gravity on) or a post
// at the origin ("post" collider, no gravity). Game modes A (priority 1) and
// B (priority 2) with the interfaces "ia" and "ib" (ib exclusive, so that B
// pauses A); ia's contacts reach "ball", "speed" and "depth" probes through
// a ReplicatorContact3 and the converters.
struct ColliderTable {
    explicit ColliderTable(bool floor, const std::vector<std::string>& extra = {})
        : host(13, floor ? zztest::kTableGravity : Vector3_float(0.0f, 0.0f, 0.0f))
    {
        if (floor)
            host.addMeshNode("wall", MeshTool::makeFloor(-0.3f, 0.3f, -0.3f, 0.3f, 0.0f, 4, 4, 2),
                             Qv::Matrix_float::identity, 0.1f);
        else
            wyntest::addBumperNode(host, "wall", Point3_float(0.0f, 0.0f, 0.0f));
        host.addBall(kAway);
        host.addBall(Point3_float(0.6f, 0.0135f, 0.5f));
        std::vector<std::string> lines = {
            "c = Collider('Collider')",
            "c.geometry = 'wall'",
            "A = ResourceOwner('A')",
            "A.priority = 1",
            "B = ResourceOwner('B')",
            "B.priority = 2",
            "ia = ColliderInterface('ia')",
            "ia.Owner = A",
            "ia.Resource = c",
            "ib = ColliderInterface('ib')",
            "ib.Owner = B",
            "ib.Resource = c",
            "ib.Exclusive = True",
            "rep = ReplicatorContact3('Rep')",
            "ia.connect('contact', rep, 'input')",
            "idx = Contact2BallIdx('Idx')",
            "vel = Contact2Velocity('Vel')",
            "dep = Contact2Depth('Depth')",
            "rep.connect('Signal1', idx, 'contact')",
            "rep.connect('Signal2', vel, 'contact')",
            "rep.connect('Signal3', dep, 'contact')",
            "pb = LogicProbe('ball')",
            "ps = LogicProbe('speed')",
            "pd = LogicProbe('depth')",
            "idx.connect('ballIdx', pb, 'int')",
            "vel.connect('velocity', ps, 'float')",
            "dep.connect('depth', pd, 'float')",
        };
        lines.insert(lines.end(), extra.begin(), extra.end());
        EXPECT_TRUE(host.loadLogic(lines));
        collider = static_cast<FRCollider*>(host.node("c"));
        ia = static_cast<ColliderInterface*>(host.node("ia"));
    }

    void call(const char* node, const char* slot) { EXPECT_TRUE(zztest::call(host, node, slot)) << node << slot; }
    Collider* body() { return collider->GetBody(); }
    // The next frame's list, in place of what the physics listed.
    void listNext(const std::vector<Physics::Contact>& contacts) { wyntest::listNextFrame(host, *body(), contacts); }
    // The balls the probes heard, in order.
    std::string balls() const
    {
        std::string out;
        for (const zztest::SignalLog::Entry& e : log.entries())
            if (e.node == "ball")
                out += (out.empty() ? "" : " ") + e.value;
        return out;
    }
    // Shoots ball 0 at the post from +x at the speed and takes it away once
    // it turned back.
    void shoot(float speed)
    {
        log.clear();
        host.putBall(0, Point3_float(0.045f, kBallRadius, 0.0f), Vector3_float(-speed, 0.0f, 0.0f));
        for (int i = 0; i < 10 && host.ball(0).m_velocity.x < 0.0f; ++i)
            host.stepFrame();
        host.putBall(0, kAway);
    }

    static inline const Point3_float kAway{0.5f, 0.0135f, 0.5f};

    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    TestTableHost host;
    FRCollider* collider = nullptr;
    ColliderInterface* ia = nullptr;
};

TEST(ElementsCollider, OneContactPerBallAndFrameFromRealBalls)
{
    ColliderTable t(true);
    ASSERT_NE(t.body(), nullptr);
    t.call("A", "activate");
    t.call("ia", "setOn");
    // Two balls rest on the collider floor: every sub-step lists each of
    // them; the interface reports each once a frame with its fastest
    // contact, in the order they first appear in the list.
    t.host.putBall(0, Point3_float(0.1f, kBallRadius, 0.0f));
    t.host.putBall(1, Point3_float(-0.1f, kBallRadius, 0.0f));
    std::vector<std::string> expected;
    t.host.setScript([&](long long) {
        std::vector<std::pair<int, float>> fastest;
        for (const Physics::Contact& c : t.body()->m_contacts) {
            const int ball = c.ball == &t.host.ball(0) ? 0 : 1;
            bool seen = false;
            for (auto& f : fastest)
                if (f.first == ball) {
                    seen = true;
                    f.second = std::max(f.second, c.approachSpeed);
                }
            if (!seen)
                fastest.emplace_back(ball, c.approachSpeed);
        }
        EXPECT_GT(t.body()->m_contacts.getCount(), 2);
        std::string frame;
        for (const auto& f : fastest) {
            char speed[32];
            std::snprintf(speed, sizeof speed, "%g", static_cast<double>(f.second));
            frame += (frame.empty() ? "" : ", ") + std::string("ball(") + std::to_string(f.first) + "), speed(" +
                     speed + ")";
        }
        expected.push_back(frame);
    });
    for (int frame = 1; frame <= 3; ++frame) {
        t.log.clear();
        t.host.stepFrame();
        zztest::SignalLog heard;
        for (const zztest::SignalLog::Entry& e : t.log.entries())
            if (e.node != "depth")
                heard.record(e.node, e.input, e.value);
        ASSERT_EQ(expected.size(), static_cast<size_t>(frame));
        EXPECT_EQ(zztest::nodeSummary(heard), expected.back()) << frame;
    }
    // Off: nothing is heard, the body still lists.
    t.call("ia", "setOff");
    t.log.clear();
    t.host.stepFrame();
    EXPECT_EQ(t.log.size(), 0u);
}

TEST(ElementsCollider, TheFastestContactOfEachBallInOrderOfFirstContact)
{
    ColliderTable t(false);
    t.call("A", "activate");
    t.call("ia", "setOn");
    Physics::Ball* b0 = &t.host.ball(0);
    Physics::Ball* b1 = &t.host.ball(1);
    struct Case {
        const char* what;
        std::vector<Physics::Contact> contacts;
        const char* heard;
    };
    const Case cases[] = {
        {"one ball, equal fastest: the first of them",
         {contactOf(b0, 1.0f), contactOf(b0, 3.0f), contactOf(b0, 3.0f, kBallRadius / 2.0f), contactOf(b0, 2.0f)},
         "ball(0), speed(3), depth(0)"},
        {"two balls in order of their first contacts",
         {contactOf(b1, 1.0f), contactOf(b0, 2.0f), contactOf(b1, 4.0f, kBallRadius / 2.0f)},
         "ball(1), speed(4), depth(0.00675), ball(0), speed(2), depth(0)"},
        {"nothing listed", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.log.clear();
        t.listNext(c.contacts);
        t.host.stepFrame();
        EXPECT_EQ(zztest::nodeSummary(t.log), c.heard);
    }
}

TEST(ElementsCollider, ContactsFasterThanTheRegistrationVelocity)
{
    struct Case {
        const char* velocity;
        float shot;
        const char* balls;
    };
    const Case cases[] = {
        {"0.0", 0.0f, ""}, {"0.0", 0.3f, "0"}, {"0.5", 0.5f, ""}, {"0.5", 0.51f, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.velocity) + " " + std::to_string(c.shot));
        ColliderTable t(false, {std::string("c.ContactRegistrationVelocity = ") + c.velocity});
        t.call("A", "activate");
        t.call("ia", "setOn");
        if (c.shot == 0.0f) {
            // At rest against the post.
            t.log.clear();
            t.host.putBall(0, Point3_float(0.02f + kBallRadius, kBallRadius, 0.0f));
            t.host.step(3);
            t.host.putBall(0, ColliderTable::kAway);
        } else {
            t.shoot(c.shot);
        }
        EXPECT_EQ(t.balls(), c.balls);
    }
    // A change reaches the body at once and acts on the next frame's
    // contacts.
    ColliderTable t(false, {"c.ContactRegistrationVelocity = 2.0"});
    t.call("A", "activate");
    t.call("ia", "setOn");
    t.shoot(1.0f);
    EXPECT_EQ(t.balls(), "");
    ASSERT_TRUE(zztest::setLogicProperty(t.collider, "ContactRegistrationVelocity", "0.5"));
    EXPECT_EQ(t.body()->m_registrationSpeed, 0.5f);
    t.shoot(1.0f);
    EXPECT_EQ(t.balls(), "0");
}

// The interface's switching by its game mode: "Step" is "<node>.<slot>"
// (with "ia.set0"/"ia.set1" for "set").
TEST(ElementsCollider, TheInterfacesOnOffRules)
{
    struct Step {
        const char* what;
        bool active;
        bool last;
    };
    const Step steps[] = {
        {"ia.setOn", false, true},          // A does not run: only kept
        {"ia.enableProcess", false, true},  // not even directly
        {"A.activate", false, true},        // no AutoOn
        {"ia.setOn", true, true},
        {"ia.disableProcess", false, true}, // the processing switch itself
        {"ia.set1", true, true},
        {"B.activate", false, true},        // B takes the collider: A pauses, ia keeps "on"
        {"ia.set0", false, false},          // requests during the pause are kept
        {"ia.set1", false, true},
        {"B.deactivate", true, true},       // A continues: ia's Continue switches on
        {"ia.setOff", false, true},
        {"B.activate", false, false},       // off before the pause: stays off after it
        {"B.deactivate", false, false},
        {"ia.setOn", true, false},
        {"reset", false, false},
    };
    ColliderTable t(false);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(wyntest::switchStep(t.host, *t.ia, s.what));
        EXPECT_EQ(t.ia->IsProcessActive(), s.active);
        EXPECT_EQ(t.ia->LastProcessEnabled, s.last);
    }
    // While on, it hears the post.
    t.call("A", "activate");
    t.call("ia", "setOn");
    t.shoot(1.0f);
    EXPECT_EQ(t.balls(), "0");
}

TEST(ElementsCollider, DebugColours)
{
    ColliderTable t(false, {"c.debugColor = 'BLUE'", "n = Collider('Bad')", "n.debugColor = 'MAUVE'"});
    FRCollider* c = t.collider;
    const int index = c->FindProperty("debugColor");
    ASSERT_GE(index, 0);
    FRPropertyValueProviderBase* provider = c->GetProperty(static_cast<unsigned>(index)).m_Provider;
    auto printed = [&](Qv::ColorRgb3f colour) {
        return text(provider->ToString(&t.host, &colour));
    };
    EXPECT_EQ(c->debugColor, Qv::ColorRgb3f(0.0f, 0.0f, 255.0f));
    // A label the list lacks: the invalid colour.
    EXPECT_EQ(static_cast<FRCollider*>(t.host.node("n"))->debugColor, Qv::ColorRgb3f(-1.0f, -1.0f, -1.0f));
    EXPECT_EQ(printed(Qv::ColorRgb3f(-1.0f, -1.0f, -1.0f)), "None");
    EXPECT_EQ(text(provider->GetDefinition(0)),
              "StringListProvider([\"NONE\", \"RED\", \"GREEN\", \"BLUE\", \"YELLOW\", \"PURPLE\", \"CYAN\", "
              "\"WHITE\", \"BLACK\"])");
    EXPECT_EQ(text(provider->GetSignature()), "ColorRgb3f");

    ASSERT_TRUE(zztest::callText(t.host, "c", "setDebugRenderColor", "PURPLE"));
    EXPECT_EQ(c->debugColor, Qv::ColorRgb3f(255.0f, 0.0f, 0.0f));
    EXPECT_EQ(printed(c->debugColor), "\"RED\"");
    for (const char* label : {"purple", "BLUE ", "", "GRÜN"}) {
        ASSERT_TRUE(zztest::callText(t.host, "c", "setDebugRenderColor", label));
        EXPECT_EQ(c->debugColor, Qv::ColorRgb3f(255.0f, 0.0f, 0.0f)) << label;
    }
    ASSERT_TRUE(zztest::callText(t.host, "c", "setDebugRenderColor", "BLACK"));
    EXPECT_EQ(printed(c->debugColor), "\"NONE\"");

    // Stored as the entry's index; an index the list lacks reads as the
    // invalid colour.
    const struct {
        const char* bytes;
        Qv::ColorRgb3f colour;
    } stored[] = {
        {"01", {255.0f, 0.0f, 0.0f}},
        {"06", {0.0f, 255.0f, 255.0f}},
        {"09", {-1.0f, -1.0f, -1.0f}},
        {"FF", {-1.0f, -1.0f, -1.0f}},
    };
    for (const auto& s : stored) {
        SCOPED_TRACE(s.bytes);
        DataBufferIOHandler reader(zztest::bufferFromHex(s.bytes));
        Qv::ColorRgb3f colour;
        provider->LoadValue(&t.host, reader, &colour, 44);
        EXPECT_EQ(colour, s.colour);
    }
    // Of the collider only the colour travels with the stored table.
    ASSERT_TRUE(zztest::callText(t.host, "c", "setDebugRenderColor", "CYAN"));
    const TestTableHost::StoredState state = t.host.store();
    ASSERT_TRUE(zztest::callText(t.host, "c", "setDebugRenderColor", "WHITE"));
    ASSERT_TRUE(zztest::setLogicProperty(c, "ContactRegistrationVelocity", "0.25"));
    ASSERT_TRUE(t.host.restore(state));
    EXPECT_EQ(c->debugColor, Qv::ColorRgb3f(0.0f, 255.0f, 255.0f));
    EXPECT_EQ(c->ContactRegistrationVelocity, 0.25f);
}

TEST(ElementsCollider, TableDataItCannotUse)
{
    zztest::LogCapture capture(log_wyn);
    ColliderTable t(false, {
                               "n = Collider('NoNode')",
                               "n.geometry = 'none'",
                               "x = ColliderInterface('NoResource')",
                               "x.Owner = A",
                               "y = ColliderInterface('NoOwner')",
                               "y.Resource = c",
                               "z = ColliderInterface('NoBody')",
                               "z.Owner = A",
                               "z.Resource = n",
                               "p = LogicProbe('heard')",
                               "x.connect('contact', p, 'void')",
                               "y.connect('contact', p, 'void')",
                               "z.connect('contact', p, 'void')",
                           });
    EXPECT_EQ(capture.count("Collider \"NoNode\": the table has no model node \"none\" with the shape it needs; it "
                            "goes without its body"),
              1);
    EXPECT_EQ(capture.count("ColliderInterface \"NoResource\": no \"Resource\" is set; it does nothing"), 1);
    EXPECT_EQ(capture.count("ColliderInterface \"NoOwner\": no \"Owner\" is set; it does nothing"), 1);
    t.call("A", "activate");
    for (const char* node : {"x", "y", "z"})
        t.call(node, "setOn");
    EXPECT_TRUE(static_cast<ColliderInterface*>(t.host.node("z"))->IsProcessActive());
    EXPECT_FALSE(static_cast<ColliderInterface*>(t.host.node("y"))->IsProcessActive());
    ASSERT_TRUE(zztest::setLogicProperty(t.host.node("n"), "ContactRegistrationVelocity", "1.0"));
    t.shoot(1.0f);
    for (const zztest::SignalLog::Entry& e : t.log.entries())
        EXPECT_NE(e.node, "heard");
}

// ---------------------------------------------------------------------------
// The converters, fed by the collider interface with hand-built contacts.

TEST(ElementsContactCasts, WhatEachConverterFires)
{
    ColliderTable t(false, {
                               "rep7 = ReplicatorContact7('Rep7')",
                               "ib.connect('contact', rep7, 'input')",
                               "cv = Cast_Contact_VOID('CV')",
                               "ci = Cast_Contact_INT('CI')",
                               "cf = Cast_Contact_FLOAT('CF')",
                               "cs = Cast_Contact_STRING('CS')",
                               "bi = Contact2BallIdx('BI')",
                               "ve = Contact2Velocity('VE')",
                               "de = Contact2Depth('DE')",
                               "rep7.connect('Signal1', cv, 'cast')",
                               "rep7.connect('Signal2', ci, 'cast')",
                               "rep7.connect('Signal3', cf, 'cast')",
                               "rep7.connect('Signal4', cs, 'cast')",
                               "rep7.connect('Signal5', bi, 'contact')",
                               "rep7.connect('Signal6', ve, 'contact')",
                               "rep7.connect('Signal7', de, 'contact')",
                               "q1 = LogicProbe('void')",
                               "q2 = LogicProbe('int')",
                               "q3 = LogicProbe('float')",
                               "q4 = TstTextProbe('text')",
                               "q5 = LogicProbe('ballIdx')",
                               "q6 = LogicProbe('velocity')",
                               "q7 = LogicProbe('depth')",
                               "cv.connect('signal', q1, 'void')",
                               "ci.connect('signal', q2, 'int')",
                               "cf.connect('signal', q3, 'float')",
                               "cs.connect('signal', q4, 'text')",
                               "bi.connect('ballIdx', q5, 'int')",
                               "ve.connect('velocity', q6, 'float')",
                               "de.connect('depth', q7, 'float')",
                           });
    t.call("B", "activate");
    t.call("ib", "setOn");
    // A ball the table does not list.
    Physics::Ball stranger;
    stranger.m_radius = kBallRadius;
    struct Case {
        Physics::Contact contact;
        const char* heard;
    };
    const Case cases[] = {
        {contactOf(&t.host.ball(0), 0.25f),
         "void(), int(0), float(0.25), text(v: 0.250000), ballIdx(0), velocity(0.25), depth(0)"},
        {contactOf(&t.host.ball(1), 1.5f, kBallRadius / 2.0f),
         "void(), int(1), float(1.5), text(v: 1.500000), ballIdx(1), velocity(1.5), depth(0.00675)"},
        {contactOf(&stranger, 0.0f, kBallRadius),
         "void(), int(-1), float(0), text(v: 0.000000), ballIdx(-1), velocity(0), depth(0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        t.log.clear();
        t.listNext({c.contact});
        t.host.stepFrame();
        EXPECT_EQ(zztest::nodeSummary(t.log), c.heard);
        // The text is the node's own pooled copy, not a view of a buffer
        // that is gone once the signal returns.
        const FRStr& kept = static_cast<TstTextProbe*>(t.host.node("q4"))->last;
        EXPECT_EQ(kept.GetStorage(), FRStorage_Pooled);
        EXPECT_NE(std::string(c.heard).find("text(" + text(kept) + ")"), std::string::npos);
    }
}

TEST(ElementsContactCasts, AReplicatorFiresItsSizeInOrder)
{
    ColliderTable t(false, {
                               "r3 = ReplicatorContact3('R3')",
                               "ib.connect('contact', r3, 'input')",
                               "s1 = Contact2Velocity('S1')",
                               "s2 = Contact2Velocity('S2')",
                               "s3 = Contact2Velocity('S3')",
                               "s4 = Cast_Contact_VOID('S4')",
                               "r3.connect('Signal1', s1, 'contact')",
                               "r3.connect('Signal2', s2, 'contact')",
                               "r3.connect('Signal3', s3, 'contact')",
                               "r3.connect('Signal4', s4, 'cast')",
                               "p1 = LogicProbe('Signal1')",
                               "p2 = LogicProbe('Signal2')",
                               "p3 = LogicProbe('Signal3')",
                               "p4 = LogicProbe('Signal4')",
                               "s1.connect('velocity', p1, 'float')",
                               "s2.connect('velocity', p2, 'float')",
                               "s3.connect('velocity', p3, 'float')",
                               "s4.connect('signal', p4, 'void')",
                               "r40 = ReplicatorContact40('R40')",
                           });
    t.call("B", "activate");
    t.call("ib", "setOn");
    t.log.clear();
    t.listNext({contactOf(&t.host.ball(0), 0.5f)});
    t.host.stepFrame();
    EXPECT_EQ(zztest::nodeSummary(t.log), "Signal1(0.5), Signal2(0.5), Signal3(0.5)");
    // A size beyond the 32 outputs is kept at 32; a plain one has none.
    EXPECT_EQ(t.host.node("r40")->GetMemberCount(), 32);
    EXPECT_EQ(t.host.node("rep")->GetMemberCount(), 3);
    FRTargetDesc* desc = t.host.node("r3")->GetDesc();
    EXPECT_EQ(desc->m_MinVersion, 7u);
}

TEST(ElementsContactCasts, ChoosingAmongMoreBallsThanTheSelectionHolds)
{
    // More distinct balls than a scene can hold: the first 128 are kept.
    std::unique_ptr<Physics::Ball[]> balls(new Physics::Ball[130]);
    Qv::DynamicArray<Physics::Contact> contacts;
    for (int i = 0; i < 130; ++i)
        contacts.add(contactOf(&balls[static_cast<size_t>(i)], 1.0f));
    contacts.add(contactOf(&balls[129], 5.0f));
    contacts.add(contactOf(&balls[3], 5.0f));
    const BallContactSelection chosen(contacts);
    ASSERT_EQ(chosen.GetCount(), 128);
    EXPECT_EQ(chosen.Get(127).ball, &balls[127]);
    EXPECT_EQ(&chosen.Get(3), &contacts[131]);
}

} // namespace
