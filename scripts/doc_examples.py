"""Runs the examples of the pages (README.md, docs/*.md) that show output,
and writes that output into the pages or checks that the pages show it.

An example is marked in the Markdown with an HTML comment, which neither
the rendered page nor the manual page made from it shows:

    <!-- example setup: COMMANDS -->

runs the shell COMMANDS (one line or several, up to the closing "-->") in
the page's work folder and shows nothing;

    <!-- example run -->
    ```
    COMMANDS
    ```

runs the commands the fenced block shows, as a shell script, and checks
only that they succeed; and

    <!-- example output -->
    ```
    $ COMMAND
    what COMMAND prints
    ```

runs each "$ " line of the fenced block that follows in the same folder and
stands for what it prints (standard output and standard error as a terminal
interleaves them). "<!-- example output; varies: REGEX -->" names the parts
that differ from run to run (times, say): they are left out of the
comparison, and a block that differs from a new run only there is left as
it is. "<!-- example output; status: N -->" says that each command of the
block ends with status N (a failure shown on purpose); without it each
must end with 0. Both may be given, "varies" last. Every page gets a fresh, empty work folder; its setup commands and
examples run in the order they stand, with the suite's programs first on
the PATH, standard input empty, and a command that fails is an error.
"""

import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

SETUP = re.compile(r"^<!--\s*example setup:(.*)$")
RUN = re.compile(r"^<!--\s*example run\s*-->\s*$")
OUTPUT = re.compile(r"^<!--\s*example output((?:;.*?)?)\s*-->\s*$")
OUTPUT_STATUS = re.compile(r"^;\s*status:\s*(\d+)\s*")
OUTPUT_VARIES = re.compile(r"^;\s*varies:\s*(.*)$")
FENCE = re.compile(r"^(```|~~~)")
PROMPT = "$ "
# A command long enough to hang means a broken example.
TIME_LIMIT_SECONDS = 600


class ExampleError(Exception):
    pass


class Block:
    """A marked fenced block: lines[start] opens it, lines[end] closes it."""

    def __init__(self, marker_line, start, end, varies, status=0):
        self.marker_line = marker_line
        self.start = start
        self.end = end
        self.status = status
        try:
            self.varies = re.compile(varies, re.M) if varies else None
        except re.error as e:
            raise ExampleError(f"line {marker_line + 1}: the varies pattern is no regular expression: {e}")

    def normalised(self, text):
        return self.varies.sub("\u2026", text) if self.varies else text


def environment(bin_dir):
    env = dict(os.environ)
    env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "")
    env["LC_ALL"] = "C.UTF-8"
    for name in ("COLUMNS", "LINES", "TERM"):
        env.pop(name, None)
    # stdbuf preloads its library; a sanitizer build would refuse to start
    # behind it.
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    return env


def run(command, folder, env, where, status=0):
    """What `command` prints, with standard output line-buffered so that it
    interleaves with standard error as on a terminal; it must end with
    `status`."""
    try:
        done = subprocess.run(["stdbuf", "-oL", "-eL", "bash", "-c", command], cwd=folder, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=TIME_LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise ExampleError(f"{where}: `{command}` still running after {TIME_LIMIT_SECONDS} s")
    text = done.stdout.decode("utf-8", errors="replace")
    if done.returncode != status:
        raise ExampleError(f"{where}: `{command}` ended with status {done.returncode}, not {status}:\n{text}")
    return text.rstrip("\n")


def setup_commands(lines, at):
    """The commands of the setup comment starting on line `at`, and the
    line after the comment."""
    first = SETUP.match(lines[at]).group(1)
    body = []
    i = at
    text = first
    while True:
        if "-->" in text:
            body.append(text[: text.index("-->")])
            return "\n".join(body).strip(), i + 1
        body.append(text)
        i += 1
        if i >= len(lines):
            raise ExampleError(f"line {at + 1}: the setup comment is never closed")
        text = lines[i]


def output_options(text, at):
    """The status and the varying pattern of an output marker's options."""
    status, varies = 0, None
    while text:
        if OUTPUT_VARIES.match(text):
            varies = OUTPUT_VARIES.match(text).group(1).strip()
            break
        match = OUTPUT_STATUS.match(text)
        if not match:
            raise ExampleError(f"line {at + 1}: unknown example option {text!r} (status: N, varies: REGEX)")
        status = int(match.group(1))
        text = text[match.end():]
    return status, varies


def marked_block(lines, at):
    match = OUTPUT.match(lines[at]) or RUN.match(lines[at])
    start = at + 1
    while start < len(lines) and not lines[start].strip():
        start += 1
    if start >= len(lines) or not FENCE.match(lines[start]):
        raise ExampleError(f"line {at + 1}: an example output marker not followed by a fenced block")
    fence = FENCE.match(lines[start]).group(1)
    end = start + 1
    while end < len(lines) and not lines[end].startswith(fence):
        end += 1
    if end >= len(lines):
        raise ExampleError(f"line {start + 1}: the fenced block is never closed")
    if match.re is RUN:
        return Block(at, start, end, None)
    status, varies = output_options(match.group(1), at)
    return Block(at, start, end, varies, status)


def commands_of(lines, block, where):
    commands = [line[len(PROMPT):] for line in lines[block.start + 1 : block.end] if line.startswith(PROMPT)]
    if not commands or not lines[block.start + 1].startswith(PROMPT):
        raise ExampleError(f"{where}: the block must begin with a \"{PROMPT}COMMAND\" line")
    return commands


def play_page(path, env):
    """Runs the page's examples; returns (block, shown text, new text) for
    every marked block."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    results = []
    folder = tempfile.mkdtemp(prefix="doc-examples.")
    try:
        i = 0
        while i < len(lines):
            where = f"{path}:{i + 1}"
            try:
                if SETUP.match(lines[i]):
                    commands, i = setup_commands(lines, i)
                    run(commands, folder, env, where)
                    continue
                if RUN.match(lines[i]):
                    block = marked_block(lines, i)
                    run("\n".join(lines[block.start + 1 : block.end]), folder, env, where)
                    i = block.end + 1
                    continue
                if OUTPUT.match(lines[i]):
                    block = marked_block(lines, i)
                    shown = "\n".join(lines[block.start + 1 : block.end])
                    printed = []
                    for command in commands_of(lines, block, where):
                        printed.append(PROMPT + command)
                        output = run(command, folder, env, where, block.status)
                        if output:
                            printed.append(output)
                    results.append((block, shown, "\n".join(printed)))
                    i = block.end + 1
                    continue
            except ExampleError as e:
                raise ExampleError(str(e) if str(e).startswith(path) else f"{path}: {e}")
            i += 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return lines, results


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Refresh or check the output the pages' examples show.")
    parser.add_argument("--check", action="store_true", help="change nothing; fail on any difference")
    parser.add_argument("--bin", default=os.path.join(root, "build", "bin"), help="folder of the built programs")
    parser.add_argument("pages", nargs="*", help="pages to play (default: README.md and docs/*.md)")
    args = parser.parse_args()
    pages = args.pages or [os.path.join(root, "README.md")] + sorted(
        os.path.join(root, "docs", name) for name in os.listdir(os.path.join(root, "docs")) if name.endswith(".md"))
    bin_dir = os.path.abspath(args.bin)
    if not os.path.isdir(bin_dir):
        sys.exit(f"doc-examples: {bin_dir}: no such folder (build first, or give --bin)")
    env = environment(bin_dir)

    differences = 0
    examples = 0
    for path in pages:
        try:
            lines, results = play_page(path, env)
        except ExampleError as e:
            sys.exit(f"doc-examples: {e}")
        changed = False
        # From the last block up, so that the earlier blocks' lines stay put.
        for block, shown, printed in reversed(results):
            examples += 1
            if block.normalised(shown) == block.normalised(printed):
                continue
            differences += 1
            if args.check:
                print(f"{path}:{block.start + 1}: the example's output is not what its commands print now:")
                sys.stdout.writelines(difflib.unified_diff(
                    (shown + "\n").splitlines(True), (printed + "\n").splitlines(True), "page", "printed now"))
            else:
                lines[block.start + 1 : block.end] = printed.split("\n")
                changed = True
                print(f"{path}:{block.start + 1}: refreshed")
        if changed:
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
    if args.check and differences:
        print(f"doc-examples: {differences} of {examples} examples differ; "
              "scripts/doc-examples.sh (without --check) writes what they print now")
        sys.exit(1)
    print(f"doc-examples: {examples} examples {'checked' if args.check else 'up to date'}")


if __name__ == "__main__":
    main()
