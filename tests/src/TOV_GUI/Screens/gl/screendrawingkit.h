#pragma once
// What the screens' drawing tests of one program share: the engine,
// installed once for the program, the program's data folder, whole files,
// UCS-2 texts, tinted materials and the size and places of their pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/ucs2.h"
#include "support/engineenvironment.h"

namespace zzscreensgl {

// The program's engine (support/engineenvironment.h), one for the whole
// program however many of its test files include this.
inline ::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

// The pictures' size.
inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;

// One picture: the orientation it is drawn in, its size and its reference.
struct Shot {
    int orientation;
    int width;
    int height;
    const char* reference;
};

// The program's data folder (the built GUI data's parent).
inline std::string programData()
{
    std::string gui = ZZ_GUI_DATA_DIR;
    return gui.substr(0, gui.size() - std::string("gui/").size());
}

// The whole file.
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A UCS-2 copy of an ASCII text (kept until the program ends).
inline Qv::PureUcs2 U(const char* text)
{
    static std::deque<Qv::Ucs2> kept;
    kept.emplace_back();
    kept.back().set(text, static_cast<Qv::s32>(std::strlen(text)));
    return kept.back();
}

// A material of the GUI's tint effect in one colour ("r g b"), opaque and
// fully saturated.
inline std::string Tint(const char* name, const char* rgb)
{
    return std::string("material ") + name + " gui_tint.fx\nparam color float3 " + rgb +
           "\nparam alpha float 1\nparam saturation float 1\nparam textureSaturation float 1\n";
}

} // namespace zzscreensgl

#include <vector>

#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/transformablekinds.h"

namespace zzscreensgl {

// The camera a shown movie is drawn through: its scene's current one.
inline const Qv::Fp::Camera* cameraOf(const cGUIQVMovie& movie)
{
    const Qv::Fp::Scene* scene = movie.GetScene();
    if (!scene || scene->getCurrentCamera() < 0 || scene->getCurrentCamera() >= scene->getCameras().getCount())
        return nullptr;
    return scene->getCameras()[scene->getCurrentCamera()].camera;
}

// Whether all of a movie rectangle stands inside the window the camera
// draws (its four corners fall inside the normalised device square).
inline bool insideWindow(const Qv::Fp::Camera& camera, const Qv::Fp::Transformable_MaxRectangle& rectangle)
{
    const float w = rectangle.m_extentX / 2.0f, h = rectangle.m_extentY / 2.0f;
    const Qv::Matrix_float& world = rectangle.getWorldMatrix();
    for (const float x : {-w, w})
        for (const float y : {-h, h}) {
            const Qv::Point3_float p = camera.project(world.transformPoint(Qv::Point3_float(x, y, 0.0f)));
            if (p.x < -1.001f || p.x > 1.001f || p.y < -1.001f || p.y > 1.001f)
                return false;
        }
    return true;
}

// What is wrong with the shown texts of a movie, one line per text: a word
// broken inside (the layout found no room for it on a line), a text larger
// than its box, or a box outside the window. Empty when every text fits.
inline std::vector<std::string> misfitTexts(const cGUIQVMovie& movie)
{
    std::vector<std::string> faults;
    const Qv::Fp::Camera* camera = cameraOf(movie);
    if (!camera) {
        faults.push_back("the movie has no camera");
        return faults;
    }
    std::vector<const cGUIQVMovieNode*> pending{movie.GetRoot()};
    while (!pending.empty()) {
        const cGUIQVMovieNode* node = pending.back();
        pending.pop_back();
        if (!node || !node->IsShown() || !node->IsVisible())
            continue;
        for (Qv::s32 i = 0; i < node->GetChildCount(); ++i)
            pending.push_back(node->GetChild(i));
        const auto* text = dynamic_cast<const cGUIQVTextNode*>(node);
        cRenderableTextObject* object = text ? text->GetTextObject() : nullptr;
        if (!object || !object->IsShown() || !object->HasText() || object->GetTextInfo().m_Width <= 0.0f)
            continue;
        const std::string name(node->GetName().chars(), size_t(node->GetName().length()));
        const auto& info = object->GetTextInfo();
        if (info.m_Forced)
            faults.push_back(name + ": a word breaks inside");
        if (info.m_X < -0.01f || info.m_Y < -0.01f || info.m_X + info.m_Width > object->GetBoxWidth() + 0.01f ||
            info.m_Y + info.m_Height > object->GetBoxHeight() + 0.01f)
            faults.push_back(name + ": the text is larger than its box");
        if (text->GetRectangle() && !insideWindow(*camera, *text->GetRectangle()))
            faults.push_back(name + ": the box stands outside the window");
    }
    return faults;
}

// Whether the touch area at the path stands inside the window.
inline bool areaInsideWindow(const cGUIQVMovie& movie, const char* path)
{
    const auto* area = dynamic_cast<const cGUIQVRectangleAreaNode*>(movie.GetNode(Qv::PureString(path)));
    const Qv::Fp::Camera* camera = cameraOf(movie);
    return area && area->GetRectangle() && camera && insideWindow(*camera, *area->GetRectangle());
}

} // namespace zzscreensgl
