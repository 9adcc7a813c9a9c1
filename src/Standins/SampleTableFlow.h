#pragma once
// Stands in for the application's start-up flow object until the shell
// exists: it loads the bundled sample table on the flow manager's loader
// thread (the package is checked, its configuration, collision mesh and
// model are read, its textures are named for the flow manager's texture
// load), builds the table's physics scene and the model's render scene there
// and lists the model's resources and the loaded textures for upload; once
// the table is current it steps its balls, moves the model's ball nodes with
// them, steps the model's particle effects (the balls spray the emitter
// "sparks" on the walls through the physics' particle driver) and draws the
// model from its camera. It holds its textures until it is destroyed.
#include <memory>
#include <string>

#include "_linux/display/programdisplay.h"
#include "render/flowmanager.h"

namespace Qv {
class Config;
}

namespace Physics {
class Ball;
}

class SampleTableFlow : public Qv::FlowObject, public Qv::FrameContent {
public:
    // The failure codes of addTo.
    enum Failure : Qv::s32 {
        Failure_Package = 1,       // missing, not a package, a member missing or damaged
        Failure_Configuration = 2, // "table.cfg" does not parse
        Failure_Mesh = 3,          // "playfield.col" is no collision mesh
        Failure_Model = 4,         // "table.qvm" is missing or lies outside the package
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
    // The most contact sparks that lived at the end of a frame so far.
    int getMostSparks() const;
    // The model's nodes, and those that draw.
    int getModelNodeCount() const;
    int getDrawnNodeCount() const;
    // One frame of the physics (the ball nodes follow) and of the model's
    // animation; the number of sub-steps taken.
    long step(float dt);
    // Moves the model's animation to the time (seconds, kept within one
    // period): forwards from where it stands, or afresh when the time goes back.
    void setAnimationTime(float seconds);
    float getAnimationTime() const;
    // Whether the animation loaded and drives nodes of the model.
    bool hasAnimation() const;
    // The model from its camera (its aspect set to the viewport's).
    void draw(Qv::Graphics& graphics) override;

private:
    struct Table;
    std::string m_package;
    std::string& m_problem;
    std::unique_ptr<Table> m_table;
};
