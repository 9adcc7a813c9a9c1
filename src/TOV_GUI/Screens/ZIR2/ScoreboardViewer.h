#pragma once
// The scoreboard viewer as the leaderboard screens use it: a long-lived process that keeps the
// rows of one leaderboard and filter, fetches them again whenever the
// leaderboard, the filter or the country setting changes or a refresh is
// asked for, and gives the rows by place.
//
// cZoruzozScoreboardViewerBase is the interface the leaderboard lists read
// every frame (loading flag, version, size, rows, the player's place).
// Create makes the viewer of our game server once the scores library
// installed it (cQGSScoreboardViewer): it reads the board through the
// scoreboard query transaction into a scoreboard cache (filter 0 the board
// from the first place, 1 the places around the player, 2 the player and
// the friends). Without it the viewer has no rows and never loads.
// Tests replace what Create makes (SetFactoryForTest).
#include <functional>

#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class cZoruzozScoreboardViewerBase : public PlatformLib::Process {
public:
    using Factory = std::function<PlatformLib::PPtr<cZoruzozScoreboardViewerBase>(int pageSize)>;

    // A viewer with the page size (the places asked for at once).
    static PlatformLib::PPtr<cZoruzozScoreboardViewerBase> Create(int pageSize);
    // Tests: what Create makes from now on (empty: the installed one).
    static void SetFactoryForTest(Factory factory);
    // The scores library installs our game server's viewer at start-up;
    // without one the viewer has no rows and never loads.
    static void SetServerFactory(Factory factory);

    // Each setter: false with nothing changed when the value is the same and
    // rows are there; otherwise the value is kept, a fetch is asked for and
    // the answer is true.
    virtual bool SetScoreboardID(int id) = 0;
    virtual int GetScoreboardID() const = 0;
    virtual bool SetFilter(int filter) = 0;
    virtual int GetFilter() const = 0;
    virtual bool SetMyCountry(bool mine) = 0;
    virtual bool GetMyCountry() const = 0;
    // The number of places of the board the last answer told of.
    virtual int GetScoreboardSize() const = 0;
    // Changes whenever the rows change (a fetch starts or ends).
    virtual int GetVersion() const = 0;
    virtual bool IsLoading() const = 0;
    // The row of a place (1 for the first), or null.
    virtual const PlatformLib::ScoreboardEntry* GetEntry(int place) const = 0;
    // The player's place: -1 before an answer, 0 without a row.
    virtual int GetUserRank() const = 0;
    // No rows, no board, no filter; nothing is fetched.
    virtual void Reset() = 0;
    // Fetches again.
    virtual void Refresh() = 0;

protected:
    cZoruzozScoreboardViewerBase();
};
