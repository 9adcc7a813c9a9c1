# The sample table's rules in the text form of a table-logic file. The
# table host's own objects (ball manager, cameras) join as their classes
# arrive.
#
# The playfield elements name the nodes of the table's model they stand on:
# "flipperL" and "flipperR" (the flippers over the centre drain), "drain",
# "laneWire" (the roll-over in the plunger lane), "rampHead" and
# "rampTail" (the entrance and exit of the ramp on the left), "bumper1" to
# "bumper3" (three pop bumpers up the table) with their rings "bumperRing1"
# to "bumperRing3", and the faces "slingL1", "slingL2", "slingR1" and
# "slingR2" of the two sling shots above the flippers. Each bumper's ring
# clip "ring" is in the animation file "bumper_ring1.qva" (and 2, 3).
# "spinner1" is the free spinner at the top of the plunger lane, "spinner2"
# the sprung spinner on the left with its end stops, "magnet" the point
# magnet in the middle of the table.
# "centrePost" is a post between the flippers' guides, "laneGate" the flap at
# the top of the plunger lane and "target1" to "target3" the moving targets
# in a row at the far end, each pushed in along its node's x axis.
# The post "rampGate" at the ramp's entrance is a toy of "ramp_gate.qva".
# "buttonTarget" is the button target's collider, "buttonCap" its cap (a toy
# of "button.qva"), "buttonLamp1" and "buttonLamp2" its lamps; "kicker" is
# the spring block on the left, drawn by "kicker.qva".
# The sounds are in the table's folder "sfx/": "bumper", "bumper_high",
# "sling", "vo_launch", "ambience_LOOP", the music "ramp_music" and the
# operator menu's "menu_enter", "menu_back", "menu_nav", "menu_failed" and
# "menu_save".
bd = 'sample_table'
setupTypeTable([
'Timer',
'Arm',
'PolySensor',
'WireSensor',
'ResourceOwner',
'Ramp',
'Bumper',
'SlingShot',
'BumperInterface',
'SlingShotInterface',
'FloatNumber',
'FRControllerInterface',
'Spinner',
'SpinnerInterface',
'Spinner2',
'SpinnerInterfaceNG2',
'PointMagnet',
'PointMagnetInterface',
'Collider',
'ColliderInterface',
'Diverter',
'DiverterInterface',
'VariTarget',
'VariTargetInterface',
'MechanicsX4',
'MechanicsControllerX4',
'SemiAbstractResolver_4',
'Cast_VOID_INT',
'MaterialPhysicsDescriptor',
'TablePyhicsDescriptor',
'Sample',
'SampleInterface',
'GrouppedSampleInterface',
'VoiceOver',
'JukeBox',
'Ball',
'SlowBox',
'BallCollisionParameters',
'ScoreBoard',
'BallSaverNG',
'Score',
'Light',
'Flash',
'LampListX2',
'GlobalLampOnOffHandler',
'MechanicsX2',
'Button',
'Animation',
'AnimatedSpring',
'ReplicatorVOID2',
'Cast_VOID_FLOAT',
'BallManager',
'Ballout',
'HotSeatHandler',
'ScoreDisplaySetup',
'Message',
'DMInterface',
'StartSignal',
'Cast_INT_VOID',
'ReplicatorVOID3',
'BallCaptureInterface',
'PlungerLauncer_preNG',
'BallMoverNG',
'ReplicatorVOID',
'BOOL2VOID',
'HighScoreInterface',
'TableSettingsInterface',
'StringBase',
'LampHandler',
'RunningLight_idx',
'LightController',
'AttachBallToSpline',
'Porszivo',
'ShadowBox',
'StickBarrier',
'ObjectMover2',
'ObjectMoverInterface',
'ObjectShower',
'ObjectShowerInterdace',
'BigyoManager',
'Bigyo',
'Font',
'OperatorMenu',
'GUIMenu',
'GUIItemFolder',
'GUIQuestion',
'ReplicatorFocus',
'GUISoundTester',
'GUIDotmatrixAnimTester',
'GUIFlasherTester',
'GUILightTester',
'DotmatrixAnimation',
'CameraManagerNG',
'BallTrackingCamera',
'DotMatrixClearer',
'InitialsConsole',
'EventEmiter',
'Event',
'ScrolledMessage',
'IntNumber',
'DMING',
'DMING_Text',
'DMING_Animation',
'ReplicatorDMING_Interface',
'BookingINT',
'BookingTIME',
'BookingAverage',
'BookingPercent',
'BookingInterface_INT',
'BookingInterface_Time',
'Setting',
'FreeSetting',
'PreSetter',
'GUIEntry',
'Cast_INT_FLOAT',
'ConstMathFLOAT',
'NudgeManager',
'BallManagerInterface',
'DotMatrix',
'Cast_VOID_BOOL',
'TestFLOAT',
'ReplicatorINT',
'BooleanField3',
'TestINT_VOID',
'LampListX4',
'Challenge',
'ChallengeTask',
'OnScreenButtons',
'HowToPlayInterface',
'AchievementAndTrophyBox',
'CaseVOID3',
'SixaxisCamera',
'ReplicatorSTRING2',
])
def setup():
    startTimer = f(0, 'StartTimer')
    flipperL = f(1, 'FlipperL')
    flipperR = f(1, 'FlipperR')
    drain = f(2, 'Drain')
    laneWire = f(2, 'LaneWire')
    rampHead = f(2, 'RampHead')
    rampTail = f(2, 'RampTail')
    baseMode = f(4, 'BaseMode')
    ramp = f(5, 'Ramp')
    bumper1 = f(6, 'Bumper1')
    bumper2 = f(6, 'Bumper2')
    bumper3 = f(6, 'Bumper3')
    slingL = f(7, 'SlingL')
    slingR = f(7, 'SlingR')
    baseBumper1 = f(8, 'BaseBumper1')
    baseBumper2 = f(8, 'BaseBumper2')
    baseBumper3 = f(8, 'BaseBumper3')
    baseSlingL = f(9, 'BaseSlingL')
    baseSlingR = f(9, 'BaseSlingR')
    armSensitivity = f(10, 'ArmSensitivity')
    flipperButtons = f(11, 'FlipperButtons')
    playfieldSurface = f(28, 'PlayfieldSurface')
    rubberSurface = f(28, 'RubberSurface')
    tablePhysics = f(29, 'TablePhysics')
    ball0 = f(35, 'Ball0')
    ball1 = f(35, 'Ball1')
    ball2 = f(35, 'Ball2')
    ballSlow = f(36, 'BallSlow')
    ballPairs = f(37, 'BallPairs')
    flipperL.geometry = 'flipperL'
    flipperR.geometry = 'flipperR'
    # The drain reports every ball that falls in; the ball manager will
    # take its "enteredList".
    drain.Geometry = 'drain'
    drain.processEnabled = True
    laneWire.Geometry = 'laneWire'
    laneWire.processEnabled = True
    rampHead.Geometry = 'rampHead'
    rampTail.Geometry = 'rampTail'
    # The base game mode runs through the whole game; its ramp counts a pass
    # from the entrance to the exit within 3 seconds.
    baseMode.priority = 1
    ramp.Owner = baseMode
    ramp.head = rampHead
    ramp.tail = rampTail
    ramp.threshold = 3.0
    ramp.AutoOn = True
    # The bumpers kick every ball that touches them and pull their ring
    # down; the sling shots kick a ball off either face.
    bumper1.geometry = 'bumper1'
    bumper1.Animation = 'bumper_ring1'
    bumper1.Clipname = 'ring'
    bumper1.processEnabled = True
    bumper2.geometry = 'bumper2'
    bumper2.Animation = 'bumper_ring2'
    bumper2.Clipname = 'ring'
    bumper2.processEnabled = True
    bumper3.geometry = 'bumper3'
    bumper3.Animation = 'bumper_ring3'
    bumper3.Clipname = 'ring'
    bumper3.processEnabled = True
    slingL.geometry1 = 'slingL1'
    slingL.geometry2 = 'slingL2'
    slingL.processEnabled = True
    slingR.geometry1 = 'slingR1'
    slingR.geometry2 = 'slingR2'
    slingR.processEnabled = True
    # The base game mode hears every kicker through its interfaces; its
    # bumpers kick a little harder than their own setting.
    baseBumper1.Owner = baseMode
    baseBumper1.Resource = bumper1
    baseBumper1.strength = 0.4
    baseBumper1.AutoOn = True
    baseBumper2.Owner = baseMode
    baseBumper2.Resource = bumper2
    baseBumper2.strength = 0.4
    baseBumper2.AutoOn = True
    baseBumper3.Owner = baseMode
    baseBumper3.Resource = bumper3
    baseBumper3.strength = 0.4
    baseBumper3.AutoOn = True
    baseSlingL.Owner = baseMode
    baseSlingL.Resource = slingL
    baseSlingL.AutoOn = True
    baseSlingR.Owner = baseMode
    baseSlingR.Resource = slingR
    baseSlingR.AutoOn = True
    # The player's flipper buttons: pressed past the arm sensitivity (the
    # host sets it from the player's setting) a flipper's coil goes on,
    # released it goes off.
    armSensitivity.Number = 0.5
    flipperButtons.pressureLimit = armSensitivity
    flipperButtons.processEnabled = True
    flipperButtons.connect('leftJustPressed', flipperL, 'PowerOn')
    flipperButtons.connect('leftJustReleased', flipperL, 'PowerOff')
    flipperButtons.connect('rightJustPressed', flipperR, 'PowerOn')
    flipperButtons.connect('rightJustReleased', flipperR, 'PowerOff')
    # --- Spinners and the point magnet ---------------------------------
    # The lane spinner turns freely; the base game mode counts its turns.
    # The left spinner has two members: a spring (member 0) that brings the
    # flap back to rest, and end stops at 2 rad turning forwards (member 0)
    # and -2 rad turning backwards (member 1), so it swings but never turns
    # over. While it swings the magnet pulls the balls 0 to 7 gently.
    spinner1 = f(12, 'Spinner1')
    baseSpinner1 = f(13, 'BaseSpinner1')
    spinner2 = f(14, 'Spinner2')
    baseSpinner2 = f(15, 'BaseSpinner2')
    magnet = f(16, 'Magnet')
    baseMagnet = f(17, 'BaseMagnet')
    spinner1.geometry = 'spinner1'
    baseSpinner1.Owner = baseMode
    baseSpinner1.Resource = spinner1
    baseSpinner1.AutoOn = True
    spinner2.geometry = 'spinner2'
    spinner2.SpringAngle_0 = 0.0
    spinner2.SpringStrength_0 = 20.0
    spinner2.LimitAngle_0 = 2.0
    spinner2.LimitBounce_0 = 0.3
    spinner2.LimitAngle_1 = -2.0
    spinner2.LimitBounce_1 = 0.3
    baseSpinner2.Owner = baseMode
    baseSpinner2.Resource = spinner2
    baseSpinner2.SpringEnable_0 = True
    baseSpinner2.LimitEnable1_0 = True
    baseSpinner2.LimitEnable0_1 = True
    baseSpinner2.AutoOn = True
    magnet.geometry = 'magnet'
    baseMagnet.Owner = baseMode
    baseMagnet.Resource = magnet
    baseMagnet.strength = 0.003
    baseSpinner2.connect('RotationStartBackward', baseMagnet, 'on')
    baseSpinner2.connect('RotationStopped', baseMagnet, 'off')
    # ---- The centre post, the lane gate and the moving targets ----
    # The base game mode hears the balls that strike the post and the gate
    # and the hits on the three targets. The gate swings either way: up the
    # table for a ball leaving the plunger lane (side 1), down the table for
    # a ball coming back into it (side 0). A target's lock blocks side 0 and
    # its release opens it again.
    centrePost = f(18, 'CentrePost')
    baseCentrePost = f(19, 'BaseCentrePost')
    laneGate = f(20, 'LaneGate')
    baseLaneGate = f(21, 'BaseLaneGate')
    target1 = f(22, 'Target1')
    target2 = f(22, 'Target2')
    target3 = f(22, 'Target3')
    baseTarget1 = f(23, 'BaseTarget1')
    baseTarget2 = f(23, 'BaseTarget2')
    baseTarget3 = f(23, 'BaseTarget3')
    centrePost.geometry = 'centrePost'
    centrePost.ContactRegistrationVelocity = 0.2
    baseCentrePost.Owner = baseMode
    baseCentrePost.Resource = centrePost
    baseCentrePost.AutoOn = True
    laneGate.geometry = 'laneGate'
    laneGate.mass = 5.0
    laneGate.CenterOfMass = 0.02
    laneGate.ContactRegistrationVelocity = 0.2
    baseLaneGate.Owner = baseMode
    baseLaneGate.Resource = laneGate
    baseLaneGate.AutoOn = True
    target1.geometry = 'target1'
    target1.strength = 400.0
    target1.massInverse = 100.0
    target1.maxDistance = 0.005
    target1.friction1 = 1.0
    target1.velocity = 0.3
    target1.lockTime = 2.0
    target2.geometry = 'target2'
    target2.strength = 400.0
    target2.massInverse = 100.0
    target2.maxDistance = 0.005
    target2.friction1 = 1.0
    target2.velocity = 0.3
    target2.lockTime = 2.0
    target3.geometry = 'target3'
    target3.strength = 400.0
    target3.massInverse = 100.0
    target3.maxDistance = 0.005
    target3.friction1 = 1.0
    target3.velocity = 0.3
    target3.lockTime = 2.0
    baseTarget1.Owner = baseMode
    baseTarget1.Resource = target1
    baseTarget1.AutoOn = True
    baseTarget2.Owner = baseMode
    baseTarget2.Resource = target2
    baseTarget2.AutoOn = True
    baseTarget3.Owner = baseMode
    baseTarget3.Resource = target3
    baseTarget3.AutoOn = True
    baseTarget1.connect('targetLocked', baseLaneGate, 'side0_Block')
    baseTarget1.connect('targetUnlocked', baseLaneGate, 'side0_Open')
    baseTarget2.connect('targetLocked', baseLaneGate, 'side0_Block')
    baseTarget2.connect('targetUnlocked', baseLaneGate, 'side0_Open')
    baseTarget3.connect('targetLocked', baseLaneGate, 'side0_Block')
    baseTarget3.connect('targetUnlocked', baseLaneGate, 'side0_Open')
    # ---- The ramp gate: a post at the ramp's entrance (node "rampGate",
    # clips "close", "open" and "shake" of "ramp_gate.qva"), closed at the
    # start. Its routes know two states, 0 closed and 1 open; the base game
    # mode's controller plays the steps they ask for and reports each
    # arrival back. A ramp pass opens the gate; a hit on bumper 2 shakes it,
    # closing it first when it is open.
    rampGate = f(24, 'RampGate')
    gateControl = f(25, 'GateControl')
    gateRoutes = f(26, 'GateRoutes')
    gateOpens = f(27, 'GateOpens')
    gateShakes = f(27, 'GateShakes')
    rampGate.Animation = 'ramp_gate'
    rampGate.Geometry = 'rampGate'
    rampGate.clip0 = 'close'
    rampGate.clip1 = 'open'
    rampGate.clip2 = 'shake'
    rampGate.state = 0
    gateControl.Owner = baseMode
    gateControl.Resource = rampGate
    gateRoutes.Owner = baseMode
    gateRoutes.mechanics = rampGate
    gateRoutes.possibility_0_START_state = 1
    gateRoutes.possibility_0_END_state = 0
    gateRoutes.possibility_1_START_state = 0
    gateRoutes.possibility_1_END_state = 1
    gateRoutes.possibility_2_START_state = 0
    gateRoutes.possibility_2_END_state = 0
    gateRoutes.connect('goState', gateControl, 'enterState')
    gateRoutes.connect('rewindState', gateControl, 'rewind')
    gateRoutes.connect('rewindState_withBlend', gateControl, 'rewind_withBlend')
    gateControl.connect('stateReached', gateRoutes, '_stateReached')
    gateOpens.data = 1
    gateOpens.connect('signal', gateRoutes, 'enterState')
    gateShakes.data = 2
    gateShakes.connect('signal', gateRoutes, 'playClip')
    # ---- The button target and the kicker (their nodes are named in the
    # model's comment). The base game mode arms the button when it starts:
    # the cap rises and the two lamps blink. A ball hitting the target
    # presses it: the cap sinks, the lamps light steadily and the kicker is
    # drawn back at once; half a second later the kicker is let go, its
    # spring throwing a ball in front of it across the table, and the
    # button is armed again.
    buttonLamp1 = f(41, 'ButtonLamp1')
    buttonLamp2 = f(41, 'ButtonLamp2')
    lampSteady = f(42, 'LampSteady')
    lampDark = f(42, 'LampDark')
    lampBlink = f(42, 'LampBlink')
    buttonLamps = f(43, 'ButtonLamps')
    buttonLampHandler = f(44, 'ButtonLampHandler')
    buttonTarget = f(18, 'ButtonTarget')
    buttonToy = f(45, 'ButtonToy')
    button = f(46, 'Button')
    kickerAnimation = f(47, 'KickerAnimation')
    kicker = f(48, 'Kicker')
    buttonPressed = f(49, 'ButtonPressed')
    kickerReleased = f(49, 'KickerReleased')
    drawKicker = f(50, 'DrawKicker')
    kickerDelay = f(50, 'KickerDelay')
    releaseKicker = f(50, 'ReleaseKicker')
    kickerTimer = f(0, 'KickerTimer')
    buttonLamp1.geometry = 'buttonLamp1'
    buttonLamp2.geometry = 'buttonLamp2'
    lampSteady.count = 0
    lampDark.count = 0
    lampDark.isOnAtBegin = False
    lampBlink.count = -1
    buttonLamps.Lamp_00 = buttonLamp1
    buttonLamps.Lamp_01 = buttonLamp2
    buttonLampHandler.OnFx = lampSteady
    buttonLampHandler.OffFx = lampDark
    buttonLampHandler.BlinkFx = lampBlink
    buttonTarget.geometry = 'buttonTarget'
    buttonToy.Animation = 'button'
    buttonToy.Geometry = 'buttonCap'
    buttonToy.clip0 = 'arm'
    buttonToy.clip1 = 'press'
    buttonToy.state = 1
    button.Owner = baseMode
    button.Collider = buttonTarget
    button.Mechanics = buttonToy
    button.Lamps = buttonLamps
    button.AutoOn = True
    kickerAnimation.Animation = 'kicker'
    kicker.geometry = 'kicker'
    kicker.mecha = kickerAnimation
    drawKicker.data = 1.0
    kickerDelay.data = 0.5
    releaseKicker.data = 0.0
    button.connect('pressed', buttonPressed, 'input')
    buttonPressed.connect('Signal1', drawKicker, 'cast')
    buttonPressed.connect('Signal2', kickerDelay, 'cast')
    drawKicker.connect('signal', kicker, 'setTargetPosition')
    kickerDelay.connect('signal', kickerTimer, 'setAlarmDelta')
    kickerTimer.connect('alarm', kickerReleased, 'input')
    kickerReleased.connect('Signal1', releaseKicker, 'cast')
    kickerReleased.connect('Signal2', button, 'setOn')
    releaseKicker.connect('signal', kicker, 'setTargetPosition')
    # The table's physics: the playfield, walls and guides are plastic
    # (material 2) with the ball rolling on them, the flippers' and
    # kickers' faces rubber (material 3) that gives the ball back more of
    # its speed.
    playfieldSurface.RestitutionCoefficient = 0.3
    playfieldSurface.StaticFriction = 0.12
    playfieldSurface.KineticFriction = 0.08
    rubberSurface.RestitutionCoefficient = 0.6
    rubberSurface.StaticFriction = 0.4
    rubberSurface.KineticFriction = 0.3
    tablePhysics.Plastic = playfieldSurface
    tablePhysics.Rubber = rubberSurface
    tablePhysics.PhysicsSlice = 0.0012
    # ---- Sounds. Bumpers 1 and 3 share sound group 0, so a frame in which
    # both kick plays only the higher one's knock; the sling shots snap at
    # most ten times a second. A ball on the lane wire calls the launch (a
    # voice-over, at most once in 30 seconds) and starts the lane's hum,
    # looped by its name. The ramp's exit switches to the ramp music; the
    # drain gives the table's own music back.
    bumperKnock = f(30, 'BumperKnock')
    bumperKnockHigh = f(30, 'BumperKnockHigh')
    slingSnap = f(30, 'SlingSnap')
    laneHum = f(30, 'LaneHum')
    rampMusic = f(30, 'RampMusic')
    bumperSound1 = f(32, 'BumperSound1')
    bumperSound3 = f(32, 'BumperSound3')
    laneHumPlayer = f(31, 'LaneHumPlayer')
    launchCall = f(33, 'LaunchCall')
    jukeBox = f(34, 'JukeBox')
    bumperKnock.sample = 'bumper'
    bumperKnockHigh.sample = 'bumper_high'
    slingSnap.sample = 'sling'
    slingSnap.maxRepeat = 0.1
    laneHum.sample = 'ambience_LOOP'
    laneHum.efx = False
    laneHum.vol = 0.5
    rampMusic.sample = 'ramp_music'
    rampMusic.skipTest = True
    bumperSound1.sample = bumperKnock
    bumperSound1.soundGroup = 0
    bumperSound1.priority = 1
    bumperSound3.sample = bumperKnockHigh
    bumperSound3.soundGroup = 0
    bumperSound3.priority = 2
    bumper1.connect('hit', bumperSound1, 'play')
    bumper3.connect('hit', bumperSound3, 'play')
    laneHumPlayer.sample = laneHum
    launchCall.sample = 'vo_launch'
    launchCall.maxRepeat = 30
    laneWire.connect('entered', launchCall, 'play')
    laneWire.connect('leaved', laneHumPlayer, 'playLooped')
    jukeBox.sample = rampMusic
    rampTail.connect('entered', jukeBox, 'play')
    # Three balls of the ball model, numbered 0 to 2, resting until a launch
    # switches their physics on; they lose a little speed as they roll
    # (BallSlow), and two balls meeting give back 0.85 of their speed.
    ball0.index = 0
    ball0.Geometry = 'ball.qvm'
    ball0.defaultPhysics = False
    ball0.defaultSlow = ballSlow
    ball1.index = 1
    ball1.Geometry = 'ball.qvm'
    ball1.defaultPhysics = False
    ball1.defaultSlow = ballSlow
    ball2.index = 2
    ball2.Geometry = 'ball.qvm'
    ball2.defaultPhysics = False
    ball2.defaultSlow = ballSlow
    ballSlow.v1 = 0.05
    ballPairs.RestitutionCoefficient = 0.85
    # ---- Scores and the ball saver ----------------------------------------
    # The score board keeps the game's score. While the base game mode runs,
    # each bumper's hit awards 1,000 points at the bumper (its pop-up rises
    # there). The ball saver gives a drained ball back for 10 seconds after a
    # start; when its time is up it switches off at once (nothing is
    # announced first).
    scoreBoard = f(38, 'ScoreBoard')
    ballSaver = f(39, 'Saver')
    bumperScore1 = f(40, 'BumperScore1')
    bumperScore2 = f(40, 'BumperScore2')
    bumperScore3 = f(40, 'BumperScore3')
    ballSaver.defaultTime = 10.0
    ballSaver.connect('prepareOff', ballSaver, 'offReady')
    bumperScore1.geometry = 'bumper1'
    bumperScore2.geometry = 'bumper2'
    bumperScore3.geometry = 'bumper3'
    # A bumper's hit scores and counts towards the bumper trophy (below).
    bumperHit1Steps = f(63, 'BumperHit1Steps')
    bumperHit2Steps = f(63, 'BumperHit2Steps')
    bumperHit3Steps = f(63, 'BumperHit3Steps')
    baseBumper1.connect('hit', bumperHit1Steps, 'input')
    baseBumper2.connect('hit', bumperHit2Steps, 'input')
    baseBumper3.connect('hit', bumperHit3Steps, 'input')
    bumperHit1Steps.connect('Signal1', bumperScore1, 'point')
    bumperHit2Steps.connect('Signal1', bumperScore2, 'point')
    bumperHit3Steps.connect('Signal1', bumperScore3, 'point')
    # ---- The game. Three balls a player; the drain hands each ball that
    # falls in to the ball manager's "ballout". The sequences are short
    # pauses of our own: a second after a lost ball the ball-out ends, a
    # second and a half after a penalty the penalty, two seconds after the
    # last ball the game-over. A game starts the base game mode and puts
    # the two spare balls aside (captured); a lost
    # ball, like the next hot-seat player's turn, gives the table's own music
    # back. The score display shows the points, the player and the ball on
    # its own layer.
    ballManager = f(51, 'BallManager')
    lostBall = f(52, 'LostBall')
    hotSeat = f(53, 'HotSeat')
    scoreDisplay = f(54, 'ScoreDisplay')
    pointsMsg = f(55, 'PointsMsg')
    playersMsg = f(55, 'PlayersMsg')
    ballsMsg = f(55, 'BallsMsg')
    scoreLayer = f(56, 'ScoreLayer')
    gameStart = f(57, 'GameStart')
    ballOutPause = f(50, 'BallOutPause')
    penaltyPause = f(50, 'PenaltyPause')
    gameOverPause = f(50, 'GameOverPause')
    ballOutTimer = f(0, 'BallOutTimer')
    penaltyTimer = f(0, 'PenaltyTimer')
    gameOverTimer = f(0, 'GameOverTimer')
    hideSteps = f(121, 'HideSteps')
    whichBall = f(123, 'WhichBall')
    laneScore = f(40, 'LaneScore')
    startSteps = f(59, 'StartSteps')
    holdBalls = f(60, 'HoldBalls')
    holdBall1 = f(27, 'HoldBall1')
    holdBall2 = f(27, 'HoldBall2')
    ballManager.noBalls = 3
    ballManager.DefaultScoreDisplaySetup = scoreDisplay
    ballManager.DMI = scoreLayer
    scoreDisplay.pointsMsg = pointsMsg
    scoreDisplay.playersMsg = playersMsg
    scoreDisplay.ballsLeftMsg = ballsMsg
    drain.connect('enteredList', ballManager, 'ballout')
    gameStart.connect('Start', startSteps, 'input')
    startSteps.connect('Signal1', baseMode, 'activate')
    startSteps.connect('Signal2', holdBall1, 'cast')
    startSteps.connect('Signal3', holdBall2, 'cast')
    holdBall1.data = 1
    holdBall2.data = 2
    holdBall1.connect('signal', holdBalls, 'setCaptured')
    holdBall2.connect('signal', holdBalls, 'setCaptured')
    ballOutPause.data = 1.0
    penaltyPause.data = 1.5
    gameOverPause.data = 2.0
    ballManager.connect('startBallOutGame', ballOutPause, 'cast')
    ballOutPause.connect('signal', ballOutTimer, 'setAlarmDelta')
    ballOutTimer.connect('alarm', ballManager, 'balloutFinished')
    ballManager.connect('penalty', penaltyPause, 'cast')
    penaltyPause.connect('signal', penaltyTimer, 'setAlarmDelta')
    penaltyTimer.connect('alarm', ballManager, 'penaltyFinished')
    ballManager.connect('prepareGameOver', gameOverPause, 'cast')
    gameOverPause.connect('signal', gameOverTimer, 'setAlarmDelta')
    gameOverTimer.connect('alarm', ballManager, 'gameOverPrepared')
    # The roll-over wire in the plunger lane awards 500 points at the wire.
    laneScore.geometry = 'laneWire'
    laneScore.Score = 500
    laneWire.connect('enteredList', laneScore, 'point')
    lostBall.connect('ballout', jukeBox, 'restore')
    hotSeat.connect('loaded', jukeBox, 'restore')
    # A hidden ball is out of play (captured) and rests until it is served
    # again; ball 0 is each player's ball, ball 1 the second ball of a
    # multiball. Balls 1 and 2 wait captured from the game's start.
    ballManager.connect('hideBall', hideSteps, 'input')
    hideSteps.connect('Signal1', holdBalls, 'setCaptured')
    hideSteps.connect('Signal2', whichBall, 'test')
    whichBall.limit = 0
    whichBall.connect('equals', ball0, 'physics')
    whichBall.connect('over', ball1, 'physics')
    # ---- The launcher and the plunger. The launcher watches the ball house
    # at the foot of the plunger lane; with a launch request and a ball in
    # the house it asks for a ball ("prepareBall"): the plunger's mover puts
    # ball 0 at the plunger and the launcher hears it prepared. An automatic
    # launch ("AutoLaunch" answers true) is shot at once along the
    # plunger's x axis, up the lane at 1.9 m/s, and reported launched.
    # Requests for a new ball come back to the launcher as automatic or
    # manual launches.
    ballHouse = f(2, 'BallHouse')
    laneFoot = f(2, 'LaneFoot')
    launcher = f(61, 'Plunger')
    plungerMover = f(62, 'PlungerMover')
    prepareBall = f(63, 'PrepareBall')
    autoShot = f(64, 'AutoShot')
    shootBall = f(63, 'ShootBall')
    autoServe = f(49, 'AutoServe')
    autoPower = f(50, 'AutoPower')
    houseMover = f(62, 'HouseMover')
    ballOn = f(119, 'BallOn')
    serveManual = f(59, 'ServeManual')
    playerSelected = f(121, 'PlayerSelected')
    serveAuto = f(59, 'ServeAuto')
    launchControl = f(11, 'LaunchControl')
    plungerPull = f(120, 'PlungerPull')
    pullScale = f(115, 'PullScale')
    pullBase = f(115, 'PullBase')
    manualShot = f(49, 'ManualShot')
    startControl = f(11, 'StartControl')
    ballInterface = f(117, 'BallInterface')
    laneFootEntered = f(63, 'LaneFootEntered')
    laneFootLeft = f(63, 'LaneFootLeft')
    plungeDelay = f(50, 'PlungeDelay')
    plungeTimer = f(0, 'PlungeTimer')
    autoPlunge = f(49, 'AutoPlunge')
    startPlayers = f(27, 'StartPlayers')
    ballHouse.Geometry = 'ballHouse'
    launcher.ballHouse = ballHouse
    plungerMover.Geometry = 'plunger'
    plungerMover.launchPower = 2.5
    launcher.connect('prepareBall', prepareBall, 'input')
    prepareBall.connect('Signal1', plungerMover, 'move')
    prepareBall.connect('Signal2', launcher, 'ballPrepared')
    prepareBall.connect('Signal3', launcher, 'getAutoLaunch')
    launcher.connect('AutoLaunch', autoShot, 'boolean')
    autoShot.connect('true', autoServe, 'input')
    autoServe.connect('Signal1', autoPower, 'cast')
    autoServe.connect('Signal2', shootBall, 'input')
    autoPower.data = 1.9
    autoPower.connect('signal', plungerMover, 'setLaunchPower')
    shootBall.connect('Signal1', plungerMover, 'launch')
    shootBall.connect('Signal2', launcher, 'ballLaunched')
    launcher.connect('maunualLaunchNeed', launcher, 'launchManual')
    # Serving a ball: ball 0 goes into the ball house, rolling, and the
    # launcher is asked for a launch. Each player's ball (the ball manager
    # selects the player) waits at the plunger for the player; a ball the
    # ball saver gave back, or one taken off by the stuck-ball watch, is
    # shot at once.
    houseMover.Geometry = 'ballHouseSpot'
    houseMover.autoMoveBeforeLaunch = True
    houseMover.launchVibration = False
    ballOn.data = True
    playerSelected.connect('Signal2', serveManual, 'input')
    serveManual.connect('Signal1', houseMover, 'move')
    serveManual.connect('Signal2', holdBalls, 'unSetCaptured')
    serveManual.connect('Signal3', ballOn, 'cast')
    serveManual.connect('Signal4', launcher, 'launchManual')
    ballManager.connect('autoLaunchNeed', serveAuto, 'input')
    launcher.connect('autoLaunchNeed', serveAuto, 'input')
    serveAuto.connect('Signal1', houseMover, 'move')
    serveAuto.connect('Signal2', holdBalls, 'unSetCaptured')
    serveAuto.connect('Signal3', ballOn, 'cast')
    serveAuto.connect('Signal4', launcher, 'launchAuto')
    ballOn.connect('signal', ball0, 'physics')
    # The player's launch control works the plunger while a ball waits at
    # it: held, the plunger is pulled (its pull, 0 to 1, sets the launch
    # between 1.3 and 2.3 m/s); let go, the ball is shot and the control
    # rests until the next ball waits.
    autoShot.connect('false', launchControl, 'enableProcess')
    # A ball that rolls back down the lane to the plunger waits there for
    # the player too (a ball shot through the lane's foot leaves it at
    # once). A ball left at the plunger for 10 seconds is shot for the
    # player, as hard as an automatic launch. A ball that leaves the
    # plunger in any way is reported launched, so that no request of a
    # ball gone stays pending (the launcher counts a launch only against a
    # request). The player's shot starts the ball saver for one save.
    laneFoot.Geometry = 'laneFoot'
    laneFoot.processEnabled = True
    laneFoot.connect('entered', laneFootEntered, 'input')
    laneFootEntered.connect('Signal1', launchControl, 'enableProcess')
    laneFootEntered.connect('Signal2', plungeDelay, 'cast')
    laneFoot.connect('leaved', laneFootLeft, 'input')
    laneFootLeft.connect('Signal1', launchControl, 'disableProcess')
    laneFootLeft.connect('Signal2', plungeTimer, 'cancel')
    laneFootLeft.connect('Signal3', launcher, 'ballLaunched')
    plungeDelay.data = 10.0
    plungeDelay.connect('signal', plungeTimer, 'setAlarmDelta')
    plungeTimer.connect('alarm', autoPlunge, 'input')
    autoPlunge.connect('Signal1', autoPower, 'cast')
    autoPlunge.connect('Signal2', launchControl, 'disableProcess')
    autoPlunge.connect('Signal3', shootBall, 'input')
    launchControl.processEnabled = False
    # The launch control is the table's right launcher: on a touch screen
    # the plunger zone lies over the lane on the right.
    launchControl.LauncherMode = 'Right'
    launchControl.connect('launchPressureChanged', plungerPull, 'test')
    plungerPull.limit = 0.0
    plungerPull.connect('over', pullScale, 'mul')
    pullScale.const = 1.0
    pullScale.connect('output', pullBase, 'add')
    pullBase.const = 1.3
    pullBase.connect('output', plungerMover, 'setLaunchPower')
    launchControl.connect('launchDetected', manualShot, 'input')
    manualShot.connect('Signal1', launchControl, 'disableProcess')
    manualShot.connect('Signal2', shootBall, 'input')
    manualShot.connect('Signal3', ballInterface, 'startBallSaverOnce')
    # In attract mode the launch control starts a game (for the players the
    # table host fixes, one by default).
    startControl.processEnabled = False
    startControl.connect('launchJustPressed', startPlayers, 'cast')
    startPlayers.data = 1
    startPlayers.connect('signal', ballManager, 'startGame')
    startSteps.connect('Signal4', startControl, 'disableProcess')
    startSteps.connect('Signal5', launchControl, 'disableProcess')
    # ---- High scores. At the end of a game highScoreCheck asks whether
    # player 0's score enters the table's list; when it does, the initials
    # console (below) opens for the player's initials, and the score the
    # table settings registered goes in under them.
    highScores = f(65, 'HighScores')
    tableSettings = f(66, 'TableSettings')
    initialsEntry = f(58, 'InitialsEntry')
    highScoreEntry = f(63, 'HighScoreEntry')
    highScoreCheck = f(27, 'HighScoreCheck')
    gameOverSteps = f(63, 'GameOverSteps')
    highScoreCheck.data = 0
    # The launch control starts the next game once this one is over (the
    # initials entry, while it is open, keeps it for itself).
    ballManager.connect('gameOver', gameOverSteps, 'input')
    gameOverSteps.connect('Signal1', startControl, 'enableProcess')
    gameOverSteps.connect('Signal2', highScoreCheck, 'cast')
    # Each new score goes to the settings (the high-score audits) and to the
    # million trophy's test (below).
    scoreSteps = f(121, 'ScoreSteps')
    scoreBoard.connect('score', scoreSteps, 'input')
    scoreSteps.connect('Signal1', tableSettings, 'registerHighscore')
    highScoreCheck.connect('signal', highScores, 'evaluateHighScore')
    highScores.connect('inputInitial', initialsEntry, 'cast')
    initialsEntry.connect('signal', highScoreEntry, 'input')
    # ---- Lamp programs of the game. A lamp handler over the button's two
    # lamps (below the button's own handler) blinks the lamp of the player
    # whose turn begins and flashes both once when a ball is given back; a
    # running light passes over them four times when the ball manager starts
    # with the table.
    lampChange = f(69, 'LampChange')
    shootAgain = f(63, 'ShootAgain')
    playfieldLamps = f(68, 'PlayfieldLampHandler')
    startShow = f(69, 'StartShow')
    startLights = f(70, 'StartLights')
    lampChange.count = 1
    lampChange.onTime = 0.05
    playfieldLamps.lamps = buttonLamps
    playfieldLamps.OnFx = lampSteady
    playfieldLamps.OffFx = lampDark
    playfieldLamps.BlinkFx = lampBlink
    playfieldLamps.ChangeFx = lampChange
    playfieldLamps.PauserOwner = baseMode
    playfieldLamps.priority = 5
    ballManager.connect('playerSelected', playerSelected, 'input')
    playerSelected.connect('Signal1', playfieldLamps, 'blink')
    ballManager.connect('shootAgain', shootAgain, 'input')
    shootAgain.connect('Signal1', playfieldLamps, 'changeFx')
    shootAgain.connect('Signal2', serveManual, 'input')
    startShow.count = 4
    startShow.delta = 0.1
    startLights.lamplist = buttonLamps
    startLights.prg = startShow
    startLights.priority = 9
    # ---- The wire rail. A ball rolling into the sensor at the foot of the
    # ramp's rail ("railStart") is put on the rail ("rampRail") and runs
    # down it by its own weight; the sensor at the rail's end ("railEnd")
    # lets it go onto the playfield there.
    wireRail = f(71, 'WireRail')
    railStart = f(2, 'RailStart')
    railEnd = f(2, 'RailEnd')
    wireRail.spline = 'rampRail'
    railStart.Geometry = 'railStart'
    railStart.processEnabled = True
    railEnd.Geometry = 'railEnd'
    railEnd.processEnabled = True
    railStart.connect('enteredList', wireRail, 'attach')
    railEnd.connect('enteredList', wireRail, 'detach')
    # ---- The plunger lane's exit and the ramp's wire rail. A redirector at
    # the lane's exit turns a fast ball leaving the lane almost straight up
    # the table exactly up it, towards the top right corner; a shadow box
    # lays the balls' shadows on the ramp's rail while they ride it, from
    # the ramp's entrance to its exit.
    laneExit = f(72, 'LaneExit')
    rampShadow = f(73, 'RampShadow')
    laneExit.Head = 'laneExitHead'
    laneExit.Tail = 'laneExitTail'
    laneExit.processEnabled = True
    rampShadow.geometry = 'rampShadow'
    rampHead.connect('enteredList', rampShadow, 'setShadowLevel')
    rampTail.connect('enteredList', rampShadow, 'resetShadowLevel')
    # ---- The watch over stuck balls, the marker, the arrow and the
    # pictures. A ball that stands still for 7 seconds anywhere but in the
    # ball house or the drain, and is not held on a flipper, is taken off
    # and a new one asked for (the ball manager's "hideBall" and the
    # launcher's "autoLaunchNeed"); so is a ball that leaves the table's
    # aura. While the base game mode runs, the marker at the far end moves to
    # the place of the ball that entered the ramp (balls 0 and 1; the others
    # leave it), the arrow into the ramp goes dark while a ball rides the
    # ramp, and a ball leaving the ramp starts the inset of its number in the
    # row of four flip-book pictures (4 pictures of 4x4 pixels, 8 a second,
    # over and over).
    stickBarrier = f(74, 'StickBarrier')
    aura = f(2, 'Aura')
    marker = f(75, 'Marker')
    baseMarker = f(76, 'BaseMarker')
    arrow = f(77, 'Arrow')
    baseArrow = f(78, 'BaseArrow')
    pictures = f(79, 'Pictures')
    insets = f(80, 'Insets')
    aura.Geometry = 'aura'
    stickBarrier.Aura = aura
    stickBarrier.LegalSensor_1 = ballHouse
    stickBarrier.LegalSensor_2 = drain
    stickBarrier.LegalSensor_3 = laneFoot
    marker.geometry = 'marker'
    marker.position_00 = 'markPlace0'
    marker.position_01 = 'markPlace1'
    baseMarker.Owner = baseMode
    baseMarker.Resource = marker
    rampHead.connect('leavedList', baseMarker, 'move')
    arrow.geometry = 'arrowInsert'
    baseArrow.Owner = baseMode
    baseArrow.Resource = arrow
    rampHead.connect('entered', baseArrow, 'hide')
    rampTail.connect('leaved', baseArrow, 'show')
    pictures.geometry_base = 'pics'
    insets.bigyoManager = pictures
    insets.Foreground_base = 'pics'
    insets.Foreground_frames = 4
    insets.Foreground_FPS = 8.0
    insets.Foreground_NumOfParts = 4
    rampTail.connect('leavedList', insets, 'play')
    # ---- The operator menu (the program opens it with F2). It draws in the
    # small display font and plays its own sounds (left out of its sound
    # test). The top menu lists the folders "AUDITS" and "ADJUSTMENTS", the
    # menu of "TESTS" and the menu of difficulty "PRESETS"; back on the top
    # menu asks whether to leave, and "YES" closes the menu and starts the
    # table afresh.
    menuFont = f(81, 'MenuFont')
    menuFont.font_file = 'font_small.dmf'
    menuFont.space1 = 1
    menuFont.space2 = 3
    menuEnter = f(30, 'MenuEnter')
    menuBack = f(30, 'MenuBack')
    menuNav = f(30, 'MenuNav')
    menuFailed = f(30, 'MenuFailed')
    menuSave = f(30, 'MenuSave')
    menuEnter.sample = 'menu_enter'
    menuBack.sample = 'menu_back'
    menuNav.sample = 'menu_nav'
    menuFailed.sample = 'menu_failed'
    menuSave.sample = 'menu_save'
    menuEnter.skipTest = True
    menuBack.skipTest = True
    menuNav.skipTest = True
    menuFailed.skipTest = True
    menuSave.skipTest = True
    operatorMenu = f(82, 'OperatorMenu')
    operatorMenu.font = menuFont
    operatorMenu.snd_enter = menuEnter
    operatorMenu.snd_back = menuBack
    operatorMenu.snd_nav_left = menuNav
    operatorMenu.snd_nav_right = menuNav
    operatorMenu.snd_failed = menuFailed
    operatorMenu.snd_save = menuSave
    topMenu = f(83, 'TopMenu')
    topMenu.EntryName = 'OPMENU'
    topMenu.tag = 'A'
    topMenu.default = 0
    topEntries = f(86, 'TopEntries')
    auditsFolder = f(84, 'AuditsFolder')
    adjustmentsFolder = f(84, 'AdjustmentsFolder')
    testsMenu = f(83, 'TestsMenu')
    auditsFolder.EntryName = 'AUDITS'
    adjustmentsFolder.EntryName = 'ADJUSTMENTS'
    adjustmentsFolder.tag = 'C'
    testsMenu.EntryName = 'TESTS'
    testsMenu.tag = 'T'
    exitQuestion = f(85, 'ExitQuestion')
    exitQuestion.Line1 = 'EXIT_MENU'
    exitQuestion.Line2 = 'EXIT_RESTART'
    exitQuestion.TrueTxt = 'YES'
    exitQuestion.FalseTxt = 'NO'
    operatorMenu.connect('Childs', topMenu, 'parent')
    topMenu.connect('Childs', topEntries, 'input')
    topEntries.connect('Signal1', auditsFolder, 'parent')
    topEntries.connect('Signal2', adjustmentsFolder, 'parent')
    topEntries.connect('Signal3', testsMenu, 'parent')
    operatorMenu.connect('needAnExit', exitQuestion, 'setFocus')
    exitQuestion.connect('True', operatorMenu, 'end')
    # ---- The adjustments: the balls of a game (THREE or FIVE; the choice is
    # the number of balls) and the ball saver's time (a free adjustment:
    # twice the choice in seconds, kept by the hard presets). The
    # "PRESETS" menu applies a difficulty to both; the factory settings
    # come back after a question.
    adjustmentPages = f(86, 'AdjustmentPages')
    ballsPerGame = f(110, 'BallsPerGame')
    ballSaveTime = f(111, 'BallSaveTime')
    saveSeconds = f(114, 'SaveSeconds')
    saveTime = f(115, 'SaveTime')
    ballsPerGame.EntryName = 'BALLS_PER_GAME'
    ballsPerGame.value_3 = 'THREE'
    ballsPerGame.value_5 = 'FIVE'
    ballsPerGame.ExtraEasy = 5
    ballsPerGame.Easy = 5
    ballsPerGame.NormalFactory = 3
    ballsPerGame.Hard = 3
    ballsPerGame.ExtraHard = 3
    ballSaveTime.EntryName = 'BALL_SAVER'
    ballSaveTime.value_0 = 'OFF'
    ballSaveTime.value_3 = 'SAVE_6'
    ballSaveTime.value_5 = 'SAVE_10'
    ballSaveTime.value_8 = 'SAVE_16'
    ballSaveTime.ExtraEasy = 8
    ballSaveTime.Easy = 8
    ballSaveTime.NormalFactory = 5
    ballSaveTime.Hard = -1
    ballSaveTime.ExtraHard = -1
    saveTime.const = 2.0
    adjustmentsFolder.connect('Childs', adjustmentPages, 'input')
    adjustmentPages.connect('Signal1', ballsPerGame, 'parent')
    adjustmentPages.connect('Signal2', ballSaveTime, 'parent')
    ballsPerGame.connect('setted', ballManager, 'setBallPerGame')
    ballSaveTime.connect('setted', saveSeconds, 'cast')
    saveSeconds.connect('signal', saveTime, 'mul')
    saveTime.connect('output', ballSaver, 'setDefaultTime')
    presetsMenu = f(83, 'PresetsMenu')
    presetsMenu.EntryName = 'PRESETS'
    presetsMenu.tag = 'P'
    presetsMenu.default = 2
    presetEntries = f(86, 'PresetEntries')
    presetter = f(112, 'Presetter')
    extraEasyEntry = f(113, 'ExtraEasyEntry')
    easyEntry = f(113, 'EasyEntry')
    factoryEntry = f(113, 'FactoryEntry')
    hardEntry = f(113, 'HardEntry')
    extraHardEntry = f(113, 'ExtraHardEntry')
    factoryQuestion = f(85, 'FactoryQuestion')
    extraEasyEntry.EntryName = 'EXTRA_EASY'
    easyEntry.EntryName = 'EASY'
    factoryEntry.EntryName = 'FACTORY'
    hardEntry.EntryName = 'HARD'
    extraHardEntry.EntryName = 'EXTRA_HARD'
    factoryQuestion.Line1 = 'FACTORY_RESET'
    factoryQuestion.Line2 = 'FACTORY_SURE'
    factoryQuestion.TrueTxt = 'YES'
    factoryQuestion.FalseTxt = 'NO'
    factoryQuestion.Default = False
    topEntries.connect('Signal4', presetsMenu, 'parent')
    presetsMenu.connect('Childs', presetEntries, 'input')
    presetEntries.connect('Signal1', extraEasyEntry, 'parent')
    presetEntries.connect('Signal2', easyEntry, 'parent')
    presetEntries.connect('Signal3', factoryEntry, 'parent')
    presetEntries.connect('Signal4', hardEntry, 'parent')
    presetEntries.connect('Signal5', extraHardEntry, 'parent')
    extraEasyEntry.connect('activated', presetter, 'resetExtraEasySettings')
    easyEntry.connect('activated', presetter, 'resetEasySettings')
    factoryEntry.connect('activated', factoryQuestion, 'setFocus')
    factoryQuestion.connect('True', presetter, 'resetFactorySettings')
    hardEntry.connect('activated', presetter, 'resetHardSettings')
    extraHardEntry.connect('activated', presetter, 'resetExtraHardSettings')
    # ---- The operator menu's tests: in the "TESTS" menu a sound test, a
    # display-animation test (the attract intro with the knock at its third
    # frame), a flasher test (sorted whenever the menu opens; the chosen
    # flasher fires through the logic) and a lamp test with a steady and a
    # blinking program. The flasher over the lamp insert flashes for the
    # flasher test.
    testPages = f(86, 'TestPages')
    soundTest = f(87, 'SoundTest')
    animationTest = f(88, 'AnimationTest')
    flasherTest = f(89, 'FlasherTest')
    lampTest = f(90, 'LampTest')
    introAnimation = f(91, 'Attract.Intro')
    topFlasher = f(41, 'TopFlasher')
    flasherFlash = f(42, 'FlasherFlash')
    fireFlasher = f(58, 'FireFlasher')
    flasherShow = f(70, 'FlasherShow')
    lampTestSteady = f(42, 'LampTestSteady')
    lampTestBlink = f(42, 'LampTestBlink')
    soundTest.EntryName = 'SOUND_TEST'
    animationTest.EntryName = 'ANIMATION_TEST'
    flasherTest.EntryName = 'FLASHER_TEST'
    lampTest.EntryName = 'LAMP_TEST'
    introAnimation.filename = 'intro.dmv'
    introAnimation.sound = bumperKnock
    introAnimation.sound_delay_idx = 2
    topFlasher.geometry = 'lampGlow'
    topFlasher.isFlasher = True
    topFlasher.nameForTheOpMenu = 'TOP_FLASHER'
    buttonLamp1.nameForTheOpMenu = 'BUTTON_LAMP_1'
    buttonLamp2.nameForTheOpMenu = 'BUTTON_LAMP_2'
    flasherFlash.onTime = 0.1
    flasherFlash.offTime = 0.1
    flasherFlash.count = 6
    flasherShow.lamplist = topFlasher
    flasherShow.prg = flasherFlash
    flasherShow.priority = 20
    lampTestSteady.onTime = 1000.0
    lampTestSteady.count = 1
    lampTestBlink.onTime = 0.25
    lampTestBlink.offTime = 0.25
    lampTestBlink.count = 100000
    lampTest.prg0 = lampTestSteady
    lampTest.prg1 = lampTestBlink
    testsMenu.connect('Childs', testPages, 'input')
    testPages.connect('Signal1', soundTest, 'parent')
    testPages.connect('Signal2', animationTest, 'parent')
    testPages.connect('Signal3', flasherTest, 'parent')
    testPages.connect('Signal4', lampTest, 'parent')
    testsMenu.connect('focused', flasherTest, 'sortFlashers')
    flasherTest.connect('activatedFlasherIdx', fireFlasher, 'cast')
    fireFlasher.connect('signal', flasherShow, 'activate')
    # The views: the low camera (the table's own view) follows the ball, the
    # high one climbs towards the far end with it; multiball play shows
    # "Camera_01".
    cameras = f(92, 'Cameras')
    cameraLow = f(93, 'CameraLow')
    cameraHigh = f(93, 'CameraHigh')
    cameraMulti = f(93, 'CameraMulti')
    cameraLow.index = 0
    cameraLow.centerDummy = 'camRangeCentre'
    cameraLow.bottomLimitDummy = 'camRangeNear'
    cameraLow.topLimitDummy = 'camRangeFar'
    cameraLow.bottomCamera = 'camera'
    cameraLow.topCamera = 'camera'
    cameraHigh.index = 1
    cameraHigh.centerDummy = 'camRangeCentre'
    cameraHigh.bottomLimitDummy = 'camRangeNear'
    cameraHigh.topLimitDummy = 'camRangeFar'
    cameraHigh.bottomCamera = 'camera'
    cameraHigh.topCamera = 'camHigh'
    cameraMulti.index = 2
    cameraMulti.centerDummy = 'camRangeCentre'
    cameraMulti.bottomLimitDummy = 'camRangeNear'
    cameraMulti.topLimitDummy = 'camRangeFar'
    cameraMulti.bottomCamera = 'camera'
    cameraMulti.topCamera = 'Camera_01'
    cameraMulti.MultiballCamera = True
    cameras.FixedCamera = 'Camera_01'
    cameras.ActualMulti = 2
    cameraHigh.bottomCamera = 'camHighNear'
    # V (a short press of the camera button) turns through the views while
    # one ball is in play: the low camera, the high one, the overview
    # "Camera_01" and the low one again. The view shown sets the turn, so
    # the choice the player made last time (the manager keeps it) goes on
    # from where it stands. Held, the button opens the free view: the play
    # holds while the table is seen from above (a controller's tilt moves
    # the view), and the display says so; let go, the chosen view is back.
    cameraTurn = f(130, 'CameraTurn')
    freeView = f(131, 'FreeView')
    freeViewLayer = f(100, 'FreeViewLayer')
    freeViewText = f(101, 'FreeViewText')
    cameras.connect('singleCameraSelected', cameraTurn, 'case')
    cameras.connect('cameraJustPressed', cameraTurn, 'input')
    cameraTurn.connect('Signal1', cameraHigh, 'activate')
    cameraTurn.connect('Signal2', cameraMulti, 'activate')
    cameraTurn.connect('Signal3', cameraLow, 'activate')
    freeView.centerDummy = 'camFreeCentre'
    freeView.bottomLimitDummy = 'camFreeNear'
    freeView.topLimitDummy = 'camFreeFar'
    freeView.bottomCamera = 'camFreeLow'
    freeView.topCamera = 'camFreeTop'
    cameras.connect('ps3_specialViewActivated', freeView, 'activate')
    cameras.camDMI = freeViewLayer
    freeViewLayer.connect('render', freeViewText, 'render')
    # ---- The dot-matrix display, through its one controller. Texts are
    # drawn in two fonts: the
    # menu's small one and a large one. Layers by priority: the score layer
    # (10, the ball manager's), the event layer (20, cleared by the player),
    # the attract show (30) and the initials entry (40); a layer takes its
    # priority from "priorityDelta" when it starts.
    dotMatrix = f(118, 'DotMatrix')
    largeFont = f(81, 'LargeFont')
    largeFont.font_file = 'font_large.dmf'
    largeFont.space1 = 1
    largeFont.space2 = 5
    # The ball manager's texts: the score large at the top, the ball at the
    # bottom left, the player (in a game of several) at the bottom right.
    # The score layer keeps its texts while a layer above it shows.
    scoreLayer.priorityDelta = 10
    scoreLayer.ClearIfNotVisible = False
    pointsMsg.font = largeFont
    pointsMsg.horizontal = 'Center'
    ballsMsg.font = menuFont
    ballsMsg.vertical = 'Down'
    playersMsg.font = menuFont
    playersMsg.horizontal = 'Right'
    playersMsg.vertical = 'Down'
    eventLayer = f(56, 'EventLayer')
    eventLayer.priorityDelta = 20
    eventLayer.userClearAllowed = True
    # The attract show, from the table's start to the game's: the title
    # over chevrons running along the bottom row, and a blinking call.
    tableStarts = f(59, 'TableStarts')
    attractLayer = f(100, 'AttractLayer')
    attractItems = f(103, 'AttractItems')
    attractTitle = f(101, 'AttractTitle')
    attractCall = f(101, 'AttractCall')
    attractArrows = f(102, 'AttractArrows')
    arrowsAnimation = f(91, 'Attract.Running')
    attractLayer.priorityDelta = 30
    attractTitle.msg = 'ZORUZOZ'
    attractTitle.font = largeFont
    attractTitle.x = 'C'
    attractTitle.y = '2'
    attractTitle.clipWidth = 128
    attractCall.msg = 'PRESS START'
    attractCall.font = menuFont
    attractCall.x = 'C'
    attractCall.y = '19'
    attractCall.clipWidth = 128
    attractCall.blink = True
    # The free view's line, shown alone on the display while it is open.
    freeViewText.msg = 'FREE_VIEW'
    freeViewText.font = largeFont
    freeViewText.x = 'C'
    freeViewText.y = '9'
    freeViewText.clipWidth = 128
    arrowsAnimation.filename = 'arrows.dmv'
    arrowsAnimation.fps = 10.0
    arrowsAnimation.loop_start = 2
    arrowsAnimation.loop_stop = 5
    arrowsAnimation.loop_count = -1
    attractArrows.anim = arrowsAnimation
    ballManager.connect('StartStartGameGame', tableStarts, 'input')
    tableStarts.connect('Signal1', startLights, 'activate')
    tableStarts.connect('Signal2', attractLayer, 'setOn')
    tableStarts.connect('Signal3', attractArrows, 'play')
    tableStarts.connect('Signal4', startControl, 'enableProcess')
    attractLayer.connect('render', attractItems, 'input')
    attractItems.connect('Signal1', attractArrows, 'render')
    attractItems.connect('Signal2', attractTitle, 'render')
    attractItems.connect('Signal3', attractCall, 'render')
    # The game's start ends the attract show and plays the start animation
    # (the intro of the operator menu's animation test, its knock included)
    # on the event layer; when it ends, "GOOD LUCK" scrolls through.
    showStart = f(57, 'ShowStart')
    startShowSteps = f(49, 'StartShowSteps')
    startEmitter = f(96, 'StartEmitter')
    startEvent = f(97, 'StartEvent')
    goodLuckEvent = f(97, 'GoodLuckEvent')
    goodLuckScroll = f(98, 'GoodLuckScroll')
    scrollX = f(99, 'ScrollX')
    scrollY = f(99, 'ScrollY')
    scrollWidth = f(99, 'ScrollWidth')
    scrollHeight = f(99, 'ScrollHeight')
    startEvent.target = eventLayer
    startEvent.animation = introAnimation
    startEmitter.key = startEvent
    startEmitter.DMI = eventLayer
    scrollX.Number = 0
    scrollY.Number = 0
    scrollWidth.Number = 128
    scrollHeight.Number = 32
    goodLuckScroll.msg = 'GOOD_LUCK'
    goodLuckScroll.font = largeFont
    goodLuckScroll.y_offset = 8
    goodLuckScroll.speed = 3.0
    goodLuckScroll.clip_X = scrollX
    goodLuckScroll.clip_Y = scrollY
    goodLuckScroll.clip_Width = scrollWidth
    goodLuckScroll.clip_Height = scrollHeight
    goodLuckEvent.target = eventLayer
    goodLuckEvent.msg = goodLuckScroll
    showStart.connect('Start', startShowSteps, 'input')
    startShowSteps.connect('Signal1', attractLayer, 'setOff')
    startShowSteps.connect('Signal2', startEmitter, 'emit')
    startEvent.connect('anim_end', goodLuckEvent, 'emit_on_this')
    # A ball passing the ramp's entrance shows "RAMP" for a second and a
    # half.
    rampEmitter = f(96, 'RampEmitter')
    rampEvent = f(97, 'RampEvent')
    rampMsg = f(55, 'RampMsg')
    rampMsg.msg = 'RAMP'
    rampMsg.font = largeFont
    rampMsg.horizontal = 'Center'
    rampMsg.vertical = 'Center'
    rampMsg.time = 1.5
    rampEvent.target = eventLayer
    rampEvent.msg = rampMsg
    rampEmitter.key = rampEvent
    rampEmitter.DMI = eventLayer
    rampHead.connect('leaved', rampEmitter, 'emit')
    # Both flipper buttons held together clear the event layer (the score
    # layer below it is not the player's to clear).
    clearerButtons = f(11, 'ClearerButtons')
    clearer = f(94, 'Clearer')
    clearerButtons.pressureLimit = armSensitivity
    clearerButtons.processEnabled = True
    clearerButtons.connect('leftJustPressed', clearer, 'arm_1_up')
    clearerButtons.connect('leftJustReleased', clearer, 'arm_1_down')
    clearerButtons.connect('rightJustPressed', clearer, 'arm_2_up')
    clearerButtons.connect('rightJustReleased', clearer, 'arm_2_down')
    # The initials entry: the letters, then "#" (delete), in the small font
    # under the pulsing 8x8 selector, on a layer of its own that shows while
    # the entry is open. A score entering the high-score list opens it. Every
    # change of the entry, and the entry as it closes, goes to the table
    # settings as the initials; once closed ("deactivated" comes after that
    # last text, where "done" comes before it) the registered score is added
    # under them. An entry closed empty (back on no letter, or a cancel)
    # adds nothing.
    initialsConsole = f(95, 'InitialsConsole')
    initialsChars = f(67, 'InitialsChars')
    initialsLayer = f(100, 'InitialsLayer')
    initialsClosed = f(63, 'InitialsClosed')
    initialsOpened = f(63, 'InitialsOpened')
    selectorAnimation = f(91, 'Initials.Selector')
    initialsChars.Value = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ#'
    selectorAnimation.filename = 'selector.dmv'
    selectorAnimation.fps = 8.0
    selectorAnimation.loop_start = 0
    selectorAnimation.loop_stop = 3
    selectorAnimation.loop_count = -1
    initialsLayer.priorityDelta = 40
    initialsConsole.Chars = initialsChars
    initialsConsole.selectableFont = menuFont
    initialsConsole.selector = selectorAnimation
    # Above the strip the layer asks for the initials; right of it the
    # entry stands as far as it goes (" --", "A -", "AB ", "ABC").
    initialsItems = f(103, 'InitialsItems')
    initialsPrompt = f(101, 'InitialsPrompt')
    initialsText = f(101, 'InitialsText')
    initialsPrompt.msg = 'ENTER_INITIALS'
    initialsPrompt.font = menuFont
    initialsPrompt.x = 'C'
    initialsPrompt.y = '3'
    initialsPrompt.clipWidth = 128
    initialsText.font = largeFont
    initialsText.x = '84'
    initialsText.y = '14'
    initialsLayer.connect('render', initialsItems, 'input')
    initialsItems.connect('Signal1', initialsPrompt, 'render')
    initialsItems.connect('Signal2', initialsConsole, 'render')
    initialsItems.connect('Signal3', initialsText, 'render')
    # The entry goes both to the table settings and to the entry's text.
    initialsCopies = f(132, 'InitialsEntryCopies')
    initialsConsole.connect('activated', initialsOpened, 'input')
    initialsOpened.connect('Signal1', initialsLayer, 'setOn')
    initialsOpened.connect('Signal2', startControl, 'disableProcess')
    initialsConsole.connect('deactivated', initialsClosed, 'input')
    initialsClosed.connect('Signal3', startControl, 'enableProcess')
    initialsClosed.connect('Signal1', initialsLayer, 'setOff')
    initialsClosed.connect('Signal2', tableSettings, 'AddLocalHighScore')
    highScoreEntry.connect('Signal1', initialsConsole, 'getInitial')
    initialsConsole.connect('initial', initialsCopies, 'input')
    initialsCopies.connect('Signal1', tableSettings, 'registerInitial')
    initialsCopies.connect('Signal2', initialsText, 'setText')
    # ---- The playfield's features. Every feature scores, sounds and most
    # show an event on the display; the lamps show what to shoot next.
    #
    # The sling shots score 100 at each kick; bumper 2 knocks too.
    slingScoreL = f(40, 'SlingScoreL')
    slingScoreR = f(40, 'SlingScoreR')
    slingHitL = f(63, 'SlingHitL')
    slingHitR = f(63, 'SlingHitR')
    slingScoreL.geometry = 'slingL1'
    slingScoreL.Score = 100
    slingScoreR.geometry = 'slingR1'
    slingScoreR.Score = 100
    slingL.connect('hit', slingHitL, 'input')
    slingHitL.connect('Signal1', slingSnap, 'play')
    slingHitL.connect('Signal2', slingScoreL, 'point')
    slingR.connect('hit', slingHitR, 'input')
    slingHitR.connect('Signal1', slingSnap, 'play')
    slingHitR.connect('Signal2', slingScoreR, 'point')
    bumperHit2 = f(63, 'BumperHit2')
    bumper2.connect('hit', bumperHit2, 'input')
    bumperHit2.connect('Signal1', gateShakes, 'cast')
    bumperHit2.connect('Signal2', bumperKnock, 'play')
    # The bank of three targets at the far end: their lamps blink until
    # hit; each hit scores 3,000 and lights its lamp; the three lit award
    # the bank's bonus of 25,000 with "TARGETS" on the display, light the
    # ball lock at the saucer and start the bank again.
    targetLamp1 = f(41, 'TargetLamp1')
    targetLamp2 = f(41, 'TargetLamp2')
    targetLamp3 = f(41, 'TargetLamp3')
    targetLamps = f(124, 'TargetLamps')
    targetLampHandler = f(68, 'TargetLampHandler')
    targetBank = f(122, 'TargetBank')
    targetScore1 = f(40, 'TargetScore1')
    targetScore2 = f(40, 'TargetScore2')
    targetScore3 = f(40, 'TargetScore3')
    targetHit1 = f(63, 'TargetHit1')
    targetHit2 = f(63, 'TargetHit2')
    targetHit3 = f(63, 'TargetHit3')
    targetLit1 = f(27, 'TargetLit1')
    targetLit2 = f(27, 'TargetLit2')
    targetLit3 = f(27, 'TargetLit3')
    targetClick = f(30, 'TargetClick')
    bankComplete = f(63, 'BankComplete')
    bankEmitter = f(96, 'BankEmitter')
    bankEvent = f(97, 'BankEvent')
    bankMsg = f(55, 'BankMsg')
    targetLamp1.geometry = 'targetLamp1'
    targetLamp2.geometry = 'targetLamp2'
    targetLamp3.geometry = 'targetLamp3'
    targetLamps.Lamp_00 = targetLamp1
    targetLamps.Lamp_01 = targetLamp2
    targetLamps.Lamp_02 = targetLamp3
    targetLampHandler.lamps = targetLamps
    targetLampHandler.OnFx = lampSteady
    targetLampHandler.OffFx = lampDark
    targetLampHandler.BlinkFx = lampBlink
    targetLampHandler.priority = 5
    targetClick.sample = 'target'
    targetScore1.geometry = 'target1'
    targetScore1.Score = 3000
    targetScore2.geometry = 'target2'
    targetScore2.Score = 3000
    targetScore3.geometry = 'target3'
    targetScore3.Score = 3000
    targetLit1.data = 0
    targetLit2.data = 1
    targetLit3.data = 2
    baseTarget1.connect('hit', targetHit1, 'input')
    targetHit1.connect('Signal1', targetClick, 'play')
    targetHit1.connect('Signal2', targetScore1, 'point')
    targetHit1.connect('Signal3', targetBank, 'setOn1')
    baseTarget2.connect('hit', targetHit2, 'input')
    targetHit2.connect('Signal1', targetClick, 'play')
    targetHit2.connect('Signal2', targetScore2, 'point')
    targetHit2.connect('Signal3', targetBank, 'setOn2')
    baseTarget3.connect('hit', targetHit3, 'input')
    targetHit3.connect('Signal1', targetClick, 'play')
    targetHit3.connect('Signal2', targetScore3, 'point')
    targetHit3.connect('Signal3', targetBank, 'setOn3')
    targetBank.connect('turnOn1', targetLit1, 'cast')
    targetBank.connect('turnOn2', targetLit2, 'cast')
    targetBank.connect('turnOn3', targetLit3, 'cast')
    targetLit1.connect('signal', targetLampHandler, 'on')
    targetLit2.connect('signal', targetLampHandler, 'on')
    targetLit3.connect('signal', targetLampHandler, 'on')
    bankMsg.msg = 'TARGETS'
    bankMsg.font = largeFont
    bankMsg.horizontal = 'Center'
    bankMsg.vertical = 'Center'
    bankMsg.time = 1.5
    bankEvent.target = eventLayer
    bankEvent.msg = bankMsg
    bankEvent.sound = bumperKnockHigh
    bankEvent.score = 25000
    bankEvent.scoreGeometry = 'target2'
    bankEmitter.key = bankEvent
    bankEmitter.DMI = eventLayer
    targetBank.connect('allTurnedOn', bankComplete, 'input')
    bankComplete.connect('Signal1', bankEmitter, 'emit')
    bankComplete.connect('Signal3', targetBank, 'setAllOff')
    targetBank.connect('allTurnedOff', targetLampHandler, 'allBlink')
    # The saucer throws back every ball that rolls in (2,500 points and a
    # knock). Lit, it locks the ball: the lock lamp goes dark, "MULTIBALL"
    # shows, ball 1 is shot from the plunger and the locked ball thrown
    # back: two balls in play until one of them is lost (the ball ends
    # only with the last; the ball saver stops).
    saucer = f(2, 'Saucer')
    saucerMover = f(62, 'SaucerMover')
    saucerScore = f(40, 'SaucerScore')
    saucerSteps = f(121, 'SaucerSteps')
    lockState = f(99, 'LockState')
    lockLit = f(27, 'LockLit')
    lockTest = f(123, 'LockTest')
    lockLamp = f(41, 'LockLamp')
    lockLampHandler = f(68, 'LockLampHandler')
    lockLampIndex = f(27, 'LockLampIndex')
    lockLitSteps = f(121, 'LockLitSteps')
    multiballStart = f(63, 'MultiballStart')
    lockOff = f(27, 'LockOff')
    ball1On = f(119, 'Ball1On')
    ball1Index = f(27, 'Ball1Index')
    ball1Serve = f(121, 'Ball1Serve')
    multiballMover = f(62, 'MultiballMover')
    multiballBallout = f(27, 'MultiballBallout')
    lastBallBallout = f(27, 'LastBallBallout')
    multiballEmitter = f(96, 'MultiballEmitter')
    multiballEvent = f(97, 'MultiballEvent')
    multiballMsg = f(55, 'MultiballMsg')
    ballsLeftSteps = f(121, 'BallsLeftSteps')
    multiballOver = f(123, 'MultiballOver')
    saucer.Geometry = 'saucer'
    saucer.processEnabled = True
    saucerMover.Geometry = 'saucerKick'
    saucerMover.launchPower = 1.1
    saucerScore.geometry = 'saucer'
    saucerScore.Score = 2500
    lockLamp.geometry = 'lockLamp'
    lockLampHandler.lamps = lockLamp
    lockLampHandler.OnFx = lampSteady
    lockLampHandler.OffFx = lampDark
    lockLampHandler.BlinkFx = lampBlink
    lockLampHandler.priority = 5
    lockLampIndex.data = 0
    lockState.Number = 0
    lockLit.data = 1
    lockOff.data = 0
    lockTest.limit = 1
    ball1On.data = True
    ball1Index.data = 1
    multiballMover.Geometry = 'plunger'
    multiballMover.launchPower = 1.9
    multiballBallout.data = -1
    lastBallBallout.data = 0
    multiballOver.limit = 0
    bankComplete.connect('Signal2', lockLit, 'cast')
    lockLit.connect('signal', lockLitSteps, 'input')
    lockLitSteps.connect('Signal1', lockState, 'set')
    lockLitSteps.connect('Signal2', lockLampIndex, 'cast')
    lockLampIndex.connect('signal', lockLampHandler, 'blink')
    saucer.connect('enteredList', saucerSteps, 'input')
    saucerSteps.connect('Signal1', saucerMover, 'launch')
    saucerSteps.connect('Signal2', saucerScore, 'point')
    saucerSteps.connect('Signal3', bumperKnockHigh, 'play')
    saucerSteps.connect('Signal4', lockState, 'get')
    lockState.connect('number', lockTest, 'test')
    lockTest.connect('equals', multiballStart, 'input')
    multiballStart.connect('Signal1', lockOff, 'cast')
    multiballStart.connect('Signal2', lockLampHandler, 'allOff')
    multiballStart.connect('Signal3', multiballBallout, 'cast')
    multiballStart.connect('Signal4', ball1On, 'cast')
    multiballStart.connect('Signal5', ball1Index, 'cast')
    multiballStart.connect('Signal6', multiballEmitter, 'emit')
    multiballStart.connect('Signal7', ballInterface, 'saveBallOff')
    lockOff.connect('signal', lockState, 'set')
    ball1On.connect('signal', ball1, 'physics')
    ball1Index.connect('signal', ball1Serve, 'input')
    ball1Serve.connect('Signal1', holdBalls, 'unSetCaptured')
    ball1Serve.connect('Signal2', multiballMover, 'launch')
    multiballBallout.connect('signal', ballInterface, 'setBallsNumberOfBallout')
    lastBallBallout.connect('signal', ballInterface, 'setBallsNumberOfBallout')
    multiballMsg.msg = 'MULTIBALL'
    multiballMsg.font = largeFont
    multiballMsg.horizontal = 'Center'
    multiballMsg.vertical = 'Center'
    multiballMsg.time = 2.0
    multiballEvent.target = eventLayer
    multiballEvent.msg = multiballMsg
    multiballEvent.sound = bumperKnockHigh
    multiballEvent.score = 10000
    multiballEvent.scoreGeometry = 'saucer'
    multiballEmitter.key = multiballEvent
    multiballEmitter.DMI = eventLayer
    # The first ball lost of two leaves one in play: from then on the last
    # one ends the ball again. The ball manager counts the lost ball out
    # before it says how many are left, so the last ball's rule comes back
    # a moment later, after the ball manager has let the first one go.
    lastBallDelay = f(50, 'LastBallDelay')
    lastBallTimer = f(0, 'LastBallTimer')
    lastBallDelay.data = 0.1
    ballManager.connect('ballsLeftOnThePlayfield', ballsLeftSteps, 'input')
    ballsLeftSteps.connect('Signal2', multiballOver, 'test')
    multiballOver.connect('equals', lastBallDelay, 'cast')
    # A second ball that rolls into the plunger lane from the top (its
    # wall is open there) is shot again at once, as the multiball shot it:
    # the player's launch control and the lane's own shot work ball 0 only.
    laneSecondBall = f(123, 'LaneSecondBall')
    laneSecondBall.limit = 0
    laneFoot.connect('enteredList', laneSecondBall, 'test')
    laneSecondBall.connect('over', ball1Index, 'cast')
    lastBallDelay.connect('signal', lastBallTimer, 'setAlarmDelta')
    lastBallTimer.connect('alarm', lastBallBallout, 'cast')
    # The spinners: every turn of the lane's spinner scores 200 with a
    # tick; the left one swings back on its spring (and the magnet pulls
    # meanwhile), 500 a swing.
    spinScore1 = f(40, 'SpinScore1')
    spinScore2 = f(40, 'SpinScore2')
    spinTurn1 = f(121, 'SpinTurn1')
    spinSwing2 = f(63, 'SpinSwing2')
    spinTick = f(30, 'SpinTick')
    spinTick.sample = 'spinner'
    spinTick.maxRepeat = 0.05
    spinScore1.geometry = 'spinner1'
    spinScore1.Score = 200
    spinScore2.geometry = 'spinner2'
    spinScore2.Score = 500
    baseSpinner1.connect('rotate', spinTurn1, 'input')
    spinTurn1.connect('Signal1', spinScore1, 'point')
    spinTurn1.connect('Signal2', spinTick, 'play')
    baseSpinner2.connect('RotationStartForward', spinSwing2, 'input')
    spinSwing2.connect('Signal1', baseMagnet, 'on')
    spinSwing2.connect('Signal2', spinScore2, 'point')
    spinSwing2.connect('Signal3', spinTick, 'play')
    # The ramp: a pass scores 5,000 (the gate opens, "RAMP" shows and its
    # music plays); the third pass of a ball's game lights and awards an
    # extra ball ("EXTRA BALL"), played after the ball is lost.
    rampHit = f(63, 'RampHit')
    rampScore = f(40, 'RampScore')
    rampPasses = f(99, 'RampPasses')
    thirdPass = f(123, 'ThirdPass')
    extraEmitter = f(96, 'ExtraEmitter')
    extraEvent = f(97, 'ExtraEvent')
    extraMsg = f(55, 'ExtraMsg')
    rampScore.geometry = 'rampTail'
    rampScore.Score = 5000
    rampPasses.Number = 0
    thirdPass.limit = 3
    ramp.connect('hit', rampHit, 'input')
    rampHit.connect('Signal1', gateOpens, 'cast')
    rampHit.connect('Signal2', rampScore, 'point')
    rampHit.connect('Signal3', rampPasses, 'inc1')
    rampPasses.connect('setted', thirdPass, 'test')
    thirdPass.connect('equals', ballInterface, 'extraBallReached')
    extraMsg.msg = 'EXTRA_BALL'
    extraMsg.font = largeFont
    extraMsg.horizontal = 'Center'
    extraMsg.vertical = 'Center'
    extraMsg.time = 2.0
    extraEvent.target = eventLayer
    extraEvent.msg = extraMsg
    extraEvent.sound = bumperKnockHigh
    extraEmitter.key = extraEvent
    extraEmitter.DMI = eventLayer
    ballManager.connect('extraBall', extraEmitter, 'emit')
    # The game's start: the targets blink, the lock at the saucer is lit
    # (its lamp blinks) for a first multiball, no ramp pass counted, the
    # table's music plays looped.
    gameMusic = f(30, 'GameMusic')
    gameMusicPlayer = f(31, 'GameMusicPlayer')
    noPasses = f(27, 'NoPasses')
    gameMusic.sample = 'game_music'
    gameMusic.skipTest = True
    gameMusic.vol = 0.4
    gameMusicPlayer.sample = gameMusic
    noPasses.data = 0
    noPasses.connect('signal', rampPasses, 'set')
    startSteps.connect('Signal6', targetLampHandler, 'allBlink')
    startSteps.connect('Signal7', lockLampHandler, 'allOff')
    startSteps.connect('Signal8', lockLit, 'cast')
    startSteps.connect('Signal9', noPasses, 'cast')
    startSteps.connect('Signal10', gameMusicPlayer, 'playLooped')
    gameOverSteps.connect('Signal3', gameMusicPlayer, 'stop')
    # ---- Nudging and the tilt. The nudge keys push the table; each hard
    # nudge while a ball is in play counts, and the count drops by one
    # after 7 quiet seconds. The first and second count warn ("WARNING"
    # with the sling's snap), the third tilts the table ("TILT" with the
    # bumper's knock): flippers, bumpers and sling shots go dead, the ball
    # saver stops and nothing scores until the ball is lost.
    nudger = f(116, 'Nudger')
    tiltWarnEmitter = f(96, 'TiltWarnEmitter')
    tiltWarnEvent = f(97, 'TiltWarnEvent')
    tiltWarnMsg = f(55, 'TiltWarnMsg')
    tiltEmitter = f(96, 'TiltEmitter')
    tiltEvent = f(97, 'TiltEvent')
    tiltMsg = f(55, 'TiltMsg')
    nudger.tiltLimit = 3
    nudger.tiltTimeout = 7.0
    tiltWarnMsg.msg = 'TILT_WARNING'
    tiltWarnMsg.font = largeFont
    tiltWarnMsg.horizontal = 'Center'
    tiltWarnMsg.vertical = 'Center'
    tiltWarnMsg.time = 1.0
    tiltWarnEvent.target = eventLayer
    tiltWarnEvent.msg = tiltWarnMsg
    tiltWarnEvent.sound = slingSnap
    tiltWarnEmitter.key = tiltWarnEvent
    tiltWarnEmitter.DMI = eventLayer
    tiltMsg.msg = 'TILT'
    tiltMsg.font = largeFont
    tiltMsg.horizontal = 'Center'
    tiltMsg.vertical = 'Center'
    tiltMsg.time = 3.0
    tiltEvent.target = eventLayer
    tiltEvent.msg = tiltMsg
    tiltEvent.sound = bumperKnock
    tiltEmitter.key = tiltEvent
    tiltEmitter.DMI = eventLayer
    nudger.connect('tiltWarn', tiltWarnEmitter, 'emit')
    nudger.connect('tiltReached', tiltEmitter, 'emit')
    # ---- The audits, paged through in the "AUDITS" folder (tag B) and
    # ranked for the statistics list: the games started, the balls lost, the
    # play time from each start to each lost ball, the games whose score
    # entered the high-score list, the play time per game and the share of
    # games with a high score. Every start of a game counts a game and marks
    # the time; every lost ball counts a ball and adds the time since the
    # last mark.
    games = f(104, 'Games')
    balls = f(104, 'Balls')
    playTime = f(105, 'PlayTime')
    highScoreGames = f(104, 'HighScoreGames')
    timePerGame = f(106, 'TimePerGame')
    highScoreShare = f(107, 'HighScoreShare')
    gamesCounter = f(108, 'GamesCounter')
    ballsCounter = f(108, 'BallsCounter')
    highScoreCounter = f(108, 'HighScoreCounter')
    playTimer = f(109, 'PlayTimer')
    gameCounted = f(57, 'GameCounted')
    gameCounting = f(63, 'GameCounting')
    ballCounted = f(58, 'BallCounted')
    ballCounting = f(63, 'BallCounting')
    auditPages = f(86, 'AuditPages')
    auditsFolder.tag = 'B'
    games.EntryName = 'GAMES'
    games.statRank = 1
    balls.EntryName = 'BALLS'
    balls.statRank = 2
    playTime.EntryName = 'PLAY_TIME'
    playTime.statRank = 3
    timePerGame.EntryName = 'TIME_PER_GAME'
    timePerGame.statRank = 4
    timePerGame.summa = playTime
    timePerGame.count = games
    highScoreGames.EntryName = 'HIGH_SCORES'
    highScoreGames.statRank = 5
    highScoreShare.EntryName = 'HIGH_SCORE_SHARE'
    highScoreShare.statRank = 6
    highScoreShare.part = highScoreGames
    highScoreShare.total = games
    gamesCounter.Booking = games
    ballsCounter.Booking = balls
    highScoreCounter.Booking = highScoreGames
    playTimer.Booking = playTime
    gameCounted.connect('Start', gameCounting, 'input')
    gameCounting.connect('Signal1', gamesCounter, 'inc')
    gameCounting.connect('Signal2', playTimer, 'startTimer')
    ballsLeftSteps.connect('Signal1', ballCounted, 'cast')
    ballCounted.connect('signal', ballCounting, 'input')
    ballCounting.connect('Signal1', ballsCounter, 'inc')
    ballCounting.connect('Signal2', playTimer, 'addTimeAndRestartTimer')
    highScoreEntry.connect('Signal2', highScoreCounter, 'inc')
    auditsFolder.connect('Childs', auditPages, 'input')
    auditPages.connect('Signal1', games, 'parent')
    auditPages.connect('Signal2', balls, 'parent')
    auditPages.connect('Signal3', playTime, 'parent')
    auditPages.connect('Signal4', timePerGame, 'parent')
    auditPages.connect('Signal5', highScoreGames, 'parent')
    auditPages.connect('Signal6', highScoreShare, 'parent')
    # ---- A challenge beside the game: two launches past the lane wire and
    # one drained ball within two minutes of the game's start. Both tasks
    # are activated at every game start; the drain also gives the table's
    # own music back (see the sounds above).
    ballChallenge = f(125, 'BallChallenge')
    launchTask = f(126, 'LaunchTask')
    drainTask = f(126, 'DrainTask')
    challengeStart = f(57, 'ChallengeStart')
    challengeTasks = f(59, 'ChallengeTasks')
    drainSteps = f(59, 'DrainSteps')
    ballChallenge.ChallengeID = 1
    ballChallenge.Timeout = 120.0
    launchTask.Parent = ballChallenge
    launchTask.Count = 2
    drainTask.Parent = ballChallenge
    drainTask.Count = 1
    challengeStart.connect('Start', challengeTasks, 'input')
    challengeTasks.connect('Signal1', launchTask, 'Activate')
    challengeTasks.connect('Signal2', drainTask, 'Activate')
    laneWire.connect('leavedList', launchTask, 'Progress')
    drain.connect('entered', drainSteps, 'input')
    drainSteps.connect('Signal1', jukeBox, 'restore')
    drainSteps.connect('Signal2', drainTask, 'Progress')
    # ---- The in-game HUD's launch button (its own look): shown while a ball
    # waits at the plunger, gone once the ball leaves the lane's foot.
    launchButton = f(127, 'LaunchButton')
    launchButtonOff = f(63, 'LaunchButtonOff')
    laneFootEntered.connect('Signal3', launchButton, 'On')
    laneFoot.connect('leaved', launchButtonOff, 'input')
    launchButtonOff.connect('Signal1', launchButton, 'Off')
    # ---- The table guide: while the rule book is open over the table, each
    # of its three pages lights one lamp of the target bank and shows what
    # the page tells on the display (page 0 the targets, 1 the lock, 2 the
    # bumpers); a signal feeds one slot, so the page goes through a
    # replicator. The game itself is kept by the host meanwhile and comes back
    # when the book closes.
    howToPlay = f(128, 'HowToPlay')
    guidePages = f(121, 'GuidePages')
    guidePage1 = f(123, 'GuidePage1')
    guidePage2 = f(123, 'GuidePage2')
    guidePage3 = f(123, 'GuidePage3')
    guideMsg1 = f(55, 'GuideMsg1')
    guideMsg2 = f(55, 'GuideMsg2')
    guideMsg3 = f(55, 'GuideMsg3')
    guideEvent1 = f(97, 'GuideEvent1')
    guideEvent2 = f(97, 'GuideEvent2')
    guideEvent3 = f(97, 'GuideEvent3')
    guideEmitter1 = f(96, 'GuideEmitter1')
    guideEmitter2 = f(96, 'GuideEmitter2')
    guideEmitter3 = f(96, 'GuideEmitter3')
    guidePage1.limit = 0
    guidePage2.limit = 1
    guidePage3.limit = 2
    guideMsg1.msg = 'HIT TARGETS'
    guideMsg2.msg = 'LOCK BALL'
    guideMsg3.msg = 'BUMPERS'
    guideMsg1.font = largeFont
    guideMsg1.horizontal = 'Center'
    guideMsg1.vertical = 'Center'
    guideMsg1.time = 30.0
    guideMsg2.font = largeFont
    guideMsg2.horizontal = 'Center'
    guideMsg2.vertical = 'Center'
    guideMsg2.time = 30.0
    guideMsg3.font = largeFont
    guideMsg3.horizontal = 'Center'
    guideMsg3.vertical = 'Center'
    guideMsg3.time = 30.0
    guideEvent1.target = eventLayer
    guideEvent1.msg = guideMsg1
    guideEmitter1.key = guideEvent1
    guideEmitter1.DMI = eventLayer
    guideEvent2.target = eventLayer
    guideEvent2.msg = guideMsg2
    guideEmitter2.key = guideEvent2
    guideEmitter2.DMI = eventLayer
    guideEvent3.target = eventLayer
    guideEvent3.msg = guideMsg3
    guideEmitter3.key = guideEvent3
    guideEmitter3.DMI = eventLayer
    howToPlay.connect('start', targetLampHandler, 'allOff')
    howToPlay.connect('page', guidePages, 'input')
    guidePages.connect('Signal1', targetLampHandler, 'onlyOn')
    guidePages.connect('Signal2', guidePage1, 'test')
    guidePages.connect('Signal3', guidePage2, 'test')
    guidePages.connect('Signal4', guidePage3, 'test')
    guidePage1.connect('equals', guideEmitter1, 'emit')
    guidePage2.connect('equals', guideEmitter2, 'emit')
    guidePage3.connect('equals', guideEmitter3, 'emit')
    # ---- Trophies: the table's three achievements. A ramp pass earns the
    # first; the fiftieth bumper hit of a game the second (each game counts
    # from nought); a score above 999,999 the third. A box awards only in a
    # single-player game at factory settings that is not tilted.
    rampTrophy = f(129, 'RampTrophy')
    bumperTrophy = f(129, 'BumperTrophy')
    millionTrophy = f(129, 'MillionTrophy')
    bumperHits = f(99, 'BumperHits')
    fiftyHits = f(123, 'FiftyHits')
    trophyStart = f(57, 'TrophyStart')
    noHits = f(27, 'NoHits')
    millionScore = f(123, 'MillionScore')
    rampTrophy.index = 0
    bumperTrophy.index = 1
    millionTrophy.index = 2
    bumperHits.Number = 0
    fiftyHits.limit = 50
    noHits.data = 0
    millionScore.limit = 999999
    rampHit.connect('Signal4', rampTrophy, 'earned')
    bumperHit1Steps.connect('Signal2', bumperHits, 'inc1')
    bumperHit2Steps.connect('Signal2', bumperHits, 'inc1')
    bumperHit3Steps.connect('Signal2', bumperHits, 'inc1')
    bumperHits.connect('setted', fiftyHits, 'test')
    fiftyHits.connect('equals', bumperTrophy, 'earned')
    trophyStart.connect('Start', noHits, 'cast')
    noHits.connect('signal', bumperHits, 'set')
    scoreSteps.connect('Signal2', millionScore, 'test')
    millionScore.connect('over', millionTrophy, 'earned')
    return
