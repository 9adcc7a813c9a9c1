// The display controller and the layer base on a test engine: colour presets
// and the palette, the paint order of stub layers up to the claimer at logic
// versions 9 and 10, the claimer's clears, processing while layers start and
// stop, the sorted list of running layers, priorities at type-check levels 0
// and 1, and the list after a stored state is loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/DotMatrix.h"
#include "dmdtest.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_palette.h"
#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"
#include "support/logic/logictext.h"

namespace {

using dmdtest::str;

} // namespace

// A layer that paints its column full, answers a chosen claim and records
// what the controller asks of it.
class TestDMLayer : public DMInterfaceBase {
    FR_NODE(TestDMLayer, DMInterfaceBase);

    bool Display(DotMatrix* dmd) override
    {
        note("d:");
        dmd->device->presentBuffer[column] = 2;
        return claims;
    }
    void ProcessDMI() override
    {
        note("p:");
        if (starts)
            starts->On();
        if (stopsItself) {
            Run = false;
            display->RemoveLayer(this);
        }
    }
    void Clear() override { note("c:"); }
    bool ClearIfNotVisible() override { return clearIfNotVisible; }
    void DMInit(DotMatrix* dmd) override
    {
        linkedTo = dmd;
        note("i:");
    }
    void DumpInterface() override { note("u:"); }

    bool claims = false;
    bool clearIfNotVisible = false;
    int column = 0;
    DMInterfaceBase* starts = nullptr;
    bool stopsItself = false;
    DotMatrix* linkedTo = nullptr;
    static inline std::string* trace = nullptr;

private:
    void note(const char* what)
    {
        if (trace)
            *trace += (trace->empty() ? "" : " ") + std::string(what) + str(GetName());
    }
};

FR_NODE_BEGIN(TestDMLayer, "TestDMLayer")
FR_NODE_END()

namespace {

using zztest::TestLogicEngine;

// A test engine that is a table: it keeps the subtitles switch.
class HostEngine : public TestLogicEngine, public DotMatrixHost {
public:
    using TestLogicEngine::TestLogicEngine;
};

// A table with its controller, its device and the stub layers A (50), B (40)
// and C (30) unless told otherwise, started and linked as the host does.
class ControllerTable {
public:
    explicit ControllerTable(int logicVersion = 10, int typeCheckLevel = 0,
                             const std::vector<std::pair<std::string, int>>& layers = {{"A", 50}, {"B", 40}, {"C", 30}},
                             bool withController = true)
        : engine(logicVersion, typeCheckLevel)
    {
        TestDMLayer::trace = &trace;
        if (withController)
            dmd = static_cast<DotMatrix*>(engine.add("DotMatrix", "dmd"));
        int column = 0;
        for (const auto& [name, priority] : layers) {
            FRTarget* node = engine.add("TestDMLayer", name);
            zztest::setLogicProperty(node, "Priority", std::to_string(priority).c_str());
            static_cast<TestDMLayer*>(node)->column = column++;
        }
        engine.Initialize();
        if (dmd) {
            dmd->SetDMD(&device);
            for (const auto& entry : layers)
                dmd->LinkInterface(layer(entry.first));
        }
        trace.clear();
    }
    ~ControllerTable() { TestDMLayer::trace = nullptr; }

    TestDMLayer* layer(const std::string& name) { return static_cast<TestDMLayer*>(engine.node(name)); }
    // The names of the running layers, in order.
    std::string order() const
    {
        std::string s;
        for (int i = 0; i < dmd->layers.GetCount(); ++i)
            s += (s.empty() ? "" : " ") + str(dmd->layers[i]->GetName());
        return s;
    }
    std::string current() const { return dmd->currentLayer ? str(dmd->currentLayer->GetName()) : "none"; }
    // Clears the trace, runs one frame and gives what it recorded.
    std::string frame()
    {
        trace.clear();
        dmd->Process();
        return trace;
    }

    HostEngine engine;
    DotMatrixDevice device;
    DotMatrix* dmd = nullptr;
    std::string trace;
};

class DotMatrixControllerTest : public dmdtest::DotMatrixTest {};

std::string hex(const Qv::u8* bytes, int count)
{
    std::string s;
    char b[3];
    for (int i = 0; i < count; ++i) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        s += b;
        if (i % 4 == 3 && i + 1 < count)
            s += (i % 16 == 15) ? " | " : " ";
    }
    return s;
}

TEST_F(DotMatrixControllerTest, PresetsHoldTheTabledColours)
{
    const char* const expected[dotMatrixPresetCount] = {
        "333300FF 000000D0 000000C8 000000C8 | 999900FF 333300D0 000000C8 333300C8 | "
        "FFFF00FF 999900D0 333300C8 999900C8",
        "330033FF 000000D0 000000C8 000000C8 | 990099FF 330033D0 000000C8 330033C8 | "
        "FF00FFFF 990099D0 330033C8 990099C8",
        "003333FF 000000D0 000000C8 000000C8 | 009999FF 003333D0 000000C8 003333C8 | "
        "00FFFFFF 009999D0 003333C8 009999C8",
        "003311FF 000000D0 000000C8 000000C8 | 009933FF 003311D0 000000C8 003311C8 | "
        "00FF66FF 009933D0 003311C8 009933C8",
        "111133FF 000000D0 000000C8 000000C8 | 333399FF 111133D0 000000C8 111133C8 | "
        "6666FFFF 333399D0 111133C8 333399C8",
        "331100FF 000000D0 000000C8 000000C8 | 993300FF 331100D0 000000C8 331100C8 | "
        "FF6600FF 993300D0 331100C8 993300C8",
        "113300FF 000000D0 000000C8 000000C8 | 339900FF 113300D0 000000C8 113300C8 | "
        "66FF00FF 339900D0 113300C8 339900C8",
        "331111FF 000000D0 000000C8 000000C8 | 993333FF 331111D0 000000C8 331111C8 | "
        "FF6666FF 993333D0 331111C8 993333C8",
    };
    for (int p = 0; p < dotMatrixPresetCount; ++p) {
        EXPECT_EQ(hex(DotMatrixColors[p], DotMatrixPalette::size), expected[p]) << "preset " << p;
        // The rule behind them: level L holds D_L, D_(L-1), D_(L-2), D_(L-1)
        // at alphas FF, D0, C8, C8, black below D0.
        for (int level = 0; level < 3; ++level) {
            const Qv::u8* shades = DotMatrixColors[p] + level * 16;
            const Qv::u8 alphas[4] = {0xFF, 0xD0, 0xC8, 0xC8};
            const int darker[4] = {0, 1, 2, 1};
            for (int s = 0; s < 4; ++s) {
                const int from = level - darker[s];
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(shades[s * 4 + c], from < 0 ? 0 : DotMatrixColors[p][from * 16 + c])
                        << "preset " << p << " level " << level << " shade " << s;
                EXPECT_EQ(shades[s * 4 + 3], alphas[s]);
            }
        }
    }
}

TEST_F(DotMatrixControllerTest, PaletteFollowsThePresetLimitedToTheTable)
{
    ControllerTable table(10, 0, {});
    ASSERT_NE(table.dmd->palette, nullptr);
    EXPECT_EQ(table.device.palette, table.dmd->palette);
    EXPECT_EQ(table.dmd->width, 128);
    EXPECT_EQ(table.dmd->height, 32);
    EXPECT_EQ(hex(table.dmd->palette->colours, 48), hex(DotMatrixColors[0], 48));
    const struct {
        int asked, preset;
    } cases[] = {{4, 4}, {-3, 0}, {12, 7}, {7, 7}, {0, 0}, {-2147483647 - 1, 0}, {2147483647, 7}};
    for (const auto& c : cases) {
        table.device.palette = nullptr;
        table.dmd->SetDMDPalette(c.asked);
        EXPECT_EQ(table.device.palette, table.dmd->palette) << c.asked;
        EXPECT_EQ(hex(table.dmd->palette->colours, 48), hex(DotMatrixColors[c.preset], 48)) << c.asked;
    }

    // Before the device is bound there is no palette to fill.
    zztest::TestLogicEngine engine;
    DotMatrix* unbound = static_cast<DotMatrix*>(engine.add("DotMatrix", "dmd"));
    unbound->SetDMDPalette(3);
    EXPECT_EQ(unbound->palette, nullptr);
}

// Which layers paint, in which order, and which claims, for A (50), B (40)
// and C (30) with chosen late painters and claims.
TEST_F(DotMatrixControllerTest, LayersPaintHighestFirstUpToTheClaimerAndLatePaintersAfter)
{
    struct Case {
        const char* name;
        int logicVersion; // 0: the same at 9 and 10
        const char* delayed;
        const char* claiming;
        const char* paints;
        const char* claimer;
    };
    const Case cases[] = {
        {"the lower one claims", 0, "", "B", "d:A d:B", "B"},
        {"nobody claims", 0, "", "", "d:A d:B d:C", "none"},
        {"the highest claims", 0, "", "ABC", "d:A", "A"},
        {"a late painter over the claimer below it", 0, "A", "B", "d:B d:A", "B"},
        {"a claiming late painter takes the display", 0, "A", "AB", "d:B d:A", "A"},
        {"late painters below the claimer are not collected", 0, "C", "AC", "d:A", "A"},
        {"two late painters at version 9", 9, "AB", "", "d:C d:A d:B", "none"},
        {"two late painters at version 10", 10, "AB", "", "d:C d:B d:A", "none"},
        {"the first claiming late painter at version 9", 9, "AB", "AB", "d:C d:A", "A"},
        {"the first claiming late painter at version 10", 10, "AB", "AB", "d:C d:B", "B"},
        {"only late painters, version 9", 9, "ABC", "", "d:A d:B d:C", "none"},
        {"only late painters, version 10", 10, "ABC", "C", "d:C", "C"},
    };
    for (const Case& c : cases)
        for (int version : {9, 10}) {
            if (c.logicVersion && c.logicVersion != version)
                continue;
            ControllerTable table(version);
            for (const char* name : {"A", "B", "C"}) {
                TestDMLayer* layer = table.layer(name);
                layer->delayedPaint = std::string(c.delayed).find(name[0]) != std::string::npos;
                layer->claims = std::string(c.claiming).find(name[0]) != std::string::npos;
                layer->On();
            }
            std::fill(table.device.presentBuffer, table.device.presentBuffer + 4096, Qv::u8(1));
            table.trace.clear();
            table.dmd->Process();
            EXPECT_EQ(table.trace, std::string("p:A p:B p:C ") + c.paints) << c.name << " at " << version;
            EXPECT_EQ(table.current(), c.claimer) << c.name << " at " << version;
            // Cleared first, then each painter's column.
            std::string painted;
            for (int x = 0; x < 3; ++x)
                painted += char('0' + table.device.presentBuffer[x]);
            std::string expectedColumns;
            for (const char* name : {"A", "B", "C"}) {
                const bool paints = std::string(c.paints).find(std::string("d:") + name) != std::string::npos;
                expectedColumns += paints ? '2' : '0';
            }
            EXPECT_EQ(painted, expectedColumns) << c.name << " at " << version;
            EXPECT_EQ(dmdtest::bufferArt(table.device.presentBuffer, 3, 0, 125, 32),
                      dmdtest::bufferArt(std::vector<Qv::u8>(4096, 0).data(), 3, 0, 125, 32));
        }
}

TEST_F(DotMatrixControllerTest, WithoutRunningLayersTheBufferIsClearedAndTheClaimerStays)
{
    ControllerTable table;
    table.layer("A")->claims = true;
    table.layer("A")->On();
    table.frame();
    EXPECT_EQ(table.current(), "A");
    table.layer("A")->Run = false;
    EXPECT_TRUE(table.dmd->RemoveLayer(table.layer("A")));
    EXPECT_FALSE(table.dmd->RemoveLayer(table.layer("A")));
    std::fill(table.device.presentBuffer, table.device.presentBuffer + 4096, Qv::u8(2));
    EXPECT_EQ(table.frame(), "");
    EXPECT_EQ(std::count(table.device.presentBuffer, table.device.presentBuffer + 4096, 0), 4096);
    EXPECT_EQ(table.current(), "A");
}

TEST_F(DotMatrixControllerTest, ALayerThatLosesTheDisplayIsClearedWhenItAsks)
{
    ControllerTable table;
    TestDMLayer* a = table.layer("A");
    TestDMLayer* b = table.layer("B");
    a->clearIfNotVisible = true;
    b->claims = true;
    a->On();
    b->On();
    struct Step {
        bool aClaims;
        bool bClears;
        const char* clears;
        const char* claimer;
    };
    const Step steps[] = {
        {true, false, "", "A"},   // A takes the display
        {false, false, "c:A", "B"}, // A loses it and asks to be cleared, once
        {false, false, "", "B"},  // B keeps it
        {true, false, "", "A"},   // B does not ask
        {false, true, "c:A", "B"},
        {true, true, "c:B", "A"},
    };
    int n = 0;
    for (const Step& s : steps) {
        a->claims = s.aClaims;
        b->clearIfNotVisible = s.bClears;
        std::string clears;
        const std::string trace = table.frame();
        for (size_t p = trace.find("c:"); p != std::string::npos; p = trace.find("c:", p + 1))
            clears += trace.substr(p, 3);
        EXPECT_EQ(clears, s.clears) << "frame " << n;
        EXPECT_EQ(table.current(), s.claimer) << "frame " << n;
        ++n;
    }

    // The engine's reset forgets the claimer: the next one is taken without
    // clearing the old.
    table.engine.Reset();
    EXPECT_EQ(table.current(), "none");
    a->claims = false;
    EXPECT_EQ(table.frame().find("c:"), std::string::npos);
    EXPECT_EQ(table.current(), "B");
}

TEST_F(DotMatrixControllerTest, ProcessingFollowsLayersStartedAndStoppedOnTheWay)
{
    {
        // A starts C, which lands after it: processed in the same pass. B
        // starts D above it: D works from the next frame on, and B, pushed
        // one place down, works a second time in this one.
        ControllerTable table(10, 0, {{"A", 50}, {"B", 40}, {"C", 30}, {"D", 60}});
        table.layer("A")->starts = table.layer("C");
        table.layer("B")->starts = table.layer("D");
        table.layer("A")->On();
        table.layer("B")->On();
        EXPECT_EQ(table.frame(), "p:A p:B p:B p:C d:D d:A d:B d:C");
        EXPECT_EQ(table.frame(), "p:D p:A p:B p:C d:D d:A d:B d:C");
    }
    {
        // B leaves during its own work: C, which moved into its place, misses
        // this frame's work and paints.
        ControllerTable table;
        for (const char* name : {"A", "B", "C"})
            table.layer(name)->On();
        table.layer("B")->stopsItself = true;
        EXPECT_EQ(table.frame(), "p:A p:B d:A d:C");
        EXPECT_EQ(table.frame(), "p:A p:C d:A d:C");
    }
}

TEST_F(DotMatrixControllerTest, LinkDumpSubtitlesAndNoDevice)
{
    ControllerTable table;
    EXPECT_EQ(table.layer("B")->linkedTo, table.dmd);
    table.layer("C")->On();
    table.layer("A")->On();
    table.dmd->Dump();
    EXPECT_EQ(table.trace, "u:A u:C");

    table.dmd->SetSubtitles(true);
    EXPECT_TRUE(table.engine.subtitles);
    table.dmd->SetSubtitles(false);
    EXPECT_FALSE(table.engine.subtitles);
    table.dmd->EnablePriorityCheck();
    EXPECT_EQ(table.order(), "A C");

    // A controller never bound to a device lets its layers work but paints
    // nothing; an engine that is no table keeps no subtitles.
    TestLogicEngine engine;
    DotMatrix* dmd = static_cast<DotMatrix*>(engine.add("DotMatrix", "dmd"));
    FRTarget* node = engine.add("TestDMLayer", "L");
    engine.Initialize();
    std::string trace;
    TestDMLayer::trace = &trace;
    static_cast<TestDMLayer*>(node)->claims = true;
    static_cast<TestDMLayer*>(node)->On();
    dmd->Process();
    dmd->DisplayInterfaces();
    dmd->SetSubtitles(true);
    dmd->SetDMD(nullptr);
    EXPECT_EQ(trace, "p:L");
    EXPECT_EQ(dmd->currentLayer, nullptr);
    TestDMLayer::trace = nullptr;
}

// --- the layer base

TEST_F(DotMatrixControllerTest, LayersJoinTheListOnceAtTheirSortedPlace)
{
    ControllerTable table(10, 0, {{"A", 50}, {"B", 40}, {"C", 30}, {"D", 40}, {"E", 40}, {"F", 70}});
    for (const char* name : {"C", "A", "B"})
        table.layer(name)->On();
    EXPECT_EQ(table.order(), "A B C");
    // At an equal priority the search meets, in front of it.
    table.layer("D")->On();
    EXPECT_EQ(table.order(), "A D B C");
    table.layer("E")->On();
    EXPECT_EQ(table.order(), "A E D B C");
    table.layer("F")->On();
    table.layer("F")->On();
    EXPECT_EQ(table.order(), "F A E D B C");
    EXPECT_TRUE(table.layer("F")->Run);
    EXPECT_TRUE(table.dmd->HasLayer(table.layer("F")));
}

TEST_F(DotMatrixControllerTest, PrioritiesAtBothTypeCheckLevels)
{
    for (int level : {0, 1}) {
        ControllerTable table(10, level);
        table.layer("A")->On();
        table.layer("B")->On();
        // A running layer moves at once; the slot cuts its value to int.
        EXPECT_TRUE(zztest::callInt(table.engine, "B", "setPriority", (1LL << 32) + 5 + 100));
        EXPECT_EQ(table.layer("B")->Priority, 105) << level;
        EXPECT_EQ(table.order(), "B A") << level;
        EXPECT_TRUE(zztest::callInt(table.engine, "B", "setPriority", (1LL << 32) + 5));
        EXPECT_EQ(table.layer("B")->Priority, 5) << level;
        EXPECT_EQ(table.order(), "A B") << level;
        // A stopped one only stores its value.
        table.layer("C")->SetPriority(99);
        EXPECT_EQ(table.layer("C")->Priority, 99) << level;
        EXPECT_EQ(table.order(), "A B") << level;
        table.layer("C")->On();
        EXPECT_EQ(table.order(), "C A B") << level;
        EXPECT_EQ(table.layer("C")->GetResetPriority(), 42);
        EXPECT_EQ(table.layer("C")->display, table.dmd);
    }
    // Without a controller a layer keeps its priority and never runs.
    for (int level : {0, 1}) {
        ControllerTable table(10, level, {{"A", 50}}, false);
        TestDMLayer* a = table.layer("A");
        EXPECT_EQ(a->display, nullptr);
        EXPECT_EQ(a->Priority, 50);
        a->SetPriority(7);
        EXPECT_EQ(a->Priority, 7);
        a->On();
        EXPECT_FALSE(a->Run);
        EXPECT_FALSE(a->PostLoad());
    }
}

TEST_F(DotMatrixControllerTest, AStoredStateBringsTheListInLineWithRun)
{
    for (int level : {0, 1}) {
        // Stored: A running at 45, B stopped, C running.
        ControllerTable stored(10, level);
        stored.layer("A")->On();
        stored.layer("C")->On();
        stored.layer("A")->SetPriority(45);
        ASSERT_EQ(stored.order(), "A C");
        const RCOReference<DataBuffer> state = zztest::storeLogicState(stored.engine);

        // Restored into a table where B runs and A does not.
        ControllerTable table(10, level);
        table.layer("B")->On();
        table.layer("C")->On();
        ASSERT_EQ(zztest::restoreLogicState(table.engine, state), zztest::LogicRestore::Restored);
        EXPECT_EQ(table.order(), "A C") << level;
        EXPECT_EQ(table.layer("A")->Priority, 45) << level;
        EXPECT_TRUE(table.layer("A")->Run);
        EXPECT_FALSE(table.layer("B")->Run);
        table.layer("C")->claims = true;
        EXPECT_EQ(table.frame(), "p:A p:C d:A d:C");
    }
}

TEST_F(DotMatrixControllerTest, NamesAndReferencesAsLogicFilesUseThem)
{
    TestLogicEngine engine(10, 2);
    DMInterfaceBase* base = static_cast<DMInterfaceBase*>(engine.add("DMInterfaceBase", "base"));
    ASSERT_NE(base, nullptr);
    ASSERT_NE(engine.add("DotMatrix", "dmd"), nullptr);
    std::string properties;
    for (const FRPropertyDesc& p : base->GetDesc()->m_Properties)
        properties += str(p.m_Name) + ":" +
                      std::to_string(p.m_Flags) + " ";
    EXPECT_EQ(properties,
              "Priority:3 Run:3 Owner:0 priorityDelta:0 userClearAllowed:0 stopProcess:0 delayedPaint:0 ");
    ASSERT_EQ(base->GetDesc()->m_Slots.getCount(), 1);
    EXPECT_EQ(str(base->GetSlot(0).m_Name), "setPriority");
    EXPECT_EQ(str(base->GetSlot(0).m_ArgType), "Qv::s64");
    EXPECT_EQ(base->GetDesc()->m_Signals.getCount(), 0);
    EXPECT_TRUE(base->stopProcess);
    EXPECT_FALSE(base->delayedPaint);
    EXPECT_TRUE(base->IsInstanceOf("StateHolder"));
    engine.Initialize();
    // The base paints nothing and claims nothing.
    EXPECT_FALSE(base->Display(nullptr));
    EXPECT_FALSE(base->IsEmpty());
    EXPECT_FALSE(base->ClearIfNotVisible());

    FRObjectPVPDMInterfaceBase provider;
    EXPECT_EQ(str(provider.GetDefinition(0)), "ObjectSelector(DMInterfaceBase,True)");
    EXPECT_EQ(str(provider.GetSignature()), "DMInterfaceBase");
    EXPECT_EQ(provider.ParseValue(&engine, "base"), base);
    // The controller is no layer: refused at type-check level 2.
    EXPECT_EQ(provider.ParseValue(&engine, "dmd"), nullptr);
    DMInterfaceBase* none = nullptr;
    EXPECT_EQ(str(provider.ToString(&engine, none)), "None");
    EXPECT_EQ(str(provider.ToString(&engine, base)), "base");
}

} // namespace
