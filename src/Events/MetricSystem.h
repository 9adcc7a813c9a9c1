#pragma once
// The metric system: owns the metric event listeners for the whole run. At
// game initialisation Init() builds the listeners that the listener
// configuration "game_cfg.qvp|metric_events.cfg" names and lets each
// subscribe to its event classes; SessionStart() then fires the first
// session-begin event, which every listener hears.
//
// The class is declared here for every library; Init and SessionStart are
// the metric library's (which only the program's start-up links).
// AddMetricEvent does nothing and needs no library: the table and the cross
// promotion keep calling it.
#include "base/dynamicarray.h"
#include "base/format.h"
#include "base/purestring.h"

class cMetricEventListenerBase;

class MetricSystem {
public:
    static constexpr const char* ConfigurationName = "game_cfg.qvp|metric_events.cfg";

    MetricSystem() = default;
    // The listeners live to the end of the process: the metric system's end
    // (at exit) deletes them, each leaving its event class (the classes'
    // objects are made before the metric library's and go after it).
    ~MetricSystem();
    MetricSystem(const MetricSystem&) = delete;
    MetricSystem& operator=(const MetricSystem&) = delete;

    // Builds the listeners of the configuration in the game data (none when
    // the file is missing or does not parse). Once per process, after the RTI
    // registry has been initialised.
    void Init();
    // Constructs a session-begin event and triggers it.
    void SessionStart();

    // A named metric event with up to four key and value pairs: no operation.
    static void AddMetricEvent(const Qv::PureString&, const Qv::PureString&, const Qv::FormatParameter&,
                               const Qv::PureString&, const Qv::FormatParameter&, const Qv::PureString&,
                               const Qv::FormatParameter&, const Qv::PureString&, const Qv::FormatParameter&)
    {
    }
    // The same with the pairs as arrays of texts: no operation.
    static void AddMetricEvent(const Qv::PureString&, int = 0, const Qv::PureString* = nullptr,
                               const Qv::PureString* = nullptr)
    {
    }

    const Qv::DynamicArray<cMetricEventListenerBase*>& GetListeners() const { return m_Listeners; }

    Qv::DynamicArray<cMetricEventListenerBase*> m_Listeners;
};

extern MetricSystem gMetricSystem;
