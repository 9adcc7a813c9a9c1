#pragma once
// Whether a shown screen is laid out in its window: its texts fit their
// boxes without a word broken inside, and its boxes and touch areas stand
// inside the window the camera draws.
#include <string>
#include <vector>

#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RenderableTextObject.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/transformablekinds.h"

namespace zzgui {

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

// The faults one to a line, for a failure's message.
inline std::string listed(const std::vector<std::string>& faults)
{
    std::string out;
    for (const std::string& fault : faults)
        out += "\n  " + fault;
    return out;
}

// Whether the touch area or text box at the path stands inside the window.
inline bool areaInsideWindow(const cGUIQVMovie& movie, const char* path)
{
    const cGUIQVMovieNode* node = movie.GetNode(Qv::PureString(path));
    const Qv::Fp::Transformable_MaxRectangle* rectangle = nullptr;
    if (const auto* area = dynamic_cast<const cGUIQVRectangleAreaNode*>(node))
        rectangle = area->GetRectangle();
    else if (const auto* text = dynamic_cast<const cGUIQVTextNode*>(node))
        rectangle = text->GetRectangle();
    const Qv::Fp::Camera* camera = cameraOf(movie);
    return rectangle && camera && insideWindow(*camera, *rectangle);
}

} // namespace zzgui
