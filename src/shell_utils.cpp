#include "shell_utils.h"

#include "Game/TOVGame.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/ZIR2/SettingsScreens.h"
#include "app_events.h"
#include "platform_glue.h"
#include "scene/camera.h"
#include "table_info_holder.h"

void watchTrailer(int tableId)
{
    if (tableId == -1)
        tableId = gActiveTableID;
    cZoruzozWatchTrailerEvent(tableId).Trigger();
    const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    Qv::String key("COMING_SOON_MESSAGE");
    if (info.get()) {
        const Qv::String trailer = info->GetTrailer();
        if (trailer.length() > 0) {
            PlayYoutube(trailer);
            return;
        }
        key = info->GetComingSoonMsgKey();
    }
    // The box runs by itself (the process manager holds it) until answered.
    auto* box = new cGUIMsgBoxProcess(key, 0, 1, 0);
    box->AddFunction(Qv::PureString("MBOK"), 0);
}

void openLink(const Qv::PureString& address)
{
    openURL(address);
}

bool isSuperscoreLB(int leaderboardId)
{
    return leaderboardId == 1;
}

bool iphoneXMode()
{
    return false;
}

void Unproject(const Qv::Fp::Camera& camera, const Qv::Point3_float& screenPoint, Qv::Fp::Transformable& object)
{
    const Qv::Point3_float world = camera.unproject(screenPoint);
    // getWorldMatrix brings a stale matrix up to date first.
    Qv::Matrix_float matrix = object.getWorldMatrix();
    matrix.m[12] = world.x;
    matrix.m[13] = world.y;
    object.setWorldMatrix(matrix);
}

namespace {

// The visual settings screen asks the device's notched-display mode here.
const bool gNotchedQueryInstalled = (SettingsScreens::SetNotchedModeQuery(&iphoneXMode), true);

} // namespace
