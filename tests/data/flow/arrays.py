# Routers by value, a selectable diverter into a collector into an array, a
# state array, and a weighted choice with a memory over weights that a
# set-up node copies from a switch at every reset. One number drives them
# through a replicator; every output ends in a probe of its own.
bd = 'arrays'
setupTypeTable([
'IntNumber',
'ReplicatorINT5',
'ConstSwitchINT3',
'ConstDiverterINT3',
'DiverterX4',
'Collector4',
'ArrayINT8',
'StateArrayINT4',
'ArrayFLOAT4',
'SwitchFLOAT4',
'SetupArrayFromSwitchForLooter',
'WeightedChoice',
'LogicProbe',
])
def setup():
    n = f(0, 'Number')
    fan = f(1, 'Fan')
    cs = f(2, 'ConstSwitch')
    cd = f(3, 'ConstDiverter')
    dx = f(4, 'Selector')
    col = f(5, 'Collector')
    ring = f(6, 'Ring')
    table = f(7, 'Table')
    weights = f(8, 'Weights')
    memory = f(6, 'Memory')
    limits = f(9, 'Limits')
    copy = f(10, 'Copy')
    choice = f(11, 'Choice')
    csElse = f(12, 'csElse')
    cs1 = f(12, 'cs1')
    cs2 = f(12, 'cs2')
    cs3 = f(12, 'cs3')
    cdElse = f(12, 'cdElse')
    cd1 = f(12, 'cd1')
    cd2 = f(12, 'cd2')
    cd3 = f(12, 'cd3')
    dxElse = f(12, 'dxElse')
    ringItem = f(12, 'ringItem')
    ringNone = f(12, 'ringNone')
    ringPtr = f(12, 'ringPtr')
    ringOver = f(12, 'ringOver')
    ringUnder = f(12, 'ringUnder')
    tItem = f(12, 'tItem')
    tNone = f(12, 'tNone')
    tOut = f(12, 'tOut')
    option = f(12, 'option')
    noOption = f(12, 'noOption')
    n.Number = 0
    cs.limit_1 = 3
    cs.limit_2 = 5
    cs.limit_3 = 12
    cd.limit_1 = 1
    cd.limit_2 = 2
    cd.limit_3 = 3
    table.StateHolder = n
    table.Item0 = 10
    table.Item1 = 20
    table.Item3 = 40
    limits.limit_1 = 1
    limits.limit_2 = 2.5
    limits.limit_3 = 0
    limits.limit_4 = 4
    copy.switch = limits
    copy.array = weights
    choice.field = weights
    choice.memory = memory
    choice.memoryLength = 2
    n.connect('setted', fan, 'input')
    fan.connect('Signal1', cs, 'input')
    fan.connect('Signal2', cd, 'input')
    fan.connect('Signal3', dx, 'select')
    fan.connect('Signal4', table, 'get')
    cs.connect('Else', csElse, 'int')
    cs.connect('Signal1', cs1, 'void')
    cs.connect('Signal2', cs2, 'void')
    cs.connect('Signal3', cs3, 'void')
    cd.connect('Else', cdElse, 'int')
    cd.connect('Signal1', cd1, 'void')
    cd.connect('Signal2', cd2, 'void')
    cd.connect('Signal3', cd3, 'void')
    dx.connect('Value_0', col, 'Select_0')
    dx.connect('Value_1', col, 'Select_1')
    dx.connect('Value_2', col, 'Select_2')
    dx.connect('Value_3', col, 'Select_3')
    dx.connect('Else', dxElse, 'void')
    col.connect('Output', ring, 'set')
    ring.connect('item', ringItem, 'int')
    ring.connect('noItem', ringNone, 'void')
    ring.connect('pointer', ringPtr, 'int')
    ring.connect('overflow', ringOver, 'void')
    ring.connect('underflow', ringUnder, 'void')
    table.connect('item', tItem, 'int')
    table.connect('noItem', tNone, 'void')
    table.connect('outOfRange', tOut, 'void')
    choice.connect('option', option, 'int')
    choice.connect('noOtherOption', noOption, 'void')
    return
