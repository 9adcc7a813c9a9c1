#pragma once
// A pause menu the table tests install in place of the GUI's: it answers
// from its fields and records what the table asks of it. Made the current
// one for its lifetime (the one it replaced comes back afterwards).
#include <string>
#include <vector>

#include "base/ucs2.h"
#include "table_pause_menu.h"

namespace tabletest {

class FakePauseMenu : public cTablePauseMenuInterface {
public:
    FakePauseMenu();
    ~FakePauseMenu() override;

    bool IsPauseMenuActive() const override { return active; }
    bool IsTablePaused() const override { return tablePaused; }
    bool IsNotifyWindowRdy() const override { return notifyReady; }
    // Pausing opens the menu (the table keeps running unless tablePaused).
    void OnPause() override;
    void OnPauseToAvatar() override;
    void ChangeToMainMenu() override { calls.push_back("ChangeToMainMenu"); }
    // Recorded as "SetNotify <text in UTF-8>".
    void SetNotify(const Qv::PureUcs2& text) override;
    using cTablePauseMenuInterface::SetNotify;
    void ResetNotify() override { calls.push_back("ResetNotify"); }
    void OnResetTable() override { calls.push_back("OnResetTable"); }

    // The calls of one kind ("SetNotify", ...), joined by ", ".
    std::string callsOf(const std::string& prefix) const;

    bool active = false;
    bool tablePaused = false;
    bool notifyReady = true;
    std::vector<std::string> calls;

private:
    cTablePauseMenuInterface* m_Previous;
};

} // namespace tabletest
