#include "Process/PlatformLib/Net/GameServerConfig.h"

#include "Process/PlatformLib/Net/HTTP.h"
#include "Process/PlatformLib/ProtectedFile.h"

namespace PlatformLib {

Qv::Log log_gameconfig(Qv::log, Qv::PureString("gameconfig"), Qv::LogNotice);

const char* const GameServerConfig::URLParameterName = "Game_config_url";
const char* const GameServerConfig::DefaultFileName = "DefaultGameConfig.qvp";
const char* const GameServerConfig::LastCacheFileName = "GameConfigCache_Last.dat";

GSLoadCachedConfig::GSLoadCachedConfig(GameServerConfig& service)
    : Job(Qv::PureString("GSLoadCachedConfig")), m_Service(&service), m_Source(eGSConfigSource_None)
{
}

GSLoadCachedConfig::~GSLoadCachedConfig() = default;

void GSLoadCachedConfig::OnRun()
{
    SetError(1);
}

GameServerConfig::GameServerConfig()
    : Service(Qv::PureString("GameServerConfig"), true), m_Step(0), m_UserID(0), m_Source(eGSConfigSource_None)
{
}

GameServerConfig::~GameServerConfig() = default;

RCOReference<DataBuffer> GameServerConfig::GetData()
{
    return RCOReference<DataBuffer>();
}

void GameServerConfig::SetData(const RCOReference<DataBuffer>&, eGSConfigSource) {}

void GameServerConfig::LoadData(RCOReference<DataBuffer>& buffer, eGSConfigSource&, bool)
{
    buffer = nullptr;
}

void GameServerConfig::DeleteOldCache() {}

Qv::String GameServerConfig::UserCacheFileName(Qv::u64)
{
    return Qv::String();
}

bool GameServerConfig::FindURLTag(const Qv::PureString&, Qv::PureString&)
{
    return false;
}

bool GameServerConfig::ReadsAsPackage(const DataBuffer&)
{
    return false;
}

bool GameServerConfig::OnWork(double)
{
    return false;
}

bool GameServerConfig::OnStop(double)
{
    return true;
}

eGSConfigSource GameServerConfig::GetSource()
{
    return m_Source;
}

Qv::u64 GameServerConfig::GetUserID()
{
    return m_UserID;
}

Qv::String GameServerConfig::GetTag()
{
    return m_Tag;
}

Qv::u64 GameServerConfig::CurrentUserID()
{
    return 0;
}

void GameServerConfig::LogProblem(const Qv::PureString&) {}

RCOReference<DataBuffer> GameServerConfig::LoadChecked(const Qv::PureString&, const Qv::PureString&, bool)
{
    return RCOReference<DataBuffer>();
}

bool GameServerConfig::TakeDownload()
{
    return false;
}

void GameServerConfig::StartSave(const Qv::PureString&) {}

void GameServerConfig::EndSave() {}

} // namespace PlatformLib
