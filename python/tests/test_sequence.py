"""A sequence scored through the module (Sequence, FramePath, score_mask)
gives scenescore's own figures, and the example script runs."""

import csv
import io
import os
import subprocess
import sys

import pytest

import visionsuite as vs

BIN = os.environ["VISIONSUITE_BIN"]
EXAMPLE = os.path.join(os.environ["VISIONSUITE_EXAMPLES"], "learn_and_score.py")
# scenescore's rows of the workbench's four masks, in FrameMasks order.
ROWS = ["average raw", "average cleaned", "codebook raw", "codebook cleaned"]


@pytest.fixture(scope="module")
def sequence_dir(tmp_path_factory):
    folder = str(tmp_path_factory.mktemp("sequence") / "seq")
    subprocess.run([os.path.join(BIN, "makeclip"), "--sequence", folder, "--frames", "60", "--size", "160x120",
                    "--seed", "3"], check=True, stdout=subprocess.DEVNULL)
    return folder


def scenescore_csv(folder):
    out = subprocess.run([os.path.join(BIN, "scenescore"), "1", "30", folder, "--csv"], check=True,
                         capture_output=True, text=True).stdout
    return {row["model"]: row for row in csv.DictReader(io.StringIO(out))}


def test_the_module_scores_a_sequence_as_scenescore_does(sequence_dir):
    sequence = vs.Sequence(sequence_dir)
    assert (sequence.frame_count, sequence.first_counted, sequence.last_counted) == (60, 31, 60)
    path = vs.FramePath()
    counts = [vs.Confusion() for _ in ROWS]
    for number in range(1, sequence.last_counted + 1):
        masks = path.process(sequence.read_frame(number))
        if sequence.counted(number):
            truth = sequence.read_truth(number)
            for total, mask in zip(counts, masks):
                total += vs.score_mask(truth, mask, roi=sequence.roi)
    table = scenescore_csv(sequence_dir)
    columns = ["recall", "specificity", "fpr", "fnr", "pwc", "precision", "f_measure"]
    for name, total in zip(ROWS, counts):
        assert ["%.6f" % v for v in total.figures()] == [table[name][c] for c in columns], name


def test_a_sequence_problem_names_the_file(tmp_path):
    with pytest.raises(vs.BadInput) as raised:
        vs.Sequence(str(tmp_path))
    assert str(tmp_path) in str(raised.value)
    assert isinstance(raised.value, ValueError)


def test_the_example_learns_a_clip_and_prints_the_figures(sequence_dir):
    out = subprocess.run([sys.executable, EXAMPLE, sequence_dir, "--show"], check=True, capture_output=True,
                         text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    printed = {line.split()[0]: line.split()[1:] for line in out.splitlines()[1:5]}
    table = scenescore_csv(sequence_dir)
    for field, name in zip(vs.FrameMasks._fields, ROWS):
        # Printed with four decimals, against the table's six.
        assert abs(float(printed[field][2]) - float(table[name]["f_measure"])) <= 0.00005 + 0.0000005
