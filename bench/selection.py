"""Measures which built-in standards and skills the corpus prompts select.

Called by bench/selection, which owns the throw-away folder. For each setting
(keyword-forms exact, keyword-forms inflected, and exact with the session
index) it writes a repository that pins the default suite and has no standards
of its own, then asks the program about every prompt of the corpus the way an
agent session would:

- standards: `quillstead context --prompt P`, less the must-read standards
  (those reach every session at its start, whatever the prompt says);
- skills: the user-prompt-submit hook's answer, since `context` lists
  standards only and the hook is how a skill reaches the agent. Each prompt
  gets a session of its own, so debouncing never hides an item. The hook's
  standards (less the must-read ones, which it gives again when their keywords
  match) are compared with `context`'s and any difference is reported,
  because it would mean the two paths disagree (an answer cut at the size
  limit, say);
- the index: the session-start hook's answer, whose "- id: ..." lines name
  every standard it lists.

Definitions (must-read standards are never counted, selected or labelled):
  recall        labelled `should` items selected / all labelled `should` items
  misfires      selected items labelled `must_not` ("*" labels every item),
                per prompt
  off-label     selected items not labelled `should`, per prompt
  listed        labelled `should` standards that the prompt selects or the
                session-start answer lists / all labelled `should` standards

Prints one "name<TAB>value<TAB>detail" line per figure, or with --detail one
line per prompt and setting with what it missed and what it misfired.
"""

import argparse
import json
import os
import re
import subprocess
import sys
from dataclasses import dataclass, field

EVERY_ITEM = "*"


@dataclass(frozen=True)
class Setting:
    name: str
    keyword_forms: str
    session_index: bool


SETTINGS = [
    Setting("exact", "exact", False),
    Setting("inflected", "inflected", False),
    Setting("index", "exact", True),
]


@dataclass
class Selection:
    standards: set
    skills: set
    hook_standards: set

    @property
    def items(self):
        return self.standards | self.skills


@dataclass
class Tally:
    should: int = 0
    should_standards: int = 0
    should_skills: int = 0
    hits: int = 0
    hits_standards: int = 0
    hits_skills: int = 0
    selected: int = 0
    misfires: int = 0
    off_label: int = 0
    listed: int = 0
    prompts: int = 0
    hook_disagreements: list = field(default_factory=list)


class Program:
    def __init__(self, path, repository, state):
        self.path = path
        self.repository = repository
        self.env = dict(os.environ, TMPDIR=state)

    def run(self, arguments, stdin=""):
        done = subprocess.run([self.path, *arguments], cwd=self.repository, env=self.env,
                              input=stdin.encode(), capture_output=True, check=False)
        if done.returncode != 0:
            sys.exit(f"bench/selection: quillstead {' '.join(arguments[:2])} failed "
                     f"({done.returncode}): {done.stderr.decode(errors='replace')[:300]}")
        return done.stdout.decode()

    def context_ids(self, prompt=None):
        arguments = ["context"] + (["--prompt", prompt] if prompt is not None else [])
        return [entry["id"] for entry in json.loads(self.run(arguments))]

    def hook_context(self, event, hook_input):
        answer = self.run(["adapter-hook", "claude-code", "--event", event], json.dumps(hook_input))
        if not answer.strip():
            return ""
        return json.loads(answer)["hookSpecificOutput"]["additionalContext"]


def listed_labels(text):
    """The names an answer lists, each on a line of its own as "- name: ..."."""
    return set(re.findall(r"^- ([^:\n]+): ", text, re.MULTILINE))


def write_repository(folder, setting):
    os.makedirs(os.path.join(folder, ".git"))
    with open(os.path.join(folder, "quillstead.yaml"), "w") as config:
        config.write("version: 1\n"
                     "suites:\n- recommended@1\n"
                     f"keyword-forms: {setting.keyword_forms}\n"
                     f"session-index: {'true' if setting.session_index else 'false'}\n")


def skill_names(top):
    return {name for name in os.listdir(os.path.join(top, "skills"))
            if os.path.isfile(os.path.join(top, "skills", name, "SKILL.md"))}


def check_labels(corpus, standard_ids, must_read, skills):
    """Stops on a label that names no catalog item or a must-read standard,
    which no prompt selects and which would count as a miss or never count."""
    known = (standard_ids - must_read) | skills | {EVERY_ITEM}
    for entry in corpus:
        unknown = (set(entry["should"]) | set(entry["must_not"])) - known
        if unknown:
            sys.exit(f"bench/selection: unknown or must-read label {sorted(unknown)} "
                     f"for: {entry['prompt']}")


def select(program, must_read, skills, number, prompt):
    standards = set(program.context_ids(prompt)) - must_read
    answer = program.hook_context("user-prompt-submit",
                                  {"session_id": f"corpus-{number}", "prompt": prompt})
    named = listed_labels(answer)
    return Selection(standards, named & skills, named - skills - must_read)


def misfired(selected, must_not):
    return set(selected) if EVERY_ITEM in must_not else selected & must_not


def count(tally, entry, selection, skills, index_listed):
    should = set(entry["should"])
    must_not = set(entry["must_not"])
    selected = selection.items
    should_skills = should & skills
    tally.prompts += 1
    tally.should += len(should)
    tally.should_skills += len(should_skills)
    tally.should_standards += len(should - should_skills)
    tally.hits += len(selected & should)
    tally.hits_skills += len(selection.skills & should)
    tally.hits_standards += len(selection.standards & should)
    tally.selected += len(selected)
    tally.misfires += len(misfired(selected, must_not))
    tally.off_label += len(selected - should)
    tally.listed += len((should - should_skills) & (selection.standards | index_listed))
    if selection.hook_standards != selection.standards:
        tally.hook_disagreements.append(entry["prompt"])


def measure_setting(setting, program_path, work, skills, corpus, detail):
    repository = os.path.join(work, setting.name)
    state = os.path.join(work, "state-" + setting.name)
    os.makedirs(state)
    write_repository(repository, setting)
    program = Program(program_path, repository, state)
    must_read = set(program.context_ids())
    listing = json.loads(program.run(["list", "--format", "json"]))
    check_labels(corpus, {entry["id"] for entry in listing}, must_read, skills)
    start = program.hook_context("session-start",
                                 {"session_id": "corpus-start", "source": "startup"})
    index_listed = listed_labels(start) - must_read
    tally = Tally()
    for number, entry in enumerate(corpus, 1):
        selection = select(program, must_read, skills, number, entry["prompt"])
        count(tally, entry, selection, skills, index_listed)
        if detail and setting.name != "index":
            print_detail(setting, entry, selection)
    return tally


def measure(program_path, work, top, corpus, detail):
    skills = skill_names(top)
    return {setting.name: measure_setting(setting, program_path, work, skills, corpus, detail)
            for setting in SETTINGS}


def print_detail(setting, entry, selection):
    should = set(entry["should"])
    must_not = set(entry["must_not"])
    selected = selection.items
    wrong = misfired(selected, must_not)
    print(f"{setting.name}\t{entry['prompt']}\n"
          f"\thit: {' '.join(sorted(selected & should)) or '-'}\n"
          f"\tmissed: {' '.join(sorted(should - selected)) or '-'}\n"
          f"\tmisfired: {' '.join(sorted(wrong)) or '-'}\n"
          f"\tother: {' '.join(sorted(selected - should - wrong)) or '-'}")


def share(part, whole):
    return part / whole if whole else 0.0


def growth(after, before):
    """after / before, where a rise from nothing is unbounded."""
    if before == 0:
        return "1.00" if after == 0 else "inf"
    return f"{after / before:.2f}"


def figures(tallies):
    exact, inflected, index = tallies["exact"], tallies["inflected"], tallies["index"]
    lines = []

    def figure(name, value, detail):
        lines.append(f"{name}\t{value}\t{detail}")

    for name, tally in (("exact", exact), ("inflected", inflected)):
        figure(f"selection_recall_{name}", f"{share(tally.hits, tally.should):.3f}",
               f"{tally.hits} / {tally.should} labelled items (standards "
               f"{tally.hits_standards} / {tally.should_standards}, skills "
               f"{tally.hits_skills} / {tally.should_skills})")
    figure("selection_recall_exact_vs_inflected",
           f"{share(exact.hits, inflected.hits):.2f}" if inflected.hits else "inf",
           f"{exact.hits} / {inflected.hits} items found")
    for name, tally in (("exact", exact), ("inflected", inflected)):
        figure(f"selection_misfires_per_prompt_{name}",
               f"{share(tally.misfires, tally.prompts):.3f}",
               f"{tally.misfires} misfires over {tally.prompts} prompts")
    figure("selection_misfires_inflected_vs_exact", growth(inflected.misfires, exact.misfires),
           f"{inflected.misfires} / {exact.misfires} misfires")
    for name, tally in (("exact", exact), ("inflected", inflected)):
        figure(f"selection_off_label_per_prompt_{name}",
               f"{share(tally.off_label, tally.prompts):.3f}",
               f"{tally.off_label} of {tally.selected} selected items not labelled relevant")
    figure("selection_listed_with_index", f"{share(index.listed, index.should_standards):.3f}",
           f"{index.listed} / {index.should_standards} labelled standards selected or listed")
    for name, tally in tallies.items():
        for prompt in tally.hook_disagreements:
            print(f"bench/selection: {name}: the hook and context select different standards "
                  f"for: {prompt}", file=sys.stderr)
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--top", required=True)
    parser.add_argument("--detail", action="store_true")
    parser.add_argument("program")
    arguments = parser.parse_args()
    with open(arguments.corpus, encoding="utf-8") as lines:
        corpus = [json.loads(line) for line in lines if line.strip()]
    tallies = measure(os.path.abspath(arguments.program), arguments.work, arguments.top, corpus,
                      arguments.detail)
    if not arguments.detail:
        print("\n".join(figures(tallies)))


if __name__ == "__main__":
    main()
