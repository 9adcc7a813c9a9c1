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
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/Sound.h"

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
