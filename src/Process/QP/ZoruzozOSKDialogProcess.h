#pragma once
// Keyboard dialogs (cZoruzozOSKDialogProcess, TOV_GUI/OSKDialogProcess.h: a
// process that asks the player for one line of text and holds it when it has
// finished):
//
// ciOSOSKDialogProcess: the program's own keyboard (title, default text, a
//   maximum length, optionally a cancel key). Only one runs at a time: a
//   second one finishes at once with error -1. Cancelled: error -1 and the
//   default text stays.
// cAppleOSKDialogProcess: the shell's one-line text entry, typed on the
//   physical keyboard. Cancelled: error 1.
#include "TOV_GUI/OSKDialogProcess.h"
#include "base/ucs2.h"

class CustomKeyboardViewController;
class KeyboardViewController;

// The platform's text-entry dialog starting from the text.
cZoruzozOSKDialogProcess* CreateOSKDialogProcess(const Qv::PureUcs2& text);

class ciOSOSKDialogProcess : public cZoruzozOSKDialogProcess {
public:
    enum eStatus { StatusRunning = 1, StatusEntered = 2, StatusCancelled = 3 };

    ciOSOSKDialogProcess(const Qv::PureUcs2& title, const Qv::PureUcs2& defaultText, int lines, int maxCharacters,
                         bool cancelable);
    ~ciOSOSKDialogProcess() override;

    bool OnWork(double dt) override;
    // Cancelled from outside: error -1, and the keyboard closes.
    bool OnCancel(double dt) override;

    int GetStatus() const { return m_Status; }
    // The keyboard of the running dialog, or null.
    static KeyboardViewController* GetKeyboard();

private:
    void ReleaseKeyboard();

    int m_Status = StatusRunning;
    bool m_Active = true;
    // This dialog holds the one keyboard.
    bool m_OwnsKeyboard = false;
};

class cAppleOSKDialogProcess : public cZoruzozOSKDialogProcess {
public:
    explicit cAppleOSKDialogProcess(const Qv::PureUcs2& text);
    ~cAppleOSKDialogProcess() override;

    bool OnWork(double dt) override;
    // The entry closes with the process.
    bool OnCancel(double dt) override;

    int GetStep() const { return m_State; }
    CustomKeyboardViewController* GetController() const { return m_Controller; }

private:
    int m_State = 0;
    CustomKeyboardViewController* m_Controller = nullptr;
};
