#include "wyntest.h"

#include <cstdio>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"

namespace wyntest {

zztest::SignalLog framesOf(const zztest::SignalLog& log, long long first, long long last)
{
    zztest::SignalLog part;
    for (const zztest::SignalLog::Entry& e : log.entries())
        if (e.frame >= first && e.frame <= last)
            part.record(e.node, e.input, e.value, e.frame);
    return part;
}

std::string traceOfFrame(const zztest::SignalLog& log, long long frame)
{
    return zztest::nodeSummary(framesOf(log, frame, frame));
}

void TstSensorListener::record(const char* call, int mask)
{
    if (!zztest::LogicProbe::log)
        return;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%s 0x%X", call, static_cast<unsigned>(mask));
    zztest::LogicProbe::log->record(std::string(GetName().GetText(), GetName().GetLength()), call, hex,
                                    zztest::LogicProbe::frame);
}

void TstSensorListener::EnteredCB(FRSensor* sensor, int mask)
{
    record("EnteredCB", mask);
    if (detachOnEnter && sensor)
        sensor->RemoveListener(this);
}

void TstSensorListener::LeftCB(FRSensor*, int mask)
{
    record("LeftCB", mask);
}

FR_NODE_BEGIN(TstSensorListener, "TstSensorListener")
    FR_PROP(detachOnEnter, FRBoolPVP, false, 0);
FR_NODE_END()

Qv::Fp::Transformable& addFlipperNode(zztest::TestTableHost& host, const std::string& name, Qv::Point3_float pivot,
                                      bool right)
{
    // The turning axis is the node's z axis: up for a left flipper, down for
    // a right one, so that both swing up the table.
    const float up = right ? -1.0f : 1.0f;
    const std::vector<MeshTool::Triangle> blade =
        right ? MeshTool::makeBox({-0.01f, -0.01f, -0.04f}, {0.08f, 0.01f, 0.01f}, 2)
              : MeshTool::makeBox({-0.01f, -0.01f, -0.01f}, {0.08f, 0.01f, 0.04f}, 2);
    const Qv::Matrix_float frame(up, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, up, 0.0f, 0.0f, pivot.x, pivot.y,
                                 pivot.z, 1.0f);
    return host.addMeshNode(name, blade, frame);
}

void addFloor(zztest::TestTableHost& host)
{
    host.addPlayfield(MeshTool::makeFloor(-0.3f, 0.3f, -0.3f, 0.3f, 0.0f, 4, 4, 2));
}

namespace {

Qv::Point3_float inDrain(int ball)
{
    return Qv::Point3_float(-0.06f + 0.03f * static_cast<float>(ball), 0.0135f, 0.0f);
}

Qv::Point3_float awayFromDrain(int ball)
{
    return Qv::Point3_float(0.5f + 0.05f * static_cast<float>(ball), 0.0135f, 0.5f);
}

} // namespace

void addDrain(zztest::TestTableHost& host)
{
    host.addSphereNode("drain", Qv::Point3_float(0.0f, 0.0135f, 0.0f), 0.1f);
    for (int i = 0; i < 4; ++i)
        host.addBall(awayFromDrain(i));
}

void moveBalls(zztest::TestTableHost& host, const std::vector<int>& in, const std::vector<int>& out)
{
    for (int ball : in)
        host.putBall(ball, inDrain(ball));
    for (int ball : out)
        host.putBall(ball, awayFromDrain(ball));
}

} // namespace wyntest
