// The music handler lives with the sound manager it drives: the shell's
// library sits below the sound manager, which reads the profile's volumes.
#include "platform_glue.h"
#include "sfx_manager.h"

void cBackgroundMusicHandler::UnmuteMusic()
{
    sfxManager.m_MusicMuted = false;
    sfxManager.resumeAllByType(SfxManager::VoiceMusic);
}
