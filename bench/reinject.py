"""Measures what `reinject-after-prompts` does over realistic sessions.

Called by bench/reinject, which owns the throw-away folder. Each session of
bench/session_corpus.jsonl (a task as a developer works through it, prompt
after prompt) is replayed through the user-prompt-submit hook, in one agent
session, once for each value of `reinject-after-prompts`, in a repository
whose quillstead.yaml is the configuration's (see selection.py) with that one
setting set. Only the answers' text is looked at; the corpus has no labels.

For each value:
  characters    characters of additionalContext per prompt (an answer of
                nothing counts as 0)
  repeated      the share of the items' characters that repeat an item the
                session was given before
  removed       how much of the repeated characters of value 0 (nothing held
                back) the value removes
  cut           prompts whose answer the agents' 10,000-character limit cut
  held back     prompts at which an item matched but was not given, against
                all prompts at which an item matched (value 0 gives every
                match, so its answers are the matches)
  longest wait  the most prompts since an item was last given, at a prompt
                where it matched and was held back

The best value is the smallest that removes at least four fifths of the
repeated characters while an item that keeps matching is given again at least
every VALUE prompts, so never waits more than MAX_VALUE - 1 prompts; when none
of the values up to MAX_VALUE removes that much, the one that removes the
most. A session's earlier answers stay in the agent's context until it is
compacted (and a compaction makes every item new again), so text given again
soon is mostly a repeat; the bound keeps a standard that stays relevant from
sinking far back in a long session.
"""

import argparse
import json
import os
import re
import sys
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

sys.dont_write_bytecode = True  # no __pycache__ left in bench/
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from selection import CONFIGURATIONS, SKILLS_HEADING, WORKERS, Program, share  # noqa: E402

VALUES = [0, 1, 2, 3, 5, 8, 13, 20]
MAX_VALUE = 8
REMOVED_AT_LEAST = 0.8
SETTING = "reinject-after-prompts"
LEFT_OUT = "Left out to stay within the agent's 10,000-character limit"
ITEM_LINE = re.compile(r"^- ([^:\n]+): ")


def answer_items(text):
    """The items of an answer, as {key: characters}: each "- name: ..." line
    with the lines of its text that follow it, keyed by block and name."""
    items = {}
    for block, kind in zip(text.partition(SKILLS_HEADING)[::2], ("standard", "skill")):
        key = None
        for line in block.split("\n"):
            found = ITEM_LINE.match(line)
            if found:
                key = f"{kind}:{found.group(1)}"
                items[key] = len(line)
            elif key and line and not line.startswith(LEFT_OUT):
                items[key] += 1 + len(line)
            else:
                key = None
    return items


@dataclass
class Answer:
    characters: int
    items: dict
    cut: bool


def replay(program, session_number, session):
    """The answers to the session's prompts, in one agent session."""
    answers = []
    for prompt in session["prompts"]:
        text = program.hook_context("user-prompt-submit",
                                    {"session_id": f"session-{session_number}", "prompt": prompt})
        answers.append(Answer(len(text), answer_items(text), LEFT_OUT in text))
    return answers


def configured(text, value):
    """The configuration with `reinject-after-prompts` set to the value."""
    lines = [line for line in text.splitlines() if not line.startswith(SETTING + ":")]
    return "\n".join(lines + [f"{SETTING}: {value}"]) + "\n"


def base_configuration(name, program_path, work):
    configuration = next(each for each in CONFIGURATIONS if each.name == name)
    if configuration.config_text:
        return configuration.config_text, None
    folder = os.path.join(work, "init")
    os.makedirs(os.path.join(folder, ".git"))
    Program(program_path, folder, work).run(["init"])
    with open(os.path.join(folder, "quillstead.yaml")) as config:
        text = config.read()
    written = re.search(rf"^{SETTING}:\s*(\d+)", text, re.MULTILINE)
    return text, int(written.group(1)) if written else None


def replay_all(program_path, work, config_text, value, sessions):
    repository = os.path.join(work, f"value-{value}")
    state = os.path.join(work, f"state-{value}")
    os.makedirs(os.path.join(repository, ".git"))
    os.makedirs(state)
    with open(os.path.join(repository, "quillstead.yaml"), "w") as config:
        config.write(configured(config_text, value))
    program = Program(program_path, repository, state)
    with ThreadPoolExecutor(WORKERS) as pool:
        return list(pool.map(lambda numbered: replay(program, *numbered),
                             enumerate(sessions, 1)))


@dataclass
class Row:
    value: int
    prompts: int = 0
    characters: int = 0
    item_characters: int = 0
    repeated: int = 0
    cut: int = 0
    matched: int = 0
    held_back: int = 0
    waits: list = field(default_factory=list)


def tally(value, sessions_answers, sessions_matches):
    row = Row(value)
    for answers, matches in zip(sessions_answers, sessions_matches):
        last_given = {}
        for number, (answer, match) in enumerate(zip(answers, matches), 1):
            row.prompts += 1
            row.characters += answer.characters
            row.cut += answer.cut
            for key, characters in answer.items.items():
                row.item_characters += characters
                if key in last_given:
                    row.repeated += characters
            held = [key for key in match.items if key not in answer.items]
            row.matched += bool(match.items)
            row.held_back += bool(held)
            row.waits += [number - last_given[key] for key in held if key in last_given]
            for key in answer.items:
                last_given[key] = number
    return row


def best_value(rows):
    baseline = rows[0].repeated
    bounded = [row for row in rows if row.value <= MAX_VALUE]
    removed = {row.value: 1 - share(row.repeated, baseline) if baseline else 0.0 for row in rows}
    enough = [row.value for row in bounded if removed[row.value] >= REMOVED_AT_LEAST]
    if enough:
        return min(enough), removed
    return max(bounded, key=lambda row: (removed[row.value], -row.value)).value, removed


def report(rows, name, written):
    best, removed = best_value(rows)
    print(f"reinject-after-prompts over {rows[0].prompts} prompts in the session corpus, {name}:")
    print(f"{'value':>6} {'chars/prompt':>12} {'repeated':>9} {'removed':>8} {'cut':>5} "
          f"{'held back':>14} {'longest wait':>12}")
    for row in rows:
        print(f"{row.value:>6} {share(row.characters, row.prompts):>12.0f} "
              f"{share(row.repeated, row.item_characters):>9.1%} {removed[row.value]:>8.1%} "
              f"{row.cut:>5} {f'{row.held_back} / {row.matched}':>14} "
              f"{max(row.waits) if row.waits else '-':>12}")
    init = f"; init writes {written}" if written is not None else ""
    print(f"best\t{best}\tsmallest value up to {MAX_VALUE} that removes at least "
          f"{REMOVED_AT_LEAST:.0%} of the repeated text{init}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--sessions", required=True)
    parser.add_argument("--configuration", default="r2-init",
                        choices=[configuration.name for configuration in CONFIGURATIONS])
    parser.add_argument("program")
    arguments = parser.parse_args()
    with open(arguments.sessions, encoding="utf-8") as lines:
        sessions = [json.loads(line) for line in lines if line.strip()]
    program = os.path.abspath(arguments.program)
    config_text, written = base_configuration(arguments.configuration, program, arguments.work)
    answers = {value: replay_all(program, arguments.work, config_text, value, sessions)
               for value in VALUES}
    rows = [tally(value, answers[value], answers[0]) for value in VALUES]
    report(rows, arguments.configuration, written)


if __name__ == "__main__":
    main()
