/*
 * Answers the settings handler's calls by passing a fixed text for each to the shared call record.
 * The booking and value arguments are ignored, so a call leaves the bookings as they were.
 */
#include "Standins/LogicStandins.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRPermanentStorage.h"
#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {
void record(const char* text)
{
    Standins::recordCall(Qv::PureString(text));
}
} // namespace

void SettingsHandler::ApplyAllSettings()
{
    record("SettingsHandler::ApplyAllSettings");
}

void SettingsHandler::OnRestart()
{
    record("SettingsHandler::OnRestart");
}

BookingValuePair SettingsHandler::GetBooking(Booking*)
{
    record("SettingsHandler::GetBooking");
    // The answer is a default-built pair whatever was set, increased or raised before.
    return BookingValuePair();
}

void SettingsHandler::SetBooking(Booking*, const BookingValue&)
{
    record("SettingsHandler::SetBooking");
}

void SettingsHandler::IncBooking(Booking*)
{
    record("SettingsHandler::IncBooking");
}

void SettingsHandler::AddBooking(Booking*, const BookingValue&)
{
    record("SettingsHandler::AddBooking");
}

void SettingsHandler::MaxBooking(Booking*, const BookingValue&)
{
    record("SettingsHandler::MaxBooking");
}

void SettingsHandler::Reset(bool all)
{
    // The flag goes into the text, so the two kinds of reset can be told apart: Reset(true)
    // records "SettingsHandler::Reset 1".
    record(all ? "SettingsHandler::Reset 1" : "SettingsHandler::Reset 0");
}

bool Setting::IsFactorySetting()
{
    return factory;
}

FR_NODE_BEGIN(SettingsHandler, "SettingsHandler")
FR_NODE_END()

FR_NODE_BEGIN(Setting, "Setting")
FR_NODE_END()

FR_NODE_BEGIN(FreeSetting, "FreeSetting")
FR_NODE_END()

