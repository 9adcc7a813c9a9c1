#include "wyntest.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"

#include <cstdio>

namespace wyntest {

namespace {

bool callWith(FREngine& engine, const std::string& node, const std::string& slot, void* value)
{
    FRTarget* target = engine.FindObjectByShortID(node.c_str());
    if (!target)
        return false;
    const int index = target->FindSlot(slot.c_str());
    if (index < 0)
        return false;
    target->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(target, value);
    return true;
}

} // namespace

bool call(FREngine& engine, const std::string& node, const std::string& slot)
{
    return callWith(engine, node, slot, FRTarget::VoidPayload());
}

bool callBool(FREngine& engine, const std::string& node, const std::string& slot, bool value)
{
    return callWith(engine, node, slot, &value);
}

bool callInt(FREngine& engine, const std::string& node, const std::string& slot, long long value)
{
    Qv::s64 v = value;
    return callWith(engine, node, slot, &v);
}

std::string trace(const zztest::SignalLog& log)
{
    std::string out;
    for (const zztest::SignalLog::Entry& e : log.entries())
        out += (out.empty() ? "" : ", ") + e.node + "(" + e.value + ")";
    return out;
}

std::string traceOfFrame(const zztest::SignalLog& log, long long frame)
{
    zztest::SignalLog part;
    for (const zztest::SignalLog::Entry& e : log.entries())
        if (e.frame == frame)
            part.record(e.node, e.input, e.value, e.frame);
    return trace(part);
}

LogCapture::LogCapture() : Qv::LogSink(Qv::LogDebug)
{
    Qv::Log::update();
    m_saved = log_wyn.getLevel();
    log_wyn.setLevel(Qv::LogDebug);
    log_wyn.addSink(this);
}

LogCapture::~LogCapture()
{
    log_wyn.removeSink(this);
    log_wyn.setLevel(m_saved);
}

void LogCapture::write(const Qv::Log&, Qv::LogLevel, const Qv::PureString& text)
{
    lines.emplace_back(text.chars(), static_cast<size_t>(text.length()));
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

Qv::Fp::Transformable& addFlipperNode(zztest::TestTableHost& host, const std::string& name)
{
    const std::vector<MeshTool::Triangle> blade = MeshTool::makeBox({-0.01f, -0.01f, -0.01f}, {0.08f, 0.01f, 0.04f}, 2);
    const Qv::Matrix_float frame(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -0.04f,
                                 0.0f, 0.1f, 1.0f);
    return host.addMeshNode(name, blade, frame);
}

void addFloor(zztest::TestTableHost& host)
{
    host.addPlayfield(MeshTool::makeFloor(-0.3f, 0.3f, -0.3f, 0.3f, 0.0f, 4, 4, 2));
}

} // namespace wyntest
