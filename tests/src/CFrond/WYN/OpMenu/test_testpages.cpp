// The menu's test pages: the sound tester with a recording sound manager,
// the animation tester's names, order, play and cue, the flasher and lamp
// testers on lamps whose powers are followed frame by frame, empty lists,
// and the pages drawn in the sample table's small font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "src/CFrond/WYN/Display/dmdtest.h"
#include "../Play/lamptable.h"
#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/WYN/DotmatrixAnimation.h"
#include "CFrond/WYN/FRFont.h"
#include "CFrond/WYN/OpMenu/GUIPages.h"
#include "CFrond/WYN/OpMenu/TestPages.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "menutest.h"
#include "play_table.h"
#include "support/logic/logicinterface.h"
#include "support/testsupport.h"

using menutest::joined;
using menutest::kBack;
using menutest::kEnter;
using menutest::kLeft;
using menutest::kRight;
using menutest::MenuTable;
using menutest::nameOf;
using menutest::pageLog;
using menutest::RecordingSfx;
using menutest::soundLog;

namespace {

using TesterTable = menutest::OpenMenuTable;

// Names come in the tester's own list order, so one comparison checks which samples were taken and
// how they are ordered.
std::vector<std::string> sampleNames(const GUISoundTester& tester)
{
    std::vector<std::string> names;
    for (const SampleBase* s : tester.samples)
        names.push_back(nameOf(s));
    return names;
}

} // namespace

TEST(TestPages, TheSoundTesterPlaysTheTestableSamples)
{
    RecordingSfx sfx;
    // s3 drops out of the list through skipTest and s4 through efx = False. s5 has no wave but is
    // still listed, which gives the page an entry that cannot sound.
    TesterTable t({"p = GUISoundTester('Sounds')", "om.connect('Childs', p, 'parent')",
                   "s1 = Sample('Ramps.Left')", "s1.sample = 'ramp_left'", "s1.vol = 0.5", "s2 = Sample('Bell')",
                   "s2.sample = 'bell'", "s3 = Sample('Skipped')", "s3.sample = 'skipped'", "s3.skipTest = True",
                   "s4 = Sample('Thump')", "s4.sample = 'thump'", "s4.efx = False", "s5 = Sample('Silent')",
                   "s5.sample = 'missing'"});
    GUISoundTester& tester = *t.node<GUISoundTester>("p");
    ASSERT_EQ(t.menu()->GetFocused(), &tester);
    EXPECT_EQ(joined(sampleNames(tester)), "Ramps.Left, Bell, Silent");
    EXPECT_EQ(tester.Len(), 3);

    // Enter plays (the page answers false); the next enter stops the voice
    // before it plays; a sample without a wave plays nothing and keeps none.
    t.step(kEnter);
    // The test holds its own instance, because the tester puts another voice in its place at the
    // next enter and this one must still be asked whether it plays.
    SfxInstance first = tester.voice;
    ASSERT_TRUE(first.isPlaying());
    t.step(kRight);
    t.step(kEnter);
    EXPECT_FALSE(first.isPlaying());
    EXPECT_EQ(first.node()->m_stoppedByOwner, 1);
    first.release();
    t.step(kRight);
    t.step(kEnter);
    EXPECT_FALSE(tester.voice);
    // The volume is the sample's own: 0.5 as set on s1, 1.0 for s2, which sets none. The third
    // enter, on Silent, adds no entry.
    EXPECT_EQ(joined(sfx.plays), "ramp_left.xma 0.5 0, bell.xma 1.0 0");
    // Wrapping both ways; every key but back is answered false.
    t.step(kRight);
    // The two earlier rights led from 0 to 2, the last of three, so this right wraps to 0 and the
    // left after it wraps back to 2.
    EXPECT_EQ(tester.selected, 0);
    t.step(kLeft);
    EXPECT_EQ(tester.selected, 2);
    // Seven keys so far, three enters, three rights and one left, and seven refusals: an enter
    // that did start a sound is logged as snd_failed too.
    EXPECT_EQ(joined(soundLog()), "snd_failed, snd_failed, snd_failed, snd_failed, snd_failed, snd_failed, snd_failed");
    t.step(kBack);
    EXPECT_EQ(soundLog().back(), "snd_back");
    // The list is made anew at each focus.
    tester.selected = 2;
    // The selection is moved off 0 first so that its reset shows. A length of 3 and not 6 shows
    // that the samples are replaced, not appended a second time.
    tester.OnsetFocus();
    EXPECT_EQ(tester.selected, 0);
    EXPECT_EQ(tester.Len(), 3);
}

TEST(TestPages, EmptyListsRefuseWithoutReadingAnElement)
{
    zztest::TestInterfaceScope ui;
    // No sample, animation or lamp is declared, so each page has nothing to list. Only the sound
    // tester hangs on the menu and gets its keys through step; the other three are called
    // directly.
    TesterTable t({"s = GUISoundTester('Sounds')", "om.connect('Childs', s, 'parent')",
                   "a = GUIDotmatrixAnimTester('Anims')", "f = GUIFlasherTester('Flashers')",
                   "l = GUILightTester('Lamps')", "l.flasher = True", "n = IntNumber('Index')",
                   "f.connect('activatedFlasherIdx', n, 'set')", "k = IntNumber('Program')",
                   "l.connect('apply_prg', k, 'set')"});
    GUISoundTester& s = *t.node<GUISoundTester>("s");
    GUIDotmatrixAnimTester& a = *t.node<GUIDotmatrixAnimTester>("a");
    GUIFlasherTester& f = *t.node<GUIFlasherTester>("f");
    GUILightTester& l = *t.node<GUILightTester>("l");
    // Enter, left, right, enter: each key gives one refusal, and the selection must stay 0, as
    // wrapping within zero entries has no valid index.
    for (char key : std::string("ELRE"))
        t.step(key == 'E' ? kEnter : key == 'L' ? kLeft : kRight);
    EXPECT_EQ(joined(soundLog()), "snd_failed, snd_failed, snd_failed, snd_failed");
    EXPECT_EQ(s.selected, 0);
    a.OnsetFocus();
    // Enter answers false here while left and right answer true, although none of them has an
    // animation to act on.
    EXPECT_FALSE(a.Enter());
    EXPECT_TRUE(a.Left());
    EXPECT_TRUE(a.Right());
    EXPECT_EQ(a.selected, 0);
    // A step without a key runs the table for a frame after the calls on one empty page, before
    // the next page gets the focus.
    t.step(0);
    f.OnsetFocus();
    EXPECT_TRUE(f.Left());
    EXPECT_TRUE(f.Enter());
    EXPECT_EQ(t.node<IntNumber>("n")->value, 0);
    t.step(0);
    l.OnsetFocus();
    EXPECT_TRUE(l.Enter());
    EXPECT_TRUE(l.Right());
    EXPECT_EQ(l.programIndex, 0);
    EXPECT_EQ(l.selected, 0);
    EXPECT_EQ(t.node<IntNumber>("k")->value, 0);
    t.step(0);
}

TEST(TestPages, AnimationNamesAndTheirOrder)
{
    MenuTable t({"p = GUIDotmatrixAnimTester('Anims')", "a1 = DotmatrixAnimation('B.Intro')",
                 "a2 = DotmatrixAnimation('A.Intro')", "a3 = DotmatrixAnimation('X.Alpha')",
                 "a4 = DotmatrixAnimation('Y.Zulu')", "a5 = DotmatrixAnimation('Mode.Multiball.Animation')",
                 "a6 = DotmatrixAnimation('Intro.Animation')", "a7 = DotmatrixAnimation('Plain')",
                 "a8 = DotmatrixAnimation('Intro.Start')"});
    struct Case {
        const char* id;
        // The expected part of the name: "Mode.Multiball.Animation" gives "Multiball" and
        // "Intro.Start" gives "Start". "Intro.Animation" has nothing between its first part and
        // the ending, and "Plain" has no full stop, so both give an empty name.
        const char* name;
    } cases[] = {{"a8", "Start"}, {"a5", "Multiball"}, {"a6", ""}, {"a7", ""}, {"a1", "Intro"}};
    for (const Case& c : cases) {
        const Qv::PureString name = GUIDotmatrixAnimTester::GetAnimName(t.node<DotmatrixAnimation>(c.id));
        // Built from pointer and length, so the comparison does not depend on a terminating zero
        // behind the name's last character.
        EXPECT_EQ(std::string(name.chars(), size_t(name.length())), c.name) << c.id;
    }
    std::vector<std::string> order;
    for (const DotmatrixAnimation* a : t.node<GUIDotmatrixAnimTester>("p")->animations)
        order.push_back(nameOf(a));
    // Empty names first; of equal names the search puts the later one in
    // front of the one it meets.
    EXPECT_EQ(joined(order), "Plain, Intro.Animation, X.Alpha, A.Intro, B.Intro, Mode.Multiball.Animation, "
                             "Intro.Start, Y.Zulu");
}

namespace {

// Four frames of a border around transparent dots (the last one a bar).
dmdtest::Bytes borderMovie()
{
    // Dots are stored row by row, so dot (x, y) is at y * 128 + x. The border has value 2: rows 0
    // and 31 first, then columns 0 and 127.
    std::vector<DmdTool::Image> frames;
    for (int f = 0; f < 4; ++f) {
        std::vector<Qv::u8> dots(128 * 32, 3);
        for (int x = 0; x < 128; ++x)
            dots[x] = dots[31 * 128 + x] = 2;
        for (int y = 0; y < 32; ++y)
            dots[y * 128] = dots[y * 128 + 127] = 2;
        // The bar fills row 16 from edge to edge and so replaces the border's two dots in that
        // row. Frames 0 to 2 are identical; only frame 3 can be told apart by its picture.
        if (f == 3)
            for (int x = 0; x < 128; ++x)
                dots[16 * 128 + x] = 1;
        frames.push_back(dmdtest::dots(128, 32, dots));
    }
    return dmdtest::movieFile(frames);
}

} // namespace

TEST(TestPages, TheAnimationTesterPlaysItsMovieWithItsSoundOnItsCue)
{
    TesterTable t({"p = GUIDotmatrixAnimTester('Anims')", "om.connect('Childs', p, 'parent')",
                   "cue = MenuTestSound('Cue')", "a = DotmatrixAnimation('Show.Animation')", "a.filename = 'show.dmv'",
                   "a.sound = cue", "a.sound_delay_idx = 2", "b = DotmatrixAnimation('Empty.Animation')"});
    DotmatrixAnimation& a = *t.node<DotmatrixAnimation>("a");
    ASSERT_NE(a.movie, nullptr);
    // The movie object exists because a.filename is set; its content comes from bytes built in
    // memory. b has no filename and stays without frames.
    dmdtest::loadFrom(*a.movie, borderMovie());
    GUIDotmatrixAnimTester& p = *t.node<GUIDotmatrixAnimTester>("p");
    // "Show.Animation" and "Empty.Animation" both shorten to an empty name, so the one made later
    // stands first. The first enter below therefore meets the animation without frames.
    ASSERT_EQ(nameOf(p.animations[0]), "Empty.Animation");
    // An animation without frames is listed and ends its play at once.
    t.step(kEnter);
    EXPECT_EQ(p.playing, 0);
    t.step(kRight);
    // Enter starts the movie (answered false); its sound comes once, at its
    // cue frame; a second enter returns to the text page.
    t.step(kEnter);
    EXPECT_EQ(p.playing, 1);
    EXPECT_TRUE(a.movie->playing);
    GUIDisplay display(t.menu(), true);
    // Positions are set by hand instead of by elapsed time. The cue index is 2, so 0 and 1 are too
    // early, 2 sounds the cue, and 2.5 and 3 must not sound it again.
    for (float position : {0.0f, 1.0f, 2.0f, 2.5f, 3.0f}) {
        a.movie->position = position;
        p.Render(display);
    }
    EXPECT_EQ(p.playing, 1);
    t.step(kEnter);
    EXPECT_EQ(p.playing, 0);
    // The two refusals are the enter on the empty animation and the enter that started the movie.
    // The enter that ends the play is accepted and logs snd_enter.
    EXPECT_EQ(joined(soundLog()), "snd_failed, snd_nav_right, snd_failed, Cue, snd_enter");
    // The movie's end ends the play; the cue comes again in a new play.
    soundLog().clear();
    t.step(kEnter);
    // Jumping straight to the cue frame shows that having sounded in the last play does not
    // silence it in this one.
    a.movie->position = 2.0f;
    p.Render(display);
    // Stands for the movie running out: the page notices at its next Render and leaves the play
    // without a key.
    a.movie->playing = false;
    p.Render(display);
    EXPECT_EQ(p.playing, 0);
    EXPECT_EQ(joined(soundLog()), "snd_failed, Cue");
}

TEST(TestPages, TheLightTesterLightsTheChosenLampWithItsProgram)
{
    // The program's onTime of 100 outlasts the 14 frames of the steps below, so a chosen lamp is
    // still lit whenever its power is read.
    zztest::LitTable t({"l = GUILightTester('Lamps')", "prg = Flash('Steady')", "prg.onTime = 100.0",
                        "prg.count = 1", "l.prg1 = prg", "sel = IntNumber('Selected')",
                        "l.connect('selected_light', sel, 'set')", "k = IntNumber('Program')",
                        "l.connect('apply_prg', k, 'set')", "lv = IntNumber('Leave')", "l.connect('leave', lv, 'set')",
                        "c = Light('Skipped')", "c.skipTest = True"});
    ASSERT_TRUE(t.loaded);
    GUILightTester& l = *t.as<GUILightTester>("l");
    IntNumber& selected = *t.as<IntNumber>("sel");
    // The lamps A to D: neither the flasher nor the skipped lamp.
    EXPECT_EQ(l.lampNumbers.getCount(), 4);
    l.OnsetFocus();
    EXPECT_EQ(l.programs.getCount(), 1);
    struct Step {
        char key;
        Qv::s64 selected;
        // With '-' no key is sent, which checks what the focus alone lights. Left from 0 wraps to
        // lamp 3 and right from 3 wraps to 0. Both enters leave program 0, as there is only one
        // program to go round.
        const char* powers;
    } steps[] = {{'-', 0, "1000"}, {'R', 1, "0100"}, {'L', 0, "1000"}, {'L', 3, "0001"},
                 {'R', 0, "1000"}, {'E', 0, "1000"}, {'E', 0, "1000"}};
    for (const Step& s : steps) {
        if (s.key == 'R') {
            EXPECT_TRUE(l.Right());
        } else if (s.key == 'L') {
            EXPECT_TRUE(l.Left());
        } else if (s.key == 'E') {
            EXPECT_TRUE(l.Enter());
        }
        // Each lamp frame steps the logic first and then the lamps, so the powers are read after a
        // key's effect has passed through both.
        t.host.lampFrames(2);
        EXPECT_EQ(selected.value, s.selected) << s.key;
        EXPECT_EQ(t.powers(), s.powers) << s.key;
        EXPECT_EQ(t.as<IntNumber>("k")->value, 0);
    }
    // No key so far may have sent 'leave'; only Back does, and it also puts the lamps out.
    EXPECT_EQ(t.as<IntNumber>("lv")->value, IntNumber::kUnset);
    EXPECT_TRUE(l.Back());
    t.host.lampFrames(2);
    EXPECT_EQ(t.powers(), "0000");
    EXPECT_EQ(t.as<IntNumber>("lv")->value, 0);
}

TEST(TestPages, TheFlasherTesterReportsTheChosenFlasher)
{
    zztest::LitTable t({"ft = GUIFlasherTester('Flashers')", "g = Light('Bell')", "g.isFlasher = True",
                        "h = Light('Skip')", "h.isFlasher = True", "h.skipTest = True", "n = IntNumber('Index')",
                        "ft.connect('activatedFlasherIdx', n, 'set')", "lv = IntNumber('Leave')",
                        "ft.connect('leave', lv, 'set')"});
    ASSERT_TRUE(t.loaded);
    GUIFlasherTester& ft = *t.as<GUIFlasherTester>("ft");
    // Reads the list at each call, so it shows the order of that moment.
    auto names = [&] {
        std::vector<std::string> out;
        for (const FRLight* lamp : ft.flashers)
            out.push_back(nameOf(lamp));
        return joined(out);
    };
    // Nothing to sort before the first focus; sorted for good after it.
    ft.OnsortFlashers();
    ft.OnsetFocus();
    // Focus lists the flashers as they were made: F comes from LitTable, before the lines given
    // here, and Skip is left out by skipTest.
    EXPECT_EQ(names(), "F, Bell");
    ft.OnsortFlashers();
    EXPECT_EQ(names(), "Bell, F");
    // Unlike the sound tester's list, this one is not made anew at a second focus, or F would be
    // first again.
    ft.OnsetFocus();
    EXPECT_EQ(names(), "Bell, F");
    EXPECT_TRUE(ft.Right());
    EXPECT_TRUE(ft.Enter());
    // The number sent is the place in the sorted list, so 1 means F here. With two entries the
    // next right wraps to 0, and the left after that wraps to 1.
    EXPECT_EQ(t.as<IntNumber>("n")->value, 1);
    EXPECT_TRUE(ft.Right());
    EXPECT_TRUE(ft.Enter());
    EXPECT_EQ(t.as<IntNumber>("n")->value, 0);
    EXPECT_TRUE(ft.Left());
    EXPECT_EQ(ft.selected, 1);
    EXPECT_TRUE(ft.Back());
    EXPECT_EQ(t.as<IntNumber>("lv")->value, 0);
}

// ---------------------------------------------------------------------------
// The pages drawn on the table's display in the sample table's small font.

TEST(TestPages, PagesOnTheDisplay)
{
    zztest::TestInterfaceScope ui;
    RecordingSfx sfx;
    std::vector<std::string> lines = menutest::smallFontLines();
    // The replicator puts the three pages behind one menu, in the order of its signals: sounds 0,
    // animations 1, lamps 2. The right keys below count along this order.
    lines.insert(lines.end(), {"m = GUIMenu('Tests')", "m.tag = 'T'", "om.connect('Childs', m, 'parent')",
                   "r = ReplicatorFocus('Pages')", "m.connect('Childs', r, 'input')",
                   "s = GUISoundTester('Sounds')", "s.EntryName = 'Sounds'", "r.connect('Signal1', s, 'parent')",
                   "an = GUIDotmatrixAnimTester('Anims')", "r.connect('Signal2', an, 'parent')",
                   "lt = GUILightTester('Lamps')", "lt.EntryName = 'Lamps'", "r.connect('Signal3', lt, 'parent')",
                   "s1 = Sample('Ramps.Left')", "s1.sample = 'ramp_left'", "s2 = Sample('Bell')", "s2.sample = 'bell'",
                   "cue = MenuTestSound('Cue')", "a = DotmatrixAnimation('Attract.Show.Animation')",
                   "a.filename = 'show.dmv'", "a.fps = 12.6", "a.sound = cue", "a.sound_delay_idx = 2", "a.top = True",
                   "lamp = Light('Lamp')", "lamp.geometry = 'insert3'", "lamp.nameForTheOpMenu = 'Left ramp'"});
    TesterTable t(lines);
    // Without the font no drawn page could match its picture, so the test stops here.
    ASSERT_TRUE(menutest::loadSmallFont(t));
    DotmatrixAnimation& a = *t.node<DotmatrixAnimation>("a");
    ASSERT_NE(a.movie, nullptr);
    dmdtest::loadFrom(*a.movie, borderMovie());
    auto expectArt = [&](const std::string& name) { menutest::expectMenuArt(t, name); };
    GUIMenu& menu = *t.node<GUIMenu>("m");
    // The sound page: "Ramps.Left" split at its full stop, "Bell" whole.
    t.step(kEnter);
    // A frame of no duration draws the page without letting time move anything on it.
    t.step(0, 0.0f);
    expectArt("sound_ramps_left.txt");
    t.step(kRight);
    expectArt("sound_bell.txt");
    // The animation's text page, then a playing frame over it.
    t.step(kBack);
    t.step(kRight);
    t.step(kEnter);
    ASSERT_EQ(menu.GetAct(), 1);
    expectArt("anim_text.txt");
    t.step(kEnter);
    // Position 1 is before the cue at 2 and shows the plain border. The step of 0 s keeps the
    // movie from moving on before it is drawn.
    a.movie->position = 1.0f;
    t.step(0, 0.0f);
    expectArt("anim_top.txt");
    // The lamp page.
    t.step(kBack);
    t.step(kRight);
    t.step(kEnter);
    expectArt("lamp_page.txt");
}
