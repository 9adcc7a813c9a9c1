/*
 * Carries slot calls from a table's logic to the parts of the running table: the display, the ball
 * manager, the player's profile and the nudge. The settings node finds its table once in
 * Initialize, the nudge node on each nudge, and a call whose target is absent is dropped. Language
 * questions run the other way: the interface's own language text is matched against the signal
 * names, and the matching signal is the answer.
 */
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/WYN/TableRuleObjects.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "table_profile.h"
#include "play_table.h"
#include "table_info.h"

namespace {

// The position is the offset from s_lang that FireLanguage emits, and the first entry is its
// fallback, so the order here is also the order of registration.
const char* const kLanguageSignals[TableSettingsInterface::kLanguages] = {
    "lang_ENG", "lang_FR", "lang_IT", "lang_GER", "lang_SPA", "lang_JAP",
};

// Both ends must match: for the text "lang_FRA" and the name "lang_FR" the loop ends at i = 7
// while the text has 8 characters, so the result is false.
bool SameText(const FRUcs2& text, const char* name)
{
    unsigned i = 0;
    for (; name[i]; ++i) {
        if (i >= text.GetLength() || text.GetText()[i] != static_cast<unsigned char>(name[i]))
            return false;
    }
    return i == text.GetLength();
}

} // namespace

// --- TableSettingsInterface

FR_NODE_BEGIN(TableSettingsInterface, "TableSettingsInterface")
    FR_PROP(Initial, FRUcs2PVP, "", 2).Versions(30, FRTargetDesc::kAllVersions);
    FR_PROP(Score, FRInt64PVP, Qv::s64(0), 2).Versions(30, FRTargetDesc::kAllVersions);
    FR_SLOT("setDotmatrixColorPreset", OnColorPreset);
    FR_SLOT("setDetailedScoreFeedback", OnDetailedScoreFeedback);
    FR_SLOT("setDotmatrixSubtitles", OnSubtitles);
    FR_SLOT("setDotmatrixLocalisation", OnLocalisation);
    FR_SLOT("registerHighscore", OnRegisterHighscore);
    FR_SLOT("registerInitial", OnRegisterInitial);
    FR_SLOT("AddLocalHighScore", OnAddLocalHighScore);
    FR_SLOT("resetLocalHighScores", OnResetLocalHighScores);
    FR_SLOT("getSystemLanguage", OnSystemLanguage);
    FR_SLOT("getDotmatrixLanguage", OnDotmatrixLanguage);
    FR_SLOT("setBallCollisionNudgeLimit", OnBallCollisionNudgeLimit);
    // Only the first index is kept. FireLanguage reaches the others as s_lang + i, so no other
    // signal may be registered between these.
    s_lang = b.AddSignal(kLanguageSignals[0], "void");
    for (int i = 1; i < kLanguages; ++i)
        b.AddSignal(kLanguageSignals[i], "void");
FR_NODE_END()

void TableSettingsInterface::Initialize()
{
    FRTarget::Initialize();
    host = dynamic_cast<FRTable*>(m_Engine);
}

void TableSettingsInterface::OnColorPreset(const Qv::s64& preset)
{
    if (host && host->defaultColour && host->dotMatrix)
        host->dotMatrix->SetDMDPalette(static_cast<Qv::s32>(preset));
}

void TableSettingsInterface::OnDetailedScoreFeedback(bool on)
{
    if (host && host->ballManager)
        host->ballManager->SetDetailedScoreFeedback(on);
}

void TableSettingsInterface::OnSubtitles(bool on)
{
    if (host && host->dotMatrix)
        host->dotMatrix->SetSubtitles(on);
}

void TableSettingsInterface::OnLocalisation(bool on)
{
    m_Engine->SetLocalizedText(on);
}

void TableSettingsInterface::OnAddLocalHighScore()
{
    if (!Initial.IsEmpty() && host && host->tableInfo) {
        // The profile's adder has room for four characters; it keeps three.
        const unsigned maxLength = kMaxInitials;
        const unsigned length = Initial.GetLength() < maxLength ? Initial.GetLength() : maxLength;
        TableProfile& profile = TableProfile::Get();
        profile.AddLocalHighScore(host->tableInfo->contextId,
                                  Qv::PureUcs2(Initial.GetText(), static_cast<Qv::s32>(length)), Score);
        // The entry is added before the save is requested and before the table fetches its scores,
        // so both can include it.
        profile.RequestSave();
        host->GetHighScores();
    }
    // Cleared even when nothing was stored, so the next entry cannot pick up an old name or score.
    Initial.Clear();
    Score = 0;
}

void TableSettingsInterface::OnResetLocalHighScores()
{
    if (!host)
        return;
    host->GetPlayTable()->ResetLocalHighScore();
    host->GetHighScores();
}

void TableSettingsInterface::OnBallCollisionNudgeLimit(float limit)
{
    if (host)
        host->vibrationSpeedThreshold = limit;
}

void TableSettingsInterface::FireLanguage(bool dmd)
{
    FRInterface* ui = FRInterface::m_Instance;
    // Stays on lang_ENG when there is no interface or its text matches none of the names.
    int signal = s_lang;
    if (ui) {
        // The DMD speaks the application's language only while the table
        // asks for it and the application is localised.
        const bool english = dmd && !(m_Engine->IsLocalizedText() && ui->IsLocalizationEnabled());
        const FRUcs2 name = ui->GetString(Qv::PureString(""), Qv::PureString("LANG_LANG"), english);
        for (int i = 0; i < kLanguages; ++i) {
            if (SameText(name, kLanguageSignals[i]))
                signal = s_lang + i;
        }
    }
    EmitSignal(signal);
}

// --- TableNudgeInterface

FR_NODE_BEGIN(TableNudgeInterface, "TableNudgeInterface")
    FR_PROP(X, FRFloatPVP, 0.5f, 2);
    FR_PROP(Y, FRFloatPVP, 0.5f, 2);
    FR_SLOT("setX", OnSetX);
    FR_SLOT("setY", OnSetY);
    FR_SLOT("nudge", OnNudge);
FR_NODE_END()

void TableNudgeInterface::OnNudge()
{
    // The table is looked up on each nudge; under an engine that is not a table the nudge is
    // dropped.
    if (FRTable* host = dynamic_cast<FRTable*>(m_Engine))
        host->Nudge(X, Y);
}
