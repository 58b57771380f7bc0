#!/usr/bin/python3
"""The per-frame overhead of the Python module's call over the C++ call, at
640 x 480, for the workbench's frame path and the average model's
classification, both measured in this one run.

The C++ side is the module's own C++ code timed call by call in C++
(visionsuite._timing), on the same frames in the same process: the
difference is what the Python call adds (argument checks, the GIL given up
and taken back, the result arrays made and filled). Each side runs ROUNDS
times, alternately, and the median time per frame of each is compared.

    PYTHONPATH=build-bench/python bench/python/frame_overhead.py [--threads N ...]
"""

import argparse
import statistics
import threading
import time

import numpy as np

import visionsuite as vs

WIDTH, HEIGHT = 640, 480
LEARN = 30      # frames the models learn, as the workbench's window
SEGMENTED = 90  # frames timed
ROUNDS = 7


def clip():
    """A still textured scene with noise and a square crossing it."""
    rng = np.random.default_rng(7)
    coarse = rng.integers(40, 220, (HEIGHT // 16, WIDTH // 16, 3))
    scene = np.kron(coarse, np.ones((16, 16, 1))).astype(np.float64)
    frames = []
    for i in range(LEARN + SEGMENTED):
        frame = scene + rng.normal(0, 2, scene.shape)
        if i >= LEARN:
            x = 20 + (i - LEARN) * 6
            frame[200:280, x:x + 80] = (30, 200, 90)
        frames.append(np.clip(frame, 0, 255).astype(np.uint8))
    return frames


def python_frame_path(frames):
    path = vs.FramePath()
    seconds = []
    for i, frame in enumerate(frames):
        start = time.perf_counter()
        path.process(frame)
        if i >= LEARN:
            seconds.append(time.perf_counter() - start)
    return seconds


def python_average(frames):
    model = vs.AverageModel()
    for frame in frames[:LEARN]:
        model.learn(frame)
    model.finish_learning()
    seconds = []
    for frame in frames[LEARN:]:
        start = time.perf_counter()
        model.foreground(frame)
        seconds.append(time.perf_counter() - start)
    return seconds


def compare(name, python_side, cpp_side):
    py, cpp = [], []
    for _ in range(ROUNDS):
        py.extend(python_side())
        cpp.extend(cpp_side())
    p, c = statistics.median(py), statistics.median(cpp)
    print(f"  {name:24} C++ {c * 1e3:8.3f} ms  Python {p * 1e3:8.3f} ms  "
          f"overhead {(p - c) * 1e6:7.1f} us = {100 * (p - c) / c:5.2f} %  (goal <= 5 %)")


def threads_speed_up(frames, count):
    """Frames per second of `count` frame paths in as many Python threads,
    over one alone: near `count` when the calls run without the GIL."""
    def run_paths(n):
        threads = [threading.Thread(target=python_frame_path, args=(frames,)) for _ in range(n)]
        start = time.perf_counter()
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        return n / (time.perf_counter() - start)
    one = max(run_paths(1) for _ in range(3))
    several = max(run_paths(count) for _ in range(3))
    print(f"  {count} frame paths in {count} Python threads (1 library thread each): "
          f"{several / one:4.2f} x the frames per second of one")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--threads", type=int, nargs="+", default=[1, 4],
                        help="the library thread counts to measure at (default 1 4)")
    args = parser.parse_args()
    frames = clip()
    for threads in args.threads:
        vs.set_num_threads(threads)
        print(f"{WIDTH} x {HEIGHT}, {threads} library thread(s), median per frame of {ROUNDS} x {SEGMENTED}:")
        compare("frame path", lambda: python_frame_path(frames), lambda: vs._timing.frame_path_seconds(frames))
        compare("average foreground", lambda: python_average(frames),
                lambda: vs._timing.average_foreground_seconds(frames, LEARN))
    vs.set_num_threads(1)
    threads_speed_up(frames, 4)


if __name__ == "__main__":
    main()
