#pragma once
// Stand-in of the continue popup "BuyInPopupScreen" until the product's
// screens bring their own: a standard message box with the buttons
// "MBOK" (0, spend a token) and "MBCANCEL" (declines). What the buy-in
// reads of it: the chosen value (-1 while nothing is chosen), whether the
// player went on, and the seconds left on its countdown. Tests script the
// answer the next popup gives as soon as it opens. It records what it
// shows. Main thread only.
#include "TOV_GUI/GUIDefaultMsgBoxInstance.h"

class cKORBuyInMBoxInstance : public cGUIDefaultMsgBoxInstance {
public:
    static constexpr const char* ScreenName = "BuyInPopupScreen";

    explicit cKORBuyInMBoxInstance(int tableId);
    ~cKORBuyInMBoxInstance() override;

    // The chosen value: the scripted one, else the box's answer.
    Qv::s8 GetChoice() const { return m_Scripted ? m_ScriptedChoice : m_Result; }
    // The player went on rather than declining (a choice other than the
    // decline button).
    bool IsAccepted() const;
    float GetTimeLeft() const { return m_TimeLeft; }
    int GetTableId() const { return m_TableId; }

    // The answer the popups made from now on give at once (choice -1:
    // none, the player answers).
    struct sScript {
        Qv::s8 choice = -1;
        bool accepted = true;
    };
    static sScript s_Script;

    float m_TimeLeft = 10.0f;

private:
    int m_TableId;
    bool m_ScriptedAccepted = true;
    Qv::s8 m_ScriptedChoice = ResultNone;
    bool m_Scripted = false;
};

// The popup's competitions panel: the goals of the counter's record that
// are present (nothing shown here).
class cMEKBuyInPopupScreen {
public:
    static int SetupCompetitions();
};
