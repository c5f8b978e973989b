"""The web page's benchmark (ratios, not timed tests): in headless Chromium, a 4 MiB note opened
in the page against the same editor loading the same plain text (Import Text), typing at its end,
Save, and the page's size; against hushpad-cli (a release build) on the same carrier.

python3 bench.py CLI REPETITIONS  prints a Markdown table, the median of each figure.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import page as P

CHARS = 100


def note():
    """About 4 MiB of text: lines of ASCII and Chinese, CR LF, under the program's limit."""
    line = "The quick brown fox jumps over the lazy dog 0123456789 快速的棕色狐狸跳過懶狗\n"
    text = line * (4 * 1024 * 1024 // len(line.encode("utf-8")))
    return text


def measure(page, name):
    """The page's own measure of a step (performance.measure), in ms, once it is there."""
    return page.until(lambda: page.js(
        "const m = performance.getEntriesByName(arguments[0]); return m.length ? "
        "m[m.length - 1].duration : null", name), "the measure " + name, 120)


def typing(page):
    """ms per character for CHARS typed at the end, until the editor shows the last one."""
    page.atend()
    text = "x" * CHARS
    start = time.perf_counter()
    page.el("note").send_keys(text)
    page.until(lambda: page.js(
        "const lines = document.querySelectorAll('#note .cm-line');"
        "return lines[lines.length - 1].textContent.endsWith(arguments[0])", text), "typing", 300)
    page.js("return new Promise(r => requestAnimationFrame(() => r(0)))")
    return (time.perf_counter() - start) * 1000 / CHARS


def clitime(args, answers):
    start = time.perf_counter()
    P.cli(*args, answers=answers)
    return (time.perf_counter() - start) * 1000


def once(folder, cli):
    text = note()
    carrier = os.path.join(folder, "big.exe")
    if os.path.exists(carrier):
        os.remove(carrier)
    P.writecarrier(carrier, text, "pw")
    plain = os.path.join(folder, "big.txt")
    with open(plain, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("utf-8"))
    figures = {}
    figures["cli read"] = clitime(["read", carrier, "-o", os.path.join(folder, "out.txt")],
                                  ["pw"])
    figures["cli write"] = clitime(["write", carrier, "-i", plain], ["pw"])

    page = P.Page()
    try:
        page.open(carrier, "pw")
        figures["page open"] = measure(page, "hushpad:open")
        figures["page typing"] = typing(page)
        page.click("save")
        page.download("big.exe", 300)
        figures["page save"] = measure(page, "hushpad:save")
    finally:
        page.close()
    page = P.Page()
    try:
        page.click("new")
        page.el("importfile").send_keys(plain)
        figures["editor load"] = measure(page, "hushpad:import")
        figures["editor typing"] = typing(page)
    finally:
        page.close()
    return figures


def main():
    os.environ["HUSHPAD_CLI"] = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    folder = tempfile.mkdtemp(prefix="hushpad-bench-")
    results = [once(folder, sys.argv[1]) for _ in range(runs)]
    med = {k: statistics.median(r[k] for r in results) for k in results[0]}
    size = os.path.getsize(P.PAGE)
    print("| figure | page | baseline | ratio | goal |")
    print("|---|---|---|---|---|")
    print("| open of the 4 MiB note (ms) vs the editor loading its plain text | %.0f | %.0f | %.2f"
          " | within 1.3x |" % (med["page open"], med["editor load"],
                                med["page open"] / med["editor load"]))
    print("| open (ms) vs hushpad-cli read of the same carrier | %.0f | %.0f | %.2f | |"
          % (med["page open"], med["cli read"], med["page open"] / med["cli read"]))
    print("| typing at its end (ms a character) vs the same editor on the plain text | %.1f | %.1f"
          " | %.2f | under 50 ms |" % (med["page typing"], med["editor typing"],
                                      med["page typing"] / med["editor typing"]))
    print("| save (ms) vs hushpad-cli write of the same text into the same carrier | %.0f | %.0f"
          " | %.2f | |" % (med["page save"], med["cli write"], med["page save"] / med["cli write"]))
    print("| the page's size (bytes) vs the Hushpad.exe it carries | %d | %d | %.2f | |"
          % (size, os.path.getsize(P.program_path()), size / os.path.getsize(P.program_path())))
    print()
    print("Median of %d runs; %s." % (runs, ", ".join("%s %s" % (k, " ".join(
        "%.0f" % r[k] for r in results)) for k in results[0])))


if __name__ == "__main__":
    main()
