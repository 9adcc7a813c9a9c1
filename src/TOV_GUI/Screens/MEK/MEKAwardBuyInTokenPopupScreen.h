#pragma once
// The token award popup ("AwardBoosterScreen" on the popup layer), shown
// for a cMEKAwardBuyInTokenMBoxInstance: the meta-game's award after a beaten
// own record, and the deep-link reward. It tells the player how many tokens
// were given and closes with 0 on Collect (id 0, "Root.Window.Collect"),
// which the award waits for before it grants them.
//
// Back never ends the popup without that answer: without "BackEnabled" it
// does nothing, with it it collects like the button, so the award always
// goes on and the tokens are never lost.
//
// Movie nodes: "Root.Window.Title", "Root.Window.Desc",
// "Root.Window.Booster.Num", "Root.Window.Booster.Icon" and
// "Root.Window.Booster.TimeBackground" (hidden).
//
// Loading this library installs the popup behind the instance, so every
// award the program makes shows here.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Screens/MEKAwardBuyInTokenMBoxInstance.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cMEKPopupScreenButton;

// What the token popups share: the button, the nodes and the texts shown.
class cMEKTokenPopupScreenBase : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cMEKTokenPopupScreenBase)
public:
    enum : int { IdCollect = 0 };

    ~cMEKTokenPopupScreenBase() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void OnUpdate(float) override {}
    void OnComponentEvent(int event, int id) override;
    void OnDefaultBack() override;

    cGUIMsgBoxInstance* GetShown() const { return m_Shown.Get(); }
    const Qv::String& GetTitleKey() const { return m_TitleKey; }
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

protected:
    // Takes the shown instance and hides the time's background.
    void TakeShown();
    // The title's and description's keys and texts, the count and the
    // booster's picture.
    void Show(const Qv::PureString& titleKey, const Qv::PureString& descKey, const Qv::PureUcs2& descText, int count,
              const Qv::PureString& iconCode);
    void Collect();

    PlatformLib::PPtr<cGUIMsgBoxInstance> m_Shown;
    Qv::String m_TitleKey;
    Qv::String m_DescKey;
    Qv::String m_IconName;
    Qv::Ucs2 m_TitleText;
    Qv::Ucs2 m_DescText;
    Qv::Ucs2 m_NumText;

private:
    cMEKPopupScreenButton* m_CollectButton = nullptr;
};

class cMEKAwardBuyInTokenPopupScreen : public cMEKTokenPopupScreenBase {
    RTI_DECLARE_CLASS(cMEKAwardBuyInTokenPopupScreen)
public:
    void StartActivation() override;

    bool IsDeepLinkReward() const { return m_DeepLinkReward; }

private:
    bool m_DeepLinkReward = false;
};
