#pragma once
// What the running table asks of the GUI over it while it plays: whether the
// pause menu is up and the table is to stand still, the requests to open the
// pause and avatar screens and to leave for the main menu, and the notice
// window of the in-game GUI. The table flow object's pause menu answers while
// a table flow object exists; without one an inert menu answers (nothing is
// ever paused, no notice window is ready).
//
// The table side owns this interface so that the table libraries need not
// know the GUI classes that implement it.
#include "base/purestring.h"
#include "base/ucs2.h"

class cTablePauseMenuInterface {
public:
    cTablePauseMenuInterface() = default;
    virtual ~cTablePauseMenuInterface();
    cTablePauseMenuInterface(const cTablePauseMenuInterface&) = delete;
    cTablePauseMenuInterface& operator=(const cTablePauseMenuInterface&) = delete;

    virtual bool IsPauseMenuActive() const = 0;
    // The pause menu is up and the table is not drawn behind it.
    virtual bool IsTablePaused() const = 0;
    // The in-game notice window is closed and may show a new notice.
    virtual bool IsNotifyWindowRdy() const = 0;
    virtual void OnPause() = 0;
    virtual void OnPauseToAvatar() = 0;
    virtual void ChangeToMainMenu() = 0;
    // A timed notice in the in-game notice window.
    virtual void SetNotify(const Qv::PureUcs2& text) = 0;
    virtual void ResetNotify() = 0;
    virtual void OnResetTable() = 0;
    // The operator menu's touch overlay shows, or goes; nothing without one.
    virtual void ShowOperatorMenuOverlay(bool shown) {}

    // A notice of two lines, each a string-table key, joined by a line feed.
    void SetNotify(const Qv::PureString& topKey, const Qv::PureString& bottomKey);

    // The pause menu of the running table, or the inert one.
    static cTablePauseMenuInterface& Get();
    // The table flow object makes its pause menu the current one (null: none).
    static void SetCurrent(cTablePauseMenuInterface* menu) { s_Current = menu; }
    static cTablePauseMenuInterface* GetCurrent() { return s_Current; }

    // The two lines of a notice joined by a line feed.
    static Qv::Ucs2 JoinLines(const Qv::PureUcs2& top, const Qv::PureUcs2& bottom);

    // The sound of a trophy the table shows, with or without a pause menu:
    // the menu sounds', which the GUI shell installs; none by default.
    using TrophySound = void (*)();
    static void SetTrophySound(TrophySound sound) { s_TrophySound = sound; }
    static void PlayTrophySound()
    {
        if (s_TrophySound)
            s_TrophySound();
    }

private:
    static inline cTablePauseMenuInterface* s_Current = nullptr;
    static inline TrophySound s_TrophySound = nullptr;
};
