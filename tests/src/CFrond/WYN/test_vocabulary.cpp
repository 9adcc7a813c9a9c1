// The names table logic files use for these elements, in registration order:
// type, base type, properties (with their saved flag), slots, signals and
// interfaces.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/FRTarget.h"
#include "frstrtext.h"
#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"

namespace {

using wyntest::text;

// One expected row of the registry. Each list is a single string with one space between words,
// compared whole with what describe() builds, so an added, dropped, renamed or reordered name
// fails its row.
struct Vocabulary {
    const char* type;
    // The direct base only, not the whole chain: Ramp names FRSensorInterfaceBase, and that type's
    // own row names ResourceInterfaceRo. Empty for a type with no base. Must not be null, since it
    // is compared as a string.
    const char* base;
    // Inherited properties count too and come first: PolySensor repeats the four of Sensor, then
    // adds its own Geometry.
    const char* properties; // "name" or "name*" for a saved one
    // Null skips the comparison, while "" demands that the type has no slots at all. PolySensor
    // and WireSensor use null here.
    const char* slots;
    // Words of the form name:argument type, such as "hit:void". Null skips the check, as for the
    // slots.
    const char* signals;
    // Compared for each row without a null check, so a type with no interfaces needs "" here.
    const char* interfaces;
};

// Flattens one list of a type's description into the form the table is written in. `what` picks
// the list: 0 properties, 1 slots, 2 signals, 3 interfaces; another number gives an empty string.
// The order is that of the description itself, nothing is sorted.
std::string describe(const FRTargetDesc& desc, int what)
{
    std::string out;
    // Puts the space before each word but the first, so the result has no space at either end and
    // can be compared exactly with a hand-written row.
    auto add = [&](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
    // The saved flag becomes part of the word: a saved Pos gives "Pos*", an unsaved geometry gives
    // "geometry". A property that changes its flag therefore fails the row even though its name
    // stays.
    if (what == 0)
        for (const FRPropertyDesc& p : desc.m_Properties)
            add(text(p.m_Name) + (p.IsSaved() ? "*" : ""));
    // Slots give their names only; a changed argument type of a slot goes unnoticed by this test.
    if (what == 1)
        for (const FRSlotDesc& s : desc.m_Slots)
            add(text(s.m_Name));
    // Signals carry their argument type along, so "entered" with no argument reads "entered:void"
    // and one that sends a 64-bit number reads "enteredList:Qv::s64".
    if (what == 2)
        for (const FRSignalDesc& s : desc.m_Signals)
            add(text(s.m_Name) + ":" + text(s.m_ArgType));
    if (what == 3)
        for (const FRStr& name : desc.m_InterfaceNames)
            add(text(name));
    return out;
}

// "<base>00" .. "<base>31", each with the mark.
std::string numbered(const char* base, const char* mark)
{
    // Each word gets its own space in front, the first one too, so the result can be appended
    // straight to a list that ends in a name. With an empty mark, "visible_" gives " visible_00
    // visible_01" and so on.
    std::string out;
    // Pads to two digits: 7 becomes "07", 10 stays "10".
    for (int i = 0; i < 32; ++i)
        out += std::string(" ") + base + (i < 10 ? "0" : "") + std::to_string(i) + mark;
    return out;
}

// Holds each table row against the registered type of that name: its description first, then
// whether the engine can create one. Mismatches in the lists are only noted and the loop goes on;
// a type that is not found ends the test.
TEST(ElementsVocabulary, NamesAsTheLogicFilesUseThem)
{
    // Must stand before the first FindType, since constructing an engine is what registers the
    // types. The same engine creates the elements at the end of the loop.
    zztest::TestLogicEngine engine;
    // The rows below keep only the c_str() pointers of these strings, so they have to be named
    // locals that outlive the table; built inside a row as temporaries, they would leave dangling
    // pointers. This one holds the six names of ObjectMoverBase, then 32 positions and 32
    // visibilities, 70 in all, of which only Pos is saved.
    const std::string moverProperties =
        "Pos* geometry default skipHotseat skipSave moveLocaly" + numbered("position_", "") + numbered("visible_", "");
    // The nine properties Bigyo and Bigyo_Classic have in common, none of them saved.
    const std::string sequenceProperties = "bigyoManager Background_base Background_frames Background_FPS "
                                           "Foreground_base Foreground_frames Foreground_FPS Foreground_looped "
                                           "Foreground_NumOfParts";
    // The derived type's own property follows the inherited nine. The space in front of it is the
    // separator; without it the name would run into Foreground_NumOfParts.
    const std::string classicProperties = sequenceProperties + " geometry_base*";
    // Spellings stand as registered, moveLocaly and accleration included; altering one here alone
    // breaks its row. The compiler joins neighbouring string pieces without adding anything, so a
    // list that goes on in the next piece needs the space at the end of the piece before.
    const Vocabulary types[] = {
        {"Arm", "",
         "Enabled* geometry* angle* velocityMax* accelerationUp* accelerationUpRandomness* accelerationUpDelta* "
         "accelerationDown* MomentOfInertiaInverse* MomentOfInertiaInverseRandomness* moveUpOnTilt*",
         "PowerOn PowerOff setPower forceSetPower disableRandom", "PowerOn__:void PowerOff__:void", "Tiltable"},
        {"Sensor", "", "originalProcessEnabled* processEnabled* Bag* Listeners*",
         "enableProcess disableProcess getInside getInsideList getInsideListFirst getSafeInsideListFirst",
         "entered:void enteredList:Qv::s64 leaved:void nothingInside:void leavedList:Qv::s64 inside:void "
         "insideList:Qv::s64 empty:void debug_unhandled:void",
         "FRResource"},
        {"PolySensor", "Sensor", "originalProcessEnabled* processEnabled* Bag* Listeners* Geometry", nullptr, nullptr,
         "FRResource"},
        {"WireSensor", "Sensor",
         "originalProcessEnabled* processEnabled* Bag* Listeners* wyn2_mode* Geometry* p0_X* p0_Y* p0_Z* p1_X* "
         "p1_Y* p1_Z* p2_X* p2_Y* p2_Z*",
         nullptr, nullptr, "FRResource"},
        {"FRSensorInterfaceBase", "ResourceInterfaceRo",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff Exclusive*", "enableProcess disableProcess",
         "", ""},
        {"SensorInterface", "FRSensorInterfaceBase",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff Exclusive* State* SavedState* OnEntered* "
         "OffLeaved* sensor",
         "enableProcess disableProcess setOn setOff set getInside getInsideBits getInsideFirst getSafeInsideFirst "
         "getBagBits removeFromBag insertToBag isBallInside",
         "ballInside:bool entered:void enteredList:Qv::s64 leaved:void leavedList:Qv::s64 inside:void "
         "insideBits:Qv::s64 nothingInside:void insideFirst:Qv::s64 empty:void bagBits:Qv::s64",
         ""},
        {"Ramp", "FRSensorInterfaceBase",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff Exclusive* EnteredTimes* State* head tail off "
         "threshold",
         "enableProcess disableProcess setOn setOff set Reset", "hit:void hitWithBall:Qv::s64", ""},
        {"Bumper", "",
         "originalProcessEnabled* processEnabled* Callbacks* origVelocity* origStrength* origRandomness* "
         "tiltAutoDisable* geometry* velocity* strength* randomness* Animation* Clipname*",
         "enableProcess disableProcess", "hit:void", "FRResource Tiltable"},
        {"SlingShot", "",
         "originalProcessEnabled* processEnabled* Callbacks* ActVelocity* geometry1* geometry2* velocity* strength* "
         "base_strength* randomness* Animation* Clipname*",
         "enableProcess disableProcess disable enable", "hit:void", "FRResource Tiltable"},
        {"SBInterfaceBase", "ResourceInterfaceRo",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff Exclusive* LastProcessEnabled*",
         "enableProcess disableProcess setOn setOff set", "hit:void", ""},
        {"BumperInterface", "SBInterfaceBase",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff Exclusive* LastProcessEnabled* velocity* "
         "strength* randomness* Locked* Resource*",
         "enableProcess disableProcess setOn setOff set setVelocity setStrength setRandomness",
         "hit:void contact:Physics::Contact", ""},
        {"SlingShotInterface", "SBInterfaceBase",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff Exclusive* LastProcessEnabled* Resource*",
         "enableProcess disableProcess setOn setOff set", "hit:void contact:Physics::Contact", ""},
        {"Bits2Balls", "", "", "bits", "balls:Qv::s64 first:Qv::s64 count:Qv::s64 empty:void", ""},
        {"BallSelector", "", "", "getTopBallfromBits getTopBallfromBitsBy_Y getTopBallfromBitsBy_Z",
         "topBall:Qv::s64 noBall:void", ""},
        {"Spinner", "ResourceTarget",
         "geometry* mass* friction0* friction1* friction2* MomentOfInertiaInverse* CenterOfMass* "
         "SpringAngle_0* SpringStrength_0* LimitAngle_0* LimitBounce_0* SpringAngle_1* SpringStrength_1* "
         "LimitAngle_1* LimitBounce_1* SpringAngle_2* SpringStrength_2* LimitAngle_2* LimitBounce_2* "
         "SpringAngle_3* SpringStrength_3* LimitAngle_3* LimitBounce_3* SpringAngle_4* SpringStrength_4* "
         "LimitAngle_4* LimitBounce_4* SpringAngle_5* SpringStrength_5* LimitAngle_5* LimitBounce_5* "
         "SpringAngle_6* SpringStrength_6* LimitAngle_6* LimitBounce_6* SpringAngle_7* SpringStrength_7* "
         "LimitAngle_7* LimitBounce_7* contactRegistrationVelocity*",
         "setFriction0 setFriction1 setFriction2", "", "FRResource"},
        {"SpinnerInterface", "ResourceInterfaceRo",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff Exclusive* LastProcessEnabled* Last* Resource*",
         "enableProcess disableProcess setOn setOff set getRotation", "rotate:Qv::s64 RotationPosition:float", ""},
        {"SpinnerInterfaceNG", "ResourceInterfaceRo",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff Exclusive* LastProcessEnabled* "
         "LastRot* LastDelta* MaxDelta* SummaRotation* Resource* autoAngleReport* deltaLimit* "
         "stopDeltaLimit* SpringEnable_0* LimitEnable0_0* LimitEnable1_0* SpringEnable_1* LimitEnable0_1* "
         "LimitEnable1_1* SpringEnable_2* LimitEnable0_2* LimitEnable1_2* SpringEnable_3* LimitEnable0_3* "
         "LimitEnable1_3* SpringEnable_4* LimitEnable0_4* LimitEnable1_4* SpringEnable_5* LimitEnable0_5* "
         "LimitEnable1_5* SpringEnable_6* LimitEnable0_6* LimitEnable1_6* SpringEnable_7* LimitEnable0_7* "
         "LimitEnable1_7*",
         "enableProcess disableProcess setOn setOff set getAngle enableSpring disableSpring enableLimit0 "
         "disableLimit0 enableLimit1 disableLimit1 lock unlock isLocked",
         "Angle:float RotationStopped:void RotationStoppedWithSpeed:float RotationStartForward:void "
         "RotationStartBackward:void TurnAround:void Contact:Physics::Contact Locked:bool",
         ""},
        {"PointMagnet", "StateHolder", "BallAttractBitsSave* tiltAutoDisable* tiltAutoEnable* geometry*", "", "",
         "FRResource Tiltable"},
        {"PointMagnetInterface", "ResourceInterface",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff State* ballAttractBits* Resource* strength*",
         "enableProcess disableProcess setBallAttractBits setAttractOnBall unsetAttractOnBall setStrength on off "
         "setOn setOff",
         "", ""},
        {"Collider", "ResourceTarget", "include_StickChecking debugColor* geometry ContactRegistrationVelocity",
         "setDebugRenderColor", "", "FRResource"},
        {"ColliderInterface", "StateHolder",
         "originalProcessEnabled* processEnabled* LastProcessEnabled* Owner Exclusive Resource AutoOn* AutoOff*",
         "enableProcess disableProcess setOn setOff set", "contact:Physics::Contact", ""},
        {"Cast_Contact_VOID", "", "", "cast", "signal:void", ""},
        {"Cast_Contact_INT", "", "", "cast", "signal:Qv::s64", ""},
        {"Cast_Contact_FLOAT", "", "", "cast", "signal:float", ""},
        {"Cast_Contact_STRING", "", "", "cast", "signal:FRStr", ""},
        {"Contact2BallIdx", "", "", "contact", "ballIdx:Qv::s64", ""},
        {"Contact2Velocity", "", "", "contact", "velocity:float", ""},
        {"Contact2Depth", "", "", "contact", "depth:float", ""},
        {"ReplicatorContact", "", "", "input", nullptr, ""},
        {"Diverter", "ResourceTarget",
         "State0* State1* geometry* mass* friction0* friction1* friction2* MomentOfInertiaInverse* CenterOfMass* "
         "ContactRegistrationVelocity*",
         "", "", "FRResource"},
        {"DiverterInterface", "ResourceInterface",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff Blocked0* Blocked1* Resource*",
         "enableProcess disableProcess side0_Open side0_Block side1_Open side1_Block setOn setOff",
         "contact:Physics::Contact", ""},
        {"VariTarget", "ResourceTarget",
         "geometry* strength* massInverse* maxDistance* friction0* friction1* friction2* velocity* lockTime*", "", "",
         "FRResource"},
        {"VariTargetInterface", "ResourceInterface",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff LastProcessEnabled* Locked* Hitted* Resource*",
         "enableProcess disableProcess setOn setOff set unlock setStrength setLockTime",
         "posUpTo0:float peek:float targetLocked:void targetUnlocked:void hit:void", ""},
        {"Button", "StateHolder",
         "LastProcessEnabled* originalProcessEnabled* processEnabled* On* LampState* HitEnabled* Owner Collider "
         "Mechanics AutoOut* onLamp* blinkLamp* Lamps* AutoOn* AutoOff*",
         "setOn setOff set enableProcess disableProcess hitCheck",
         "pressed:void mechanicsSate:Qv::s64 stateChangeStart:Qv::s64 contact:Physics::Contact", ""},
        {"AnimatedSpring", "ResourceTarget", "geometry* strength* accleration* mecha*",
         "setTargetPosition setStrength setAcceleration", "", "FRResource"},
        {"ManualAnimationController", "ResourceInterface",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff Resource SavedState* Pos* speed* blendTime*",
         "enableProcess disableProcess play stop playClip seek setSpeed gotoState gotoBegin rewind "
         "rewind_withBlend",
         "", ""},
        {"StickBarrier", "",
         "autoEscapeHandle* stickTimeOut* Aura* LegalSensor_1* LegalSensor_2* LegalSensor_3* LegalSensor_4*",
         "resetBallStickTimer setStickTimeout", "Escaped:Qv::s64", ""},
        {"ObjectMoverBase", "", "Pos* geometry default skipHotseat skipSave moveLocaly", "", "", ""},
        {"ObjectMover", "ObjectMoverBase", moverProperties.c_str(), "", "", "FRResource"},
        {"ObjectMoverInterface", "ResourceInterface",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff PausedState* Resource",
         "enableProcess disableProcess move", "", ""},
        {"ObjectShower", "ResourceTarget", "State* Visible* geometry defaultVisible skipHotseat", "", "",
         "FRResource"},
        {"ObjectShowerInterdace", "ResourceInterface",
         "originalProcessEnabled* processEnabled* Owner AutoOn AutoOff PausedState* Resource*",
         "enableProcess disableProcess show hide visible", "", ""},
        {"BigyoManager", "", "VisibleObj* BigyoStates* geometry_base", "", "", ""},
        {"Bigyo", "", sequenceProperties.c_str(), "setVisible ReSet play", "", ""},
        {"Bigyo_Classic", "Bigyo", classicProperties.c_str(), "setVisible ReSet play", "", ""},
    };
    for (const Vocabulary& v : types) {
        // The checks sit on the same source lines for each row; the trace adds the type's name to
        // a failure so the row can be told.
        SCOPED_TRACE(v.type);
        // Both are filled in by FindType. Only the description is used afterwards; the call needs
        // the count, but its value is not checked.
        FRTargetDesc* desc = nullptr;
        int count = -1;
        // An assertion, not an expectation, because the following lines read through desc. A
        // failure here leaves the remaining rows unchecked.
        ASSERT_TRUE(FRTarget::FindType(v.type, desc, count));
        ASSERT_EQ(text(desc->m_Name), v.type);
        // The chain ends with the type itself, so its direct base is the last entry but one: a
        // chain of 3 reads index 1. With a single entry the index would be -1, hence the test for
        // at least 2, which yields an empty base instead.
        const int chain = desc->m_TypeChain.getCount();
        EXPECT_EQ(chain >= 2 ? text(desc->m_TypeChain[chain - 2]->m_Name) : std::string(), v.base);
        EXPECT_EQ(describe(*desc, 0), v.properties);
        if (v.slots) {
            EXPECT_EQ(describe(*desc, 1), v.slots);
        }
        if (v.signals) {
            EXPECT_EQ(describe(*desc, 2), v.signals);
        }
        EXPECT_EQ(describe(*desc, 3), v.interfaces);
        // A correct description does not prove that the type can be built, so one element of each
        // is created, named after its type, such as "n_Bumper".
        EXPECT_NE(engine.add(v.type, std::string("n_") + v.type), nullptr);
    }
}

// Looks at what three properties of Bumper tell an editor through their providers, then sets text
// on a real bumper to show that loading does not depend on those selectors.
TEST(ElementsVocabulary, AnimationAndClipNamesAreTextForTheEditor)
{
    // An engine registers the types.
    zztest::TestLogicEngine engine;
    FRTargetDesc* desc = nullptr;
    int count = -1;
    ASSERT_TRUE(FRTarget::FindType("Bumper", desc, count));
    // What the provider should return for each property: the selector's text, inner quotes
    // included, and the name of the other property it depends on, or "" for none. Clipname names
    // Animation in both.
    const struct {
        const char* property;
        const char* definition;
        const char* dependency;
    } cases[] = {
        {"Animation", "AnimationSelector()", ""},
        {"Clipname", "ClipSelector(\"Animation\")", "Animation"},
        {"geometry", "GeometrySelector(\"table.qvm\")", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        // Stays null when no property has the name. The search has no early exit, so if a name
        // occurred twice the last one would be taken.
        const FRPropertyDesc* property = nullptr;
        for (const FRPropertyDesc& p : desc->m_Properties)
            if (text(p.m_Name) == c.property)
                property = &p;
        // Stops before the provider is reached through a null pointer.
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(text(property->m_Provider->GetDefinition(0)), c.definition);
        EXPECT_EQ(text(property->m_Provider->GetAdditionalDependency()), c.dependency);
    }
    // Any text loads, whether or not such an animation or clip exists.
    FRTarget* bumper = engine.add("Bumper", "b");
    ASSERT_NE(bumper, nullptr);
    EXPECT_TRUE(zztest::setLogicProperty(bumper, "Animation", "no such file"));
    EXPECT_TRUE(zztest::setLogicProperty(bumper, "Clipname", "Ring "));
    // The trailing space must survive: "Ring " comes back unchanged, so the text is stored without
    // trimming.
    EXPECT_EQ(text(static_cast<const FRStr&>(bumper->GetProperty<FRStr>("Clipname"))), "Ring ");
}

} // namespace
