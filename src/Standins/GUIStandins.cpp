#include "Standins/GUIStandins.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"
#include "base/qvstring.h"

cGUIPauseMenuObject* cGUIPauseMenuObject::s_Current = nullptr;

void cGUIPauseMenuObject::CreateFrom(const Qv::PureString& configName)
{
    Qv::String text("cGUIPauseMenuObject::CreateFrom ");
    text += configName;
    Standins::recordCall(text);
}

void cGUIPauseMenuObject::addTo(Qv::LoadRepository&)
{
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::addTo"));
}

void cGUIPauseMenuObject::initialize()
{
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::initialize"));
}

void cGUIPauseMenuObject::postInitialize()
{
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::postInitialize"));
}

void cGUIPauseMenuObject::removeFrom()
{
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::removeFrom"));
}

void cGUIPauseMenuObject::destroy()
{
    destroyLayers();
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::destroy"));
}

void cGUIPauseMenuObject::AddGUILayer(cMetaGameInfoLayer* layer)
{
    m_Layers.add(layer);
    Qv::String text;
    text.format(Qv::PureString("cGUIPauseMenuObject::AddGUILayer %n %n"), Qv::PureString(layer->m_Name),
                Qv::fs32(layer->m_Slot));
    Standins::recordCall(text);
}

void cGUIPauseMenuObject::destroyLayers()
{
    m_Layers.deleteAll();
    m_Layers.removeAll();
}

void cGUIPauseMenuObject::OnResolutionChanged()
{
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::OnResolutionChanged"));
}

void cGUIPauseMenuObject::SetNotify(const Qv::PureUcs2& text)
{
    m_Notify = text;
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::SetNotify"));
}

void cGUIPauseMenuObject::OnResetTable()
{
    ++m_Resets;
    Standins::recordCall(Qv::PureString("cGUIPauseMenuObject::OnResetTable"));
}
