#!/usr/bin/python3
"""Learns a clip with the workbench's frame path, shows its masks, and scores
them against the clip's ground truth; then, when given one, scores a whole
benchmark tree.

    learn_and_score.py SEQUENCE [--show] [--tree ROOT]

SEQUENCE is a folder in the change-detection benchmark's layout (makeclip
--sequence writes one). --show shows each frame and its four masks in
windows when the library's Python module (cv2) is installed. --tree ROOT
scores every video of ROOT/CATEGORY/VIDEO as scenescore --dataset does.
"""

import argparse
import sys

import visionsuite as vs

try:
    import cv2
except ImportError:  # the masks are then not shown
    cv2 = None


def score_sequence(folder, show):
    """The four masks of every picture through the frame path, summed
    against the truth of the counted ones."""
    sequence = vs.Sequence(folder)
    path = vs.FramePath()
    counts = {name: vs.Confusion() for name in vs.FrameMasks._fields}
    for number in range(1, sequence.last_counted + 1):
        masks = path.process(sequence.read_frame(number))
        if sequence.counted(number):
            truth = sequence.read_truth(number)
            for name, mask in zip(masks._fields, masks):
                counts[name] += vs.score_mask(truth, mask, roi=sequence.roi)
        if show:
            cv2.imshow("frame", sequence.read_frame(number))
            for name, mask in zip(masks._fields, masks):
                cv2.imshow(name, mask)
            if cv2.waitKey(10) & 0xFF in (27, ord("q")):
                break
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("sequence")
    parser.add_argument("--show", action="store_true", help="show the masks (needs cv2)")
    parser.add_argument("--tree", help="a benchmark tree to score as well")
    args = parser.parse_args()
    if args.show and cv2 is None:
        print("cv2 is not installed: the masks are not shown", file=sys.stderr)
    counts = score_sequence(args.sequence, args.show and cv2 is not None)
    print(f"{'mask':18} {'recall':>8} {'precision':>9} {'F-measure':>9}")
    for name, c in counts.items():
        f = c.figures()
        print(f"{name:18} {f.recall:8.4f} {f.precision:9.4f} {f.f_measure:9.4f}")
    if args.tree:
        # scenescore's results file, as dicts and lists: the overall figures
        # (mean of the categories) per row, and the benchmark's ranking.
        results = vs.score_benchmark(args.tree, models=["average-cleaned", "codebook-cleaned", "MOG2"])
        print(f"\n{args.tree}: overall F-measure and position per model")
        positions = {row["name"]: row["position"] for row in results["ranking"]["overall"]["rows"]}
        for row in results["summary"][0]["rows"]:
            print(f"{row['name']:18} {row['overall']['fMeasure']:9.4f} {positions[row['name']]:>3}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
