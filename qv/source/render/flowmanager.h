#pragma once
// The flow manager: changing from one flow object to the next without
// stopping the frame loop.
//
// An application is a sequence of flow objects (start-up, splash, menu,
// table), exactly one of them current. change hands the manager the next
// one; a loader thread then runs its addTo (it registers and reads its
// files), the load repository's loads and the texture loads. After a
// hand-shake with the main thread, which first grows every context's bitmap
// and material managers, the loader runs the next object's initialize, which
// builds the object and lists its graphics resources in an upload
// repository. Meanwhile the main thread keeps processing and drawing the
// current object and calls process once per frame; once the next object is
// initialized, process uploads its resources in slices of at most one budget
// (1.0 s) per frame, then removes the old object's resources from every
// context, destroys the old object and makes the new one current.
//
// process results: 0 idle, 1 a change is under way, 2 the change finished
// (the new object is current), 3 the change failed (the next object's addTo
// returned the failure code, see getFailureCode), 4 the change was stopped
// (stopChange; the old object stays current).
//
// Threads: the loader thread runs addTo, the loads, initialize and the load
// events' callbacks; everything else, and all OpenGL work, runs on the main
// thread. The state is written by both under the state mutex.
#include <pthread.h>

#include "base/bigtime.h"
#include "base/dynamicarray.h"
#include "base/loadable.h"
#include "base/loadrepository.h"
#include "base/mutex.h"
#include "base/staticarray.h"
#include "base/thread.h"
#include "render/uploadrepository.h"

namespace Qv {

class GraphicsContext;

// One stage of the application. The manager owns the object from change on.
class FlowObject {
public:
    virtual ~FlowObject();
    // Loader thread: registers and loads what the object needs; 0 on
    // success, any other value is a failure code.
    virtual s32 addTo(LoadRepository& repository) = 0;
    // Loader thread, after the hand-shake: builds the object and adds its
    // graphics resources to the repository.
    virtual void initialize(UploadRepository& repository) = 0;
    // Main thread, once the resources are on every context; nothing here.
    virtual void upload();
    // Main thread, right after upload; nothing here.
    virtual void postInitialize();
    // Main thread, when the object stops being current; nothing here.
    virtual void removeFrom();
    // Main thread, before the object is deleted; nothing here.
    virtual void destroy();
    // Whether the object's load (addTo, the loads, initialize) reads content
    // from outside the program, whose damage must not end the process: the
    // loader then runs it under a fatal-stop trap. False here.
    virtual bool trapsLoadStops() const;
    // Loader thread: a fatal stop of the trapped load ended it with the
    // reason, while it read the file (empty when not known); the object
    // keeps what it needs to say and gives the failure code (not 0) the
    // change fails with. The load's half-made state goes with the object
    // (destroy, then delete). 1 here.
    virtual s32 loadStopped(const char* reason, const char* file);
};

// The load events of a flow change: with a main-memory limit, textures are
// uploaded as soon as they are loaded and their pixels freed, and the loader
// waits before each texture while the loaded pixels reach the limit.
class LoadEvents_Uploader : public LoadEvents {
public:
    // The limit that means none.
    static constexpr s32 noMemoryLimit = 0x7FFFFFFF;

    LoadEvents_Uploader() = default;

    // Empties the pending list and clears the stop flag.
    void initialize();
    // Loader thread: waits (a poll interval at a time) while the bitmap
    // repository's pixels are not below the limit and no stop is asked.
    void onTextureLoadBegin(s32 textureId) override;
    // Loader thread: with a limit, the texture waits for its upload.
    void onTextureLoadFinished(s32 textureId) override;
    // Main thread: uploads the pending textures (newest first) to every
    // context, lists them as uploaded and frees their pixels.
    void uploadTextures(StaticArray<GraphicsContext*> contexts);

    void setMainMemoryLimit(s32 bytes) { m_mainMemoryLimit = bytes; }
    s32 getMainMemoryLimit() const { return m_mainMemoryLimit; }

    Mutex m_queueMutex;
    Mutex m_memoryMutex;
    // Finished loads not yet uploaded.
    DynamicArray<s32> m_pending;
    BigTime m_pollInterval = BigTime(0x6000);
    s32 m_mainMemoryLimit = noMemoryLimit;
    // The textures uploaded early, each once.
    DynamicArray<s32> m_uploaded;
};

class FlowManager {
public:
    static constexpr s32 maxContexts = 4;

    enum State : s32 {
        State_Idle = 0,
        State_Loading = 1,
        State_Failed = 2,
        State_Stopped = 3,
        State_Loaded = 4,
        State_Initializing = 5,
        State_Initialized = 6,
        State_Uploading = 7,
    };

    enum Result : s32 {
        Result_Idle = 0,
        Result_Changing = 1,
        Result_Changed = 2,
        Result_Failed = 3,
        Result_Stopped = 4,
    };

    // State 0, no contexts, no flow objects, a budget of 1.0 s, resources
    // freed from main memory after their upload.
    FlowManager();
    // Waits for a loader that still runs (asking it to stop first); deletes
    // no flow object.
    ~FlowManager();
    FlowManager(const FlowManager&) = delete;
    FlowManager& operator=(const FlowManager&) = delete;

    // Appends the context to the manager's and both repositories' lists; a
    // fifth is the orderly stop.
    void addGraphicsContext(GraphicsContext& context);
    void removeAllGraphicsContexts();

    // Starts a change to next, whose ownership passes to the manager. No
    // change may be under way (isChanging false).
    void change(FlowObject& next);
    // Once per frame on the main thread; see the results above.
    s32 process();
    // True from change until the process call that returns 2, 3 or 4.
    bool isChanging() const;
    bool isLoadThreadActive() const { return m_thread.isRunning(); }
    // Asks the loader to stop at its next check (after addTo, after the
    // loads); once initialize has begun the change runs to its end.
    void stopChange() { m_loadEvents.setCancel(true); }

    s32 getState() const;
    // The code of the last failed addTo (0 until one failed).
    s32 getFailureCode() const { return m_failureCode; }
    FlowObject* getCurrent() const { return m_current; }
    // Main thread, no change under way (the end of the application): the
    // current object leaves as a change would let it go (its resources off
    // every context, removeFrom, destroy, deleted) and none is current.
    void endCurrent();
    FlowObject* getNext() const { return m_next; }
    void setUploadBudget(SmallTime budget) { m_uploadBudget = budget; }
    SmallTime getUploadBudget() const { return m_uploadBudget; }
    void setFreeAfterUpload(bool on) { m_freeAfterUpload = on; }
    LoadEvents_Uploader& getLoadEvents() { return m_loadEvents; }
    LoadRepository& getLoadRepository() { return m_loadRepository; }
    // The resources of the object being loaded, and of the current one.
    const UploadRepository& getUploadingRepository() const { return m_uploading; }
    const UploadRepository& getCurrentRepository() const { return m_currentResources; }

private:
    static void loaderRoutine(void* manager);
    void load();
    void loadSteps();
    void setState(s32 state);
    void updateManagers();
    void giveHandShake();
    // The loader has ended without a new object: the next one goes.
    void abandonChange();
    s32 finishChange();

    GraphicsContext* m_contexts[maxContexts] = {};
    s32 m_contextCount = 0;
    s32 m_state = State_Idle;
    mutable Mutex m_stateMutex;
    pthread_mutex_t m_handShakeMutex;
    pthread_cond_t m_handShakeCondition;
    bool m_handShake = false;
    LoadEvents_Uploader m_loadEvents;
    Thread m_thread;
    LoadRepository m_loadRepository;
    UploadRepository m_uploading;
    UploadRepository m_currentResources;
    SmallTime m_uploadBudget = SmallTime(SmallTime::ONE_SECOND);
    s32 m_failureCode = 0;
    bool m_freeAfterUpload = true;
    DynamicArray<s32> m_previousTextures;
    FlowObject* m_current = nullptr;
    FlowObject* m_next = nullptr;
};

} // namespace Qv
