# KLayout batch script: times Layout.read of the stream named by -rd input=PATH, start-up left out.
import time

import pya

layout = pya.Layout()
start = time.perf_counter()
layout.read(input)  # noqa: F821 (set by klayout -rd)
elapsed = time.perf_counter() - start
print("klayout-load %.6f s, %d cells" % (elapsed, layout.cells()))
