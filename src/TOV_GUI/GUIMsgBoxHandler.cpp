/*
 * Queues message boxes and shows at most one at a time on each channel. An instance passes through
 * the shared handler to its channel, which either activates it on a layer that offers its
 * interface or lines it up by priority, the lowest number first. Leaving takes two steps:
 * deactivation asks the layer to take the box away, and the channel's work step drops it and
 * brings up the next only once the layer is no longer visible. The outcome is told through the
 * instance's result, open and held marks.
 */
#include "TOV_GUI/GUIMsgBoxHandler.h"

#include "GUI/GUI.h"

RTI_DEFINE_ABSTRACT_CLASS(cGUIMsgBoxHandlerInterface)
void cGUIMsgBoxHandlerInterface::InitClass(cClassRTIBase*, cGUIMsgBoxHandlerInterface*) {}

cGUIMsgBoxInstance::cGUIMsgBoxInstance(Qv::s8 channel, cClassRTIBase* handlerInterface)
    : m_Channel(channel), m_HandlerInterface(handlerInterface)
{
}

cGUIMsgBoxInstance::~cGUIMsgBoxInstance() = default;

void cGUIMsgBoxInstance::Open()
{
    cGUIMsgBoxHandler::Get()->OpenMsgBox(this, m_Channel);
}

void cGUIMsgBoxInstance::Close()
{
    cGUIMsgBoxHandler::Get()->CloseMsgBox(this);
}

cGUIMsgBoxHandlerInstance::cGUIMsgBoxHandlerInstance() : PlatformLib::Process("cGUIMsgBoxHandlerInstance", true) {}

cGUIMsgBoxHandlerInstance::~cGUIMsgBoxHandlerInstance() = default;

void cGUIMsgBoxHandlerInstance::OpenMsgBox(cGUIMsgBoxInstance* instance)
{
    if (!instance)
        return;
    // A channel that is not working would not show the box, so it ends at once and the caller sees
    // a closed result.
    if (GetState() != PlatformLib::eProcessState::Work) {
        instance->m_Result = cGUIMsgBoxInstance::ResultClosed;
        return;
    }
    instance->m_Open = true;
    if (!m_Shown) {
        ActivateInstance(instance);
        return;
    }
    // Queued before comparing, so the queue's head is the most urgent waiting box, not always the
    // newcomer. Against a shown 5, a lone newcomer of 6 waits; one of 5 pre-empts, and the shown
    // box is queued behind it.
    Enqueue(instance);
    cGUIMsgBoxInstance* shown = m_Shown.Get();
    // A tie pre-empts: the newcomer of equal priority takes the screen unless
    // the shown one forbids it or is already on its way out.
    if (shown->m_Priority < m_Queue[0]->m_Priority)
        return;
    if (shown->m_Result == cGUIMsgBoxInstance::ResultNone && !(shown->m_Flags & cGUIMsgBoxInstance::FlagNoPreemption)) {
        shown->m_Result = cGUIMsgBoxInstance::ResultPreempted;
        DeactivateInstance();
    }
}

void cGUIMsgBoxHandlerInstance::CloseMsgBox(cGUIMsgBoxInstance* instance)
{
    if (!instance)
        return;
    instance->m_Open = false;
    // Must come before DeactivateInstance, which would put a box still marked as pre-empted back
    // in the queue. A result already chosen is kept.
    if (instance->m_Result == cGUIMsgBoxInstance::ResultNone || instance->m_Result == cGUIMsgBoxInstance::ResultPreempted)
        instance->m_Result = cGUIMsgBoxInstance::ResultClosed;
    for (int i = 0; i < m_Queue.getCount(); ++i) {
        if (m_Queue[i].Get() == instance) {
            m_Queue.removeAt(i);
            break;
        }
    }
    if (instance == m_Shown.Get())
        DeactivateInstance();
}

// Keeps the queue in ascending priority; equal priorities keep their arrival
// order, so a run repeats exactly.
void cGUIMsgBoxHandlerInstance::Enqueue(cGUIMsgBoxInstance* instance)
{
    // Searched from the back past strictly greater priorities: 3 into 1, 3, 3, 5 lands at index 3,
    // between the last 3 and the 5.
    int at = m_Queue.getCount();
    while (at > 0 && cGUIMsgBoxInstance::ByPriority::compare(m_Queue[at - 1].Get(), instance) > 0)
        --at;
    m_Queue.addAt(at, PlatformLib::RCOReference<cGUIMsgBoxInstance>(instance));
}

void cGUIMsgBoxHandlerInstance::ActivateInstance(cGUIMsgBoxInstance* instance)
{
    m_Shown = instance;
    instance->m_Result = cGUIMsgBoxInstance::ResultNone;
    instance->m_Held = true;
    m_Shower = nullptr;
    m_Shower = cGUIMsgBoxHandler::FindShower(instance->m_HandlerInterface);
    if (!m_Shower) {
        // Nothing can show it: it ends at once without a choice.
        instance->m_Result = cGUIMsgBoxInstance::ResultClosed;
        DropShown();
        return;
    }
    m_Shower->ActivateInstance(instance);
}

// Only starts the leaving: m_Shown stays set, so no other box is activated until OnWork drops this
// one. A pre-empted box goes back to the queue and stays open.
void cGUIMsgBoxHandlerInstance::DeactivateInstance()
{
    cGUIMsgBoxInstance* shown = m_Shown.Get();
    if (!shown)
        return;
    if (shown->m_Result == cGUIMsgBoxInstance::ResultPreempted)
        Enqueue(shown);
    else
        shown->m_Open = false;
    if (m_Shower)
        m_Shower->DeactivateInstance(shown);
}

void cGUIMsgBoxHandlerInstance::DropShown()
{
    if (cGUIMsgBoxInstance* shown = m_Shown.Get()) {
        // A pre-empted box is waiting in the queue again, so it keeps its open mark and result.
        if (shown->m_Result != cGUIMsgBoxInstance::ResultPreempted) {
            shown->m_Open = false;
            if (shown->m_Result == cGUIMsgBoxInstance::ResultNone)
                shown->m_Result = cGUIMsgBoxInstance::ResultClosed;
        }
        shown->m_Held = false;
    }
    m_Shown = nullptr;
    m_Shower = nullptr;
}

bool cGUIMsgBoxHandlerInstance::OnWork(double)
{
    // The loop only repeats when an instance finds no layer and ends at once.
    while (m_Shown || !m_Queue.isEmpty()) {
        if (m_Shown) {
            if (m_Shower && m_Shower->IsVisible())
                return false;
            DropShown();
        }
        if (m_Queue.isEmpty())
            break;
        // A reference of its own keeps the box alive once the queue's entry is gone.
        PlatformLib::RCOReference<cGUIMsgBoxInstance> next = m_Queue[0];
        m_Queue.removeAt(0);
        ActivateInstance(next.Get());
    }
    return false;
}

bool cGUIMsgBoxHandlerInstance::OnCancel(double dt)
{
    return OnStop(dt);
}

bool cGUIMsgBoxHandlerInstance::OnStop(double)
{
    if (cGUIMsgBoxInstance* shown = m_Shown.Get())
        shown->m_Result = cGUIMsgBoxInstance::ResultClosed;
    if (m_Shown)
        m_Shown->m_Held = false;
    m_Shown = nullptr;
    m_Shower = nullptr;
    return true;
}

cGUIMsgBoxHandler::cGUIMsgBoxHandler()
{
    for (auto& channel : m_Channels)
        channel = new cGUIMsgBoxHandlerInstance();
}

cGUIMsgBoxHandler::~cGUIMsgBoxHandler()
{
    for (int i = cGUIMsgBoxInstance::ChannelCount - 1; i >= 0; --i)
        m_Channels[i] = nullptr;
}

// Takes the first layer in the GUI root's order whose class offers the interface; null when none
// does.
cGUIMsgBoxHandlerInterface* cGUIMsgBoxHandler::FindShower(cClassRTIBase* handlerInterface)
{
    if (!handlerInterface)
        return nullptr;
    const GUI::cGUI::LayerList& layers = GUI::gGUI.GetLayers();
    for (int i = 0; i < layers.getCount(); ++i) {
        GUI::cGUILayer* layer = layers[i].get();
        if (!layer)
            continue;
        const cObjectPtr object(layer, layer->GetClass());
        const cObjectPtr offered = object.GetInterface(handlerInterface);
        if (offered.m_Object)
            return static_cast<cGUIMsgBoxHandlerInterface*>(offered.m_Object);
    }
    return nullptr;
}

void cGUIMsgBoxHandler::OpenMsgBox(cGUIMsgBoxInstance* instance, int channel)
{
    if (!instance)
        return;
    if (channel < 0 || channel >= cGUIMsgBoxInstance::ChannelCount) {
        instance->m_Result = cGUIMsgBoxInstance::ResultClosed;
        return;
    }
    m_Channels[channel]->OpenMsgBox(instance);
}

void cGUIMsgBoxHandler::CloseMsgBox(cGUIMsgBoxInstance* instance)
{
    // The instance is not asked for its channel: where it is neither shown nor queued, the call
    // only repeats the marks already set.
    for (auto& channel : m_Channels)
        channel->CloseMsgBox(instance);
}

bool cGUIMsgBoxHandler::IsActive() const
{
    return GetActiveInstanceNum() > 0;
}

// Counts boxes on their way out as well, as they stay in m_Shown until dropped; queued ones do not
// count.
int cGUIMsgBoxHandler::GetActiveInstanceNum() const
{
    int count = 0;
    for (const auto& channel : m_Channels)
        if (channel->GetShownInstance())
            ++count;
    return count;
}

cGUIMsgBoxHandlerInstance* cGUIMsgBoxHandler::GetChannel(int channel) const
{
    if (channel < 0 || channel >= cGUIMsgBoxInstance::ChannelCount)
        return nullptr;
    return m_Channels[channel].Get();
}

cGUIMsgBoxHandlerInterface::~cGUIMsgBoxHandlerInterface()
{
    // A dying layer takes itself out of the channels, which would otherwise keep a dangling
    // pointer. The handler is only looked up, not created just for this.
    if (cGUIMsgBoxHandler* handler = cGUIMsgBoxHandler::GetIfCreated())
        for (int i = 0; i < cGUIMsgBoxInstance::ChannelCount; ++i)
            if (cGUIMsgBoxHandlerInstance* channel = handler->GetChannel(i))
                channel->ForgetShower(this);
}

bool cGUIMsgBoxHandler::IsAnyActive()
{
    const cGUIMsgBoxHandler* handler = GetIfCreated();
    return handler && handler->IsActive();
}
