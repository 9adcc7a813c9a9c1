#pragma once
// Gives the game-server account the alias of the game centre's local player
// as its name, silently: no box, no keyboard. It ends at once when the game
// centre's player is not signed in or the game server is not; on success
// the alias becomes the application's online name. Main thread only.
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Process.h"
#include "base/ucs2.h"

class cChangeDefaultNickNameToThirdPartyUserNameProcess : public PlatformLib::Process {
public:
    enum eState {
        StateReadAlias = 0,
        StateCheckSignIn = 1,
        StateSend = 2,
        StateResult = 3,
    };
    // The most UTF-16 units of the alias that are kept.
    static constexpr int MaxNameUnits = 256;
    // Bytes for the name's UTF-8 form (256 units need at most 768).
    static constexpr int NameUtf8Bytes = 1024;

    cChangeDefaultNickNameToThirdPartyUserNameProcess();
    ~cChangeDefaultNickNameToThirdPartyUserNameProcess() override;

    bool OnWork(double dt) override;

    int m_State = StateReadAlias;
    Qv::EmbeddedUcs2<MaxNameUnits> m_NickName;
    PlatformLib::PPtr<PlatformLib::GameServerSetUserName> m_SetUserNameTransaction;
};
