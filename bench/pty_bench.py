#!/usr/bin/env python3
"""make bench: SOLKAVER beside vim (-u NONE, ruler on), nano and mcedit, each
in an 80x25 pseudo-terminal, plus the stages of one key and the Google
Benchmark figures.

The programs take turns, round by round (20 rounds of start-ups, 5 of typing
and cursor moves), so that a burst of load on a shared machine hits each of
them alike. Prints one table of medians and 90th percentiles, each figure
also as a ratio to the best peer that has it (below 1 is better).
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
START_QUIET = 0.3   # silence that ends the start-up
KEY_QUIET = 0.12    # silence that ends the answer to a key (> the 50 ms lone-Esc wait)
LEFT, RIGHT, UP, DOWN = "\x1bOD", "\x1bOC", "\x1bOA", "\x1bOB"
F1, F3, F10, ESC, ENTER = "\x1bOP", "\x1bOR", "\x1b[21~", "\x1b", "\r"
TYPED, MOVES = 20, 20
START_ROUNDS, KEY_ROUNDS = 20, 5
# The long PATH of a developer's machine: 20 directories of 3,000 names each.
BIG_PATH_DIRS, BIG_PATH_NAMES = 20, 3000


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

    def kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.wait4(self.proc.pid, 0)
        self.proc.returncode = 0
        os.close(self.master)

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


def environment(home, path=None):
    env = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "LC_ALL")}
    env.update(TERM="xterm-256color", HOME=home, SHELL="/bin/sh", LANG=env.get("LANG", "C.UTF-8"))
    if path is not None:
        env["PATH"] = path
    env.pop("TMUX", None)
    return env


def big_path(root):
    """BIG_PATH_DIRS directories of BIG_PATH_NAMES empty files, before the machine's own PATH."""
    dirs = []
    for d in range(BIG_PATH_DIRS):
        dir_ = os.path.join(root, f"bin{d:02d}")
        os.makedirs(dir_)
        for n in range(BIG_PATH_NAMES):
            open(os.path.join(dir_, f"tool-{d:02d}-{n:04d}"), "w").close()
        dirs.append(dir_)
    return ":".join(dirs + [os.environ.get("PATH", "/usr/bin:/bin")])


def percentile(values, p):
    v = sorted(x for x in values if x is not None)
    if not v:
        return float("nan")
    return v[min(len(v) - 1, int(p * (len(v) - 1) + 0.5))]


def rotated(items, i):
    """The programs in a different order each round: none always goes first."""
    k = i % len(items)
    return items[k:] + items[:k]


def start_up(prog, cwd, env):
    """One start-up: time to the last byte of a quiet first screen (ms), and its bytes."""
    p = Pty(prog.argv, cwd, env)
    out, _, last = p.read_quiet(START_QUIET)
    p.kill()
    return ((last - p.t0) * 1000 if last else float("nan")), len(out)


def keys_round(prog, cwd, env, fig, solkaver, last_round):
    """One round of typing and cursor moves; the last round also takes the other figures."""
    p = Pty(prog.argv, cwd, env)
    p.read_quiet(START_QUIET)
    if prog.before_typing:
        p.key(prog.before_typing)
    for _ in range(TYPED):
        n, t = p.key("x")
        fig["typed_bytes"].append(n)
        fig["typed_ms"].append(t * 1000 if t is not None else None)
    if prog.before_moves:
        p.key(prog.before_moves)
    for _ in range(MOVES):
        n, t = p.key(LEFT)
        fig["move_bytes"].append(n)
        fig["move_ms"].append(t * 1000 if t is not None else None)
    if last_round:
        ticks = p.cpu_ticks()
        time.sleep(1.0)
        fig["idle_cpu_ms"] = (p.cpu_ticks() - ticks) * 1000.0 / os.sysconf("SC_CLK_TCK")
        if solkaver:
            solkaver_only(p, fig)
        fig["peak_mb"] = p.peak_mb()
    p.finish(prog.quit_keys)


def solkaver_only(p, fig):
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


def measure(programs, cwd, env, env_big):
    figs = {p.name: {k: [] for k in ("quiet", "quiet_big", "paint", "typed_bytes", "typed_ms", "move_bytes",
                                     "move_ms")} for p in programs}
    for r in range(START_ROUNDS):
        print(f"start-ups, round {r + 1} of {START_ROUNDS} ...", file=sys.stderr, end="\r")
        for prog in rotated(programs, r):
            ms, size = start_up(prog, cwd, env)
            figs[prog.name]["quiet"].append(ms)
            figs[prog.name]["paint"].append(size)
            figs[prog.name]["quiet_big"].append(start_up(prog, cwd, env_big)[0])
    print(file=sys.stderr)
    for r in range(KEY_ROUNDS):
        print(f"typing and moves, round {r + 1} of {KEY_ROUNDS} ...", file=sys.stderr, end="\r")
        for prog in rotated(programs, r):
            keys_round(prog, cwd, env, figs[prog.name], prog.name == "SOLKAVER", r == KEY_ROUNDS - 1)
    print(file=sys.stderr)
    out = {}
    for name, f in figs.items():
        o = {k: v for k, v in f.items() if not isinstance(v, list)}
        for k in ("quiet", "quiet_big", "typed_ms", "move_ms"):
            o[k + "_p50"] = percentile(f[k], 0.5)
            o[k + "_p90"] = percentile(f[k], 0.9)
        o["first_paint_bytes"] = statistics.median(f["paint"])
        o["typed_bytes"] = statistics.mean(f["typed_bytes"])
        o["move_bytes"] = statistics.mean(f["move_bytes"])
        out[name] = o
    return out


def directory_reads(prog, cwd, env):
    """How many times SOLKAVER reads a directory through while starting (strace), or None."""
    if not shutil.which("strace"):
        return None
    with tempfile.NamedTemporaryFile(prefix="solkaver-strace-") as log:
        p = Pty(["strace", "-f", "-qq", "-e", "trace=getdents64,getdents", "-o", log.name] + prog.argv, cwd, env)
        p.read_quiet(START_QUIET + 0.5)
        p.finish(prog.quit_keys)
        with open(log.name) as f:
            return sum(1 for line in f if "getdents" in line and "= 0" not in line)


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


# The stages of one key, keys sent back to back (warm caches) and 100 ms
# apart (as typed by hand: the program wakes up cold). Where the threads
# land decides much of the kernel's part, and stays for a run: several short
# runs, taking turns between the programs timed, and the median of their
# medians (and of their 90th percentiles).
STAGE_RUNS = [("back_to_back", ["60"], "keys back to back"), ("apart", ["8", "100"], "keys 100 ms apart")]
STAGE_REPEATS = 5


def run_stages(exes, repeats=STAGE_REPEATS):
    """{label: exe} -> {label: {run: {kind: {stage: [median, p90] or bytes}}}}"""
    got = {label: {name: [] for name, _, _ in STAGE_RUNS} for label in exes}
    for r in range(repeats):
        for label, exe in rotated(list(exes.items()), r):
            for name, args, _ in STAGE_RUNS:
                out = subprocess.run([exe] + args, capture_output=True, text=True, check=True).stdout
                got[label][name].append(json.loads(out))
    result = {}
    for label, runs in got.items():
        result[label] = {}
        for name, results in runs.items():
            result[label][name] = {}
            for kind in results[0]:
                fig = {}
                for stage, v in results[0][kind].items():
                    if isinstance(v, list):
                        fig[stage] = [statistics.median(x[kind][stage][i] for x in results) for i in (0, 1)]
                    else:
                        fig[stage] = statistics.median(x[kind][stage] for x in results)
                result[label][name][kind] = fig
    return result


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


def print_files(micro):
    print("| Figure | Time (µs) |")
    print("| --- | ---: |")
    for name, label in ROWS_OF_FILES:
        b = micro["files"].get(name)
        if b is None:
            continue
        size = f" ({b['prg_bytes'] / 1000:.0f} KB)" if "prg_bytes" in b else ""
        print(f"| {label}{size} | {b['real_time']:.3g} |")


ROWS_OF_TABLE = [
    ("first_paint_bytes", "First paint of the start-up screen (bytes)", "{:.0f}"),
    ("quiet_p50", "Time to a quiet first screen, median (ms)", "{:.1f}"),
    ("quiet_p90", "Time to a quiet first screen, p90 (ms)", "{:.1f}"),
    ("quiet_big_p50", "The same with a PATH of 20 x 3,000 names, median (ms)", "{:.1f}"),
    ("quiet_big_p90", "The same with a PATH of 20 x 3,000 names, p90 (ms)", "{:.1f}"),
    ("typed_bytes", "Bytes per typed character", "{:.1f}"),
    ("typed_ms_p50", "Latency per typed character, median (ms)", "{:.3f}"),
    ("typed_ms_p90", "Latency per typed character, p90 (ms)", "{:.3f}"),
    ("move_bytes", "Bytes per cursor move", "{:.1f}"),
    ("move_ms_p50", "Latency per cursor move, median (ms)", "{:.3f}"),
    ("move_ms_p90", "Latency per cursor move, p90 (ms)", "{:.3f}"),
    ("idle_cpu_ms", "CPU while idle (ms per s)", "{:.0f}"),
    ("peak_mb", "Peak memory (MB)", "{:.1f}"),
    ("menu_open_bytes", "Open a menu (bytes)", "{:.0f}"),
    ("menu_close_bytes", "Close the menu (bytes)", "{:.0f}"),
    ("help_open_bytes", "Open the help screen (bytes)", "{:.0f}"),
    ("help_close_bytes", "Close the help screen (bytes)", "{:.0f}"),
    ("drag_bytes", "Box drag step (bytes)", "{:.1f}"),
]

STAGES = ["pty to the program", "read and decode", "program step", "composition", "rendering", "write",
          "pty to the reader", "total"]


def print_table(names, figures, micro, reads):
    peers = names[1:]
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
    if reads is not None:
        print(f"| Directories read through at start-up, long PATH | {reads} | {blank} | — |")
    print(f"| Headless keys per second, 1 Layer | {micro['keys_per_s_1']:.3g} | {blank} | — |")
    print(f"| Headless keys per second, 80 Layers | {micro['keys_per_s_80']:.3g} | {blank} | — |")
    print(f"| Renderer: frame of a typed character (µs) | {micro['render_typed_us']:.1f} | {blank} | — |")
    print(f"| Renderer: full repaint (µs) | {micro['render_full_us']:.1f} | {blank} | — |")


def print_stages(stages, before, label):
    """One key's stages in µs (median, p90), beside those recorded before the per-key work was cut."""
    kinds = [("typed_char", "typed character"), ("cursor_move", "cursor move")]
    head = []
    for _, kind_label in kinds:
        head += [f"{kind_label}: before", f"{kind_label}: now"]
    print(f"| Stage of one key, {label} (µs, median / p90) | " + " | ".join(head) + " |")
    print("| --- | " + " | ".join("---:" for _ in head) + " |")
    for stage in STAGES + ["bytes"]:
        cells = []
        for kind, _ in kinds:
            for fig in (before.get(kind, {}), stages[kind]):
                v = fig.get(stage)
                if v is None:
                    cells.append("—")
                elif isinstance(v, list):
                    cells.append(f"{v[0]:.2f} / {v[1]:.2f}")
                else:
                    cells.append(f"{v:.0f}")
        print(f"| {stage} | " + " | ".join(cells) + " |")


def main():
    global START_ROUNDS, KEY_ROUNDS
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/bench")
    ap.add_argument("--start-rounds", type=int, default=START_ROUNDS)
    ap.add_argument("--key-rounds", type=int, default=KEY_ROUNDS)
    ap.add_argument("--record-before", metavar="STAGES_EXE",
                    help="time this solkaver_stages and the build's in turns, write the first's figures to "
                         "bench/stages_before.json, print both and stop")
    args = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    if args.record_before:
        # Taking turns with this build's, which are printed beside them.
        stages = run_stages({"before": args.record_before,
                             "now": os.path.join(os.path.abspath(args.build), "solkaver_stages")})
        with open(os.path.join(here, "stages_before.json"), "w") as f:
            json.dump(stages["before"], f, indent=1)
        for name, _, label in STAGE_RUNS:
            print_stages(stages["now"][name], stages["before"][name], label)
            print()
        return
    START_ROUNDS, KEY_ROUNDS = args.start_rounds, args.key_rounds
    build = os.path.abspath(args.build)
    load_before = os.getloadavg()
    work = tempfile.mkdtemp(prefix="solkaver-bench-")
    try:
        # No help file in the working directory: it is found beside the
        # program, after the whole PATH has been searched.
        home = os.path.join(work, "home")
        os.makedirs(home)
        env = environment(home)
        env_big = environment(home, big_path(os.path.join(work, "path")))
        programs = [Program("SOLKAVER", [os.path.join(build, "solkaver")], quit_keys=(ESC, "y"))]
        if shutil.which("vim"):
            programs.append(Program("vim", [shutil.which("vim"), "-u", "NONE", "-c", "set ruler"],
                                    before_typing="i", before_moves=ESC, quit_keys=(ESC, ":q!\r")))
        if shutil.which("nano"):
            programs.append(Program("nano", [shutil.which("nano")], quit_keys=("\x18", "n")))
        if shutil.which("mcedit"):
            programs.append(Program("mcedit", [shutil.which("mcedit")], quit_keys=(F10, "n", F10)))
        figures = measure(programs, home, env, env_big)
        reads = directory_reads(programs[0], home, env_big)
        print("stages of one key ...", file=sys.stderr)
        stages = run_stages({"now": os.path.join(build, "solkaver_stages")})["now"]
        print("headless and renderer figures ...", file=sys.stderr)
        micro = run_micro(build)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()

    names = [p.name for p in programs]
    print()
    print(f"{os.cpu_count()} CPUs; load average {load_before[0]:.1f} before, {load_after[0]:.1f} after")
    print()
    print_table(names, figures, micro, reads)
    print()
    print_files(micro)
    print()
    # The stages as they were before the per-key work was cut (solkaver_stages
    # built from commit aecd62d), measured beside the first run of these.
    with open(os.path.join(here, "stages_before.json")) as f:
        before = json.load(f)
    for name, _, label in STAGE_RUNS:
        print_stages(stages[name], before.get(name, {}), label)
        print()

    own, nano = figures["SOLKAVER"], figures.get("nano")
    checks = [
        ("quiet first screen at most nano's (median)", nano is not None and own["quiet_p50"] <= nano["quiet_p50"]),
        ("the same with the long PATH", nano is not None and own["quiet_big_p50"] <= nano["quiet_big_p50"]),
        ("first paint within 1.2x of nano's bytes",
         nano is not None and own["first_paint_bytes"] <= 1.2 * nano["first_paint_bytes"]),
        ("typed character latency at most nano's (median)",
         nano is not None and own["typed_ms_p50"] <= nano["typed_ms_p50"]),
        ("cursor move latency at most nano's (median)",
         nano is not None and own["move_ms_p50"] <= nano["move_ms_p50"]),
        ("typed character at most 28 bytes", own["typed_bytes"] <= 28),
        ("cursor move at most 11 bytes", own["move_bytes"] <= 11),
        ("help screen opened in at most 3,500 bytes", own["help_open_bytes"] <= 3500),
        ("drag step at most its floor", own["drag_bytes"] <= 1.0 * micro["drag_floor"]),
    ]
    for what, ok in checks:
        print(f"{'met' if ok else 'NOT MET'}: {what}")


if __name__ == "__main__":
    main()
