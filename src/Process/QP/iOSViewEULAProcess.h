#pragma once
// The end-user agreement shown over the game: the process opens the
// agreement view, keeps the interface from rotating while it is up and
// finishes on the frame after it has seen the view closed. Callers create it
// and keep no reference.
#include "Process/PlatformLib/Process.h"

// The agreement view as the process uses it.
class cAgreementView {
public:
    virtual ~cAgreementView() = default;
    virtual void Show() = 0;
    // Closed by the player (the view is then no longer up).
    virtual bool IsFinished() const = 0;
    virtual bool IsShown() const = 0;
};

class ciOSViewEULAProcess : public PlatformLib::Process {
public:
    using ViewMaker = cAgreementView* (*)();

    ciOSViewEULAProcess();
    ~ciOSViewEULAProcess() override;

    bool OnWork(double dt) override;

    int GetStep() const { return m_State; }
    // What makes the views (null: the shell's agreement page).
    static void SetViewMaker(ViewMaker maker);

private:
    int m_State = 0;
    cAgreementView* m_Controller = nullptr;
};
