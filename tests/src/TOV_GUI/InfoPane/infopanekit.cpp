/*
 * Builds the content the layer tests run on: models and animations made from short text
 * descriptions, and configurations held as strings. Packages() creates one package set, has
 * AddContent() fill it, writes it out and then returns that same object on later calls. The pieces
 * find each other by name: the menu text names the box and pane movies, and those name the models
 * and the nodes in them. A rename therefore has to be made in both places.
 */
#include "infopanekit.h"

#include <string>

#include <gtest/gtest.h>

#include "support/gui/guiframedriver.h"
#include "support/gui/screenfixtures.h"

RTI_DEFINE_CLASS(cTestInfoPane)
void cTestInfoPane::InitClass(cClassRTIBase* rti, cTestInfoPane* p) { rti->AddParent<cInfoPane>(p); }

namespace infopanekit {

// The refused entries stand between the good ones on purpose. With A, B, C and D accepted, C must
// get index 2 although it is the fourth entry, so an index counted over raw entries would show up.
const char* const kMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler } }
InfoPane = { Class = cInfoPaneLayer Movie = ip_box.cfg Priority = 20
  A = { Handler = cTestInfoPane Movie = ip_pane.cfg }
  B = { Handler = { Class = cTestInfoPane UseQVA = 0 } Movie = ip_pane.cfg }
  NoHandler = { Movie = ip_pane.cfg }
  C = { Handler = cTestInfoPane Movie = ip_pane.cfg }
  NoMovie = { Handler = cTestInfoPane }
  Unknown = { Handler = cNoSuchInfoPane Movie = ip_pane.cfg }
  D = { Handler = cTestInfoPane Movie = ip_pane.cfg } }
Single = { Class = cInfoPaneLayer Movie = ip_box.cfg Priority = 21
  Only = { Handler = cTestInfoPane Movie = ip_pane.cfg } }
Dials = { Class = cInfoPaneLayer Movie = ip_boxq.cfg Priority = 22 DialSwitch = cInfoPaneQVADialSwitch
  P1 = { Handler = { Class = cTestInfoPane UseQVA = 1 } Movie = ip_pane.cfg }
  P2 = { Handler = { Class = cTestInfoPane UseQVA = 1 } Movie = ip_pane.cfg }
  P3 = { Handler = { Class = cTestInfoPane UseQVA = 1 } Movie = ip_pane.cfg } }
)";

void AddContent(zzgui::GuiPackages& packages)
{
    zzgui::useScreenFixtures();
    packages.graphics["ip_root.qvm"] =
        zzgui::modelBytes("camera Cam_GUI 60 1.333 0.1 100 at 0 0 10\nnode Slider\n");
    // The side spaces lie 4 units either side of the main one. The layer tests expect the panes to
    // slide between exactly +4 and -4, so these offsets and those checks change together.
    packages.graphics["ip_box.qvm"] = zzgui::modelBytes(
        "node dummy_list\nnode dummy_list_left at -4 0 0\nnode dummy_list_right at 4 0 0\n"
        "rectangle DialRect 4 3\nrectangle LeftRect 1 3 at -3 0 0.1\nrectangle RightRect 1 3 at 3 0 0.1\n");
    packages.graphics["ip_pane.qvm"] = zzgui::modelBytes("node Body\n");
    // 30 frames a second: "in" and "out" last 0.5 s each.
    packages.graphics["ip_anim.qva"] = zzgui::animBytes("length 30\nrate 30\nclip in 0 15\nclip out 15 30\n"
                                                        "node space Slider 1 linear-float\n"
                                                        "  key 0 -0.6\n  key 15 0\n  key 30 -0.6\n");
    packages.config["ip_box.cfg"] = R"(Root = { Class = cGUIQVModelNode File = ip_root.qvm
  Anim = { Class = cGUIQVAnimNode File = ip_anim.qva }
  PaneBox = { Class = cGUIQVModelNode File = ip_box.qvm PosDummy = Slider
    TouchArea = { Class = cGUIQVGroupNode Area = { Class = cGUIQVRectangleAreaNode Rectangle = DialRect } }
    LeftTouchArea = { Class = cGUIQVGroupNode Area = { Class = cGUIQVRectangleAreaNode Rectangle = LeftRect } }
    RightTouchArea = { Class = cGUIQVGroupNode Area = { Class = cGUIQVRectangleAreaNode Rectangle = RightRect } }
    TableIcon = { Class = cGUIQVGroupNode }
  } }
)";
    packages.graphics["ip_dial.qvm"] = zzgui::modelBytes(
        "node dummy_info_page1\nnode dummy_info_page2 at 4 0 0\nrectangle DialRect 4 3\n");
    // Unlike ip_box.cfg this movie has no Anim node and no side touch areas, and its TouchArea
    // loads a model of its own.
    packages.config["ip_boxq.cfg"] = R"(Root = { Class = cGUIQVModelNode File = ip_root.qvm
  PaneBox = { Class = cGUIQVModelNode File = ip_box.qvm PosDummy = Slider
    TouchArea = { Class = cGUIQVModelNode File = ip_dial.qvm
      Area = { Class = cGUIQVRectangleAreaNode Rectangle = DialRect } }
  } }
)";
    packages.config["ip_pane.cfg"] = "Root = { Class = cGUIQVModelNode File = ip_pane.qvm }\n";
    packages.config["ip_menu.cfg"] = kMenu;
    // 34 entries: the page mask holds 32.
    std::string many = "Many = { Class = cInfoPaneLayer Movie = ip_box.cfg\n";
    for (int i = 0; i < 34; ++i)
        many += "  P" + std::to_string(i) + " = { Handler = cTestInfoPane Movie = ip_pane.cfg }\n";
    packages.config["ip_many.cfg"] = many + "}\n";
}

zzgui::GuiPackages& Packages()
{
    // The lambda runs on the first call only, and the object is never deleted. A failed write is
    // reported by EXPECT_TRUE, which does not stop the function, so callers still get a reference.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        AddContent(*p);
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

} // namespace infopanekit
