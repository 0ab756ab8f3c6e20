#!/usr/bin/env python3
"""Turns runa-balance's numbers (balance.json) into docs/balance/README.md with its tables and
plots. Everything it writes follows from the JSON alone, sorted and rounded the same way every
time, and the plots carry no date or version, so the same numbers give the same files.

Usage: report.py BALANCE_DIR OUT_DIR [--quick]
"""

import json
import os
import shutil
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# What the game's tables say, for the figures derived from them.
BOX_NAMES = {
    -1: "gap (fell)",
    0: "stone",
    1: "road",
    2: "road",
    3: "road",
    4: "ground obstacle 1",
    5: "ground obstacle 2",
    6: "ground obstacle 3",
    7: "plane",
    8: "spring",
    9: "floating bar 1",
    10: "floating bar 2",
    19: "brick block",
    20: "glass block",
}
MODE_NAMES = {0: "normal", 1: "fast", 2: "bounty"}
# The fairness verdicts as the report names them; both unavoidable ones count as unavoidable.
VERDICT_NAMES = {"avoidable": "avoidable", "unavoidable": "unavoidable (exact)",
                 "unavoidableOnGrid": "unavoidable (grid)", "undecided": "undecided"}
UNAVOIDABLE = ("unavoidable", "unavoidableOnGrid")
LEVEL_METRES = 800  # a map level every 800 m, level 9 from 7200 m on
MAP_LEVELS = 10
# Hero and pet rows: price base, price step, top level (rows 0-2 heroes, 3-5 pets).
UPGRADES = [(500, 500, 30), (500, 500, 40), (500, 500, 60), (500, 500, 30), (500, 500, 50),
            (500, 500, 80)]
UPGRADE_NAMES = ["hero 0", "hero 1", "hero 2", "pet 0", "pet 1", "pet 2"]
# Stored values read from the economy's sessions.
GOLD, HERO_LEVEL, PET_LEVEL, FAST_OPEN, BOUNTY_OPEN = 7, 16, 19, 36, 37
PROPS = {31: "magnet", 32: "giant", 33: "flight", 34: "shield"}
BOUNTY_TASKS = [1500, 3000, 4500, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000, 22000]
SOURCES = ["run", "signIn", "achievement", "revival", "bountyFee", "unlock", "upgrade",
           "shield", "other"]


def med(values):
    return statistics.median(values) if values else 0


def quartiles(values):
    if len(values) < 2:
        v = values[0] if values else 0
        return v, v
    q = statistics.quantiles(sorted(values), n=4, method="inclusive")
    return q[0], q[2]


def fmt(x, digits=0):
    if x is None:
        return "–"
    if isinstance(x, float) and digits == 0:
        return f"{x:.0f}"
    if isinstance(x, float):
        return f"{x:.{digits}f}"
    return str(x)


def table(header, rows):
    out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for r in rows:
        out.append("| " + " | ".join(str(c) for c in r) + " |")
    return "\n".join(out) + "\n"


def save(fig, out_dir, name):
    fig.tight_layout()
    fig.savefig(os.path.join(out_dir, name), dpi=80, metadata={"Software": None})
    plt.close(fig)
    return f"![{name}]({name})\n"


def level_of(metres):
    return min(int(metres // LEVEL_METRES), MAP_LEVELS - 1)


def proved_on_hulls(d):
    return d.get("proof", {}).get("proved", False)


def verdict_name(d):
    """The verdict as the report names it: an unavoidable one says what proved it."""
    v = d.get("verdict", "undecided")
    if v == "unavoidable" and proved_on_hulls(d):
        return "unavoidable (proved on hulls)"
    return VERDICT_NAMES.get(v, v)


def proof_said(d):
    """What the proof on hulls found, when it was tried: its size, or why it proved nothing."""
    proof = d.get("proof")
    if not proof or not proof.get("tries"):
        return ""
    last = proof["tries"][-1]
    size = (f"{fmt(last.get('mostHulls', 0))} hulls at most, cells of "
            f"{last.get('coarsestGrid', 0):g} px")
    if proof.get("proved"):
        return f"proved on hulls ({size})"
    if last.get("outgrown"):
        why = "more hulls than allowed even in its largest cells"
    elif last.get("flies"):
        why = "a hull took a flight prop"
    elif not last.get("followed", True):
        why = "a hull could not be followed"
    else:
        why = "hulls lived to the end"
    return f"not proved on hulls: {why} ({size})"


def search_done(d):
    """How far a death's search went: the stage that found a way, or how complete it was."""
    if d.get("verdict") == "avoidable":
        return f"found (stage {d.get('stage', '?')})"
    if d.get("verdict") == "unavoidable":
        return proof_said(d) if proved_on_hulls(d) else "complete, exact"
    said = proof_said(d)
    return d.get("why", "–") + (f"; {said}" if said else "")


def metres_per_level(runs):
    """Metres played in each map level over `runs`."""
    played = [0.0] * MAP_LEVELS
    for r in runs:
        d = r["distance"]
        for level in range(MAP_LEVELS):
            start = level * LEVEL_METRES
            end = (level + 1) * LEVEL_METRES if level < MAP_LEVELS - 1 else float("inf")
            if d > start:
                played[level] += min(d, end) - start
    return played


def upgrade_cost(row, level_from, level_to):
    base, step, _ = UPGRADES[row]
    return sum(int(base + l * step) for l in range(level_from, level_to))


# ---- sections ------------------------------------------------------------------------------


def figure_section(data, out_dir, keep):
    fig_data = data["botFigure"]
    lines = ["## The bot's figure\n"]
    runs = [r for p in fig_data["players"] for r in p["runs"] if r["ended"] != "unfinished"]
    lines.append(
        f"Four new players (seeds {', '.join(str(s) for s in fig_data['seeds'])}) play "
        f"{len(runs) // max(len(fig_data['seeds']), 1)} runs each in normal mode, as "
        "`scripts/bot-figure` plays them (`scripts/bot-figure 4 5` prints the same runs): "
        f"**median {fmt(fig_data['median'])} m** over {len(runs)} runs.\n")
    rows = []
    for p in fig_data["players"]:
        for i, r in enumerate(p["runs"], 1):
            rows.append([p["seed"], i, r["distance"], r["mapLevel"], r["revivals"],
                         "yes" if r["goldArea"] else "no", r["ended"]])
    lines.append(table(["seed", "run", "metres", "map level", "revivals", "gold area", "ended"],
                       rows))
    return "\n".join(lines)


def fairness_section(data, out_dir, keep):
    deaths = data["botFigure"]["deaths"]
    lines = ["## Fairness: is every death avoidable?\n"]
    lines.append(
        "Every death of the figure's sessions is examined. The session is played again from "
        "its recording to a checkpoint two seconds before the death (past the end of a flight "
        "when the hero flies there: a flight takes no input); from there the search tries every "
        "input a player can give in every frame (nothing, a jump tap, the slide finger down or "
        "up, and for hero 2 the jump finger held and let go) on the hero replica, which is "
        "checked against the recorded frames before each search (column *replica*: it dies "
        "where the game's hero died). The search is breadth first, frame by frame; states are "
        "merged when they agree to an eighth of a pixel and in everything else, and a finger "
        "lifted where lifting changes nothing is not branched on. A frame holding more states "
        "than the search's limit keeps the best placed of them, and the search is then no "
        "longer complete.\n")
    lines.append(
        "The verdict answers one question: does any input sequence from the checkpoint live "
        "five seconds past the death? The search runs in stages, each cheaper than the next, "
        "and stops at the first answer. (1) The search over every input to 30 frames past the "
        "death, from one second before it and then from two; cut at its limit of states with "
        "nothing found, it runs once more with ten times the room. (2) From its survivors, the "
        "bot's look ahead with a large budget on to five seconds. (3) The search over every "
        "input a second at a time from the four best placed survivors. (4) The search over "
        "every input all the way to five seconds past the death, from one second before it and "
        "then from the checkpoint. (5) When that was cut or its survivors died when played "
        "exactly, the same search with states merged on grids of 1 and then 4 pixels, which "
        "spends its room on ways that differ rather than on near-copies of one way (a coarse "
        "grid only looks for a way: what it finds must live when played exactly, and finding "
        "nothing proves nothing); where no coarse way lived past a frame, the search on the "
        "eighth-pixel grid to just that frame with ten times the room, whose finding nothing "
        "there means nothing lives five seconds past the death; and where the first search was cut with nothing found and the proof below proved nothing, stage five's coarse grids from the checkpoint. A sequence found by any stage and played again exactly on "
        "the replica makes the death **avoidable** (a miss of the bot); its inputs are played "
        "in the game itself too (column *in game*: the game passes the piece with them; the "
        "track after a coin taken elsewhere may come out differently, as coins' bursts draw "
        "from the random source the track generator shares). A complete search that finds "
        "nothing makes it **unavoidable**: *exact* when states were merged only when equal in "
        "every bit, *grid* when only the search on the eighth-pixel grid was complete (the "
        "grid may merge a state that lives into one that dies, so the grid's verdict is not a "
        "proof; the exact search needs far more states than the limit allows), *proved on hulls* "
        "when the proof below found that no input lives. The proof, tried wherever the grid's "
        "search found no survivor (complete, or cut at its limit: the proof loses no state): for each cell of a pixel it keeps, instead of one state, "
        "the hull of all its states (every field but the hero's x, y and speed equal, those "
        "three as the least and greatest of them), plays each frame on the hull's corners with "
        "every branch the frame takes on x, y or speed written down, and splits the hull where "
        "the corners part, at the float where the branch turns, so that all the states of a "
        "part take one path and end between its corners' results (the far edge of the hero's "
        "box, which rounds twice, is played float by float where it is that close to a box). "
        "Every state the search could reach is in some hull, so when every hull dies, no "
        "input does; too many hulls join into cells of up to 4 pixels, and past that the "
        "proof tries once more with four times the room and cells of up to 8, then gives up. It covers the inputs the search tries: one finger change a frame, a "
        "jump press a tap (hero 2's held for the glide). *Undecided* "
        "only where a search's limit of states cut it before it could answer and the proof "
        "proved nothing; column *search* names the limit and what the proof found.\n")
    counts = {}
    for d in deaths:
        v = verdict_name(d)
        counts[v] = counts.get(v, 0) + 1
    lines.append("Verdicts: " + ", ".join(f"{k} {v}" for k, v in sorted(counts.items())) +
                 f" (of {len(deaths)} deaths).\n")
    rows = []
    for d in sorted(deaths, key=lambda d: (d["seed"], d["frame"])):
        replay = d.get("replay") if d.get("verdict") != "avoidable" else None
        if replay:
            keep.add(replay)
        rows.append([
            d["seed"], d["run"], d["frame"], d["distance"], d["mapLevel"], d["cause"],
            BOX_NAMES.get(d["boxType"], str(d["boxType"])),
            verdict_name(d), search_done(d),
            fmt(max(d.get("mostStates", 0), d.get("fullSearchStates", 0))),
            "yes" if d.get("replicaAgrees") else "no",
            {True: "yes", False: "no"}.get(d.get("confirmedInGame"), "–"),
            f"`{replay}`" if replay else "–"
        ])
    lines.append(table(["seed", "run", "frame", "metres", "level", "cause", "box", "verdict",
                        "search", "most states", "replica", "in game", "recording"], rows))
    unavoidable = [d for d in deaths if d.get("verdict") in UNAVOIDABLE]
    if unavoidable:
        lines.append("### The unavoidable pieces\n")
        lines.append("Replay one in the window with `build/release/runa --replay "
                     "docs/balance/RECORDING --data-dir $(mktemp -d)` (headless: add "
                     "`--headless --report -`); the recording ends a second after the death.\n")
        for d in unavoidable:
            lines.append(f"- seed {d['seed']}, run {d['run']}, frame {d['frame']}, "
                         f"{d['distance']} m, map level {d['mapLevel']}, "
                         f"{'proved' if d.get('verdict') == 'unavoidable' else 'not proved'}"
                         f"{' (' + proof_said(d) + ')' if proof_said(d) else ''}: {d['cause']} "
                         f"({BOX_NAMES.get(d['boxType'], d['boxType'])}), hero at "
                         f"({d['heroX']:.0f}, {d['heroY']:.0f}); boxes around (type, left, "
                         f"bottom, width, height): " +
                         "; ".join(f"{BOX_NAMES.get(b[0], b[0])} {b[1]:.0f} {b[2]:.0f} "
                                   f"{b[3]:.0f} {b[4]:.0f}" for b in d.get("around", [])) +
                         f". `{d.get('replay')}`")
        lines.append("")
    # Per map level: deaths, unavoidable ones, metres played there.
    played = metres_per_level(
        [r for p in data["botFigure"]["players"] for r in p["runs"]])
    rows = []
    rates = []
    for level in range(MAP_LEVELS):
        at = [d for d in deaths if d["mapLevel"] == level]
        un = [d for d in at if d.get("verdict") in UNAVOIDABLE]
        per10 = len(un) / played[level] * 10000 if played[level] > 0 else None
        rates.append(per10 or 0)
        rows.append([level, f"{played[level] / 1000:.1f}", len(at), len(un),
                     fmt(per10, 2) if per10 is not None else "–"])
    lines.append("### Unavoidable deaths by map level\n")
    lines.append(table(["map level", "km played", "deaths", "unavoidable",
                        "unavoidable per 10 km"], rows))
    fig, ax = plt.subplots(figsize=(7, 3))
    ax.bar(range(MAP_LEVELS), rates, color="#c0504d")
    ax.set_xlabel("map level")
    ax.set_ylabel("unavoidable deaths per 10 km")
    ax.set_xticks(range(MAP_LEVELS))
    lines.append(save(fig, out_dir, "unavoidable_by_level.png"))
    return "\n".join(lines)


def skill_section(data, out_dir, keep):
    lines = ["## Distances by skill\n"]
    lines.append(
        "New players of each skill play five runs each in normal mode (the first run of a new "
        "player is the tutorial's, which the guide steers); *later runs* leaves it out. The "
        "reflex player reacts to what is just in front of the hero a fifth of a second late; "
        "the others are the look ahead with a smaller or larger effort (frames of the replica "
        "a search may try, and how many times that for a plan that dies).\n")
    rows = []
    series = []
    for s in data["skills"]:
        d = [r["distance"] for r in s["runs"] if r["ended"] != "unfinished"]
        later = [r["distance"] for r in s["runs"]
                 if r["ended"] != "unfinished" and r.get("run", 1) > 1]
        q1, q3 = quartiles(d)
        effort = "reflex" if s["reflex"] else f"{s['planBudget']} × {s['dyingEffort']}"
        rows.append([s["skill"], effort, len(d), fmt(med(d)), fmt(q1), fmt(q3), fmt(med(later)),
                     ", ".join(str(x) for x in s["seeds"])])
        series.append((s["skill"], d))
    lines.append(table(["skill", "effort", "runs", "median m", "lower quartile",
                        "upper quartile", "median of later runs", "seeds"], rows))
    fig, ax = plt.subplots(figsize=(7, 3.5))
    ax.boxplot([max(v, [0]) if v else [0] for _, v in series], showfliers=True)
    ax.set_xticks(range(1, len(series) + 1), [n for n, _ in series])
    ax.set_yscale("log")
    ax.set_ylabel("metres (log)")
    lines.append(save(fig, out_dir, "distance_by_skill.png"))

    lines.append("## Distances by mode and hero\n")
    lines.append("The best bot as a returning player with every mode open, the hero chosen, "
                 "no pet and no revivals (one life a run).\n")
    cells = {}
    for c in data["modesAndHeroes"]:
        cells.setdefault((c["mode"], c["hero"]), []).extend(
            r["distance"] for r in c["runs"] if r["ended"] != "unfinished")
    rows = []
    for mode in range(3):
        rows.append([MODE_NAMES[mode]] +
                    [f"{fmt(med(cells.get((mode, h), [])))} ({len(cells.get((mode, h), []))})"
                     for h in range(3)])
    lines.append(table(["mode", "hero 0: median m (runs)", "hero 1", "hero 2"], rows))
    fig, ax = plt.subplots(figsize=(7, 3.5))
    for h in range(3):
        ax.bar([m + (h - 1) * 0.27 for m in range(3)],
               [med(cells.get((m, h), [])) for m in range(3)], width=0.27, label=f"hero {h}")
    ax.set_xticks(range(3), [MODE_NAMES[m] for m in range(3)])
    ax.set_ylabel("median metres")
    ax.legend()
    lines.append(save(fig, out_dir, "distance_by_mode_and_hero.png"))
    return "\n".join(lines)


def deaths_section(data, out_dir, keep):
    deaths = data["deaths"]
    lines = ["## Deaths\n"]
    lines.append("Every death of the figure's, the skill levels' and the modes' sessions "
                 f"({len(deaths)} deaths; a revived death counts too).\n")
    by_box = {}
    for d in deaths:
        key = (d["cause"], BOX_NAMES.get(d["boxType"], str(d["boxType"])))
        by_box.setdefault(key, {}).setdefault(d["skill"], 0)
        by_box[key][d["skill"]] += 1
    skills_seen = sorted({d["skill"] for d in deaths})
    rows = []
    for key in sorted(by_box, key=lambda k: (-sum(by_box[k].values()), k)):
        rows.append([key[0], key[1], sum(by_box[key].values())] +
                    [by_box[key].get(s, 0) for s in skills_seen])
    lines.append("### By cause and box\n")
    lines.append("*gap*: fell off the bottom; *pushed*: held back by a box until carried off "
                 "the left edge; *hit*: an obstacle or a plane without a shield.\n")
    lines.append(table(["cause", "box", "all"] + skills_seen, rows))
    fig, ax = plt.subplots(figsize=(7, 3.5))
    labels = [f"{k[0]}: {k[1]}" for k in sorted(by_box, key=lambda k: (-sum(by_box[k].values()),
                                                                        k))]
    values = [sum(by_box[k].values()) for k in sorted(by_box, key=lambda k: (
        -sum(by_box[k].values()), k))]
    ax.barh(labels[::-1], values[::-1], color="#4f81bd")
    ax.set_xlabel("deaths")
    lines.append(save(fig, out_dir, "deaths_by_cause.png"))

    lines.append("### By map level\n")
    rows = []
    for level in range(MAP_LEVELS):
        rows.append([level] + [sum(1 for d in deaths if d["mapLevel"] == level and
                                   d["skill"] == s) for s in skills_seen])
    lines.append(table(["map level"] + skills_seen, rows))

    lines.append("### By distance\n")
    fig, ax = plt.subplots(figsize=(7, 3.5))
    for s in skills_seen:
        ds = sorted(d["distance"] for d in deaths if d["skill"] == s)
        if ds:
            ax.hist(ds, bins=[0, 50, 100, 150, 200, 300, 500, 800, 1200, 1600, 2400, 3200, 4800,
                              7200, 12000, 30000], histtype="step", label=s)
    ax.set_xscale("log")
    ax.set_xlabel("metres at death (log)")
    ax.set_ylabel("deaths")
    ax.legend(fontsize=7)
    lines.append(save(fig, out_dir, "deaths_by_distance.png"))

    lines.append("### The first 200 m\n")
    early = [d for d in deaths if d["distance"] < 200]
    rows = []
    buckets = {}
    for d in early:
        key = (d["distance"] // 25 * 25, d["cause"], BOX_NAMES.get(d["boxType"], d["boxType"]))
        buckets.setdefault(key, {}).setdefault(d["skill"], 0)
        buckets[key][d["skill"]] += 1
    for key in sorted(buckets):
        rows.append([f"{key[0]}-{key[0] + 24}", key[1], key[2]] +
                    [buckets[key].get(s, 0) for s in skills_seen])
    lines.append(f"{len(early)} deaths before 200 m, in 25 m steps.\n")
    lines.append(table(["metres", "cause", "box"] + skills_seen, rows) if rows else "None.\n")
    return "\n".join(lines)


def economy_section(data, out_dir, keep):
    eco = data["economy"]
    lines = ["## Economy\n"]
    lines.append(
        f"Each simulated player keeps one data folder for {eco['days']} simulated days and "
        f"opens the game at {', '.join(f'{h:02d}:00' for h in eco['sessionHours'])} (UTC on the "
        "simulated clock, from the day of the runner's default clock start): every session is "
        "a launch of the game at that time, so hearts come back while it is closed (one every "
        "8 minutes, up to 5), the daily sign-in counts the days, and the store carries gold, "
        "levels and unlocks. A session ends when the hearts are spent, or when "
        f"{eco['sessionMinutes']} minutes have passed (the run going on is finished first). "
        "The spending policy: claim every achievement reached (once a session) and the daily "
        "reward; unlock the fast mode (3000 gold), then the bounty mode (5000); then play hero "
        "2 with pet 2 (the largest bonuses); once both modes are open, revive once a run when "
        "the gold allows, upgrade the cheaper of the two and buy a shield (1500) before a run "
        "when no shield is owned, every purchase leaving 2000 gold, a revival's price. The "
        "day's first session plays one bounty run once the mode is open and the fee leaves "
        "the reserve; all other runs are normal. Gold comes from the game's own store, read by "
        "the bot once a screen, each change booked to what it had just done.\n")
    by_skill = {}
    for p in eco["players"]:
        if "failed" in p:
            continue
        by_skill.setdefault(p["skill"], []).append(p)
    skills = [s["skill"] for s in data["skills"] if s["skill"] in by_skill]
    summary = []
    gold_curves = {}
    level_curves = {}
    source_totals = {}
    for skill in skills:
        players = by_skill[skill]
        per_day_sources = {src: [] for src in SOURCES}
        unlock_fast, unlock_bounty = [], []
        offers = taken = runs = runs_offered = bounty_runs = tasks = 0
        gold_days = []
        level_days = []
        late_upgrade = []
        late_income = []
        for p in players:
            gold_line = []
            level_line = []
            fast_day = bounty_day = None
            for day in p["days"]:
                sources = {src: 0 for src in SOURCES}
                values = None
                for s in day["sessions"]:
                    for e in s["ledger"]:
                        key = e["why"] if e["why"] in sources else "other"
                        sources[key] += e["gold"]
                    for r in s["runs"]:
                        if r["ended"] == "unfinished":
                            continue
                        runs += 1
                        offers += r["revivalOffers"]
                        taken += r["revivals"]
                        runs_offered += 1 if r["revivalOffers"] > 0 else 0
                        if r["mode"] == 2:
                            bounty_runs += 1
                            tasks += sum(1 for t in BOUNTY_TASKS if r["distance"] >= t)
                    if s["values"]:
                        values = s["values"]
                for src in SOURCES:
                    per_day_sources[src].append(sources[src])
                if values:
                    gold_line.append(values[GOLD])
                    level_line.append((values[HERO_LEVEL + 2], values[PET_LEVEL + 2]))
                    if fast_day is None and values[FAST_OPEN] == 1:
                        fast_day = day["day"] + 1
                    if bounty_day is None and values[BOUNTY_OPEN] == 1:
                        bounty_day = day["day"] + 1
                if day["day"] >= eco["days"] // 2:
                    late_upgrade.append(-sources["upgrade"])
                    late_income.append(sources["run"] + sources["signIn"] +
                                       sources["achievement"] + sources["revival"] +
                                       sources["bountyFee"])
            unlock_fast.append(fast_day)
            unlock_bounty.append(bounty_day)
            gold_days.append(gold_line)
            level_days.append(level_line)
        days = eco["days"]
        mean_sources = {src: sum(per_day_sources[src]) / max(len(per_day_sources[src]), 1)
                        for src in SOURCES}
        source_totals[skill] = mean_sources
        gold_curves[skill] = [statistics.mean(g[i] for g in gold_days if len(g) > i)
                              for i in range(days)]
        level_curves[skill] = [(statistics.mean(l[i][0] for l in level_days if len(l) > i),
                                statistics.mean(l[i][1] for l in level_days if len(l) > i))
                               for i in range(days)]
        upgrade_rate = statistics.mean(late_upgrade) if late_upgrade else 0
        income_rate = statistics.mean(late_income) if late_income else 0
        final_levels = [l[-1] for l in level_days if l]
        hero_level = statistics.mean(x[0] for x in final_levels) if final_levels else 1
        pet_level = statistics.mean(x[1] for x in final_levels) if final_levels else 1
        to_top = []
        for row in range(6):
            if row in (2, 5):
                level = int(hero_level if row == 2 else pet_level)
                left = upgrade_cost(row, level, UPGRADES[row][2])
                rate = upgrade_rate
                to_top.append(days + left / rate if rate > 0 and left > 0 else
                              (days if left == 0 else None))
            else:
                total = upgrade_cost(row, 1, UPGRADES[row][2])
                to_top.append(total / income_rate if income_rate > 0 else None)
        summary.append({
            "skill": skill, "players": len(players), "sources": mean_sources,
            "fast": unlock_fast, "bounty": unlock_bounty, "runs": runs,
            "runsPerDay": runs / max(len(players) * days, 1),
            "offerShare": runs_offered / runs if runs else 0,
            "takenShare": taken / offers if offers else 0,
            "bountyRuns": bounty_runs, "tasks": tasks, "toTop": to_top,
            "heroLevel": hero_level, "petLevel": pet_level, "upgradeRate": upgrade_rate,
            "incomeRate": income_rate,
        })

    lines.append("### Gold per day by source\n")
    lines.append("Averages over all days and players; spending is negative.\n")
    rows = [[s["skill"]] + [fmt(s["sources"][src]) for src in SOURCES] for s in summary]
    lines.append(table(["skill"] + SOURCES, rows))
    fig, ax = plt.subplots(figsize=(7, 3.5))
    bottom_pos = [0.0] * len(summary)
    bottom_neg = [0.0] * len(summary)
    for src in SOURCES:
        vals = [s["sources"][src] for s in summary]
        pos = [max(v, 0) for v in vals]
        neg = [min(v, 0) for v in vals]
        if any(pos):
            ax.bar(range(len(summary)), pos, bottom=bottom_pos, label=src)
            bottom_pos = [a + b for a, b in zip(bottom_pos, pos)]
        if any(neg):
            ax.bar(range(len(summary)), neg, bottom=bottom_neg, label=src, hatch="//")
            bottom_neg = [a + b for a, b in zip(bottom_neg, neg)]
    ax.axhline(0, color="black", linewidth=0.5)
    ax.set_xticks(range(len(summary)), [s["skill"] for s in summary])
    ax.set_ylabel("gold per day")
    ax.legend(fontsize=6, ncol=3)
    lines.append(save(fig, out_dir, "gold_per_day_by_source.png"))

    lines.append("### Unlocks, levels, revivals\n")

    def days_text(v):
        got = [x for x in v if x is not None]
        if not got:
            return f"not within {eco['days']} days"
        text = f"day {fmt(med(got))}"
        if len(got) < len(v):
            text += f" ({len(v) - len(got)} of {len(v)} not within {eco['days']} days)"
        return text

    rows = []
    for s in summary:
        rows.append([s["skill"], days_text(s["fast"]), days_text(s["bounty"]),
                     f"{s['runsPerDay']:.1f}", f"{s['heroLevel']:.1f}", f"{s['petLevel']:.1f}",
                     f"{100 * s['offerShare']:.0f} %", f"{100 * s['takenShare']:.0f} %",
                     f"{s['bountyRuns']} / {s['tasks']}"])
    lines.append(table(["skill", "fast mode open", "bounty mode open", "runs a day",
                        f"hero 2 level on day {eco['days']}", f"pet 2 level on day {eco['days']}",
                        "runs with a revival offer", "offers taken", "bounty runs / tasks met"],
                       rows))
    lines.append("### Days to the top level\n")
    lines.append(
        "Hero 2 and pet 2 are upgraded in the simulation: their days are the simulated days "
        "plus what is left at the rate of upgrade spending in the second half of the days. "
        "The other four are not bought by the policy: their figure is the whole price from "
        "level 1 divided by the gold a day of the second half (runs, sign-in, achievements, "
        "less revivals and bounty fees), the days it would take if all of it went there. "
        "Extrapolations, not simulated days.\n")
    rows = []
    for s in summary:
        rows.append([s["skill"]] + [fmt(x) if x is not None else "never" for x in s["toTop"]])
    lines.append(table(["skill"] + [f"{n} (to {UPGRADES[i][2]})"
                                    for i, n in enumerate(UPGRADE_NAMES)], rows))
    lines.append("Gold needed from level 1 to the top: " + ", ".join(
        f"{n} {upgrade_cost(i, 1, UPGRADES[i][2])}" for i, n in enumerate(UPGRADE_NAMES)) + ".\n")

    fig, ax = plt.subplots(figsize=(7, 3.5))
    for skill, curve in gold_curves.items():
        ax.plot(range(1, len(curve) + 1), curve, label=skill)
    ax.set_xlabel("day")
    ax.set_ylabel("gold at the day's end")
    ax.legend(fontsize=7)
    lines.append(save(fig, out_dir, "gold_by_day.png"))
    fig, ax = plt.subplots(figsize=(7, 3.5))
    for skill, curve in level_curves.items():
        ax.plot(range(1, len(curve) + 1), [c[0] for c in curve], label=f"{skill}: hero 2")
        ax.plot(range(1, len(curve) + 1), [c[1] for c in curve], linestyle="--",
                label=f"{skill}: pet 2")
    ax.set_xlabel("day")
    ax.set_ylabel("level")
    ax.legend(fontsize=6, ncol=2)
    lines.append(save(fig, out_dir, "levels_by_day.png"))
    return "\n".join(lines), summary


def findings(data, summary):
    out = ["## Key findings\n"]
    skills = ", ".join(
        f"{s['skill']} {fmt(med([r['distance'] for r in s['runs'] if r['ended'] != 'unfinished']))} m"
        for s in data["skills"])
    out.append(f"- Median distance by skill (new players, five runs each): {skills}. The bot's "
               f"figure (seeds 11-14, five runs each): {fmt(data['botFigure']['median'])} m.")
    deaths = data["botFigure"]["deaths"]
    un = [d for d in deaths if d.get("verdict") in UNAVOIDABLE]
    av = [d for d in deaths if d.get("verdict") == "avoidable"]
    und = [d for d in deaths if d.get("verdict") not in UNAVOIDABLE + ("avoidable",)]
    played = metres_per_level([r for p in data["botFigure"]["players"] for r in p["runs"]])
    per_level = []
    for level in range(MAP_LEVELS):
        n = sum(1 for d in un if d["mapLevel"] == level)
        if played[level] > 0:
            per_level.append(f"level {level} {n / played[level] * 10000:.2f}")
    proved = sum(1 for d in un if d.get("verdict") == "unavoidable")
    out.append(f"- Of the figure's {len(deaths)} deaths {len(un)} are unavoidable ({proved} of "
               f"them proved), {len(av)} "
               f"avoidable (misses of the bot), {len(und)} undecided. Unavoidable deaths per "
               f"10 km played: {', '.join(per_level)}.")
    for s in summary:
        out.append(f"- {s['skill']}: fast mode open on day "
                   f"{fmt(med([x for x in s['fast'] if x is not None])) if any(x is not None for x in s['fast']) else 'never (within the days)'}"
                   f", bounty mode on day "
                   f"{fmt(med([x for x in s['bounty'] if x is not None])) if any(x is not None for x in s['bounty']) else 'never (within the days)'}"
                   f"; {fmt(sum(v for v in s['sources'].values() if v > 0))} gold a day "
                   f"earned, {fmt(s['sources']['run'])} of it from runs.")
    return "\n".join(out) + "\n"


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 2:
        sys.exit(__doc__)
    src, out_dir = args
    with open(os.path.join(src, "balance.json"), encoding="utf-8") as f:
        data = json.load(f)
    os.makedirs(out_dir, exist_ok=True)
    for name in os.listdir(out_dir):
        if name.endswith(".png"):
            os.remove(os.path.join(out_dir, name))
    recordings = os.path.join(out_dir, "recordings")
    shutil.rmtree(recordings, ignore_errors=True)
    plt.rcParams.update({"font.size": 8, "svg.hashsalt": "runa"})
    keep = set()
    parts = [figure_section(data, out_dir, keep), fairness_section(data, out_dir, keep),
             skill_section(data, out_dir, keep), deaths_section(data, out_dir, keep)]
    eco_text, summary = economy_section(data, out_dir, keep)
    parts.append(eco_text)
    if keep:
        os.makedirs(recordings, exist_ok=True)
        for rel in sorted(keep):
            shutil.copyfile(os.path.join(src, rel), os.path.join(out_dir, rel))
    head = ["# Balance and fairness report\n",
            "Written by `scripts/balance`" + (" --quick (a short version: fewer players, "
                                               "runs, days and states)" if data.get("quick")
                                               else "") +
            ". Every figure comes from the game itself: the headless session on its simulated "
            "clock with the real store, played by the bot (`platform/desktop/Bot.h`). Seeds: "
            f"the figure {', '.join(str(s) for s in data['botFigure']['seeds'])}; the skill "
            f"levels {', '.join(str(s) for s in data['skills'][0]['seeds'])}; the modes and "
            f"heroes {', '.join(sorted({str(c['seed']) for c in data['modesAndHeroes']}))}; the "
            "economy's players " +
            ", ".join(sorted({str(p['seed']) for p in data['economy']['players'] if 'seed' in p}))
            + " (each session's seed is the player's times 100000 plus ten times the day plus "
              "the session). The same build gives the same report.\n",
            findings(data, summary)]
    with open(os.path.join(out_dir, "README.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(head + parts))


if __name__ == "__main__":
    main()
