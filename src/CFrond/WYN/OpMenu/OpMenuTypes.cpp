// The descriptors of the operator menu's node classes, registered from this
// one unit in a fixed order: CaseFOCUS, VersionCheckerNG_Focus,
// Cast_Focus_VOID, GUIDebugGate, GUIParent, GUIElement, OperatorMenu,
// GUIEntry, GUIMessage, GUIQuestion, GUIMenu, GUIItemFolder, GUISoundTester,
// GUIDotmatrixAnimTester, GUIFlasherTester, GUILightTester, GUIFolderElement,
// Booking, BookingINT, BookingString, BookingTIME, BookingAverage,
// BookingPercent, BookingInterface_INT, BookingInterface_String,
// BookingInterface_Time, Setting, FreeSetting, SettingsHandler, PreSetter,
// ReplicatorFocus. A class joins the list at its place when it is built.
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/WYN/FRFont.h"
#include "CFrond/WYN/OpMenu/BookingInterfaces.h"
#include "CFrond/WYN/OpMenu/Bookings.h"
#include "CFrond/WYN/OpMenu/FocusRouters.h"
#include "CFrond/WYN/OpMenu/GUIPages.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/OpMenu/SettingsStorage.h"
#include "CFrond/WYN/OpMenu/TestPages.h"
#include "CFrond/WYN/Sound.h"

FR_NODE_BEGIN(CaseFOCUS, "CaseFOCUS")
    // The first size is the plain type's.
    desc.SetMultiSizes(kPlainMembers, 2, 4, 16, 24, 32);
    FR_SLOT("input", Oninput, "Focus");
    FR_SLOT_FAMILY("case", kOutputs, Oncases);
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kOutputs, "Focus");
FR_NODE_END()

FR_NODE_BEGIN(VersionCheckerNG_Focus, "VersionCheckerNG_Focus")
    FR_SLOT("getPlatform", OngetPlatform, "Focus");
    AddPlatformTagSignals(b, "Focus", true);
FR_NODE_END()

FR_NODE_BEGIN(Cast_Focus_VOID, "Cast_Focus_VOID")
    FR_SLOT("cast", Oncast, "Focus");
    FR_SIGNAL(s_signal, "signal", "void");
FR_NODE_END()

FR_NODE_BEGIN(GUIDebugGate, "GUIDebugGate")
    FR_SLOT("focus", Onfocus, "Focus");
    FR_SIGNAL(s_send, "send", "Focus");
FR_NODE_END()

FR_NODE_BEGIN(GUIParent, "GUIParent")
    FR_SLOT("setFocus", OnsetFocus);
    FR_SIGNAL(s_focused, "focused", "void");
    FR_SIGNAL(s_idle, "idle", "void");
    FR_SIGNAL(s_Childs, "Childs", "Focus");
FR_NODE_END()

FR_NODE_BEGIN(GUIElement, "GUIElement")
    FR_PROP(EntryName, FRStringPVP, "", 0);
    FR_SLOT("parent", Onparent, "Focus");
FR_NODE_END()

FR_NODE_BEGIN(OperatorMenu, "OperatorMenu")
    FR_PROP(IdleCount, FRInt64PVP, Qv::s64(240), 0);
    FR_PROP(font, FRObjectPVPFRFont, nullptr, 0);
    FR_PROP(snd_enter, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(snd_back, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(snd_nav_left, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(snd_nav_right, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(snd_failed, FRObjectPVPSampleBase, nullptr, 0);
    FR_PROP(snd_save, FRObjectPVPSampleBase, nullptr, 0);
    FR_SLOT("end", Onend);
    FR_SLOT("DMD_OperatorMenuMode", OnDMD_OperatorMenuMode);
    FR_SLOT("DMD_size_OFF", OnDMD_size_OFF);
    FR_SLOT("DMD_size_Small", OnDMD_size_Small);
    FR_SLOT("DMD_size_Medium", OnDMD_size_Medium);
    FR_SLOT("DMD_size_Large", OnDMD_size_Large);
    FR_SLOT("DMD_Position_Center", OnDMD_Position_Center);
    FR_SLOT("DMD_Position_topLeft", OnDMD_Position_topLeft);
    FR_SLOT("DMD_Position_topCenter", OnDMD_Position_topCenter);
    FR_SLOT("DMD_Position_topRight", OnDMD_Position_topRight);
    FR_SLOT("DMD_Position_bottomLeft", OnDMD_Position_bottomLeft);
    FR_SLOT("DMD_Position_bottomRight", OnDMD_Position_bottomRight);
    FR_SIGNAL(s_needAnExit, "needAnExit", "void");
FR_NODE_END()

FR_NODE_BEGIN(GUIEntry, "GUIEntry")
    FR_SIGNAL(s_activated, "activated", "void");
FR_NODE_END()

FR_NODE_BEGIN(GUIMessage, "GUIMessage")
    FR_PROP(Line1, FRStringPVP, "", 0);
    FR_PROP(blink_line_1, FRBoolPVP, false, 0);
    FR_PROP(Line2, FRStringPVP, "", 0);
    FR_PROP(blink_line_2, FRBoolPVP, false, 0);
    FR_PROP(Line3, FRStringPVP, "", 0);
    FR_PROP(blink_line_3, FRBoolPVP, false, 0);
    FR_PROP(Line4, FRStringPVP, "", 0);
    FR_PROP(blink_line_4, FRBoolPVP, false, 0);
    FR_PROP(MinTime, FRFloatPVP, 0.0f, 0);
    FR_PROP(MaxTime, FRFloatPVP, 2.0f, 0);
    FR_SIGNAL(s_done, "done", "void");
    FR_SIGNAL(s_cancel, "cancel", "void");
FR_NODE_END()

FR_NODE_BEGIN(GUIQuestion, "GUIQuestion")
    FR_PROP(Line1, FRUcs2PVP, "", 0);
    FR_PROP(Line2, FRUcs2PVP, "", 0);
    FR_PROP(TrueTxt, FRUcs2PVP, "", 0);
    FR_PROP(FalseTxt, FRUcs2PVP, "", 0);
    FR_PROP(Default, FRBoolPVP, true, 0);
    FR_SIGNAL(s_True, "True", "void");
    FR_SIGNAL(s_False, "False", "void");
FR_NODE_END()

FR_NODE_BEGIN(GUIMenu, "GUIMenu")
    FR_PROP_NAMED("tag", tagText, FRStringPVP, "", 0);
    FR_PROP_NAMED("default", defaultIndex, FRInt64PVP, INT64_MIN, 0);
FR_NODE_END()

FR_NODE_BEGIN(GUIItemFolder, "GUIItemFolder")
FR_NODE_END()

FR_NODE_BEGIN(GUISoundTester, "GUISoundTester")
FR_NODE_END()

FR_NODE_BEGIN(GUIDotmatrixAnimTester, "GUIDotmatrixAnimTester")
FR_NODE_END()

FR_NODE_BEGIN(GUIFlasherTester, "GUIFlasherTester")
    FR_SLOT("sortFlashers", OnsortFlashers);
    FR_SIGNAL(s_activatedFlasherIdx, "activatedFlasherIdx", "Qv::s64");
    FR_SIGNAL(s_leave, "leave", "void");
FR_NODE_END()

FR_NODE_BEGIN(GUILightTester, "GUILightTester")
    FR_PROP(flasher, FRBoolPVP, false, 0);
    FR_PROP(prg0, FRObjectPVPFlash, nullptr, 0);
    FR_PROP(prg1, FRObjectPVPFlash, nullptr, 0);
    FR_PROP(prg2, FRObjectPVPFlash, nullptr, 0);
    FR_SIGNAL(s_leave, "leave", "void");
    FR_SIGNAL(s_apply_prg, "apply_prg", "Qv::s64");
    FR_SIGNAL(s_selected_light, "selected_light", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(GUIFolderElement, "GUIFolderElement")
FR_NODE_END()

FR_NODE_BEGIN(Booking, "Booking")
    FR_PROP(statRank, FRInt64PVP, Qv::s64(0), 0);
    FR_PROP(measurement, FRUcs2PVP, "", 0);
FR_NODE_END()

FR_NODE_BEGIN(BookingINT, "BookingINT")
FR_NODE_END()

FR_NODE_BEGIN(BookingString, "BookingString")
FR_NODE_END()

FR_NODE_BEGIN(BookingTIME, "BookingTIME")
FR_NODE_END()

FR_NODE_BEGIN(BookingAverage, "BookingAverage")
    FR_PROP(summa, FRObjectPVPBooking, nullptr, 0);
    FR_PROP(count, FRObjectPVPBookingINT, nullptr, 0);
FR_NODE_END()

FR_NODE_BEGIN(BookingPercent, "BookingPercent")
    FR_PROP(part, FRObjectPVPBooking, nullptr, 0);
    FR_PROP(total, FRObjectPVPBookingINT, nullptr, 0);
FR_NODE_END()

FR_NODE_BEGIN(BookingInterface_INT, "BookingInterface_INT")
    FR_PROP_NAMED("Booking", booking, FRObjectPVPBookingINT, nullptr, 0);
    FR_SLOT("inc", Oninc);
    FR_SLOT("add", Onadd);
    FR_SLOT("set", Onset);
    FR_SLOT("setMax", OnsetMax);
    FR_SLOT("get", Onget);
    FR_SIGNAL(s_valueActual, "valueActual", "Qv::s64");
    FR_SIGNAL(s_valueAllTime, "valueAllTime", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(BookingInterface_String, "BookingInterface_String")
    FR_PROP_NAMED("Booking", booking, FRObjectPVPBookingString, nullptr, 0);
    FR_SLOT("set", Onset);
    FR_SLOT("get", Onget);
    FR_SIGNAL(s_valueActual, "valueActual", "FRUcs2");
    FR_SIGNAL(s_valueAllTime, "valueAllTime", "FRUcs2");
FR_NODE_END()

FR_NODE_BEGIN(BookingInterface_Time, "BookingInterface_Time")
    FR_PROP_NAMED("Booking", booking, FRObjectPVPBookingTIME, nullptr, 0);
    FR_SLOT("add", Onadd);
    FR_SLOT("startTimer", OnstartTimer);
    FR_SLOT("addTimeAndRestartTimer", OnaddTimeAndRestartTimer);
FR_NODE_END()

FR_NODE_BEGIN(Setting, "Setting")
    desc.SetMultiSizes(10);
    FR_PROP_FAMILY_FROM("value_", 0, value_, FRStringPVP, "", 0);
    FR_PROP(ExtraEasy, FRInt64PVP, Qv::s64(0), 0);
    FR_PROP(Easy, FRInt64PVP, Qv::s64(0), 0);
    FR_PROP(NormalFactory, FRInt64PVP, Qv::s64(0), 0);
    FR_PROP(Hard, FRInt64PVP, Qv::s64(0), 0);
    FR_PROP(ExtraHard, FRInt64PVP, Qv::s64(0), 0);
    FR_SIGNAL(s_setted, "setted", "Qv::s64");
    FR_SIGNAL(s_exit, "exit", "void");
FR_NODE_END()

FR_NODE_BEGIN(FreeSetting, "FreeSetting")
FR_NODE_END()

FR_NODE_BEGIN(SettingsHandler, "SettingsHandler")
    FR_PROP_FN("Settings", SetSettings, GetSettings, FRPermanentStorageGroupPVP, nullptr, 0);
    FR_SLOT("resetBookings", OnresetBookings);
FR_NODE_END()

FR_NODE_BEGIN(PreSetter, "PreSetter")
    FR_SLOT("resetExtraEasySettings", OnresetExtraEasySettings);
    FR_SLOT("resetEasySettings", OnresetEasySettings);
    FR_SLOT("resetFactorySettings", OnresetFactorySettings);
    FR_SLOT("resetHardSettings", OnresetHardSettings);
    FR_SLOT("resetExtraHardSettings", OnresetExtraHardSettings);
FR_NODE_END()

// The replicator of focus values: flow's replicator stamped for "Focus".
template<>
FRTargetDesc& Replicator<GUIParent*>::GetDescStatic();
template<>
void Replicator<GUIParent*>::SetupTargetDesc(FRTargetDesc& desc, bool* initialized);
template<>
FRTarget* Replicator<GUIParent*>::Create(FREngine* engine, FRTargetDesc* desc, int memberCount, const FRStr& name,
                                         bool initialize);

template<>
FRTargetDesc& Replicator<GUIParent*>::GetDescStatic()
{
    static FRTargetDesc s_Desc;
    static bool s_Initialized = false;
    if (!s_Initialized)
        SetupTargetDesc(s_Desc, &s_Initialized);
    return s_Desc;
}
template<>
FRTarget* Replicator<GUIParent*>::Create(FREngine* engine, FRTargetDesc* desc, int memberCount, const FRStr& name,
                                         bool initialize)
{
    return FRTarget::InitTarget(engine, FRTarget::Allocate<ReplicatorFocus>(engine), desc, memberCount, name,
                                initialize);
}
template<>
void Replicator<GUIParent*>::SetupTargetDesc(FRTargetDesc& desc, bool* initialized)
{
    FRDescBuilder b(desc, initialized, FRSuper::GetDescStatic(), "ReplicatorFocus", &ReplicatorFocus::Create);
    FR_SLOT("input", Oninput, "Focus");
    FR_SIGNAL_FAMILY(s_Signal, "Signal", kSignalCount, "Focus");
FR_NODE_END()
[[maybe_unused]] static const bool frReplicatorFocusRegistered = FRTypeInitializer::Get().Add(&ReplicatorFocus::GetDescStatic);
