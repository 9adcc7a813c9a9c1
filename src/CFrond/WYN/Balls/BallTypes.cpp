/*
 * Supplies the shared ball data: the type name table, the text of each dot-matrix place, and the
 * one-byte form in which unlabelled enumerations are stored. SaveValue and LoadValue mirror each
 * other, so a width changed in one must change in the other.
 */
#include "CFrond/WYN/Balls/BallTypes.h"

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRRefValueProviders.h"

const char* const kBallTypeNames[kBallTypeCount] = {
    "HotSeatHandler",        "BalloutBase",         "Ballout",
    "OwnedBallout",          "RawVelocityController", "BallMoverNG",
    "BallMover",             "Porszivo",            "DBG_BallMover",
    "Explosion",             "SlowBox",             "ArcadeFX",
    "Ball",                  "PendulumBallConstraint", "DistanceMeter",
    "BallCollisionParameters", "BallCaptureInterface", "AttachBallToSpline",
    "ShadowBox",             "VapourTail",          "DebugLastLaunched",
    "LauncherBase",          "PlungerLauncher",     "PlungerLauncer_preNG",
    "Launcher",              "BallSaverBase",       "BallSaver",
    "BallSaverNG",           "ExtraBallHandler",    "ScoreDisplaySetup",
    "BallManager",           "BallManagerInterface", "Ranking",
    "WackySpeedKeeper",      "BallInformator",      "DirectionalSpeed",
};

// The element provider of the ranking's and the speed keeper's s64 lists,
// made with the types.
[[maybe_unused]] static FRInt64PVP& s_s64Elements = FRArrayPVP<Qv::s64, FRInt64PVP>::ElementProvider();

FRStr DotmatrixPositionList::GetLabel(unsigned i)
{
    static const char* const labels[kCount] = {"TopLeft", "TopCenter", "TopRight", "BottomLeft", "BottomRight"};
    // A negative index arrives as a large unsigned value, so it gets the empty text just as 5
    // does.
    return FRStr::Ref(i < kCount ? labels[i] : "");
}

void FRIntEnumPVP::SaveValue(DataBufferIOHandler& handler, const int& value, unsigned)
{
    // Values must lie in -128..127: 3 comes back as 3, but 200 would come back as -56.
    handler.se_write<Qv::s8>(static_cast<Qv::s8>(value));
}

void FRIntEnumPVP::LoadValue(FREngine*, DataBufferIOHandler& handler, int& value, unsigned)
{
    value = handler.se_read<Qv::s8>();
}
