// UI movies: the text nodes (their properties and defaults, selection
// alpha, colours and alpha handed to the text object, upper-cased static
// texts cut at their buffer, render priorities taken from the material and
// given back) and the node owner's text operations.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "guitest.h"
#include "movietest.h"
#include "render/effectmaterial.h"
#include "scene/scene.h"
#include "scene/transformablekinds.h"

namespace {

using movietest::Str;

// Localised texts by key.
class TextHolder : public guitest::TestParamHolder {
public:
    // A key without an entry answers an empty text. The lookup uses find because the method is
    // const and must not add entries.
    Qv::PureUcs2 GetText(const Qv::PureString& key) const override
    {
        const auto it = texts.find(Str(key));
        return it == texts.end() ? Qv::PureUcs2() : Qv::PureUcs2(it->second);
    }
    // Filled by a test before it loads its movie; the nodes name these keys in their Text
    // property.
    std::map<std::string, Qv::Ucs2> texts;
};

using movietest::MakeTextMaterial;

// Reads one component of a material parameter. A missing parameter gives -999, a value no test
// expects, so a comparison fails instead of reading at index -1.
float MaterialParam(const Qv::EffectMaterial* material, const char* name, int i)
{
    const Qv::s32 index = material->findParameterIndexByName(Qv::PureString(name));
    return index < 0 ? -999.0f : material->m_parameters[index].floatAt(i);
}

// Fixture with one font, two library text materials and one movie. A test loads its nodes with
// Load, calls Show on the movie and then looks at the text objects, which exist only until Hide.
class TextNodeTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        // The pointer is kept after the holder has been handed to Start, so that a test can still
        // add texts. This class never deletes it.
        m_Texts = new TextHolder;
        m_Texts->path = Qv::PureString(guitest::tempFolder().c_str());
        Start(m_Texts);
        // The static variable makes the lambda run once in the process, however many tests set
        // themselves up.
        static const bool filesReady = [] {
            Qv::fileSystem_default.setNMaxOpenedFiles(1024);
            return true;
        }();
        (void)filesReady;
        // Capitals are ten pixels wide, everything else one: a text's
        // width tells whether it was upper-cased.
        std::vector<std::uint16_t> codes{'?'};
        for (std::uint16_t c = 'A'; c <= 'Z'; ++c)
            codes.push_back(c);
        for (std::uint16_t c = 'a'; c <= 'z'; ++c)
            codes.push_back(c);
        // A capital and its small letter from outside ASCII, so the font covers upper-casing
        // beyond A to Z.
        codes.push_back(0xC9);
        codes.push_back(0xE9);
        // 20 is the font's own size, which the tests of texts without a FontSize count on. 10 is
        // the width each glyph starts with.
        GuiFontTool::FontImage image = guitest::fixedFont(20, 10, codes);
        for (GuiFontTool::Glyph& glyph : image.glyphs) {
            // The capital 0xC9 is named separately because it lies outside the range A to Z;
            // without that it would become narrow like the small letters.
            if (!(glyph.code >= 'A' && glyph.code <= 'Z') && glyph.code != 0xC9)
                glyph.width = 1;
        }
        // The order matters: the file must exist before the font is created from it, and the font
        // must be created before it is claimed by name.
        guitest::writeTempFile("text.fnt", guitest::fontBytes(image));
        GUI::cGUIFontStorage& fonts = GUI::gGUI.GetGraphicsLib().GetFonts();
        fonts.CreateQVFont(Qv::PureString("text.fnt"));
        m_Font = fonts.ClaimFont(fonts.ClaimFontIndex(Qv::PureString("text.fnt")));
        // Text materials 0 and 1 of the library.
        for (int i = 0; i < 2; ++i) {
            // The argument is the material's priority: 100 for material 0 and 110 for material 1.
            // The different numbers show which material a text took its priority from.
            m_Materials[i].reset(MakeTextMaterial(100 + 10 * i));
            cGraphicsLib::sTextMaterial entry;
            entry.m_Material = m_Materials[i].get();
            // The library hands out its list as const, so the cast is what lets the test add
            // entries. An entry holds a bare pointer; m_Materials owns the material.
            const_cast<Qv::DynamicArray<cGraphicsLib::sTextMaterial>&>(GUI::gGUI.GetGraphicsLib().GetTextMaterials())
                .add(entry);
        }
    }
    void TearDown() override
    {
        // The movie is let go before the base class takes the GUI down, while the library and
        // scene it was initialised with still exist.
        m_Movie.release();
        guitest::GuiTest::TearDown();
    }

    // The movie: a group root (or a model root of the given file) with the
    // given nodes inside it.
    void Load(const std::string& nodes, const std::string& model = std::string())
    {
        // Without a model file the root is a plain group, so its text nodes get no rectangle and
        // lay their texts out without a box.
        const std::string root = model.empty() ? "cGUIQVGroupNode" : "cGUIQVModelNode File = " + model;
        guitest::writeTempFile("texts.cfg", "Root = { Class = " + root + "\n" + nodes + "}\n");
        // A second Load in the same test replaces the movie held so far; the file texts.cfg is
        // overwritten as well.
        m_Movie = new cGUIQVMovie(Qv::PureString("texts.cfg"));
        m_Movie->Initialize(m_Repository, &GUI::gGUI.GetGraphicsLib(), &m_Scene);
        // A failure here leaves only this helper, not the test that called it, and the steps below
        // are then skipped.
        ASSERT_TRUE(m_Movie->IsLoaded());
        // As a layer loads: the library loads the models the movie named.
        GUI::gGUI.GetGraphicsLib().Initialize(false);
        GUI::gGUI.GetGraphicsLib().Upload();
        m_Movie->PostInitialize();
    }
    cGUIQVTextNode* Text(const char* name)
    {
        // Names are relative to the root, with dots for deeper nodes, such as G.A. The cast is
        // unchecked, so the name must belong to a text node.
        return static_cast<cGUIQVTextNode*>(m_Movie->GetNode(Qv::PureString((std::string("Root.") + name).c_str())));
    }
    cGUIQVMovieNodeOwner Owner(const char* name)
    {
        // The owner finds its node by path in the current movie and is returned by value, so it
        // has to be made after Load.
        cGUIQVMovieNodeOwner owner;
        owner.Set(m_Movie, Qv::PureString((std::string("Root.") + name).c_str()));
        return owner;
    }
    // Usable only between Show and Hide: outside of that the node has no text object and the call
    // would go through null.
    Qv::EffectMaterial* MaterialOf(const char* name) { return Text(name)->GetTextObject()->GetMaterial(); }

    TextHolder* m_Texts = nullptr;
    GUI::cGUIBasicFont* m_Font = nullptr;
    // Owned here, while the library only points at them, so they have to live as long as the
    // library uses them.
    std::unique_ptr<Qv::EffectMaterial> m_Materials[2];
    Qv::LoadRepository m_Repository;
    Qv::Fp::Scene m_Scene;
    // Declared last and so destroyed first, before the scene, the repository and the materials
    // above, should it still be set by then.
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

TEST_F(TextNodeTest, PropertiesAndDefaults)
{
    Load("  D = { Class = cGUIQVDynamicTextNode }\n"
         "  S = { Class = cGUIQVStaticTextNode Rectangle = Box Text = KEY Font = text.fnt FontSize = 24 "
         "MinFontSize = 8 VAlign = 1 HAlign = 5 RenderPriority = 7 Alpha = 0.75 ToUpperCase = 1 Large = 1 "
         "CorrectPixels = 0 MaterialIndex = 1 LineSpacing = 3 Color = 0x102030 SelectionColor = 16711680 }\n"
         "  G = { Class = cGUIQVTextGroupNode Rectangle = Box Font = text.fnt MaterialIndex = 1\n"
         "        A = { Class = cGUIQVSubTextNode OffsetX = 0.5 SizeX = 0.5 SizeY = 1 } }\n");
    // This node gives no properties at all, so the checks on it pin the defaults.
    cGUIQVTextNode* d = Text("D");
    EXPECT_EQ(d->GetType(), eGUIMovieNode_Text);
    EXPECT_EQ(d->GetFlags(), eGUIMovieNodeFlag_Visible);
    // -1 stands for no size given; a text shown like that starts at its font's own size.
    EXPECT_EQ(d->m_FontSize, -1.0f);
    EXPECT_EQ(d->m_VAlign, 2);
    EXPECT_EQ(d->m_HAlign, 4);
    // -1 likewise stands for not given: Show then replaces it by the priority of the text's
    // material.
    EXPECT_EQ(d->m_RenderPriority, -1);
    EXPECT_EQ(d->m_Alpha, 0.5f);
    EXPECT_EQ(d->m_SelectionAlpha, 0.5f); // not given: "Alpha"
    EXPECT_FALSE(d->m_ToUpperCase);
    EXPECT_FALSE(d->m_Large);
    EXPECT_TRUE(d->m_CorrectPixels);
    EXPECT_EQ(d->m_MaterialIndex, 0);
    EXPECT_EQ(d->m_Color, -1);
    EXPECT_EQ(d->m_SelectionColor, -1);
    EXPECT_EQ(d->GetFont(), m_Font); // index 0: the first font registered
    auto* s = static_cast<cGUIQVStaticTextNode*>(Text("S"));
    EXPECT_EQ(Str(s->m_RectangleName), "Box");
    EXPECT_EQ(Str(s->m_Text), "KEY");
    EXPECT_EQ(s->GetFont(), m_Font);
    EXPECT_EQ(s->m_FontSize, 24.0f);
    EXPECT_EQ(s->m_MinFontSize, 8);
    EXPECT_EQ(s->m_VAlign, 1);
    EXPECT_EQ(s->m_HAlign, 5);
    EXPECT_EQ(s->m_RenderPriority, 7);
    EXPECT_EQ(s->m_SelectionAlpha, 0.75f);
    EXPECT_TRUE(s->m_ToUpperCase);
    EXPECT_TRUE(s->m_Large);
    EXPECT_FALSE(s->m_CorrectPixels);
    EXPECT_EQ(s->m_MaterialIndex, 1);
    EXPECT_EQ(s->m_LineSpacing, 3);
    EXPECT_EQ(s->m_Color, 0x102030);
    // The movie gives this colour in decimal: 16711680 = 255 * 65536 = 0xFF0000. Both notations
    // must be read.
    EXPECT_EQ(s->m_SelectionColor, 0xFF0000);
    cGUIQVMovieNode* group = m_Movie->GetNode("Root.G");
    EXPECT_EQ(group->GetType(), eGUIMovieNode_TextGroup);
    EXPECT_EQ(group->GetFlags(), eGUIMovieNodeFlag_Visible);
    auto* sub = static_cast<cGUIQVSubTextNode*>(m_Movie->GetNode("Root.G.A"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetParent(), group);
    // The sub text names no font itself.
    EXPECT_EQ(sub->GetFont(), m_Font);
    EXPECT_EQ(sub->m_OffsetX, 0.5f);
    EXPECT_EQ(sub->m_OffsetY, 0.0f);
    EXPECT_EQ(sub->m_SizeX, 0.5f);
    EXPECT_EQ(sub->m_SizeY, 1.0f);
    // Clones copy the properties ("MinFontSize" of a static text and the
    // group's share of a sub text excepted).
    Qv::SharedPointer<cGUIQVMovie> clone(m_Movie->Clone());
    auto* s2 = static_cast<cGUIQVStaticTextNode*>(clone->GetNode("Root.S"));
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->m_Color, 0x102030);
    EXPECT_EQ(s2->m_SelectionAlpha, 0.75f);
    // The movie gives 8, but the clone has 12, since this property is not copied. Code that clones
    // a movie cannot count on the minimum size given in the file.
    EXPECT_EQ(s2->m_MinFontSize, 12);
    EXPECT_EQ(Str(s2->m_Text), "KEY");
    auto* sub2 = static_cast<cGUIQVSubTextNode*>(clone->GetNode("Root.G.A"));
    ASSERT_NE(sub2, nullptr);
    // The cloned sub text must hang on the cloned group; a parent in the first movie would tie the
    // two together.
    EXPECT_EQ(sub2->GetParent(), clone->GetNode("Root.G"));
    EXPECT_EQ(sub2->m_OffsetX, 0.5f);
    EXPECT_EQ(static_cast<cGUIQVTextGroupNode*>(clone->GetNode("Root.G"))->m_MaterialIndex, 1);
}

TEST_F(TextNodeTest, SelectionAlphaFallsBackToAlphaBelowMinusHalf)
{
    struct Case {
        const char* properties;
        float selectionAlpha;
    };
    // The limit is -0.5: -0.6 counts as not given and takes Alpha, while -0.4 is kept although it
    // is negative. The last case gives no Alpha, so it falls back to that property's default, 0.5.
    const Case cases[] = {
        {"Alpha = 0.8", 0.8f},
        {"Alpha = 0.8 SelectionAlpha = -0.6", 0.8f},
        {"Alpha = 0.8 SelectionAlpha = -0.4", -0.4f},
        {"Alpha = 0.8 SelectionAlpha = 0", 0.0f},
        {"Alpha = 0.8 SelectionAlpha = 0.3", 0.3f},
        {"SelectionAlpha = -1", 0.5f},
    };
    for (const Case& c : cases) {
        // Each round loads a new movie. The value is settled by the load, so no Show is needed.
        Load(std::string("  T = { Class = cGUIQVDynamicTextNode ") + c.properties + " }\n");
        EXPECT_EQ(Text("T")->m_SelectionAlpha, c.selectionAlpha) << c.properties;
    }
}

TEST_F(TextNodeTest, ShowHandsColourAlphaAndPriorityToTheTextObject)
{
    Load("  A = { Class = cGUIQVDynamicTextNode Font = text.fnt Color = 0xFF8000 Alpha = 0.25 }\n"
         "  B = { Class = cGUIQVDynamicTextNode Font = text.fnt MaterialIndex = 1 RenderPriority = 42 }\n"
         "  C = { Class = cGUIQVStaticTextNode Font = text.fnt RenderPriority = 0 Color = 255 }\n");
    m_Movie->Show();
    struct Case {
        const char* node;
        float r, g, b, alpha;
        int priority;
    };
    // Colours are 0xRRGGBB, each byte divided by 255: 0xFF8000 gives 1, 128 / 255 and 0, and the
    // decimal 255 sets only blue.
    const Case cases[] = {
        {"A", 1.0f, 128.0f / 255.0f, 0.0f, 0.25f, 100}, // priority from material 0
        {"B", 1.0f, 1.0f, 1.0f, 0.5f, 42},              // "Color" -1: white; its own priority written
        {"C", 0.0f, 0.0f, 1.0f, 0.5f, 100},             // 0: the material's
    };
    for (const Case& c : cases) {
        cGUIQVTextNode* node = Text(c.node);
        ASSERT_NE(node->GetTextObject(), nullptr) << c.node;
        EXPECT_TRUE(node->IsShown());
        const Qv::EffectMaterial* material = MaterialOf(c.node);
        ASSERT_NE(material, nullptr) << c.node;
        EXPECT_FLOAT_EQ(MaterialParam(material, "color", 0), c.r) << c.node;
        EXPECT_FLOAT_EQ(MaterialParam(material, "color", 1), c.g) << c.node;
        EXPECT_FLOAT_EQ(MaterialParam(material, "color", 2), c.b) << c.node;
        EXPECT_FLOAT_EQ(MaterialParam(material, "alpha", 0), c.alpha) << c.node;
        EXPECT_EQ(material->m_priority, c.priority) << c.node;
        // Show writes the priority it settled on back into the node, so A's -1 and C's 0 both read
        // 100 from here on.
        EXPECT_EQ(node->m_RenderPriority, c.priority) << c.node;
        EXPECT_TRUE(node->GetTextObject()->GetMesh().getVisible()) << c.node;
    }
    // The library's own materials are untouched.
    EXPECT_EQ(m_Materials[0]->m_priority, 100);
    // B is made from this material and shows with 42, yet the material keeps 110. The text objects
    // must therefore work on instances of their own.
    EXPECT_EQ(m_Materials[1]->m_priority, 110);
    // Hide gives the objects back; showing again takes the same kinds.
    m_Movie->Hide();
    EXPECT_EQ(Text("A")->GetTextObject(), nullptr);
    EXPECT_FALSE(Text("A")->IsShown());
    m_Movie->Show();
    // The priority from the movie has to survive Hide, because the next Show writes it to the
    // material again.
    EXPECT_EQ(MaterialOf("B")->m_priority, 42);
    // Index 1 is B's MaterialIndex, and false says that it is not a Large text.
    EXPECT_TRUE(Text("B")->GetTextObject()->IsInstanceOf(1, false));
}

TEST_F(TextNodeTest, VisibilityFollowsTheNodeNotTheText)
{
    Load("  T = { Class = cGUIQVDynamicTextNode Font = text.fnt FontSize = 20 }\n");
    cGUIQVTextNode* node = Text("T");
    // There is no text object yet, so the node has to remember this and apply it when Show makes
    // one.
    node->SetVisibility(false); // before Show: only the bit
    EXPECT_FALSE(node->IsVisible());
    m_Movie->Show();
    Qv::SimpleDynamicRenderable& mesh = node->GetTextObject()->GetMesh();
    EXPECT_FALSE(mesh.getVisible());
    // A text set while the node is hidden stays hidden.
    cGUIQVMovieNodeOwner owner = Owner("T");
    // A size of 0 means the node's own FontSize, here 20; 8 is the smallest size the fitting may
    // go down to.
    owner.SetScaleText(guitest::ucs2("ABC"), 0.0f, 8.0f);
    // The object counts as shown because it has a text, while its mesh stays invisible because of
    // the node. The two states are separate.
    EXPECT_TRUE(node->GetTextObject()->IsShown());
    EXPECT_FALSE(mesh.getVisible());
    owner.Show();
    EXPECT_TRUE(mesh.getVisible());
    EXPECT_TRUE(owner.IsVisible());
    owner.Hide();
    EXPECT_FALSE(mesh.getVisible());
    // Shown (bound) counts, not the visible bit; a hidden movie is not.
    EXPECT_TRUE(owner.IsVisible());
    m_Movie->Hide();
    EXPECT_FALSE(owner.IsVisible());
}

TEST_F(TextNodeTest, UpperCasedStaticTextsAreCutAtTheirBuffer)
{
    m_Texts->texts["SHORT"] = guitest::ucs2("abc");
    // 300 letters, so that the text is longer than the upper-casing buffer. M shows the same text
    // without ToUpperCase and must keep it whole.
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += static_cast<char>('a' + i % 26);
    m_Texts->texts["LONG"] = guitest::ucs2(longText);
    // With no box every character takes a line of its own after an empty
    // first one: the line count is one more than the characters shown, the
    // width that of the widest.
    Load("  U = { Class = cGUIQVStaticTextNode Font = text.fnt FontSize = 20 Text = SHORT ToUpperCase = 1 }\n"
         "  L = { Class = cGUIQVStaticTextNode Font = text.fnt FontSize = 20 Text = SHORT }\n"
         "  N = { Class = cGUIQVStaticTextNode Font = text.fnt FontSize = 20 Text = LONG ToUpperCase = 1 }\n"
         "  M = { Class = cGUIQVStaticTextNode Font = text.fnt FontSize = 20 Text = LONG }\n");
    m_Movie->Show();
    const auto& upper = Text("U")->GetTextObject()->GetTextInfo();
    const auto& lower = Text("L")->GetTextObject()->GetTextInfo();
    // Three characters and the empty first line make four lines.
    EXPECT_EQ(upper.m_LineCount, 4);
    EXPECT_EQ(lower.m_LineCount, 4);
    // Capitals are ten times as wide as small letters. The factor 5 proves the upper-casing
    // without depending on the exact layout width.
    EXPECT_GT(upper.m_Width, 5.0f * lower.m_Width);
    // The cut belongs to the upper-casing alone: N ends at the buffer's capacity, while M below
    // has 300 + 1 = 301 lines.
    EXPECT_EQ(Text("N")->GetTextObject()->GetTextInfo().m_LineCount, cGUIQVTextNode::UpperCaseCapacity + 1);
    EXPECT_EQ(Text("M")->GetTextObject()->GetTextInfo().m_LineCount, 301);
}

TEST_F(TextNodeTest, StaticTextWithoutFontSizeStartsAtItsFontsOwnSize)
{
    m_Texts->texts["KEY"] = guitest::ucs2("AB");
    Load("  S = { Class = cGUIQVStaticTextNode Font = text.fnt Text = KEY MinFontSize = 4 }\n"
         "  F = { Class = cGUIQVStaticTextNode Font = text.fnt Text = KEY MinFontSize = 4 FontSize = 30 }\n"
         "  E = { Class = cGUIQVStaticTextNode Font = text.fnt MinFontSize = 4 }\n");
    m_Movie->Show();
    // No box: nothing fits, the text ends at the smallest size tried, an
    // even number of steps of 2 below the start.
    EXPECT_EQ(Text("S")->GetTextObject()->GetFittedSize(), 4); // 20, 18, ..., 4
    EXPECT_EQ(Text("F")->GetTextObject()->GetFittedSize(), 4); // 30, 28, ..., 4
    // The node's FontSize is -1, so the size shown is the font's own 20. It is the starting size,
    // not the fitted 4 from above.
    EXPECT_EQ(Text("S")->GetShownFontSize(m_Font), 20.0f);
    // An empty "Text" sets an empty text.
    EXPECT_EQ(Text("E")->GetTextObject()->GetTextInfo().m_LineCount, 0);
}

TEST_F(TextNodeTest, OwnerScaleTextUsesTheNodesSizeAndCase)
{
    Load("  U = { Class = cGUIQVDynamicTextNode Font = text.fnt FontSize = 16 ToUpperCase = 1 }\n"
         "  P = { Class = cGUIQVDynamicTextNode Font = text.fnt }\n");
    m_Movie->Show();
    cGUIQVMovieNodeOwner upper = Owner("U");
    // 2,100 characters, 1,050 of them spaces, which the layout's limit of
    // 1,600 visible characters does not count: the cut at 2,048 shows.
    std::string longText;
    // "x " added 1,050 times makes 2,100 characters, 1,050 of them visible.
    for (int i = 0; i < 1050; ++i)
        longText += "x ";
    struct Case {
        cGUIQVMovieNodeOwner owner;
        std::string text;
        float size;
        float minimum;
        int fitted;
        int lines; // no box: one per character after an empty first line
    };
    // In each case the minimum equals the starting size. With no box nothing fits, so a lower
    // minimum would let the size shrink and hide which start was used. Counted as one line per
    // character after the empty first one, the last case's 2,048 lines mean 2,047 characters kept.
    const Case cases[] = {
        {upper, "abc", 0.0f, 16.0f, 16, 4},        // 0: the node's "FontSize"
        {upper, "abc", 18.0f, 18.0f, 18, 4},       // its own size wins
        {Owner("P"), "ab", 0.0f, 20.0f, 20, 3},    // no "FontSize": the font's own
        {upper, longText, 0.0f, 16.0f, 16, 2048},  // a line each, cut at 2,048
    };
    for (const Case& c : cases) {
        // The cases are const, so the calls go through a copy of the owner, which is bound to the
        // same node.
        cGUIQVMovieNodeOwner owner = c.owner;
        owner.SetScaleText(guitest::ucs2(c.text), c.size, c.minimum);
        const cRenderableTextObject* object = owner.AsText();
        EXPECT_EQ(object->GetFittedSize(), c.fitted) << c.text.substr(0, 8);
        EXPECT_EQ(object->GetTextInfo().m_LineCount, c.lines) << c.text.substr(0, 8);
    }
    // Upper-cased: the capitals are ten times as wide.
    upper.SetScaleText(guitest::ucs2("abc"), 0.0f, 16.0f);
    const float upperWidth = upper.AsText()->GetTextInfo().m_Width;
    cGUIQVMovieNodeOwner plain = Owner("P");
    // P has no FontSize and would start at 20, so 16 is given here to compare both texts at the
    // same size.
    plain.SetScaleText(guitest::ucs2("abc"), 16.0f, 16.0f);
    EXPECT_GT(upperWidth, 5.0f * plain.AsText()->GetTextInfo().m_Width);
}

TEST_F(TextNodeTest, OwnerColoursBlendFromDefaultToSelection)
{
    Load("  T = { Class = cGUIQVDynamicTextNode Font = text.fnt Color = 0x000000 SelectionColor = 0xFF66CC "
         "Alpha = 0.2 SelectionAlpha = 1 }\n");
    m_Movie->Show();
    cGUIQVMovieNodeOwner owner = Owner("T");
    const Qv::EffectMaterial* material = MaterialOf("T");
    struct Case {
        const char* what;
        std::function<void()> apply;
        float r, g, b, alpha;
    };
    // The cases run in order on one material, and where alpha is left alone the value of the case
    // before remains. 0xFF66CC is 1, 102 / 255 = 0.4 and 204 / 255 = 0.8. At t = 0.5 alpha is 0.2
    // + 0.5 * (1 - 0.2) = 0.6, which the last case, colour only, still shows.
    const Case cases[] = {
        {"selection with alpha", [&] { owner.SetSelectionTextColor(true); }, 1.0f, 0.4f, 0.8f, 1.0f},
        {"default, alpha kept", [&] { owner.SetDefaultTextColor(false); }, 0.0f, 0.0f, 0.0f, 1.0f},
        {"default with alpha", [&] { owner.SetDefaultTextColor(true); }, 0.0f, 0.0f, 0.0f, 0.2f},
        {"t = 1 with alpha", [&] { owner.AnimateSelectionColor(1.0f, true); }, 1.0f, 0.4f, 0.8f, 1.0f},
        {"t = 0 with alpha", [&] { owner.AnimateSelectionColor(0.0f, true); }, 0.0f, 0.0f, 0.0f, 0.2f},
        {"t = 0.5 with alpha", [&] { owner.AnimateSelectionColor(0.5f, true); }, 0.5f, 0.2f, 0.4f, 0.6f},
        {"t = 0.25 colour only", [&] { owner.AnimateSelectionColor(0.25f, false); }, 0.25f, 0.1f, 0.2f, 0.6f},
    };
    for (const Case& c : cases) {
        c.apply();
        EXPECT_FLOAT_EQ(MaterialParam(material, "color", 0), c.r) << c.what;
        EXPECT_FLOAT_EQ(MaterialParam(material, "color", 1), c.g) << c.what;
        EXPECT_FLOAT_EQ(MaterialParam(material, "color", 2), c.b) << c.what;
        EXPECT_FLOAT_EQ(MaterialParam(material, "alpha", 0), c.alpha) << c.what;
    }
    // The ends are exact.
    owner.AnimateSelectionColor(0.0f, true);
    // Compared without a tolerance, unlike the cases above: at t = 0 the blend must give exactly
    // the node's Alpha, with no rounding left over.
    EXPECT_EQ(MaterialParam(material, "alpha", 0), 0.2f);
    // The next Show sets the node's own colour again.
    owner.SetSelectionTextColor(true);
    m_Movie->Hide();
    m_Movie->Show();
    // The material is looked up again, because Hide took the text object away and the pointer held
    // above belongs to that earlier showing.
    EXPECT_EQ(MaterialParam(MaterialOf("T"), "color", 0), 0.0f);
    EXPECT_EQ(MaterialParam(MaterialOf("T"), "alpha", 0), 0.2f);
}

TEST_F(TextNodeTest, RenderPriorityOffsetsAndRestore)
{
    Load("  G = { Class = cGUIQVGroupNode\n"
         "    A = { Class = cGUIQVDynamicTextNode Font = text.fnt RenderPriority = 10 }\n"
         "    B = { Class = cGUIQVDynamicTextNode Font = text.fnt RenderPriority = 20 MaterialIndex = 1 }\n"
         "    C = { Class = cGUIQVDynamicTextNode Font = text.fnt } }\n");
    m_Movie->Show();
    cGUIQVMovieNodeOwner group = Owner("G");
    struct Case {
        int offset;
        int a, b, c;
    };
    // C takes its material's priority (100) when shown.
    const Case cases[] = {{3, 13, 23, 103}, {0, 10, 20, 100}, {-5, 5, 15, 95}, {0, 10, 20, 100}};
    for (const Case& c : cases) {
        if (c.offset == 0)
            group.RestoreRenderPriority();
        else
            group.SetRenderPriority(c.offset);
        // The calls are made on the group, which has no material itself; the effect is read from
        // the texts below it.
        EXPECT_EQ(MaterialOf("G.A")->m_priority, c.a) << c.offset;
        EXPECT_EQ(MaterialOf("G.B")->m_priority, c.b) << c.offset;
        EXPECT_EQ(MaterialOf("G.C")->m_priority, c.c) << c.offset;
    }
    // Hide writes the node's own priority back into the object's material.
    group.SetRenderPriority(3);
    // Taken before Hide, since the node drops its pointer there. The object itself goes back to
    // the library and can still be read.
    cRenderableTextObject* object = Text("G.A")->GetTextObject();
    m_Movie->Hide();
    // The offset 3 had made it 13. Without the write-back the object would carry that number into
    // its next use.
    EXPECT_EQ(object->GetMaterial()->m_priority, 10);
}

TEST_F(TextNodeTest, SubTextsShareTheGroupsBoxSideBySide)
{
    Load("  G = { Class = cGUIQVTextGroupNode Font = text.fnt MaterialIndex = 1\n"
         "    A = { Class = cGUIQVSubTextNode SizeX = 0.5 SizeY = 1 }\n"
         "    B = { Class = cGUIQVSubTextNode OffsetX = 0.5 SizeX = 0.5 SizeY = 1 Large = 1 }\n"
         "    C = { Class = cGUIQVSubTextNode OffsetX = 0.25 OffsetY = 0.5 SizeX = 0.5 SizeY = 0.5 } }\n");
    auto* group = static_cast<cGUIQVTextGroupNode*>(m_Movie->GetNode("Root.G"));
    // The group's box, 4 x 1 units at (10, 20), as its parent model would
    // give it.
    Qv::Fp::Transformable_MaxRectangle box;
    // The extents are full sizes, not halves: 4 wide and 1 high around the centre.
    box.m_extentX = 4.0f;
    box.m_extentY = 1.0f;
    Qv::Matrix_float at = Qv::Matrix_float::identity;
    // Elements 12 and 13 of the matrix are the x and y of its position.
    at.m[12] = 10.0f;
    at.m[13] = 20.0f;
    box.setWorldMatrix(at);
    // The movie's root is a plain group without a model, so the test fills in what Show on the
    // group would otherwise have to find. That is why only the sub texts are shown below, one by
    // one, and not the movie.
    group->m_Rectangle = &box;
    group->m_Material = m_Materials[1].get();
    group->m_LineSpacing = 2;
    struct Case {
        const char* name;
        float width, height, x, y; // box size, top-left corner in the world
        bool large;
    };
    // The box centred at (10, 20) has its top-left corner at (10 - 2, 20 + 0.5) = (8, 20.5).
    // Offsets count right and down from there in shares of the box: B starts at 8 + 0.5 * 4 = 10,
    // C at (8 + 0.25 * 4, 20.5 - 0.5 * 1) = (9, 20). C's size is 0.5 * 4 = 2 by 0.5 * 1 = 0.5.
    const Case cases[] = {
        {"G.A", 2.0f, 1.0f, 8.0f, 20.5f, false},
        {"G.B", 2.0f, 1.0f, 10.0f, 20.5f, true},
        {"G.C", 2.0f, 0.5f, 9.0f, 20.0f, false},
    };
    for (const Case& c : cases) {
        cGUIQVTextNode* sub = Text(c.name);
        sub->Show(&GUI::gGUI.GetGraphicsLib(), m_Scene);
        cRenderableTextObject* object = sub->GetTextObject();
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->GetFont(), m_Font) << c.name;
        // The material index comes from the group, but Large is the sub text's own property: only
        // B sets it.
        EXPECT_TRUE(object->IsInstanceOf(1, c.large)) << c.name;
        // None of the sub texts gives a line spacing; the 2 set on the group arrives with Show.
        EXPECT_EQ(sub->m_LineSpacing, 2) << c.name;
        EXPECT_FLOAT_EQ(object->GetBoxWidth(), c.width) << c.name;
        EXPECT_FLOAT_EQ(object->GetBoxHeight(), c.height) << c.name;
        const Qv::Matrix_float& world = object->GetMesh().getWorldMatrix();
        EXPECT_FLOAT_EQ(world.m[12], c.x) << c.name;
        EXPECT_FLOAT_EQ(world.m[13], c.y) << c.name;
        // The group's material's priority (110), its own instance.
        EXPECT_EQ(object->GetMaterial()->m_priority, 110) << c.name;
        EXPECT_NE(object->GetMaterial(), m_Materials[1].get()) << c.name;
    }
    // The box moves: the sub texts follow at the group's next validation
    // once its mark is cleared, and not before.
    at.m[12] = 0.0f;
    box.setWorldMatrix(at);
    group->ValidateWorldMatrix();
    // Still the old left edge: the group's matrix counts as valid, so the validation before this
    // line did nothing.
    EXPECT_FLOAT_EQ(Text("G.A")->GetTextObject()->GetMesh().getWorldMatrix().m[12], 8.0f);
    group->InvalidateWorldMatrix();
    group->ValidateWorldMatrix();
    EXPECT_TRUE(group->IsWorldMatrixValid());
    // With the box centred at x = 0 its left edge is 0 - 4 / 2 = -2, and B starts half a box
    // further, at 0.
    EXPECT_FLOAT_EQ(Text("G.A")->GetTextObject()->GetMesh().getWorldMatrix().m[12], -2.0f);
    EXPECT_FLOAT_EQ(Text("G.B")->GetTextObject()->GetMesh().getWorldMatrix().m[12], 0.0f);
    // Hiding the group hides its sub texts and makes it forget the rectangle. It must happen
    // before the test ends, because the group points at the local variable box.
    group->Hide(&GUI::gGUI.GetGraphicsLib(), m_Scene);
    EXPECT_EQ(group->m_Rectangle, nullptr);
    EXPECT_EQ(Text("G.A")->GetTextObject(), nullptr);
}

TEST_F(TextNodeTest, TextsSitOnTheirModelsRectangleAndFollowIt)
{
    // A panel with a touch rectangle of 2 x 1 units at its origin.
    movietest::WriteModel("textpanel.qvm", "material tint gui_tint.fx\n"
                                           "param color float3 1 1 1\n"
                                           "quad Panel tint 1 1\n"
                                           "rectangle Box 2 1\n");
    m_Texts->texts["KEY"] = guitest::ucs2("AB");
    Load("  T = { Class = cGUIQVStaticTextNode Rectangle = Box Text = KEY Font = text.fnt FontSize = 20 }\n"
         "  G = { Class = cGUIQVTextGroupNode Rectangle = Box Font = text.fnt\n"
         "    A = { Class = cGUIQVSubTextNode SizeX = 0.5 SizeY = 1 }\n"
         "    B = { Class = cGUIQVSubTextNode OffsetX = 0.5 SizeX = 0.5 SizeY = 1 } }\n",
         "textpanel.qvm");
    m_Movie->Show();
    auto* group = static_cast<cGUIQVTextGroupNode*>(m_Movie->GetNode("Root.G"));
    ASSERT_NE(Text("T")->GetRectangle(), nullptr);
    // Group and text name the same rectangle, so both must hold the same object of the shown
    // model, not copies that could move apart.
    EXPECT_EQ(group->m_Rectangle, Text("T")->GetRectangle());
    EXPECT_FLOAT_EQ(Text("T")->GetTextObject()->GetBoxWidth(), 2.0f);
    EXPECT_FLOAT_EQ(Text("G.A")->GetTextObject()->GetBoxWidth(), 1.0f);
    // Reads the mesh's x position afresh at each call, so the same lambda serves before and after
    // the move.
    const auto x = [&](const char* name) { return Text(name)->GetTextObject()->GetMesh().getWorldMatrix().m[12]; };
    // The box's left edge, and the sub texts side by side.
    EXPECT_FLOAT_EQ(x("T"), -1.0f);
    EXPECT_FLOAT_EQ(x("G.A"), -1.0f);
    EXPECT_FLOAT_EQ(x("G.B"), 0.0f);
    // The model moves through an owner: the texts follow at the next frame.
    cGUIQVMovieNodeOwner root;
    root.Set(m_Movie, Qv::PureString("Root"));
    root.SetWorldMatrix(movietest::Translate(5.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(x("T"), -1.0f);
    // A frame of zero length is enough: the texts are moved by the call to Process, not by the
    // time that passes.
    m_Movie->Process(0.0f);
    // The left edge moves from -1 to -1 + 5 = 4, and G.B from 0 to 5.
    EXPECT_FLOAT_EQ(x("T"), 4.0f);
    EXPECT_FLOAT_EQ(x("G.A"), 4.0f);
    EXPECT_FLOAT_EQ(x("G.B"), 5.0f);
    // A segment through the box's centre hits it half way.
    EXPECT_FLOAT_EQ(Owner("T").IntersectSegmentMin(Qv::Point3_float(5.0f, 0.0f, -1.0f),
                                                   Qv::Vector3_float(0.0f, 0.0f, 2.0f)),
                    0.5f);
    // Aimed at where the box used to be. It now spans x from 4 to 6, so a segment at x = 0 misses
    // it, which shows that the hit test follows the model as well.
    EXPECT_GT(Owner("T").IntersectSegmentMin(Qv::Point3_float(0.0f, 0.0f, -1.0f), Qv::Vector3_float(0.0f, 0.0f, 2.0f)),
              1.5f);
    // Shown again: the group takes the box of the new instance.
    m_Movie->Hide();
    // Hide has to clear this pointer, since it refers to the model instance that was shown.
    EXPECT_EQ(group->m_Rectangle, nullptr);
    m_Movie->Show();
    EXPECT_NE(group->m_Rectangle, nullptr);
    EXPECT_EQ(group->m_Rectangle, Text("T")->GetRectangle());
}

TEST_F(TextNodeTest, ARectangleThatNamesNothingStopsBundledMoviesAndRefusesOutsideOnes)
{
    movietest::WriteModel("textpanel.qvm", "material tint gui_tint.fx\n"
                                           "param color float3 1 1 1\n"
                                           "quad Panel tint 1 1\n"
                                           "rectangle Box 2 1\n");
    // The model does have a rectangle, Box, so only the name in the node is wrong. Each of the
    // three node classes has to notice that.
    for (const char* node : {"T = { Class = cGUIQVDynamicTextNode Rectangle = Nowhere }",
                             "T = { Class = cGUIQVStaticTextNode Rectangle = Nowhere }",
                             "T = { Class = cGUIQVTextGroupNode Rectangle = Nowhere }"}) {
        guitest::writeTempFile("broken.cfg",
                               std::string("Root = { Class = cGUIQVModelNode File = textpanel.qvm ") + node + " }\n");
        // Takes the same steps as the fixture's Load, but without its check that the movie loaded
        // and without touching m_Movie.
        const auto load = [&](bool outside) {
            Qv::SharedPointer<cGUIQVMovie> movie(new cGUIQVMovie(Qv::PureString("broken.cfg")));
            // Has to be set before the movie is initialised, since it decides how a broken movie
            // is treated during the load.
            movie->SetOutside(outside);
            movie->Initialize(m_Repository, &GUI::gGUI.GetGraphicsLib(), &m_Scene);
            GUI::gGUI.GetGraphicsLib().Initialize(false);
            GUI::gGUI.GetGraphicsLib().Upload();
            movie->PostInitialize();
            return movie;
        };
        // The death test runs the load in a separate process, so the stop and its traces do not
        // reach this one, where the outside load follows.
        EXPECT_DEATH(load(false), "broken.cfg: node T names the rectangle Nowhere") << node;
        movietest::GuiLogCapture capture;
        Qv::SharedPointer<cGUIQVMovie> movie = load(true);
        EXPECT_FALSE(movie->IsLoaded()) << node;
        // One report for one broken node. The capture was made after the death test, so it counts
        // only the load of the outside movie.
        ASSERT_EQ(capture.m_Errors.size(), 1u) << node;
        EXPECT_NE(capture.m_Errors[0].find("Nowhere"), std::string::npos) << capture.m_Errors[0];
    }
}

TEST_F(TextNodeTest, OwnerFindsBelowItsNodeAndAnswersText)
{
    Load("  T = { Class = cGUIQVDynamicTextNode Font = text.fnt }\n");
    cGUIQVMovieNodeOwner root;
    root.Set(m_Movie, Qv::PureString("Root"));
    EXPECT_TRUE(root.IsValid());
    // The search starts below the owner's node, so it does not find that node itself, and names
    // are taken relative to it.
    EXPECT_EQ(root.FindNodeByName("Root"), nullptr);
    EXPECT_EQ(root.FindNodeByName("T"), Text("T"));
    EXPECT_EQ(root.GetNodeByName("T"), Text("T"));
    cGUIQVMovieNodeOwner missing;
    // A path that leads to no node leaves the owner invalid instead of stopping the program.
    missing.Set(m_Movie, Qv::PureString("Root.X"));
    EXPECT_FALSE(missing.IsValid());
    m_Movie->Show();
    cGUIQVMovieNodeOwner text = Owner("T");
    EXPECT_EQ(text.AsText(), Text("T")->GetTextObject());
    EXPECT_EQ(text.AsMaterial(0), Text("T")->GetTextObject()->GetMaterial());
    // No box: the segment misses.
    EXPECT_GT(text.IntersectSegmentMin(Qv::Point3_float(0, 0, -1), Qv::Vector3_float(0, 0, 2)), 1.5f);
    // Only the owner lets go. The movie is still shown, yet this owner answers false to both
    // questions from now on.
    text.Invalidate();
    EXPECT_FALSE(text.IsValid());
    EXPECT_FALSE(text.IsVisible());
}

// Needs no GUI, movie or font: SetBorder is called on the class and works on a bare material, so
// this is a plain test without the fixture.
TEST(MovieNodeOwnerBorder, FadeParametersFromFourPoints)
{
    std::unique_ptr<Qv::EffectMaterial> material(MakeTextMaterial(0));
    using P = Qv::Point2_float;
    struct Case {
        const char* what;
        P a, b, c, d;
        float h[4], v[4];
    };
    // Each axis gives {1 + k1 * a, k1, k2, 1 + k2 * d} with k1 = 1 / (b - a) and k2 = 1 / (c - d).
    // For the soft bands across, k1 = 1 / 0.5 = 2 and k2 = 1 / -0.5 = -2, so the ends are 1 - 2 *
    // 0.5 = 0 and 1 - 2 * 4.5 = -8. Where two points coincide the division is replaced by a slope
    // of 10000, its sign taken from the direction between the two edges.
    const Case cases[] = {
        {"soft bands", P(-0.5f, 2.0f), P(0.0f, 1.0f), P(4.0f, -1.0f), P(4.5f, -2.0f),
         // k1 = 1 / 0.5, k2 = 1 / -0.5; vertically k1 = 1 / -1, k2 = 1 / 1
         {1.0f - 1.0f, 2.0f, -2.0f, 1.0f - 9.0f},
         {1.0f - 2.0f, -1.0f, 1.0f, 1.0f - 2.0f}},
        {"hard edges, left to right / top down", P(0.0f, 1.0f), P(0.0f, 1.0f), P(4.0f, -1.0f), P(4.0f, -1.0f),
         {1.0f, 10000.0f, -10000.0f, 1.0f - 40000.0f},
         {1.0f - 10000.0f, -10000.0f, 10000.0f, 1.0f - 10000.0f}},
        {"hard edges, reversed", P(4.0f, -1.0f), P(4.0f, -1.0f), P(0.0f, 1.0f), P(0.0f, 1.0f),
         {1.0f - 40000.0f, -10000.0f, 10000.0f, 1.0f},
         {1.0f - 10000.0f, 10000.0f, -10000.0f, 1.0f - 10000.0f}},
    };
    for (const Case& c : cases) {
        // The material is shared by the cases. Clearing its flags makes sure that the stale mark
        // checked below comes from this call and not from the case before.
        material->m_flags = 0;
        cGUIQVMovieNodeOwner::SetBorder(*material, c.a, c.b, c.c, c.d);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(MaterialParam(material.get(), "fadeHorizontal", i), c.h[i]) << c.what << " h" << i;
            EXPECT_FLOAT_EQ(MaterialParam(material.get(), "fadeVertical", i), c.v[i]) << c.what << " v" << i;
        }
        EXPECT_TRUE(material->isInstanceHashStale()) << c.what;
    }
    // A material without the fades is left as it is.
    Qv::EffectMaterial plain;
    cGUIQVMovieNodeOwner::SetBorder(plain, P(0, 0), P(1, 1), P(2, 2), P(3, 3));
    EXPECT_FALSE(plain.isInstanceHashStale());
}

TEST_F(TextNodeTest, BordersOnAGroupReachItsTextsNotTheGroup)
{
    Load("  G = { Class = cGUIQVGroupNode\n"
         "    A = { Class = cGUIQVDynamicTextNode Font = text.fnt }\n"
         "    H = { Class = cGUIQVGroupNode B = { Class = cGUIQVDynamicTextNode Font = text.fnt } } }\n");
    m_Movie->Show();
    cGUIQVMovieNodeOwner group = Owner("G");
    using P = Qv::Point2_float;
    // Across, k1 = 1 / (1 - 0) = 1 and k2 = 1 / (3 - 4) = -1. B sits in a group inside the group,
    // so the walk has to go deeper than the direct children.
    group.SetBorder(group.GetNode(), P(0, 0), P(1, 1), P(3, 3), P(4, 4), 5);
    for (const char* name : {"G.A", "G.H.B"}) {
        EXPECT_FLOAT_EQ(MaterialParam(MaterialOf(name), "fadeHorizontal", 1), 1.0f) << name;
        EXPECT_FLOAT_EQ(MaterialParam(MaterialOf(name), "fadeHorizontal", 2), -1.0f) << name;
    }
    // World points come into the text's frame: with no box the frame is
    // the identity, so the same points give the same values.
    using P3 = Qv::Point3_float;
    group.SetWorldBorder(group.GetNode(), P3(0, 0, 0), P3(0, 2, 0), P3(3, 3, 0), P3(4, 4, 0), 0);
    // The first two points share x = 0, which makes a hard edge across. Vertically they are 2
    // apart, so the slope is 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(MaterialParam(MaterialOf("G.A"), "fadeHorizontal", 1), 10000.0f);
    EXPECT_FLOAT_EQ(MaterialParam(MaterialOf("G.A"), "fadeVertical", 1), 0.5f);
}

TEST_F(TextNodeTest, OperationsOnTypesTheyDoNotServeLeaveTheNodeAndLogOnce)
{
    // The movie is never shown in this test: which operations a node serves depends on its type,
    // not on whether it is bound.
    Load("  T = { Class = cGUIQVDynamicTextNode Font = text.fnt }\n  D = { Class = cGUIQVDataNode }\n");
    // The capture runs through the whole test, so the counts below are totals: one line for the
    // data node, then a second for the text node.
    movietest::GuiLogCapture capture;
    cGUIQVMovieNodeOwner data = Owner("D");
    const Qv::Point3_float origin(0, 0, 0);
    const Qv::Vector3_float down(0, 0, 1);
    // The first operation that is refused is the one the report names, so this call has to stay
    // ahead of the others on the data node.
    EXPECT_EQ(data.AsMaterial(0), nullptr);
    EXPECT_GE(data.IntersectSegmentMin(origin, down), 1.5f); // no hit
    data.SetBorder(data.GetNode(), Qv::Point2_float(), Qv::Point2_float(), Qv::Point2_float(), Qv::Point2_float(), 0);
    EXPECT_EQ(data.AsText(), nullptr);
    data.SetScaleText(Qv::PureUcs2(), 10.0f, 5.0f);
    data.AnimateSelectionColor(0.5f, true);
    // One line for the node however often it is asked.
    ASSERT_EQ(capture.m_Errors.size(), 1u);
    // The 11 here and the 6 further down are the numeric values of the node types, so renumbering
    // that enumeration changes the expected messages.
    EXPECT_NE(capture.m_Errors[0].find("D: AsMaterial does not serve nodes of type 11"), std::string::npos)
        << capture.m_Errors[0];

    cGUIQVMovieNodeOwner text = Owner("T");
    EXPECT_EQ(text.AsData(), nullptr);
    EXPECT_EQ(text.AsModel(), nullptr);
    EXPECT_EQ(text.AsPlane(), nullptr);
    EXPECT_EQ(text.AsArea(), nullptr);
    EXPECT_EQ(text.AsAnim(), nullptr);
    // The one request in this group that fits the node: it gets an answer and adds no report.
    EXPECT_NE(text.AsTextNode(), nullptr);
    ASSERT_EQ(capture.m_Errors.size(), 2u);
    EXPECT_NE(capture.m_Errors[1].find("T: AsData does not serve nodes of type 6"), std::string::npos)
        << capture.m_Errors[1];

    // A group hands the matrix to its children: the text among them is
    // passed over and the data node keeps its place in the walk.
    cGUIQVMovieNodeOwner root;
    root.Set(m_Movie, Qv::PureString("Root"));
    // The root is a group, so this is a walk over both children. The count stays at 2: nodes that
    // take no matrix are no error when they are reached through their parent.
    root.SetWorldMatrix(Qv::Matrix_float::identity);
    EXPECT_EQ(capture.m_Errors.size(), 2u);

    // An owner bound to nothing answers null without a report.
    cGUIQVMovieNodeOwner none;
    EXPECT_EQ(none.AsPlane(), nullptr);
    // The miss value, as for a node that cannot be hit, so callers need no check for an unbound
    // owner first.
    EXPECT_GE(none.IntersectSegmentMin(origin, down), 1.5f);
    EXPECT_EQ(capture.m_Errors.size(), 2u);
}

} // namespace
