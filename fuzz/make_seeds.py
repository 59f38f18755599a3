#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/ from the project's test fixtures.

The text inputs come from the string literals of the unit and end-to-end tests
of each module (adjacent literals joined, escapes decoded) and from the built-in
catalog; the two-part inputs (pattern and path, keyword and prompt) are listed
below, taken from the same tests. Rerun after changing the fixtures; seeds are
named by content, so the set only grows.
"""
import hashlib
import pathlib
import re

top = pathlib.Path(__file__).resolve().parent.parent
corpus = top / "fuzz" / "corpus"

LITERAL = re.compile(rb'R"([^(\s]*)\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"', re.S)
GAP = re.compile(rb'\s*')


def unescape(body):
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != 0x5C:
            out.append(c)
            i += 1
            continue
        e = chr(body[i + 1])
        i += 2
        simple = {"n": 10, "t": 9, "r": 13, '"': 34, "\\": 92, "'": 39, "0": 0, "a": 7, "b": 8,
                  "f": 12, "v": 11, "?": 63}
        if e == "x":
            digits = re.match(rb"[0-9a-fA-F]+", body[i:]).group(0)
            out.append(int(digits, 16) & 0xFF)
            i += len(digits)
        elif e in "uU":
            n = 4 if e == "u" else 8
            out += chr(int(body[i:i + n], 16)).encode("utf-8", "surrogatepass")
            i += n
        else:
            out.append(simple[e])
    return bytes(out)


def literals(path):
    """Each run of adjacent string literals in a C++ file, joined and decoded."""
    source = path.read_bytes()
    pos = 0
    while True:
        m = LITERAL.search(source, pos)
        if not m:
            return
        text = b""
        while m:
            text += m.group(2) if m.group(2) is not None else unescape(m.group(3))
            pos = m.end()
            gap = GAP.match(source, pos).end()
            m = LITERAL.match(source, gap)
            if m is None or m.start() != gap:
                break
        yield text


def write(target, texts):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    for text in texts:
        name = hashlib.sha1(text).hexdigest()[:16]
        (folder / name).write_bytes(text)


def from_tests(*names, keep=lambda t: len(t) >= 3):
    texts = set()
    for name in names:
        for path in sorted(top.glob(name)):
            texts.update(t for t in literals(path) if keep(t))
    return texts


catalog = {p.read_bytes() for p in top.glob("standards/*.md")}
skills = {p.read_bytes() for p in top.glob("skills/*/SKILL.md")}

write("standard_fuzz", catalog | from_tests("tests/unit/standard_test.cpp",
                                            keep=lambda t: t.startswith(b"---") or b"##" in t))
write("skill_fuzz", skills | from_tests("tests/unit/skill_test.cpp",
                                        keep=lambda t: t.startswith(b"---")))
configs = from_tests("tests/unit/config_test.cpp", "tests/unit/install_test.cpp",
                     "tests/unit/update_test.cpp",
                     keep=lambda t: b":" in t and b"\n" in t and not t.startswith(b"{"))
write("config_fuzz", configs)
yaml_texts = from_tests("tests/unit/yaml_reader_test.cpp", "tests/unit/yaml_writer_test.cpp")
fronts = {t.split(b"---\n")[1] for t in catalog if t.count(b"---\n") >= 2}
write("yaml_round_trip_fuzz", yaml_texts | configs | fronts)
json_like = lambda t: t.lstrip()[:1] in (b"{", b"[") or t.strip() in (b"null", b"1", b'""')
write("hook_input_fuzz", from_tests("tests/unit/debounce_test.cpp", "tests/e2e/hook_e2e_test.cpp",
                                    keep=json_like) | {
    b'{"session_id":"fbbe3917-000e-4a9f-8e91-903781599c95","cwd":"/p","hook_event_name":'
    b'"UserPromptSubmit","prompt":"Our CI has a flaky test that fails intermittently."}\n',
    b'{"session_id":"01a280d5-b40b","hook_event_name":"SessionStart","source":"startup"}',
    b'{"session_id":"../x","prompt":"Where is the API key stored?"}',
    b'{"session_id":42,"prompt":"naming a variable name"}',
    b'{"session_id":"s","cwd":"/repo","hook_event_name":"PreToolUse","tool_name":"Read",'
    b'"tool_input":{"file_path":"/repo/web/App.tsx"}}\n',
    b'{"session_id":"s","cwd":"/repo/src","hook_event_name":"PreToolUse","tool_name":"apply_patch",'
    b'"tool_input":{"command":"*** Begin Patch\\n*** Update File: app/App.tsx\\n@@\\n-a\\n+b\\n'
    b'*** Add File: ../db/1.sql\\n+x\\n*** End Patch"}}',
})
write("state_file_fuzz", from_tests("tests/unit/debounce_test.cpp", "tests/e2e/hook_e2e_test.cpp",
                                    keep=json_like) | {
    b'{"prompt_count":3,"last_injected_at":{"skill:atomic-commits":3,"small-focused-units":1}}',
    b'{"last_injected_at":{"a":2}}', b'{"prompt_count":-1}', b'{"note":1,"prompt_count":2}',
})
write("add_hook_entry_fuzz", from_tests("tests/unit/install_test.cpp", keep=json_like) | {
    b'{"permissions":{"allow":["Bash"]},"hooks":{"UserPromptSubmit":[{"hooks":[{"command":'
    b'"quillstead adapter-hook claude-code --event user-prompt-submit","type":"command"}]}]}}',
    b'{"hooks":{"SessionStart":[{"matcher":"*","hooks":[{"type":"command","command":"x"}]}]}}',
    b'[]', b'{"hooks":[]}', b'{"hooks":{"SessionStart":{}}}', b'{}',
})

write("glob_fuzz", [line.encode() for line in [
    "src/*.rs\nsrc/a/b.rs", "**/*.tsx\nApp.tsx", "**/*.tsx\nweb/ui/App.tsx",
    "**/*.tsx\n./web/App.tsx", "*.tsx\nApp.TSX", "docs/**\ndocs/a/b.md", "docs/**\ndocs/",
    "docs/**\ndocs", "**\n", "a**/b\na/b", "[abc\na", "[]a]\n]", "[!a-c]x\ndx",
    "docs/quillstead/**/*.md\ndocs/quillstead/b/c.md", "**/**/a\nx/y/a", "a/**/b\na/b",
    "*a*a*a*a*b\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "?\u00e9\n\u00e9\u00e9", "[\u00e0-\u00ff]\n\u00e9",
    "docs/***.md\ndocs/a.md", "**/*.scss\nsrc/styles/main.scss",
]])
keywords = [k for t in catalog for k in re.findall(rb"keywords: \[(.*?)\]", t)]
keyword_seeds = {k.split(b", ")[0] + b"\nWe should look at " + k.split(b", ")[-1] for k in keywords}
write("keyword_fuzz", keyword_seeds | {line.encode() for line in [
    "api key\nWhere is the API Key stored?", "api key\napi-key", "test\ntesting test_case",
    "c++\nI write c++ code", "a(b\nsee a(b here", "[x]\nthe [x] box", "\nany words",
    "\u00fcber\n\u00dcBER alles", "flaky test\nOur CI has a flaky test",
]})
