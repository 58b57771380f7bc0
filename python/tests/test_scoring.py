"""The scorer against the C++ counts, and the figures from the counts."""

import math

import numpy as np
import pytest

import visionsuite as vs


def test_counts_of_each_frame_are_the_cpp_counts(reference):
    masks, truths, roi = reference("average"), reference("truth"), reference("roi")
    total = vs.Confusion()
    for mask, truth, want in zip(masks, truths, reference("counts")):
        counts = vs.score_mask(truth, mask, roi=roi)
        assert (counts.true_positives, counts.false_positives, counts.false_negatives,
                counts.true_negatives) == tuple(int(v) for v in want)
        total += counts
    assert total.true_positives == reference("counts")[:, 0].sum()
    assert total.true_positives > 0 and total.false_positives > 0


def test_the_region_and_the_uncounted_values_leave_pixels_out():
    truth = np.array([[0, 50, 85, 170, 255, 255]], np.uint8)
    mask = np.array([[255, 255, 255, 255, 255, 127]], np.uint8)
    assert vs.score_mask(truth, mask) == vs.Confusion(1, 2, 1, 0)
    roi = np.array([[1, 0, 1, 1, 1, 1]], np.uint8)
    assert vs.score_mask(truth, mask, roi=roi) == vs.Confusion(1, 1, 1, 0)


@pytest.mark.parametrize("counts, figures", [
    ((6, 2, 3, 9), (6 / 9, 9 / 11, 2 / 11, 3 / 9, 100 * 5 / 20, 6 / 8, 2 * (6 / 8) * (6 / 9) / (6 / 8 + 6 / 9))),
    ((0, 0, 0, 5), (math.nan, 1.0, 0.0, math.nan, 0.0, math.nan, math.nan)),
    ((0, 4, 3, 5), (0.0, 5 / 9, 4 / 9, 1.0, 100 * 7 / 12, 0.0, 0.0)),
])
def test_figures_of_counts(counts, figures):
    got = vs.Confusion(*counts).figures()
    assert got._fields == ("recall", "specificity", "false_positive_rate", "false_negative_rate", "percent_wrong",
                           "precision", "f_measure")
    for value, want in zip(got, figures):
        assert (math.isnan(value) and math.isnan(want)) or value == pytest.approx(want, rel=1e-15)


def test_counts_add_up():
    a, b = vs.Confusion(1, 2, 3, 4), vs.Confusion(10, 20, 30, 40)
    assert a + b == vs.Confusion(11, 22, 33, 44)
    assert "true_positives=1," in repr(a)
