/*
 * Decides which leaderboard viewer the screens get. Create tries the test factory, then the one
 * installed for the game server, and otherwise builds a viewer that stores its settings and has no
 * rows. The two setters replace a stored factory, so they act on later Create calls and leave
 * existing viewers alone.
 */
#include "TOV_GUI/Screens/ZIR2/ScoreboardViewer.h"

#include <utility>

namespace {

// A local static is built on the first call, so a factory can be installed even while other files'
// statics are still being constructed.
cZoruzozScoreboardViewerBase::Factory& TheFactory()
{
    static cZoruzozScoreboardViewerBase::Factory factory;
    return factory;
}

cZoruzozScoreboardViewerBase::Factory& TestFactory()
{
    static cZoruzozScoreboardViewerBase::Factory factory;
    return factory;
}

// The viewer while no game server is installed: it keeps the settings,
// never loads and has no rows.
class cOfflineScoreboardViewer : public cZoruzozScoreboardViewerBase {
public:
    bool SetScoreboardID(int id) override { return Keep(m_Board, id); }
    int GetScoreboardID() const override { return m_Board; }
    bool SetFilter(int filter) override { return Keep(m_Filter, filter); }
    int GetFilter() const override { return m_Filter; }
    bool SetMyCountry(bool mine) override
    {
        const bool changed = mine != m_MyCountry;
        m_MyCountry = mine;
        return changed;
    }
    bool GetMyCountry() const override { return m_MyCountry; }
    int GetScoreboardSize() const override { return 0; }
    // Stays 0 because no fetch ever starts or ends here, so a list comparing versions sees no
    // change.
    int GetVersion() const override { return m_Version; }
    bool IsLoading() const override { return false; }
    const PlatformLib::ScoreboardEntry* GetEntry(int) const override { return nullptr; }
    int GetUserRank() const override { return -1; }
    void Reset() override
    {
        m_Board = -1;
        m_Filter = -1;
        m_MyCountry = false;
    }
    void Refresh() override {}

private:
    // Answers true even for an equal value: with no rows, the "same value and rows are there" case
    // of the interface cannot arise.
    bool Keep(int& field, int value)
    {
        field = value;
        return true;
    }

    int m_Board = -1;
    int m_Filter = 0;
    bool m_MyCountry = false;
    int m_Version = 0;
};

} // namespace

cZoruzozScoreboardViewerBase::cZoruzozScoreboardViewerBase()
    : PlatformLib::Process(Qv::PureString("cZoruzozScoreboardViewer"), false)
{
}

PlatformLib::PPtr<cZoruzozScoreboardViewerBase> cZoruzozScoreboardViewerBase::Create(int pageSize)
{
    // An empty std::function tests false, so passing an empty factory to SetFactoryForTest brings
    // the installed one back.
    if (TestFactory())
        return TestFactory()(pageSize);
    if (TheFactory())
        return TheFactory()(pageSize);
    return PlatformLib::PPtr<cZoruzozScoreboardViewerBase>(new cOfflineScoreboardViewer);
}

void cZoruzozScoreboardViewerBase::SetFactoryForTest(Factory factory) { TestFactory() = std::move(factory); }

void cZoruzozScoreboardViewerBase::SetServerFactory(Factory factory) { TheFactory() = std::move(factory); }
