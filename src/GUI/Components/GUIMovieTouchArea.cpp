#include "GUI/Components/GUIMovieTouchArea.h"

#include "GUI/GUI.h"
#include "GUI/GUIInput.h"
#include "scene/camera.h"
#include "scene/scene.h"

Qv::Fp::Camera* cGUIMovieTouchArea::GetCamera() const
{
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Area.GetMovie();
    Qv::Fp::Scene* scene = movie ? movie->GetScene() : nullptr;
    if (!scene)
        return nullptr;
    if (Qv::Fp::Camera* camera = scene->getExplicitCamera())
        return camera;
    const Qv::s32 index = scene->getCurrentCamera();
    const auto& cameras = scene->getCameras();
    return index >= 0 && index < cameras.getCount() ? cameras[index].camera : nullptr;
}

template<class Event>
void cGUIMovieTouchArea::MakeRay(Event& event) const
{
    if ((event.m_Flags & Event::FlagRayValid) != 0)
        return;
    GUI::cGUIParamHolder* holder = GUI::gGUI.GetParamHolder();
    Qv::Fp::Camera* camera = GetCamera();
    if (holder && camera)
        GUI::cGUIInput::ConvertTouchTo(event, *camera, holder->GetDisplayWidth(), holder->GetDisplayHeight());
}

bool cGUIMovieTouchArea::OnTouchEvent(GUI::sTouchEventData& event)
{
    MakeRay(event);
    return cGUITouchArea::OnTouchEvent(event);
}

void cGUIMovieTouchArea::OnGesture(GUI::sGestureData& event)
{
    MakeRay(event);
    cGUITouchArea::OnGesture(event);
}
