// The page of every audit (Bookings.h).
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/OpMenu/Bookings.h"
#include "CFrond/WYN/OpMenu/GUIDisplay.h"
#include "CFrond/WYN/WYN.h"
#include "base/format.h"

void Booking::Initialize()
{
    GUIFolderElement::Initialize();
    // An audit without a measurement registers nothing beyond its element keys, and without a host
    // interface the step is skipped.
    if (FRInterface::m_Instance && !measurement.View().isEmpty())
        FRInterface::m_Instance->RegisterStringU16(m_Name.View(), measurement.View());
}

FRUcs2 Booking::GetTag()
{
    if (!parent)
        return FRUcs2();
    // The parent's tag stays in a named local because prefix is only a view of it, read again when
    // MenuFormat runs.
    const FRUcs2 parentTag = parent->GetTag();
    const Qv::PureUcs2 prefix = parentTag.View();
    // The index counts from 0 and is padded with zeros: under the parent tag "A", selection 7
    // gives "A07".
    const Qv::fs32 index(parent->GetAct(), 2, Qv::FormatPad::zero);
    return MenuFormat("%n%n", {prefix, index});
}

bool Booking::Enter()
{
    if (auto* host = dynamic_cast<FRTable*>(m_Engine))
        host->auditView = !host->auditView;
    return true;
}

void Booking::Render(GUIDisplay& display)
{
    display.Clear();
    display.TextAt("C", "4", DisplayText(EntryName.View()).View(), true, 0.0f);
    const FRUcs2 place = GetTag();
    // The column right of the place becomes the lowest start of the value. A place 20 dots wide
    // returns 23; a value 110 wide would right-align at 16, so it starts at 23 and scrolls.
    const int column = display.TextAt("L", "16", place.View(), false, 0.0f);
    const Qv::PureString view = AllTimeView() ? Qv::PureString("ALL-TIME") : Qv::PureString("LAST RESET");
    display.TextAt("L", "24", DisplayText(view).View(), false, 0.0f);
    const FRUcs2 value = GetValue();
    // An empty measurement is no key: the value keeps its trailing blank.
    const FRUcs2 unit = measurement.View().isEmpty() ? FRUcs2() : DisplayText(measurement.View());
    const Qv::PureUcs2 valueView = value.View();
    const Qv::PureUcs2 unitView = unit.View();
    display.TextAt("R", "16", MenuFormat("%n %n", {valueView, unitView}).View(), false, static_cast<float>(column));
}
