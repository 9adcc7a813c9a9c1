#pragma once
// A fixture for the online operations' tests: the message-box fixture (fake
// layer, processes on a fake clock) with a string table holding the account
// texts, a record of every box shown and answers as the player gives them:
// the button with a label key (Retry, Cancel, OK) or closing the box. Fake
// online services answer the internet question (no account services run).
#include <string>
#include <vector>

#include "string_table.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"

namespace zztest {

class AccountBoxFixture : public MsgBoxFixture {
protected:
    struct ShownBox {
        std::string text;
        // The label keys, in order.
        std::vector<std::string> buttons;
    };

    void SetUp() override;
    void TearDown() override;

    // Frames, recording each box when it is first shown and when its buttons change.
    void Step(double dt = 1.0 / 60.0);
    void Steps(int count, double dt = 1.0 / 60.0);
    // Presses the shown box's button with this label key; false when no box
    // shows one.
    bool Press(const std::string& labelKey);
    // Closes the shown box without a choice.
    bool CloseShown();
    bool IsBoxShown() const;
    // The shown box's text and labels (empty when none).
    ShownBox Current() const;

    std::vector<ShownBox> m_ShownBoxes;
    FakeOnlineServices m_Online;

private:
    void Record();

    StringTable* m_SavedTable = nullptr;
    StringTable m_Table;
    std::string m_Texts;
    const cGUIMsgBoxInstance* m_LastInstance = nullptr;
    Qv::s32 m_LastRevision = -1;
};

} // namespace zztest
