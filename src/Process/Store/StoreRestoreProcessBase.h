#pragma once
// What the two restores (of purchases and of tables) share: the start that
// needs internet and tells the metrics a restore began, the cancellable
// "please wait" box over their steps, and waiting for a child process. The
// derived process walks its own steps in Step(). Main thread only.
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"

class cStoreRestoreProcessBase : public PlatformLib::Process {
public:
    static constexpr int ErrorCancelled = -3;
    static constexpr int ErrorConnect = -4;
    static constexpr int ErrorNoInternet = -6;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;

protected:
    explicit cStoreRestoreProcessBase(const Qv::PureString& name);
    ~cStoreRestoreProcessBase() override;

    // One pass of the derived process's steps; true when it is done.
    virtual bool Step() = 0;
    void Wait(PlatformLib::Process* child);
    void OpenWaitBox();
    void CloseWaitBox();

    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitBox;

private:
    void OnWaitMsgBoxCancel(cGUIWaitMsgBoxProcess* box);
};
