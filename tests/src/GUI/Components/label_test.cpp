// Labels on a shown movie: the dynamic text's fades (the same text twice,
// a text set while inactive, a change while fading in), its plate hidden
// for an empty text, the blinking label's pulse, and upper-casing of
// Latin-1 letters by the labels whose node asks for it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "GUI/Components/LabelComponents.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RenderableTextObject.h"
#include "Movie/movietest.h"
#include "widgetpanels.h"

namespace {

using widgetpanels::Param;

Qv::Ucs2 Text(const char* ascii) { return guitest::ucs2(ascii); }

// Fixture that loads and shows one movie for the tests, which then build components on its nodes
// by path and read results back from the node's text object and material. Components live in the
// test bodies, so they are gone before TearDown hides and releases the movie.
class LabelTest : public movietest::MovieNodeTest {
protected:
    void SetUp() override
    {
        MovieNodeTest::SetUp();
        m_Material = widgetpanels::WritePanel("label");
        m_Movie = Load("label_widgets.cfg", "");
        // A fatal failure here returns from SetUp and skips the test body, but gtest still runs
        // TearDown.
        ASSERT_TRUE(m_Movie->IsLoaded());
        m_Movie->Show();
    }
    void TearDown() override
    {
        if (m_Movie)
            m_Movie->Hide();
        // The fixture's reference is dropped before the base class tears down, so the movie is not
        // held by this member past that point.
        m_Movie = Qv::SharedPointer<cGUIQVMovie>();
        MovieNodeTest::TearDown();
    }
    // The path must name a text node, since the result of AsTextNode is used without a check. The
    // returned pointer is used after the local owner is gone, so it relies on the movie keeping
    // the node.
    cRenderableTextObject* TextObject(const char* path)
    {
        cGUIQVMovieNodeOwner owner;
        owner.Set(m_Movie, Qv::PureString(path));
        return owner.AsTextNode()->GetTextObject();
    }
    // Reads the alpha that reached the material, so comparing it with the component's GetAlpha
    // shows that a fade is passed on to what gets drawn.
    float ShownAlpha(const char* path) { return Param(TextObject(path)->GetMaterial(), "alpha"); }
    // A dynamic text on Root.Dynamic, set up and with its text.
    std::unique_ptr<cDynamicTextComponent> Dynamic()
    {
        // The component is returned inactive and without a text, so a caller can test what happens
        // before Activate.
        auto text = std::make_unique<cDynamicTextComponent>(nullptr, m_Movie, Qv::PureString("Root.Dynamic"), 3);
        text->PostInitialize();
        return text;
    }
    // Updates until the fade state changes (at most 20 frames); the frames.
    static int UpdateUntilStateChanges(cDynamicTextComponent& text)
    {
        const int state = text.GetFadeState();
        int frames = 0;
        // The cap keeps a fade that gets stuck from hanging the test; the state check after the
        // call then fails. A full fade between 0.8 and 0 at 0.1 a frame takes about 8 frames, well
        // below 20.
        while (text.GetFadeState() == state && frames < 20) {
            text.Update(1.0f / 60.0f);
            ++frames;
        }
        return frames;
    }

    std::unique_ptr<Qv::EffectMaterial> m_Material;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

TEST_F(LabelTest, DynamicTextFadesOnlyForANewTextWhileActive)
{
    auto text = Dynamic();
    const char* const textNode = "Root.Dynamic.Text";
    ASSERT_TRUE(text->GetTextOwner().IsValid());
    ASSERT_TRUE(text->GetBackground().IsValid());
    ASSERT_TRUE(text->GetAnim().IsValid());
    EXPECT_FALSE(m_Movie->GetNode(Qv::PureString(textNode))->IsVisible()) << "hidden by its set-up";

    // Set while inactive: kept, shown on activation at the node's alpha
    // without a fade.
    EXPECT_TRUE(text->SetText(Text("Hello")));
    EXPECT_EQ(text->GetFadeState(), cDynamicTextComponent::FadeIdle);
    // Zero lines show that the text is stored but not laid out until the activation.
    EXPECT_EQ(TextObject(textNode)->GetTextInfo().m_LineCount, 0);
    text->Activate();
    EXPECT_TRUE(m_Movie->GetNode(Qv::PureString(textNode))->IsVisible());
    EXPECT_EQ(text->GetFadeState(), cDynamicTextComponent::FadeIdle);
    EXPECT_FLOAT_EQ(text->GetAlpha(), 0.8f);
    EXPECT_FLOAT_EQ(ShownAlpha(textNode), 0.8f);
    EXPECT_EQ(TextObject(textNode)->GetTextInfo().m_LineCount, 1);
    // A capital is ten pixels wide and a small letter one, with 0.01 to the pixel: 10 + 4 * 1 = 14
    // pixels, or 0.14. The widths below tell in the same way which text is laid out.
    EXPECT_NEAR(TextObject(textNode)->GetTextInfo().m_Width, 0.14f, 1e-4f) << "H and four small letters";
    EXPECT_TRUE(text->GetAnim().AsAnim()->m_Playing) << "the in clip plays";

    // The same text again: false, no fade.
    EXPECT_FALSE(text->SetText(Text("Hello")));
    EXPECT_EQ(text->GetFadeState(), cDynamicTextComponent::FadeIdle);
    // An update while idle must leave the alpha alone, so a fade wrongly started by the repeated
    // text would show up here.
    text->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(text->GetAlpha(), 0.8f);

    // A new text: the old one fades out in steps of 0.1 a frame, then the
    // new one is laid out and fades in to the node's alpha.
    EXPECT_TRUE(text->SetText(Text("AB")));
    EXPECT_EQ(text->GetFadeState(), cDynamicTextComponent::FadeOut);
    text->Update(1.0f / 60.0f);
    EXPECT_NEAR(text->GetAlpha(), 0.7f, 1e-5f);
    EXPECT_NEAR(ShownAlpha(textNode), 0.7f, 1e-5f);
    EXPECT_NEAR(TextObject(textNode)->GetTextInfo().m_Width, 0.14f, 1e-4f) << "the old text while it fades";
    // From 0.7 about seven steps of 0.1 remain. The bound of 6 leaves room for float rounding and
    // still catches a text that jumps to the end.
    EXPECT_GE(UpdateUntilStateChanges(*text), 6);
    EXPECT_EQ(text->GetFadeState(), cDynamicTextComponent::FadeIn);
    EXPECT_EQ(text->GetAlpha(), 0.0f);
    EXPECT_NEAR(TextObject(textNode)->GetTextInfo().m_Width, 0.2f, 1e-4f) << "the new text";
    text->Update(1.0f / 60.0f);
    text->Update(1.0f / 60.0f);
    // Two steps up from 0 give 0.2, which is where the next change interrupts the fade.
    EXPECT_NEAR(text->GetAlpha(), 0.2f, 1e-5f);

    // A change while fading in fades out from where the alpha stands.
    EXPECT_TRUE(text->SetText(Text("XYZ")));
    EXPECT_EQ(text->GetFadeState(), cDynamicTextComponent::FadeOut);
    text->Update(1.0f / 60.0f);
    // One step down from 0.2 gives 0.1; a fade-out restarted from the node's alpha would give 0.7
    // instead.
    EXPECT_NEAR(text->GetAlpha(), 0.1f, 1e-5f);
    // Still the width of AB, two capitals: XYZ has to wait for the fade-out to end.
    EXPECT_NEAR(TextObject(textNode)->GetTextInfo().m_Width, 0.2f, 1e-4f);
    // The first call runs the fade-out to its end, the second one the fade-in, after which the
    // three capitals measure 0.3.
    UpdateUntilStateChanges(*text);
    EXPECT_EQ(text->GetFadeState(), cDynamicTextComponent::FadeIn);
    UpdateUntilStateChanges(*text);
    EXPECT_EQ(text->GetFadeState(), cDynamicTextComponent::FadeIdle);
    EXPECT_FLOAT_EQ(text->GetAlpha(), 0.8f);
    EXPECT_NEAR(TextObject(textNode)->GetTextInfo().m_Width, 0.3f, 1e-4f);
    EXPECT_TRUE(text->IsProcessing()) << "kept after a fade until the deactivation";

    // Deactivation fades out and ends with everything hidden.
    text->Deactivate();
    EXPECT_EQ(text->GetFadeState(), cDynamicTextComponent::FadeOut);
    EXPECT_TRUE(text->IsProcessing());
    // The alpha must reach 0 before Deactivated is called, which then puts the state back to idle
    // and hides the node.
    UpdateUntilStateChanges(*text);
    EXPECT_EQ(text->GetAlpha(), 0.0f);
    EXPECT_FALSE(text->IsProcessing());
    text->Deactivated();
    EXPECT_EQ(text->GetFadeState(), cDynamicTextComponent::FadeIdle);
    EXPECT_FALSE(m_Movie->GetNode(Qv::PureString(textNode))->IsVisible());
}

TEST_F(LabelTest, TheBackgroundHidesForAnEmptyTextAndFitsRoundAText)
{
    auto text = Dynamic();
    text->Activate();
    cGUIQVMovieNode* plate = m_Movie->GetNode(Qv::PureString("Root.Dynamic.Background"));
    struct Step {
        const char* text;
        bool plateShown;
    };
    // The second empty text follows a shown one, so it proves that the plate gets hidden again and
    // not just that it starts hidden.
    const Step steps[] = {{"", false}, {"Some", true}, {"", false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        text->ForceText(Text(step.text));
        // Unlike SetText on an active component, ForceText swaps the text without a fade, so idle
        // and the full 0.8 are expected without an update.
        EXPECT_EQ(text->GetFadeState(), cDynamicTextComponent::FadeIdle);
        EXPECT_FLOAT_EQ(text->GetAlpha(), 0.8f);
        EXPECT_EQ(plate->IsVisible(), step.plateShown);
    }
}

TEST_F(LabelTest, ABlinkingLabelPulsesBetweenItsStartAndPeakAlpha)
{
    cBlinkingLabelComponent::sDescriptor descriptor;
    descriptor.m_StartAlpha = 0.2f;
    descriptor.m_PeakAlpha = 1.0f;
    // The expected values fit 0.2 + 0.8 * |sin(pi * t)|, so a pulse lasts one second and peaks
    // halfway through.
    descriptor.m_PulseSpeed = static_cast<float>(M_PI);
    cBlinkingLabelComponent label(nullptr, m_Movie, Qv::PureString("Root.Blink"), descriptor, 4);
    label.PostInitialize();
    label.SetText(Text("Go"));
    struct Step {
        float dt;
        float alpha;
    };
    // The dt values add up to times of 0, 0.5, 1 and 1.25 s. At 1.25 s the sine is negative, about
    // -0.707, and its absolute value gives 0.2 + 0.566 = 0.766; a signed sine would fall below the
    // start alpha.
    const Step steps[] = {{0.0f, 0.2f}, {0.5f, 1.0f}, {0.5f, 0.2f}, {0.25f, 0.2f + 0.8f * std::sqrt(0.5f)}};
    label.Activate();
    EXPECT_TRUE(m_Movie->GetNode(Qv::PureString("Root.Blink"))->IsVisible());
    for (const Step& step : steps) {
        // The first step skips the update to check the alpha that Activate itself sets.
        if (step.dt > 0.0f)
            label.Update(step.dt);
        EXPECT_NEAR(label.GetAlpha(), step.alpha, 1e-5f) << "at " << label.GetTime() << " s";
        EXPECT_NEAR(ShownAlpha("Root.Blink"), step.alpha, 1e-5f) << "at " << label.GetTime() << " s";
    }
    // Activating an active label starts nothing over.
    label.Activate();
    // The time stays at the sum of the steps; a restart would have put it back to 0.
    EXPECT_FLOAT_EQ(label.GetTime(), 1.25f);
    label.Deactivated();
    EXPECT_FALSE(m_Movie->GetNode(Qv::PureString("Root.Blink"))->IsVisible());
}

TEST_F(LabelTest, LabelsOfAnUpperCasingNodeShowLatinSmallLettersAsCapitals)
{
    // 0xC9 is ten pixels wide in the font, 0xE9 one: the width tells which
    // was laid out.
    const Qv::u16 smallE[] = {0xE9, 'a'};
    // The length is passed because the array has no terminating zero.
    const Qv::PureUcs2 text(smallE, 2);
    struct Case {
        const char* what;
        const char* node;
        float width;
    };
    // Upper-cased, both letters are ten pixels wide, 20 in total or 0.2; left as they are, they
    // take one pixel each, or 0.02.
    const Case cases[] = {
        {"simple label, upper-casing node", "Root.Upper", 0.2f},
        {"simple label, plain node", "Root.Simple", 0.02f},
        {"dynamic text, upper-casing node", "Root.UpperDynamic.Text", 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string node(c.node);
        // The node path picks the component. The dynamic branch builds on the fixed parent
        // Root.UpperDynamic, so a dynamic case on another parent needs a change here too.
        if (node.find("Dynamic") != std::string::npos) {
            cDynamicTextComponent label(nullptr, m_Movie, Qv::PureString("Root.UpperDynamic"), 5);
            label.PostInitialize();
            label.SetText(text);
            label.Activate();
        } else {
            cSimpleLabelComponent label(nullptr, m_Movie, Qv::PureString(c.node), 5, true);
            label.PostInitialize();
            EXPECT_FALSE(m_Movie->GetNode(Qv::PureString(c.node))->IsVisible());
            EXPECT_TRUE(m_Movie->GetNode(Qv::PureString(c.node))->HasFlag(eGUIMovieNodeFlag_OwnVisibility));
            // The simple label is not activated: its text is laid out by SetText alone, while the
            // dynamic text above needs Activate.
            label.SetText(text);
        }
        // The label has been destroyed by now, so the layout is read from the node's text object,
        // which outlives it.
        EXPECT_EQ(TextObject(c.node)->GetTextInfo().m_LineCount, 1);
        EXPECT_NEAR(TextObject(c.node)->GetTextInfo().m_Width, c.width, 1e-4f);
    }
}

TEST_F(LabelTest, ADynamicTextOnAPlainTextNodeHasNoPlateNorAnimation)
{
    cDynamicTextComponent text(nullptr, m_Movie, Qv::PureString("Root.Simple"), 6);
    text.PostInitialize();
    // Without a Text child the component takes the node it was given as its text node, where
    // Root.Dynamic uses the child.
    EXPECT_EQ(text.GetTextOwner().GetNode(), m_Movie->GetNode(Qv::PureString("Root.Simple")));
    EXPECT_FALSE(text.GetBackground().IsValid());
    EXPECT_FALSE(text.GetAnim().IsValid());
    // Setting and showing a text must work with both the plate and the animation owners invalid.
    text.SetText(Text("Plain"));
    text.Activate();
    EXPECT_EQ(TextObject("Root.Simple")->GetTextInfo().m_LineCount, 1);
}

} // namespace
