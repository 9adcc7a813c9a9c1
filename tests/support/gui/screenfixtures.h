#pragma once
// Fixtures of the screen tests (subsystem 19) in the GUI test kit:
//
// - animBytes: an animation file (animgen text form) as package member
//   bytes, for the clips a screen or popup plays ("in", "out", ...).
// - cScreenFixtureLayerHandler: the handler of a cTOVScreenLayer that builds
//   the configured screens as the application's screen layers do: every
//   structure node of the layer is a screen with "Movie", an optional
//   "MovieP" (portrait; an oriented screen when the layer has
//   "SupportOrientationChange") and an optional "Handler" structure (made by
//   the configuration reader).
//
//   Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }
//               SupportOrientationChange = 1
//               Menu = { Movie = menu_l.cfg MovieP = menu_p.cfg Handler = { Class = cMyHandler } } }
#include <string>
#include <vector>

#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "sfx_manager.h"

namespace zzgui {

// Empty, with a test failure, when the text is wrong.
std::string animBytes(const std::string& text);

// The kit is a static library: its classes join a test program (and their
// class information the registry) only when the program names something of
// this file. A program that names the fixtures only in configuration calls
// this once before it reads the configuration.
void useScreenFixtures();

// The menu sounds recorded instead of played: while it lives it is the
// sound manager, the menu sound table is registered on it, and every sound
// played is kept by its sample name ("failed", "popup", ...).
class RecordingMenuSounds : public SfxManager {
public:
    RecordingMenuSounds();
    ~RecordingMenuSounds() override;

    int addWave(const Qv::PureString& name, int style, int fallback) override;
    SfxInstance play(Sfx wave, float volume, int type, bool reserved) override;
    using SfxManager::play;

    std::vector<std::string> plays;

private:
    std::vector<std::string> m_Names;
};

} // namespace zzgui

class cScreenFixtureLayerHandler : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cScreenFixtureLayerHandler)
public:
    // A node without "Movie", or whose "Handler" the reader refuses, makes
    // no screen (a test failure for the handler).
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};
