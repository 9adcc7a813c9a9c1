// Text objects without a graphics context (the mesh is only counted) and
// the graphics library's pools and configuration: fitting by shrinking,
// player names with ellipsis and mark, alpha changes, the text-object pool
// and the pre-init keys.
#include <gtest/gtest.h>

#include "GUI/GUI.h"
#include "GUI/RenderableTextObject.h"
#include "base/config.h"
#include "guitest.h"
#include "support/logcapture.h"

namespace {

using TC = GUI::cGUITextCreator;

// The object under test does its layout through the shared text creator of GUI::gGUI. Shown and
// the built vertex counts therefore describe the last text laid out by any object, while HasText,
// GetTextInfo and GetFittedSize are asked of the object itself.
class TextObjectTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        StartInTempFolder();
        std::vector<std::uint16_t> codes{'?'};
        for (std::uint16_t c = 'A'; c <= 'Z'; ++c)
            codes.push_back(c);
        // The ellipsis and the mark are registered like the letters, so they are as wide as a
        // letter and the names below can be counted in characters.
        codes.push_back(0x2026);
        codes.push_back(0x265C);
        m_Font = RegisterFixedFont("objfont.fnt", 10, 10, codes);
        m_Object = GUI::gGUI.GetGraphicsLib().GetTextObject(0, false);
    }
    // A box of the size (GUI units) at the origin.
    void Box(float width, float height, float fontSize)
    {
        // Has to come before the text is set: an object without a box measures its text but builds
        // no mesh.
        m_Object->InitBox(m_Font, 0.0f, 0.0f, width, height, Qv::Matrix_float::identity, fontSize, nullptr, true);
    }
    // Joins the lines without a separator, so a wrapped text reads like an unwrapped one and line
    // counts need their own check. The ellipsis becomes "~" and the mark "^", one byte each, which
    // lets size() count characters.
    std::string Shown()
    {
        std::string s;
        for (const TC::sTextLine& line : GUI::gGUI.GetTextCreator().GetLines())
            for (int i = 0; i < line.m_Count; ++i)
                s += line.m_First[i] == 0x2026 ? std::string("~") : (line.m_First[i] == 0x265C ? std::string("^") : std::string(1, static_cast<char>(line.m_First[i])));
        return s;
    }
    GUI::cGUIBasicFont* m_Font = nullptr;
    cRenderableTextObject* m_Object = nullptr;
};

} // namespace

TEST_F(TextObjectTest, ScaleTextShrinksInStepsOfTwoDownToTheMinimum)
{
    // "ABCDE" is 0.05 x size wide: 1.05 units take it at 20 but not at 22.
    const Qv::Ucs2 text = guitest::ucs2("ABCDE");
    struct Case {
        float minimum;
        int shown;
    };
    // The size goes down from 32 by 2. At 22 the text is 1.1 wide and at 20 it is 1.0, so the
    // first case stops at 20 on one line. A minimum of 24 ends the search with four letters on the
    // first line and one on the second. A minimum of 40, above the start, leaves 32, again on two
    // lines. Two lines at 24 are only 0.48 high, so it is the cut word and not the box height that
    // asks for a smaller size.
    for (const Case c : {Case{12.0f, 20}, Case{24.0f, 24}, Case{40.0f, 32}}) {
        Box(1.05f, 1.0f, 32.0f);
        m_Object->SetScaleText(text, TC::ALIGN_TOP, TC::ALIGN_LEFT, 32.0f, c.minimum, 0.0f, true, 0.0f);
        EXPECT_EQ(m_Object->GetFittedSize(), c.shown) << "minimum " << c.minimum;
        EXPECT_TRUE(m_Object->HasText());
        EXPECT_TRUE(m_Object->IsShown());
        EXPECT_EQ(m_Object->GetTextInfo().m_LineCount, c.shown == 20 ? 1 : 2);
    }
    // A text that needs a forced break at every size: shown at the smallest tried.
    const Qv::Ucs2 wide = guitest::ucs2("ABCDEFGHIJKLMNOP");
    // At the minimum of 12 a letter is 0.12 wide, so only four of the sixteen fit across 0.5 and
    // the word is still cut. The height of 10 plays no part.
    Box(0.5f, 10.0f, 32.0f);
    m_Object->SetScaleText(wide, TC::ALIGN_TOP, TC::ALIGN_LEFT, 32.0f, 12.0f, 0.0f, true, 0.0f);
    EXPECT_EQ(m_Object->GetFittedSize(), 12);
    EXPECT_TRUE(m_Object->GetTextInfo().m_Forced);
}

TEST_F(TextObjectTest, PlayerNamesFitOnOneLineWithAnEllipsis)
{
    const Qv::Ucs2 name = guitest::ucs2("ABCDEFGHIJ");
    // At size 20 a character is 0.2 units: 1.0 units hold five (the
    // measurement allows 0.01 units of rounding).
    Box(1.0f, 1.0f, 20.0f);
    // The two flags after the sizes are the ellipsis and the mark. Ten letters need 2.0 units, so
    // the name is cut to four and the ellipsis takes the fifth place. Size 18 would give the same
    // result: five characters are 0.9 wide and six are 1.08.
    m_Object->SetPlayerName(name, TC::ALIGN_TOP, TC::ALIGN_LEFT, 20.0f, 18.0f, true, false, 0.0f, true, 0.0f);
    EXPECT_EQ(Shown(), "ABCD~");
    EXPECT_EQ(m_Object->GetTextInfo().m_LineCount, 1);
    // The mark takes a place as well, which leaves three letters between it and the ellipsis.
    m_Object->SetPlayerName(name, TC::ALIGN_TOP, TC::ALIGN_LEFT, 20.0f, 18.0f, true, true, 0.0f, true, 0.0f);
    EXPECT_EQ(Shown(), "^ABC~") << "the mark first";
    // Never shorter than the shortest name (three with the mark).
    Box(0.3f, 1.0f, 20.0f);
    // Three characters need 0.6 units at size 20 and 0.54 at size 18, so the name runs over the
    // box of 0.3 rather than losing more characters.
    m_Object->SetPlayerName(name, TC::ALIGN_TOP, TC::ALIGN_LEFT, 20.0f, 18.0f, true, true, 0.0f, true, 0.0f);
    EXPECT_EQ(Shown().size(), 3u);
    EXPECT_EQ(Shown().substr(0, 1), "^");
    // Without ellipsis the name stays whole.
    Box(1.0f, 1.0f, 20.0f);
    // The name is now twice as wide as the box. Shown proves that no character was dropped, not
    // that they stand on one line.
    m_Object->SetPlayerName(name, TC::ALIGN_TOP, TC::ALIGN_LEFT, 20.0f, 18.0f, false, false, 0.0f, true, 0.0f);
    EXPECT_EQ(Shown(), "ABCDEFGHIJ");
    // An empty name: an empty mesh, has text.
    m_Object->SetPlayerName(Qv::PureUcs2(), TC::ALIGN_TOP, TC::ALIGN_LEFT, 20.0f, 18.0f, true, false, 0.0f, true, 0.0f);
    // An empty name still counts as a text that was set, unlike the state after ResetText.
    EXPECT_TRUE(m_Object->HasText());
    EXPECT_EQ(GUI::gGUI.GetTextCreator().GetBuiltVertexCount(), 0);
}

TEST_F(TextObjectTest, TextBeyondTheLimitDrawsSixteenHundredQuads)
{
    // A letter is 0.1 wide here, so the whole text fits the box in a few lines and the character
    // limit alone cuts it.
    Box(100.0f, 100.0f, 10.0f);
    std::string long_text;
    // Every twelfth character is a space: 166 spaces leave 1834 visible characters, over the limit
    // of 1600.
    for (int i = 0; i < 2000; ++i)
        long_text += (i % 12 == 11) ? ' ' : 'A';
    const Qv::Ucs2 text = guitest::ucs2(long_text);
    zztest::LogCapture capture(GUI::log_gui);
    m_Object->SetText(text, TC::ALIGN_TOP, TC::ALIGN_LEFT, 0.0f, true, 0.0f);
    EXPECT_EQ(GUI::gGUI.GetTextCreator().GetBuiltVertexCount(), 6400);
    EXPECT_EQ(m_Object->GetVertexCapacity(), 6400) << "re-created exactly at the text's size";
    EXPECT_EQ(m_Object->GetIndexCapacity(), 9600);
    EXPECT_EQ(capture.countContaining("1600 visible characters"), 1);
}

TEST_F(TextObjectTest, NoMeshBeforeTheObjectIsInitialised)
{
    // Taken straight from the pool under another key and given no box, which is the state this
    // test is about.
    cRenderableTextObject* fresh = GUI::gGUI.GetGraphicsLib().GetTextObject(1, true);
    const Qv::Ucs2 text = guitest::ucs2("AB");
    fresh->SetText(text, TC::ALIGN_TOP, TC::ALIGN_LEFT, 0.0f, true, 0.0f);
    EXPECT_FALSE(fresh->HasText()) << "measured, but no mesh";
    EXPECT_FALSE(fresh->IsShown());
    fresh->SetListText(text, guitest::ucs2("- "), TC::ALIGN_TOP, TC::ALIGN_BULLET, 10.0f, true, 0.0f);
    EXPECT_FALSE(fresh->HasText());
    // Hands the object back, since the pool counts it as in use until then.
    fresh->Release();
}

TEST_F(TextObjectTest, PoolHandsOutFreeObjectsOfTheSameKey)
{
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    // The number and the flag together form the key. Both objects are in use, so the second
    // request cannot be met with the first object.
    cRenderableTextObject* a = lib.GetTextObject(2, false);
    cRenderableTextObject* b = lib.GetTextObject(2, false);
    EXPECT_NE(a, b);
    a->Release();
    EXPECT_EQ(lib.GetTextObject(2, false), a) << "the released object comes back";
    cRenderableTextObject* large = lib.GetTextObject(2, true);
    EXPECT_NE(large, a);
    EXPECT_NE(large, b);
    b->Release();
    // At this point b is free but belongs to the key with false, and the object with true is still
    // held, so the pool has to supply another one.
    EXPECT_NE(lib.GetTextObject(2, true), b) << "never an object of another key";
    EXPECT_TRUE(lib.GetResources().Contains(a)) << "registered as a managed resource";
}

TEST_F(TextObjectTest, ResetAndReleaseClearTheText)
{
    Box(10.0f, 1.0f, 10.0f);
    const Qv::Ucs2 text = guitest::ucs2("AB");
    m_Object->SetText(text, TC::ALIGN_TOP, TC::ALIGN_LEFT, 0.0f, true, 0.0f);
    EXPECT_TRUE(m_Object->HasText());
    // Drops the text but leaves the object with its user. Release goes further: it ends the use
    // and clears the font.
    m_Object->ResetText();
    EXPECT_FALSE(m_Object->HasText());
    EXPECT_FALSE(m_Object->IsShown());
    m_Object->Release();
    // Release returns the object to the pool instead of destroying it, so the pointer can still be
    // asked.
    EXPECT_FALSE(m_Object->IsInUse());
    EXPECT_EQ(m_Object->GetFont(), nullptr);
}

namespace {

class GraphicsLibTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        StartInTempFolder();
    }
    // Parses the configuration from a string. The file name passed to the library is only a label
    // here, and it is the one that the messages about broken keys begin with.
    void PreInit(const std::string& text)
    {
        Qv::Config config;
        Qv::TextFileMessages messages;
        // A failed load returns from this helper alone, so the calling test goes on with a library
        // that was not set up.
        ASSERT_TRUE(config.load(Qv::PureString(text.c_str()), messages));
        GUI::gGUI.GetGraphicsLib().PreInit(Qv::PureString("gfx/"), config, Qv::PureString("test_preinit.cfg"));
    }
};

} // namespace

TEST_F(GraphicsLibTest, PreInitDeclaresModelsMaterialsAnimationsAndFonts)
{
    // Written before PreInit, because the QV font entry reads its file there and a missing file
    // stops the program.
    guitest::writeTempFile("libfont.fnt", guitest::fontBytes(guitest::fixedFont(10, 4, {'?', 'a'})));
    PreInit("Models = [ { File = panel CopyFlags = 3 CopyMaterial = 1 NoReload = 1 Num = 3 }\n"
            "           { File = panel CopyFlags = 1 CopyMaterial = 0 NoReload = 0 } ]\n"
            "MaterialLib = [ { File = textmat TextMaterial = text RenderP = 100 }\n"
            "                { File = panel TextMaterial = label RenderP = high }\n"
            "                { File = textmat TextMaterial = other } ]\n"
            "Animations = [ { File = intro } 7 ]\n"
            "Fonts = [ { Type = QV File = libfont.fnt } { Type = Embedded Name = main Default = \"\" } ]\n");
    const cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    EXPECT_EQ(lib.GetBasePath(), Qv::PureString("gfx/"));
    // The two panel entries become nodes 0 and 1 although they name the same file. The material
    // library then adds textmat as node 2, and its third entry finds that node again instead of
    // adding a fourth.
    ASSERT_EQ(lib.GetModelNodes().getCount(), 3) << "every Models element a new node; textmat declared";
    const cGraphicsLib::sModelNode& panel = lib.GetModelNodes()[0];
    EXPECT_EQ(panel.m_CopyFlags, 3);
    EXPECT_TRUE(panel.m_CopyMaterial);
    EXPECT_TRUE(panel.m_NoReload);
    EXPECT_EQ(panel.m_InstanceCount, 3);
    // Num = 3 is only recorded at this stage; it does not yet create three instances.
    EXPECT_EQ(panel.m_FreeInstances.getCount(), 1) << "the source instance until Initialize";
    EXPECT_TRUE(panel.m_FreeInstances[0]->m_Source);
    const cGraphicsLib::sModelNode& textmat = lib.GetModelNodes()[2];
    EXPECT_EQ(textmat.m_FileName.view(), Qv::PureString("textmat"));
    // Nothing in the configuration gives textmat these values. They are what a model gets when
    // only a material names it.
    EXPECT_EQ(textmat.m_CopyFlags, 1);
    EXPECT_FALSE(textmat.m_CopyMaterial);
    ASSERT_EQ(lib.GetTextMaterials().getCount(), 3);
    EXPECT_EQ(lib.GetTextMaterials()[0].m_ModelNode, 2);
    EXPECT_EQ(lib.GetTextMaterials()[0].m_RenderPriority, 100);
    EXPECT_EQ(lib.GetTextMaterials()[1].m_ModelNode, 0) << "the first node of that file";
    EXPECT_EQ(lib.GetTextMaterials()[1].m_RenderPriority, -1) << "not an integer: the material's own";
    EXPECT_EQ(lib.GetTextMaterials()[2].m_RenderPriority, -1);
    EXPECT_EQ(lib.GetAnimationNodes().getCount(), 1) << "elements that are no structures are skipped";
    EXPECT_EQ(GUI::gGUI.GetGraphicsLib().GetFonts().GetCount(), 2);
    EXPECT_EQ(lib.GetTextMaterial(0), nullptr) << "bound by Upload";
    // An index past the end gives null like a material that is not bound yet, so null does not
    // tell the two apart.
    EXPECT_EQ(lib.GetTextMaterial(7), nullptr);
}

TEST_F(GraphicsLibTest, BrokenBundledConfigurationStopsNamingFileAndKey)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Each entry breaks one key. Num may be left out, but once present it must be an integer as a
    // whole, so "2x" is refused; RenderP in the material library is more lenient and falls back to
    // -1. A single structure without brackets is read as a list of one.
    const Case cases[] = {
        {"Models = { CopyFlags = 1 CopyMaterial = 0 NoReload = 0 }", "test_preinit.cfg: Models key File is missing"},
        {"Models = { File = a CopyFlags = x CopyMaterial = 0 NoReload = 0 }",
         "test_preinit.cfg: Models key CopyFlags is not an integer"},
        {"Models = { File = a CopyFlags = 1 CopyMaterial = 0 NoReload = 0 Num = 2x }",
         "test_preinit.cfg: Models key Num is not an integer"},
        {"MaterialLib = { File = a }", "test_preinit.cfg: MaterialLib key TextMaterial is missing"},
        {"Fonts = { Type = TTF File = a }", "test_preinit.cfg: Fonts key Type names an unknown font type"},
        {"Fonts = { Type = Embedded Name = a }", "test_preinit.cfg: Fonts key Default is missing"},
        {"Fonts = { Type = QV File = nofont.fnt }", "nofont.fnt: the file is missing"},
    };
    // Each PreInit runs in a child process, so no case sees what an earlier one declared.
    for (const Case& c : cases)
        EXPECT_DEATH(PreInit(c.text), c.message) << c.text;
}

TEST_F(GraphicsLibTest, FindDeclaresOnceAndLongFileNamesAreCut)
{
    cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
    const int a = lib.FindAnimNode(Qv::PureString("anim"));
    // Asking for a known name gives back its index and adds nothing.
    EXPECT_EQ(lib.FindAnimNode(Qv::PureString("anim")), a);
    EXPECT_NE(lib.GetAnimation(a), nullptr);
    EXPECT_EQ(lib.GetAnimation(5), nullptr);
    lib.CreateModelNode(Qv::PureString("m"), 2, true, false);
    // The second call for the same name changes nothing: the node keeps the copy flags 2 of the
    // first. The Models list in PreInit differs, as it makes a node for each element.
    lib.CreateModelNode(Qv::PureString("m"), 1, false, false);
    EXPECT_EQ(lib.GetModelNodes().getCount(), 1);
    EXPECT_EQ(lib.GetModelNodes()[0].m_CopyFlags, 2);
    EXPECT_EQ(lib.FindModelNode(Qv::PureString("m")), 0);
    EXPECT_EQ(lib.GetModel(9).m_Instance, nullptr);
    // 70 bytes are 6 more than a node's name can hold, so the node is still created, under the
    // first 64.
    const std::string longName(70, 'n');
    zztest::LogCapture capture(GUI::log_gui);
    lib.CreateAnimNode(Qv::PureString(longName.c_str()));
    EXPECT_EQ(lib.GetAnimationNodes().last().m_FileName.length(), 64);
    EXPECT_EQ(capture.countContaining("longer than 64 bytes"), 1);
}
