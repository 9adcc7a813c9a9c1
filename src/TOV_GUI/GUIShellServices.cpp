// What the GUI shell gives the libraries below it, installed when this
// library loads: its parts of the application's frame (the metric
// statistics, the skins, the GUI root's frame time), the coming-soon box of a
// table without a trailer, the bundle offer layer a bundle banner opens, the
// pictures of the remote data's records, and the device's notched-display
// mode for the visual settings.
#include "GUI/GUI.h"
#include "GUI/GUIQVTexture.h"
#include "TOV_GUI/Events/MetricStatistics.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/ZIR2/SettingsScreens.h"
#include "TOV_GUI/gui_skin.h"
#include "cross_promotion_gates.h"
#include "frame_step.h"
#include "preview_table_info.h"
#include "shell_utils.h"

namespace {

void ShowComingSoon(const Qv::PureString& key)
{
    // The box runs by itself (the process manager holds it) until answered.
    auto* box = new cGUIMsgBoxProcess(key, 0, 1, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0);
}

void OpenBundleOffer(const Qv::PureString& bundleId, const Qv::PureString& source)
{
    const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString("Bundles"));
    if (cBundleOfferOpener* bundles = dynamic_cast<cBundleOfferOpener*>(layer.get()))
        bundles->Activate(bundleId, source);
}

const bool s_ShellServicesInstalled = [] {
    Qv::FrameGUISteps steps;
    steps.metrics = [](float dt) { cMetricStat::Get().OnUpdate(dt); };
    steps.skins = &guiSkinProcess;
    steps.frameTime = [](float dt) { GUI::gGUI.SetLastFrameTime(dt); };
    Qv::setFrameGUISteps(steps);
    setComingSoonBox(&ShowComingSoon);
    cBundleOfferOpener::s_Open = &OpenBundleOffer;
    sRecordPictures pictures;
    pictures.make = [] { return new cGUIQVTexture(); };
    pictures.destroy = [](cGUIQVTexture* texture) { delete texture; };
    pictures.bind = &bindNamedTexture;
    pictures.bound = [](const cGUIQVTexture& texture) { return texture.GetTexture() != nullptr; };
    sRecordPictures::Install(pictures);
    SettingsScreens::SetNotchedModeQuery(&iphoneXMode);
    return true;
}();

} // namespace
