# Time-based and deferred flow: a game mode lo that hi pauses, three
# delayers (d1 belongs to lo and keeps its time over a pause, d2 restarts,
# d3 leaves hot-seat snapshots alone), a task manager with three tasks that
# d3 starts, two delayed calls and a far sender with two receivers. Every
# output ends in a probe of its own.
bd = 'timed'
setupTypeTable([
'ResourceOwner',
'Pauser',
'DelayerINT',
'DelayerFLOAT',
'DelayerVOID',
'ReplicatorINT',
'DelayedCallINT',
'DelayedCallVOID',
'FarSendINT',
'FarReceiverINT',
'TaskManager',
'Task',
'TaskPausable',
'TaskUnInterruptable',
'LogicProbe',
])
def setup():
    lo = f(0, 'lo')
    hi = f(0, 'hi')
    pz = f(1, 'pz')
    d1 = f(2, 'd1')
    d2 = f(3, 'd2')
    d3 = f(4, 'd3')
    fan = f(5, 'fan')
    dc1 = f(6, 'dc1')
    dc2 = f(7, 'dc2')
    fr1 = f(9, 'fr1')
    fs = f(8, 'fs')
    fr2 = f(9, 'fr2')
    tm = f(10, 'tm')
    tA = f(11, 'tA')
    tB = f(12, 'tB')
    tU = f(13, 'tU')
    d1out = f(14, 'd1out')
    d2out = f(14, 'd2out')
    dc2out = f(14, 'dc2out')
    far1 = f(14, 'far1')
    far2 = f(14, 'far2')
    loStarted = f(14, 'loStarted')
    loPaused = f(14, 'loPaused')
    loContinued = f(14, 'loContinued')
    tAStarted = f(14, 'tAStarted')
    tAStopped = f(14, 'tAStopped')
    tBStarted = f(14, 'tBStarted')
    tBPause = f(14, 'tBPause')
    tBContinue = f(14, 'tBContinue')
    tBStopped = f(14, 'tBStopped')
    tUStarted = f(14, 'tUStarted')
    tUInterrupt = f(14, 'tUInterrupt')
    tUStopped = f(14, 'tUStopped')
    tmEmpty = f(14, 'tmEmpty')
    lo.priority = 1
    hi.priority = 5
    pz.Game = hi
    pz.Pause = lo
    d1.Owner = lo
    d1.timeout = 0.09
    d1.PauseMode = 'Pause'
    d2.timeout = 0.53
    d2.PauseMode = 'Restart'
    d3.timeout = 0.17
    d3.skipHotseat = True
    dc2.maxOncePerFrame = True
    fr1.Sender = fs
    fr2.Sender = fs
    tA.priority = 10
    tA.TaskManager = tm
    tB.priority = 5
    tB.TaskManager = tm
    tU.priority = 7
    tU.TaskManager = tm
    lo.connect('started', loStarted, 'void')
    lo.connect('Paused', loPaused, 'void')
    lo.connect('continued', loContinued, 'void')
    d1.connect('output', fan, 'input')
    fan.connect('Signal1', d1out, 'int')
    fan.connect('Signal2', dc1, 'call')
    dc1.connect('delayedCall', fs, 'Send')
    fr1.connect('Receive', far1, 'int')
    fr2.connect('Receive', far2, 'int')
    dc2.connect('delayedCall', dc2out, 'void')
    d2.connect('output', d2out, 'float')
    d3.connect('output', tA, 'Start')
    tA.connect('Started', tAStarted, 'void')
    tA.connect('Stopped', tAStopped, 'void')
    tB.connect('Started', tBStarted, 'void')
    tB.connect('Pause', tBPause, 'void')
    tB.connect('Continue', tBContinue, 'void')
    tB.connect('Stopped', tBStopped, 'void')
    tU.connect('Started', tUStarted, 'void')
    tU.connect('InterruptNeed_with_priority', tUInterrupt, 'int')
    tU.connect('Stopped', tUStopped, 'void')
    tm.connect('empty', tmEmpty, 'void')
    return
