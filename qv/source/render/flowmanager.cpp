/*
 * Replaces the current FlowObject by the next one in steps. change starts a loader thread that
 * adds and loads the next object's resources, while repeated calls of process drive the rest:
 * loading, loaded, initializing, initialized, uploading, idle. The two threads pass the work back
 * and forth through m_state, guarded by its mutex, with a hand-shake before the object's
 * initialize. A failed or stopped load deletes the new object and leaves the current one in place.
 */
#include "render/flowmanager.h"

#include <utility>

#include "base/syserror.h"
#include "render/bitmaprepository.h"
#include "render/graphicscontext.h"
#include "render/texture.h"
#include "scene/materialrepository.h"

namespace Qv {

// ---------------------------------------------------------------------------
// FlowObject

FlowObject::~FlowObject() = default;

void FlowObject::upload() {}

void FlowObject::postInitialize() {}

void FlowObject::removeFrom() {}

void FlowObject::destroy() {}

bool FlowObject::trapsLoadStops() const
{
    return false;
}

s32 FlowObject::loadStopped(const char*, const char*)
{
    return 1;
}

// ---------------------------------------------------------------------------
// LoadEvents_Uploader

void LoadEvents_Uploader::initialize()
{
    {
        MutexLock lock(m_queueMutex);
        m_pending.removeAll();
    }
    setCancel(false);
}

// Holds the loader back while bitmaps fill main memory. The wait ends when uploadTextures, called
// from process, has freed enough or the load is cancelled; the mutex is released during the sleep
// so that the freeing can go on.
void LoadEvents_Uploader::onTextureLoadBegin(s32)
{
    for (;;) {
        s32 size;
        {
            MutexLock lock(m_memoryMutex);
            size = bitmapRepository.sizeInMainMemory();
        }
        if (size < m_mainMemoryLimit || isCancelled())
            return;
        sleep(m_pollInterval);
    }
}

void LoadEvents_Uploader::onTextureLoadFinished(s32 textureId)
{
    if (m_mainMemoryLimit == noMemoryLimit)
        return;
    MutexLock lock(m_queueMutex);
    m_pending.add(textureId);
}

void LoadEvents_Uploader::uploadTextures(StaticArray<GraphicsContext*> contexts)
{
    for (;;) {
        s32 id;
        {
            // The lock covers just the taking of one id, so the loader can go on queueing during
            // an upload; the newest id comes first.
            MutexLock lock(m_queueMutex);
            if (m_pending.isEmpty())
                return;
            id = m_pending.last();
            m_pending.chop(m_pending.getCount() - 1);
        }
        bitmapRepository.updateBitmapManagers();
        Texture* texture = bitmapRepository.texture(id);
        if (!texture)
            continue;
        for (GraphicsContext* context : contexts)
            texture->upload(*context, false);
        // Listed once: the change that replaces this object removes the
        // texture once from every context.
        m_uploaded.add(id);
        // This is the mutex under which onTextureLoadBegin reads the size, so the loader does not
        // read it in the middle of the freeing.
        MutexLock lock(m_memoryMutex);
        texture->freeFromMainMemory();
    }
}

// ---------------------------------------------------------------------------
// FlowManager

FlowManager::FlowManager()
{
    pthread_mutex_init(&m_handShakeMutex, nullptr);
    pthread_cond_init(&m_handShakeCondition, nullptr);
}

FlowManager::~FlowManager()
{
    if (m_thread.isRunning()) {
        // A loader still at work would outlive the manager: ask it to stop
        // and, should it come to wait for the hand-shake, let it finish.
        stopChange();
        giveHandShake();
    }
    m_thread.join();
    pthread_cond_destroy(&m_handShakeCondition);
    pthread_mutex_destroy(&m_handShakeMutex);
}

void FlowManager::addGraphicsContext(GraphicsContext& context)
{
    fatalUnless(m_contextCount < maxContexts, "flow manager: more than four graphics contexts");
    m_contexts[m_contextCount++] = &context;
    // Both repositories need the context because finishChange swaps their contents.
    m_uploading.addGraphicsContext(context);
    m_currentResources.addGraphicsContext(context);
}

void FlowManager::removeAllGraphicsContexts()
{
    for (GraphicsContext*& c : m_contexts)
        c = nullptr;
    m_contextCount = 0;
    m_uploading.removeAllGraphicsContexts();
    m_currentResources.removeAllGraphicsContexts();
}

s32 FlowManager::getState() const
{
    MutexLock lock(m_stateMutex);
    return m_state;
}

void FlowManager::setState(s32 state)
{
    MutexLock lock(m_stateMutex);
    m_state = state;
}

bool FlowManager::isChanging() const
{
    return m_next != nullptr || getState() != State_Idle;
}

// Takes ownership of next, which must come from new, as it is deleted when the change is abandoned
// or the object is replaced. Needs an idle manager, since m_next and the loader thread serve one
// change at a time.
void FlowManager::change(FlowObject& next)
{
    m_next = &next;
    m_loadEvents.initialize();
    // The textures uploaded early for the object that is current now; the
    // events start the new change with an empty list.
    m_previousTextures.removeAll();
    std::swap(m_previousTextures, m_loadEvents.m_uploaded);
    // Loading from here on, so that no process call between now and the
    // loader's start reports an idle manager.
    setState(State_Loading);
    if (!m_thread.create(&FlowManager::loaderRoutine, this))
        fatalStop("flow manager: the loader thread cannot be started");
}

void FlowManager::loaderRoutine(void* manager)
{
    static_cast<FlowManager*>(manager)->load();
}

void FlowManager::load()
{
    if (!m_next->trapsLoadStops()) {
        loadSteps();
        return;
    }
    try {
        const FatalStopTrap trap;
        loadSteps();
    } catch (const StoppedUnderTrap& stopped) {
        const s32 code = m_next->loadStopped(stopped.reason, stopped.file);
        bitmapRepository.dropUnloaded();
        MutexLock lock(m_stateMutex);
        // The failure code is kept nonzero, since addTo uses 0 for success. Code and state change
        // under one lock, so whoever sees State_Failed there also finds its code.
        m_failureCode = code != 0 ? code : 1;
        m_state = State_Failed;
    }
}

void FlowManager::loadSteps()
{
    setState(State_Loading);
    const s32 result = m_next->addTo(m_loadRepository);
    if (result != 0) {
        MutexLock lock(m_stateMutex);
        m_failureCode = result;
        m_state = State_Failed;
        return;
    }
    if (m_loadEvents.isCancelled()) {
        setState(State_Stopped);
        return;
    }
    m_loadRepository.load_(&m_loadEvents, false);
    bitmapRepository.loadTextures_(&m_loadEvents, false);
    {
        const bool stopped = m_loadEvents.isCancelled();
        MutexLock lock(m_stateMutex);
        if (stopped) {
            m_state = State_Stopped;
            return;
        }
        m_state = State_Loaded;
    }
    pthread_mutex_lock(&m_handShakeMutex);
    // The flag covers a signal that comes before the wait as well as a spurious wake-up; it is
    // cleared below for the next change.
    while (!m_handShake)
        pthread_cond_wait(&m_handShakeCondition, &m_handShakeMutex);
    m_handShake = false;
    pthread_mutex_unlock(&m_handShakeMutex);

    // Runs on the loader thread; process leaves m_uploading alone until it has seen
    // State_Initialized and joined this thread.
    m_next->initialize(m_uploading);
    setState(State_Initialized);
}

void FlowManager::updateManagers()
{
    bitmapRepository.updateBitmapManagers();
    materialRepository.updateMaterialManagers();
}

void FlowManager::giveHandShake()
{
    pthread_mutex_lock(&m_handShakeMutex);
    m_handShake = true;
    pthread_cond_signal(&m_handShakeCondition);
    pthread_mutex_unlock(&m_handShakeMutex);
}

s32 FlowManager::process()
{
    switch (getState()) {
    case State_Idle:
        return Result_Idle;
    case State_Loading:
        m_loadEvents.uploadTextures(StaticArray<GraphicsContext*>(m_contexts, m_contextCount));
        return Result_Changing;
    case State_Failed:
        abandonChange();
        return Result_Failed;
    case State_Stopped:
        abandonChange();
        return Result_Stopped;
    case State_Loaded:
        // The managers grow before the loader's initialize may add to them.
        updateManagers();
        // The state has to change before the hand-shake: the loader could otherwise set
        // State_Initialized first, and overwriting that with State_Initializing would leave
        // process reporting a change that never ends.
        setState(State_Initializing);
        giveHandShake();
        return Result_Changing;
    case State_Initializing:
        return Result_Changing;
    case State_Initialized:
        m_thread.join();
        setState(State_Uploading);
        updateManagers();
        return Result_Changing;
    case State_Uploading:
        return finishChange();
    default:
        fatalStop("flow manager: unknown state");
    }
}

void FlowManager::abandonChange()
{
    // Joined first, so that the loader has ended before m_next is deleted and the thread can be
    // started again.
    m_thread.join();
    // What the object's addTo registered was never loaded: it must not
    // reach the next change's load (it goes with the object).
    m_loadRepository.removeAll();
    if (m_next) {
        m_next->destroy();
        delete m_next;
        m_next = nullptr;
    }
    setState(State_Idle);
}

void FlowManager::endCurrent()
{
    // Also the first half of finishing a change, on the object it replaces.
    for (s32 i = 0; i < m_contextCount; ++i)
        m_contexts[i]->unbind();
    m_currentResources.removeFrom(UploadRepository::noLimit);
    if (m_current) {
        m_current->removeFrom();
        m_current->destroy();
        delete m_current;
        m_current = nullptr;
    }
}

s32 FlowManager::finishChange()
{
    // A result of 0 means the uploading is not finished, so the next process call continues it;
    // until then the old object stays current.
    if (m_uploading.upload(m_uploadBudget, m_freeAfterUpload) == 0)
        return Result_Changing;
    endCurrent();
    m_current = m_next;
    m_next = nullptr;
    for (s32 id : m_previousTextures) {
        Texture* texture = bitmapRepository.texture(id);
        if (!texture)
            continue;
        for (s32 j = 0; j < m_contextCount; ++j)
            texture->removeFrom(*m_contexts[j]);
    }
    m_previousTextures.removeAll();
    materialRepository.cleanup();
    bitmapRepository.cleanup();
    m_current->upload();
    m_current->postInitialize();
    updateManagers();
    // A second pass without the budget, so that whatever the object's upload and postInitialize
    // left in m_uploading is handled before the change is reported.
    m_uploading.upload(UploadRepository::noLimit, m_freeAfterUpload);
    // m_currentResources becomes the new object's list, which the next endCurrent removes; the old
    // list ends up in m_uploading and is emptied for the next change.
    m_uploading.swap(m_currentResources);
    m_uploading.removeAllResources();
    // Set last, so that isChanging stays true through the object's upload and postInitialize
    // although m_next is already null.
    setState(State_Idle);
    return Result_Changed;
}

} // namespace Qv
