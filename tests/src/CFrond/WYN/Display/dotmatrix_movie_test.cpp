// Movies: playback, loops, the state record and damaged movie files.
#include <gtest/gtest.h>

#include <climits>

#include "Process/PlatformLib/BlockAllocator.h"
#include "dmdtest.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "support/logcapture.h"

using dmdtest::art;
using dmdtest::Bytes;

namespace {

// Builds movies from files made in memory, moves them through time and list changes, and checks
// their position, loops, saved records and what is left of a damaged file. The two lists belong to
// the fixture: a movie receives both at construction and moves between them as it starts and
// stops, so a check looks at the playing flag and at both lists. A test starts a movie with
// playForward before it calls update. TearDown empties the lists.
class DotMatrixMovies : public dmdtest::DotMatrixTest {
protected:
    // Returns a stopped movie that the fixture's lists hold until TearDown, so a test must not
    // delete it.
    DotMatrixMovie& movie(int frames, float rate = 30)
    {
        auto* m = new (gameAllocator.allocate(sizeof(DotMatrixMovie))) DotMatrixMovie(m_playing, m_idle, rate);
        std::vector<DmdTool::Image> images;
        // The first dot of frame i is i & 3, so neighbouring frames differ: 0, 1, 2, 3, then 0
        // again.
        for (int i = 0; i < frames; ++i)
            images.push_back(dmdtest::dots(4, 1, {uint8_t(i & 3), 0, 0, 0}));
        dmdtest::loadFrom(*m, dmdtest::movieFile(images));
        return *m;
    }
    bool inList(const DmxProcessDump& list, const DotMatrixMovie& m) const
    {
        for (const DmxProcessDump::Node* n = list.head; n; n = n->next)
            if (n == &m)
                return true;
        return false;
    }
    // A movie left in both lists, or in neither, fails here even when its flag is right.
    void expectPlaying(const DotMatrixMovie& m, bool playing) const
    {
        EXPECT_EQ(m.playing, playing);
        EXPECT_EQ(inList(m_playing, m), playing);
        EXPECT_EQ(inList(m_idle, m), !playing);
    }
    void TearDown() override
    {
        // The movies go before the base TearDown, so that what the base fixture set up is still
        // there while they are destroyed.
        m_idle.liquidateNodes();
        m_playing.liquidateNodes();
        dmdtest::DotMatrixTest::TearDown();
    }

    DmxProcessDump m_playing;
    DmxProcessDump m_idle;
};

TEST_F(DotMatrixMovies, UpdateAdvancesLoopsAndStops)
{
    struct Case {
        const char* name;
        float start;
        float rate;
        // Both ends belong to the loop, so 2 to 5 is four frames long. loopCount is the number of
        // jumps left; a negative one goes on down instead of ending the loop.
        int loopStart, loopEnd, loopCount;
        std::vector<float> dts;
        float position;
        int loopCountAfter;
        bool playing;
        // The position cut to a whole number and held at the last frame, so position 12 shows
        // frame 9.
        int frame;
    };
    // At rate 30 each 0.1 adds 3, so four steps reach 12, past the 10 frames, and the movie stops;
    // exactly 10 does not stop it. A jump takes off the loop's length: 6.5 - 4 is 2.5. The endless
    // loop reaches 5.5, then makes 9.5 - 4 three times, with the count at -4. One step of 9 jumps
    // three times by 2 and ends at 3. A loop of length zero or less makes no jump, and its count
    // becomes 0.
    const Case cases[] = {
        {"rate 30, one step", 0, 30, 0, 0, 0, {0.1f}, 3, 0, true, 3},
        {"past the end stops", 0, 30, 0, 0, 0, {0.1f, 0.1f, 0.1f, 0.1f}, 12, 0, false, 9},
        {"exactly the frame count plays on", 0, 10, 0, 0, 0, {1.0f}, 10, 0, true, 9},
        {"one jump from 6.5", 6, 1, 2, 5, 1, {0.5f}, 2.5f, 0, true, 2},
        {"loop done, plays on", 6, 1, 2, 5, 1, {0.5f, 4.0f}, 6.5f, 0, true, 6},
        {"endless loop", 0, 10, 2, 5, -1, {0.55f, 0.4f, 0.4f, 0.4f}, 5.5f, -4, true, 5},
        {"at most three jumps in one step", 0, 1, 0, 1, 3, {9.0f}, 3.0f, 0, true, 3},
        {"a loop that starts after its end finishes", 0, 1, 10, 0, -1, {1.5f}, 1.5f, 0, true, 1},
        {"a loop that starts at its end + 1 finishes", 0, 1, 3, 2, 2, {3.25f}, 3.25f, 0, true, 3},
    };
    for (const Case& c : cases) {
        DotMatrixMovie& m = movie(10, c.rate);
        m.playForward(0);
        // Set after playForward(0), which would put the position back to 0.
        m.position = c.start;
        m.loopStart = c.loopStart;
        m.loopEnd = c.loopEnd;
        m.loopCount = c.loopCount;
        for (float dt : c.dts)
            m.update(dt);
        EXPECT_FLOAT_EQ(m.position, c.position) << c.name;
        EXPECT_EQ(m.loopCount, c.loopCountAfter) << c.name;
        expectPlaying(m, c.playing);
        EXPECT_EQ(m.currentFrameIndex(), c.frame) << c.name;
        EXPECT_EQ(m.currentFrame(), &m.frames[c.frame]) << c.name;
    }
}

TEST_F(DotMatrixMovies, PlayForwardResetAndStopMoveBetweenTheLists)
{
    DotMatrixMovie& m = movie(10, -25);
    DotMatrixMovie& other = movie(3);
    expectPlaying(m, false);
    // The other movie plays first, so m joins and leaves a list that is in use, and the other one
    // must stay in it.
    other.playForward(0);
    m.playForward(5);
    expectPlaying(m, true);
    EXPECT_EQ(m.position, 5);
    EXPECT_EQ(m.rate, 25);
    // On a playing movie only the position moves.
    m.playForward(7);
    expectPlaying(m, true);
    EXPECT_EQ(m.position, 7);
    m.rate = -3;
    m.reset();
    EXPECT_EQ(m.position, 0);
    EXPECT_EQ(m.rate, 3);
    expectPlaying(m, true);
    m.stop();
    expectPlaying(m, false);
    expectPlaying(other, true);
    // Stopping a movie that is already idle leaves it in the idle list.
    m.stop();
    expectPlaying(m, false);
}

TEST_F(DotMatrixMovies, AMovieWithoutFramesShowsNothing)
{
    DotMatrixMovie& m = movie(0);
    // Without frames there is no valid index, so the answers are -1 and null even while it plays.
    // The first update moves to 3, past a count of 0, and stops it.
    m.playForward(0);
    EXPECT_EQ(m.currentFrameIndex(), -1);
    EXPECT_EQ(m.currentFrame(), nullptr);
    m.update(0.1f);
    expectPlaying(m, false);
}

TEST_F(DotMatrixMovies, StateRecordsHoldWhatIsSet)
{
    DotMatrixMovie& m = movie(10, 25);
    // The length is given because the record holds zero bytes, where a plain C string would end.
    EXPECT_EQ(dmdtest::savedState(m), std::string("\x04\x41\xC8\x00\x00", 5));
    m.playForward(2);
    m.position = 2.5f;
    m.loopStart = 1;
    m.loopEnd = -2;
    m.loopCount = -1;
    const std::string full("\x0F\x40\x20\x00\x00\x41\xC8\x00\x00\x00\x00\x00\x01\xFF\xFF\xFF\xFE\xFF\xFF\xFF\xFF", 21);
    EXPECT_EQ(dmdtest::savedState(m), full);

    // Restored into a stopped movie with other values: it plays again.
    DotMatrixMovie& copy = movie(10, 7);
    // A value that the record has to overwrite with -2.
    copy.loopEnd = 9;
    Qv::MemoryInputStream in(full.data(), Qv::s32(full.size()));
    EXPECT_TRUE(copy.loadState(in));
    EXPECT_EQ(copy.position, 2.5f);
    EXPECT_EQ(copy.rate, 25);
    EXPECT_EQ(copy.loopStart, 1);
    EXPECT_EQ(copy.loopEnd, -2);
    EXPECT_EQ(copy.loopCount, -1);
    expectPlaying(copy, true);

    // Absent fields come back as 0, and the movie stops.
    Qv::MemoryInputStream stopped("\x00", 1);
    EXPECT_TRUE(copy.loadState(stopped));
    EXPECT_EQ(copy.position, 0);
    EXPECT_EQ(copy.rate, 0);
    EXPECT_EQ(copy.loopStart, 0);
    EXPECT_EQ(copy.loopEnd, 0);
    EXPECT_EQ(copy.loopCount, 0);
    expectPlaying(copy, false);

    // A record cut short changes nothing.
    for (size_t length = 0; length < full.size(); ++length) {
        // Lengths 0 to 20 are tried. The full record would set the rate to 25 and start the movie,
        // so loadState must have read all of it before it applies any field.
        Qv::MemoryInputStream cut(full.data(), Qv::s32(length));
        EXPECT_FALSE(copy.loadState(cut)) << length;
        EXPECT_EQ(copy.rate, 0) << length;
        expectPlaying(copy, false);
    }
}

TEST_F(DotMatrixMovies, MovieFilesThatEndEarlyKeepTheirWholeFrames)
{
    const Bytes whole = dmdtest::movieFile({art({"####"}), art({"#+o.", "...."}), art({"++++"})});
    // Frame records end at 2 + 5, + 6, + 5.
    const size_t ends[] = {7, 13, 18};
    ASSERT_EQ(whole.size(), ends[2]);
    // The full length is left out, so each file here is damaged, even one cut at 13, right behind
    // the second frame. An empty file is logged too.
    for (size_t length = 0; length < whole.size(); ++length) {
        zztest::LogCapture log(log_dotmatrix);
        auto* m = new (gameAllocator.allocate(sizeof(DotMatrixMovie))) DotMatrixMovie(m_playing, m_idle, -5);
        dmdtest::loadFrom(*m, Bytes(whole.begin(), whole.begin() + long(length)), "cut.dmv");
        int frames = 0;
        // A frame counts once its last byte is there: length 12 gives 1 frame, 13 gives 2.
        for (size_t e : ends)
            frames += length >= e ? 1 : 0;
        EXPECT_EQ(m->frameCount, frames) << length;
        EXPECT_EQ(m->rate, 5) << length;
        EXPECT_EQ(log.countContaining("cut.dmv: damaged"), 1) << length;
    }
    // The first two bytes now announce more frames than follow, and the three real ones are kept.
    // The single frame of hugeFrame is larger than the bytes behind it, so none is kept.
    Bytes moreFrames = whole;
    moreFrames[0] = 0xFF;
    moreFrames[1] = 0xFF;
    const Bytes hugeFrame = {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
    const std::pair<Bytes, int> damaged[] = {{moreFrames, 3}, {hugeFrame, 0}};
    for (const auto& [bytes, frames] : damaged) {
        zztest::LogCapture log(log_dotmatrix);
        auto* m = new (gameAllocator.allocate(sizeof(DotMatrixMovie))) DotMatrixMovie(m_playing, m_idle, 5);
        dmdtest::loadFrom(*m, bytes, "big.dmv");
        EXPECT_EQ(m->frameCount, frames);
        EXPECT_EQ(log.countContaining("big.dmv: damaged"), 1);
    }
}

} // namespace
