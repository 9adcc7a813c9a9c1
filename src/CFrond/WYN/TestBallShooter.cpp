/*
 * Binds the members, slots and signals of TestBallShooter to the names that a table logic file
 * uses for them. The defaults given here repeat the member initialisers of the header, apart from
 * the four key sequences, so a changed default has to be changed in both places.
 */
#include "CFrond/WYN/TestBallShooter.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Arm.h"
#include "CFrond/WYN/FRFont.h"

FR_NODE_BEGIN(TestBallShooter, "TestBallShooter")
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(ENABLED, FRBoolPVP, false, 2);
    FR_PROP(Pos_X, FRFloatPVP, 0.0f, 2);
    FR_PROP(Pos_Y, FRFloatPVP, 0.0f, 2);
    FR_PROP(Pos_Z, FRFloatPVP, 0.0f, 2);
    FR_PROP(Pos_X_RND, FRFloatPVP, 0.0f, 2);
    FR_PROP(Pos_Y_RND, FRFloatPVP, 0.0f, 2);
    FR_PROP(Pos_Z_RND, FRFloatPVP, 0.0f, 2);
    FR_PROP(arm, FRArmPVP, nullptr, 2);
    FR_PROP(ball_idx, FRInt64PVP, Qv::s64(0), 2);
    FR_PROP(mindelay, FRInt64PVP, Qv::s64(30), 2);
    FR_PROP(min_frame, FRInt64PVP, Qv::s64(9), 2);
    FR_PROP(max_frame, FRInt64PVP, Qv::s64(41), 2);
    // The four key sequences get their text default only here; the header leaves these members
    // empty.
    FR_PROP(dec_xbox36_key_sequence_ABXYUDLR, FRStringPVP, "1", 2);
    FR_PROP(inc_xbox36_key_sequence_ABXYUDLR, FRStringPVP, "2", 2);
    FR_PROP(test_xbox36_key_sequence_ABXYUDLR, FRStringPVP, "3", 2);
    FR_PROP(fullTest_xbox36_key_sequence_ABXYUDLR, FRStringPVP, "4", 2);
    FR_PROP(overideOtherDebugKeys, FRBoolPVP, false, 2);
    FR_PROP(disableRND, FRBoolPVP, false, 2);
    FR_PROP(speedLimit, FRFloatPVP, 0.5f, 2);
    FR_PROP(testRepeat, FRInt64PVP, Qv::s64(3), 2);
    FR_PROP(font, FRObjectPVPFRFont, nullptr, 2);
    FR_PROP(disablePhysics, FRBoolPVP, true, 2);
    // Of the six slots only disableProcess runs inherited code, through DisableProcess;
    // EnableProcess is overridden empty and the others have empty bodies.
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SLOT("fullTest", OnfullTest);
    FR_SLOT("test", Ontest);
    FR_SLOT("inc", Oninc);
    FR_SLOT("dec", Ondec);
    FR_SIGNAL(s_testComplette, "testComplette", "void");
    FR_SIGNAL(s_Launch, "Launch", "Qv::s64");
FR_NODE_END()
