// The program's own GUI packages, as the build packs them into its data
// folder: the environment starts on them in both text directions and the
// menu sounds are found.
#include <gtest/gtest.h>

#include <string>

#include "GUI/GUI.h"
#include "TOV_GUI/GUISFX.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "tovguiengine.h"
#include "support/gui/guishell.h"

namespace {

TEST(GuiContent, TheProgramsPackagesHoldTheEnvironmentsFilesInBothDirections)
{
    // The shell is built inside the loop, so the one for the first direction is gone before the
    // second starts.
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        zzgui::GuiShell shell(ZZ_PROGRAM_DATA_DIR, rightToLeft);
        cTOVGUIParamHolder& holder = shell.holder();
        EXPECT_EQ(holder.GetColors().getCount(), 4);
        // Config names go through the holder, which gives the full name to look for. The files
        // below are named directly inside the package instead.
        for (const char* file : {"preinit.cfg", "layers.cfg", "sample_movie.cfg"})
            EXPECT_TRUE(Qv::fileSystem->exists(holder.ConfigFileName(Qv::PureString(file)))) << file;
        for (const char* file : {"gui_sans.fnt", "gui_sans_small.fnt", "DejaVu-LICENSE.txt", "sample_movie.qvm"}) {
            // The part before the bar is the package and the part after it the file within, as in
            // "gui.qvp|gui_sans.fnt".
            const std::string name = std::string(ZZ_PROGRAM_DATA_DIR) + "gui.qvp|" + file;
            EXPECT_TRUE(Qv::fileSystem->exists(Qv::PureString(name.c_str()))) << file;
        }
    }
}

TEST(GuiContent, MenuSoundsAreFoundInTheProgramsSoundPackage)
{
    SfxManager manager;
    // Initialize takes no manager, so the current one, its repository and its search path are set
    // up first.
    SfxManager::setCurrent(&manager);
    Qv::LoadRepository repository;
    manager.setLoadRepository(&repository);
    manager.addSearchPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR "gui_sfx.qvp|"));
    gGUISFX.Initialize();
    for (int slot : {int(cGUISFX::Failed), int(cGUISFX::Navigate), int(cGUISFX::Press), int(cGUISFX::Popup),
                     int(cGUISFX::Home), int(cGUISFX::Page02), int(cGUISFX::Trophy), int(cGUISFX::SettingsOnOff)}) {
        const int id = gGUISFX.GetSFX(slot);
        // ASSERT stops here because a negative id must not go on to getWavePath.
        ASSERT_GE(id, 0) << slot;
        const Qv::PureString path = manager.getWavePath(id);
        const Qv::PureString sample = cGUISFX::GetSampleName(slot);
        EXPECT_EQ(std::string(path.chars(), size_t(path.length())),
                  std::string(ZZ_PROGRAM_DATA_DIR "gui_sfx.qvp|") + std::string(sample.chars(), size_t(sample.length())) +
                      ".wav");
    }
    // The second navigation sound falls back to the first.
    EXPECT_EQ(gGUISFX.GetSFX(cGUISFX::Navigate2), gGUISFX.GetSFX(cGUISFX::Navigate));
    // gGUISFX and the current manager are global and outlive this test, so both let go before the
    // local manager is destroyed.
    gGUISFX.Reset();
    SfxManager::setCurrent(nullptr);
    repository.removeAll();
}

} // namespace
