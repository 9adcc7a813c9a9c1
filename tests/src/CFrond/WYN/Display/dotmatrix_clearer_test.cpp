// The display clearer on the classic layer's test table: the arms, the
// painting order with layers that allow a clear or not, with and without
// passing over the others, a layer that stops the painting, and a
// render-driven layer that stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/DotMatrixClearer.h"
#include "CFrond/WYN/DotMatrixRenderLayer.h"
#include "dmdlayertable.h"

using namespace dmdtest;

namespace {

// Classic layers Other (30), Layer (25) and L3 (20) each showing an
// animation through the events A, B and C; the clearer "cl"; the settings
// given.
std::vector<std::string> clearerTable(const std::vector<std::string>& more)
{
    std::vector<std::string> lines = {"l3 = DMInterface('L3')", "l3.priorityDelta = 20", "cl = DotMatrixClearer('Cl')",
                                      "other.stopProcess = False", "layer.stopProcess = False",
                                      "l3.stopProcess = False"};
    const char* events[][2] = {{"A", "other"}, {"B", "layer"}, {"C", "l3"}};
    for (const auto& e : events) {
        const std::string id = std::string("e") + e[0];
        for (const std::string& line : {id + " = Event('" + e[0] + "')", id + ".target = " + e[1],
                                        id + ".animation = anim", id + ".OnlyShowIfAvailable = False"})
            lines.push_back(line);
    }
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// The classic layers that still show something, in painting order.
std::string showing(Table& t)
{
    std::string names;
    for (const char* id : {"other", "layer", "l3"}) {
        auto* layer = static_cast<DMInterface*>(t.host.node(id));
        if (!layer->IsEmpty())
            names += (names.empty() ? "" : " ") + std::string(layer->GetName().GetText());
    }
    return names;
}

void showAll(Table& t)
{
    for (const char* e : {"A", "B", "C"})
        t.call(e);
}

} // namespace

class DotMatrixClearerTest : public DotMatrixLayerTest {};

TEST_F(DotMatrixClearerTest, ClearsInPaintingOrderUpToAStop)
{
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        const char* left;
    } cases[] = {
        {"not allowed stops", {"other.userClearAllowed = True", "l3.userClearAllowed = True"}, "Layer L3"},
        {"passed over",
         {"other.userClearAllowed = True", "l3.userClearAllowed = True", "cl.ignore_unclearable_background_interfaces = True"},
         "Layer"},
        {"stopProcess ends the clear",
         {"other.userClearAllowed = True", "other.stopProcess = True", "layer.userClearAllowed = True",
          "l3.userClearAllowed = True"},
         "Layer L3"},
        {"all allowed", {"other.userClearAllowed = True", "layer.userClearAllowed = True", "l3.userClearAllowed = True"},
         ""},
        // A render layer that allows a clear stays on the list, and its
        // stopProcess still ends the clear.
        {"render layer",
         {"ding = DMING('Ding')", "ding.priorityDelta = 90", "ding.userClearAllowed = True",
          "other.userClearAllowed = True"},
         "Other Layer L3"},
    };
    for (const Case& c : cases) {
        Table t(clearerTable(c.settings));
        ASSERT_TRUE(t.ok) << c.name;
        if (auto* ding = static_cast<DMING*>(t.host.node("ding")))
            ding->OnsetOn();
        showAll(t);
        EXPECT_TRUE(zztest::call(t.host, "cl", "clear"));
        EXPECT_EQ(showing(t), c.left) << c.name;
        if (auto* ding = static_cast<DMING*>(t.host.node("ding"))) {
            EXPECT_TRUE(t.host.dmd->HasLayer(ding));
        }
    }
}

TEST_F(DotMatrixClearerTest, ArmsClearWhenBothAreUp)
{
    Table t(clearerTable({"other.userClearAllowed = True", "layer.userClearAllowed = True",
                          "l3.userClearAllowed = True"}));
    ASSERT_TRUE(t.ok);
    auto* cl = static_cast<DotMatrixClearer*>(t.host.node("cl"));
    showAll(t);
    zztest::call(t.host, "cl", "arm_2_up");
    EXPECT_EQ(showing(t), "Other Layer L3");
    zztest::call(t.host, "cl", "arm_2_down");
    zztest::call(t.host, "cl", "arm_1_up");
    EXPECT_EQ(showing(t), "Other Layer L3");
    zztest::call(t.host, "cl", "arm_2_up");
    EXPECT_EQ(showing(t), "");
    // Both up: every further up clears again.
    showAll(t);
    zztest::call(t.host, "cl", "arm_1_up");
    EXPECT_EQ(showing(t), "");
    showAll(t);
    zztest::call(t.host, "cl", "arm_2_up");
    EXPECT_EQ(showing(t), "");
    EXPECT_TRUE(cl->State1 && cl->State2);
    t.host.Reset();
    EXPECT_FALSE(cl->State1);
    EXPECT_FALSE(cl->State2);
}
