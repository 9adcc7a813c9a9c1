# The sample table's rules in the text form of a table-logic file. The
# table host's own objects (ball manager, score board, cameras, elements)
# join as their classes arrive.
bd = 'sample_table'
setupTypeTable([
'Timer',
])
def setup():
    startTimer = f(0, 'StartTimer')
