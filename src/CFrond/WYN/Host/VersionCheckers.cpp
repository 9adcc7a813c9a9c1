/*
 * Tells a table's logic which platform it runs on by firing one signal out of a registered set.
 * The checkers built on VersionCheckerBase look their signal up once, in Initialize, by the
 * table's platform name. The typed variants share the same tags but let the signal carry a value.
 * The companion has its own names and chooses among a few remembered indices instead of searching.
 */
#include "CFrond/WYN/VersionCheckers.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/WYN.h"
#include "device_query.h"

namespace {

// The platform tags in the order VersionCheckerNG registers them; the typed
// members put "osx_qp2" (position kOsxTag) first and keep the others' order.
const char* const kPlatformTags[] = {
    "x360_wyn2",         "win8_wyn2",       "gwfl_wyn2",        "ps3_qp",     "ctr_qp",    "iphone_qp",
    "ipad_qp",           "tegra_qp",        "tegra3_qp",        "amazon_qp",  "vita_qp2",  "ps3_qp2",
    "osx_qp2",           "wiiu_qp2",        "steam_wyn2",       "wp7_wyn2",   "wp8_wyn2",  "one_wyn2",
    "one_wyn3",          "ps4_qp3",         "iphone_standalone", "ipad_standalone", "tegra_standalone",
    "win10_wyn2",        "wyn3_prem",       "apple_tv",
};
constexpr int kTagCount = static_cast<int>(sizeof kPlatformTags / sizeof kPlatformTags[0]);
// Has to move along when a tag is inserted before "osx_qp2"; a stale value would put another tag
// first.
constexpr int kOsxTag = 12;

} // namespace

// Registration order decides the signal indices. Counted from the first tag, "x360_wyn2" is 0 and
// "osx_qp2" 12 in the plain order; with osxFirst "osx_qp2" is 0, "x360_wyn2" 1 and "ps3_qp2" 12,
// while "wiiu_qp2" stays at 13.
void AddPlatformTagSignals(FRDescBuilder& b, const char* argType, bool osxFirst)
{
    if (osxFirst)
        b.AddSignal(kPlatformTags[kOsxTag], argType);
    for (int i = 0; i < kTagCount; ++i)
        if (!osxFirst || i != kOsxTag)
            b.AddSignal(kPlatformTags[i], argType);
}

namespace {

// The companion's signals in registration order.
const char* const kCompanionSignals[VersionChceker_OnlyForVuzIrazizi::kSignalCount] = {
    "platform_OSX",     "platform_XBOX360", "platform_XOne",  "platform_PS3",  "platform_PS4",
    "platform_ZIR2",    "platform_3DS",     "platform_Tegra", "platform_IPad", "Platform_Iphone",
    "Platform_AppleTV", "platform_Win",     "platform_Win8",  "platform_WP8",  "platform_Win10",
    "platform_Steam",   "platform_WiiU",    "version_qp",     "version_wyn2",  "version_velor",
};

} // namespace

// --- VersionCheckerBase

FR_NODE_BEGIN(VersionCheckerBase, "VersionCheckerBase")
    b.Desc().m_BaseClassMark = 1;
FR_NODE_END()

void VersionCheckerBase::Initialize()
{
    FRTarget::Initialize();
    const FRTable* host = dynamic_cast<const FRTable*>(m_Engine);
    // An engine that is not a table's has no platform name and selects -1, no signal.
    m_SelectedSignal = host ? FindSignal(host->GetPlatformName()) : -1;
}

// The base fires nothing; the derived checkers override this with their own way of emitting.
void VersionCheckerBase::TriggerSignal(int, void*) {}

// --- VersionCheckerNG

FR_NODE_BEGIN(VersionCheckerNG, "VersionCheckerNG")
    FR_SLOT("getPlatform", SlotHandlergetPlatform);
    AddPlatformTagSignals(b, "void", false);
FR_NODE_END()

void VersionCheckerNG::TriggerSignal(int signalIndex, void*)
{
    // The tags carry nothing; the engine's zeroed payload is wide enough
    // for any slot a void signal may feed.
    EmitPayload(signalIndex, VoidPayload());
}

// --- the typed members

FR_NODE_TEMPLATE_BEGIN((class T), VersionCheckerNGTyped, (T), FR_VARIANT_NAME(T, "VersionCheckerNG_"))
    FR_SLOT("getPlatform", OngetPlatform);
    // The tags are declared with the type text of T, so they can feed slots that take a T.
    AddPlatformTagSignals(b, FRTypeText<T>::Get(), true);
FR_NODE_END()

template<class T>
void VersionCheckerNGTyped<T>::TriggerSignal(int signalIndex, void* value)
{
    // The value must point to a T, the type the tags were registered with; a void pointer leaves
    // nothing to check.
    EmitPayload(signalIndex, value);
}

// The template's members are defined in this source file, so a further value type needs its own
// instance line here.
FR_NODE_TEMPLATE_INSTANCE(VersionCheckerNGTyped, (bool))
FR_NODE_TEMPLATE_INSTANCE(VersionCheckerNGTyped, (Qv::s64))
FR_NODE_TEMPLATE_INSTANCE(VersionCheckerNGTyped, (float))
FR_NODE_TEMPLATE_INSTANCE(VersionCheckerNGTyped, (FRUcs2))

// --- the companion

FR_NODE_BEGIN(VersionChceker_OnlyForVuzIrazizi, "VersionChceker_OnlyForVuzIrazizi")
    FR_SLOT("getPlatform", SlotHandlergetPlatform);
    FR_SLOT("getVersion", SlotHandlergetVersion);
    // The numbers 8, 9 and 19 are the positions of "platform_IPad", "Platform_Iphone" and
    // "version_velor" in kCompanionSignals. Reordering that list without changing them would make
    // the answers fire other signals.
    for (int i = 0; i < kSignalCount; ++i) {
        const int index = b.AddSignal(kCompanionSignals[i], "void");
        if (i == 8)
            SignalPlatform_IPadIndex = index;
        else if (i == 9)
            SignalPlatform_IphoneIndex = index;
        else if (i == 19)
            SignalVersion_velorIndex = index;
    }
FR_NODE_END()

void VersionChceker_OnlyForVuzIrazizi::Initialize()
{
    FRTarget::Initialize();
    // One of two platform answers is chosen here, and the version answer is the same in both
    // cases.
    m_PlatformSignal = applePlatform ? SignalPlatform_IphoneIndex : SignalPlatform_IPadIndex;
    m_VersionSignal = SignalVersion_velorIndex;
}

void VersionChceker_OnlyForVuzIrazizi::SlotHandlergetPlatform()
{
    EmitPayload(m_PlatformSignal, VoidPayload());
}

void VersionChceker_OnlyForVuzIrazizi::SlotHandlergetVersion()
{
    EmitPayload(m_VersionSignal, VoidPayload());
}
