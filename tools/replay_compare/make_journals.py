#!/usr/bin/env python3
"""Writes three journals that, replayed one after the other with an update after
each (figur_replay --update 1.jnl 2.jnl 3.jnl), make about 13,000 calls: lines,
arcs, scalars and points on the curves by every location option, with readings of
every point and arc; then edits of lines, arcs and scalars; then, after the update,
the readings again. Replayed by two builds, their outputs must be the same to the
last digit (doubles are printed with 17 significant digits): see compare.sh.

    make_journals.py OUT_DIR
"""
import math
import os
import random
import re
import sys


def num(x):
    return repr(float(x))


def p3(v):
    return " ".join(num(x) for x in v)


class Journal:
    def __init__(self):
        self.lines = []

    def call(self, obj, cls, kind, name, ins, result=None):
        self.lines.append("call %s %s %s %s" % (obj, cls, kind, name))
        self.lines += ["  in " + i for i in ins]
        if result:
            self.lines.append("  result " + result)
        self.lines.append("end 0")


def main(out):
    rnd = random.Random(20261213)
    counter = [2]

    def new():
        counter[0] += 1
        return "o%d" % (counter[0] - 1)

    make, edit, read = Journal(), Journal(), Journal()
    lines, arcs, points, scalars = [], [], [], []
    for _ in range(700):
        a = [rnd.uniform(-100, 100) for _ in range(3)]
        b = [x + rnd.uniform(5, 50) for x in a]
        t = new()
        make.call("o1", "CurveCollection", "method", "CreateLine",
                  ["startPoint struct Point3d " + p3(a), "endPoint struct Point3d " + p3(b)], "line tag Line " + t)
        lines.append(t)
    for _ in range(500):
        c = [rnd.uniform(-100, 100) for _ in range(3)]
        th = rnd.uniform(0, math.pi)
        x, y = [math.cos(th), math.sin(th), 0.0], [-math.sin(th), math.cos(th), 0.0]
        s0 = rnd.uniform(0, 3)
        s1 = s0 + rnd.uniform(0.3, 3)
        t = new()
        make.call("o1", "CurveCollection", "method", "CreateArc",
                  ["center struct Point3d " + p3(c), "xDirection struct Vector3d " + p3(x),
                   "yDirection struct Vector3d " + p3(y), "radius double 0 " + num(rnd.uniform(1, 40)),
                   "startAngle double 2 " + num(s0), "endAngle double 2 " + num(s1)], "arc tag Arc " + t)
        arcs.append(t)

    # Values of each location option that lie on every curve: a parameter of a line,
    # percentages, an arc length shorter than the shortest arc.
    def value(option):
        return [rnd.uniform(0, 1), rnd.uniform(0, 100), rnd.uniform(0, 0.3), rnd.uniform(0, 100)][option]

    for i in range(2400):
        option = i % 4
        curve = rnd.choice(lines if (i % 3 or option == 0) else arcs)
        s = new()
        make.call("o1", "ScalarCollection", "method", "CreateScalar",
                  ["value double 0 " + num(value(option)), "dimensionality enum Scalar.DimensionalityType 0",
                   "update enum SmartObject.UpdateOption 1"], "scalar tag Scalar " + s)
        scalars.append(s)
        p = new()
        make.call("o1", "PointCollection", "method", "CreatePoint",
                  ["edgeCurve tag IBaseCurve " + curve, "scalarT tag Scalar " + s,
                   "locationOption enum PointCollection.PointOnCurveLocationOption %d" % option,
                   "updateOption enum SmartObject.UpdateOption 1"], "point tag Point " + p)
        points.append(p)
    for i, line in enumerate(lines):
        if i % 2 == 0:
            a = [rnd.uniform(-100, 100) for _ in range(3)]
            b = [x + rnd.uniform(5, 50) for x in a]
            edit.call(line, "Line", "method", "SetEndpoints",
                      ["startPoint struct Point3d " + p3(a), "endPoint struct Point3d " + p3(b)])
    for i, arc in enumerate(arcs):
        if i % 2 == 0:
            edit.call(arc, "Arc", "method", "SetRadius", ["radius double 0 " + num(rnd.uniform(1, 40))])
    for i, s in enumerate(scalars):
        if i % 3 == 0:
            edit.call(s, "Scalar", "set", "Value", ["scalarvalue double 0 " + num(value(i % 4))])
    for p in points:
        read.call(p, "Point", "get", "Coordinates", [], "coordinates struct Point3d 0 0 0")
    for a in arcs:
        read.call(a, "Arc", "get", "Radius", [], "radius double 0")

    # Later journals find the objects in the part by their journal identifiers and
    # name them in the order they introduce them.
    sid = {}
    for prefix, objects in (("LINE", lines), ("ARC", arcs), ("POINT", points), ("SCALAR", scalars)):
        for k, o in enumerate(objects):
            sid[o] = "%s(%d)" % (prefix, k + 1)

    def found(objects, body):
        names = {o: "o%d" % (k + 2) for k, o in enumerate(objects)}
        refs = ['ref %s o1 "%s"' % (names[o], sid[o]) for o in objects]
        rename = lambda text: re.sub(r"\bo\d+\b", lambda m: names.get(m.group(0), m.group(0)), text)
        return refs + [rename(text) for text in body]

    journals = {"1.jnl": make.lines + read.lines,
                "2.jnl": found(lines + arcs + scalars, edit.lines),
                "3.jnl": found(points + arcs, read.lines)}
    os.makedirs(out, exist_ok=True)
    for name, body in journals.items():
        with open(os.path.join(out, name), "w") as f:
            f.write("\n".join(["FIGUR-JOURNAL 1", "part o1"] + body) + "\n")
    print(sum(text.startswith("call ") for body in journals.values() for text in body), "calls")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
