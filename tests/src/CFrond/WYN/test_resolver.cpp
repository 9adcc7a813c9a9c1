// Resolvers driving a toy through a mechanics controller of the same game
// mode, on the test table with in-memory clips: routes step by step on clip
// ends, one possibility played from its start, no route, goals changed
// while a step plays, the pauser's continue, a reset, and toy states or
// possibility numbers that no possibility has.
#include <gtest/gtest.h>

#include "CFrond/Common/FRResource.h"
#include "CFrond/WYN/Mechanics.h"
#include "CFrond/WYN/Resolver.h"
#include "CFrond/WYN/animation_player.h"
#include "toytest.h"

namespace {

using toytest::ToyTable;

// The toy "t" of four clips of 0.2 s, read by the resolver "r" over A = 0,
// B = 1, C = 2 and D = 3 as A-B, B-C, C-A and D-A; the toy starts in C-A,
// so the resolver in A. The controller "c" of the game mode "M" plays what
// the resolver asks for and tells it of each arrival; "P" pauses and
// continues the resolver too.
std::vector<std::string> resolverLogic(const std::vector<std::string>& extra = {})
{
    std::vector<std::string> lines = toytest::toyLines("MechanicsX4", 4);
    lines.push_back("t.state = 2");
    const int moves[4][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 0}};
    lines.push_back("M = ResourceOwner('Mode')");
    lines.push_back("P = ResourceOwner('Pauser')");
    lines.push_back("r = AbstractResolver_4('Resolver')");
    lines.push_back("r.mechanics = t");
    lines.push_back("r.Owner = M");
    lines.push_back("r.PauserOwner = P");
    for (int i = 0; i < 4; ++i) {
        const std::string p = "r.possibility_" + std::to_string(i);
        lines.push_back(p + "_START_state = " + std::to_string(moves[i][0]));
        lines.push_back(p + "_END_state = " + std::to_string(moves[i][1]));
    }
    lines.push_back("c = MechanicsControllerX4('Controller')");
    lines.push_back("c.Resource = t");
    lines.push_back("c.Owner = M");
    toytest::addTappedLink(lines, "r", "goState", "c", "enterState");
    toytest::addTappedLink(lines, "r", "rewindState", "c", "rewind");
    toytest::addTappedLink(lines, "r", "rewindState_withBlend", "c", "rewind_withBlend");
    lines.push_back("c.connect('stateReached', r, '_stateReached')");
    for (const char* signal : {"stateReached", "stateReady", "clipPlayed"})
        toytest::addProbe(lines, "r", signal, "int");
    toytest::addProbe(lines, "r", "noWay", "void");
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

struct ResolverTable : ToyTable {
    explicit ResolverTable(const std::vector<std::string>& extra = {})
        : ToyTable(resolverLogic(extra), toytest::stateClips(4))
    {
        EXPECT_TRUE(loaded);
        resolver = static_cast<SemiAbstractResolver_*>(host.node("r"));
        EXPECT_TRUE(call("M", "activate"));
    }
    // Runs until the toy rests and reports what was heard.
    std::string settled()
    {
        EXPECT_TRUE(settle());
        return heard();
    }
    SemiAbstractResolver_* resolver = nullptr;
};

TEST(ElementsResolver, AChainIsPlayedStepByStepOnClipEnds)
{
    ResolverTable t;
    EXPECT_EQ(t.resolver->State(), 0);
    EXPECT_EQ(t.resolver->goal, 0);
    EXPECT_EQ(t.resolver->clip, -1);
    EXPECT_TRUE(t.callInt("r", "enterState", 2));
    EXPECT_EQ(t.heard(), "r.goState(0)");
    EXPECT_TRUE(t.stepUntil([&] { return t.resolver->MechanicsState() == 1; }));
    EXPECT_EQ(t.heard(), "r.goState(1)");
    EXPECT_EQ(t.settled(), "r.stateReached(2), r.stateReady(2)");
    EXPECT_EQ(t.resolver->State(), 2);
    // Asked for where it stands: ready at once.
    EXPECT_TRUE(t.callInt("r", "enterState", 2));
    EXPECT_EQ(t.heard(), "r.stateReady(2)");
}

TEST(ElementsResolver, APossibilityIsPlayedFromItsStart)
{
    ResolverTable t;
    // At A, the start of A-B: replayed at once.
    EXPECT_TRUE(t.callInt("r", "playClip", 0));
    EXPECT_EQ(t.heard(), "r.rewindState(0)");
    EXPECT_EQ(t.settled(), "r.clipPlayed(0), r.stateReached(1), r.stateReady(1)");
    EXPECT_EQ(t.resolver->clip, 0);
    // From B, C-A is played after B-C.
    EXPECT_TRUE(t.callInt("r", "playClip", 2));
    EXPECT_EQ(t.heard(), "r.goState(1)");
    // Arrived at C, the start of C-A: reported, and the clip asked for.
    EXPECT_TRUE(t.stepUntil([&] { return t.resolver->MechanicsState() == 2; }));
    EXPECT_EQ(t.heard(), "r.rewindState(2), r.stateReached(2), r.stateReady(2)");
    EXPECT_EQ(t.settled(), "r.clipPlayed(2), r.stateReached(0), r.stateReady(0)");
    // Blended at once, wherever the toy stands.
    EXPECT_TRUE(t.callInt("r", "instant_playClip_withBlend", 1));
    EXPECT_EQ(t.heard(), "r.rewindState_withBlend(1)");
    EXPECT_EQ(t.resolver->goal, 2);
}

TEST(ElementsResolver, NoRouteIsNoWay)
{
    ResolverTable t;
    EXPECT_TRUE(t.callInt("r", "enterState", 3));
    EXPECT_EQ(t.heard(), "r.noWay()");
    EXPECT_FALSE(t.toy().Changeing());
    EXPECT_TRUE(t.callInt("r", "enterState", 9));
    EXPECT_EQ(t.heard(), "r.noWay()");
    // No possibility 4 (nor -1): nothing changes.
    for (long long possibility : {4LL, -1LL}) {
        EXPECT_TRUE(t.callInt("r", "playClip", possibility));
        EXPECT_TRUE(t.callInt("r", "instant_playClip_withBlend", possibility));
        EXPECT_EQ(t.heard(), "r.noWay(), r.noWay()");
        EXPECT_EQ(t.resolver->clip, -1);
        EXPECT_EQ(t.resolver->goal, 9);
    }
}

TEST(ElementsResolver, ANewGoalWhileAStepPlaysRoutesOnFromWhereItEnds)
{
    ResolverTable t;
    EXPECT_TRUE(t.callInt("r", "enterState", 2));
    EXPECT_EQ(t.heard(), "r.goState(0)");
    t.host.step(2);
    // The step A-B plays on a route to C; the new goal waits for its end.
    EXPECT_TRUE(t.callInt("r", "enterState", 0));
    EXPECT_EQ(t.heard(), "");
    EXPECT_EQ(t.settled(), "r.goState(1), r.goState(2), r.stateReached(0), r.stateReady(0)");
}

TEST(ElementsResolver, ANewGoalWhenTheStepPlayingEndsTheRouteIsRoutedAtOnce)
{
    ResolverTable t;
    EXPECT_TRUE(t.callInt("r", "enterState", 1));
    EXPECT_EQ(t.heard(), "r.goState(0)");
    t.host.step(2);
    // The resolver stands in B as soon as A-B starts: the next step is asked
    // for now, and the controller queues it until the toy arrives.
    EXPECT_TRUE(t.callInt("r", "enterState", 0));
    EXPECT_EQ(t.heard(), "r.goState(1)");
    EXPECT_EQ(t.settled(), "r.goState(1), r.goState(2), r.stateReached(0), r.stateReady(0)");
}

TEST(ElementsResolver, ThePauserContinuesTheRouteAndAResetReturnsTheGoal)
{
    ResolverTable t;
    EXPECT_TRUE(t.call("P", "activate"));
    t.resolver->goal = 1;
    auto* pauser = static_cast<FRResourceOwner*>(t.host.node("P"));
    pauser->Pause(false);
    EXPECT_EQ(t.heard(), "");
    pauser->Continue();
    EXPECT_EQ(t.heard(), "r.goState(0)");
    EXPECT_TRUE(t.settle());
    t.host.Reset();
    EXPECT_EQ(t.resolver->goal, 0);
    EXPECT_EQ(t.resolver->clip, -1);
    EXPECT_EQ(t.resolver->State(), 0);
}

TEST(ElementsResolver, AToyStateNoPossibilityEndsInRoutesNowhere)
{
    ResolverTable t;
    // A state of the toy beyond the possibilities (as a stored state may
    // give it).
    t.toy().SetStateValue(3);
    t.resolver->goal = 1;
    EXPECT_EQ(t.resolver->State(), 0);
    t.toy().SetStateValue(7);
    EXPECT_EQ(t.resolver->State(), -1);
    EXPECT_TRUE(t.callInt("r", "enterState", 2));
    EXPECT_EQ(t.heard(), "r.noWay()");
    EXPECT_EQ(t.resolver->goal, 1);
}

TEST(ElementsResolver, WithoutItsToyItDoesNothing)
{
    ToyTable t({"r = AbstractResolver_2('Lonely')", "n = LogicProbe('noWay')", "r.connect('noWay', n, 'void')"},
               toytest::stateClips(1));
    ASSERT_TRUE(t.loaded);
    EXPECT_EQ(t.capture.countContaining("no \"mechanics\" is set"), 1);
    auto* resolver = static_cast<SemiAbstractResolver_*>(t.host.node("r"));
    EXPECT_EQ(resolver->specialSolution, nullptr);
    for (const char* slot : {"enterState", "playClip", "instant_playClip_withBlend"})
        EXPECT_TRUE(t.callInt("r", slot, 1));
    EXPECT_TRUE(t.call("r", "_stateReached"));
    EXPECT_EQ(t.heard(), "");
    EXPECT_EQ(resolver->State(), -1);
}

TEST(ElementsResolver, ThePossibilitiesArePairedInTheTypesOrder)
{
    ResolverTable t;
    const int start = t.resolver->FindProperty("possibility_5_START_state");
    ASSERT_GE(start, 0);
    EXPECT_TRUE(t.resolver->GetProperty(static_cast<unsigned>(start + 1)).m_Name == "possibility_5_END_state");
    EXPECT_TRUE(t.resolver->GetProperty(static_cast<unsigned>(start + 2)).m_Name == "possibility_6_START_state");
}

} // namespace
