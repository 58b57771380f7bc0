"""Models in several Python threads give what each gives alone: the calls
release the interpreter lock and share nothing between objects."""

import threading

import numpy as np

import visionsuite as vs


def run_path(frames, out):
    path = vs.FramePath(end_capture=20)
    out.extend(np.stack(path.process(f)) for f in frames)


def run_average(frames, out):
    model = vs.AverageModel()
    for f in frames[:20]:
        model.learn(f)
    model.finish_learning()
    out.extend(model.foreground(f) for f in frames[20:])


def in_threads(jobs):
    results = [[] for _ in jobs]
    threads = [threading.Thread(target=job, args=(frames, out)) for (job, frames), out in zip(jobs, results)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def test_two_frame_paths_and_two_average_models_in_four_threads(frames):
    mirrored = np.ascontiguousarray(frames[:, :, ::-1])
    jobs = [(run_path, frames), (run_path, mirrored), (run_average, frames), (run_average, mirrored)]
    alone = []
    for job, clip in jobs:
        alone.append([])
        job(clip, alone[-1])
    together = in_threads(jobs)
    for a, t in zip(alone, together):
        assert len(a) == len(t) and all(np.array_equal(x, y) for x, y in zip(a, t))
    assert not np.array_equal(alone[0][-1], alone[1][-1]), "the two clips give different masks"


def test_one_model_called_from_several_threads_serves_one_call_at_a_time(frames):
    model = vs.AverageModel()
    for f in frames[:20]:
        model.learn(f)
    model.finish_learning()
    expected = [model.foreground(f) for f in frames[20:]]
    results = [[] for _ in range(4)]

    def classify(out):
        out.extend(model.foreground(f) for f in frames[20:])

    threads = [threading.Thread(target=classify, args=(out,)) for out in results]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for out in results:
        assert all(np.array_equal(x, y) for x, y in zip(out, expected))


def test_one_frame_path_fed_from_several_threads_gives_every_visit_its_masks(frames):
    """Visits from several threads are served one at a time, in some order:
    each thread's masks are those of some visit, never torn or reused
    under it."""
    path, lock, seen = vs.FramePath(end_capture=20), threading.Lock(), []
    for frame in frames[:25]:
        path.process(frame)

    def feed():
        for _ in range(10):
            masks = path.process(frames[25])
            with lock:
                seen.append(np.stack(masks))

    threads = [threading.Thread(target=feed) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    alone = vs.FramePath(end_capture=20)
    for frame in frames[:25]:
        alone.process(frame)
    want = np.stack(alone.process(frames[25]))
    assert len(seen) == 40 and all(np.array_equal(s, want) for s in seen)
