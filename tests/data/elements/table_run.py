# Elements on the test table: a flipper, a drain watched by a game mode's
# sensor interface, a roll-over wire and a ramp between two sensors, with a
# probe on each of their signals. The game mode switches the interface and
# the ramp on when it starts.
setupTypeTable([
'Arm',
'PolySensor',
'WireSensor',
'Ramp',
'SensorInterface',
'ResourceOwner',
'LogicProbe',
])
def setup():
    fl = f(0, 'FlipperL')
    drain = f(1, 'Drain')
    head = f(1, 'RampHead')
    tail = f(1, 'RampTail')
    wire = f(2, 'Wire')
    ramp = f(3, 'Ramp')
    watch = f(4, 'DrainWatch')
    mode = f(5, 'Mode')
    fl.geometry = 'flipperL'
    fl.accelerationUpRandomness = 0
    drain.Geometry = 'drain'
    drain.processEnabled = True
    head.Geometry = 'rampHead'
    tail.Geometry = 'rampTail'
    wire.Geometry = 'wire'
    wire.processEnabled = True
    ramp.head = head
    ramp.tail = tail
    ramp.Owner = mode
    ramp.AutoOn = True
    watch.sensor = drain
    watch.Owner = mode
    watch.AutoOn = True
    watch.OffLeaved = True
    p1 = f(6, 'PowerOn__')
    fl.connect('PowerOn__', p1, 'void')
    p2 = f(6, 'PowerOff__')
    fl.connect('PowerOff__', p2, 'void')
    p3 = f(6, 'drain.enteredList')
    drain.connect('enteredList', p3, 'int')
    p4 = f(6, 'drain.leavedList')
    drain.connect('leavedList', p4, 'int')
    p5 = f(6, 'drain.empty')
    drain.connect('empty', p5, 'void')
    p6 = f(6, 'watch.enteredList')
    watch.connect('enteredList', p6, 'int')
    p7 = f(6, 'watch.leavedList')
    watch.connect('leavedList', p7, 'int')
    p8 = f(6, 'wire.enteredList')
    wire.connect('enteredList', p8, 'int')
    p9 = f(6, 'wire.leavedList')
    wire.connect('leavedList', p9, 'int')
    p10 = f(6, 'ramp.hitWithBall')
    ramp.connect('hitWithBall', p10, 'int')
    return
