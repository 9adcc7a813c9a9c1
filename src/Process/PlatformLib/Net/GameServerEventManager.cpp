/*
 * Keeps a list of event handlers and passes each incoming event to those whose id matches. Handler
 * and manager point at each other, so whichever is destroyed first clears the link on the other
 * side. Removal during a hand-out only empties the place, and the list is compacted once the
 * outermost hand-out ends.
 */
#include "Process/PlatformLib/Net/GameServerEventManager.h"

namespace PlatformLib {

GameServerEventHandler::~GameServerEventHandler()
{
    if (m_Manager)
        m_Manager->RemoveHandler(this);
}

GameServerEventManager::GameServerEventManager(GameServerConnection* connection)
    : GameServerChannel(connection, ChannelID, Qv::PureString("GameServerEventManager"))
{
}

GameServerEventManager::~GameServerEventManager()
{
    // Handlers may outlive the manager. Without this their destructors would call RemoveHandler on
    // a destroyed object.
    for (GameServerEventHandler* handler : m_Handlers)
        if (handler)
            handler->m_Manager = nullptr;
    m_Handlers.removeAll();
}

void GameServerEventManager::AddHandler(GameServerEventHandler* handler)
{
    if (!handler)
        return;
    // This also covers a handler already in this list: it is taken out first, so it never stands
    // there twice.
    if (handler->m_Manager)
        handler->m_Manager->RemoveHandler(handler);
    handler->m_Manager = this;
    m_Handlers.add(handler);
}

bool GameServerEventManager::RemoveHandler(GameServerEventHandler* handler)
{
    for (Qv::s32 i = 0; i < m_Handlers.getCount(); ++i) {
        if (m_Handlers[i] != handler)
            continue;
        handler->m_Manager = nullptr;
        if (m_Dispatching > 0) {
            // The hand-out walks the list by index: the place stays empty
            // until it is over, so no other handler is skipped.
            m_Handlers[i] = nullptr;
            m_HasGaps = true;
        } else {
            m_Handlers.removeAt(i);
        }
        return true;
    }
    return false;
}

int GameServerEventManager::GetHandlerCount() const
{
    int count = 0;
    for (const GameServerEventHandler* handler : m_Handlers)
        count += handler ? 1 : 0;
    return count;
}

void GameServerEventManager::Compact()
{
    // Walking from the end keeps the indexes still to be visited valid after a removal.
    for (Qv::s32 i = m_Handlers.getCount() - 1; i >= 0; --i)
        if (!m_Handlers[i])
            m_Handlers.removeAt(i);
    m_HasGaps = false;
}

void GameServerEventManager::OnDataReceived(ReadBuffer& in)
{
    if (in.GetRemaining() < 1)
        return;
    const Qv::u8 id = in.ReadUInt8();
    ++m_Dispatching;
    // The count is read again after every call: handlers added meanwhile
    // are reached in this pass.
    for (Qv::s32 i = 0; i < m_Handlers.getCount(); ++i) {
        GameServerEventHandler* handler = m_Handlers[i];
        if (handler && handler->GetEventID() == id)
            handler->OnDataReceived(in);
    }
    // A handler may cause a nested hand-out. The inner one brings the depth from 2 to 1 and leaves
    // the gaps, because the outer loop still holds an index into the list.
    if (--m_Dispatching == 0 && m_HasGaps)
        Compact();
}

} // namespace PlatformLib
