// The names table logic files use for these elements, in registration order:
// type, base type, properties (with their saved flag), slots, signals and
// interfaces.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/FRTarget.h"
#include "support/logic/logicengine.h"

namespace {

std::string text(const FRStr& s)
{
    return std::string(s.GetText(), s.GetLength());
}

struct Vocabulary {
    const char* type;
    const char* base;
    const char* properties; // "name" or "name*" for a saved one
    const char* slots;
    const char* signals;
    const char* interfaces;
};

std::string describe(const FRTargetDesc& desc, int what)
{
    std::string out;
    auto add = [&](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
    if (what == 0)
        for (const FRPropertyDesc& p : desc.m_Properties)
            add(text(p.m_Name) + (p.IsSaved() ? "*" : ""));
    if (what == 1)
        for (const FRSlotDesc& s : desc.m_Slots)
            add(text(s.m_Name));
    if (what == 2)
        for (const FRSignalDesc& s : desc.m_Signals)
            add(text(s.m_Name) + ":" + text(s.m_ArgType));
    if (what == 3)
        for (const FRStr& name : desc.m_InterfaceNames)
            add(text(name));
    return out;
}

TEST(ElementsVocabulary, NamesAsTheLogicFilesUseThem)
{
    zztest::TestLogicEngine engine;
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
        {"Bits2Balls", "", "", "bits", "balls:Qv::s64 first:Qv::s64 count:Qv::s64 empty:void", ""},
        {"BallSelector", "", "", "getTopBallfromBits getTopBallfromBitsBy_Y getTopBallfromBitsBy_Z",
         "topBall:Qv::s64 noBall:void", ""},
    };
    for (const Vocabulary& v : types) {
        SCOPED_TRACE(v.type);
        FRTargetDesc* desc = nullptr;
        int count = -1;
        ASSERT_TRUE(FRTarget::FindType(v.type, desc, count));
        ASSERT_EQ(text(desc->m_Name), v.type);
        const int chain = desc->m_TypeChain.getCount();
        EXPECT_EQ(chain >= 2 ? text(desc->m_TypeChain[chain - 2]->m_Name) : std::string(), v.base);
        EXPECT_EQ(describe(*desc, 0), v.properties);
        if (v.slots)
            EXPECT_EQ(describe(*desc, 1), v.slots);
        if (v.signals)
            EXPECT_EQ(describe(*desc, 2), v.signals);
        EXPECT_EQ(describe(*desc, 3), v.interfaces);
        EXPECT_NE(engine.add(v.type, std::string("n_") + v.type), nullptr);
    }
}

} // namespace
