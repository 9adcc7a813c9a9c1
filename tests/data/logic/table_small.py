# A small table of the engine-core tests: values of every kind, references
# by short ID, lists and maps of references, and a signal path to a probe.
bd = 'test_table'
setupTypeTable([
'TstLfLamp',
# the blinker is a kind of lamp
'TstLfBlinker',

'TstLfHolder',
'LogicProbe',
])
def setup():
    l1 = f(0, 'Lamp1')
    l2 = f(1, 'Blinker')
    h = f(2, 'Holder')
    h.Any = p
    p = f(3, 'Probe')
    spare = f(0, 'Spare')
    l1.Brightness = 7
    l1.On = True
    l2.Brightness = -3
    l2.Period = .5
    h.Any = spare
    h.Lamp = l2
    h.Lamps = '{ l1 , l2 , p }'
    h.LampList = '{l1,p,l2}'
    h.Numbers = '{1, -2, 3}'
    h.Ints = '4 5'
    h.Ratios = '{1.5, -0.25}'
    h.Scores = '{ alpha:1, beta:2 }'
    h.Targets = '{first:l1, second:p}'
    h.Speed = -1.25
    h.Label = "Hello world"
    h.Tag = 'None'
    h.Note = None
    h.Count = 0x10
    h.Enabled = true
    h.connect('out', p, 'int')
    l1.connect('changed', h, 'input')
    return
