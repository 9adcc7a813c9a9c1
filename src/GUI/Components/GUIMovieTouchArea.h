#pragma once
// cGUIMovieTouchArea: a touch area over a rectangle area node that also
// works where nobody has turned the event's pixel position into a ray yet
// (a layer that hands the raw input straight to its receivers): before its
// base handling it makes the ray through the current camera of the area
// node's movie, on a display of the parameter holder's size. An event whose
// ray is already valid is left as it is.
#include "GUI/Components/GUITouchArea.h"

namespace Qv {
namespace Fp {
class Camera;
} // namespace Fp
} // namespace Qv

class cGUIMovieTouchArea : public cGUITouchArea {
public:
    cGUIMovieTouchArea() = default;

    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGesture(GUI::sGestureData& event) override;

    // The camera the movie's scene draws with (its explicit camera, else its
    // current one); null without a bound movie, scene or camera.
    Qv::Fp::Camera* GetCamera() const;

protected:
    // Makes the event's ray when it has none and a camera and a display
    // size are known; otherwise leaves it.
    template<class Event>
    void MakeRay(Event& event) const;
};
