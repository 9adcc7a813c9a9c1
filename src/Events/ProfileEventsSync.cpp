// The settings and the catalogue's download state copied into telemetry
// states, for the common listener to call on the profile and catalogue
// events.
#include "Events/Vocabulary/ProfileEvents.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "app_delegate.h"
#include "table_hud_layout.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace States = PlatformLib::GameServerTelemetryStates;

void cProfileChangedLiteEvent::SyncProfile2MetricStates()
{
    // On this platform the token is empty unless a test setting gives one.
    States::StatePushNotificationToken().Set(tovAppDelegate::Get().getDeviceToken());
    // The player's own choice (the communications settings write it to the
    // profile): reporting a fixed true here would undo a switch-off at the
    // next profile save.
    States::StatePushNotificationEnabled().Set(
        userProfile.m_AA.m_Values.flags[UserProfileAASection::kUsePushNotification] != 0);
    // Through the layout's fields: the bits the layout does not keep are
    // cleared.
    TableHudLayout layout;
    layout.set(static_cast<Qv::u16>(userProfile.tableHudLayout()));
    States::StateDotMatrixSize().Set(static_cast<long long>(layout.get()));
    States::StateBallTrails().Set(userProfile.ballTrailEnabled());
    States::StateChallengeDisplay().Set(userProfile.competitionNotifyEnabled());
    States::StatePopupScore().Set(static_cast<long long>(userProfile.popupScore()));
    States::StateMajorPopupScore().Set(static_cast<long long>(userProfile.majorPopupScore()));
    States::StateNudgeSensitivity().Set(userProfile.control_nudgeSensitivity());
    States::StateVolume().Set(userProfile.sfxVolume());
    States::StateVolumePhysic().Set(userProfile.physicalSfxVolume());
    States::StateVolumeMusic().Set(userProfile.musicVolume());
}

void cTablesChangedEvent::SyncTables2MetricStates()
{
    long long downloaded = 0;
    for (Qv::s32 i = 0; i < gTableInfoHolder.entries.getCount(); ++i) {
        const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.GetTableInfo(i);
        if (!info || info->IsGroup())
            continue;
        const bool startable = info->IsStartable();
        // A base table's skins count, not the base table itself.
        if (startable && !info->IsBaseTable())
            ++downloaded;
        if (PlatformLib::GameServerBoolState* state = States::StateTableDownloaded().GetState(info->GetPLTID()))
            state->Set(startable);
    }
    States::StatenumOfDownloadedTables().Set(downloaded);
}
