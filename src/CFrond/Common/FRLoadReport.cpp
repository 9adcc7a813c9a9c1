/*
 * Counts load problems by category and appends their text to one shared message buffer that stops
 * growing at a limit.
 */
#include "CFrond/Common/FRLoadReport.h"

#include "base/format.h"

void FRLoadReport::AddError(Qv::s64 where, const Qv::PureString& message)
{
    ++m_Errors;
    Add(where, message);
}

void FRLoadReport::AddValueError(Qv::s64 where, const Qv::PureString& message)
{
    ++m_ValueErrors;
    Add(where, message);
}

void FRLoadReport::AddWarning(Qv::s64 where, const Qv::PureString& message)
{
    ++m_Warnings;
    Add(where, message);
}

void FRLoadReport::Add(Qv::s64 where, const Qv::PureString& message)
{
    // The counter runs one past the limit: messages 1 to 64 are stored, the 65th is replaced by
    // the closing notice, and later ones return here.
    if (m_Kept > kMaxMessages)
        return;
    ++m_Kept;
    Qv::String line;
    if (m_Kept > kMaxMessages)
        line.format("%n:%n: %n\n", m_Source, where, Qv::PureString("(further messages left out)"));
    else
        line.format("%n:%n: %n\n", m_Source, where, message);
    m_Messages += line;
}

void FRLoadReport::Clear()
{
    // The source name is kept, so messages added afterwards still carry it.
    m_Messages.clear();
    m_Errors = 0;
    m_ValueErrors = 0;
    m_Warnings = 0;
    m_Kept = 0;
}
