"""Bad arguments and calls out of order: a Python exception with a clear
message, never a crash."""

import numpy as np
import pytest

import visionsuite as vs

COLOUR = np.zeros((24, 32, 3), np.uint8)
GREY = np.zeros((24, 32), np.uint8)
HIST = np.ones((16, 16), np.float32)


def learned(model, frames=3):
    for _ in range(frames):
        model.learn(COLOUR)
    return model


def finished():
    model = learned(vs.AverageModel())
    model.finish_learning()
    return model


def processed(path):
    path.process(COLOUR)
    return path


CASES = [
    # name, call, exception, words of the message
    ("not an array", lambda: vs.AverageModel().learn(COLOUR.tolist()), TypeError, "frame: expected a numpy array"),
    ("float pixels", lambda: vs.AverageModel().learn(COLOUR.astype(np.float64)), TypeError, "dtype uint8, got float64"),
    ("signed pixels", lambda: vs.ycrcb(COLOUR.astype(np.int8)), TypeError, "got int8"),
    ("bool mask", lambda: vs.clean_mask(GREY.astype(bool)), TypeError, "mask: expected dtype uint8"),
    ("grey for colour", lambda: vs.AverageModel().learn(GREY), ValueError, "(H, W, 3)"),
    ("four channels", lambda: vs.MotionTracker().process(np.zeros((4, 4, 4), np.uint8)), ValueError, "got (4, 4, 4)"),
    ("one axis", lambda: vs.ycrcb(np.zeros(12, np.uint8)), ValueError, "got (12,)"),
    ("colour for grey", lambda: vs.clean_mask(COLOUR), ValueError, "mask: expected shape (H, W)"),
    ("empty picture", lambda: vs.ycrcb(np.zeros((0, 5, 3), np.uint8)), ValueError, "empty"),
    ("size change while learning", lambda: learned(vs.AverageModel()).learn(COLOUR[:20]), ValueError,
     "the picture is 32 x 20 but the model learns 32 x 24"),
    ("size change when classifying", lambda: finished().foreground(COLOUR[:, :30]), ValueError, "30 x 24"),
    ("classify before finishing", lambda: learned(vs.AverageModel()).foreground(COLOUR), RuntimeError,
     "finish_learning() first"),
    ("finish with nothing learned", lambda: vs.AverageModel().finish_learning(), RuntimeError, "nothing learned"),
    ("finish twice", lambda: finished().finish_learning(), RuntimeError, "already finished"),
    ("learn after finishing", lambda: finished().learn(COLOUR), RuntimeError, "finished"),
    ("scale before finishing", lambda: learned(vs.AverageModel()).scale_high(3.0), RuntimeError, "scale_high()"),
    ("codebook channels", lambda: vs.CodebookModel(channels=4), ValueError, "channels: expected 1, 2 or 3"),
    ("codebook bounds", lambda: vs.CodebookModel(learn_bounds=(10, 300, 10)), ValueError, "learn_bounds"),
    ("codebook size change", lambda: learned(vs.CodebookModel()).foreground(COLOUR[1:]), ValueError, "32 x 23"),
    ("codebook unlearned", lambda: vs.CodebookModel().foreground(COLOUR), RuntimeError, "nothing learned"),
    ("codebook side not three", lambda: learned(vs.CodebookModel()).foreground(COLOUR, low_side=(1, 2)), TypeError,
     ""),
    ("frame path size change", lambda: processed(vs.FramePath()).process(COLOUR[:, 2:]), ValueError,
     "the path was set up for 32 x 24"),
    ("frame path visit", lambda: vs.FramePath().process(COLOUR, visit="paused"), ValueError, '"learnable"'),
    ("repeat before any frame", lambda: vs.FramePath().process(COLOUR, visit="repeated"), RuntimeError,
     "needs a frame"),
    ("frame path window", lambda: vs.FramePath(end_capture=-1), ValueError, "end_capture"),
    ("histogram shape", lambda: vs.back_project(COLOUR, np.ones((16, 15), np.float32)), ValueError, "(16, 16)"),
    ("histogram dtype", lambda: vs.histogram_picture(HIST.astype(np.float64)), TypeError, "float32"),
    ("compare method", lambda: vs.back_project_patches(COLOUR, HIST, 7), ValueError, "method"),
    ("patch too large", lambda: vs.back_project_patches(COLOUR, HIST, 0, patch=(33, 5)), ValueError, "patch"),
    ("patch factor", lambda: vs.back_project_patches(COLOUR, HIST, 0, patch=(5, 5), factor=0), ValueError,
     "factor"),
    ("blend rectangle", lambda: vs.blend_region(COLOUR, COLOUR, (1, 2, 3), 0.5, 0.5), TypeError, "rect"),
    ("blend grey", lambda: vs.blend_region(COLOUR, GREY, (0, 0, 4, 4), 0.5, 0.5), ValueError, "second"),
    ("truth value", lambda: vs.score_mask(np.full((2, 3), 7, np.uint8), np.zeros((2, 3), np.uint8)), ValueError,
     "value 7 at (x 0, y 0)"),
    ("mask size", lambda: vs.score_mask(GREY, GREY[:, :5]), ValueError, "mask: the picture is 5 x 24"),
    ("region size", lambda: vs.score_mask(GREY, GREY, roi=GREY[1:]), ValueError, "roi"),
]


@pytest.mark.parametrize("call, error, words", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_bad_calls_raise(call, error, words):
    with pytest.raises(error) as raised:
        call()
    assert words in str(raised.value)


def test_a_model_survives_a_bad_call():
    """After a refused frame the model goes on as if it never came."""
    model, clean = learned(vs.AverageModel()), learned(vs.AverageModel())
    with pytest.raises(ValueError):
        model.learn(COLOUR[:10])
    model.finish_learning()
    clean.finish_learning()
    assert np.array_equal(model.mean, clean.mean)
