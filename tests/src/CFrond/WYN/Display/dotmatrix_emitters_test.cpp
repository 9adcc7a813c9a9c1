// The event emitters and the score forwarder on the classic layer's test
// table: giving way to animations or messages whatever topEvent says, the
// emitter's text kept until it is set again or the table resets (also
// across a stored state), the multi-event emitter's top event and its
// single forward decision, the interface, the forwarder's points and texts,
// and unset references doing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/DotMatrixEmitters.h"
#include "dmdlayertable.h"

using namespace dmdtest;

namespace {

// A and B show messages through different templates, C shows an animation, and O has both but no
// probe, so O can fill the layer without adding to the trace.
const std::vector<std::string> kEvents = {"eA = Event('A')", "pA = EventProbe('pA')", "eA.msg = m",
                                          "eB = Event('B')", "pB = EventProbe('pB')", "eB.msg = m2",
                                          "eC = Event('C')", "pC = EventProbe('pC')", "eC.animation = anim",
                                          "eO = Event('O')", "eO.animation = anim", "eO.msg = m3"};

// The three events with probes on their reports; a second and a third
// message template so that their messages do not replace each other.
std::vector<std::string> withEvents(const std::vector<std::string>& more)
{
    // The order of the script lines matters: the templates come before the events that name them,
    // the events before their connections, and the test's own lines last, so those can refer to
    // all of it.
    std::vector<std::string> lines = {"m2 = Message('M2')", "m2.msg = 'SHOW'", "m2.font = font", "m2.time = 0.2",
                                      "m3 = Message('M3')", "m3.msg = 'SHOW'", "m3.font = font", "m3.time = 0.2"};
    lines.insert(lines.end(), kEvents.begin(), kEvents.end());
    // Three events with four reports each give twelve connections, such as eA's 'msg_end' to the
    // slot of that name on pA. The trace then shows it as A.msg_end with the text.
    for (const char* e : {"A", "B", "C"})
        for (const char* s : {"emitted", "anim_end", "msg_end", "last_message_end"})
            lines.push_back(std::string("e") + e + ".connect('" + s + "', p" + e + ", '" + s + "')");
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

} // namespace

class DotMatrixEmitterTest : public DotMatrixLayerTest {};

TEST_F(DotMatrixEmitterTest, EmitterGivesWayToWhatTheLayerShows)
{
    struct Case {
        const char* name;
        std::vector<std::string> props;
        // The cases give the name of an event to call: C puts an animation on the layer, B a
        // message.
        const char* before; // what the layer shows first: "anim", "msg" or ""
        // An event that gives way is forwarded: emitted is followed at once by its end reports. An
        // event that is really shown has only emitted in the trace, because its message is still
        // up.
        const char* trace;
    } cases[] = {
        {"anim, top", {"em.only_if_no_other_anim = True", "em.topEvent = True"}, "C",
         "A.emitted(hi) A.msg_end(hi) A.last_message_end(hi)"},
        {"anim, no anim shown", {"em.only_if_no_other_anim = True"}, "B", "A.emitted(hi)"},
        {"message", {"em.only_if_no_other_message = True"}, "B",
         "A.emitted(hi) A.msg_end(hi) A.last_message_end(hi)"},
        // Neither option: the event goes by name; the layer shows it.
        {"by name", {}, "C", "A.emitted(hi)"},
        // A top event clears the idle layer first.
        {"top", {"em.topEvent = True"}, "B", "B.msg_end(b) B.last_message_end(b) A.emitted(hi)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> more = {"em = EventEmiter('Em')", "em.key = eA", "em.DMI = layer", "em.data = 'hi'"};
        more.insert(more.end(), c.props.begin(), c.props.end());
        Table t(withEvents(more));
        ASSERT_TRUE(t.ok) << c.name;
        t.call(c.before, std::string(c.before) == "B" ? "b" : "");
        // Reading the trace empties it, so the reports from filling the layer do not mix with
        // those of the emitter.
        t.trace();
        EXPECT_TRUE(zztest::call(t.host, "em", "emit"));
        // In the first case C has no end report although topEvent is set: giving way is decided
        // before the layer would be cleared. In the last case B's end reports come before
        // A.emitted, which shows the clear happens first.
        EXPECT_EQ(plain(t.trace()), c.trace) << c.name;
    }
}

TEST_F(DotMatrixEmitterTest, EmitterTextStaysUntilSetAgainOrReset)
{
    Table t(withEvents({"em = EventEmiter('Em')", "em.key = eA", "em.DMI = layer", "em.data = 'first'",
                        "ei = EventEmiterInterface('Ei')", "ei.emitter = em"}));
    ASSERT_TRUE(t.ok);
    auto emitted = [&](const char* slot, const char* text = nullptr) {
        // Clearing here sends the previous message's end reports into the trace that is thrown
        // away next, so the new trace begins with emitted.
        t.layer->Clear();
        t.trace();
        if (text)
            zztest::callText(t.host, "ei", slot, text);
        else
            zztest::call(t.host, "ei", slot);
        const std::string trace = plain(t.trace());
        // Keeps the first report up to its closing bracket. With an empty trace find gives npos,
        // npos + 1 wraps to 0, and the result is an empty string.
        return trace.substr(0, trace.find(')') + 1);
    };
    EXPECT_EQ(emitted("emit"), "A.emitted(first)");
    EXPECT_EQ(emitted("emitWithData", "second"), "A.emitted(second)");
    // A plain emit after emitWithData still sends 'second', because the text passed replaces the
    // emitter's own. setData does the same without emitting.
    EXPECT_EQ(emitted("emit"), "A.emitted(second)");
    zztest::callText(t.host, "ei", "setData", "third");
    EXPECT_EQ(emitted("emit"), "A.emitted(third)");
    // The text travels with the stored state.
    RCOReference<DataBuffer> state = zztest::storeLogicState(t.host);
    {
        Table u(withEvents({"em = EventEmiter('Em')", "em.key = eA", "em.DMI = layer", "em.data = 'first'",
                            "ei = EventEmiterInterface('Ei')", "ei.emitter = em"}));
        // The second table's script starts with 'first', so finding 'third' afterwards proves that
        // the text came from the stored state.
        ASSERT_EQ(zztest::restoreLogicState(u.host, state), zztest::LogicRestore::Restored);
        EXPECT_EQ(zztest::utf8Of(static_cast<EventEmiter*>(u.host.node("em"))->data.View()), "third");
    }
    // A reset brings back the text given in the script.
    t.host.Reset();
    EXPECT_EQ(emitted("emit"), "A.emitted(first)");
    // clearDMI clears the layer with its reports.
    t.trace();
    // The message from the last emit is still up, so the clear has something to end and its two
    // reports appear.
    zztest::call(t.host, "ei", "clearDMI");
    EXPECT_EQ(plain(t.trace()), "A.msg_end(first) A.last_message_end(first)");
}

TEST_F(DotMatrixEmitterTest, MultiEmitterTopEventThenByNameOrAllForwarded)
{
    const std::vector<std::string> ng = {"ng = EventEmiterNG3('Ng')", "ng.DMI = layer", "ng.data = 'x'",
                                         "ng.key_00 = eA", "ng.key_01 = eB", "ng.key_02 = eC", "ng.topEvent = True"};
    {
        Table t(withEvents(ng));
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.host.node("ng")->GetMemberCount(), 3);
        t.call("O");
        t.trace();
        zztest::call(t.host, "ng", "emit");
        // O's reports are not probed: the clear is silent here.
        EXPECT_EQ(plain(t.trace()), "A.emitted(x) B.emitted(x) C.emitted(x)");
        EXPECT_EQ(t.layer->Messages.getCount(), 2);
    }
    {
        std::vector<std::string> lines = ng;
        lines.push_back("ng.only_if_no_other_message = True");
        Table t(withEvents(lines));
        t.call("O");
        t.trace();
        zztest::call(t.host, "ng", "emit");
        // O's message makes the emitter give way in spite of topEvent, and all three events are
        // forwarded. Each ends by its kind: A and B with msg_end, C with anim_end.
        EXPECT_EQ(plain(t.trace()), "A.emitted(x) A.msg_end(x) A.last_message_end(x) B.emitted(x) B.msg_end(x) "
                                    "B.last_message_end(x) C.emitted(x) C.anim_end(x) C.last_message_end(x)");
    }
}

TEST_F(DotMatrixEmitterTest, ForwarderScoresAndEmitsThePoints)
{
    struct Case {
        const char* name;
        std::vector<std::string> props;
        bool busy;
        const char* trace;
    } cases[] = {
        {"ball", {"sf.score = 250000", "sf.scoreGeometry = 'BALL'"}, false,
         "board.score(250000@) A.emitted(250,000)"},
        {"place", {"sf.score = 3000000", "sf.scoreGeometry = 'hole'"}, false,
         "board.score(3000000@hole) A.emitted(3 MILLION)"},
        {"zero", {"sf.score = 0", "sf.scoreGeometry = 'nowhere'"}, false, "board.score(0@) A.emitted(0)"},
        {"busy layer forwards", {}, true, "board.score(100@) A.emitted(100) A.msg_end(100) A.last_message_end(100)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> more = {"sf = ScoreingForwarder('Sf')", "sf.event = eA"};
        more.insert(more.end(), c.props.begin(), c.props.end());
        Table t(withEvents(more));
        ASSERT_TRUE(t.ok) << c.name;
        // This supplies the word for round millions: 3000000 is written as 3 and this word, while
        // 250000 is written out with a comma.
        t.strings->strings.setEnglish("Million_s", "MILLION");
        if (c.busy)
            t.call("C");
        t.trace();
        DMI_AND_Data_Ref ref;
        ref.layer = t.layer;
        // The forwarder takes the layer from the reference but replaces its text with the points,
        // so this word must not turn up in the trace.
        ref.text.Set("ignored");
        EXPECT_TRUE(zztest::call(t.host, "sf", "emit_on_this", ref));
        EXPECT_EQ(plain(t.trace()), c.trace) << c.name;
    }
}

TEST_F(DotMatrixEmitterTest, UnsetReferencesDoNothing)
{
    // Each node lacks one link: em its event, en and ng their layer, ei its emitter, sf its event.
    // sf2 has an event but gets a reference without a layer.
    Table t(withEvents({"em = EventEmiter('Em')", "em.DMI = layer", "en = EventEmiter('En')", "en.key = eA",
                        "ei = EventEmiterInterface('Ei')", "ng = EventEmiterNG2('Ng')", "ng.key_00 = eA",
                        "sf = ScoreingForwarder('Sf')", "sf2 = ScoreingForwarder('Sf2')", "sf2.event = eA"}));
    ASSERT_TRUE(t.ok);
    for (const char* node : {"em", "en", "ei", "ng"}) {
        EXPECT_TRUE(zztest::call(t.host, node, "emit"));
        EXPECT_TRUE(zztest::call(t.host, node, "clearDMI"));
    }
    DMI_AND_Data_Ref none;
    EXPECT_TRUE(zztest::call(t.host, "sf", "emit_on_this", none));
    EXPECT_TRUE(zztest::call(t.host, "sf2", "emit_on_this", none));
    // An empty trace also means that neither forwarder scored: without an event or a layer no
    // points reach the board.
    EXPECT_EQ(t.trace(), "");
}
