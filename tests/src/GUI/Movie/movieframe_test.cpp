// UI movies allocate nothing per frame once shown: processing and
// validating a movie of 200 nodes, and the per-frame work code does through
// node owners (fitting a text, blending its colour), count no allocation.
#include <gtest/gtest.h>

#include <string>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "guitest.h"
#include "scene/scene.h"
#include "support/countingnew.h"

namespace {

// 20 groups of 9 texts each under a group root: 200 nodes.
std::string TwoHundredNodes()
{
    std::string text = "Root = { Class = cGUIQVGroupNode\n";
    for (int g = 0; g < 20; ++g) {
        text += "  G" + std::to_string(g) + " = { Class = cGUIQVGroupNode\n";
        for (int t = 0; t < 9; ++t)
            text += "    T" + std::to_string(t) + " = { Class = cGUIQVDynamicTextNode Font = frame.fnt FontSize = 20 }\n";
        text += "  }\n";
    }
    return text + "}\n";
}

class MovieFrameTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        StartInTempFolder();
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        std::vector<std::uint16_t> codes{'?'};
        for (std::uint16_t c = 'A'; c <= 'Z'; ++c)
            codes.push_back(c);
        RegisterFixedFont("frame.fnt", 20, 10, codes);
    }
};

TEST_F(MovieFrameTest, FramesAfterTheFirstShowAllocateNothing)
{
    guitest::writeTempFile("frames.cfg", TwoHundredNodes());
    Qv::LoadRepository repository;
    Qv::Fp::Scene scene;
    Qv::SharedPointer<cGUIQVMovie> movie(new cGUIQVMovie(Qv::PureString("frames.cfg")));
    movie->Initialize(repository, &GUI::gGUI.GetGraphicsLib(), &scene);
    ASSERT_TRUE(movie->IsLoaded());
    movie->PostInitialize();
    movie->Show();
    cGUIQVMovieNodeOwner text;
    text.Set(movie, Qv::PureString("Root.G7.T3"));
    ASSERT_TRUE(text.IsValid());
    const Qv::Ucs2 words = guitest::ucs2("SOME WORDS TO FIT");
    const auto frame = [&](int i) {
        movie->Process(1.0f / 60.0f);
        text.SetScaleText(words, 0.0f, 8.0f);
        text.AnimateSelectionColor(static_cast<float>(i % 60) / 60.0f, true);
        text.SetRenderPriority(i % 3);
    };
    // The allocations of 100 frames after the first, which may grow what
    // it needs.
    const auto counted = [&] {
        frame(0);
        zztest::allocationCount = 0;
        zztest::countAllocations = true;
        for (int i = 1; i <= 100; ++i)
            frame(i);
        zztest::countAllocations = false;
        return zztest::allocationCount.load();
    };
    EXPECT_EQ(counted(), 0u);
    // Shown again: the same pooled objects, still nothing per frame.
    movie->Hide();
    movie->Show();
    EXPECT_EQ(counted(), 0u);
}

} // namespace
