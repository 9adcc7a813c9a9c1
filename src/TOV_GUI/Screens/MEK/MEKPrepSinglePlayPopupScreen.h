#pragma once
// The pre-game booster selection ("PrepareSinglePlayScreen" on the popup
// layer): the chosen table's name and description, a row of booster tiles
// under "SELECT_BOOSTERS", Play (answers 0) and Back (answers 6). The
// opener gives the table's context id through the instance.
//
// The tiles are the screen configuration's: the handler key "Boosters"
// lists the movie nodes that carry a cMEKBoosterComponent (ids from
// FirstBoosterId in list order). The popup lays every booster tile of its
// group out in one row; it neither sets their boosters nor records a
// choice, so Play and Back answer the same whatever the tiles show.
//
// Movie nodes: "Root.Window.TextBox.Title", "Root.Window.TextBox.Text",
// "Root.Window.TextBox.BoostersLabel", "Root.Window.Play",
// "Root.Window.Back" and the row's area "Root.Window.BoosterArea".
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"

class cGUIAreaLayoutComponent;
class cMEKBoosterComponent;
class cMEKPopupScreenButton;
namespace GUI {
class cGUILayoutLinear;
}

class cMEKPrepareSinglePlayMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "PrepareSinglePlayScreen";
    static constexpr int ActivationValue = 128;

    explicit cMEKPrepareSinglePlayMBoxInstance(int tableContextId);

    Qv::s32 m_TableContextId;
};

class cMEKPrepSinglePlayPopupScreen : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cMEKPrepSinglePlayPopupScreen)
public:
    enum eId { IdPlay = 0, IdBack = 1, IdBoosterArea = 2, FirstBoosterId = 16 };
    static constexpr float MinimumFontSize = 12.0f;

    cMEKPrepSinglePlayPopupScreen();
    ~cMEKPrepSinglePlayPopupScreen() override;

    void OnInitialize(Qv::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void Deactivated() override;
    void OnComponentEvent(int event, int id) override;
    // The popup shows no counts: nothing to follow.
    void OnBoostersChanged() {}

    int GetTableId() const { return m_TableId; }
    cMEKPopupScreenButton* GetPlayButton() const { return m_Play; }
    cGUIAreaLayoutComponent* GetBoosterArea() const { return m_BoosterArea; }
    // The texts the last opening showed.
    const Qv::Ucs2& GetTitleText() const { return m_TitleText; }
    const Qv::Ucs2& GetDescText() const { return m_DescText; }
    const Qv::Ucs2& GetLabelText() const { return m_LabelText; }

    // The configuration's tile nodes ("Boosters").
    Qv::DynamicArray<Qv::String> m_BoosterNodes;
    cGUIQVMovieNodeOwner m_Title;
    cGUIQVMovieNodeOwner m_Text;
    cGUIQVMovieNodeOwner m_BoostersLabel;

private:
    PlatformLib::PPtr<cMEKPrepareSinglePlayMBoxInstance> m_Instance;
    int m_TableId = -1;
    cMEKPopupScreenButton* m_Play = nullptr;
    cGUIAreaLayoutComponent* m_BoosterArea = nullptr;
    GUI::cGUILayoutLinear* m_Layout = nullptr;
    Qv::Ucs2 m_TitleText;
    Qv::Ucs2 m_DescText;
    Qv::Ucs2 m_LabelText;
    PlatformLib::EventHandler<void()> m_BoostersHandler;
};
