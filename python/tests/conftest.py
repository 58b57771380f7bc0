"""Fixtures of the module's tests: the C++ code's own results on a generated
clip, written by the reference writer (visionsuite_reference) into a
temporary folder once per test run."""

import os
import subprocess

import numpy as np
import pytest


class Reference:
    """The .npy files the reference writer made, loaded by name."""

    def __init__(self, folder):
        self.folder = folder

    def __call__(self, name):
        return np.load(os.path.join(self.folder, name + ".npy"))

    def has(self, name):
        return os.path.exists(os.path.join(self.folder, name + ".npy"))

    def text(self, name):
        with open(os.path.join(self.folder, name)) as f:
            return f.read()


@pytest.fixture(scope="session")
def reference(tmp_path_factory):
    folder = str(tmp_path_factory.mktemp("reference"))
    writer = os.environ["VISIONSUITE_REFERENCE"]
    # In the programs' folder: the face cascade lies there.
    subprocess.run([writer, folder], check=True, cwd=os.environ.get("VISIONSUITE_BIN"))
    return Reference(folder)


@pytest.fixture(scope="session")
def frames(reference):
    return reference("frames")


# The writer's numbers: frames 0 .. 29 learned, the rest segmented.
LEARN_END = 30
