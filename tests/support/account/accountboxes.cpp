/*
 * Swaps in a string table of fixed texts for each test, runs frames and keeps a log of the message
 * boxes seen after them. Stepping runs the base fixture's frame and then samples the layer, so a
 * box that comes and goes within one frame is not logged. Answers go straight to the layer and
 * count only while a box is up and not hiding.
 */
#include "support/account/accountboxes.h"

#include "base/simplememoryfilesystem.h"

namespace zztest {

namespace {

// Cuts each button at its last colon, so "A:B:1" gives "A:B"; without a colon, rfind returns npos
// and the whole string stays. Order and count are kept, so an index here is also the button's
// index in the layer.
std::vector<std::string> Labels(const std::vector<std::string>& buttons)
{
    std::vector<std::string> out;
    for (const std::string& button : buttons)
        out.push_back(button.substr(0, button.rfind(':')));
    return out;
}

} // namespace

void AccountBoxFixture::SetUp()
{
    MsgBoxFixture::SetUp();
    m_SavedTable = StringTable::sInstance;
    m_Texts = "<UTF-8>\n"
              "[UNEXPECTED_ERROR] {Oops}\n"
              "[QGS_SIGNIN_ERROR] {No sign-in}\n"
              "[NEED_INTERNET] {Need internet}\n"
              "[GO_ONLINE] {Go online}\n"
              "[PLEASEWAIT] {Wait}\n"
              "[MBRETRY] {Retry}\n"
              "[MBCANCEL] {Cancel}\n"
              "[MBOK] {OK}\n"
              "[NEED_ACCOUNT_SIGN_IN] {Need account}\n"
              "[LOC_MAINTANCE_MSG] {Maintenance}\n"
              "[LOC_ERROR_NO_CONNECTION_MSG] {No connection}\n"
              "[LOC_GDPR_TOKEN_UNAVAILABLE_DESC] {No token}\n"
              "[LOC_PRIVACY_POLICY_RECONFIRM_DESC] {Terms changed}\n"
              "[LOC_GDPR_REACTIVATE_REVOKED_PP] {Terms revoked}\n"
              "[LOC_PRIVACY_POLICY_RECONFIRM] {Accept}\n"
              "[LOC_PRIVACY_POLICY_REFUSE] {Refuse}\n"
              "[PRIVACY_POLICY] {Policy}\n"
              "[LOC_GDPR_ERASURE_AREYOUSURE_DESC] {Erase?}\n"
              "[LOC_GUI_PROCEED] {Proceed}\n"
              "[GUI_CANCEL] {Back}\n"
              "[LOC_GDPR_DELETE_ERROR_DESC] {Erase failed}\n"
              "[LOC_GDPR_DELETE_ERROR_CONTINUE] {Continue}\n"
              // The nickname change.
              "[NICKNAME_WARNING] {Careful}\n"
              "[SETTING_NICKNAME] {Nickname}\n"
              "[INVALID_NICKNAME_LESS_THAN_3_CHARS] {Too short}\n"
              "[INVALID_NICKNAME_SPACE_ONLY] {Only spaces}\n"
              "[NICK_CHANGE_SUCCESSFULL] {Name changed}\n"
              "[NICK_CHANGE_FAIL] {Name not changed}\n";
    Qv::SimpleMemoryFileSystem files;
    files.setNMaxOpenedFiles(2);
    files.addEntry(Qv::PureString("account_eng.lst"), m_Texts.data(), Qv::s32(m_Texts.size()));
    m_Table.addFile(files, Qv::PureString("account"), true, false);
    StringTable::sInstance = &m_Table;
    m_ShownBoxes.clear();
}

void AccountBoxFixture::TearDown()
{
    // The base teardown still runs with this fixture's table in place; the saved pointer goes back
    // only afterwards.
    MsgBoxFixture::TearDown();
    StringTable::sInstance = m_SavedTable;
}

void AccountBoxFixture::Record()
{
    const cGUIMsgBoxInstance* shown = m_Layer ? m_Layer->m_Shown.Get() : nullptr;
    if (!shown || m_Layer->m_HideCountdown >= 0) {
        // Forgetting the instance lets the same box be logged again if it is shown anew with an
        // unchanged revision.
        m_LastInstance = nullptr;
        return;
    }
    // The remembered pointer is only compared, never dereferenced, so it may outlive its box. A
    // new revision of the same instance adds another entry.
    if (shown == m_LastInstance && shown->m_Revision == m_LastRevision)
        return;
    m_LastInstance = shown;
    m_LastRevision = shown->m_Revision;
    m_ShownBoxes.push_back(Current());
}

void AccountBoxFixture::Step(double dt)
{
    Frame(dt);
    Record();
}

void AccountBoxFixture::Steps(int count, double dt)
{
    for (int i = 0; i < count; ++i)
        Step(dt);
}

bool AccountBoxFixture::IsBoxShown() const
{
    // A countdown of 0 or more counts as hiding, even though the layer still holds the box.
    return m_Layer && m_Layer->m_Shown && m_Layer->m_HideCountdown < 0;
}

AccountBoxFixture::ShownBox AccountBoxFixture::Current() const
{
    if (!IsBoxShown())
        return ShownBox();
    return ShownBox{m_Layer->m_Text, Labels(m_Layer->m_Buttons)};
}

bool AccountBoxFixture::Press(const std::string& labelKey)
{
    if (!IsBoxShown())
        return false;
    const std::vector<std::string> labels = Labels(m_Layer->m_Buttons);
    for (size_t i = 0; i < labels.size(); ++i) {
        // With duplicate labels the first button wins.
        if (labels[i] == labelKey) {
            m_Layer->Answer(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

bool AccountBoxFixture::CloseShown()
{
    if (!IsBoxShown())
        return false;
    m_Layer->Answer(cGUIMsgBoxInstance::ResultClosed);
    return true;
}

} // namespace zztest
