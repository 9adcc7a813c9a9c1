// The music handler of the platform functions over the sound manager.
#include "platform_glue.h"
#include "sfx_manager.h"

void cBackgroundMusicHandler::UnmuteMusic()
{
    sfxManager.m_MusicMuted = false;
    sfxManager.resumeAllByType(SfxManager::VoiceMusic);
}
