#pragma once
// The booster use confirmation ("UseBoosterScreen" on the popup layer): one
// booster's picture, name, description with its effect and the size of its
// default pack, with Use (id 0, "Root.Window.Use") and Back (id 1,
// "Root.Window.Back"). The opener holds a cMEKUseBoosterMBoxInstance and
// reads its answer once the popup has gone: answered, and use (1 Use, 0
// Back). Use closes with 0; Back answers at once but closes (with 6) only
// where the screen has "BackEnabled". A booster without a code closes with
// 6 and answers nothing.
//
// Movie nodes: "Root.Window.Title", "Root.Window.Desc",
// "Root.Window.Booster.Num", "Root.Window.Booster.Icon" and
// "Root.Window.Booster.TimeBackground" (hidden: a use has no time).
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cMEKPopupScreenButton;

class cMEKUseBoosterMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "UseBoosterScreen";
    static constexpr int ActivationValue = 128;
    // Among the booster popups, after the award (0).
    static constexpr Qv::s8 BoxPriority = 10;

    explicit cMEKUseBoosterMBoxInstance(int boosterIndex);

    Qv::s32 m_BoosterIndex;
    Qv::u8 m_Answered = 0;
    Qv::u8 m_Use = 0;
};

class cMEKUseBoosterConfirmScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cMEKUseBoosterConfirmScreen)
public:
    enum : int { IdUse = 0, IdBack = 1 };

    cMEKUseBoosterConfirmScreen() = default;
    ~cMEKUseBoosterConfirmScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnUpdate(float) override {}
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    void OnDefaultBack() override;

    int GetBoosterIndex() const { return m_BoosterIndex; }
    cMEKUseBoosterMBoxInstance* GetInstance() const { return m_Instance.Get(); }
    // What the opening showed (tests and diagnostics).
    const Qv::String& GetNameKey() const { return m_NameKey; }
    const Qv::String& GetDescKey() const { return m_DescKey; }
    const Qv::String& GetIconName() const { return m_IconName; }
    const Qv::Ucs2& GetTitleText() const { return m_TitleText; }
    const Qv::Ucs2& GetDescText() const { return m_DescText; }
    const Qv::Ucs2& GetNumText() const { return m_NumText; }

    cGUIQVMovieNodeOwner m_Title;
    cGUIQVMovieNodeOwner m_Desc;
    cGUIQVMovieNodeOwner m_BoosterNum;
    cGUIQVMovieNodeOwner m_BoosterIcon;
    cGUIQVMovieNodeOwner m_TimeBackground;

private:
    void Release(int result);

    cMEKPopupScreenButton* m_UseButton = nullptr;
    int m_BoosterIndex = -1;
    PlatformLib::PPtr<cMEKUseBoosterMBoxInstance> m_Instance;
    Qv::String m_NameKey;
    Qv::String m_DescKey;
    Qv::String m_IconName;
    Qv::Ucs2 m_TitleText;
    Qv::Ucs2 m_DescText;
    Qv::Ucs2 m_NumText;
};
