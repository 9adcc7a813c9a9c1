// The chooser variants: the METRO chooser's name over its option, with the
// name's box shrunk when both do not fit; the texture chooser's pictures
// (".qvt", as written) against texts, its centred pair in both reading
// directions, and the fade that leaves a picture alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/GUIChooserVariants.h"
#include "indicator_kit.h"
#include "support/gui/guiframedriver.h"
#include "tovwidgets.h"

namespace {

using tovwidgets::kDt;

// Each test builds one chooser on a movie made from text in Fill, runs it to its idle state and
// then compares the positions, sizes and alpha the chooser reports with formulas over the measured
// text sizes. Make, Idle and Settle carry that sequence: Make needs the movie loaded in SetUp, and
// Idle has to come before any layout check. Expected values use the measured widths and heights,
// so they do not depend on the exact metrics of the font.
class ChooserVariantsTest : public widgetkit::MovieTest {
protected:
    void Fill(zzgui::GuiPackages& p) override
    {
        // The rectangles differ in height because the layout tests rely on it: TallRect is 1.0
        // high, FlatRect only 0.4. PicQuad is used by the texture chooser's Btn alone.
        p.graphics["chooser_variants.qvm"] =
            zzgui::modelBytes("material pic gui_picture.fx\n"
                              "param diffuseColor float4 1 1 1 1\n"
                              "param alpha float 1\n"
                              "param textureSampler texture panel.qvt\n"
                              "rectangle WideRect 4.0 0.5\n"
                              "rectangle TallRect 3.0 1.0\n"
                              "rectangle FlatRect 3.0 0.4\n"
                              "quad PicQuad pic 0.6 0.3 rotate 90 0 0\n"
                              "node VarSlide\n");
        // Both keys of VarSlide are 0, so the in and out clips take time but move nothing, and the
        // positions read by the tests come from the chooser's own layout.
        p.graphics["chooser_variants_clips.qva"] =
            widgetkit::AnimBytes("length 20\nrate 60\nclip in 0 10\nclip out 10 20\n"
                                 "node space VarSlide 0 linear-float\n  key 0 0\n  key 20 0\n");
        const std::string anim = "    Anim = { Class = cGUIQVAnimNode File = chooser_variants_clips.qva }\n";
        // Metro and Flat differ only in the rectangle of their two texts, so a different name box
        // can only come from the height.
        p.config["chooser_variants.cfg"] =
            "Root = { Class = cGUIQVModelNode File = chooser_variants.qvm\n"
            "  Metro = { Class = cGUIQVModelNode File = chooser_variants.qvm\n"
            "    Name = { Class = cGUIQVStaticTextNode Rectangle = TallRect Text = \"V_NAME\" Font = gui_sans.fnt "
            "FontSize = 24 }\n"
            "    Option = { Class = cGUIQVDynamicTextNode Rectangle = TallRect Font = gui_sans.fnt FontSize = 24 }\n" +
            anim +
            "  }\n"
            "  Flat = { Class = cGUIQVModelNode File = chooser_variants.qvm\n"
            "    Name = { Class = cGUIQVStaticTextNode Rectangle = FlatRect Text = \"V_NAME\" Font = gui_sans.fnt "
            "FontSize = 24 }\n"
            "    Option = { Class = cGUIQVDynamicTextNode Rectangle = FlatRect Font = gui_sans.fnt FontSize = 24 }\n" +
            anim +
            "  }\n"
            "  Texture = { Class = cGUIQVModelNode File = chooser_variants.qvm\n"
            "    Name = { Class = cGUIQVStaticTextNode Rectangle = WideRect Text = \"V_NAME\" Font = gui_sans.fnt "
            "FontSize = 20 }\n"
            "    Option = { Class = cGUIQVDynamicTextNode Rectangle = WideRect Font = gui_sans.fnt FontSize = 20 }\n"
            "    Btn = { Class = cGUIQVPlaneNode Plane = PicQuad DefaultTextureName = panel.qvt }\n" +
            anim + "  }\n}\n";
    }

    void SetUp() override
    {
        widgetkit::MovieTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before the movie is loaded.
        if (HasFatalFailure())
            return;
        // The movie's name texts carry the key V_NAME; this table gives it the text "Table".
        m_Strings = std::make_unique<widgetkit::TestStrings>("<UTF-8>\n[V_NAME] {Table}\n");
        m_Movie = Load("chooser_variants.cfg");
        ASSERT_TRUE(m_Movie->IsLoaded());
    }
    void TearDown() override
    {
        // The group goes first, while the strings and the base fixture's services still exist for
        // its choosers.
        m_Group.reset();
        m_Strings.reset();
        widgetkit::MovieTest::TearDown();
    }

    // The chooser is handed to m_Group, so callers must not delete the returned pointer.
    template<class C>
    C* Make(const char* node)
    {
        auto* chooser = new C(m_Group.get(), m_Movie, Qv::PureString(node), {}, 9, -1.0f);
        chooser->PostInitialize();
        return chooser;
    }
    // Selects nothing itself: the chooser arrives at idle with its first option. The assertion
    // ends only this helper, not the calling test.
    void Idle(cGUIChooserBase* chooser)
    {
        chooser->Activate();
        for (int i = 0; i < 30; ++i) {
            Frames(1, kDt);
            chooser->Update(kDt);
        }
        ASSERT_EQ(chooser->GetState(), cGUIChooserBase::StateIdle);
    }
    // Unlike Idle, this steps the chooser alone and checks no state; it gives an option change 30
    // updates to finish.
    void Settle(cGUIChooserBase* chooser)
    {
        for (int i = 0; i < 30; ++i)
            chooser->Update(kDt);
    }

    std::unique_ptr<GUI::cGUIComponentGroup> m_Group = std::make_unique<GUI::cGUIComponentGroup>();
    std::unique_ptr<widgetkit::TestStrings> m_Strings;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

} // namespace

TEST_F(ChooserVariantsTest, ConfigurationCreatesTheVariantsByName)
{
    for (const char* name : {"cMETROChooser", "cGUITextureChooser"}) {
        SCOPED_TRACE(name);
        const cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString(name));
        ASSERT_NE(rti, nullptr);
        EXPECT_TRUE(rti->IsInstanceOf(&cGUIChooserBase::s_ClassRTI));
        cObjectPtr object = rti->CreateObject();
        ASSERT_NE(object.m_Object, nullptr);
        // The object goes back through the same class entry that created it.
        rti->DestroyObject(object);
    }
}

TEST_F(ChooserVariantsTest, MetroNameOnTopAndShrunkWhenBothDoNotFit)
{
    {
        SCOPED_TRACE("room for both");
        auto* chooser = Make<cMETROChooser>("Root.Metro");
        chooser->AddOption(Qv::PureString("Normal"), 1);
        Idle(chooser);
        EXPECT_NEAR(chooser->GetNameBoxHeight(), 1.0f, 1e-6f);
        EXPECT_LT(chooser->GetOptionTop(), 0.5f - 0.05f) << "the option stands below the name";
    }
    {
        SCOPED_TRACE("0.4 high: the name's box is H - o - 0.1");
        auto* chooser = Make<cMETROChooser>("Root.Flat");
        chooser->AddOption(Qv::PureString("Normal"), 1);
        Idle(chooser);
        // With an option text 0.2 high, for example, the name's box would be 0.4 - 0.2 - 0.1 =
        // 0.1.
        const float o = chooser->m_Option.AsText()->GetTextInfo().m_Height;
        ASSERT_GT(o, 0.0f);
        EXPECT_NEAR(chooser->GetNameBoxHeight(), 0.4f - o - 0.1f, 1e-5f);
    }
}

TEST_F(ChooserVariantsTest, PicturesAndTextsOfTheTextureChooser)
{
    auto* chooser = Make<cGUITextureChooser>("Root.Texture");
    chooser->AddOption(Qv::PureString("panel.qvt"), 1);
    chooser->AddOption(Qv::PureString("PANEL.QVT"), 2);
    // The ending alone, dot included, is enough for a picture. IsPicture takes the position in the
    // list from 0, not the value 1 to 4 given to AddOption.
    chooser->AddOption(Qv::PureString(".qvt"), 3);
    chooser->AddOption(Qv::PureString("qvt"), 4);
    EXPECT_TRUE(chooser->IsPicture(0));
    EXPECT_FALSE(chooser->IsPicture(1)) << "upper case is a text";
    EXPECT_TRUE(chooser->IsPicture(2));
    EXPECT_FALSE(chooser->IsPicture(3));

    Idle(chooser);
    EXPECT_FALSE(chooser->IsTextShown());
    EXPECT_TRUE(widgetkit::Visible(chooser->m_Btn));
    EXPECT_FALSE(chooser->m_Option.AsText()->HasText() &&
                 chooser->m_Option.AsText()->GetTextInfo().m_Width > 0.0f)
        << "an empty option text beside the picture";
    // The name and the 0.64 slot centred together.
    const float n = chooser->m_Name.AsText()->GetTextInfo().m_Width;
    // For a name 1.0 wide the pair spans 1.64: the name starts at -0.82 and the picture's middle
    // is at -0.82 + 1.0 + 0.32 = 0.5, so its slot ends at 0.82.
    EXPECT_NEAR(chooser->GetNameX(), -(n + 0.64f) / 2.0f, 1e-5f);
    EXPECT_NEAR(chooser->GetOptionX(), chooser->GetNameX() + n + 0.32f, 1e-5f);

    // To the text: only the text fades.
    chooser->SetSelected(1);
    // Taken after the selection but before any update, so the exact comparison below catches any
    // fade step applied to the picture.
    const float pictureAlpha = chooser->GetOptionAlphaShown();
    for (int i = 0; i < 5; ++i)
        chooser->Update(kDt);
    EXPECT_EQ(chooser->GetOptionAlphaShown(), pictureAlpha) << "the picture is not faded";
    Settle(chooser);
    EXPECT_TRUE(chooser->IsTextShown());
    EXPECT_FALSE(widgetkit::Visible(chooser->m_Btn));
    EXPECT_EQ(chooser->GetOptionAlphaShown(), 1.0f);
    const float o = chooser->m_Option.AsText()->GetTextInfo().m_Width;
    // Measured again after the change. Between two texts the gap is 0.05: widths 1.0 and 0.6 put
    // the name at -0.825.
    const float n2 = chooser->m_Name.AsText()->GetTextInfo().m_Width;
    EXPECT_NEAR(chooser->GetNameX(), -(n2 + o + 0.05f) / 2.0f, 1e-5f);
    EXPECT_LT(chooser->GetNameX(), chooser->GetOptionX());
    chooser->Deactivated();
}

class ChooserVariantsRightToLeftTest : public ChooserVariantsTest {
protected:
    // The only difference from the base fixture, so the same movie and helpers run with the other
    // reading direction.
    bool RightToLeft() const override { return true; }
};

TEST_F(ChooserVariantsRightToLeftTest, TheTextureChooserKeepsItsNameLeft)
{
    auto* chooser = Make<cGUITextureChooser>("Root.Texture");
    // Without the ".qvt" ending this is a text, so the order is checked on two texts.
    chooser->AddOption(Qv::PureString("Plain"), 1);
    Idle(chooser);
    EXPECT_TRUE(chooser->IsTextShown());
    EXPECT_LT(chooser->GetNameX(), chooser->GetOptionX());
}
