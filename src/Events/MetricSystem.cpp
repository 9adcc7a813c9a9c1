#include "MetricSystem.h"

#include "Events/CommonMetricEventListener.h"
#include "Events/MEKMetricEventListener.h"
#include "Events/MetricEventListener.h"
#include "Events/MetricStat.h"
#include "Events/MetricsLog.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "Events/Vocabulary/TableEventSource.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "applet.h"
#include "base/config.h"
#include "base/qvstring.h"

Qv::Log log_metrics(Qv::log, Qv::PureString("metrics"), Qv::LogNotice);

MetricSystem gMetricSystem;

namespace {

// The key under which the serializer built the object (its path).
Qv::PureString objectKey(const cConfigSerializer& serializer, cObjectPtr object)
{
    const Qv::DynamicArray<cConfigSerializer::sObjectEntry>& objects = serializer.GetObjects();
    for (Qv::s32 i = 0; i < objects.getCount(); ++i)
        if (objects[i].m_Object == object)
            return objects[i].m_Path.view();
    return Qv::PureString("(listener)");
}

} // namespace

MetricSystem::~MetricSystem()
{
    for (Qv::s32 i = 0; i < m_Listeners.getCount(); ++i)
        delete m_Listeners[i];
    m_Listeners.removeAll();
}

void MetricSystem::Init()
{
    // The table play events read the running table game from here on.
    InstallTableEventSource();
    // The listeners written in code are named by the configuration only: the
    // reference keeps their class (and its registration) in the program.
    static_cast<void>(cCommonMetricEventListener::s_ClassRTI.GetName());
    static_cast<void>(cMEKMetricEventListener::s_ClassRTI.GetName());
    // The frame statistics gather from the next frame on.
    InstallMetricStatModules();
    Qv::String fileName;
    fileName.format("%n%n", gApplet.GetGameDataPath(), Qv::PureString(ConfigurationName));
    cGUIDefaultConfigLoader loader;
    Qv::Config* config = nullptr;
    const int result = loader.TryLoadConfig(fileName, config, nullptr);
    if (result != 0 || !config) {
        // No listeners; the session-begin event is fired all the same.
        if (result == 2)
            log_metrics.log_(Qv::LogWarning, "metric system: %n does not parse, no listeners", fileName);
        return;
    }
    cConfigSerializer serializer;
    serializer.Create(*config);
    const Qv::DynamicArray<cObjectPtr>& roots = serializer.GetRoots();
    for (Qv::s32 i = 0; i < roots.getCount(); ++i) {
        cObjectPtr root = roots[i];
        cMetricEventListenerBase* listener = root.Cast<cMetricEventListenerBase>();
        if (!listener) {
            log_metrics.log_(Qv::LogWarning, "metric system: %n: %n is no metric event listener, left out", fileName,
                             objectKey(serializer, root));
            root.Delete();
            continue;
        }
        cMetricEventListener* configured = root.Cast<cMetricEventListener>();
        if (configured && !configured->CheckConfiguration(fileName, objectKey(serializer, root))) {
            root.Delete();
            continue;
        }
        m_Listeners.add(listener);
        listener->PostSerialize();
    }
    loader.ReleaseConfig(*config);
}

void MetricSystem::SessionStart()
{
    cSessionBeginEvent event;
    event.Trigger();
}
