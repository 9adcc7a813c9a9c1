# The sample table's rules in the text form of a table-logic file. The
# table host's own objects (ball manager, score board, cameras) join as their
# classes arrive.
#
# The playfield elements name the nodes of the table's model they stand on:
# "flipperL" and "flipperR" (the flippers over the centre drain), "drain",
# "laneWire" (the roll-over wire in the plunger lane), "rampHead" and
# "rampTail" (the entrance and exit of the ramp on the left).
bd = 'sample_table'
setupTypeTable([
'Timer',
'Arm',
'PolySensor',
'WireSensor',
'ResourceOwner',
'Ramp',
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
    return
