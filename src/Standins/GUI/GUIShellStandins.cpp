#include "Standins/GUI/GUIShellStandins.h"


namespace {
int gSkinUpdates = 0;
}

void guiSkinUpdateMaterials(Qv::Fp::Model*, bool) { ++gSkinUpdates; }
int guiSkinUpdateMaterialsCalls() { return gSkinUpdates; }

int cScreenOrientationChangedEvent::s_TriggerCount = 0;
int cScreenOrientationChangedEvent::s_LastOrientation = 0;

void cScreenOrientationChangedEvent::Trigger()
{
    ++s_TriggerCount;
    s_LastOrientation = m_Orientation;
}

cTOVGUIParamHolder::cTOVGUIParamHolder() : m_Path("gui/") { m_KeyRoot.AddHandler(&m_FocusDispatcher, true); }

void cTOVGUIParamHolder::SetDataPath(const Qv::PureString& path) { m_Path = path; }

void cTOVGUIParamHolder::SetDisplay(int width, int height, Qv::GraphicsContext* context, Qv::Graphics* graphics)
{
    m_Width = width;
    m_Height = height;
    m_Context = context;
    m_Graphics = graphics;
}

void cTOVGUIParamHolder::SetRepositories(Qv::LoadRepository* load, Qv::UploadRepository* upload)
{
    m_Load = load;
    m_Upload = upload;
}

Qv::PureUcs2 cTOVGUIParamHolder::GetText(const Qv::PureString& key) const
{
    // No string table behind the stand-in: the key itself.
    Qv::Ucs2& text = const_cast<Qv::Ucs2&>(m_Text);
    text.set(key.chars(), key.length());
    return text;
}
