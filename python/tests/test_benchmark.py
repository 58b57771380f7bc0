"""The whole-benchmark run from Python is scenescore's own results file."""

import json
import os
import subprocess
import sys

import pytest

import visionsuite as vs

BIN = os.environ["VISIONSUITE_BIN"]
EXAMPLE = os.path.join(os.environ["VISIONSUITE_EXAMPLES"], "learn_and_score.py")
# Members that hold times, which differ from run to run.
TIMES = {"seconds", "msPerFrame"}


def without_times(value):
    if isinstance(value, dict):
        return {k: without_times(v) for k, v in value.items() if k not in TIMES}
    if isinstance(value, list):
        return [without_times(v) for v in value]
    return value


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    """Two categories, three small videos."""
    root = tmp_path_factory.mktemp("tree")
    for category, video, seed in [("baseline", "one", 1), ("baseline", "two", 2), ("shadow", "three", 3)]:
        subprocess.run([os.path.join(BIN, "makeclip"), "--sequence", str(root / category / video), "--frames", "45",
                        "--size", "96x72", "--seed", str(seed)], check=True, stdout=subprocess.DEVNULL)
    return str(root)


def scenescore_json(tmp_path, args):
    path = tmp_path / "results.json"
    subprocess.run([os.path.join(BIN, "scenescore")] + args + ["--json", str(path)], check=True,
                   stdout=subprocess.DEVNULL)
    return json.loads(path.read_text())


@pytest.mark.parametrize("models, args", [
    (None, []),
    (["average-cleaned", "MOG2", "KNN"], ["--models", "average-cleaned,MOG2,KNN"]),
])
def test_the_run_is_the_results_file_of_scenescore(tree, tmp_path, models, args):
    expected = scenescore_json(tmp_path, ["--dataset", tree, "--jobs", "2"] + args)
    got = vs.score_benchmark(tree, models=models, jobs=2)
    assert without_times(got) == without_times(expected)
    assert [row["name"] for row in got["run"]["rows"]] == (models or [
        "average-raw", "average-cleaned", "codebook-raw", "codebook-cleaned", "MOG2", "KNN"])


def test_numbers_and_parameters_reach_the_run(tree, tmp_path):
    expected = scenescore_json(tmp_path, ["--dataset", tree, "--learn", "20", "8", "5", "--models", "average-raw,MOG2",
                                          "--set", "MOG2.varThreshold=25"])
    got = vs.score_benchmark(tree, models=["average-raw", "MOG2"], learn=20, factors=[8, 5],
                             parameters={"MOG2.varThreshold": 25})
    assert without_times(got) == without_times(expected)
    assert got["run"]["learn"] == 20 and got["run"]["parameters"] == {"MOG2.varThreshold": 25}


def test_a_refused_run_is_a_value_error_with_scenescore_line(tree):
    with pytest.raises(ValueError) as raised:
        vs.score_benchmark(tree, models=["nonesuch"])
    assert "nonesuch" in str(raised.value) and "\n" not in str(raised.value)


def test_the_example_scores_a_tree(tree):
    sequence = os.path.join(tree, "baseline", "one")
    out = subprocess.run([sys.executable, EXAMPLE, sequence, "--tree", tree], check=True, capture_output=True,
                         text=True).stdout
    lines = out.split(tree + ": overall F-measure and position per model\n")[1].splitlines()
    assert [line.split()[0] for line in lines] == ["average-cleaned", "codebook-cleaned", "MOG2"]
