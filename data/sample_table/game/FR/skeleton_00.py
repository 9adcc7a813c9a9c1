# The sample table's rules in the text form of a table-logic file. The
# table host's own objects (ball manager, score board, cameras) join as their
# classes arrive.
#
# The playfield elements name the nodes of the table's model they stand on:
# "flipperL" and "flipperR" (the flippers over the centre drain), "drain",
# "laneWire" (the roll-over wire in the plunger lane), "rampHead" and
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
# The sounds are in the table's folder "sfx/": "bumper", "bumper_high",
# "sling", "vo_launch", "ambience_LOOP" and the music "ramp_music".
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
'HighScoreInterface',
'TableSettingsInterface',
'StringBase',
'Cast_INT_VOID',
'ReplicatorVOID',
])
def setup():
    startTimer = f(0, 'StartTimer')
    flipperL = f(1, 'FlipperL')
    flipperR = f(1, 'FlipperR')
    drain = f(2, 'Drain')
    laneWire = f(3, 'LaneWire')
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
    baseSpinner2.connect('RotationStartForward', baseMagnet, 'on')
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
    ramp.connect('hit', gateOpens, 'cast')
    gateOpens.connect('signal', gateRoutes, 'enterState')
    gateShakes.data = 2
    bumper2.connect('hit', gateShakes, 'cast')
    gateShakes.connect('signal', gateRoutes, 'playClip')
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
    slingL.connect('hit', slingSnap, 'play')
    slingR.connect('hit', slingSnap, 'play')
    laneHumPlayer.sample = laneHum
    launchCall.sample = 'vo_launch'
    launchCall.maxRepeat = 30
    laneWire.connect('entered', launchCall, 'play')
    laneWire.connect('leaved', laneHumPlayer, 'playLooped')
    jukeBox.sample = rampMusic
    rampTail.connect('entered', jukeBox, 'play')
    drain.connect('entered', jukeBox, 'restore')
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
    # ---- High scores. At the end of a game highScoreCheck asks whether
    # player 0's score enters the table's list; when it does, the score the
    # table settings registered goes in under the fixed initials "SMP". The
    # ball manager and the score board join this block with their own
    # objects: ballManager.connect('gameOver', highScoreCheck, 'cast') and
    # scoreBoard.connect('score', tableSettings, 'registerHighscore').
    highScores = f(38, 'HighScores')
    tableSettings = f(39, 'TableSettings')
    fixedInitials = f(40, 'FixedInitials')
    initialsEntry = f(41, 'InitialsEntry')
    highScoreEntry = f(42, 'HighScoreEntry')
    highScoreCheck = f(27, 'HighScoreCheck')
    highScoreCheck.data = 0
    highScoreCheck.connect('signal', highScores, 'evaluateHighScore')
    highScores.connect('inputInitial', initialsEntry, 'cast')
    initialsEntry.connect('signal', highScoreEntry, 'input')
    fixedInitials.Value = 'SMP'
    highScoreEntry.connect('Signal1', fixedInitials, 'get')
    fixedInitials.connect('String', tableSettings, 'registerInitial')
    highScoreEntry.connect('Signal2', tableSettings, 'AddLocalHighScore')
    return
