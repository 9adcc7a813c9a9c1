/*
 * Gives touch and gesture events a ray from the camera of the movie's scene before the base touch
 * area handles them. Without a camera or parameter holder the event is passed on as it came.
 */
#include "GUI/Components/GUIMovieTouchArea.h"

#include "GUI/GUI.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIScreenCollection.h"
#include "scene/camera.h"
#include "scene/scene.h"

Qv::Fp::Camera* cGUIMovieTouchArea::GetCamera() const
{
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Area.GetMovie();
    Qv::Fp::Scene* scene = movie ? movie->GetScene() : nullptr;
    return GUI::cGUIScreenCollection::SceneCamera(scene);
}

template<class Event>
void cGUIMovieTouchArea::MakeRay(Event& event) const
{
    // An event that already carries a ray keeps it, so it is not converted a second time.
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
