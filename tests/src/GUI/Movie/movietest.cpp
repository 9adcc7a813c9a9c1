/*
 * Supports tests of movie nodes: it collects logged errors, turns text descriptions into model and
 * animation files in the temporary folder, builds a text material and loads movies. Load carries a
 * movie through to PostInitialize, and ExpectBroken sends each broken movie through it twice,
 * first expecting the process to stop, then expecting an unloaded movie and one captured error.
 */
#include "movietest.h"

#include <fstream>

#include "animwriter.h"
#include "modelgen.h"
#include "modelwriter.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "render/effectmaterial.h"

namespace movietest {

// Lowers the threshold of both logs, so that no line is filtered out before it reaches this sink.
// Nested captures must end in reverse order, or a wrong level is put back.
GuiLogCapture::GuiLogCapture() : Qv::LogSink(Qv::LogDebug)
{
    Qv::Log::update();
    m_Saved = GUI::log_gui.getLevel();
    GUI::log_gui.setLevel(Qv::LogDebug);
    GUI::log_gui.addSink(this);
    m_SavedRti = log_rti.getLevel();
    log_rti.setLevel(Qv::LogDebug);
    log_rti.addSink(this);
}

// The sink is detached from both logs before it is gone, as they hold a plain pointer to it.
GuiLogCapture::~GuiLogCapture()
{
    GUI::log_gui.removeSink(this);
    GUI::log_gui.setLevel(m_Saved);
    log_rti.removeSink(this);
    log_rti.setLevel(m_SavedRti);
}

void GuiLogCapture::write(const Qv::Log&, Qv::LogLevel level, const Qv::PureString& text)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // More severe levels have lower numbers, so this keeps errors and anything worse.
    if (level <= Qv::LogError)
        m_Errors.push_back(Str(text));
}

// A failed assertion leaves only this helper; the calling test runs on.
void WriteModel(const std::string& name, const std::string& description)
{
    ModelTool::ModelDescription model;
    std::string problem;
    ASSERT_TRUE(ModelTool::describeModelText(description, std::string(ZZ_TEST_DATA_DIR) + "/gui_movie", model,
                                             problem))
        << name << ": " << problem;
    ASSERT_TRUE(ModelTool::saveModel(model, guitest::tempFolder() + name)) << name;
}

void WriteAnimation(const std::string& name, const std::string& text)
{
    AnimTool::AnimationDescription animation;
    std::string problem;
    ASSERT_TRUE(AnimTool::parseAnimationText(text, animation, problem)) << name << ": " << problem;
    guitest::writeTempFile(name, AnimTool::writeAnimation(animation));
}

// The caller receives a plain new object, which nothing here releases.
Qv::EffectMaterial* MakeTextMaterial(int priority)
{
    auto* material = new Qv::EffectMaterial;
    const struct {
        const char* name;
        Qv::u32 type;
    } parameters[] = {{"alpha", Qv::EffectMaterial::ParameterFloat},
                      {"color", Qv::EffectMaterial::ParameterFloat3},
                      {"fadeHorizontal", Qv::EffectMaterial::ParameterFloat4},
                      {"fadeVertical", Qv::EffectMaterial::ParameterFloat4}};
    for (const auto& p : parameters) {
        Qv::EffectMaterial::Parameter parameter;
        parameter.m_name = Qv::IString(Qv::PureString(p.name));
        parameter.m_type = p.type;
        material->m_parameters.add(parameter);
    }
    material->m_priority = priority;
    return material;
}

void MovieNodeTest::SetUp()
{
    GuiTest::SetUp();
    StartInTempFolder();
    static const bool filesReady = [] {
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        return true;
    }();
    (void)filesReady;
}

Qv::SharedPointer<cGUIQVMovie> MovieNodeTest::Load(const std::string& name, const std::string& text, bool outside)
{
    if (!text.empty())
        guitest::writeTempFile(name, text);
    Qv::SharedPointer<cGUIQVMovie> movie(new cGUIQVMovie(Qv::PureString(name.c_str())));
    movie->SetOutside(outside);
    movie->Initialize(m_Repository, &Lib(), &m_Scene);
    // The library is initialized and uploaded between the movie's two stages, so PostInitialize
    // finds that work done.
    Lib().Initialize(false);
    Lib().Upload();
    movie->PostInitialize();
    return movie;
}

void MovieNodeTest::ExpectBroken(const std::vector<BrokenMovie>& movies)
{
    for (const BrokenMovie& broken : movies) {
        guitest::writeTempFile(broken.file, broken.text);
        // Empty text, as the file is already written.
        EXPECT_DEATH(Load(broken.file, ""), broken.stop) << broken.file;
    }
    for (const BrokenMovie& broken : movies) {
        GuiLogCapture capture;
        auto movie = Load(broken.file, broken.text, true);
        EXPECT_FALSE(movie->IsLoaded()) << broken.file;
        // Asserts, because the next line reads the first entry.
        ASSERT_EQ(capture.m_Errors.size(), 1u) << broken.file;
        EXPECT_NE(capture.m_Errors[0].find(broken.file), std::string::npos) << capture.m_Errors[0];
        movie->Show();
        movie->Process(0.1f);
        movie->Hide();
    }
}

int MovieNodeTest::RenderableCount() const
{
    int count = 0;
    // The list may hold null slots, which are not counted.
    for (Qv::Fp::Space* space : m_Scene.getRenderables())
        count += space ? 1 : 0;
    return count;
}

} // namespace movietest
