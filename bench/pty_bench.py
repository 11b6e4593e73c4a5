#!/usr/bin/env python3
"""make bench: SOLKAVER beside vim (-u NONE, ruler on), nano and mcedit, each
in an 80x25 pseudo-terminal, in one run, plus the Google Benchmark figures.

Prints one table; each figure also as a ratio to the best peer that has it
(below 1 is better). The machine may be shared: compare ratios, not times.
Not a test: nothing here fails a build.
"""
import argparse
import fcntl
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
import select
import signal

ROWS, COLS = 25, 80
START_QUIET = 0.5   # silence that ends the start-up
KEY_QUIET = 0.12    # silence that ends the answer to a key (> the 50 ms lone-Esc wait)
LEFT, RIGHT, UP, DOWN = "\x1bOD", "\x1bOC", "\x1bOA", "\x1bOB"
F1, F3, F10, ESC, ENTER = "\x1bOP", "\x1bOR", "\x1b[21~", "\x1b", "\r"
TYPED, MOVES = 20, 20


class Pty:
    """One program on its own pseudo-terminal."""

    def __init__(self, argv, cwd, env):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, cwd=cwd, env=env,
                                     start_new_session=True,
                                     preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.rusage = None

    def read_quiet(self, quiet, limit=10.0):
        """Everything until `quiet` seconds pass without output: bytes, time of the first and last byte."""
        out, first, last = b"", None, None
        end = time.monotonic() + limit
        while time.monotonic() < end:
            r, _, _ = select.select([self.master], [], [], quiet)
            if not r:
                break
            try:
                data = os.read(self.master, 65536)
            except OSError:
                break
            if not data:
                break
            now = time.monotonic()
            first = first or now
            last = now
            out += data
        return out, first, last

    def key(self, data, quiet=KEY_QUIET):
        """Sends a key; returns the bytes of the answer and the time to its first byte."""
        t = time.monotonic()
        os.write(self.master, data.encode())
        out, first, _ = self.read_quiet(quiet)
        return len(out), (first - t) if first else None

    def cpu_ticks(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def peak_mb(self):
        # The high-water mark of the program's own memory (ru_maxrss of a
        # forked child would count the interpreter it was forked from).
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
        return float("nan")

    def finish(self, keys):
        for k in keys:
            try:
                os.write(self.master, k.encode())
            except OSError:
                break
            self.read_quiet(0.15, 1.0)
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline:
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self.rusage = usage
                break
            self.read_quiet(0.05, 0.1)
        if self.rusage is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            _, _, self.rusage = os.wait4(self.proc.pid, 0)
        self.proc.returncode = 0
        os.close(self.master)


class Program:
    def __init__(self, name, argv, before_typing="", before_moves="", quit_keys=()):
        self.name, self.argv = name, argv
        self.before_typing, self.before_moves, self.quit_keys = before_typing, before_moves, quit_keys


def environment(home):
    env = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "LC_ALL")}
    env.update(TERM="xterm-256color", HOME=home, SHELL="/bin/sh", LANG=env.get("LANG", "C.UTF-8"))
    env.pop("TMUX", None)
    return env


def measure(prog, cwd, env, solkaver):
    fig = {}
    # Start-up: several runs, the median.
    times, sizes = [], []
    for _ in range(5):
        p = Pty(prog.argv, cwd, env)
        out, _, last = p.read_quiet(START_QUIET)
        times.append((last - p.t0) * 1000 if last else float("nan"))
        sizes.append(len(out))
        p.finish(prog.quit_keys)
    fig["first_paint_bytes"] = statistics.median(sizes)
    fig["quiet_ms"] = statistics.median(times)

    p = Pty(prog.argv, cwd, env)
    p.read_quiet(START_QUIET)
    if prog.before_typing:
        p.key(prog.before_typing)
    sent, lat = [], []
    for i in range(TYPED):
        n, t = p.key("x")
        sent.append(n)
        lat.append(t)
    fig["typed_bytes"] = statistics.mean(sent)
    fig["typed_ms"] = statistics.median([t for t in lat if t is not None]) * 1000
    if prog.before_moves:
        p.key(prog.before_moves)
    sent, lat = [], []
    for i in range(MOVES):
        n, t = p.key(LEFT)
        sent.append(n)
        lat.append(t)
    fig["move_bytes"] = statistics.mean(sent)
    fig["move_ms"] = statistics.median([t for t in lat if t is not None]) * 1000
    ticks = p.cpu_ticks()
    time.sleep(1.0)
    fig["idle_cpu_ms"] = (p.cpu_ticks() - ticks) * 1000.0 / os.sysconf("SC_CLK_TCK")

    if solkaver:
        fig["menu_open_bytes"], _ = p.key(F10)
        fig["menu_close_bytes"], _ = p.key(ESC)
        fig["help_open_bytes"], _ = p.key(F1)
        fig["help_close_bytes"], _ = p.key(ESC)
        # A double box 5,10-13,30 taken by its right border and dragged.
        p.key(DOWN * 5 + RIGHT * 10)
        p.key("\x1bbD")
        p.key(RIGHT * 20 + DOWN * 8)
        p.key(ENTER)
        p.key(UP * 4 + F3)
        steps = [RIGHT, RIGHT, RIGHT, DOWN, DOWN, LEFT, LEFT, UP]
        fig["drag_bytes"] = statistics.mean([p.key(k)[0] for k in steps])
        p.key(ENTER)
    fig["peak_mb"] = p.peak_mb()
    p.finish(prog.quit_keys)
    return fig


def run_micro(build):
    exe = os.path.join(build, "solkaver_bench")
    out = subprocess.run([exe, "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    res = {b["name"]: b for b in json.loads(out)["benchmarks"]}
    fig = res["BM_Figures/iterations:1"]
    return {
        "keys_per_s_1": res["BM_HeadlessKeys/1"]["items_per_second"],
        "keys_per_s_80": res["BM_HeadlessKeys/80"]["items_per_second"],
        "render_typed_us": res["BM_RenderTypedChar"]["real_time"],
        "render_full_us": res["BM_RenderFullScreen"]["real_time"],
        "drag_floor": fig["drag_floor"],
        "renderer_drag": fig["drag_step"],
        "renderer_help_open": fig["help_open"],
        "files": res,
    }


# The Info file and the code generator on the full design (bench/info_bench.cpp).
ROWS_OF_FILES = [
    ("BM_InfoEncode", "Info file bytes of the design (encode)"),
    ("BM_InfoDecode", "Info file read and checked (decode)"),
    ("BM_InfoSave", "Save as the command does (screen absorbed, then encoded)"),
    ("BM_InfoLoad", "Load as the command does (checked, installed, repainted)"),
    ("BM_DbaseCode", "dBASE III program of the design"),
    ("BM_HarbourCode", "Harbour / Clipper program of the design"),
    ("BM_ProgramCommand/0", "\"dBASE CODE\" as the command does, dBASE III (screen absorbed, then the program)"),
    ("BM_ProgramCommand/1", "\"dBASE CODE\" as the command does, Harbour / Clipper"),
]


ROWS_OF_TABLE = [
    ("first_paint_bytes", "First paint of the start-up screen (bytes)", "{:.0f}"),
    ("quiet_ms", "Time to a quiet first screen (ms)", "{:.1f}"),
    ("typed_bytes", "Bytes per typed character", "{:.1f}"),
    ("typed_ms", "Latency per typed character (ms)", "{:.2f}"),
    ("move_bytes", "Bytes per cursor move", "{:.1f}"),
    ("move_ms", "Latency per cursor move (ms)", "{:.2f}"),
    ("idle_cpu_ms", "CPU while idle (ms per s)", "{:.0f}"),
    ("peak_mb", "Peak memory (MB)", "{:.1f}"),
    ("menu_open_bytes", "Open a menu (bytes)", "{:.0f}"),
    ("menu_close_bytes", "Close the menu (bytes)", "{:.0f}"),
    ("help_open_bytes", "Open the help screen (bytes)", "{:.0f}"),
    ("help_close_bytes", "Close the help screen (bytes)", "{:.0f}"),
    ("drag_bytes", "Box drag step (bytes)", "{:.1f}"),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/bench")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="solkaver-bench-")
    try:
        shutil.copy(os.path.join(build, "solkaver.hlp"), work)
        env = environment(work)
        programs = [Program("SOLKAVER", [os.path.join(build, "solkaver")], quit_keys=(ESC, "y"))]
        if shutil.which("vim"):
            programs.append(Program("vim", ["vim", "-u", "NONE", "-c", "set ruler"], before_typing="i",
                                    before_moves=ESC, quit_keys=(ESC, ":q!\r")))
        if shutil.which("nano"):
            programs.append(Program("nano", ["nano"], quit_keys=("\x18", "n")))
        if shutil.which("mcedit"):
            programs.append(Program("mcedit", ["mcedit"], quit_keys=(F10, "n", F10)))
        figures = {}
        for prog in programs:
            print(f"measuring {prog.name} ...", file=sys.stderr)
            figures[prog.name] = measure(prog, work, env, prog.name == "SOLKAVER")
        micro = run_micro(build)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    names = [p.name for p in programs]
    peers = names[1:]
    print()
    print("| Figure | " + " | ".join(names) + " | SOLKAVER / best peer |")
    print("| --- | " + " | ".join("---:" for _ in names) + " | ---: |")
    for key, label, fmt in ROWS_OF_TABLE:
        cells, peer_values = [], []
        for n in names:
            v = figures[n].get(key)
            cells.append(fmt.format(v) if v is not None else "—")
            if n != "SOLKAVER" and v is not None:
                peer_values.append(v)
        own = figures["SOLKAVER"].get(key)
        best = min(peer_values) if peer_values else None
        ratio = "—"
        if own is not None and best:
            ratio = f"{own / best:.2f}"
        elif own is not None and best == 0:
            ratio = "0 = 0" if own == 0 else "∞"
        print(f"| {label} | " + " | ".join(cells) + f" | {ratio} |")
    own = figures["SOLKAVER"]
    blank = " | ".join("" for _ in peers)
    print(f"| Drag step floor: changed cells' bytes + moves + colour changes | {micro['drag_floor']:.1f} | {blank} | "
          f"{own['drag_bytes'] / micro['drag_floor']:.2f} (to the floor) |")
    print(f"| Headless keys per second, 1 Layer | {micro['keys_per_s_1']:.3g} | {blank} | — |")
    print(f"| Headless keys per second, 80 Layers | {micro['keys_per_s_80']:.3g} | {blank} | — |")
    print(f"| Renderer: frame of a typed character (µs) | {micro['render_typed_us']:.1f} | {blank} | — |")
    print(f"| Renderer: full repaint (µs) | {micro['render_full_us']:.1f} | {blank} | — |")

    print()
    print("| Figure | Time (µs) |")
    print("| --- | ---: |")
    for name, label in ROWS_OF_FILES:
        b = micro["files"].get(name)
        if b is None:
            continue
        size = f" ({b['prg_bytes'] / 1000:.0f} KB)" if "prg_bytes" in b else ""
        print(f"| {label}{size} | {b['real_time']:.3g} |")

    nano = figures.get("nano", {})
    checks = [
        ("quiet first screen at most nano's", "nano" in figures and own["quiet_ms"] <= nano["quiet_ms"]),
        ("first paint within 1.2x of nano's bytes", "nano" in figures and own["first_paint_bytes"] <= 1.2 * nano["first_paint_bytes"]),
        ("typed character at most 30 bytes", own["typed_bytes"] <= 30),
        ("cursor move at most 12 bytes", own["move_bytes"] <= 12),
        ("help screen opened in at most 3,500 bytes", own["help_open_bytes"] <= 3500),
        ("drag step within 1.1x of its floor", own["drag_bytes"] <= 1.1 * micro["drag_floor"]),
    ]
    print()
    for what, ok in checks:
        print(f"{'met' if ok else 'NOT MET'}: {what}")


if __name__ == "__main__":
    main()
