"""The tracker, the histograms and back projection, the blend and the face
finder against the C++ code's results on the same pictures."""

import numpy as np
import pytest

import visionsuite as vs


def test_tracker_gives_the_cpp_pictures_directions_and_regions(reference, frames):
    tracker = vs.MotionTracker()
    rows = reference("tracker_regions")
    pictures = []
    for i, frame in enumerate(frames):
        motion = tracker.process(frame, time_stamp=i * 0.05)
        pictures.append(motion.picture)
        mine = rows[rows[:, 0] == i]
        assert motion.direction == mine[0, 6]
        assert tracker.whole_image.rect == (0, 0, frame.shape[1], frame.shape[0])
        assert [(r.rect, r.direction, r.moving_pixels, r.drawn) for r in motion.regions] == [
            (tuple(int(v) for v in r[2:6]), r[6], int(r[7]), bool(r[8])) for r in mine[1:]]
    assert np.array_equal(np.stack(pictures), reference("tracker"))
    assert (rows[:, 1] > 0).any(), "the clip has motion regions to compare"
    assert tracker.motion_history.dtype == np.float32 and tracker.gradient_mask.dtype == np.uint8


def test_histograms_and_back_projection_give_the_cpp_values(reference, frames):
    raw = vs.hue_sat_histogram(frames[0])
    assert raw.dtype == np.float32 and raw.shape == (16, 16)
    assert np.array_equal(raw, reference("hist_raw"))
    scaled = vs.normalize_histogram(raw, 255.0)
    assert np.array_equal(scaled, reference("hist_255"))
    assert np.array_equal(vs.hue_sat_histogram(frames[0], factor=255.0), scaled)
    assert np.array_equal(vs.histogram_picture(raw), reference("hist_picture"))
    assert np.array_equal(vs.back_project(frames[-1], scaled), reference("back_projection"))
    patches = [vs.back_project_patches(frames[-1], raw, method, patch=(21, 17)) for method in range(4)]
    assert np.array_equal(np.stack(patches), reference("patches"))


def test_a_histogram_not_compact_is_read_as_its_values(reference, frames):
    raw = reference("hist_raw")
    fortran = np.asfortranarray(raw)
    assert np.array_equal(vs.back_project(frames[-1], fortran), vs.back_project(frames[-1], raw))


def test_blend_gives_the_cpp_picture_and_leaves_its_inputs(reference, frames):
    first, second = frames[0].copy(), frames[-1].copy()
    picture, changed = vs.blend_region(first, second, (-5, 20, 100, 60), 0.3, 0.8)
    assert np.array_equal(picture, reference("blend"))
    assert changed == tuple(int(v) for v in reference("blend_rect")[0])
    assert np.array_equal(first, frames[0]) and np.array_equal(second, frames[-1])


def test_face_finder_gives_the_cpp_circles_and_marks(reference):
    if not reference.has("astronaut"):
        pytest.skip("no sample photograph: " + reference.text("faces_missing.txt"))
    picture = reference("astronaut")
    finder = vs.FaceFinder()
    circles = finder.find(picture)
    assert [(c.centre[0], c.centre[1], c.radius) for c in circles] == [
        tuple(int(v) for v in row) for row in reference("faces")]
    assert len(circles) == 1
    assert np.array_equal(finder.mark(picture), reference("faces_marked"))


def test_face_finder_names_every_place_it_looked(tmp_path):
    with pytest.raises(ValueError) as raised:
        vs.FaceFinder(str(tmp_path))
    assert "haarcascade_frontalface_alt2.xml" in str(raised.value)
    assert str(tmp_path) in str(raised.value)
