/*
 * Turns a fast ball that already flies roughly from a tail point towards a head point so that it
 * heads exactly for the head. Initialize reads the strength factor; InitPorszivo then finds the
 * two points and converts distances and angles into the squares and cosines that Process compares
 * for the host's balls. InitPorszivo overwrites some of its own inputs, so it must run once, after
 * Initialize. Reset reads the factor again and rebuilds the two cosines that depend on it.
 */
#include "CFrond/WYN/Balls/Porszivo.h"

#include <cmath>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "BallTracker.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "CFrond/WYN/OnlineConfig.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "play_table.h"
#include "scene/space.h"

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
// Closer than this counts as the same place.
constexpr float kCoincident = 1e-6f;

float Cosine(float degrees)
{
    return std::cos(degrees * kDegrees);
}

} // namespace

int Porszivo::GetNextIndex()
{
    // The counter is shared by the whole process, so numbers continue from one table to the next.
    static int next = 0;
    return next++;
}

float Porszivo::ReadFactor(FRTable* table)
{
    // Declares the parameter with its default before it is looked up.
    PlatformLib::GameServerTelemetryParameters::ParameterPorszivoFactor();
    PlayTable* scene = table ? table->GetPlayTable() : nullptr;
    if (!scene)
        return 1.0f;
    const OnlineConfigValue value = scene->GetOnlineConfigValue(Qv::PureString("PorszivoFactor"));
    // The comparison with itself fails for NaN, which therefore gives the full factor 1.
    if (value.kind != OnlineConfigValue::Float || !(value.floatValue == value.floatValue))
        return 1.0f;
    return value.floatValue > 1.0f ? 1.0f : value.floatValue < 0.0f ? 0.0f : value.floatValue;
}

void Porszivo::Sort(Qv::DynamicArray<Porszivo*>& redirectors)
{
    // An insertion sort, lowest priority first. The strict comparison keeps equal priorities in
    // their previous order.
    for (Qv::s32 i = 1; i < redirectors.getCount(); ++i) {
        Porszivo* item = redirectors[i];
        const Qv::s32 key = Qv::s32(item->priority);
        Qv::s32 j = i;
        for (; j > 0 && Qv::s32(redirectors[j - 1]->priority) > key; --j)
            redirectors[j] = redirectors[j - 1];
        redirectors[j] = item;
    }
}

void Porszivo::ComputeTailCosines()
{
    // The factor scales the angle, not the cosine: 2.5 degrees at factor 0.5 become 1.25. At
    // factor 0 both limits are cos 0 = 1, so Process redirects nothing.
    tailCosine = Cosine(TailAngleThreshold * factor);
    tailCosine2 = Cosine(TailAngleThreshold2 * factor);
}

void Porszivo::Initialize()
{
    id = -1;
    initialEnabled = processEnabled;
    factor = ReadFactor(dynamic_cast<FRTable*>(m_Engine));
}

void Porszivo::InitPorszivo()
{
    host = dynamic_cast<FRTable*>(m_Engine);
    // Stays set unless both points are found and lie apart, so Process never uses an axis that was
    // not computed.
    inert = true;
    // A name the model lacks is logged by the lookup.
    Qv::Fp::Transformable* head = host ? host->GetSpaceByName(Head.View()) : nullptr;
    Qv::Fp::Transformable* tail = host ? host->GetSpaceByName(Tail.View()) : nullptr;
    if (head && tail) {
        headPosition = head->getWorldMatrix().getTranslation();
        tailPosition = tail->getWorldMatrix().getTranslation();
        const float dx = headPosition.x - tailPosition.x;
        const float dy = headPosition.y - tailPosition.y;
        const float dz = headPosition.z - tailPosition.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Written as a negated test so that a NaN length also leaves the redirector inert.
        inert = !(length >= kCoincident);
        if (!inert)
            axis = Qv::Vector3_float(dx / length, dy / length, dz / length);
        if (inert)
            LogElementProblem(*this, "the head and the tail are at the same place; the redirector does nothing");
    } else {
        LogElementProblem(*this, "the head or the tail is not a node of the table; the redirector does nothing");
    }
    // Scales by 1/100 and squares in one step, so that Process needs no root for this test: the
    // default 10 becomes 0.01 and 200 becomes 4. A second run would convert the converted value
    // again.
    minDistance = minDistance * minDistance / 10000.0f;
    maxDistance = maxDistance * maxDistance / 10000.0f;
    // The degrees are replaced by their cosine here, whereas the tail angles keep theirs because
    // the factor may change.
    HeadAngleThreshold = Cosine(HeadAngleThreshold);
    ComputeTailCosines();
    id = GetNextIndex();
}

void Porszivo::Reset()
{
    processEnabled = initialEnabled;
    factor = ReadFactor(dynamic_cast<FRTable*>(m_Engine));
    ComputeTailCosines();
}

void Porszivo::OnsetFactor(const float& value)
{
    factor = value > 1.0f ? 1.0f : value < 0.0f ? 0.0f : value;
    // NaN passes through both comparisons above and ends as 0, unlike in ReadFactor.
    if (!(factor == factor))
        factor = 0.0f;
}

// Returns true when a ball is aimed at the head, whether already or by correction. The search
// stops at that ball, so one call changes at most one velocity.
bool Porszivo::Process()
{
    if (inert || !host)
        return false;
    for (FRBall* logic : host->balls) {
        if (!logic || !logic->physicsBall)
            continue;
        Physics::Ball& ball = *logic->physicsBall;
        const Qv::Vector3_float v = ball.m_velocity;
        const float s = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Also keeps the divisions by s below away from zero, provided SpeedLimit is not negative.
        if (!(s > SpeedLimit))
            continue;
        const float tx = ball.m_position.x - tailPosition.x;
        const float ty = ball.m_position.y - tailPosition.y;
        const float tz = ball.m_position.z - tailPosition.z;
        const float d2 = tx * tx + ty * ty + tz * tz;
        if (!(minDistance < d2 && d2 < maxDistance))
            continue;
        const float hx0 = headPosition.x - ball.m_position.x;
        const float hy0 = headPosition.y - ball.m_position.y;
        const float hz0 = headPosition.z - ball.m_position.z;
        const float headDistance = std::sqrt(hx0 * hx0 + hy0 * hy0 + hz0 * hz0);
        // A ball at the head has no direction to it.
        if (!(headDistance >= kCoincident))
            continue;
        const float hx = hx0 / headDistance;
        const float hy = hy0 / headDistance;
        const float hz = hz0 / headDistance;
        // The dot product divided by the speed is the cosine of the angle between flight and head
        // direction. A larger cosine means a smaller angle, so the tests below read in reverse.
        const float c = (v.x * hx + v.y * hy + v.z * hz) / s;
        if (c >= HeadAngleThreshold)
            return true;
        const float along = (v.x * axis.x + v.y * axis.y + v.z * axis.z) / s;
        // With the default angles and factor 1, a ball 2 degrees off the head is corrected if it
        // also flies within 5 degrees of the axis; at 1 degree it was accepted above, and at 3 it
        // is passed over.
        if (!(c > tailCosine && along > tailCosine2))
            continue;
        // The unit direction times the old speed changes the heading and keeps the speed.
        ball.m_velocity = Qv::Vector3_float(s * hx, s * hy, s * hz);
        if (host->ballTracker)
            host->ballTracker->OnPorszivoActivated(id, int(Qv::s32(logic->index)));
        EmitSignal(s_corrected, logic->index);
        return true;
    }
    return false;
}

FR_NODE_BEGIN(Porszivo, "Porszivo")
    FR_PROP(priority, FRInt64PVP, Qv::s64(0), 0);
    FR_PROP(Head, FRGeometryPVPTable, "", 0);
    FR_PROP(Tail, FRGeometryPVPTable, "", 0);
    // The three angles are given in degrees, the two distances in hundredths of a position unit.
    FR_PROP(HeadAngleThreshold, FRFloatPVP, 1.75f, 0);
    FR_PROP(TailAngleThreshold, FRFloatPVP, 2.5f, 0);
    FR_PROP(TailAngleThreshold2, FRFloatPVP, 5.0f, 0);
    FR_PROP(SpeedLimit, FRFloatPVP, 1.5f, 0);
    FR_PROP(minDistance, FRFloatPVP, 10.0f, 0);
    FR_PROP(maxDistance, FRFloatPVP, 200.0f, 0);
    FR_PROP(Rgb, FRInt64PVP, Qv::s64(255), 0);
    FR_PROP(rGb, FRInt64PVP, Qv::s64(0), 0);
    FR_PROP(rgB, FRInt64PVP, Qv::s64(0), 0);
    FR_PROP(processEnabled, FRBoolPVP, false, 2);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SLOT("setFactor", OnsetFactor);
    FR_SIGNAL(s_corrected, "corrected", "Qv::s64");
FR_NODE_END()
