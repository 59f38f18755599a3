#!/usr/bin/env python3
"""Checks that the JSON Schemas in schemas/ accept exactly what quillstead reads.

Each case is a configuration or a standard's front matter that quillstead
either reads or rejects: the program's own verdict (a `check` run in a
throw-away folder) and the schema's verdict must both be the one written in
the table. The standards of every built-in suite (catalog/*/standards/) must all pass too.

YAML is read with the YAML 1.2 core schema, as quillstead and editors read it
(`yes` is a string, `0o17` an integer, 2024-01-01 a string), not PyYAML's 1.1.

Usage: check_schemas.py QUILLSTEAD_BINARY
Exits 77 (skipped) without python3-jsonschema and python3-yaml, which
scripts/install-deps installs.
"""

import json
import pathlib
import re
import subprocess
import sys
import tempfile

try:
    import jsonschema
    import yaml
except ImportError as missing:
    print(f"schemas: {missing.name} is not installed, skipped")
    sys.exit(77)

TOP = pathlib.Path(__file__).resolve().parents[2]

# (YAML text, read by quillstead?)
CONFIG_CASES = [
    ("version: 1\n", True),
    ("version: 1\nsuites: [recommended@1]\n", True),
    ("version: 1\nsuites:\nstandards:\nadapters:\n", True),
    ("version: 1\nsuites: []\nadapters: {claude-code: true, codex: FALSE}\nreinject-after-prompts: 5\n", True),
    ("version: 1\nsuites: []\nstandards: ['docs/**/*.md', \"*.md\", 1, true]\n", True),
    ("version: 1\nsuites: [1]\n", True),  # read as the text "1"; check then finds no such suite
    ("version: 1\nsuites: []\nadapters: {my-tool: true}\n", True),
    ("version: 1\nsuites: []\nextra: {a: [1, 2]}\nsuite: [recommended@1]\n", True),
    ("version: 0x10\nsuites: []\nreinject-after-prompts: 4294967295\n", True),
    ("version: 1\nkeyword-forms: inflected\nsession-index: true\n", True),
    ("version: 1\nkeyword-forms: 'exact'\nsession-index: False\n", True),
    ("", False),
    ("{}\n", False),
    ("suites: []\n", False),
    ("- version: 1\n", False),
    ("version:\n", False),
    ("version: '1'\n", False),
    ("version: -1\n", False),
    ("version: 1.5\n", False),
    ("version: true\n", False),
    ("version: 4294967296\n", False),
    ("version: 1\nsuites: recommended@1\n", False),
    ("version: 1\nsuites: [[recommended@1]]\n", False),
    ("version: 1\nstandards: {docs: true}\n", False),
    ("version: 1\nadapters: [codex]\n", False),
    ("version: 1\nadapters: {codex: yes}\n", False),
    ("version: 1\nadapters: {codex: 'true'}\n", False),
    ("version: 1\nreinject-after-prompts: -3\n", False),
    ("version: 1\nkeyword-forms: inflect\n", False),
    ("version: 1\nkeyword-forms: Exact\n", False),
    ("version: 1\nkeyword-forms:\n", False),
    ("version: 1\nsession-index: yes\n", False),
    ("version: 1\nsession-index: 'true'\n", False),
]

FRONT_MATTER_CASES = [
    ("id: a\ntitle: A\n", True),
    ("id: a\ntitle: A\nkeywords: [c++, .net, api key]\npaths: ['*.md', src/**]\nmust-read: true\n"
     "supersedes: []\nrelates-to: []\n", True),
    ("id: '123'\ntitle: \"2024\"\n", True),
    ("id: 2024-01-01\ntitle: A\nmust-read: False\n", True),
    ("id: a\ntitle: A\nmust_read: yes\nextra: {x: 1}\n", True),
    ("id: a\n", False),
    ("title: A\n", False),
    ("id: 123\ntitle: A\n", False),
    ("id: a\ntitle: ~\n", False),
    ("- id: a\n- title: A\n", False),
    ("id: a\ntitle: A\nkeywords: api error\n", False),
    ("id: a\ntitle: A\nkeywords:\n", False),
    ("id: a\ntitle: A\nkeywords: [1]\n", False),
    ("id: a\ntitle: A\npaths: [~]\n", False),
    ("id: a\ntitle: A\nmust-read: yes\n", False),
    ("id: a\ntitle: A\nmust-read: 'true'\n", False),
    ("id: a\ntitle: A\nsupersedes: {b: true}\n", False),
]


class Yaml12Loader(yaml.SafeLoader):
    """PyYAML's safe loader with the YAML 1.2 core schema's plain scalars."""


Yaml12Loader.yaml_implicit_resolvers = {}
CORE_SCALARS = [
    ("tag:yaml.org,2002:null", r"^(?:~|null|Null|NULL|)$", ["~", "n", "N", ""]),
    ("tag:yaml.org,2002:bool", r"^(?:true|True|TRUE|false|False|FALSE)$", "tTfF"),
    ("tag:yaml.org,2002:int", r"^(?:[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+)$", "-+0123456789"),
    ("tag:yaml.org,2002:float",
     r"^(?:[-+]?(?:\.[0-9]+|[0-9]+(?:\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?"
     r"|[-+]?\.(?:inf|Inf|INF)|\.(?:nan|NaN|NAN))$", "-+.0123456789"),
]
for tag, pattern, first in CORE_SCALARS:
    Yaml12Loader.add_implicit_resolver(tag, re.compile(pattern), list(first))


def construct_int(loader, node):
    text = loader.construct_scalar(node)
    base = {"0o": 8, "0x": 16}.get(text[:2], 10)
    return int(text[2:] if base != 10 else text, base)


def construct_float(loader, node):
    text = loader.construct_scalar(node).lower().lstrip("+")
    return float(text.replace(".inf", "inf").replace(".nan", "nan"))


Yaml12Loader.add_constructor("tag:yaml.org,2002:int", construct_int)
Yaml12Loader.add_constructor("tag:yaml.org,2002:float", construct_float)


def validator(name):
    schema = json.loads((TOP / "schemas" / name).read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def schema_accepts(checker, text):
    return checker.is_valid(yaml.load(text, Loader=Yaml12Loader))


def program_accepts(binary, files, rejection):
    """Runs `check` in a folder holding `files`; False when it fails with `rejection`."""
    with tempfile.TemporaryDirectory() as folder:
        for name, text in files.items():
            path = pathlib.Path(folder, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        run = subprocess.run([binary, "check"], cwd=folder, capture_output=True, text=True,
                             timeout=60, check=False)
        return rejection not in run.stderr


def known_tools(binary):
    """The tool names `adapters enable` takes, from its help."""
    run = subprocess.run([binary, "adapters", "enable", "--help"], capture_output=True, text=True,
                         timeout=60, check=True)
    found = re.search(r"\[possible values: ([^\]]+)\]", run.stdout)
    return set(found.group(1).split(", ")) if found else set()


def document(front_matter):
    return f"---\n{front_matter}---\n\n## Rule\n\nKeep it short.\n"


def main():
    binary = sys.argv[1]
    config = validator("quillstead.schema.json")
    front = validator("standard-frontmatter.schema.json")
    failures = []

    def expect(what, text, accepted, by_program, by_schema):
        if by_program != accepted:
            failures.append(f"{what}: quillstead {'rejects' if accepted else 'reads'} {text!r}; "
                            "the table is out of date")
        if by_schema != accepted:
            failures.append(f"{what}: the schema {'rejects' if accepted else 'accepts'} {text!r}")

    for text, accepted in CONFIG_CASES:
        by_program = program_accepts(binary, {"quillstead.yaml": text},
                                     "invalid quillstead configuration")
        expect("quillstead.yaml", text, accepted, by_program, schema_accepts(config, text))

    for text, accepted in FRONT_MATTER_CASES:
        files = {"quillstead.yaml": "version: 1\nsuites: []\n",
                 "docs/quillstead/case.md": document(text)}
        by_program = program_accepts(binary, files, "invalid standard document")
        expect("front matter", text, accepted, by_program, schema_accepts(front, text))

    described = set(config.schema["properties"]["adapters"]["properties"])
    if described != known_tools(binary):
        failures.append(f"the schema's adapters {sorted(described)} are not the tools quillstead "
                        f"wires {sorted(known_tools(binary))}")

    catalog = sorted((TOP / "catalog").glob("*/standards/*.md"))
    for path in catalog:
        front_matter = path.read_text().split("\n---", 1)[0].removeprefix("---\n")
        for problem in front.iter_errors(yaml.load(front_matter, Loader=Yaml12Loader)):
            failures.append(f"{path.relative_to(TOP)}: {problem.message}")

    for failure in failures:
        print(f"schemas: {failure}", file=sys.stderr)
    if failures:
        return 1
    print(f"schemas: {len(CONFIG_CASES)} configurations, {len(FRONT_MATTER_CASES)} front matters "
          f"and {len(catalog)} catalog standards agree with quillstead")
    return 0


sys.exit(main())
