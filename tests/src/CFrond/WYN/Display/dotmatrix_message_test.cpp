// Message templates and run-time messages: texts from the string table
// with their placeholders, the timer kinds, the template's codes, the
// localisation switch, the scrolled template's speed; the placement of a
// message for every alignment code, the swing and the scroll as drawn
// columns, the scrolled run time and end, the stored form of shared
// messages, SetText without work for an unchanged text, and a message
// without a font after another table's texts went.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/WYN/DotMatrixMessage.h"
#include "dmdanimationtable.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "Process/PlatformLib/BlockAllocator.h"
#include "support/allocationcount.h"
#include "support/logic/logicinterface.h"
#include "support/logic/logictext.h"

// A node that holds two messages in saved properties, as a layer does.
class TestMsgHolder : public FRTarget {
    // The class needs this declaration and the block between FR_NODE_BEGIN and FR_NODE_END,
    // because the tests create it by its registered name from a logic line such as "h =
    // TestMsgHolder('holder')".
    FR_NODE(TestMsgHolder, FRTarget);

    // Both are counted references, so a message put in First and Second is one object with two
    // holders; the storage test relies on that to tell a shared message from two equal ones.
    FRPtr<MsgBase> First;
    FRPtr<MsgBase> Second;
};

FR_NODE_BEGIN(TestMsgHolder, "TestMsgHolder")
    FR_PROP(First, FRDynObjectPVPMsgBase, FRKeepDefault(), 2);
    // The properties are written in this order, First before Second, so a shared message has its
    // full record under First.
    FR_PROP(Second, FRDynObjectPVPMsgBase, FRKeepDefault(), 2);
FR_NODE_END()

namespace {

using dmdtest::PlatformEngine;

FRUcs2 ucs2(const std::string& utf8)
{
    // The text must be UTF-8 and ends at the first zero byte, since only the C string is handed
    // over.
    FRUcs2 text;
    text.Set(utf8.c_str());
    return text;
}

using dmdtest::str;

// The display row as text: '.' off, '-' half, '#' full.
std::string row(const DotMatrixDevice& device, int y = 0)
{
    // One full row of 128 columns is read from the present buffer, so the result can be compared
    // with 128-character strings.
    std::string art = dmdtest::bufferArt(device.presentBuffer, 0, y, 128, 1);
    // The picture of a row has one character behind its dots; without dropping it no comparison
    // with a 128-character string could succeed.
    art.pop_back();
    return art;
}

// A table from a text logic file with the display controller "dmd", its
// device and the font "font" (space1 0): 'A' ten dots "#---------",
// 'E' ten full dots, 'B' one full dot, 'W' eight full dots; all four rows
// high. Other characters get the fallback glyph (one dot).
class MessageTable {
public:
    // The lines given by a test are added behind the common ones, so they may refer to "dmd" and
    // "font" but must define their own nodes before using them.
    explicit MessageTable(const std::vector<std::string>& lines) : engine(7)
    {
        std::vector<std::string> all = {"dmd = DotMatrix('dmd')", "font = Font('font')", "font.font_file = 'f.dmf'", "font.Border = 'Transparent'"};
        all.insert(all.end(), lines.begin(), lines.end());
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // load is only recorded here and the code goes on.
        EXPECT_TRUE(zztest::loadLogic(engine, all));
        dmd = static_cast<DotMatrix*>(engine.node("dmd"));
        font = static_cast<FRFont*>(engine.node("font"));
        // The controller draws into this table's own device, whose present buffer the tests read
        // back.
        dmd->SetDMD(&device);
        font->AddToLoadRepository();
        // The glyphs are built in memory and loaded into the device font directly, so the font
        // file named in the logic lines need not exist.
        if (font->deviceFont)
            dmdtest::loadFrom(*font->deviceFont, dmdtest::fontFile(glyphs()));
        device.clearPresentBuffer(0);
    }
    // The load repository is global and outlives the table, so it is emptied before the engine and
    // its nodes go. It drops every entry, also those of a second table that is still alive.
    ~MessageTable() { gameFlow.getLoadRepository().removeAll(); }

    static std::vector<DmdTool::Glyph> glyphs()
    {
        // A glyph is given by its top row, with 2 for a full dot and 1 for a half one; the row's
        // length is the glyph's width. {2, 1, 1} would give a glyph three dots wide, drawn "#--".
        auto glyph = [](uint32_t code, const std::vector<uint8_t>& top) {
            std::vector<uint8_t> values;
            // Four equal rows make the picture the same whichever glyph row a test reads.
            for (int r = 0; r < 4; ++r)
                values.insert(values.end(), top.begin(), top.end());
            return DmdTool::Glyph{code, int(top.size()), dmdtest::dots(int(top.size()), 4, values)};
        };
        // Code 0 is the fallback glyph. Its width of one dot counts in the expected widths of
        // texts with characters such as "%" and "n".
        return {glyph(0, {2}), glyph('A', {2, 1, 1, 1, 1, 1, 1, 1, 1, 1}), glyph('E', std::vector<uint8_t>(10, 2)),
                glyph('B', {2}), glyph('W', std::vector<uint8_t>(8, 2))};
    }

    template<class T>
    T* node(const char* id)
    {
        // The cast is unchecked, so the caller must ask for the class that the logic line created
        // under this id.
        return static_cast<T*>(engine.node(id));
    }

    // A run-time message of the type, filled by MsgBase::Create.
    FRPtr<MsgBase> msg(const std::string& text, FRPtr<TimerBase> timer, const char* h, const char* v,
                       DotmatrixMessageClip* clip = nullptr)
    {
        // The reference holds the new object from the start, so it is released when the last
        // holder goes. The name "m_msg" turns up again in the stored bytes.
        FRPtr<MsgBase> m(static_cast<MsgBase*>(FRTarget::Create(&engine, "Msg", "m_msg", true)));
        // Without a clip the message gets the whole display, columns 0 to 128, as its band.
        m->Create(font, ucs2(text), timer, FRStr::Ref(h), FRStr::Ref(v), clip);
        return m;
    }
    FRPtr<TimerBase> timer(const char* type, float length = 0.0f)
    {
        FRPtr<TimerBase> t(static_cast<TimerBase*>(FRTarget::Create(&engine, type, "m_timer", true)));
        // Only a simple timer takes the length; for the other types the argument has no effect.
        if (auto* simple = dynamic_cast<SimpleTimer*>(t.Get())) {
            simple->m_Length = length;
            // The timer starts at the engine's present time, so a test must set the time before it
            // calls this method.
            simple->Start = engine.GetTime();
        }
        return t;
    }
    // The display cleared, then the message drawn at the time.
    std::string drawn(MsgBase& m, float time)
    {
        // The time comes first because the position of a swinging or scrolled message depends on
        // it, and the clearing removes what an earlier call drew.
        engine.SetTime(time);
        device.clearPresentBuffer(0);
        m.Display(dmd);
        // Only row 0 is returned, so this shows messages placed at the top. A vertically centred
        // one starts at row 13 and needs its row read separately.
        return row(device);
    }

    PlatformEngine engine;
    DotMatrixDevice device;
    // Both pointers are borrowed from the engine's nodes and must not be used after the table has
    // gone.
    DotMatrix* dmd = nullptr;
    FRFont* font = nullptr;
};

class DotMatrixMessageTest : public dmdtest::DotMatrixTest {
protected:
    void TearDown() override
    {
        // The test body's tables and messages are already destroyed here, so no message still
        // holds a laid-out text when the pool is emptied.
        FRDotMatrixTextPool::CleanupGlobalMemory();
        dmdtest::DotMatrixTest::TearDown();
    }
    // The tests set their texts here before they build a MessageTable, whose templates ask for
    // them by key. Each test gets a new fixture and with it a new scope.
    zztest::TestInterfaceScope strings;
};

// --- templates

TEST_F(DotMatrixMessageTest, TemplateTextsTakeTheParameterAtEveryDollar)
{
    struct Case {
        const char* stored;
        const char* parameter;
        const char* expected;
    };
    // A percent sign in the stored text must stay literal, although the template itself keeps "$"
    // as "%n". So "100%n $" with "x" gives "100%n x": the written "%n" is not taken for a
    // placeholder.
    const Case cases[] = {
        {"SCORE $", "1,000", "SCORE 1,000"}, {"NO PARAMETER", "1,000", "NO PARAMETER"},
        {"$ AND $", "7", "7 AND 7"},         {"50% $", "9", "50% 9"},
        {"50%", "9", "50%"},                 {"100%n $", "x", "100%n x"},
    };
    std::vector<std::string> lines;
    // Each case becomes a template of its own, "m0" with "KEY0" and so on, and all of them are
    // loaded into one table afterwards.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = "m" + std::to_string(i);
        lines.push_back(id + " = Message('" + id + "')");
        lines.push_back(id + ".msg = 'KEY" + std::to_string(i) + "'");
        lines.push_back(id + ".font = font");
        strings->strings.setEnglish("KEY" + std::to_string(i), cases[i].stored);
    }
    MessageTable table(lines);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = "m" + std::to_string(i);
        auto* message = table.node<Message>(id.c_str());
        // No animation and no clip are given; only the parameter differs from case to case.
        FRPtr<MsgBase> m = message->GetMsg(nullptr, nullptr, ucs2(cases[i].parameter));
        ASSERT_NE(m.Get(), nullptr);
        EXPECT_EQ(zztest::utf8Of(m->Txt), cases[i].expected) << cases[i].stored;
        EXPECT_EQ(m->Font, table.font);
        // The key is the template's id, and the names of the message and its timer are the id with
        // a suffix, so "m0" gives "m0_msg" and "m0_timer".
        EXPECT_EQ(str(m->Key), id);
        EXPECT_EQ(std::string(m->GetTypeName().GetText()), "Msg");
        EXPECT_EQ(str(m->GetName()), id + "_msg");
        EXPECT_EQ(str(m->Timer->GetName()), id + "_timer");
    }
    // Every template asked for its key under its own name.
    const auto& registered = strings->strings.requests();
    // A request is recorded as a pair of the template's id and the text's key.
    EXPECT_NE(std::find(registered.begin(), registered.end(), std::make_pair(std::string("m0"), std::string("KEY0"))),
              registered.end());
}

TEST_F(DotMatrixMessageTest, TimeAndAnimationPickTheTimer)
{
    struct Case {
        const char* time;
        bool animation;
        const char* type;
        float length; // of a simple timer
    };
    // Zero means endless even with an animation, and a positive time is used as it is. A negative
    // time follows the animation if there is one and otherwise becomes one second.
    const Case cases[] = {
        {"0", true, "EndlessTimer", 0}, {"0", false, "EndlessTimer", 0}, {"-1", false, "SimpleTimer", 1.0f},
        {"-1", true, "VideoTimer", 0},  {"2.5", true, "SimpleTimer", 2.5f}, {"2.5", false, "SimpleTimer", 2.5f},
    };
    MessageTable table({"m = Message('m')", "a = DotmatrixAnimation('anim')"});
    auto* message = table.node<Message>("m");
    auto* animation = table.node<DotmatrixAnimation>("a");
    // A time other than zero shows that the starts are taken from the clock.
    table.engine.SetTime(4.0f);
    for (const Case& c : cases) {
        // The time is changed on the same template between calls, so GetMsg has to choose the
        // timer anew each time and must not keep an earlier choice.
        ASSERT_TRUE(zztest::setLogicProperty(message, "time", c.time));
        FRPtr<MsgBase> m = message->GetMsg(c.animation ? animation : nullptr, nullptr, FRUcs2());
        ASSERT_NE(m->Timer.Get(), nullptr);
        const std::string label = std::string(c.time) + (c.animation ? " with" : " without") + " an animation";
        EXPECT_EQ(std::string(m->Timer->GetTypeName().GetText()), c.type) << label;
        if (auto* simple = dynamic_cast<SimpleTimer*>(m->Timer.Get())) {
            EXPECT_EQ(simple->m_Length, c.length) << label;
            EXPECT_EQ(simple->Start, 4.0f) << label;
        }
        if (auto* video = dynamic_cast<VideoTimer*>(m->Timer.Get())) {
            EXPECT_EQ(video->Anim, animation);
        }
        EXPECT_EQ(m->StartTime, 4.0f);
    }
}

TEST_F(DotMatrixMessageTest, TemplateCodesAndClip)
{
    MessageTable table({"m = Message('m')", "m.horizontal = 'dotMatrixCenter'", "m.vertical = 'P-3'",
                        "m.ReplaceOnly = True", "c = DotmatrixMessageClip('clip')", "c.Offset = 20", "c.Width = 60"});
    auto* message = table.node<Message>("m");
    // The long label stays in the template until a message is made. GetMsg then rewrites it to
    // "Center", and the message itself keeps just the letter "C".
    EXPECT_EQ(str(message->horizontal), "dotMatrixCenter");
    FRPtr<MsgBase> m = message->GetMsg(nullptr, table.node<DotmatrixMessageClip>("c"), FRUcs2());
    EXPECT_EQ(str(message->horizontal), "Center");
    EXPECT_EQ(str(m->Horizontal), "C");
    // A numeric position is passed on whole, as its number is still needed for the placement.
    EXPECT_EQ(str(m->Vertical), "P-3");
    EXPECT_TRUE(m->ReplaceOnly);
    // The band is kept as its first column and its end: offset 20 and width 60 give 20 and 20 + 60
    // = 80.
    EXPECT_EQ(m->ClipOffset, 20.0f);
    EXPECT_EQ(m->ClipLast, 80.0f);

    // The label lists: the first and last labels, and one byte stored.
    const int index = message->FindProperty("horizontal");
    FRPropertyValueProviderBase* provider = message->GetProperty(unsigned(index)).m_Provider;
    EXPECT_EQ(std::string(provider->GetSignature().GetText()), "FRStr");
    const std::string definition = str(provider->GetDefinition(0));
    // A search backwards from position 0 can match only at the start, so this tests the beginning
    // of the definition.
    EXPECT_EQ(definition.rfind("StringListProvider([\"Left\", \"Right\", \"WideRight\", \"Center\", \"P-32\", ", 0), 0u);
    EXPECT_NE(definition.find("\"P-1\", \"P00\", \"P01\""), std::string::npos);
    EXPECT_NE(definition.find("\"P127\", \"dotMatrixCenter\"])"), std::string::npos);
    // Four labels come first, so "P-32" has index 4, "P00" 36 and "P127" 163, which leaves 164 for
    // the last one. Stored values are these indexes, so the order of the list must not change.
    EXPECT_EQ(str(HPosList::GetLabel(164)), "dotMatrixCenter");
    // The vertical list has one label fewer before the numbers: "P00" is at 35 and "P31" at 35 +
    // 31 = 66.
    EXPECT_EQ(str(VPosList::GetLabel(66)), "P31");
    RCOReference<DataBuffer> buffer(new DataBuffer(4));
    DataBufferIOHandler out(buffer);
    // GetMsg has already turned the property into "Center", so index 3 is written and not 164.
    provider->SaveValue(out, &message->horizontal, 0);
    EXPECT_EQ(buffer->GetData()[0], 3);
}

TEST_F(DotMatrixMessageTest, LocalisationSwitchChangesTextAndFont)
{
    // The text of this key names the language, and the name picks the font property: "lang_GER"
    // leads to font_lang_GER. The English name has no such property here, so the plain font is
    // used.
    strings->strings.setEnglish("LANG_LANG", "lang_ENG");
    strings->strings.setLocal("LANG_LANG", "lang_GER");
    strings->strings.setEnglish("HELLO", "HELLO $");
    strings->strings.setLocal("HELLO", "HALLO $");
    MessageTable table({"g = Font('german')", "m = Message('m')", "m.msg = 'HELLO'", "m.font = font",
                        "m.font_lang_GER = g"});
    auto* message = table.node<Message>("m");
    ASSERT_TRUE(table.engine.IsLocalizedText());
    // The German font is already chosen once the table has loaded, before any text was asked for.
    EXPECT_EQ(message->currentFont, table.node<FRFont>("g"));
    EXPECT_EQ(zztest::utf8Of(message->GetMessageText(ucs2("1"))), "HALLO 1");
    EXPECT_EQ(str(DotMatrixLanguage(&table.engine)), "lang_GER");
    table.engine.SetLocalizedText(false);
    // A new parameter in each call makes a text kept from before the switch show up as a wrong
    // number.
    EXPECT_EQ(zztest::utf8Of(message->GetMessageText(ucs2("2"))), "HELLO 2");
    EXPECT_EQ(message->currentFont, table.font);
    EXPECT_EQ(str(DotMatrixLanguage(&table.engine)), "lang_ENG");
    table.engine.SetLocalizedText(true);
    EXPECT_EQ(zztest::utf8Of(message->GetMessageText(ucs2("3"))), "HALLO 3");
    // Without localised texts on the host the English ones stay, even with
    // the switch on.
    strings->strings.setLocalizationEnabled(false);
    // The template keeps its text in prepared form, and Reset makes it fetch text and font again
    // under the host's new setting.
    message->Reset();
    EXPECT_EQ(zztest::utf8Of(message->text), "HELLO %n");
    EXPECT_EQ(message->currentFont, table.font);
}

TEST_F(DotMatrixMessageTest, SetSpeedIsUndoneByReset)
{
    MessageTable table({"s = ScrolledMessage('s')", "s.speed = 3"});
    auto* scrolled = table.node<ScrolledMessage>("s");
    EXPECT_EQ(scrolled->speed, 3.0f);
    ASSERT_TRUE(zztest::callInt(table.engine, "s", "setSpeed", 7));
    EXPECT_EQ(scrolled->speed, 7.0f);
    FRPtr<MsgBase> m = scrolled->GetMsg(nullptr, nullptr, FRUcs2());
    // The message takes the speed the template has when it is made, so 7 and not the loaded 3.
    EXPECT_EQ(static_cast<ScrolledMsg*>(m.Get())->Speed, 7.0f);
    EXPECT_EQ(std::string(m->GetTypeName().GetText()), "ScrolledMsg");
    // A scrolled message has no timer; it ends by its own run time.
    EXPECT_EQ(m->Timer.Get(), nullptr);
    scrolled->Reset();
    EXPECT_EQ(scrolled->speed, 3.0f);
}

TEST_F(DotMatrixMessageTest, ALanguageSwitchResetsAScrolledMessage)
{
    strings->strings.setEnglish("RUN", "RUN");
    strings->strings.setLocal("RUN", "LAUF");
    MessageTable table({"s = ScrolledMessage('s')", "s.msg = 'RUN'", "s.speed = 3"});
    auto* scrolled = table.node<ScrolledMessage>("s");
    // The speed is moved away from its loaded value, so a reset that did not happen would show as
    // 7.
    ASSERT_TRUE(zztest::callInt(table.engine, "s", "setSpeed", 7));
    // Flipping the present state gives a real change whichever way the switch stood.
    table.engine.SetLocalizedText(!table.engine.IsLocalizedText());
    FRPtr<MsgBase> m = scrolled->GetMsg(nullptr, nullptr, FRUcs2());
    // The message made after the switch runs at the initial speed.
    EXPECT_EQ(scrolled->speed, 3.0f);
    EXPECT_EQ(static_cast<ScrolledMsg*>(m.Get())->Speed, 3.0f);
}

TEST_F(DotMatrixMessageTest, AScrolledMessageMeasuresItsTextWithASinglePercent)
{
    // "%" and "n" are drawn with the one-dot fallback glyph.
    strings->strings.setEnglish("RUN", "W%W$");
    MessageTable table({"s = ScrolledMessage('s')", "s.msg = 'RUN'", "s.font = font", "s.speed = 2"});
    auto* scrolled = table.node<ScrolledMessage>("s");
    // The literal percent sign is doubled so that putting in the parameter yields a single one
    // again; the "$" has become "%n".
    EXPECT_EQ(zztest::utf8Of(scrolled->text), "W%%W%n");
    FRPtr<MsgBase> m = scrolled->GetMsg(nullptr, nullptr, ucs2("W"));
    auto* run = static_cast<ScrolledMsg*>(m.Get());
    EXPECT_EQ(zztest::utf8Of(run->Txt), "W%WW");
    // The text used for measuring must have its percent sign single again too. Left doubled, it
    // would be one dot wider and the run time longer.
    EXPECT_EQ(zztest::utf8Of(run->EngMsg), "W%W%n");
    // "W%W%n" measures 8 + 1 + 8 + 1 + 1 = 19 dots, while the text on show, "W%WW", has 25.
    EXPECT_EQ(run->engWidth, 19.0f);
    // The English text's width plus the display's 128 columns is the way to run, at speed 2 in
    // dots per sixtieth of a second: 147 / 2 / 60 = 1.225 seconds. The shown text's width does not
    // enter.
    EXPECT_NEAR(run->FullTime, (19.0f + 128.0f) / 2.0f / 60.0f, 1e-5f);
}

// --- run-time messages

TEST_F(DotMatrixMessageTest, PlacementForEveryCode)
{
    // In the band 20 to 80 with 30 dots, "Left" gives 20 + 1 = 21, "Right" 80 - 30 - 1 = 49,
    // "WideRight" 80 - 30 = 50 and "Center" 20 + (60 - 30) / 2 = 35. A number is a column of the
    // display, not of the band, and a result left of the band is moved to its first column.
    struct Case {
        const char* h;
        const char* v;
        bool clip;   // the band 20..80, else 0..128
        const char* text;
        // The display has 32 rows, so "Down" gives 32 - 6 = 26 and "Center" (32 - 6) / 2 = 13.
        // Unlike x, y is not clamped: "P-3" stays at -3.
        float x, y;
    };
    // "AAA" is 30 dots, 14 x "A" 140, "B" 1; six rows high with the outline.
    const Case cases[] = {
        {"Left", "Up", true, "AAA", 21, 0},
        {"Right", "Down", true, "AAA", 49, 26},
        {"WideRight", "Center", true, "AAA", 50, 13},
        {"Center", "P05", true, "AAA", 35, 5},
        {"P40", "P-3", true, "AAA", 40, -3},
        {"P12", "P31", true, "AAA", 20, 31},     // before the clamp 12
        {"P-5", "", true, "AAA", 20, 0},
        {"", "Q", true, "AAA", 20, 0},
        {"P", "Pos", false, "AAA", 0, 0},       // not a number: 0
        {"Pos", "P", true, "AAA", 20, 0},
        {"l", "d", false, "AAA", 1, 26},         // one letter, either case
        {"P-5", "u", false, "AAA", 0, 0},
        {"P100", "c", false, "B", 100, 13},
        {"WideRight", "Up", false, "AAAAAAAAAAAAAA", 0, 0}, // -12, clamped
        {"Right", "Up", false, "AAAAAAAAAAAAAA", 0, 0},     // width capped at 128: -1
    };
    MessageTable table({"c = DotmatrixMessageClip('clip')", "c.Offset = 20", "c.Width = 60"});
    auto* clip = table.node<DotmatrixMessageClip>("c");
    for (const Case& c : cases) {
        FRPtr<MsgBase> m = table.msg(c.text, table.timer("EndlessTimer"), c.h, c.v, c.clip ? clip : nullptr);
        // Creating a message does not place it; the position holds only after Align has run with
        // the display controller.
        EXPECT_FALSE(m->PosValid);
        m->Align(table.dmd);
        const std::string label = std::string(c.h) + "/" + c.v;
        EXPECT_TRUE(m->PosValid) << label;
        EXPECT_EQ(m->PosX, c.x) << label;
        EXPECT_EQ(m->PosY, c.y) << label;
    }
}

TEST_F(DotMatrixMessageTest, WideTextSwingsWithinItsClip)
{
    MessageTable table({"c = DotmatrixMessageClip('clip')", "c.Offset = 14", "c.Width = 100"});
    auto* clip = table.node<DotmatrixMessageClip>("c");
    // 140 dots in a 100-dot band with a 3-second timer: rest at the left,
    // the middle, rest at the right; one column inside the band each end.
    FRPtr<MsgBase> m = table.msg("AAAAAAAAAAAAAE", table.timer("SimpleTimer", 3.0f), "Left", "Up", clip);
    EXPECT_EQ(m->Length, 3.0f);
    // The width for placement is capped at the display's 128 columns, while the full width keeps
    // the real 140 dots that the swing needs.
    EXPECT_EQ(m->Width, 128.0f);
    EXPECT_EQ(m->fullWidth, 140.0f);
    // The text starts at column 14 + 1 = 15 and is cut at the band's end, column 114, so 99
    // columns show.
    const std::string at0 = "...............#---------#---------#---------#---------#---------#---------#---------#---------#---------#--------..............";
    // Half way between the rests at 15 and -27 the text stands at -6, so it fills all 100 columns
    // of the band and column 14 shows its dot 20, the "#" of the third letter.
    const std::string at075 = "..............#---------#---------#---------#---------#---------#---------#---------#---------#---------#---------..............";
    // At the right rest the text ends one column inside the band: 114 - 1 - 140 = -27. The closing
    // "E" shows that the true end has been reached.
    const std::string at15 = "..............---------#---------#---------#---------#---------#---------#---------#---------#---------##########...............";
    EXPECT_EQ(table.drawn(*m, 0.0f), at0);
    EXPECT_EQ(table.drawn(*m, 0.75f), at075);
    EXPECT_EQ(table.drawn(*m, 1.5f), at15);
    // One timer length covers the way there and back, so after 3 seconds the first picture
    // returns.
    EXPECT_EQ(table.drawn(*m, 3.0f), at0);

    // An endless timer swings with a period of 5 seconds.
    table.engine.SetTime(0.0f);
    FRPtr<MsgBase> endless = table.msg("AAAAAAAAAAAAAE", table.timer("EndlessTimer"), "Left", "Up", clip);
    EXPECT_EQ(endless->Length, 5.0f);
    EXPECT_EQ(table.drawn(*endless, 2.5f), at15);
    EXPECT_EQ(table.drawn(*endless, 5.0f), at0);

    // One dot less than the band stands still; the band's width swings by
    // two columns.
    table.engine.SetTime(0.0f);
    FRPtr<MsgBase> still = table.msg(std::string(99, 'B'), table.timer("EndlessTimer"), "Left", "Up", clip);
    const std::string stillRow = std::string(15, '.') + std::string(99, '#') + std::string(14, '.');
    EXPECT_EQ(table.drawn(*still, 0.0f), stillRow);
    EXPECT_EQ(table.drawn(*still, 2.5f), stillRow);
    table.engine.SetTime(0.0f);
    FRPtr<MsgBase> full = table.msg(std::string(100, 'B'), table.timer("EndlessTimer"), "Left", "Up", clip);
    // With 100 dots the rests are 15 and 114 - 1 - 100 = 13. The band hides a column at one end
    // each time, so 99 dots show in both pictures.
    EXPECT_EQ(table.drawn(*full, 0.0f), stillRow);
    EXPECT_EQ(table.drawn(*full, 2.5f), std::string(14, '.') + std::string(99, '#') + std::string(15, '.'));
    // Ended with its timer.
    table.engine.SetTime(3.0f);
    // The end comes only after the timer's length has passed, not at exactly 3 seconds.
    EXPECT_FALSE(m->End());
    table.engine.SetTime(3.01f);
    EXPECT_TRUE(m->End());
}

TEST_F(DotMatrixMessageTest, ScrolledMessagesRunTheirTimeAndEnd)
{
    // 9 x 'W' is 72 dots.
    strings->strings.setEnglish("RUN", "WWWWWWWWW");
    MessageTable table({"s = ScrolledMessage('s')", "s.msg = 'RUN'", "s.font = font", "s.speed = 2",
                        "f = ScrolledMessage('fixed')", "f.msg = 'RUN'", "f.font = font", "f.speed = -4"});
    // A start other than zero shows that the run is counted from the message's creation.
    table.engine.SetTime(10.0f);
    FRPtr<MsgBase> m = table.node<ScrolledMessage>("s")->GetMsg(nullptr, nullptr, FRUcs2());
    auto* scrolled = static_cast<ScrolledMsg*>(m.Get());
    // 72 dots of text and 128 of display at speed 2 take 200 / 2 / 60 = 1.6667 seconds.
    EXPECT_NEAR(scrolled->FullTime, 1.6667f, 1e-4f);
    // Created: at column 128, nothing shows yet.
    EXPECT_EQ(table.drawn(*m, 10.0f), std::string(128, '.'));
    EXPECT_EQ(m->PosX, 128.0f);
    EXPECT_EQ(m->PosY, 13.0f);
    // Half way: (72 + 128) x 0.5 - 72 = 28.
    const float half = 10.0f + scrolled->FullTime * 0.5f;
    table.engine.SetTime(half);
    table.device.clearPresentBuffer(0);
    m->Display(table.dmd);
    // The message is centred vertically at row 13, so row 14 is read and not row 0.
    EXPECT_EQ(row(table.device, 14), std::string(28, '.') + std::string(72, '#') + std::string(28, '.'));
    table.engine.SetTime(11.66f);
    EXPECT_FALSE(m->End());
    table.engine.SetTime(11.7f);
    EXPECT_TRUE(m->End());

    table.engine.SetTime(0.0f);
    FRPtr<MsgBase> fixed = table.node<ScrolledMessage>("f")->GetMsg(nullptr, nullptr, FRUcs2());
    // A negative speed is the run time itself in seconds, whatever the text's width: -4 gives 4.
    EXPECT_EQ(static_cast<ScrolledMsg*>(fixed.Get())->FullTime, 4.0f);
    table.engine.SetTime(4.0f);
    EXPECT_FALSE(fixed->End());
    table.engine.SetTime(4.01f);
    EXPECT_TRUE(fixed->End());

    // One still holding its default start never ends.
    FRPtr<MsgBase> unstarted(static_cast<MsgBase*>(FRTarget::Create(&table.engine, "ScrolledMsg", "u", true)));
    table.engine.SetTime(1.0e6f);
    EXPECT_FALSE(unstarted->End());
}

TEST_F(DotMatrixMessageTest, SharedMessageIsStoredOnceAndLoadsShared)
{
    // Both tables stay alive together, so a reference restored into the wrong table would show as
    // the first table's node.
    auto makeTable = [] {
        return std::make_unique<MessageTable>(std::vector<std::string>{"h = TestMsgHolder('holder')"});
    };
    auto table = makeTable();
    table->engine.SetTime(2.0f);
    FRPtr<MsgBase> m = table->msg("AAA", table->timer("SimpleTimer", 3.0f), "Center", "Down");
    m->Key = FRStr::Ref("score");
    // Placing the message before the save lets the load be checked for its position, 49 and 26,
    // without a new Align.
    m->Align(table->dmd);
    auto* holder = table->node<TestMsgHolder>("h");
    holder->First = m;
    holder->Second = m;

    RCOReference<DataBuffer> buffer(new DataBuffer(1024));
    DataBufferIOHandler out(buffer);
    // The saving and the loading engine get different pass numbers, each set before its pass
    // begins.
    table->engine.SetSavePassNumber(1);
    holder->Save(out, 0);
    const unsigned written = out.GetPosition();
    // The length is given explicitly because the record contains zero bytes; the expected strings
    // below need theirs for the same reason.
    const std::string bytes(reinterpret_cast<const char*>(buffer->GetData()), written);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\x03\x01\0\0\0\0", 6));
    // Type and name are each stored behind a length byte: 3 for "Msg", 5 for "m_msg".
    EXPECT_EQ(bytes.substr(6, 10), std::string("\x03Msg\x05m_msg", 10));
    EXPECT_EQ(bytes.substr(written - 5), std::string("\x00\0\0\0\0", 5));
    // The timer's own record sits inside the message's.
    EXPECT_NE(bytes.find(std::string("\x0bSimpleTimer\x07m_timer", 20)), std::string::npos);

    auto restored = makeTable();
    auto* loaded = restored->node<TestMsgHolder>("h");
    DataBufferIOHandler in(buffer);
    restored->engine.SetSavePassNumber(2);
    loaded->Load(in, 0);
    // The load must use up exactly what was written, or whatever is stored behind this node would
    // be read from the wrong place.
    EXPECT_EQ(in.GetPosition(), written);
    ASSERT_NE(loaded->First.Get(), nullptr);
    EXPECT_EQ(loaded->First.Get(), loaded->Second.Get());
    // One reference for each property; a third would mean that the load kept one and the message
    // would never be freed.
    EXPECT_EQ(loaded->First->GetRefCount(), 2);
    MsgBase& back = *loaded->First.Get();
    EXPECT_EQ(str(back.Key), "score");
    EXPECT_EQ(zztest::utf8Of(back.Txt), "AAA");
    // The font is found again in the loading table and does not point to the one that saved it.
    EXPECT_EQ(back.Font, restored->font);
    EXPECT_TRUE(back.PosValid);
    EXPECT_EQ(back.PosX, 49.0f);
    EXPECT_EQ(back.PosY, 26.0f);
    EXPECT_EQ(back.StartTime, 2.0f);
    // The laid-out text is there right after the load, with the same 30 dots as before.
    ASSERT_TRUE(back.laidOut);
    EXPECT_EQ(back.fullWidth, 30.0f);
    ASSERT_NE(back.Timer.Get(), nullptr);
    EXPECT_EQ(back.Timer->Length(), 3.0f);
}

TEST_F(DotMatrixMessageTest, ScrolledMessageLoadsWithItsRunTimeAndMeasuresAgain)
{
    strings->strings.setEnglish("RUN", "WW$");
    // The number "x" stands before the template, whose clip_X refers to it.
    const std::vector<std::string> lines = {"h = TestMsgHolder('holder')", "x = IntNumber('x')", "x.value = 5",
                                            "s = ScrolledMessage('s')", "s.msg = 'RUN'", "s.font = font",
                                            "s.clip_X = x", "s.y_offset = 2"};
    MessageTable table(lines);
    table.engine.SetTime(1.0f);
    FRPtr<MsgBase> m = table.node<ScrolledMessage>("s")->GetMsg(nullptr, nullptr, ucs2("WW"));
    auto* scrolled = static_cast<ScrolledMsg*>(m.Get());
    // The English text keeps its placeholder, drawn with the fallback glyph.
    EXPECT_EQ(zztest::utf8Of(scrolled->EngMsg), "WW%n");
    EXPECT_EQ(scrolled->engWidth, 18.0f);
    // The shown text has the parameter filled in, four "W" of 8 dots each, so it is wider than the
    // 18 dots of the measured English text.
    EXPECT_EQ(m->fullWidth, 32.0f);
    m->Align(table.dmd);
    // The centred row 13 moves down by the y_offset of 2.
    EXPECT_EQ(m->PosY, 15.0f);
    table.node<TestMsgHolder>("h")->First = m;

    RCOReference<DataBuffer> buffer(new DataBuffer(1024));
    DataBufferIOHandler out(buffer);
    table.engine.SetSavePassNumber(1);
    table.node<TestMsgHolder>("h")->Save(out, 0);
    MessageTable restored(lines);
    auto* loaded = restored.node<TestMsgHolder>("h");
    DataBufferIOHandler in(buffer);
    restored.engine.SetSavePassNumber(2);
    loaded->Load(in, 0);
    auto* back = dynamic_cast<ScrolledMsg*>(loaded->First.Get());
    ASSERT_NE(back, nullptr);
    // The reference to the number has to lead to the loading table's own node.
    EXPECT_EQ(back->Clip_X, restored.node<IntNumber>("x"));
    EXPECT_EQ(back->FullTime, scrolled->FullTime);
    EXPECT_EQ(back->StartTime, 1.0f);
    EXPECT_EQ(back->engWidth, 18.0f);
    EXPECT_EQ(back->PosY, 15.0f);
    EXPECT_TRUE(back->PosValid);
    // This end is reached only if both the start at 1 second and the run time came back from the
    // buffer.
    restored.engine.SetTime(1.0f + back->FullTime + 0.01f);
    EXPECT_TRUE(back->End());
}

TEST_F(DotMatrixMessageTest, SetTextOfTheSameTextDoesNothing)
{
    MessageTable table({});
    FRPtr<MsgBase> m = table.msg("AAA", table.timer("EndlessTimer"), "Center", "Up");
    m->Align(table.dmd);
    // The address is kept to show later that the text was not laid out again.
    FRDotMatrixText* laid = m->laidOut.Get();
    // Making the text may allocate, so it is built before the counting starts.
    const FRUcs2 same = ucs2("AAA");
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (int i = 0; i < 10; ++i)
        m->SetText(same);
    // Counting stops before the checks, whose own allocations must not be included.
    zztest::countAllocations = false;
    EXPECT_EQ(zztest::allocationCount.load(), 0);
    EXPECT_EQ(m->laidOut.Get(), laid);
    EXPECT_TRUE(m->PosValid);

    table.engine.SetTime(1.0f);
    m->SetText(ucs2("AAAAA"));
    // A different text has another width, so the old position is given up and Align has to run
    // again.
    EXPECT_FALSE(m->PosValid);
    EXPECT_EQ(m->fullWidth, 50.0f);
    // The clock stood at 1 when the text changed, so the message keeps its start and does not
    // begin anew.
    EXPECT_EQ(m->StartTime, 0.0f);
}

TEST_F(DotMatrixMessageTest, AMessageWithoutFontDrawsNothingAfterAnotherTablesTextsWent)
{
    {
        MessageTable table({});
        FRPtr<MsgBase> m = table.msg("AAA", table.timer("EndlessTimer"), "Left", "Up");
        // This makes sure that a text with real glyphs was laid out and can be left behind in the
        // pool.
        ASSERT_EQ(m->fullWidth, 30.0f);
        EXPECT_NE(table.drawn(*m, 0.0f), std::string(128, '.'));
    }
    // That table went with its font and glyph images, as when a table is
    // unloaded; its laid-out text went back to the pool (which the last
    // engine's going may also have emptied).
    dotMatrixImageRepository.destroy();
    gameAllocator.destroy();

    MessageTable table({});
    FRPtr<MsgBase> m(static_cast<MsgBase*>(FRTarget::Create(&table.engine, "Msg", "m_msg", true)));
    // A message may be created without a font. It then has no size, and a laid-out text taken from
    // the pool must not bring back the earlier glyphs.
    m->Create(nullptr, ucs2("AAA"), table.timer("EndlessTimer"), FRStr::Ref("Left"), FRStr::Ref("Up"), nullptr);
    EXPECT_EQ(m->fullWidth, 0.0f);
    EXPECT_EQ(m->Height, 0.0f);
    // Drawing has to pass over such a message, since the images of the earlier "AAA" no longer
    // exist.
    EXPECT_EQ(table.drawn(*m, 0.0f), std::string(128, '.'));
}

} // namespace
