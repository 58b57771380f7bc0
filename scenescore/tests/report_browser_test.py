"""scenescore's --report page opened in a real browser (headless Chromium,
driven over the DevTools protocol): it loads from the disk with no console
error and no request leaving its folder, every picture it shows or links to
exists and decodes, clicking a column's heading sorts the rows by it, and the
figures in the page are the run's results file's. Screenshots at a desktop's
and a phone's size are written for a person to look at.

Run by CTest: python3 report_browser_test.py (exits 77, a skip CTest shows,
when no chromium is installed). The programs come from the environment:
SCENESCORE (the binary), MAKECLIP, SCREENSHOTS (a folder for the pictures).
"""

import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import pytest

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")


def run(args, **kw):
    done = subprocess.run(args, capture_output=True, text=True, **kw)
    assert done.returncode == 0, " ".join(args) + "\n" + done.stderr
    return done


@pytest.fixture(scope="module")
def work():
    folder = tempfile.mkdtemp(prefix="scenescore-browser-")
    tree = os.path.join(folder, "tree")
    for seed, (path, size) in enumerate([("baseline/office", "160x120"), ("baseline/park", "120x90"),
                                         ("shadow/hall", "160x120")], start=3):
        run([os.environ["MAKECLIP"], "--sequence", os.path.join(tree, path), "--frames", "56", "--size", size,
             "--seed", str(seed), "--pictures", "jpg"])
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


RUNS = {
    "plain": ["--report-models", "MOG2,KNN"],
    "grid": ["--models", "average-raw,average-cleaned,MOG2", "--sweep", "HighAvg=4:6", "--sweep", "LowAvg=5:6"],
}


@pytest.fixture(scope="module")
def reports(work):
    made = {}
    for name, args in RUNS.items():
        page = os.path.join(work, name + "-page")
        results = os.path.join(work, name + ".json")
        run([os.environ["SCENESCORE"], "--dataset", os.path.join(work, "tree"), "--report", page, "--json", results,
             "--plot", os.path.join(work, name + ".png")] + args, cwd=work)
        # Opened from a copy: nothing may point back at where it was written.
        copy = os.path.join(work, name + "-copied")
        shutil.copytree(page, copy)
        shutil.rmtree(page)
        with open(results) as f:
            made[name] = (copy, json.load(f))
    return made


class Browser:
    """A headless Chromium of its own profile, one page driven over its socket."""

    def __init__(self, profile):
        import websocket
        self.process = subprocess.Popen(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--user-data-dir=" + profile,
             "--remote-debugging-port=0", "--window-size=1920,1080", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or not open(port_file).read().strip():
            assert time.time() < deadline, "chromium wrote no DevToolsActivePort"
            time.sleep(0.05)
        port = open(port_file).read().split()[0]
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30)
        self.next_id = 0
        self.events = []
        for domain in ("Runtime", "Log", "Network", "Page"):
            self.call(domain + ".enable")

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                assert "error" not in message, (method, message["error"])
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, event):
        for i, e in enumerate(self.events):
            if e.get("method") == event:
                del self.events[: i + 1]
                return e
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == event:
                return message
            self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        assert "exceptionDetails" not in result, result
        return result["result"].get("value")

    def open(self, url):
        self.events = []
        self.call("Page.navigate", url=url)
        self.wait_for("Page.loadEventFired")

    def click(self, selector):
        box = self.evaluate("(() => { const e = document.querySelector(%s); e.scrollIntoView({block: 'center'});"
                            " const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()"
                            % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left", clickCount=1)

    def screenshot(self, path, width, height, mobile):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=mobile)
        self.evaluate("window.scrollTo(0, 0)")
        time.sleep(0.2)
        import base64
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


@pytest.fixture(scope="module")
def browser(work):
    profile = tempfile.mkdtemp(prefix="scenescore-chromium-")
    b = Browser(profile)
    yield b
    b.close()
    shutil.rmtree(profile, ignore_errors=True)


def problems(events):
    found = []
    for e in events:
        method, p = e.get("method"), e.get("params", {})
        if method == "Runtime.exceptionThrown":
            found.append(p["exceptionDetails"].get("text"))
        elif method == "Runtime.consoleAPICalled" and p.get("type") in ("error", "warning", "assert"):
            found.append(str(p.get("args")))
        elif method == "Log.entryAdded" and p["entry"]["level"] in ("error", "warning"):
            found.append(p["entry"].get("text"))
    return found


@pytest.mark.parametrize("name", sorted(RUNS))
def test_loads_from_the_disk_alone(name, reports, browser):
    folder, _ = reports[name]
    browser.open("file://" + folder + "/index.html")
    browser.evaluate("new Promise(r => setTimeout(r, 300))")
    events = list(browser.events)
    assert problems(events) == []
    requests = [e["params"]["request"]["url"] for e in events if e.get("method") == "Network.requestWillBeSent"]
    assert requests, "the page made no request at all"
    for url in requests:
        assert url.startswith("file://" + folder + "/") or url.startswith("data:"), url
    # Every picture shown and every picture linked to, decoded by the browser.
    decoded = browser.evaluate("""Promise.all(
        Array.from(document.querySelectorAll('img[src], a[href]')).map(e => {
          const src = e.src || e.href, im = new Image(); im.src = src;
          return im.decode().then(() => [src, im.naturalWidth, im.naturalHeight]).catch(() => [src, 0, 0]); }))""")
    assert decoded
    for src, width, height in decoded:
        assert width > 0 and height > 0, src + " does not decode"
    alts = browser.evaluate("Array.from(document.images).map(i => i.alt)")
    assert all(alts), "a picture without alternative text"


def column_values(browser, table, column):
    return browser.evaluate("Array.from(document.querySelectorAll('#%s tbody tr')).map(r => "
                            "parseFloat(r.cells[%d].getAttribute('data-value')))" % (table, column))


def test_clicking_a_heading_sorts_its_column(reports, browser):
    folder, _ = reports["plain"]
    browser.open("file://" + folder + "/index.html")
    headings = browser.evaluate("Array.from(document.querySelectorAll('#ranking-overall thead th')).map(h => h.textContent)")
    column = headings.index("F-measure")
    before = browser.evaluate("Array.from(document.querySelectorAll('#ranking-overall tbody tr')).map(r => r.dataset.row)")
    selector = "#ranking-overall thead th:nth-child(%d) button" % (column + 1)
    browser.click(selector)
    up = column_values(browser, "ranking-overall", column)
    assert up == sorted(up)
    after = browser.evaluate("Array.from(document.querySelectorAll('#ranking-overall tbody tr')).map(r => r.dataset.row)")
    assert sorted(after) == sorted(before) and after != before
    browser.click(selector)
    down = column_values(browser, "ranking-overall", column)
    assert down == sorted(down, reverse=True)
    assert browser.evaluate("document.querySelector(%s).parentElement.getAttribute('aria-sort')"
                            % json.dumps(selector)) == "descending"
    # A text column sorts too.
    browser.click("#ranking-overall thead th:nth-child(2) button")
    names = browser.evaluate("Array.from(document.querySelectorAll('#ranking-overall tbody tr')).map(r => r.cells[1].textContent)")
    assert names == sorted(names, key=str.casefold)


FIGURES = ["recall", "specificity", "fpr", "fnr", "pwc", "precision", "fMeasure", "shadowFpr"]


def same(page_value, page_text, figure, digits):
    if figure is None or (isinstance(figure, float) and math.isnan(figure)):
        return page_value == "nan" and page_text == "n/a"
    return float(page_value) == figure and page_text == "%.*f" % (digits, figure)


@pytest.mark.parametrize("name", sorted(RUNS))
def test_figures_are_the_results_files(name, reports, browser):
    folder, results = reports[name]
    browser.open("file://" + folder + "/index.html")
    tables = browser.evaluate("""Array.from(document.querySelectorAll('table[id^=ranking-]')).map(t => [t.id,
        Array.from(t.tBodies[0].rows).map(r => [r.dataset.row,
          Array.from(r.cells).map(c => [c.getAttribute('data-value'), c.querySelector('strong') ?
            c.querySelector('strong').textContent : c.textContent])])])""")
    ranking = results["ranking"]
    categories = [c["category"] for c in ranking["categories"]]
    assert [t[0] for t in tables] == ["ranking-overall"] + ["ranking-category-%d" % (i + 1) for i in range(len(categories))]
    checked = 0
    for table_id, rows in tables:
        overall = table_id == "ranking-overall"
        ranked = ranking["overall"]["rows"] if overall else ranking["categories"][int(table_id.split("-")[-1]) - 1]["rows"]
        assert [r[0] for r in rows] == [r["name"] for r in ranked]
        for (row_name, cells), ranked_row in zip(rows, ranked):
            setting = ranking["setting"][row_name]
            summary = next(r for r in results["summary"][setting]["rows"] if r["name"] == row_name)
            if overall:
                figures = summary["overall"]
                mean = ranked_row["categoryMeanRank"]
                first = 3 + len(categories)
            else:
                c = int(table_id.split("-")[-1]) - 1
                figures = summary["categories"][c]["figures"]
                mean = ranked_row["meanRank"]
                first = 3
            assert int(cells[0][0]) == ranked_row["position"]
            assert same(cells[2][0], cells[2][1].split()[0], mean, 2)
            for i, key in enumerate(FIGURES):
                value, text = cells[first + i]
                assert same(value, text.split()[0], figures[key], 4), (table_id, row_name, key)
                checked += 1
    assert checked > 0


@pytest.mark.parametrize("name", sorted(RUNS))
def test_screenshots(name, reports, browser):
    folder, _ = reports[name]
    out = os.environ.get("SCREENSHOTS", tempfile.gettempdir())
    os.makedirs(out, exist_ok=True)
    browser.open("file://" + folder + "/index.html")
    for width, height, mobile in ((1920, 1080, False), (390, 844, True)):
        path = os.path.join(out, "report-%s-%dx%d.png" % (name, width, height))
        browser.screenshot(path, width, height, mobile)
        with open(path, "rb") as f:
            assert f.read(8) == b"\x89PNG\r\n\x1a\n"
    # Wider than the phone only inside the tables' own scrolling boxes.
    assert browser.evaluate("document.documentElement.scrollWidth") <= 390 + 1
    browser.call("Emulation.clearDeviceMetricsOverride")


if __name__ == "__main__":
    if CHROMIUM is None:
        print("SKIPPED: no chromium installed (Debian's chromium package); the report page is not checked in a browser")
        sys.exit(77)
    try:
        import websocket  # noqa: F401
    except ImportError:
        print("SKIPPED: python3-websocket is not installed; the report page is not checked in a browser")
        sys.exit(77)
    sys.exit(pytest.main([__file__, "-q", "-p", "no:cacheprovider", "-x"]))
