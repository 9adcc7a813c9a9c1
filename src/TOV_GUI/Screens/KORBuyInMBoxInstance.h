#pragma once
// The continue offer's message-box instance: it asks the popup layer for the
// screen "BuyInPopupScreen" (activation value 0) on channel 0, at the least
// urgent priority so that any other popup is served first, and carries the
// popup's answer back to the buy-in: the close code in the result byte (-1
// while open, 7 while pre-empted) and the answer record below. The popup
// that fills it is the product's cKORBuyInPopupScreen, bound by the GUI
// configuration; a program without that binding ends the box at once with 6
// (not accepted), which the buy-in takes as giving up.
//
// Tests of the libraries below the product's screens script the answer the
// next instances give as soon as they are made. Main thread only.
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"

class cKORBuyInMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    static constexpr const char* ScreenName = "BuyInPopupScreen";
    static constexpr int ActivationValue = 0;
    // Lower values are served first: this one after every other popup.
    static constexpr Qv::s8 BoxPriority = 127;

    explicit cKORBuyInMBoxInstance(int tableId);
    ~cKORBuyInMBoxInstance() override;

    // The close code: the scripted one, else the popup's.
    Qv::s8 GetChoice() const { return m_Scripted ? m_ScriptedChoice : m_Result; }
    // The player chose a way to continue.
    bool IsAccepted() const { return m_Scripted ? m_ScriptedAccepted : m_Accepted != 0; }
    float GetTimeLeft() const { return m_RemainingTime; }
    int GetTableId() const { return m_TableId; }

    // The answer the instances made from now on give at once (choice -1:
    // none, the popup answers).
    struct sScript {
        Qv::s8 choice = -1;
        bool accepted = true;
    };
    static sScript s_Script;

    // The answer record, in this order.
    Qv::u8 m_Accepted = 0;
    // Whether the offer counts down (the competition variant's).
    Qv::u8 m_TimerEnabled = 0;
    Qv::s32 m_TableId;
    // Seconds left on the offer's countdown (the competition variant's).
    float m_RemainingTime = 0.0f;

private:
    bool m_ScriptedAccepted = true;
    Qv::s8 m_ScriptedChoice = ResultNone;
    bool m_Scripted = false;
};
