/*
 * Gives the element tests their log summaries, recording nodes, simple table geometry and small
 * animations made in memory. The listener and the contact probe write to the shared
 * LogicProbe::log with its current frame number and stay silent while no log is set. The summary
 * functions turn such a log, or a range of its frames, into text to compare. AnimationRig ties a
 * player to a slide whose channel counts its calls.
 */
#include "wyntest.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "Physics/rigidbody.h"
#include "animwriter.h"
#include "base/memoryinputstream.h"
#include "base/typeinfo.h"

namespace wyntest {

// Both ends count: 5 to 7 keeps frames 5, 6 and 7, in the order they were recorded.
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

bool switchStep(zztest::TestTableHost& host, FRTarget& iface, const std::string& what)
{
    if (what == "reset") {
        iface.Reset();
        return true;
    }
    // The first dot splits the step: "sw.set1" calls the slot "set" of "sw" with true, "sw.set0"
    // with false, and any other slot is called by its name without a value.
    const std::string node = what.substr(0, what.find('.'));
    const std::string slot = what.substr(what.find('.') + 1);
    if (slot == "set0" || slot == "set1")
        return zztest::call(host, node, "set", slot == "set1");
    return zztest::call(host, node, slot);
}

std::string countedSummary(const zztest::SignalLog& log)
{
    // Only entries of nodes ending in ".contact" are merged, at the place of their first
    // occurrence, even when others came between. Their count starts at 1, so a single contact
    // still reads "x1"; a count of 0 marks an entry that is listed each time without a suffix.
    // Contact, hit, contact thus gives "p.contact(ball) x2, q.hit(1)".
    std::vector<std::pair<std::string, int>> items;
    for (const zztest::SignalLog::Entry& e : log.entries()) {
        const std::string text = e.node + "(" + e.value + ")";
        const bool counted = e.node.ends_with(".contact");
        bool seen = false;
        for (auto& item : items)
            if (counted && item.first == text) {
                ++item.second;
                seen = true;
            }
        if (!seen)
            items.emplace_back(text, counted ? 1 : 0);
    }
    std::string out;
    for (const auto& item : items) {
        out += (out.empty() ? "" : ", ") + item.first;
        if (item.second > 0)
            out += " x" + std::to_string(item.second);
    }
    return out;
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
    // The call is recorded before the listener takes itself off, so the entry that triggers the
    // removal still shows in the log.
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

void TstContactProbe::OnContact(const Physics::Contact& contact)
{
    if (!zztest::LogicProbe::log)
        return;
    // A contact without a body, and a body without a node, are both logged as "none".
    const Qv::Fp::Transformable* node = contact.body ? contact.body->m_transformable : nullptr;
    const Qv::PureString name = node ? node->getName().view() : Qv::PureString("none");
    zztest::LogicProbe::log->record(std::string(GetName().GetText(), GetName().GetLength()), "contact",
                                    std::string(name.chars(), static_cast<size_t>(name.length())),
                                    zztest::LogicProbe::frame);
}

FR_NODE_BEGIN(TstContactProbe, "TstContactProbe")
    FR_SLOT("contact", OnContact, "Physics::Contact");
FR_NODE_END()

Qv::Fp::Transformable& addFlipperNode(zztest::TestTableHost& host, const std::string& name, Qv::Point3_float pivot,
                                      bool right)
{
    // The turning axis is the node's z axis: up for a left flipper, down for
    // a right one, so that both swing up the table.
    const float up = right ? -1.0f : 1.0f;
    // The frame below maps the blade's z to world height times `up`, so the right blade's z range
    // is mirrored: -0.04..0.01 times -1 and -0.01..0.04 times 1 both span -0.01 to 0.04 above the
    // pivot. Its x is turned as well, so a left blade points to +x and a right one to -x.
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
    // Balls 0 to 3 lie at x = -0.06, -0.03, 0 and 0.03, all within the 0.1 given to the drain's
    // sphere around x = 0.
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
    // The `out` list is handled last, so a ball named in both lists ends up away from the drain.
    for (int ball : in)
        host.putBall(ball, inDrain(ball));
    for (int ball : out)
        host.putBall(ball, awayFromDrain(ball));
}

Qv::Fp::Transformable& addBumperNode(zztest::TestTableHost& host, const std::string& name, Qv::Point3_float position)
{
    Qv::Matrix_float world = Qv::Matrix_float::identity;
    world.setTranslation(position);
    return host.addMeshNode(name, MeshTool::makeBox({-0.02f, -0.01f, -0.02f}, {0.02f, 0.04f, 0.02f}, 2), world);
}

Qv::Fp::Transformable& addSlingFaceNode(zztest::TestTableHost& host, const std::string& name,
                                        Qv::Point3_float position)
{
    Qv::Matrix_float world = Qv::Matrix_float::identity;
    world.setTranslation(position);
    return addSlingFaceNode(host, name, world);
}

Qv::Fp::Transformable& addSlingFaceNode(zztest::TestTableHost& host, const std::string& name,
                                        const Qv::Matrix_float& world)
{
    std::vector<MeshTool::Triangle> rubber;
    // The face is flat at z = 0, 0.1 wide about the node's origin, and reaches from 0.01 below it
    // to 0.04 above.
    MeshTool::addQuad(rubber, {-0.05f, -0.01f, 0.0f}, {0.1f, 0.0f, 0.0f}, {0.0f, 0.05f, 0.0f}, 2);
    return host.addMeshNode(name, rubber, world);
}

std::unique_ptr<Qv::Fp::Animation> animationFromText(const std::string& text)
{
    AnimTool::AnimationDescription description;
    std::string error;
    if (!AnimTool::parseAnimationText(text, description, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    // The description is written to bytes and read back by the animation's own loader, so a test
    // gets what a file would give. Text that does not parse has already failed the test and
    // returned null.
    const std::vector<Qv::u8> bytes = AnimTool::writeAnimation(description);
    // The channel kinds link into their registry at the engine's start-up,
    // which the element tests do without.
    Qv::TypeInfo::update();
    auto animation = std::make_unique<Qv::Fp::Animation>();
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    animation->loadableLoad(Qv::PureString("animation.qva"), stream, nullptr);
    return animation;
}

void CountingChannel::setToAndApply(float t, Qv::Animatable& target, Qv::s32 parameter, Qv::Pointer& cursor) const
{
    ++restarts;
    AnimationChannel_float_Linear_float::setToAndApply(t, target, parameter, cursor);
}

std::unique_ptr<Qv::Fp::Animation> slideAnimation(const std::string& node, CountingChannel** channel)
{
    auto animation = std::make_unique<Qv::Fp::Animation>();
    animation->m_length = 90.0f;
    animation->m_rate = 30.0f;
    animation->m_loop = 0;
    const char* names[] = {"a", "b", "c"};
    // Clips a, b and c cover frames 0-30, 30-60 and 60-90, one second each at the rate of 30.
    for (int i = 0; i < 3; ++i) {
        Qv::Fp::Animation::Clip& clip = animation->m_clips.add();
        clip.nameLength = 1;
        clip.name[0] = names[i][0];
        clip.start = 30.0f * static_cast<float>(i);
        clip.end = clip.start + 30.0f;
    }
    auto* made = new CountingChannel();
    // The two keys make x a tenth of the frame, so the position tells where the player is: x = 4.5
    // is frame 45, the middle of clip b.
    made->m_keys.add(Qv::AnimationFloatKey{0.0f, 0.0f});
    made->m_keys.add(Qv::AnimationFloatKey{90.0f, 9.0f});
    Qv::Fp::Animation::Node& entry = animation->m_nodes.add();
    entry.target = Qv::Animatable::categorySpace;
    entry.name = Qv::PureString(node.data(), static_cast<Qv::s32>(node.size()));
    entry.parameter = Qv::Fp::Transformable::parameterTranslationX;
    entry.channel = made;
    if (channel)
        *channel = made;
    return animation;
}

AnimationRig::AnimationRig()
{
    animation = slideAnimation("rig", &channel);
    // The player gets a plain pointer, so the animation must stay alive while the player is used.
    // Length, rate and channel are put into the instance by hand, and initializeInstance comes
    // last, when they are all in place.
    player.animation = animation.get();
    player.instance.m_length = animation->m_length;
    player.instance.m_rate = animation->m_rate;
    player.instance.add(node, Qv::Fp::Transformable::parameterTranslationX, *channel);
    player.initializeInstance();
}

} // namespace wyntest
