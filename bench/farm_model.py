#!/usr/bin/env python3
"""farm_model.py [--parse S] [--trace CORE_S] [--cores C] [--send S] [--band S] [--write S]
[--convert S]

The time to a poster on N machines of C cores (N = 1 to 1,000), one band per machine, from the
figures bench/farm measures (its defaults: the 8192x8192 poster of a chip of 20,000 cells):

  time(N) = convert + send * N + parse + trace / (N * C) + band * N + write

- convert: the conversion, once, on the machine that runs the command;
- send: the scene sent to one machine (GNU parallel's --basefile; N of them share the sender's
  link, so they add up); for Slurm, the nodes reading it from the shared folder, which shares
  the file server's link alike;
- parse: POV-Ray's parse and bounding of the whole scene, which every unit pays, at once;
- trace: the core-seconds of the whole trace, shared out;
- band: a band's picture decoded by the assembly (each is the full picture's size, its other
  rows black, as POV-Ray writes a band), and brought back;
- write: the assembled picture encoded once.

Adding machines helps while trace / (N^2 * C) > send + band, up to N* = sqrt(trace / (C *
(send + band))); past it the sending and the assembly, which grow with N, cost more than the
trace saves.
"""
import argparse
import math

p = argparse.ArgumentParser()
p.add_argument("--convert", type=float, default=0.34)
p.add_argument("--send", type=float, default=0.48)
p.add_argument("--parse", type=float, default=1.68)
p.add_argument("--trace", type=float, default=(134.2 - 1.68) * 12)
p.add_argument("--cores", type=int, default=3)
p.add_argument("--band", type=float, default=0.78)
p.add_argument("--write", type=float, default=0.78)
a = p.parse_args()


def time(n):
    return (a.convert + a.send * n + a.parse + a.trace / (n * a.cores) + a.band * n + a.write)


best = math.sqrt(a.trace / (a.cores * (a.send + a.band)))
print("| machines | send | parse | trace | assembly | time to picture | speed-up |")
print("|---:|---:|---:|---:|---:|---:|---:|")
for n in (1, 2, 4, 8, 16, round(best), 32, 64, 128, 256, 512, 1000):
    t = time(n)
    print("| %d | %.1f s | %.1f s | %.1f s | %.1f s | %.1f s | %.1fx |" %
          (n, a.send * n, a.parse, a.trace / (n * a.cores), a.band * n + a.write, t, time(1) / t))
print("\nbest at N = %.0f (sqrt(trace / (cores * (send + band))))" % best)
