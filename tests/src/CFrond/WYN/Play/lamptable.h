#pragma once
// A test table that keeps its lamps and render-side controllers the way the
// play table does (one list, processed every frame after the logic step), so
// that lamp powers can be followed frame by frame.
#include <string>
#include <vector>

#include "CFrond/WYN/WYNLight.h"
#include "CFrond/WYN/light.h"
#include "support/logic/logictext.h"
#include "support/table/tablehost.h"

namespace zztest {

class LampHost : public TestTableHost {
public:
    using TestTableHost::TestTableHost;
    bool add(const Qv::PureString& node, Light1& lamp) override
    {
        processables.push_back(&lamp);
        return TestTableHost::add(node, lamp);
    }
    void AddProcessable(Processable& object) override { processables.push_back(&object); }

    // The logic step, then every lamp and controller.
    void lampFrame(float dt = kTableFrame)
    {
        stepFrame(dt);
        for (Processable* p : processables)
            p->process(dt);
    }
    void lampFrames(int n, float dt = kTableFrame)
    {
        for (int i = 0; i < n; ++i)
            lampFrame(dt);
    }

    std::vector<Processable*> processables;
};

// Lamps A..D on nodes lamp0..lamp3 (instant rise and fall), flasher F, and
// the caller's lines; loaded, InitAllCtrl1 and InitAllCtrl2 as the table's
// initialisation and first frame do.
struct LitTable {
    explicit LitTable(const std::vector<std::string>& extra, int logicVersion = 13) : host(logicVersion)
    {
        const char* names[] = {"lamp0", "lamp1", "lamp2", "lamp3", "flash0"};
        for (int i = 0; i < 5; ++i)
            host.addNode(names[i], Qv::Point3_float(float(i), 0.0f, 0.0f));
        std::vector<std::string> lines;
        const char* ids[] = {"a", "b", "c", "d", "f"};
        const char* objs[] = {"A", "B", "C", "D", "F"};
        for (int i = 0; i < 5; ++i) {
            lines.push_back(std::string(ids[i]) + " = Light('" + objs[i] + "')");
            lines.push_back(std::string(ids[i]) + ".geometry = '" + names[i] + "'");
            lines.push_back(std::string(ids[i]) + ".onTime = 0.0");
            lines.push_back(std::string(ids[i]) + ".offTime = 0.0");
        }
        lines.push_back("f.isFlasher = True");
        lines.insert(lines.end(), extra.begin(), extra.end());
        loaded = host.loadLogic(lines);
        all().InitAllCtrl1();
        all().InitAllCtrl2();
    }
    AllLightController& all() { return host.GetAllLightController(); }
    FRTarget* node(const char* id) { return host.node(id); }
    template<class T>
    T* as(const char* id)
    {
        return static_cast<T*>(host.node(id));
    }
    float power(const char* id) { return static_cast<FRLight*>(host.node(id))->GetLamp()->current; }
    // Powers of A..D as "1100".
    std::string powers()
    {
        std::string out;
        for (const char* id : {"a", "b", "c", "d"})
            out += power(id) > 0.5f ? '1' : '0';
        return out;
    }
    bool call(const char* id, const char* slot) { return zztest::call(host, id, slot); }
    bool callInt(const char* id, const char* slot, long long v) { return zztest::callInt(host, id, slot, v); }

    LampHost host;
    bool loaded = false;
};

} // namespace zztest
