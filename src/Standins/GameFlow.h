#pragma once
// Stands in for the application's game flow until it exists: only the load
// repository on which a table queues its files while it is prepared.
#include "base/loadrepository.h"

class GameFlow {
public:
    Qv::LoadRepository& getLoadRepository() { return m_loadRepository; }

private:
    Qv::LoadRepository m_loadRepository;
};

extern GameFlow gameFlow;
