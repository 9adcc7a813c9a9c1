#pragma once
// The progress popup "ProgressPopupScreen": a title, a progress bar (an
// animation posed at the fraction of its length) with the percentage, and
// a cancel button while the operation may be cancelled.
//
// Whoever runs the operation makes a cProgressWaitMBoxInstance with the
// title key, opens it on channel 0 of the message-box handler, feeds it
// progress (0 to 1) and makes it cancelable or not; what it is given before
// the popup shows is applied when it shows, later changes at once.
//
// The popup's movie: "Root.Window.Title" and "Root.Window.ProgressText"
// (texts), "Root.Window.ProgressAnim" (the bar's animation) and the menu
// button "Root.Window.Cancel", besides the popup's own "Root.Anim" and
// "Root.DarkenAnim".
#include "base/delegate.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/ucs2.h"

#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"

class cMenuButtonComponent;
class cProgressWaitPopupScreen;

class cProgressWaitMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr int KeyCapacity = 64;
    static constexpr int ActivationValue = 128;
    static constexpr Qv::s8 BoxPriority = 100;
    using CancelCallback = Qv::Delegate<void(cGUIMsgBoxInstance*)>;

    // The title by its key; keys longer than 64 bytes are cut (one log
    // line).
    explicit cProgressWaitMBoxInstance(const Qv::PureString& titleKey);
    ~cProgressWaitMBoxInstance() override;

    // An empty key: not cancelable (the button goes). The callback runs when
    // the player cancels, before the popup closes with 0.
    void SetCancelable(const Qv::PureString& cancelKey, CancelCallback callback);
    // 0 to 1 is the whole bar; other values are shown as they are.
    void UpdateProgress(float progress);

    // The literal title, shown when the title key is empty.
    Qv::Ucs2 m_TitleText;
    Qv::EmbeddedString<KeyCapacity> m_TitleKey;
    Qv::EmbeddedString<KeyCapacity> m_CancelKey;
    CancelCallback m_CancelCallback;
    float m_Progress = 0.0f;
    // The screen showing the instance, or null.
    cProgressWaitPopupScreen* m_Screen = nullptr;
};

class cProgressWaitPopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cProgressWaitPopupScreen)
public:
    static constexpr int CancelId = 0;
    static constexpr float MinimumFontSize = 12.0f;

    cProgressWaitPopupScreen() = default;
    ~cProgressWaitPopupScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnUpdate(float) override {}
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;

    void SetupTitle();
    void SetupProgress();
    void SetupCancelBtn();

    // The percentage shown for a progress value ("43%" for 0.425).
    static Qv::Ucs2 PercentText(float progress);

    cProgressWaitMBoxInstance* GetInstance() const { return m_Instance.Get(); }
    cMenuButtonComponent* GetCancelButton() const { return m_CancelButton; }
    const cGUIQVMovieNodeOwner& GetTitleNode() const { return m_Title; }
    const cGUIQVMovieNodeOwner& GetProgressTextNode() const { return m_ProgressText; }
    const cGUIQVMovieNodeOwner& GetProgressAnimNode() const { return m_ProgressAnim; }

    PlatformLib::PPtr<cProgressWaitMBoxInstance> m_Instance;
    cGUIQVMovieNodeOwner m_Title;
    cGUIQVMovieNodeOwner m_ProgressText;
    cGUIQVMovieNodeOwner m_ProgressAnim;
    cMenuButtonComponent* m_CancelButton = nullptr;
};
