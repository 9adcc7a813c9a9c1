// Animations: the frame rate by platform, the movie made on the table's
// device, the length after loading and what ReInit writes into the movie,
// the layers that hold an animation, and the providers of references to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/DotMatrix.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "game_flow.h"
#include "dmdanimationtable.h"
#include "dmdtest.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_misc.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "support/logcapture.h"
#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"

namespace {

using dmdtest::AnimationTable;
using dmdtest::PlatformEngine;

// Adds nothing to the shared fixture; deriving from it only gives these tests their own suite
// name.
class DotmatrixAnimationTest : public dmdtest::DotMatrixTest {};

TEST_F(DotmatrixAnimationTest, LengthAndReInitCases)
{
    struct Case {
        const char* name;
        int platform;
        // Name and value pairs set on the animation before it loads; an empty list leaves the 30
        // frames at 15 per second.
        std::vector<std::pair<const char*, const char*>> properties;
        // The rate the movie should end up with, which can differ from the declared 15, and the
        // resulting length in seconds.
        float rate;
        float length;
        // The movie's loop fields after ReInit.
        int loopStart, loopEnd, loopCount;
    };
    // Without a loop the length is frames over rate plus a positive hold: 30 / 15 + 0.5 = 2.5. The
    // hold becomes a loop on last frame 29, its count cut to a whole number: 0.5 * 15 = 7.5 gives
    // 7. With a loop the lengths follow (30 - start + count * (stop - start + 1)) / 15, so 10..19
    // twice is (20 + 2 * 10) / 15, and the hold is ignored. The length uses the start as given and
    // takes a stop of -1 as 30, while the movie gets both limited to 29. An endless loop counts as
    // 1.0e8 seconds. The huge count keeps its size in the length, but its low 32 bits reach the
    // movie as -1.
    const Case cases[] = {
        {"30 frames at 15", 7, {}, 15, 2.0f, 0, 0, 0},
        {"hold half a second", 7, {{"more_length", "0.5"}}, 15, 2.5f, 29, 29, 7},
        {"apple rate on a phone", 6, {{"apple_fps", "30"}}, 30, 1.0f, 0, 0, 0},
        {"apple rate on a tablet", 7, {{"apple_fps", "30"}}, 15, 2.0f, 0, 0, 0},
        {"android and ctr rates elsewhere", 6, {{"android_fps", "30"}, {"ctr_fps", "60"}}, 15, 2.0f, 0, 0, 0},
        {"non-positive own rate", 6, {{"apple_fps", "0"}}, 15, 2.0f, 0, 0, 0},
        {"loop 10..19 twice", 7, {{"loop_start", "10"}, {"loop_stop", "19"}, {"loop_count", "2"}}, 15,
         40.0f / 15.0f, 10, 19, 2},
        {"loop to the last frame", 7, {{"loop_start", "10"}, {"loop_stop", "-1"}, {"loop_count", "2"}}, 15,
         62.0f / 15.0f, 10, 29, 2},
        {"start past the end", 7, {{"loop_start", "40"}, {"loop_stop", "19"}, {"loop_count", "1"}}, 15,
         (-10.0f + 1 * -20.0f) / 15.0f, 29, 19, 1},
        {"loop without end", 7, {{"loop_start", "10"}, {"loop_stop", "19"}, {"loop_count", "-1"}}, 15, 1.0e8f, 10,
         19, -1},
        {"start without count", 7, {{"loop_start", "10"}}, 15, 1.0e8f, 10, 0, 0},
        {"loop over the hold", 7, {{"more_length", "0.5"}, {"loop_start", "10"}, {"loop_stop", "19"}, {"loop_count", "2"}},
         15, 40.0f / 15.0f, 10, 19, 2},
        {"negative hold", 7, {{"more_length", "-0.5"}}, 15, 2.0f, 29, 29, -7},
        {"huge count", 7, {{"loop_start", "0"}, {"loop_stop", "0"}, {"loop_count", "9223372036854775807"}}, 15,
         float((30.0 + 9223372036854775807.0) / 15.0), 0, 0, -1},
    };
    for (const Case& c : cases) {
        AnimationTable table(c.platform, c.properties);
        DotmatrixAnimation& anim = *table.anim;
        ASSERT_NE(anim.movie, nullptr) << c.name;
        EXPECT_EQ(anim.movie->rate, c.rate) << c.name;
        // The declared rate stays at 15 even where a platform rate drives the movie.
        EXPECT_EQ(anim.declaredFps, 15.0f) << c.name;
        EXPECT_EQ(anim.frameCount, 30) << c.name;
        EXPECT_FLOAT_EQ(anim.length, c.length) << c.name;
        // Any value other than -1 will do here, so that the check after ReInit proves the held
        // frame was released.
        anim.LockedFrame = 5;
        anim.ReInit();
        EXPECT_EQ(anim.LockedFrame, -1) << c.name;
        EXPECT_EQ(anim.movie->loopStart, c.loopStart) << c.name;
        EXPECT_EQ(anim.movie->loopEnd, c.loopEnd) << c.name;
        EXPECT_EQ(anim.movie->loopCount, c.loopCount) << c.name;
    }
}

TEST_F(DotmatrixAnimationTest, NonPositiveRateIsReportedAndGivesNoLength)
{
    // The capture has to exist before the table, because the message is logged while the table is
    // being set up.
    zztest::LogCapture log(log_dotmatrix);
    AnimationTable table(7, {{"fps", "0"}});
    EXPECT_EQ(table.anim->length, 0.0f);
    EXPECT_EQ(log.countContaining("anim: the frame rate"), 1);
    // A movie is still made at rate 0, so ReInit has one to write to and must leave it without a
    // loop.
    table.anim->ReInit();
    EXPECT_EQ(table.anim->movie->loopCount, 0);
}

TEST_F(DotmatrixAnimationTest, WithoutControllerThereIsNoMovie)
{
    // Only the animation is added to this engine, so no controller can supply a device to make the
    // movie on.
    PlatformEngine engine(7);
    auto* anim = static_cast<DotmatrixAnimation*>(engine.add("DotmatrixAnimation", "anim"));
    anim->AddToLoadRepository();
    engine.Initialize();
    EXPECT_EQ(anim->movie, nullptr);
    EXPECT_EQ(anim->length, 0.0f);
    // ReInit has to cope with a null movie and still release the held frame.
    anim->ReInit();
    EXPECT_EQ(anim->LockedFrame, -1);
}

TEST_F(DotmatrixAnimationTest, LayersAreKeptOnceAndOnlyTheHeldFrameIsSaved)
{
    AnimationTable table(7, {});
    DMInterfaceBase* a = static_cast<DMInterfaceBase*>(table.engine.add("DMInterfaceBase", "a", true));
    DMInterfaceBase* b = static_cast<DMInterfaceBase*>(table.engine.add("DMInterfaceBase", "b", true));
    table.anim->AddDMI(a);
    table.anim->AddDMI(b);
    // Adding a layer a second time neither grows the list nor moves the layer: a keeps index 0 and
    // b index 1.
    table.anim->AddDMI(a);
    ASSERT_EQ(table.anim->layers.getCount(), 2);
    EXPECT_EQ(table.anim->layers[0], a);
    EXPECT_EQ(table.anim->layers[1], b);
    // The first saved property has index 1 in the property table, and the next check shows that
    // this index belongs to LockedFrame.
    EXPECT_EQ(table.anim->GetSerializableProprtyNum(0), 1);
    EXPECT_EQ(table.anim->FindProperty("LockedFrame"), 1);

    // References: the node's name, its table index in the stored state.
    FRObjectPVPDotmatrixAnimation reference;
    EXPECT_EQ(std::string(reference.GetSignature().GetText()), "DotmatrixAnimation");
    const FRStr definition = reference.GetDefinition(0);
    EXPECT_EQ(std::string(definition.GetText(), definition.GetLength()), "ObjectSelector(DotmatrixAnimation,True)");
    DotmatrixAnimation* value = table.anim;
    const FRStr name = reference.ToString(&table.engine, value);
    EXPECT_EQ(std::string(name.GetText(), name.GetLength()), "anim");
    RCOReference<DataBuffer> buffer(new DataBuffer(8));
    DataBufferIOHandler out(buffer);
    reference.SaveValue(out, value, 0);
    // A second handler on the same buffer reads back what the first one wrote.
    DataBufferIOHandler in(buffer);
    // Starts as null, so a match with the table's animation can only come from LoadValue resolving
    // the stored reference through the engine.
    DotmatrixAnimation* loaded = nullptr;
    reference.LoadValue(&table.engine, in, loaded, 0);
    EXPECT_EQ(loaded, table.anim);
    // A layer is no animation.
    EXPECT_EQ(reference.ParseValue(&table.engine, "a"), nullptr);
    // This provider is a separate type from the one above and answers with a selector that takes
    // no class name.
    FRDotmatrixAnimationPVP file;
    const FRStr selector = file.GetDefinition(0);
    EXPECT_EQ(std::string(selector.GetText(), selector.GetLength()), "DotmatrixAnimationSelector()");
}

} // namespace
