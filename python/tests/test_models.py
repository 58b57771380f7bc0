"""The background models, the cleanup and the frame path against the C++
code's results on the same frames, bit for bit."""

import numpy as np
import pytest

import visionsuite as vs
from conftest import LEARN_END


def strided(frame):
    """The same picture in a layout the module cannot read in place (every
    other column of a wider array) and one it can (a window of a larger
    one, rows a longer step apart)."""
    wide = np.zeros((frame.shape[0], frame.shape[1] * 2) + frame.shape[2:], np.uint8)
    wide[:, ::2] = frame
    padded = np.zeros((frame.shape[0] + 4, frame.shape[1] + 8) + frame.shape[2:], np.uint8)
    padded[2:-2, 3:-5] = frame
    return wide[:, ::2], padded[2:-2, 3:-5]


@pytest.mark.parametrize("layout", ["compact", "column step", "window"])
def test_average_model_gives_the_cpp_masks(reference, frames, layout):
    pick = {"compact": lambda f: f, "column step": lambda f: strided(f)[0], "window": lambda f: strided(f)[1]}[layout]
    model = vs.AverageModel()
    for frame in frames[:LEARN_END]:
        model.learn(pick(frame))
    model.finish_learning()
    assert np.array_equal(model.mean, reference("average_mean"))
    model.scale_high(8.0)
    model.scale_low(5.5)
    masks = np.stack([model.foreground(pick(f)) for f in frames[LEARN_END:]])
    assert masks.dtype == np.uint8 and masks.flags.c_contiguous
    assert np.array_equal(masks, reference("average"))
    # The first frame only seeds: 29 frames counted.
    assert int(round(model.learn_count)) == LEARN_END - 1
    assert model.shape == frames.shape[1:3] and model.finished


def test_codebook_model_gives_the_cpp_masks(reference, frames):
    model = vs.CodebookModel()
    for frame in frames[:LEARN_END]:
        model.learn(vs.ycrcb(frame))
    elements, dropped = reference("codebook_counts")[0]
    assert model.element_count == elements
    assert model.clear_stale() == dropped
    masks = np.stack([model.foreground(vs.ycrcb(f), low_side=(10, 1, 1), high_side=(3, 1, 1))
                      for f in frames[LEARN_END:]])
    assert np.array_equal(masks, reference("codebook"))
    # The defaults are the workbench's sides.
    assert np.array_equal(model.foreground(vs.ycrcb(frames[-1])), masks[-1])
    assert np.array_equal(vs.ycrcb(frames[-1]), reference("yuv_last"))


def test_codebook_sides_beyond_the_byte_range_act_as_the_widest_and_narrowest(frames):
    model = vs.CodebookModel()
    for frame in frames[:5]:
        model.learn(frame)
    assert not model.foreground(frames[-1], low_side=(10**9,) * 3, high_side=(10**9,) * 3).any()
    assert model.foreground(frames[-1], low_side=(-10**9,) * 3, high_side=(-10**9,) * 3).all()


def test_cleanup_gives_the_cpp_masks_and_statistics(reference):
    masks = reference("average")
    stats = reference("cleaned_stats")
    cleaned = []
    for f, mask in enumerate(masks):
        before = mask.copy()
        out, boxes, centres = vs.clean_mask(mask, approx_polygon=False, perimeter_scale=6.0, statistics=True,
                                            capacity=5)
        assert np.array_equal(mask, before), "the input mask is left as it was"
        cleaned.append(out)
        rows = stats[stats[:, 0] == f]
        assert boxes == [tuple(int(v) for v in r[3:7]) for r in rows if r[1] == 0]
        assert centres == [tuple(int(v) for v in r[3:5]) for r in rows if r[1] == 1]
    assert np.array_equal(np.stack(cleaned), reference("cleaned"))


def test_cleanup_without_statistics_returns_the_mask_alone(reference):
    mask = reference("average")[-1]
    out = vs.clean_mask(mask, approx_polygon=False, perimeter_scale=6.0)
    assert isinstance(out, np.ndarray)
    assert np.array_equal(out, reference("cleaned")[-1])


@pytest.mark.parametrize("keep", [True, False], ids=["masks kept", "masks dropped"])
def test_frame_path_gives_the_workbench_masks(reference, frames, keep):
    """Kept, every visit's masks stay its own; dropped at once (copied
    first), their storage serves later visits."""
    path = vs.FramePath()
    got = []

    def visit(frame, kind):
        masks = path.process(frame, visit=kind)
        assert isinstance(masks, vs.FrameMasks)
        got.append(masks if keep else np.stack(masks))

    for i, frame in enumerate(frames):
        visit(frame, "held" if i == 10 else "learnable")
        if i == 35:
            visit(frame, "repeated")
            assert path.frame_number == 35
    expected = reference("frame_path").reshape(len(got), 4, *frames.shape[1:3])
    for masks, want in zip(got, expected):
        assert np.array_equal(np.stack(masks), want)
    assert path.frame_number == len(frames) - 1


def test_frame_path_settings_are_the_workbench_defaults_and_can_change():
    path = vs.FramePath()
    assert (path.start_capture, path.end_capture, path.scale_high, path.scale_low) == (1, 30, 7.0, 6.0)
    assert (path.high_side, path.low_side, path.learn_bounds) == ([3, 1, 1], [10, 1, 1], [10, 10, 10])
    path.scale_high = 9.5
    path.low_side = (4, 5, 6)
    assert path.scale_high == 9.5 and path.low_side == [4, 5, 6]


def test_a_factor_changed_while_segmenting_acts_as_in_the_workbench(frames):
    """Changing the high factor after the end frame equals a path built with
    that factor, since the bounds are derived from it at once."""
    changed, built = vs.FramePath(end_capture=20), vs.FramePath(end_capture=20, scale_high=3.0)
    for i, frame in enumerate(frames):
        if i == 21:
            changed.scale_high = 3.0
        a, b = changed.process(frame), built.process(frame)
        if i >= 21:
            assert np.array_equal(a.average, b.average)


def test_masks_handed_out_stay_as_they_were_and_changing_them_changes_nothing(frames):
    """Every visit's masks are arrays of their own: later visits leave them
    as they were, and what a caller writes into them reaches no later mask."""
    scribbled, plain = vs.FramePath(end_capture=10), vs.FramePath(end_capture=10)
    handed, kept = [], []
    for frame in frames[:20]:
        a, b = scribbled.process(frame), plain.process(frame)
        assert all(np.array_equal(x, y) for x, y in zip(a, b))
        handed.append(b)
        kept.append([m.copy() for m in b])
        for mask in a:
            mask[::3] = 77
    for masks, copies in zip(handed, kept):
        assert all(np.array_equal(x, y) for x, y in zip(masks, copies))
