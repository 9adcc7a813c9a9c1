/*
 * Keeps a table's frame, nudge and player state and steps its physics scene, while many other
 * operations only record their name. process is the per-frame entry and tells its caller through
 * two flags whether physics ran. nudge and reset share m_nudgePhase, where a negative value means
 * that no nudge is running.
 */
#include "Standins/TableScene.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"

namespace {
void record(const char* text)
{
    Standins::recordCall(Qv::PureString(text));
}
} // namespace

Table::Table(TableInfo* info) : m_tableInfo(info)
{
    // The vector is about 9.81 long and leans some 6.5 degrees from straight down towards positive
    // z.
    m_physicsScene.setGravity(Qv::Vector3_float{0.0f, -9.74694f, 1.1105233f});
}

Table::~Table() = default;

void Table::initialize(bool)
{
    record("Table::initialize");
}

void Table::preReset(bool full)
{
    record(full ? "Table::preReset 1" : "Table::preReset 0");
}

void Table::reset(bool full)
{
    record(full ? "Table::reset 1" : "Table::reset 0");
    // Back to the idle value; otherwise nudge would go on refusing new requests after a reset.
    m_nudgePhase = -1.0f;
    m_finishedPlayers.removeAll();
}

void Table::restart()
{
    record("Table::restart");
}

void Table::shutdown()
{
    record("Table::shutdown");
}

// Nothing is written here and loadState reads nothing, so the two agree on an empty state.
void Table::saveState(Qv::OutputStream&) {}

bool Table::loadState(Qv::InputStream&, int)
{
    return true;
}

void Table::addToLoadRepository(const Qv::PureString&, const Qv::PureString&)
{
    record("Table::addToLoadRepository");
}

void Table::process(float dt, bool paused, bool& physicsRan, bool& tablePaused)
{
    // Counted before the pause check, so paused and held frames are included.
    ++frames;
    // A hold looks like a pause to the caller: physicsRan is false and tablePaused is true even
    // when paused was false.
    if (paused || m_hold) {
        physicsRan = false;
        tablePaused = true;
        return;
    }
    m_physicsScene.stepFrame(dt, m_physicsStep);
    physicsRan = true;
    tablePaused = false;
}

void Table::nudge(float x, float z)
{
    // A nudge under way keeps its amplitudes and the new one is dropped. Phase 0 already counts as
    // running, hence the comparison with >=.
    if (m_nudgePhase >= 0.0f)
        return;
    m_nudgePhase = 0.0f;
    m_nudgeAmplitudeX = x;
    m_nudgeAmplitudeZ = z;
}

void Table::setGravity(const Qv::PureString&)
{
    record("Table::setGravity");
}

// The argument is ignored: any index gets the same colour.
int Table::multiPlayerIndex(int) const
{
    return m_multiplayerColor;
}

Qv::Fp::Transformable* Table::findSpaceByName(const Qv::PureString&)
{
    // No name is ever found, so callers have to cope with null.
    return nullptr;
}

int Table::addDebugKeyName(const Qv::PureString& name)
{
    // The result is the position in the list, from 0. Names are not compared, so adding one twice
    // gives two indices.
    m_debugKeyNames.add(Qv::String(name));
    return m_debugKeyNames.getCount() - 1;
}

void Table::setFixedCameraMode(const Qv::PureString&, bool)
{
    record("Table::setFixedCameraMode");
}

void Table::setSixaxisCameraMode(const Qv::PureString*)
{
    record("Table::setSixaxisCameraMode");
}

void Table::setSingleBallCameraMode(int, const Qv::PureString*, bool)
{
    record("Table::setSingleBallCameraMode");
}

AnimationPlayer* Table::addAnimationPlayer(FRTarget&, const Qv::PureString&)
{
    return nullptr;
}

AnimationPlayer* Table::addBallAnimationPlayer(FRTarget&, const Qv::PureString&, int)
{
    return nullptr;
}
