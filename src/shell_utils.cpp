/*
 * Turns a trailer request into a browser page or a coming-soon message, and gives the menus a few
 * fixed answers and a camera helper. The message goes through an installed callback, whose pointer
 * is the one piece of state kept here.
 */
#include "shell_utils.h"

#include "Game/TOVGame.h"
#include "app_events.h"
#include "base/format.h"
#include "base/log.h"
#include "platform_glue.h"
#include "scene/camera.h"
#include "shell_log.h"
#include "table_info_holder.h"

namespace {
ComingSoonBox s_ComingSoonBox = nullptr;
} // namespace

void watchTrailer(int tableId)
{
    // Resolved before the event is triggered, so that its listeners get the real table id.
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
    if (s_ComingSoonBox)
        s_ComingSoonBox(key);
    else
        log_shell.log_(Qv::LogNotice, "table %n has no trailer (%n), and no message box to say so", Qv::fs32(tableId),
                       key);
}

ComingSoonBox setComingSoonBox(ComingSoonBox box)
{
    const ComingSoonBox before = s_ComingSoonBox;
    s_ComingSoonBox = box;
    return before;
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
    // Elements 12 and 13 are the translation's x and y; element 14 is left alone, so the object
    // keeps its depth.
    matrix.m[12] = world.x;
    matrix.m[13] = world.y;
    object.setWorldMatrix(matrix);
}
