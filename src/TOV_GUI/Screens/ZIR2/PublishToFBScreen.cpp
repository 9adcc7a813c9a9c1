#include "TOV_GUI/Screens/ZIR2/PublishToFBScreen.h"

#include "GUI/Components/LabelComponents.h"

namespace {

cPublishToFBScreen::KeyboardFactory s_KeyboardFactory = nullptr;

} // namespace

RTI_DEFINE_CLASS(cPublishToFBScreen)
void cPublishToFBScreen::InitClass(cClassRTIBase* rti, cPublishToFBScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
}

void cPublishToFBScreen::SetKeyboardFactory(KeyboardFactory factory) { s_KeyboardFactory = factory; }
cPublishToFBScreen::KeyboardFactory cPublishToFBScreen::GetKeyboardFactory() { return s_KeyboardFactory; }

cPublishToFBScreen::cPublishToFBScreen() : m_ButtonTarget(this, &cPublishToFBScreen::OnClicked) {}
cPublishToFBScreen::~cPublishToFBScreen() = default;

void cPublishToFBScreen::OnInitialize(Qv::LoadRepository& repository) { cDelayedActivationScreen::OnInitialize(repository); }
void cPublishToFBScreen::SetupNodes() {}
void cPublishToFBScreen::StartActivation() {}
void cPublishToFBScreen::OnUpdate(float) {}
void cPublishToFBScreen::Deactivate(int param) { cDelayedActivationScreen::Deactivate(param); }
bool cPublishToFBScreen::OnDeactivate(float dt) { return cDelayedActivationScreen::OnDeactivate(dt); }
void cPublishToFBScreen::Deactivated() { cDelayedActivationScreen::Deactivated(); }
bool cPublishToFBScreen::OnButtonEvent(GUI::sButtonEventData&) { return false; }
void cPublishToFBScreen::OnClicked(int) {}
void cPublishToFBScreen::CreateStoryText() {}
void cPublishToFBScreen::SetupPreview() {}
int cPublishToFBScreen::VariantOfDraw(int draw, int count) { return 1; }
Qv::EmbeddedString<64> cPublishToFBScreen::PostKey(int& kind) { return Qv::EmbeddedString<64>(); }
void cPublishToFBScreen::SetPlayerName(const Qv::PureUcs2&) {}
void cPublishToFBScreen::UseOnlineNameIfEmpty() {}
void cPublishToFBScreen::PlayPressSound() const {}
void cPublishToFBScreen::PlayAnimClip(int) {}
void cPublishToFBScreen::ReadyAfterPrepare() {}
