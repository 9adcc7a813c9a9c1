/*
 * Turns animation text into clip bytes, records menu sounds by name and builds a test layer's
 * screens from its configuration. The recorder takes the place of the current sound manager; the
 * menu sound table then registers its waves through addWave, and play uses the returned handles to
 * find the names again. The layer handler checks a screen node, has the serializer make its
 * handler and gives the finished screen to the layer.
 */
#include "support/gui/screenfixtures.h"

#include <gtest/gtest.h>

#include "animwriter.h"
#include "base/config.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"

namespace zzgui {

std::string animBytes(const std::string& text)
{
    AnimTool::AnimationDescription animation;
    std::string problem;
    if (!AnimTool::parseAnimationText(text, animation, problem)) {
        ADD_FAILURE() << problem;
        return {};
    }
    const std::vector<Qv::u8> bytes = AnimTool::writeAnimation(animation);
    return std::string(bytes.begin(), bytes.end());
}

void useScreenFixtures() {}

RecordingMenuSounds::RecordingMenuSounds()
{
    // This object must be current before the table initializes, or the waves would not be
    // registered here and play could not name them.
    SfxManager::setCurrent(this);
    gGUISFX.Initialize();
}

RecordingMenuSounds::~RecordingMenuSounds()
{
    // The table is reset while its manager is still current. Afterwards there is no current
    // manager; one set before the constructor ran is not put back.
    gGUISFX.Reset();
    SfxManager::setCurrent(nullptr);
}

int RecordingMenuSounds::addWave(const Qv::PureString& name, int, int)
{
    m_Names.emplace_back(name.chars(), static_cast<size_t>(name.length()));
    // The handle is the wave's index in m_Names: the first wave gets 0, the third 2.
    return static_cast<int>(m_Names.size()) - 1;
}

SfxInstance RecordingMenuSounds::play(Sfx wave, float, int, bool)
{
    // A handle outside the registered range, such as -1, is kept as "-", so plays still has one
    // entry per call.
    plays.push_back(wave >= 0 && wave < static_cast<int>(m_Names.size()) ? m_Names[static_cast<size_t>(wave)] : "-");
    return SfxInstance();
}

} // namespace zzgui

RTI_DEFINE_CLASS(cScreenFixtureLayerHandler)

void cScreenFixtureLayerHandler::InitClass(cClassRTIBase* rti, cScreenFixtureLayerHandler* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

void cScreenFixtureLayerHandler::CreateScreen(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    const Qv::Config* keys = node.value.getStruct();
    const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
    if (!movie || !movie->isText()) {
        ADD_FAILURE() << "screen without a movie";
        return;
    }
    const Qv::ConfigValue* portrait = keys->findConfigValue(Qv::PureString("MovieP"));
    const Qv::ConfigValue* handlerNode = keys->findConfigValue(Qv::PureString("Handler"));
    GUI::cGUIScreenHandler* handler = nullptr;
    if (handlerNode) {
        cObjectPtr object = serializer->CreateObject(Qv::PureString("Handler"), *handlerNode);
        handler = object.Cast<GUI::cGUIScreenHandler>();
        if (!handler) {
            ADD_FAILURE() << "screen handler refused";
            // An object of another class casts to null, and no screen will take it over, so it is
            // deleted here.
            object.Delete();
            return;
        }
    }
    cTOVScreenLayer* layer = GetLayer();
    auto* oriented = dynamic_cast<cOrientedScreenHandler*>(handler);
    // The oriented screen needs a text "MovieP", the layer's flag and a handler of the oriented
    // kind. If one is lacking, a plain screen is made from "Movie" alone, and its handler may be
    // null.
    if (portrait && portrait->isText() && layer->m_SupportOrientationChange && oriented)
        layer->AddScreen(new cOrientedScreen(oriented, node.name, movie->getText(), portrait->getText(), layer));
    else
        layer->AddScreen(new cTOVGUIScreen(handler, node.name, movie->getText(), layer));
}
