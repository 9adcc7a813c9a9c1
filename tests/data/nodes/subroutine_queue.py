# Two callers (A every 3 frames, B every 5) call one INT -> INT function F
# through its queue; a worker answers each call 4 frames later.
bd = 'subroutine_queue'
setupTypeTable([
'FunctionCall_INT_INT',
'FunctionCaller_INT_INT',
'HnTicker',
'HnWorker',
'LogicProbe',
])
def setup():
    fn = f(0, 'F')
    a = f(1, 'A')
    b = f(1, 'B')
    ta = f(2, 'TickA')
    tb = f(2, 'TickB')
    w = f(3, 'Worker')
    acalling = f(4, 'Acalling')
    areturn = f(4, 'AReturn')
    amax = f(4, 'Amax')
    bcalling = f(4, 'Bcalling')
    breturn = f(4, 'BReturn')
    bmax = f(4, 'Bmax')
    fnrwc = f(4, 'Frwc')
    fn.queueType = 'QUEUE'
    fn.queueSize = 4
    a.Function = fn
    b.Function = fn
    b.maxConcurrency = 2
    ta.Period = 3
    ta.Base = 100
    ta.processEnabled = True
    tb.Period = 5
    tb.Base = 200
    tb.processEnabled = True
    w.Delay = 4
    ta.connect('tick', a, 'Call')
    tb.connect('tick', b, 'Call')
    fn.connect('Called', w, 'work')
    w.connect('done', fn, 'Return')
    fn.connect('return_without_call', fnrwc, 'void')
    a.connect('calling', acalling, 'int')
    a.connect('Return', areturn, 'int')
    a.connect('maxConcurrencyReached', amax, 'void')
    b.connect('calling', bcalling, 'int')
    b.connect('Return', breturn, 'int')
    b.connect('maxConcurrencyReached', bmax, 'void')
    return
