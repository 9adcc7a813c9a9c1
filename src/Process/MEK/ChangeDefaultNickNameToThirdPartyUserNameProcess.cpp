#include "Process/MEK/ChangeDefaultNickNameToThirdPartyUserNameProcess.h"

#include "Process/QanGameServer/QANGameServer.h"
#include "base/utf8util.h"
#include "game_center_player.h"
#include "net.h"

cChangeDefaultNickNameToThirdPartyUserNameProcess::cChangeDefaultNickNameToThirdPartyUserNameProcess()
    : PlatformLib::Process(Qv::PureString("cChangeDefaultNickNameToThirdPartyUserNameProcess"), true)
{
}

cChangeDefaultNickNameToThirdPartyUserNameProcess::~cChangeDefaultNickNameToThirdPartyUserNameProcess() = default;

bool cChangeDefaultNickNameToThirdPartyUserNameProcess::OnWork(double)
{
    switch (m_State) {
    case StateReadAlias: {
        const cGameCenterLocalPlayer& player = cGameCenterLocalPlayer::localPlayer();
        if (!player.isAuthenticated())
            return true;
        // A longer alias is cut to the buffer's units.
        const Qv::String alias = player.alias();
        m_NickName.setAsUtf8(alias.chars(), alias.length());
        m_State = StateCheckSignIn;
        return false;
    }
    case StateCheckSignIn:
        if (!gQANGameServer.IsSignedIn())
            return true;
        m_State = StateSend;
        return false;
    case StateSend: {
        // 1024 bytes hold any 256 units, so the encoding always fits.
        char utf8[NameUtf8Bytes];
        Qv::s32 length = Qv::Utf8Util::encode(m_NickName.units(), m_NickName.length(), utf8, NameUtf8Bytes);
        if (length < 0)
            length = 0;
        m_SetUserNameTransaction = new PlatformLib::GameServerSetUserName(Qv::PureString(utf8, length));
        WaitForProcess(PlatformLib::ProcessReference(m_SetUserNameTransaction.Get()),
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::Cancel, PlatformLib::eProcessState::Finished);
        m_State = StateResult;
        return false;
    }
    case StateResult:
        if (m_SetUserNameTransaction && !m_SetUserNameTransaction->HasError()) {
            // The name the server took: the alias, unless its UTF-8 form was
            // too long for the request and lost its last characters.
            const Qv::String& sent = m_SetUserNameTransaction->GetUserName();
            Qv::EmbeddedUcs2<MaxNameUnits> taken;
            taken.setAsUtf8(sent.chars(), sent.length());
            net.SetUserOnlineName(taken.view());
        }
        return true;
    default:
        // No step leads here; end with an error rather than stopping the program.
        SetError(-1);
        return true;
    }
}
