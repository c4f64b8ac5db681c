#!/usr/bin/env python3
"""Turns the pen-drawn characters of the UNIPEN extract (one JSON sample a
line) into strokes as a controller's touch-to-wake gesture feed delivers them:
one point per scan of the Kord (60 Hz), in whole screen pixels of the demo
panel (60 um dots), the larger side drawn 24 mm (400 px) as a fingertip draws
a wake symbol, and at half the pen's speed: a fingertip drawing a symbol
several times a pen letter's size on glass takes longer over it. Only single-stroke samples are kept: the detector never
reports a built-in symbol for more strokes.

    unipen_to_feed.py unipen-train.jsonl > unipen_feed.txt

Output, one sample a line: label, writer, direction (cw, ccw or -), then
the points, x before y, each coordinate in characters of the alphabet below:
a step from the point before of -31..31 pixels as one character (index
step + 31), else the escape character (index 63) and the coordinate itself
as a 12-bit number in two characters, high half first. The first point is
escaped. Lines starting with '#' are comments. The output depends on the
input only.
"""
import json
import sys

SCAN_MS = 1000.0 / 60.0  # the Kord's scan period in touch-to-wake
SIZE_PX = 400  # larger side of a symbol on the panel
DEFAULT_SAMPLE_MS = 10.0  # pen sampling where the source gives none
TIME_STRETCH = 2.0  # a fingertip's drawing time against the pen's
ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
CREDIT = ("UNIPEN Train-R01/V07, I. Guyon, L. Schomaker, R. Plamondon, M. Liberman and "
          "S. Janet, UNIPEN project of on-line data exchange and recognizer benchmarks, "
          "ICPR 1994; CC BY 4.0")


def times(sample, stroke):
    """Milliseconds of every point; evenly spaced where the source has none."""
    if all(p[2] is not None for p in stroke):
        return [TIME_STRETCH * float(p[2]) for p in stroke]
    step = sample.get("sample_ms") or DEFAULT_SAMPLE_MS
    return [TIME_STRETCH * i * float(step) for i in range(len(stroke))]


def resample(stroke, t):
    """The pen position at every scan from the first point on, a scan before
    the lift at the latest."""
    out = []
    j = 1
    k = 0
    end = t[-1]
    while True:
        at = k * SCAN_MS
        if at > end:
            break
        while j < len(t) - 1 and t[j] < at:
            j += 1
        if len(t) == 1:
            out.append((stroke[0][0], stroke[0][1]))
        else:
            span = t[j] - t[j - 1]
            f = 1.0 if span <= 0 else min(1.0, max(0.0, (at - t[j - 1]) / span))
            out.append((stroke[j - 1][0] + f * (stroke[j][0] - stroke[j - 1][0]),
                        stroke[j - 1][1] + f * (stroke[j][1] - stroke[j - 1][1])))
        k += 1
    return out


def encode(points):
    s = []
    prev = None
    for p in points:
        for axis in (0, 1):
            v = p[axis]
            d = None if prev is None else v - prev[axis]
            if d is not None and -31 <= d <= 31:
                s.append(ALPHABET[d + 31])
            else:
                s.append(ALPHABET[63] + ALPHABET[(v >> 6) & 63] + ALPHABET[v & 63])
        prev = p
    return "".join(s)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.stdout
    out.write("# Strokes as the touch-to-wake gesture feed delivers them, from\n")
    out.write("# " + CREDIT + ".\n")
    out.write("# Written by tools/stroke_model_gen/unipen_to_feed.py: 60 Hz, whole pixels,\n")
    out.write("# larger side %d px, twice the pen's time; label writer direction points.\n" % SIZE_PX)
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            sample = json.loads(line)
            if len(sample["strokes"]) != 1:
                continue
            stroke = sample["strokes"][0]
            pts = resample(stroke, times(sample, stroke))
            xs = [p[0] for p in pts]
            ys = [p[1] for p in pts]
            extent = max(max(xs) - min(xs), max(ys) - min(ys))
            scale = SIZE_PX / extent if extent > 0 else 0.0
            feed = [(int(round((x - min(xs)) * scale)), int(round((y - min(ys)) * scale)))
                    for x, y in pts]
            direction = sample.get("dir") or "-"
            out.write("%s %s %s %s\n" % (sample["label"], sample["writer"], direction,
                                         encode(feed)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
