#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"

SingleResultLBDesc::SingleResultLBDesc() = default;
SingleResultLBDesc::~SingleResultLBDesc() = default;

void SingleResultLBDesc::SetScoreboard(int) {}
bool SingleResultLBDesc::CheckLB(int, Qv::s64, Qv::s64) { return false; }
void SingleResultLBDesc::FinishPlaceChange() {}
void SingleResultLBDesc::MoveRow(int, float) {}
void SingleResultLBDesc::Hide() {}
void SingleResultLBDesc::Show() {}
void SingleResultLBDesc::AddEntry(const sEntry&, int) {}
void SingleResultLBDesc::Reset() {}
int SingleResultLBDesc::GetDataSize() { return m_EntryCount; }
int SingleResultLBDesc::Initialize(GUI::cGUIComponentGroup*, GUI::cGUITouchHandler*, cGUIQVMovieNodeOwner*) { return 0; }
int SingleResultLBDesc::OnMovieChanged(GUI::cGUIComponentGroup*, GUI::cGUITouchHandler*, cGUIQVMovieNodeOwner*)
{
    return 0;
}
void SingleResultLBDesc::SetupRow(GUI::cGUIComponentGroup*, int, int, bool) {}
void SingleResultLBDesc::PostUpdate() {}
const SingleResultLBDesc::sEntry* SingleResultLBDesc::GetEntry(int index) const
{
    return index >= 0 && index < m_EntryCount ? &m_Entries[index] : nullptr;
}
const cGUIQVMovieNodeOwner* SingleResultLBDesc::GetRowNode(int, int) const { return nullptr; }
void SingleResultLBDesc::ClearEntries() {}
void SingleResultLBDesc::Rebuild(int) {}
