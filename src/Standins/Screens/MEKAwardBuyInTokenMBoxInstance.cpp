/*
 * Sets up a standard message box for an award: it keeps the code and amount, takes the text from
 * the string table under the screen's name when a table exists, and records both values.
 */
#include "Standins/Screens/MEKAwardBuyInTokenMBoxInstance.h"

#include "Standins/StandinCalls.h"
#include "base/format.h"
#include "string_table.h"

cMEKAwardBuyInTokenMBoxInstance::cMEKAwardBuyInTokenMBoxInstance(const Qv::PureString& code, int amount)
    : m_Amount(amount)
{
    m_Code.set(code);
    if (StringTable::sInstance)
        m_Text = Qv::Ucs2(StringTable::sInstance->getData(Qv::PureString(ScreenName)));
    AddButton(Qv::PureString("MBOK"), 0, 0);
    Qv::EmbeddedString<96> text;
    text.format("cMEKAwardBuyInTokenMBoxInstance %n %n", m_Code.view(), Qv::fs32(amount));
    Standins::recordCall(text);
}

cMEKAwardBuyInTokenMBoxInstance::~cMEKAwardBuyInTokenMBoxInstance() = default;
