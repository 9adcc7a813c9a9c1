#pragma once
// Helpers of the movie tests: models written by our model generator into the
// test's temporary folder (the graphics library's base path there), movies
// loaded from text the way a layer loads them (movie, then the library's
// load, then PostInitialize), and a capture of the GUI's error lines.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "base/log.h"
#include "base/matrix.h"
#include "guitest.h"
#include "scene/scene.h"

namespace Qv {
class EffectMaterial;
}

namespace movietest {

inline std::string Str(const Qv::PureString& s) { return std::string(s.chars(), static_cast<size_t>(s.length())); }

// Collects the GUI channel's (and the serializer's) error lines while it lives.
class GuiLogCapture : public Qv::LogSink {
public:
    GuiLogCapture();
    ~GuiLogCapture() override;
    void write(const Qv::Log&, Qv::LogLevel level, const Qv::PureString& text) override;
    std::vector<std::string> m_Errors;

private:
    std::mutex m_Lock;
    Qv::LogLevel m_Saved = Qv::LogNotice;
    Qv::LogLevel m_SavedRti = Qv::LogNotice;
};

// Writes the model that the modelgen description gives into the temporary
// folder (effects come from the tests' movie data).
void WriteModel(const std::string& name, const std::string& description);
// Writes the animation that the animgen text gives into the temporary folder.
void WriteAnimation(const std::string& name, const std::string& text);
// A text material as the library's "MaterialLib" gives it: "alpha",
// "color" and the two fades, at the render priority.
Qv::EffectMaterial* MakeTextMaterial(int priority);

// A movie with a name that resolves nowhere, and the words its stop names.
struct BrokenMovie {
    const char* file;
    const char* text;
    const char* stop;
};

class MovieNodeTest : public guitest::GuiTest {
protected:
    void SetUp() override;

    // Writes the movie (an empty text writes nothing) and loads it as a layer
    // does: Initialize, the library's load, PostInitialize.
    Qv::SharedPointer<cGUIQVMovie> Load(const std::string& name, const std::string& text, bool outside = false);
    cGraphicsLib& Lib() { return GUI::gGUI.GetGraphicsLib(); }
    // Each movie stops as bundled content, naming what its entry says, and
    // is left unloaded with one line naming the file as outside content
    // (and then shows, processes and hides as nothing).
    void ExpectBroken(const std::vector<BrokenMovie>& movies);
    // Entries of the scene that hold a renderable.
    int RenderableCount() const;

    Qv::LoadRepository m_Repository;
    Qv::Fp::Scene m_Scene;
};

// The translation of a matrix (row 3 of the row-vector form).
inline std::vector<float> Translation(const Qv::Matrix_float& m) { return {m[12], m[13], m[14]}; }
inline Qv::Matrix_float Translate(float x, float y, float z)
{
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

} // namespace movietest
