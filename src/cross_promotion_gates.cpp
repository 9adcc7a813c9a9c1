/*
 * Keeps two process-wide slots that higher libraries fill: the played-games answerer and a set of
 * picture functions. Callers go through the static methods and need not know whether anything was
 * installed, since an empty slot gives a default object, a null texture or false. Nothing here
 * locks the slots.
 */
#include "cross_promotion_gates.h"

#include "Process/PlatformLib/CallObserver.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

cKORSyncPlayedGamesProcess* s_InstalledPlayedGames = nullptr;

} // namespace

cKORSyncPlayedGamesProcess* cKORSyncPlayedGamesProcess::Get()
{
    if (s_InstalledPlayedGames)
        return s_InstalledPlayedGames;
    // Made once, kept to the end of the run.
    static cKORSyncPlayedGamesProcess* settings = new cKORSyncPlayedGamesProcess();
    return settings;
}

void cKORSyncPlayedGamesProcess::Install(cKORSyncPlayedGamesProcess* process) { s_InstalledPlayedGames = process; }

namespace {

sRecordPictures s_RecordPictures;

} // namespace

const sRecordPictures& sRecordPictures::Get()
{
    return s_RecordPictures;
}

void sRecordPictures::Install(const sRecordPictures& pictures)
{
    s_RecordPictures = pictures;
}

cGUIQVTexture* sRecordPictures::Make()
{
    return s_RecordPictures.make ? s_RecordPictures.make() : nullptr;
}

void sRecordPictures::Release(cGUIQVTexture*& texture)
{
    if (texture && s_RecordPictures.destroy)
        s_RecordPictures.destroy(texture);
    // The caller's pointer is cleared even when no destroy function is installed, so releasing it
    // twice is harmless.
    texture = nullptr;
}

bool sRecordPictures::Bind(cGUIQVTexture*& texture, const Qv::PureString& name, Qv::FileSystem* fileSystem,
                           const Qv::PureString& record)
{
    if (!texture)
        texture = Make();
    return texture && s_RecordPictures.bind && s_RecordPictures.bind(*texture, name, fileSystem, record);
}

bool sRecordPictures::IsBound(const cGUIQVTexture* texture)
{
    return texture && s_RecordPictures.bound && s_RecordPictures.bound(*texture);
}

cKORSyncPlayedGamesProcess::~cKORSyncPlayedGamesProcess()
{
    // Another instance going away must not unhook the installed one. Once the slot is empty, Get
    // falls back to the settings object.
    if (s_InstalledPlayedGames == this)
        s_InstalledPlayedGames = nullptr;
}


