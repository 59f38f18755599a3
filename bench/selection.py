"""Measures which built-in standards and skills the corpus prompts and paths select.

Called by bench/selection, which owns the throw-away folder. Each
configuration gets a repository of its own, with no standards of its own:

- r1-exact      quillstead.yaml pinning recommended@1, keyword-forms exact;
- r1-inflected  the same with keyword-forms inflected;
- r2-init       the quillstead.yaml that the program's `init` writes, as
                written (with init's starter standard, which selects nothing).

In each, every prompt and every path is asked about the way an agent session
would, each in a session of its own so that the session memory never hides an
item:

- a prompt: standards from `quillstead context --prompt P`, skills from the
  user-prompt-submit hook's answer (`context` lists standards only, and the
  hook is how a skill reaches the agent);
- a path: standards from `quillstead context --paths P`, skills from the
  pre-tool-use hook's answer to a Claude Code Read of the file. The file need
  not exist: the hook only looks at its name.

Must-read standards reach every session at its start, whatever the prompt or
file, so they are never counted, selected or labelled. The hook's standards are
compared with `context`'s and any difference is reported, because it would mean
the two roads disagree (an answer cut at the size limit, say). With the
session index on, the session-start answer's "- id: ..." lines name every
standard it lists.

The prompt corpus is reported by part, from each line's `note`: `tuning` (not
starting with "blind"), `blind` ("blind:"), `blind2` ("blind2:") and
`blind-all` (both blind parts); a part with no lines is left out.

Definitions, for a part of the prompt corpus or for the path corpus:
  recall        labelled `should` items selected / all labelled `should` items
  misfires      selected items labelled `must_not` ("*" labels every item),
                per prompt or per path
  off-label     selected items not labelled `should`, per prompt or per path
  listed        labelled `should` standards that the prompt selects or the
                session-start answer lists / all labelled `should` standards
                (configurations with the session index on)

A label that names an item of one configuration and not of another (an item
that only a newer suite has) counts for both: the older one misses it. A label
that names no item of any configuration is reported and left out.

Prints one "name<TAB>value<TAB>label<TAB>detail" line per figure, or with
--detail, for every prompt and path and configuration, what it hit, missed,
misfired and selected otherwise.
"""

import argparse
import json
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

EVERY_ITEM = "*"
SKILLS_HEADING = "Skill(s) that may help with this"
WORKERS = 2


@dataclass(frozen=True)
class Configuration:
    name: str
    config_text: str  # "" for what `init` writes


CONFIGURATIONS = [
    Configuration("r1-exact", "version: 1\nsuites:\n- recommended@1\nkeyword-forms: exact\n"),
    Configuration("r1-inflected",
                  "version: 1\nsuites:\n- recommended@1\nkeyword-forms: inflected\n"),
    Configuration("r2-init", ""),
]

PARTS = ["tuning", "blind", "blind2", "blind-all"]


def parts_of(entry):
    note = entry.get("note", "")
    if note.startswith("blind2:"):
        return ["blind2", "blind-all"]
    if note.startswith("blind:"):
        return ["blind", "blind-all"]
    return ["tuning"]


class Program:
    def __init__(self, path, repository, state):
        self.path = path
        self.repository = repository
        self.env = dict(os.environ, TMPDIR=state)

    def run(self, arguments, stdin="", env=None):
        done = subprocess.run([self.path, *arguments], cwd=self.repository, env=env or self.env,
                              input=stdin.encode(), capture_output=True, check=False)
        if done.returncode != 0:
            sys.exit(f"bench/selection: quillstead {' '.join(arguments[:2])} failed "
                     f"({done.returncode}): {done.stderr.decode(errors='replace')[:300]}")
        return done.stdout.decode()

    def context_ids(self, arguments=()):
        return [entry["id"] for entry in json.loads(self.run(["context", *arguments]))]

    def hook_context(self, event, hook_input):
        answer = self.run(["adapter-hook", "claude-code", "--event", event], json.dumps(hook_input))
        if not answer.strip():
            return ""
        return json.loads(answer)["hookSpecificOutput"]["additionalContext"]


def listed_labels(text):
    """The names an answer lists, each on a line of its own as "- name: ..."."""
    return set(re.findall(r"^- ([^:\n]+): ", text, re.MULTILINE))


def answer_blocks(text):
    """The names in an answer's standards block and in its skills block."""
    standards, _, skills = text.partition(SKILLS_HEADING)
    return listed_labels(standards), listed_labels(skills)


def front_matter_name(skill_file):
    with open(skill_file, encoding="utf-8") as text:
        found = re.search(r"^name:\s*(.+?)\s*$", text.read(), re.MULTILINE)
    return found.group(1).strip("'\"") if found else None


@dataclass
class Repository:
    """A configuration's throw-away repository and what its suites hold."""
    configuration: Configuration
    program: Program
    must_read: set
    standards: set  # every standard that is not must-read
    skill_ids: dict  # front-matter name -> registered name
    session_index: bool
    index_listed: set = field(default_factory=set)

    @property
    def items(self):
        return self.standards | set(self.skill_ids.values())


def installed_skills(program, work):
    """The suites' skills, as `adapters enable claude-code` installs them into a
    copy of the repository (so that the measured one stays as written)."""
    probe = os.path.join(work, "skills-probe")
    os.makedirs(os.path.join(probe, ".git"))
    with open(os.path.join(program.repository, "quillstead.yaml")) as config, \
            open(os.path.join(probe, "quillstead.yaml"), "w") as copy:
        copy.write(config.read())
    home = os.path.join(work, "skills-home")
    os.makedirs(home)
    Program(program.path, probe, program.env["TMPDIR"]).run(
        ["adapters", "enable", "claude-code"], env=dict(program.env, HOME=home))
    folder = os.path.join(probe, ".claude", "skills")
    names = {}
    for skill in sorted(os.listdir(folder)):
        name = front_matter_name(os.path.join(folder, skill, "SKILL.md"))
        names[name or skill] = skill
    return names


def prepare(configuration, program_path, work):
    folder = os.path.join(work, configuration.name)
    repository = os.path.join(folder, "repository")
    state = os.path.join(folder, "state")
    os.makedirs(os.path.join(repository, ".git"))
    os.makedirs(state)
    program = Program(program_path, repository, state)
    if configuration.config_text:
        with open(os.path.join(repository, "quillstead.yaml"), "w") as config:
            config.write(configuration.config_text)
    else:
        program.run(["init"])
    with open(os.path.join(repository, "quillstead.yaml")) as config:
        session_index = re.search(r"^session-index:\s*true\s*$", config.read(), re.MULTILINE)
    must_read = set(program.context_ids())
    listing = json.loads(program.run(["list", "--format", "json"]))
    # A built-in standard's source is its suite pin; a document's, its path.
    built_in = {entry["id"] for entry in listing if re.fullmatch(r"[\w.-]+@\d+", entry["source"])}
    measured = Repository(configuration, program, must_read, built_in - must_read,
                          installed_skills(program, folder), bool(session_index))
    if measured.session_index:
        start = program.hook_context("session-start",
                                     {"session_id": "corpus-start", "source": "startup"})
        measured.index_listed = listed_labels(start) - must_read
    return measured


@dataclass
class Selection:
    standards: set
    skills: set
    hook_standards: set

    @property
    def items(self):
        return self.standards | self.skills


def selection_from(repository, context_arguments, event, hook_input):
    standards = set(repository.program.context_ids(context_arguments)) - repository.must_read
    named_standards, named_skills = answer_blocks(repository.program.hook_context(event,
                                                                                  hook_input))
    skills = {repository.skill_ids.get(name, name) for name in named_skills}
    return Selection(standards, skills, named_standards - repository.must_read)


def select_prompt(repository, number, entry):
    return selection_from(repository, ["--prompt", entry["prompt"]], "user-prompt-submit",
                          {"session_id": f"prompt-{number}", "prompt": entry["prompt"]})


def select_path(repository, number, entry):
    folder = repository.program.repository
    return selection_from(repository, ["--paths", entry["path"]], "pre-tool-use",
                          {"session_id": f"path-{number}", "cwd": folder,
                           "hook_event_name": "PreToolUse", "tool_name": "Read",
                           "tool_input": {"file_path": os.path.join(folder, entry["path"])}})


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
    entries: int = 0


def misfired(selected, must_not):
    return set(selected) if EVERY_ITEM in must_not else selected & must_not


@dataclass(frozen=True)
class Labels:
    should: frozenset
    must_not: frozenset


def labels_for(entry, repository, known):
    """The entry's labels that count here: none naming a must-read standard of
    this configuration, and none naming no item of any configuration."""
    def counted(names):
        return frozenset(name for name in names
                         if name not in repository.must_read
                         and (name in known or name == EVERY_ITEM))
    return Labels(counted(entry["should"]), counted(entry["must_not"]))


def count(tally, labels, selection, repository):
    should = set(labels.should)
    selected = selection.items
    should_standards = should - set(repository.skill_ids.values())
    tally.entries += 1
    tally.should += len(should)
    tally.should_standards += len(should_standards)
    tally.should_skills += len(should) - len(should_standards)
    tally.hits += len(selected & should)
    tally.hits_skills += len(selection.skills & should)
    tally.hits_standards += len(selection.standards & should)
    tally.selected += len(selected)
    tally.misfires += len(misfired(selected, set(labels.must_not)))
    tally.off_label += len(selected - should)
    tally.listed += len(should_standards & (selection.standards | repository.index_listed))


def print_detail(configuration, where, labels, selection):
    should = set(labels.should)
    selected = selection.items
    wrong = misfired(selected, set(labels.must_not))
    print(f"{configuration.name}\t{where}\n"
          f"\thit: {' '.join(sorted(selected & should)) or '-'}\n"
          f"\tmissed: {' '.join(sorted(should - selected)) or '-'}\n"
          f"\tmisfired: {' '.join(sorted(wrong)) or '-'}\n"
          f"\tother: {' '.join(sorted(selected - should - wrong)) or '-'}")


def selections(select, repository, corpus):
    with ThreadPoolExecutor(WORKERS) as pool:
        return list(pool.map(lambda numbered: select(repository, *numbered),
                             enumerate(corpus, 1)))


def measure(repository, prompts, paths, known, detail):
    """Tallies by part, "paths" for the path corpus, and the prompts whose hook
    and context disagree on the standards."""
    tallies = {}
    disagreements = []
    for corpus, select, parts, where in (
            (prompts, select_prompt, parts_of, lambda entry: f"prompt\t{entry['prompt']}"),
            (paths, select_path, lambda entry: ["paths"], lambda entry: f"path\t{entry['path']}")):
        for entry, selection in zip(corpus, selections(select, repository, corpus)):
            labels = labels_for(entry, repository, known)
            for part in parts(entry):
                count(tallies.setdefault(part, Tally()), labels, selection, repository)
            if selection.hook_standards != selection.standards:
                disagreements.append(where(entry))
            if detail:
                print_detail(repository.configuration, where(entry), labels, selection)
    return tallies, disagreements


def share(part, whole):
    return part / whole if whole else 0.0


def figure_name(*words):
    return "_".join(word.replace("-", "_") for word in ("selection", *words))


def figures(name, tallies, session_index):
    lines = []

    def figure(words, value, label, detail):
        lines.append(f"{figure_name(*words)}\t{value}\t{label}\t{detail}")

    for part in PARTS + ["paths"]:
        tally = tallies.get(part)
        if tally is None:
            continue
        each = "path" if part == "paths" else "prompt"
        where = "path corpus" if part == "paths" else f"prompts, {part}"
        words = () if part == "paths" else (part,)
        figure(("recall", part, name), f"{share(tally.hits, tally.should):.3f}",
               f"{where}: recall, {name}",
               f"{tally.hits} / {tally.should} labelled items (standards "
               f"{tally.hits_standards} / {tally.should_standards}, skills "
               f"{tally.hits_skills} / {tally.should_skills})")
        figure((f"misfires_per_{each}", *words, name), f"{share(tally.misfires, tally.entries):.3f}",
               f"{where}: misfires per {each}, {name}",
               f"{tally.misfires} misfires over {tally.entries} {each}s")
        figure((f"off_label_per_{each}", *words, name),
               f"{share(tally.off_label, tally.entries):.3f}",
               f"{where}: off-label per {each}, {name}",
               f"{tally.off_label} of {tally.selected} selected items not labelled relevant")
    if session_index:
        listed, should = 0, 0
        for part in ("tuning", "blind-all"):
            if part in tallies:
                listed += tallies[part].listed
                should += tallies[part].should_standards
        figure(("listed_with_index", name), f"{share(listed, should):.3f}",
               f"prompts: relevant standards selected or listed, {name}",
               f"{listed} / {should} labelled standards selected or listed")
    return lines


def read_corpus(path):
    if not path or not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as lines:
        return [json.loads(line) for line in lines if line.strip()]


def warn_unknown_labels(prompts, paths, known, must_read):
    unknown = set()
    for entry in prompts + paths:
        unknown |= (set(entry["should"]) | set(entry["must_not"])) - known - must_read
    unknown.discard(EVERY_ITEM)
    if unknown:
        print(f"bench/selection: labels naming no item of any configuration, left out: "
              f"{' '.join(sorted(unknown))}", file=sys.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--prompts", required=True)
    parser.add_argument("--paths", default="")
    parser.add_argument("--only", action="append", default=[],
                        choices=[configuration.name for configuration in CONFIGURATIONS])
    parser.add_argument("--detail", action="store_true")
    parser.add_argument("program")
    arguments = parser.parse_args()
    prompts = read_corpus(arguments.prompts)
    paths = read_corpus(arguments.paths)
    program = os.path.abspath(arguments.program)
    chosen = [configuration for configuration in CONFIGURATIONS
              if not arguments.only or configuration.name in arguments.only]
    repositories = [prepare(configuration, program, arguments.work) for configuration in chosen]
    known = set().union(*(repository.items for repository in repositories))
    warn_unknown_labels(prompts, paths, known,
                        set().union(*(repository.must_read for repository in repositories)))
    lines = []
    for repository in repositories:
        tallies, disagreements = measure(repository, prompts, paths, known, arguments.detail)
        lines += figures(repository.configuration.name, tallies, repository.session_index)
        for where in disagreements:
            print(f"bench/selection: {repository.configuration.name}: the hook and context "
                  f"select different standards for the {where.replace(chr(9), ' ', 1)}",
                  file=sys.stderr)
    if not arguments.detail:
        print("\n".join(lines))


if __name__ == "__main__":
    main()
