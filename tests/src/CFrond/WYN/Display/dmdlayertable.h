#pragma once
// A table for the tests of the classic layer, its events and what emits
// them: a text logic file over the elements' test host with the display
// controller, its device (movies and fonts read from memory), a font, a
// message template, an animation, a recording sound, lamp and score board,
// and probes that record every event signal as "event.signal(text)".
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/WYN/DotMatrixLayer.h"
#include "CFrond/WYN/Sound.h"
#include "CFrond/WYN/WYNLightController.h"
#include "game_flow.h"
#include "dmdtest.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "support/logic/logichost.h"
#include "support/logic/logicinterface.h"
#include "support/logic/logictext.h"
#include "support/table/tablehost.h"

namespace dmdtest {
// Records into the probes' log under the node's name without a leading
// 'p'.
void record(const FRStr& node, const char* input, const std::string& value);
} // namespace dmdtest

// Records every event signal it receives under the event's name (its own
// name without the leading 'p'); the slot named in relayOn also passes the
// payload on through "then".
class EventProbe : public FRTarget {
    FR_NODE(EventProbe, FRTarget);

    void Got(const char* input, const DMI_AND_Data_Ref& ref)
    {
        dmdtest::record(GetName(), input, zztest::utf8Of(ref.text.View()));
        lastLayer = ref.layer;
        if (onReport)
            onReport();
        if (relayOn == input)
            EmitSignal(s_then, ref);
    }
    void OneventSkipped() { dmdtest::record(GetName(), "eventSkipped", ""); }
    void Onfinished() { dmdtest::record(GetName(), "finished", ""); }
    void Onemitted(const DMI_AND_Data_Ref& r) { Got("emitted", r); }
    void Onanim_end(const DMI_AND_Data_Ref& r) { Got("anim_end", r); }
    void Onmsg_end(const DMI_AND_Data_Ref& r) { Got("msg_end", r); }
    void Onanim_cleared(const DMI_AND_Data_Ref& r) { Got("anim_cleared", r); }
    void Onmsg_cleared(const DMI_AND_Data_Ref& r) { Got("msg_cleared", r); }
    void Onlast_message_end(const DMI_AND_Data_Ref& r) { Got("last_message_end", r); }
    // Any payload; "spoil" also changes the text it was given.
    void Onref(const DMI_AND_Data_Ref& r) { Got("ref", r); }
    void Onspoil(const DMI_AND_Data_Ref& r)
    {
        Got("spoil", r);
        const_cast<DMI_AND_Data_Ref&>(r).text.Set("spoilt");
    }

    FRStr relayOn;
    static inline int s_then = -1;
    // Called at every report a probe receives.
    static inline std::function<void()> onReport;
    // The layer of the last payload received.
    static inline DMInterface* lastLayer = nullptr;
};


// A sound that records its plays.
class TestSample : public SampleBase {
    FR_NODE(TestSample, SampleBase);
    void AddToLoadRepository() override {}
    SfxInstance Play() override
    {
        dmdtest::record(GetName(), "play", "");
        return SfxInstance();
    }
};


// A light controller that records its activations.
class TestLamp : public FRLightControllerBase {
    FR_NODE(TestLamp, FRLightControllerBase);
    void Initialize() override {}
    void Onactivate() override { dmdtest::record(GetName(), "activate", ""); }
};



namespace dmdtest {


// The table: the elements' test host with the display controller's
// device; display files read from memory while the table adds its
// resources; every layer linked after initialisation; event scores
// recorded as the score board would get them.
class DmdTableHost : public zztest::TestTableHost, public DotMatrixHost {
public:
    void AddToLoadRepository(Qv::PureString model, Qv::PureString score) override
    {
        dmd = DotMatrix::Of(this);
        if (dmd)
            dmd->SetDMD(&device);
        zztest::TestTableHost::AddToLoadRepository(model, score);
        for (int i = 0; i < GetObjectCount(); ++i) {
            if (auto* anim = dynamic_cast<DotmatrixAnimation*>(GetObject(unsigned(i))); anim && anim->movie)
                dmdtest::loadFrom(*anim->movie, anim->filename == "tall.dmv" ? tallMovie() : movie());
            if (auto* font = dynamic_cast<FRFont*>(GetObject(unsigned(i))); font && font->deviceFont)
                dmdtest::loadFrom(*font->deviceFont, dmdtest::fontFile(glyphs()));
        }
    }
    void Initialize() override
    {
        zztest::TestTableHost::Initialize();
        if (!dmd)
            return;
        auto it = GetTypeManager().GetIterator("DMInterfaceBase");
        FRTarget* layer = nullptr;
        while (it.GetNext(layer))
            dmd->LinkInterface(static_cast<DMInterfaceBase*>(layer));
    }
    void AddEventScore(Qv::s64 points, const Qv::PureString& space) override
    {
        dmdtest::record(FRStr::Ref("board"), "score", std::to_string(points) + "@" + std::string(space.chars(), size_t(space.length())));
    }

    // Three frames of four dots: the lit dot moves right.
    // Ten frames of four by four dots: frame k shows k + 1 full dots along
    // its rows, the rest half, row 3 transparent but its first dot.
    static dmdtest::Bytes tallMovie()
    {
        std::vector<DmdTool::Image> frames;
        for (int k = 0; k < 10; ++k) {
            std::vector<uint8_t> dots(16, 1);
            for (int i = 0; i <= k && i < 12; ++i)
                dots[size_t(i)] = 2;
            for (int i = 13; i < 16; ++i)
                dots[size_t(i)] = 3;
            frames.push_back(dmdtest::dots(4, 4, dots));
        }
        return dmdtest::movieFile(frames);
    }
    static dmdtest::Bytes movie()
    {
        return dmdtest::movieFile({dmdtest::dots(4, 1, {2, 1, 1, 1}), dmdtest::dots(4, 1, {1, 2, 1, 1}),
                                   dmdtest::dots(4, 1, {1, 1, 2, 1})});
    }
    // Every character two full dots wide and three high, but 'i': one.
    static std::vector<DmdTool::Glyph> glyphs()
    {
        return {DmdTool::Glyph{0, 2, dmdtest::dots(2, 3, std::vector<uint8_t>(6, 2))},
                DmdTool::Glyph{'i', 1, dmdtest::dots(1, 3, std::vector<uint8_t>(3, 2))}};
    }

    DotMatrixDevice device;
    DotMatrix* dmd = nullptr;
};

// The table's standing nodes: the controller "dmd", the classic layers
// "Layer" (priority 25 by default) and "Other" (30), a font, the message
// template "M" (text: the parameter; 0.2 s), the animation "Anim" (3
// frames at 30 fps, 0.1 s), the sound "Snd" and the lamp "Lamp"; the
// model has the node "hole".
inline const std::vector<std::string> kTable = {
    "dmd = DotMatrix('dmd')",
    "layer = DMInterface('Layer')",
    "other = DMInterface('Other')",
    "other.priorityDelta = 30",
    "pLayer = EventProbe('pLayer')",
    "layer.connect('finished', pLayer, 'finished')",
    "font = Font('font')",
    "font.font_file = 'f.dmf'",
    "m = Message('M')",
    "m.msg = 'SHOW'",
    "m.font = font",
    "m.time = 0.2",
    "m.horizontal = 'Right'",
    "m.vertical = 'Down'",
    "anim = DotmatrixAnimation('Anim')",
    "anim.filename = 'clip.dmv'",
    "anim.fps = 30",
    "snd = TestSample('Snd')",
    "lamp = TestLamp('Lamp')",
};

// An event "<name>" with probe "p<name>" on the listed signals.
inline std::vector<std::string> eventLines(const std::string& name, const std::vector<std::string>& props,
                                    const std::vector<std::string>& signals)
{
    const std::string id = "e" + name;
    const std::string probe = "p" + name;
    std::vector<std::string> lines = {id + " = Event('" + name + "')", probe + " = EventProbe('" + probe + "')"};
    for (const std::string& p : props)
        lines.push_back(id + "." + p);
    for (const std::string& s : signals)
        lines.push_back(id + ".connect('" + s + "', " + probe + ", '" + s + "')");
    return lines;
}

inline const std::vector<std::string> kAll = {"eventSkipped", "emitted", "anim_end", "msg_end",
                                       "anim_cleared", "msg_cleared", "last_message_end"};

class Table {
public:
    explicit Table(std::vector<std::string> extra, bool queue = false)
    {
        strings->strings.setEnglish("SHOW", "$");
        host.addNode("hole", Qv::Point3_float{0.0f, 0.0f, 0.0f});
        std::vector<std::string> lines = kTable;
        if (queue)
            lines.push_back("layer.usingEventQueue = True");
        lines.insert(lines.end(), extra.begin(), extra.end());
        ok = host.loadLogic(lines);
        layer = static_cast<DMInterface*>(host.node("layer"));
        other = static_cast<DMInterface*>(host.node("other"));
        runner = std::make_unique<zztest::LogicFrameRunner>(host);
        runner->setScript([this](long long) {
            host.device.process(zztest::kTableFrame);
            host.dmd->Process();
            if (frameHook)
                frameHook();
        });
        log.clear();
    }
    ~Table()
    {
        runner.reset();
        gameFlow.getLoadRepository().removeAll();
    }

    // Emits the event on the layer by name.
    void call(const char* name, const char* text = "", DMInterface* on = nullptr)
    {
        FRUcs2 t;
        t.Set(text);
        (on ? on : layer)->CallEvent(FRStr::Ref(name), t);
    }
    // Calls a slot of the layer that takes nothing.
    void call(DMInterface* on, const char* slot)
    {
        const int i = on->FindSlot(slot);
        ASSERT_GE(i, 0) << slot;
        const unsigned char zero[32] = {};
        on->GetSlot(unsigned(i)).m_Handler._Call(on, const_cast<unsigned char*>(zero));
    }
    Event* event(const char* name) { return host.GetEvent(Qv::PureString(name)); }
    // "frame:node.input(value)" of everything since the last call.
    std::string trace()
    {
        std::string t = zztest::traceOf(log);
        log.clear();
        return t;
    }
    void step(int n = 1) { runner->step(n); }
    std::string dots(int rows = 4) const { return dmdtest::bufferArt(host.device.presentBuffer, 0, 0, 128, rows); }

    zztest::TestInterfaceScope strings;
    zztest::SignalLog log;
    zztest::ProbeLogScope logScope{log};
    DmdTableHost host;
    bool ok = false;
    DMInterface* layer = nullptr;
    DMInterface* other = nullptr;
    std::unique_ptr<zztest::LogicFrameRunner> runner;
    std::function<void()> frameHook;
};

class DotMatrixLayerTest : public dmdtest::DotMatrixTest {
protected:
    void TearDown() override
    {
        FRDotMatrixTextPool::CleanupGlobalMemory();
        dmdtest::DotMatrixTest::TearDown();
    }
};

// The trace without its frame stamps.
// A stamp is "-?[0-9]+:" at the start of the trace or after a space.
inline std::string plain(const std::string& trace)
{
    std::string out;
    out.reserve(trace.size());
    size_t i = 0;
    while (i < trace.size()) {
        if (i == 0 || trace[i - 1] == ' ') {
            size_t j = i;
            if (j < trace.size() && trace[j] == '-')
                ++j;
            const size_t digits = j;
            while (j < trace.size() && trace[j] >= '0' && trace[j] <= '9')
                ++j;
            if (j > digits && j < trace.size() && trace[j] == ':') {
                i = j + 1;
                continue;
            }
        }
        out += trace[i++];
    }
    return out;
}

inline std::vector<std::string> join(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace dmdtest
