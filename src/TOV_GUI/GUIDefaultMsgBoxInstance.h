#pragma once
// The standard message box: a text and up to two buttons, shown on channel 1
// by the message-box layer through cGUIDefaultMsgBoxHandlerInterface. The
// message-box processes create and fill these instances; the layer asks the
// instance to fill its text node and buttons.
#include "GUI/Components/BasicNavComponent.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"

namespace Qv {
template<class T, s32 N>
class EmbeddedArray;
} // namespace Qv

class cGUIMsgBoxButton;
class cGUIMsgBoxLayer;
class cGUIQVMovieNodeOwner;

// The interface the message-box layer offers for standard instances.
class cGUIDefaultMsgBoxHandlerInterface : public cGUIMsgBoxHandlerInterface {
public:
    virtual cClassRTIBase* GetClass() const;
    static tSelfInitAbstractClassRTI<cGUIDefaultMsgBoxHandlerInterface> s_ClassRTI;
    static void InitClass(cClassRTIBase* classRTI, cGUIDefaultMsgBoxHandlerInterface* probe);
};

class cGUIDefaultMsgBoxInstance : public cGUIMsgBoxInstance {
public:
    static constexpr int MaxButtons = 2;
    static constexpr int MaxKeyLength = 64;

    // One button: its label key, the countdown key (one %n for the seconds
    // left), the GUI button code that also picks it (0 confirm, 1 back), its
    // style (0 plain, 1 social-network mark, 2 countdown) and countdown.
    struct ButtonRecord {
        Qv::EmbeddedString<MaxKeyLength> label;
        Qv::EmbeddedString<MaxKeyLength> countdownKey;
        Qv::s32 type = 0;
        Qv::u8 style = 0;
        float countdown = 0.0f;
    };

    // Channel 1, shown through cGUIDefaultMsgBoxHandlerInterface, no buttons.
    cGUIDefaultMsgBoxInstance();
    ~cGUIDefaultMsgBoxInstance() override;

    // The layer's text node shows the instance's text.
    virtual void SetupMsgBoxText(cGUIMsgBoxLayer* layer, cGUIQVMovieNodeOwner& text, bool first);
    // The layer lays out the buttons from the records.
    virtual void SetupMsgBoxButtons(cGUIMsgBoxLayer* layer, Qv::EmbeddedArray<cGUIMsgBoxButton, 2>& buttons,
                                    bool first);

    // Appends a record (label and type, style, no countdown); false when both
    // places are taken. Keys are cut at 64 bytes.
    bool AddButton(const Qv::PureString& label, int type, Qv::u8 style);
    void ClearButtons() { m_ButtonCount = 0; }

    bool m_BackGives8 = false;
    ButtonRecord m_Buttons[MaxButtons];
    Qv::s32 m_ButtonCount = 0;
};
