#pragma once
// Stands in for the application's start-up flow object until the shell
// exists: it loads the bundled sample table on the flow manager's loader
// thread (the package is checked, its configuration and collision mesh are
// read, its textures are named for the flow manager's texture load), builds
// the table's physics scene there and lists the loaded textures for upload;
// once the table is current it steps its balls. It holds its textures until
// it is destroyed.
#include <memory>
#include <string>

#include "render/flowmanager.h"

namespace Qv {
class Config;
}

namespace Physics {
class Ball;
}

class SampleTableFlow : public Qv::FlowObject {
public:
    // The failure codes of addTo.
    enum Failure : Qv::s32 {
        Failure_Package = 1,       // missing, not a package, a member missing or damaged
        Failure_Configuration = 2, // "table.cfg" does not parse
        Failure_Mesh = 3,          // "playfield.col" is no collision mesh
    };

    // package: the table package's path; problem receives what is wrong when
    // addTo fails ("<path>: <problem>" or "<path>|<member>: <problem>"; it
    // must outlive the object).
    SampleTableFlow(const std::string& package, std::string& problem);
    ~SampleTableFlow() override;

    Qv::s32 addTo(Qv::LoadRepository& repository) override;
    void initialize(Qv::UploadRepository& repository) override;
    void destroy() override;

    // Once the table is current:
    const std::string& getName() const;
    int getTriangleCount() const;
    int getBallCount() const;
    // The textures that loaded (a missing one is left out, with a log line).
    int getTextureCount() const;
    const Physics::Ball& getBall(int i) const;
    // The post-effect section ("pe") of the configuration, or null.
    const Qv::Config* getPostEffects() const;
    // The "Frames" setting, else the fallback.
    int getFrames(int fallback) const;
    // One frame of the physics; the number of sub-steps taken.
    long step(float dt);

private:
    struct Table;
    std::string m_package;
    std::string& m_problem;
    std::unique_ptr<Table> m_table;
};
