# Value nodes in a chain: an interpolator sweeps 0 -> 100 -> 0; its position
# is rounded to an integer number, whose changes pass a counter filter every
# tenth time and are then compared with 50 and printed.
bd = 'value_chain'
setupTypeTable([
'Interpolator',
'Cast_FLOAT_INT',
'IntNumber',
'CounterFilterINT',
'TestINT',
'Cast_INT_STRING',
'ConstFLOAT',
'LogicProbe',
'InterpolatorNG',
])
def setup():
    sweep = f(0, 'Sweep')
    round = f(1, 'Round')
    value = f(2, 'Value')
    tenth = f(3, 'Tenth')
    half = f(4, 'Half')
    text = f(5, 'Text')
    back = f(6, 'Back')
    dial = f(8, 'Dial')
    pUnder = f(7, 'under')
    pOver = f(7, 'over')
    pText = f(7, 'text')
    pDone = f(7, 'done')
    pDial = f(7, 'dial')
    sweep.startingDeltaPerFrame = 1
    sweep.startingPosition = 0
    value.Number = 0
    tenth.expression = "Every Occurrence (mod)"
    tenth.limit = 10
    half.limit = 50
    text.formating = "v=%03d"
    back.Const = 0
    dial.Metric = "Circular"
    dial.range_max = 360
    dial.startingPosition = 350
    dial.startingDeltaPerFrame = 0.5
    dial.smoothStop = True
    sweep.connect('position', round, 'cast')
    round.connect('signal', value, 'set')
    value.connect('changed', tenth, 'input')
    tenth.connect('true', half, 'test')
    half.connect('under', pUnder, 'int')
    half.connect('over', pOver, 'int')
    half.connect('equals', text, 'cast')
    text.connect('signal', pText, 'string')
    sweep.connect('goalReached', back, 'get')
    back.connect('number', sweep, 'setGoal')
    dial.connect('goalReached', pDone, 'void')
    dial.connect('position', pDial, 'float')
    return
