#pragma once
// Table: the scene of one zoruzoz table. It owns the table's model and its
// two side models (the score glyphs and the achievement trophy), the ball
// physics, the render scenes, the dot-matrix device with its three displays,
// the animation players, lamps, sensors and bodies that the logic's elements
// register, the nodes attached to balls and the floating 3D scores.
//
// Life: constructed and loaded on the flow manager's loader thread (the
// files are queued on the game flow's load repository; while the model is
// read, each node's application block becomes the node's collision shape or
// a rail); the elements register (before initialize); initialize turns the
// unclaimed solid shapes into static bodies and binds the players, lamps and
// gadgets; then, on the main thread, every frame runs preProcess, process
// and postProcess, and the table's state can be saved and loaded.
//
// Collision shapes: every node of the table model has a shape slot (its
// application word 0), filled while the model is read. Whoever takes the
// shape into a body or sensor clears the slot; the table keeps owning every
// shape it made.
//
// Table data never stops the program: a node the model lacks, a rail name no
// rail bears, a model pool or animation file that is not a plain file of the
// table, a lamp whose mesh does not fit: one log line on the "table" channel,
// and the call does nothing. Damaged model, mesh and texture files keep
// their loaders' orderly stop. Without a graphics context nothing is
// uploaded or drawn.
#include <atomic>

#include "CFrond/WYN/ElementHost.h"
#include "Physics/Emitters/emitterdriver.h"
#include "Physics/ballbinding.h"
#include "Physics/scene.h"
#include "table_trophies.h"
#include "Game/MetaGame.h"
#include "viewport_definition.h"
#include "CFrond/WYN/animation_player.h"
#include "base/pagearray.h"
#include "base/ucs2.h"
#include "data_repository.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "scene/animation.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "table_hud_layout.h"

namespace Qv {
class EffectMaterial;
class Graphics;
}

class Bigyo;
class DotMatrixDisplay;
class Light1;
class Processable;
struct TableInfo;

namespace Physics {
class BallSpline;
class Collidable;
} // namespace Physics

// The part of a table that the play table's restart reaches.
class TableCore {
public:
    virtual ~TableCore();
    virtual void restart() = 0;
};

// The table's main model: read with the table as the reader of each node's
// application block.
class AppModel : public Qv::Fp::Model {
public:
    bool loadableLoad(const Qv::PureString& name, Qv::InputStream& stream, Qv::LoadEvents* events) override;
    using Qv::tModel<Qv::Fp::Tc, 32u>::loadableLoad;
    // The table destroys its model itself: a call is the orderly stop.
    void loadableDestroy() override;

    Qv::Fp::ModelAppLoader* m_loader = nullptr;
};

class Table : public Qv::Fp::ModelAppLoader, public TableCore, public ElementHost {
public:
    // How an attached node follows its ball.
    enum AttachMode {
        AttachPosition = 0,
        AttachAlongVelocity = 1,
        AttachTowardsBall = 2,
        AttachTowardsBallLevel = 3,
    };

    // A floating 3D score.
    struct Score3dNode {
        static constexpr Qv::s32 kTextBytes = 24;
        Qv::s32 length = 0;
        char text[kTextBytes] = {};
        float x = 0.0f, y = 0.0f, z = 0.0f;
        // Removed once it exceeds 1.
        float age = 0.0f;
        Qv::u8 major = 0;
    };

    // A node of the table model that follows a ball.
    struct BallAttachment {
        AttachMode mode = AttachPosition;
        // The ball's index in the physics scene's ball list.
        int ball = 0;
        Qv::Fp::Transformable* node = nullptr;
        // The smoothed unit direction (modes 1 to 3).
        Qv::Vector3_float direction{0.0f, 0.0f, 1.0f};
        // 0 snaps; larger values (below 1) follow more slowly.
        float smoothing = 0.0f;
    };

    struct ReflNode {
        Qv::EffectMaterial* material = nullptr;
        Qv::s32 reflSizeParameter = -1;
    };

    static constexpr int kMaxBallAttachments = 16;
    static constexpr int kMaxAchievements = 15;
    static constexpr int kDigitGlyphs = 13;

    // gameType: the game's type (-1 split play, 0 single, 1 online
    // multiplayer, 2 to 4 hot seat).
    explicit Table(TableInfo* info, int gameType = 0);
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // --- loading (loader thread)

    // Queues the table model, the score model (both must exist), the trophy
    // and the achievement pictures.
    void addToLoadRepository(const Qv::PureString& modelFile, const Qv::PureString& scoreFile);
    // The application block of one node of the table model (see the model
    // file's layout): nothing, a collision mesh, a sphere, or a rail.
    void load(Qv::Fp::Space& node, Qv::s32 size, Qv::InputStream& stream) override;
    // The second table of split play: copies of the master's models sharing
    // its shapes, rails of its own.
    void cloneFromMasterTable();
    // After the elements registered (see the steps in the source).
    void initialize();
    // Main thread, before the first frame.
    void postInitialize(bool first);
    void removeFrom();
    void shutdown();

    // --- registration by the logic's elements (before initialize)

    // The pool of a ball or gadget model file of the table; null (logged)
    // when the name is no plain file name of the table or names no file.
    ModelRepository* addModelRepository(const Qv::PureString& name);
    // A player of the animation file "<name>.qva" on the table model, or on
    // the model of the ball of that index; a name that is no file of the
    // table gives a player that never plays (logged).
    AnimationPlayer* addAnimationPlayer(const Qv::PureString& name);
    AnimationPlayer* addBallAnimationPlayer(const Qv::PureString& name, int ball);
    // The add forms of the element host, each also keeping the body or
    // sensor in the table's lists.
    using ElementHost::add;
    bool add(const Qv::PureString& node, Physics::RigidBody& body) override;
    bool add(const Qv::PureString& node, Physics::ResponsiveRigidBody& body) override;
    bool add(const Qv::PureString& node, Physics::ProcessableRigidBody& body) override;
    bool add(const Qv::PureString& node, Physics::Effector& body) override;
    bool add(const Qv::PureString& node, Physics::Sensor& sensor) override;
    bool add(const Qv::PureString& node, Physics::WireSensor& sensor) override;
    // A ball with a free model of the pool of its model file: the ball joins
    // the physics scene and its model the render scenes; false (logged) when
    // there is no such pool or the scene is full.
    bool addBall(const Qv::PureString& modelFile, Physics::Ball& ball);
    // A lamp at the node, with materials of its own.
    bool add(const Qv::PureString& node, Light1& lamp) override;
    // The lamps' controllers are stepped and stored with the lamps.
    void AddProcessable(Processable& object) override;
    void add(Bigyo& gadget);
    // The gadget leaves the table (before it is deleted).
    void remove(Bigyo& gadget);
    // The node whose position is the gravity; an empty name: none.
    void setGravity(const Qv::PureString& node);
    // Bits 0 and 1: ball trails; bit 2: score pop-ups.
    Qv::u32 arcadeFxFlags() const;
    int getGameType() const { return m_gameType; }

    // --- the element host's lookups

    Qv::Fp::Transformable* FindTransformable(const Qv::PureString& name) override;
    // The physics ball of that index; null outside the list.
    Physics::Ball* GetRegisteredBall(int index) override;
    Physics::Scene* GetScene() override { return &m_physicsScene; }
    AnimationPlayer* AddAnimationPlayer(FRTarget& owner, const Qv::PureString& name) override;
    AnimationPlayer* AddAnimationBallPlayer(FRTarget& owner, const Qv::PureString& name, int ball) override;

    // --- collision shapes and rails (the model reader's results)

    // The node's shape slot.
    static Physics::Collidable* collisionShape(const Qv::Fp::Space& node);
    // The table owns the shape from now on; it fills the node's slot.
    void giveCollisionShape(Qv::Fp::Space& node, Physics::Collidable* shape);
    // A rail of the strip of points in the node's frame, named after the
    // node; fewer than two points make none, and points equal to the one
    // before are left out (no segment of no length).
    Physics::BallSpline* addRail(Qv::Fp::Transformable& node, const Qv::Point3_float* points, Qv::s32 count,
                                 int material);

    // --- the frame (main thread)

    void preProcess(float dt);
    // dt already scaled by the logic's time; see the steps in the source.
    void process(float dt, bool paused, bool& physicsRan, bool& tablePaused);
    // Whether process, called now with these arguments, steps the physics
    // (no trophy shown, neither paused nor held, some time to step).
    bool stepsPhysics(float dt, bool paused) const;
    void postProcess(bool physicsRan, float dt);
    // Ignored while a nudge runs.
    void nudge(float amplitudeX, float amplitudeZ);
    // Texts are cut to 24 bytes at a character boundary.
    void addScore3d(const Qv::PureString& text, bool major, const Qv::Matrix_float& at);
    void addScore3d(const Qv::PureString& text, bool major, Physics::Ball& ball);
    // At most 16; a node the model lacks or a ball the scene lacks: nothing.
    void attachToBall(int ball, const Qv::PureString& node, AttachMode mode, float smoothing);
    void detachFromBall(int ball, const Qv::PureString& node);
    void detachFromAllBall(const Qv::PureString& node);
    // The first rail of the name; a name no rail bears: nothing (logged).
    void attachBallToSpline(int ball, const Qv::PureString& rail);
    void detachBallFromSpline(int ball);
    // Shows trophy n until its animation ends, with the trophy sound; the
    // table stands still.
    void playAchievementAnimation(int trophy);
    void setCompetitionNotify(const Qv::PureUcs2& top, const Qv::PureUcs2& bottom);
    // The music the table flow object plays next.
    void changeMusic(int wave);
    int multiPlayerIndex(int player) const;

    // --- cameras (table_camera.cpp)

    // Mode 1: the camera node (its "_su" variant in portrait). Snap, or no
    // camera computed yet: the current camera jumps to it.
    void setFixedCameraMode(const Qv::PureString& node, bool snap);
    // Mode 2 with five node names: centre, range start, range end, start
    // camera, end camera. The camera travels with the ball's z between the
    // two cameras and slides sideways when the ball leaves the band around
    // the centre.
    void setSingleBallCameraMode(int ball, const Qv::PureString* names, bool snap);
    // Mode 3 with the same five names: the device's tilt steers the camera
    // between the two, from the tilt it has now.
    void setSixaxisCameraMode(const Qv::PureString* names);
    // The target camera of the current mode: its matrix, vertical field of
    // view (radians), planes, stereo focus and roll (always 0). Without a
    // mode the outputs are the current camera's (logged once).
    void calculateCamera(Qv::Matrix_float& matrix, float& fov, float& nearZ, float& farZ, float& focusDistance,
                         float& focusScale, float& roll);
    // The current camera follows the target (smoothed by dt) and the tilt
    // follows the controller's acceleration.
    void stepCamera(float dt);
    // The current camera jumps to the target.
    void snapCamera();
    // Picture-in-picture with the node as its camera; a node the model
    // lacks: nothing.
    void setPipCamera(const Qv::PureString& node);
    void setPipOff();
    // The HUD layout's picture-in-picture field.
    int pipMode() const;
    bool wouldRenderPip() const;

    // --- drawing (table_render.cpp; main thread)

    // After loading: the reflection texture and strength on the materials,
    // the reflection-size materials, the three displays.
    void upload();
    // The render scene and the trophy scene brought up to date on the
    // display manager's graphics context.
    void prerender();
    // A frame into the graphics' current target (see the passes in the
    // source).
    void render(Qv::Graphics& graphics, TableRenderTarget target);
    // The three displays take the dots, as each render does first: each
    // fills the other of its two textures and its material shows that one
    // (the HUD's display, set before the render, shows the previous).
    void refreshDisplays();
    // Operator-menu modes: 0 normal, 1 and 2 the menu is open, 3 the DMD
    // handler places the display.
    void setOperatorMenuMode(int mode, bool force);
    int GetDMSize() const;
    int GetDMPos() const;
    // Display n (1 to 3) shows on the material; 0 or no material: nothing.
    void setDotMatrixMaterial(signed char display, Qv::EffectMaterial* material);

    // --- state

    void getState(Qv::OutputStream& stream) { saveState(stream); }
    // Reads the block without must-succeed reads and checks all of it
    // first: false, and the table unchanged, when it is short or does not fit
    // this table (players, gadgets, the physics record, the display).
    virtual bool loadState(Qv::InputStream& stream, int version);
    virtual void saveState(Qv::OutputStream& stream);
    // The lamps' and lamp controllers' records of the block loadState took
    // last, applied once more: the table logic restored after the scene
    // switches lamp controllers by its own rules, and a resumed game shows
    // its lamps as they were stored. Nothing after the first call.
    void reapplyLampStates();
    virtual void preReset(bool resetPlayers);
    virtual void reset(bool resetPlayers);
    virtual void onMultiplayExit();
    // A table on its own restarts by its reset.
    void restart() override;

    // --- accessors

    AppModel& model() { return m_model; }
    const Qv::String& tablePath() const { return m_tablePath; }
    Physics::Scene& physicsScene() { return m_physicsScene; }
    DataRepository& dataRepository() { return m_masterTable ? m_masterTable->m_dataRepository : m_dataRepository; }

    // --- members

    TableInfo* m_tableInfo;
    int m_gameType;
    bool m_isMultiplayGame;
    DataRepository m_dataRepository;
    Qv::String m_tablePath;
    Table* m_masterTable = nullptr;
    float m_physicsStep = Physics::defaultMaximumSubStep;
    // The physics sub-steps of the last frame that ran.
    int m_lastSubSteps = 0;
    Qv::DynamicArray<ReflNode> m_reflNodes;
    Qv::DynamicArray<Qv::Fp::Space*> m_lowDetailNodes;
    Qv::DynamicArray<Qv::Fp::Space*> m_highDetailNodes;
    Qv::DynamicArray<Qv::Fp::Model*> m_ballModels;
    AppModel m_model;
    Qv::Fp::Model m_scoreModel;
    Qv::Fp::Space* m_digitMeshes[kDigitGlyphs] = {};
    float m_digitWidths[kDigitGlyphs] = {};
    Qv::Fp::Scene m_renderScene;
    Qv::Fp::Scene m_reflectionScene;
    Physics::Scene m_physicsScene;
    Qv::Fp::Space* m_gravityNode = nullptr;
    Qv::Matrix_float m_trophyRootMatrix = Qv::Matrix_float::identity;
    Qv::Fp::Model m_trophyModel;
    Qv::Fp::Scene m_trophyScene;
    Qv::Fp::Animation m_trophyAnimation;
    Qv::Fp::AnimationInstance m_trophyAnimationInstance;
    Qv::Fp::AnimationIterator m_trophyIterator;
    bool m_hasTrophy = false;
    int m_playingTrophy = -1;
    Qv::u32 m_reportedAchievements = 0;
    Qv::DynamicArray<Qv::Fp::Space*> m_trophyNodes;
    Qv::DynamicArray<Qv::Fp::Space*> m_trophyPlanes;
    // The achievement pictures and the trophy planes' own textures.
    std::unique_ptr<TableTrophyPictures> m_achievementPictures = TableTrophyPictures::Make(kMaxAchievements);
    int m_achievementCount = 0;
    CompetitionHandler* m_competitionHandler;
    CompetitionScoreCounter* m_competitionScoreCounter;
    // The size of the competitions' record in the block loadState reads
    // (the scene's owner sets it: CompetitionHandler::kStateSize or the
    // older kOldStateSize).
    Qv::s32 m_competitionStateSize = CompetitionHandler::kStateSize;
    Qv::PageArray<AnimationPlayer> m_animationPlayers;
    // The time stamps of this table's players; 0 when it resets its players
    // and before it restores them.
    int m_animationTimeStamp = 0;
    Qv::DynamicArray<AnimationPlayer*> m_finishedPlayers;
    Qv::DynamicArray<Processable*> m_lamps;
    // The lamp records of the block loaded last, until reapplyLampStates.
    Qv::DynamicArray<Qv::u8> m_lampStates;
    Qv::DynamicArray<Physics::Sensor*> m_sensors;
    Qv::DynamicArray<Physics::WireSensor*> m_wireSensors;
    Qv::DynamicArray<RModel*> m_ballModelEntries;
    Qv::DynamicArray<Physics::Collidable*> m_collidables;
    Qv::DynamicArray<Physics::RigidBodyBase*> m_staticBodies;
    Qv::DynamicArray<Physics::BallSpline*> m_ballSplines;
    Qv::DynamicArray<Physics::RigidBodyBase*> m_elementBodies;
    Qv::DynamicArray<Bigyo*> m_gadgets;
    DotMatrixDevice m_dotMatrixDevice;
    DotMatrixDisplay* m_displays[3] = {};
    Qv::EffectMaterial* m_displayMaterials[3] = {};
    Qv::Fp::PerspectiveCamera m_camera;
    Qv::Fp::Space* m_cameraNode = nullptr;
    Qv::Fp::Space* m_stretchNode = nullptr;
    // The camera modes: 1 fixed, 2 single ball, 3 tilt; 0 before the first.
    int m_cameraMode = 0;
    bool m_cameraReady = false;
    bool m_cameraModeWarned = false;
    // The "camera" node's planes.
    float m_defaultNear = 0.05f;
    float m_defaultFar = 100.0f;
    Qv::Fp::Space* m_fixedCamera = nullptr;
    Qv::Fp::Space* m_fixedCameraPortrait = nullptr;
    Qv::Fp::Space* m_fixed3dNode = nullptr;
    bool m_fixedOwnClip = false;
    bool m_fixedOwnClipPortrait = false;
    int m_cameraBall = 0;
    float m_centreX = 0.0f;
    Qv::Point3_float m_rangeStart{0.0f, 0.0f, 0.0f};
    Qv::Point3_float m_rangeEnd{0.0f, 0.0f, 0.0f};
    Qv::Fp::Space* m_startCamera = nullptr;
    Qv::Fp::Space* m_endCamera = nullptr;
    Qv::Fp::Space* m_startCameraPortrait = nullptr;
    Qv::Fp::Space* m_endCameraPortrait = nullptr;
    Qv::Fp::Space* m_start3dNode = nullptr;
    Qv::Fp::Space* m_end3dNode = nullptr;
    bool m_travelOwnClip = false;
    bool m_travelOwnClipPortrait = false;
    // Smoothed device acceleration, and its value when mode 3 was chosen.
    Qv::Vector3_float m_tilt{0.0f, 0.0f, 0.0f};
    Qv::Vector3_float m_tiltReference{0.0f, 0.0f, 0.0f};
    // The current camera.
    Qv::Matrix_float m_cameraMatrix = Qv::Matrix_float::identity;
    float m_cameraFov = 0.6f;
    float m_cameraNear = 0.05f;
    float m_cameraFar = 100.0f;
    float m_focusDistance = 0.5f;
    float m_focusScale = 1.0f;
    int m_orientation = 0;
    // 2 once the detail nodes were switched.
    int m_detailLevel = 0;
    Qv::DynamicArray<Score3dNode> m_score3d;
    BallAttachment m_ballAttachments[kMaxBallAttachments];
    int m_ballAttachmentCount = 0;
    int m_operatorMenuMode = 0;
    int m_dmdPositionOverride = -1;
    int m_dmdSizeOverride = 3;
    bool m_dmdVisible = false;
    // Radians; -1 while no nudge runs.
    float m_nudgePhase = -1.0f;
    float m_nudgeAmplitudeX = 0.0f;
    float m_nudgeAmplitudeZ = 0.0f;
    // Set by the logic host before every frame: the table stands still.
    bool m_hold = false;
    int m_musicWave = -1;
    Qv::s64 m_musicRequestFrame = 0;
    int m_pipMode = 0;
    Qv::Fp::Space* m_pipCamera = nullptr;
    sViewportDefinition m_viewport;
    cZoruzozMetaGameInterface* m_multiplayer = nullptr;
    Qv::DynamicArray<Qv::String> m_debugKeyNames;
    int m_debugKeyIndex = -1;

    // Counts the table frames that ran (the music request's frame stamp).
    // Both tables of split play count, one of them on the split-play worker.
    static std::atomic<Qv::s64> s_frameCounter;

protected:
    // The load's first pass over a TableStream::TakingStream: true when the
    // stream holds a whole block that fits this table (nothing applied).
    bool checkState(Qv::InputStream& stream, int version);
    // The bytes the scene's owner stores after the scene's state (from
    // version 5 the scene's check takes them with its own).
    virtual Qv::s32 stateTailBytes() const { return 0; }

private:
    // The node of the name (strict lookups: a missing one is logged).
    Qv::Fp::Space* requireNode(const Qv::PureString& name, const char* purpose);
    Physics::Collidable* TakeCollidable(Qv::Fp::Transformable& node) override;
    // Binds an element body and keeps it.
    template<class Body>
    bool addElementBody(const Qv::PureString& node, Body& body);
    AnimationPlayer* makePlayer(const Qv::PureString& name, int ballModel);
    void writePlayfieldCorners(Qv::tModel<Qv::Fp::Tc, 32u>& model);
    void applyAttachment(BallAttachment& attachment, float dt);
    void resetProcessables();
    // The load's second pass; lampStates gets where the lamp records begin
    // and end in the block.
    void applyState(Qv::InputStream& stream, int version, Qv::s64 (&lampStates)[2]);
    // The five nodes of the travelling modes; false (logged, nothing
    // changed) when the model lacks one.
    bool setUpTravellingCameras(const Qv::PureString* names);
    // The selected mode's first camera, or the snap.
    void cameraModeSelected(bool snap);
    // The floating 3D scores with the graphics' current camera.
    void renderScores(Qv::Graphics& graphics, Qv::u32 flags);

    // The balls' and contacts' particle emitters: the model's emitter nodes.
    Physics::EmitterNodeDriver m_particleDriver;
};
