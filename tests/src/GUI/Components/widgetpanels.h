#pragma once
// Helpers of the label, scroll-bar and scrollable-text tests: the panel
// models and animations their movies (tests/data/gui/) stand on, written by
// our model and animation writers; a bitmap font whose capitals and 0xC9 are
// ten pixels wide and every other glyph one (line height 20: 0.2 units at
// size 20); text materials for the graphics library; and a target that a
// scroll bar scrolls, recording what it is told.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUI.h"
#include "GUI/GraphicsLib.h"
#include "Movie/movietest.h"
#include "guitest.h"
#include "render/effectmaterial.h"

namespace widgetpanels {

// Touch rectangles and quads (the quads face +y, as the writer makes them);
// the track runs 2 units up and down at x = 2.
inline const char* const kPanelModel = "material tint gui_picture.fx\n"
                                       "param alpha float 1\n"
                                       "param textureSampler texture panel.tga\n"
                                       "rectangle LabelBox 4 0.4\n"
                                       "quad Plate tint 1 1\n"
                                       "rectangle ShortBox 2 0.54 at -1.5 0 0\n"
                                       "rectangle TallBox 2 0.56 at -1.5 0 0\n"
                                       "rectangle LongBox 2 2 at -1.5 0 0\n"
                                       "rectangle Track 0.4 2 at 2 0 0\n"
                                       "quad TrackQuad tint 0.4 2 at 2 0 0\n"
                                       "quad ThumbQuad tint 0.3 0.3\n"
                                       "quad PosThumb tint 0.3 0.3\n"
                                       "node Slide\n";
// 30 frames a second. In/out: "in" 0-0.5 s, "out" 0.5-1 s (Slide moves).
inline const char* const kInOutAnimation = "length 30\nrate 30\nclip in 0 15\nclip out 15 30\n"
                                           "node space Slide 0 linear-float\n  key 0 0\n  key 30 1\n";
// The thumb's single clip: from y = 1 at its start to y = -1 at its end.
inline const char* const kPositionAnimation = "length 30\nrate 30\nclip pos 0 30\n"
                                              "node space PosThumb 1 linear-float\n  key 0 1\n  key 30 -1\n";

inline std::string ReadData(const std::string& name)
{
    std::ifstream in(std::string(ZZ_TEST_DATA_DIR) + "/gui/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline float Param(const Qv::EffectMaterial* material, const char* name, int i = 0)
{
    const Qv::s32 index = material ? material->findParameterIndexByName(Qv::PureString(name)) : -1;
    return index < 0 ? -999.0f : material->m_parameters[index].floatAt(i);
}

// Writes the panel model and animations under the prefix ("label",
// "scrollbar", "scrolltext": <prefix>_panel.qvm, <prefix>_inout.qva,
// <prefix>_show.qva, <prefix>_pos.qva), the font <prefix>.fnt (registered)
// and the movie <prefix>_widgets.cfg into the temporary folder, and gives
// the library one text material (kept by the returned pointer).
inline std::unique_ptr<Qv::EffectMaterial> WritePanel(const std::string& prefix)
{
    // A white pixel for the quads' pictures.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 1;
    tga[14] = 1;
    tga[16] = 32;
    tga[17] = 0x28;
    tga += std::string("\xFF\xFF\xFF\xFF", 4);
    guitest::writeTempFile("panel.tga", tga);
    movietest::WriteModel(prefix + "_panel.qvm", kPanelModel);
    movietest::WriteAnimation(prefix + "_inout.qva", kInOutAnimation);
    movietest::WriteAnimation(prefix + "_show.qva", kInOutAnimation);
    movietest::WriteAnimation(prefix + "_pos.qva", kPositionAnimation);
    std::vector<std::uint16_t> codes{'?', ' '};
    for (std::uint16_t c = 'A'; c <= 'Z'; ++c)
        codes.push_back(c);
    for (std::uint16_t c = 'a'; c <= 'z'; ++c)
        codes.push_back(c);
    codes.push_back(0xC9);
    codes.push_back(0xE9);
    GuiFontTool::FontImage image = guitest::fixedFont(20, 10, codes);
    for (GuiFontTool::Glyph& glyph : image.glyphs) {
        if (!(glyph.code >= 'A' && glyph.code <= 'Z') && glyph.code != 0xC9)
            glyph.width = 1;
    }
    guitest::writeTempFile(prefix + ".fnt", guitest::fontBytes(image));
    GUI::cGUIFontStorage& fonts = GUI::gGUI.GetGraphicsLib().GetFonts();
    fonts.CreateQVFont(Qv::PureString((prefix + ".fnt").c_str()));
    guitest::writeTempFile(prefix + "_widgets.cfg", ReadData(prefix + "_widgets.cfg"));
    std::unique_ptr<Qv::EffectMaterial> material(movietest::MakeTextMaterial(100));
    cGraphicsLib::sTextMaterial entry;
    entry.m_Material = material.get();
    const_cast<Qv::DynamicArray<cGraphicsLib::sTextMaterial>&>(GUI::gGUI.GetGraphicsLib().GetTextMaterials())
        .add(entry);
    return material;
}

// A target with settable answers that records the calls it gets.
class RecordingTarget : public cGUIScrollBar::cScrollableInterface {
public:
    void SetScrollPos(float pos) override { set.push_back(pos); }
    float GetScrollPos() const override { return pos; }
    float GetScrollRangeSize() const override { return 2.0f; }
    bool IsEnabled() const override { return enabled; }
    void OnNext() override { ++nexts; }
    void OnPrev() override { ++prevs; }

    float pos = 0.0f;
    bool enabled = true;
    std::vector<float> set;
    int nexts = 0;
    int prevs = 0;
};

} // namespace widgetpanels
