/*
 * Writes logic text line by line and runs it on a small test table. The builder functions append
 * to one list of lines; a ToyTable gives its host the node and the animation first and loads those
 * lines last. Tests then step frames until a condition holds or the frame limit is reached, while
 * the probes' entries gather in one log that heard() empties.
 */
#include "toytest.h"

#include "CFrond/WYN/Mechanics.h"
#include "CFrond/WYN/animation_player.h"

namespace toytest {

std::vector<zztest::ToyClip> stateClips(int n, float frames)
{
    std::vector<zztest::ToyClip> clips;
    for (int i = 0; i < n; ++i)
        clips.push_back({"s" + std::to_string(i), frames});
    return clips;
}

std::vector<std::string> toyLines(const std::string& type, int states, const std::vector<int>& without)
{
    std::vector<std::string> lines = {"t = " + type + "('Toy')", "t.Animation = 'toy'"};
    // A skipped state leaves its number unused and moves no other up: 3 states without {1} give
    // clip0 = 's0' and clip2 = 's2'.
    for (int i = 0; i < states; ++i) {
        bool skipped = false;
        for (int w : without)
            skipped = skipped || w == i;
        if (!skipped)
            lines.push_back("t.clip" + std::to_string(i) + " = 's" + std::to_string(i) + "'");
    }
    return lines;
}

void addProbe(std::vector<std::string>& lines, const std::string& node, const std::string& signal,
              const std::string& slot)
{
    const std::string id = "probe_" + node + "_" + signal;
    lines.push_back(id + " = LogicProbe('" + node + "." + signal + "')");
    lines.push_back(node + ".connect('" + signal + "', " + id + ", '" + slot + "')");
}

void addTappedLink(std::vector<std::string>& lines, const std::string& node, const std::string& signal,
                   const std::string& target, const std::string& slot)
{
    // Both ids come from node and signal alone, and addProbe forms the same probe id, so within
    // one list a signal goes through one of the two functions, once.
    const std::string fan = "fan_" + node + "_" + signal;
    const std::string probe = "probe_" + node + "_" + signal;
    lines.push_back(fan + " = ReplicatorINT2('" + fan + "')");
    lines.push_back(probe + " = LogicProbe('" + node + "." + signal + "')");
    lines.push_back(node + ".connect('" + signal + "', " + fan + ", 'input')");
    lines.push_back(fan + ".connect('Signal1', " + probe + ", 'int')");
    lines.push_back(fan + ".connect('Signal2', " + target + ", '" + slot + "')");
}

ToyTable::ToyTable(const std::vector<std::string>& lines, const std::vector<zztest::ToyClip>& clips, int logicVersion)
    : host(logicVersion, Qv::Vector3_float(0.0f, 0.0f, 0.0f))
{
    host.addNode("toy", Qv::Point3_float(0.0f, 0.0f, 0.0f));
    host.addAnimation("toy", zztest::toyAnimation("toy", clips));
    loaded = host.loadLogic(lines);
}

MechanicsBase& ToyTable::toy(const std::string& id)
{
    return *MechanicsBase::Of(host.node(id));
}

bool ToyTable::stepUntil(const std::function<bool()>& done, int maxFrames)
{
    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more after the last step.
    for (int i = 0; i < maxFrames; ++i) {
        if (done())
            return true;
        host.stepFrame();
    }
    return done();
}

bool ToyTable::settle(const std::string& id)
{
    MechanicsBase& t = toy(id);
    return stepUntil([&] { return !t.Changeing() && !t.IsPlaying(); });
}

std::string ToyTable::heard()
{
    const std::string text = zztest::nodeSummary(log);
    log.clear();
    return text;
}

} // namespace toytest
