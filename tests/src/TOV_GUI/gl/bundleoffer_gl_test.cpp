// The bundle offer drawn headless through the frame step against a
// reference image: two bundles on offer, the first one selected after its
// count-down (the program's own offer movie, font and texts).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "TOV_GUI/Layers/BundleLayer.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/wholefile.h"
#include "base/random.h"
#include "string_table.h"
#include "../tovguiengine.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "../Layers/bundlekit.h"

namespace {

using bundlekit::Bundle;
using bundlekit::Catalogue;
using bundlekit::Offer;
using bundlekit::Price;
using bundlekit::TableSKU;

// The reference image is drawn at this size, so a change here needs a new image.
constexpr int kBundleOfferWidth = 240;
constexpr int kBundleOfferHeight = 180;

// Made once and never deleted; the packages stay on disk and in memory for the rest of the
// program.
zzgui::GuiPackages& BundleOfferPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        // The offer's movies as the program packs them.
        for (const char* name : {"bundle_offer.cfg", "bundle_offer_p.cfg"}) {
            // The macro and the literal behind it are joined by the compiler, and the bar
            // separates the package's path from the member's name.
            const std::string member = std::string(ZZ_GUI_DATA_DIR "../gui_cfg.qvp|") + name;
            Qv::String bytes;
            Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString(member.c_str()), bytes);
            // An unreadable movie is reported here by name instead of only as a wrong picture
            // later.
            EXPECT_GT(bytes.length(), 0) << member;
            p->config[name] = std::string(bytes.chars(), size_t(bytes.length()));
        }
        // The layer is called Bundles, the name the test looks it up by, and its two movies are
        // the entries copied above.
        p->config["bundle_gl_menu.cfg"] =
            "Bundles = { Class = cBundleLayer Priority = 60 LandscapeMovie = bundle_offer.cfg "
            "PortraitMovie = bundle_offer_p.cfg }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(BundleOfferDrawing, TwoBundlesAfterTheCountDown)
{
    gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
    StringTable::createInstance();
    {
        // This object and the offer live in an inner block, so they are gone before the string
        // table is destroyed.
        Catalogue catalogue;
        Offer offer;
        catalogue.Add(1, true);
        catalogue.Add(2, false);
        catalogue.Add(3, false);
        // Bought singly, tables 1 and 2 come to 10 + 20 = 30 against 22.5 for pair.all, and all
        // three to 45 against 30 for all.all.
        Price(TableSKU(1), 10.0f);
        Price(TableSKU(2), 20.0f);
        Price(TableSKU(3), 15.0f);
        Price("pair.all", 22.5f);
        Price("pair.own1", 16.0f);
        Price("all.all", 30.0f);
        Price("all.own1", 24.0f);
        auto pair = Bundle("pair", {1, 2}, {"pair.all", "pair.own1"});
        pair->Name = Qv::String(Qv::PureString("BUNDLE_PRICE"));
        pair->Desc = Qv::String(Qv::PureString("BUNDLE_BUY_BUNDLE"));
        auto all = Bundle("all", {1, 2, 3}, {"all.all", "all.own1"});
        offer.Set({pair, all});

        auto driver = std::make_unique<zzgui::GuiFrameDriver>(BundleOfferPackages(),
                                                              kBundleOfferWidth, kBundleOfferHeight, false, true);
        if (!driver->ok()) {
            // The skip leaves the test before its normal end, so the same order is kept by hand:
            // first the driver, then the string table.
            driver.reset();
            StringTable::destroyInstance();
            GTEST_SKIP() << "no OpenGL ES context";
        }
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("bundle_gl_menu.cfg")));
        ASSERT_TRUE(driver->start(menu));
        auto* layer = dynamic_cast<cBundleLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Bundles")).get());
        ASSERT_NE(layer, nullptr);
        // A fixed state before the activation makes whatever draws from this generator give the
        // same values in each run, which a comparison with a stored image needs.
        Qv::fastRandom.setState(115);
        layer->Activate(Qv::PureString("Button"));
        // Runs frames until the layer is active and its handler is idle as well, for 600 frames at
        // most. The loop ends silently at the limit, so the two assertions below tell which of the
        // two states was not reached.
        for (int i = 0; i < 600 && (layer->GetState() != cBundleLayer::StateActive ||
                                    layer->GetBundleHandler().GetState() != cBundleLayerHandler::StateIdle);
             ++i)
            driver->frame();
        ASSERT_EQ(layer->GetState(), cBundleLayer::StateActive);
        ASSERT_EQ(layer->GetBundleHandler().GetState(), cBundleLayerHandler::StateIdle);
        driver->frames(2);
        EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "gui_bundle_offer"));
        // The driver goes while the string table, the catalogue and the offer still exist.
        driver.reset();
    }
    StringTable::destroyInstance();
}

} // namespace
